// The npm package's calls, beside the batch module's own: one answer as the
// command line gives it, and many rows answered at once as the batch answers
// its lines. The package's JavaScript writes the texts of a call into one
// buffer here and reads what the call made from another; a number comes as a
// double and is written here as the text its prompt keeps.
#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/answers.h"
#include "app/batch.h"
#include "app/functions.h"

namespace {

std::string In;                // a call's texts, the function's name first, written by the caller
std::vector<double> Values;    // answers: each cell's number
std::vector<int32_t> Sizes;    // answers: each cell's text size, or kNumber, or kMissing
std::string Out;               // what the last call made
std::string Reason;            // answer: the run-time error's reason in words
int LastOutcome = 0;
int LastStatus = 0;

constexpr int32_t kNumber = -1;   // the cell is Values' number
constexpr int32_t kMissing = -2;  // the cell is missing: its row has no answer

// A number as the text typed at prompt `prompt` of `function`: the shortest
// text that reads back as the same double.
// (Where the library's fitting to the prompt's width comes in.)
std::string FittedText(std::string_view function, size_t prompt, double value) {
  (void)function;
  (void)prompt;
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::array<char, 32> text;
  for (int digits = 1;; ++digits) {
    std::snprintf(text.data(), text.size(), "%.*g", digits, value);
    if (digits == 17 || std::strtod(text.data(), nullptr) == value) return text.data();
  }
}

// A cell as the answer road takes it: its text in `In` from `at`, or its
// number written out into `store`.
GivenText CellText(std::string_view function, size_t prompt, int32_t size, double value, size_t& at,
               std::string& store) {
  if (size == kNumber) {
    store = FittedText(function, prompt, value);
    return GivenTextOf(store);
  }
  GivenText text = GivenTextOf(std::string_view(In).substr(at, static_cast<size_t>(size)));
  at += static_cast<size_t>(size);
  return text;
}

}  // namespace

extern "C" {

// Room for a call's texts, `size` bytes; returns where the caller writes them.
EMSCRIPTEN_KEEPALIVE char* numerava_npm_input(size_t size) {
  if (In.size() < size) In.resize(size);
  return In.data();
}

// Room for `count` cells of answers; returns where their numbers go
// (numerava_npm_sizes tells where their sizes go).
EMSCRIPTEN_KEEPALIVE double* numerava_npm_values(size_t count) {
  Values.resize(count);
  Sizes.resize(count);
  return Values.data();
}
EMSCRIPTEN_KEEPALIVE int32_t* numerava_npm_sizes() { return Sizes.data(); }

// One answer: the function's name (the first `functionSize` bytes of the
// input), `count` arguments in all, the first two of which are described by
// a size and a value each (kNumber for a number). Returns the outcome (0 an
// answer, 1 a run-time error, 2 a refusal, 3 a misuse), its text at
// numerava_npm_output.
EMSCRIPTEN_KEEPALIVE int numerava_npm_answer(size_t functionSize, size_t count, int32_t size0, double value0,
                                             int32_t size1, double value1) {
  std::string_view name(In.data(), functionSize);
  size_t at = functionSize;
  std::array<std::string, 2> stores;
  GivenWork work;
  work.function = GivenTextOf(name);
  work.count = count;
  if (count > 0) work.texts[0] = CellText(name, 0, size0, value0, at, stores[0]);
  if (count > 1) work.texts[1] = CellText(name, 1, size1, value1, at, stores[1]);
  Out.clear();
  Answered answer = AnswerOf(work, Out);
  Reason = answer.outcome == Outcome::RunTimeError ? WhyNoNumber(work, answer) : "";
  LastOutcome = static_cast<int>(answer.outcome);
  LastStatus = answer.status;
  return LastOutcome;
}

// Rows of `columns` cells each (numerava_npm_values' and _sizes', row after
// row; texts in the input after the function's name), answered as the batch
// answers a line: their lines, each ended by LF, at numerava_npm_output; a
// row with a missing cell gives an empty line. Returns the output's size.
EMSCRIPTEN_KEEPALIVE size_t numerava_npm_answers(size_t functionSize, size_t columns, size_t rows) {
  std::string_view name(In.data(), functionSize);
  size_t at = functionSize;
  std::array<std::string, 2> stores;
  Out.clear();
  for (size_t row = 0; row < rows; ++row) {
    const double* values = Values.data() + row * columns;
    const int32_t* sizes = Sizes.data() + row * columns;
    GivenWork work;
    work.function = GivenTextOf(name);
    work.count = columns;
    bool missing = false;
    for (size_t column = 0; column < columns; ++column) {
      if (sizes[column] == kMissing) {
        missing = true;
      } else if (column < work.texts.size()) {
        work.texts[column] = CellText(name, column, sizes[column], values[column], at, stores[column]);
      } else if (sizes[column] >= 0) {
        at += static_cast<size_t>(sizes[column]);
      }
    }
    if (!missing) AnswerAsBatchLine(work, Out);
    Out += '\n';
  }
  return Out.size();
}

// Whether the `size` bytes at `bytes` are all ASCII, which the caller turns
// into text faster than UTF-8. Eight bytes a step.
EMSCRIPTEN_KEEPALIVE int numerava_npm_ascii(const char* bytes, size_t size) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    high |= word;
  }
  for (; i < size; ++i) high |= static_cast<uint8_t>(bytes[i]);
  return (high & 0x8080808080808080u) == 0;
}

EMSCRIPTEN_KEEPALIVE const char* numerava_npm_output() { return Out.data(); }
EMSCRIPTEN_KEEPALIVE size_t numerava_npm_output_size() { return Out.size(); }
EMSCRIPTEN_KEEPALIVE int numerava_npm_status() { return LastStatus; }
EMSCRIPTEN_KEEPALIVE const char* numerava_npm_reason() { return Reason.data(); }
EMSCRIPTEN_KEEPALIVE size_t numerava_npm_reason_size() { return Reason.size(); }
}
