// The C library's calls over the answer road: each call's work as the
// command line or the batch would do it, its line copied out as the header
// promises. Nothing outlives a call but a thread's buffer for its line.
#include "library/numerava.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/answers.h"
#include "app/batch.h"
#include "app/fitting.h"
#include "app/functions.h"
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

// Whether a call of this thread's is under way: a signal handler that
// interrupted it and calls again is turned away before it touches the
// thread's line or its run's faults, which are the interrupted call's.
thread_local volatile std::sig_atomic_t InCall = 0;

// The caller's whole floating-point environment (rounding, precision,
// masks, raised flags; the SSE control word too) kept aside for the call,
// which runs in the default one, and given back after it: no caller's
// feenableexcept turns a fault of the road into SIGFPE, and no flag of the
// road's is left raised.
class CallersFloatingPoint {
 public:
  CallersFloatingPoint() {
    std::fegetenv(&callers_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~CallersFloatingPoint() { std::fesetenv(&callers_); }
  CallersFloatingPoint(const CallersFloatingPoint&) = delete;
  CallersFloatingPoint& operator=(const CallersFloatingPoint&) = delete;

 private:
  std::fenv_t callers_;
};

// One call on the answer road: `work` writes its line into `Line` and
// returns the code.
template <class Work>
int Call(char* out, size_t size, Work work) {
  if (InCall) {
    if (size > 0) out[0] = '\0';
    return NUMERAVA_BUSY;
  }
  InCall = 1;
  int code;
  {
    CallersFloatingPoint callers;
    try {
      OwnFloatingPoint arithmetic;
      Line.clear();
      code = work();
      code = CopiedOut(Line, code, out, size);
    } catch (...) {
      code = Unanswered(out, size);
    }
  }
  InCall = 0;
  return code;
}

}  // namespace

extern "C" int numerava_answer(const char* function, const char* const* args, size_t count, char* out, size_t size) {
  return Call(out, size, [&] {
    GivenWork work;
    work.function = Given(function);
    work.count = count;
    for (size_t i = 0; i < count && i < work.texts.size(); ++i) work.texts[i] = Given(args[i]);
    Answered answer = AnswerOf(work, Line);
    if (answer.tooLong >= 0) Line = RefusalFor(work, answer);
    return answer.status;
  });
}

extern "C" int numerava_answer_values(const char* function, const double* args, size_t count, char* out,
                                      size_t size) {
  return Call(out, size, [&] {
    GivenWork work;
    work.function = Given(function);
    work.count = count;
    // Each value fitted to its prompt, where the name and the count are
    // right; else the texts stay empty and the answer refuses as
    // numerava_answer does.
    FittedText texts[2];
    const Function* f = FindFunction(work.function.kept);
    if (f != nullptr && count == static_cast<size_t>(f->count)) {
      for (int i = 0; i < f->count; ++i) {
        if (FitDouble(f->name, i, args[i], texts[i]) == FitOutcome::NotFinite) {
          uint64_t bits = std::bit_cast<uint64_t>(args[i]);
          Line = NotFiniteRefusal(f->name, i, bits >> 63, (bits << 1) > (uint64_t{0x7FF} << 53));
          return static_cast<int>(NUMERAVA_REFUSED);
        }
        work.texts[static_cast<size_t>(i)] = GivenTextOf(texts[i].View());
      }
    }
    return AnswerOf(work, Line).status;
  });
}

extern "C" int numerava_answer_line(const char* line, size_t length, char* out, size_t size) {
  return Call(out, size, [&] {
    std::string_view text(line, length);
    text = text.substr(0, text.find('\n'));
    return AnswerBatchLine(text, Line);
  });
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
        // The refusal numerava_answer gives the same name, on a line of its
        // own: a call of this thread's may be under way.
        GivenWork work;
        work.function = Given(function);
        std::string refusal;
        AnswerOf(work, refusal);
        return CopiedOut(refusal, NUMERAVA_REFUSED, out, size);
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
