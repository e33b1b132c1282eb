// The C library's calls over the answer road: each call's work as the
// command line or the batch would do it, its line copied out as the header
// promises. Nothing outlives a call but a thread's buffer for its line.
#include "library/numerava.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/answers.h"
#include "app/batch.h"
#include "app/fitting.h"
#include "app/reasons.h"
#include "console/runtime.h"
#include "ext80/ext80.h"

#ifndef NUMERAVA_VERSION
#error "NUMERAVA_VERSION comes from the project version in CMakeLists.txt"
#endif

static_assert(NUMERAVA_NOT_A_NUMBER == kErrorBadNumber && NUMERAVA_DIVISION_BY_ZERO == kErrorDivisionByZero &&
                  NUMERAVA_OVERFLOW == kErrorOverflow && NUMERAVA_INVALID_OPERATION == kErrorInvalidOperation,
              "the header's codes are the run-time error numbers");

namespace {

// The line of the thread's last call: grown once, not made anew for each.
thread_local std::string Line;

// A text as the command line takes an argument; a null pointer as an empty text.
GivenText Given(const char* text) { return GivenTextOf(text != nullptr ? text : ""); }

// `line` copied into `out` as far as it fits, always NUL-terminated; `code`
// when it fits with its NUL, else NUMERAVA_TOO_LONG.
int CopiedOut(std::string_view line, int code, char* out, size_t size) {
  if (size == 0) return NUMERAVA_TOO_LONG;
  size_t kept = std::min(line.size(), size - 1);
  std::memcpy(out, line.data(), kept);
  out[kept] = '\0';
  return line.size() < size ? code : NUMERAVA_TOO_LONG;
}

// No memory for the line: an empty one and NUMERAVA_NO_MEMORY. Nothing
// else on the road throws, and nothing may cross into C.
int Unanswered(char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  return NUMERAVA_NO_MEMORY;
}

}  // namespace

extern "C" int numerava_answer(const char* function, const char* const* args, size_t count, char* out, size_t size) {
  try {
    OwnFloatingPoint arithmetic;
    GivenWork work;
    work.function = Given(function);
    work.count = count;
    for (size_t i = 0; i < count && i < work.texts.size(); ++i) work.texts[i] = Given(args[i]);
    Line.clear();
    Answered answer = AnswerOf(work, Line);
    return CopiedOut(Line, answer.status, out, size);
  } catch (...) {
    return Unanswered(out, size);
  }
}

extern "C" int numerava_answer_line(const char* line, size_t length, char* out, size_t size) {
  try {
    OwnFloatingPoint arithmetic;
    std::string_view text(line, length);
    text = text.substr(0, text.find('\n'));
    Line.clear();
    int status = AnswerBatchLine(text, Line);
    return CopiedOut(Line, status, out, size);
  } catch (...) {
    return Unanswered(out, size);
  }
}

extern "C" int numerava_fitted(const char* function, double value, char* out, size_t size) {
  try {
    FittedText text;
    std::string_view name = function != nullptr ? function : "";
    switch (FitDouble(name, 0, value, text)) {
      case FitOutcome::Fitted:
        return CopiedOut(text.View(), text.rounded ? NUMERAVA_ROUNDED : 0, out, size);
      case FitOutcome::NotFinite: {
        // By its bits: a comparison of a signalling NaN would raise a flag.
        uint64_t bits = std::bit_cast<uint64_t>(value);
        bool nan = (bits << 1) > (uint64_t{0x7FF} << 53);
        return CopiedOut(NotFiniteRefusal(name, 0, bits >> 63, nan), NUMERAVA_REFUSED, out, size);
      }
      default: {
        // The refusal numerava_answer gives the same name.
        GivenWork work;
        work.function = Given(function);
        Line.clear();
        AnswerOf(work, Line);
        return CopiedOut(Line, NUMERAVA_REFUSED, out, size);
      }
    }
  } catch (...) {
    return Unanswered(out, size);
  }
}

extern "C" int numerava_reason(int number, const char* place, char* out, size_t size) {
  // Straight from the table, without the heap: a handler may call it.
  ErrorPlace at;
  const Reason* reason = place != nullptr && PlaceFromText(place, at) ? ReasonAt(number, at) : nullptr;
  if (reason == nullptr) return CopiedOut("", NUMERAVA_REFUSED, out, size);
  return CopiedOut(reason->words, 0, out, size);
}

extern "C" const char* numerava_version(void) { return NUMERAVA_VERSION; }
