// The npm package's calls, beside the batch module's own: one answer as the
// command line gives it, and many rows answered at once as the batch answers
// its lines. The package's JavaScript writes the texts of a call into one
// buffer here and reads what the call made from another; a number comes as a
// double and is written here as the text its prompt keeps, by the same
// fitting as the C library's.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/answers.h"
#include "app/batch.h"
#include "app/fitting.h"
#include "app/functions.h"
#include "app/reasons.h"

namespace {

std::string In;              // a call's texts, the function's name first, written by the caller
std::vector<double> Values;  // answers: each cell's number
std::vector<int32_t> Sizes;  // answers: each cell's text size, or kNumber, or kMissing
std::string Out;             // what the last call made
std::string Why;             // answer: the run-time error's reason in words
int LastStatus = 0;

constexpr int32_t kNumber = -1;   // the cell is Values' number
constexpr int32_t kMissing = -2;  // the cell is missing: its row has no answer

// One row's work: its texts as given, a number as the text its prompt keeps
// (the library's fitting, as C and Python callers have it).
struct Row {
  GivenWork work;
  std::array<FittedText, 2> fitted;
  std::string refusal;  // of a number that is no finite one
};

// The row of `count` arguments, the first `cells` of them from `sizes` and
// `values`, its texts read from `In` at `at`, which moves past them. False,
// with the row's refusal, where a number is no finite one.
bool Fill(Row& row, std::string_view name, size_t count, size_t cells, const int32_t* sizes, const double* values,
          size_t& at) {
  row.work = {};
  row.work.function = GivenTextOf(name);
  row.work.count = count;
  row.refusal.clear();
  // A number is fitted where its prompt is known: an unknown function and a
  // wrong count are the misuse the answer road says they are.
  const Function* function = FindFunction(name);
  bool prompted = function != nullptr && count == static_cast<size_t>(function->count);
  for (size_t i = 0; i < cells; ++i) {
    if (sizes[i] >= 0) {
      GivenText text = GivenTextOf(std::string_view(In).substr(at, static_cast<size_t>(sizes[i])));
      at += static_cast<size_t>(sizes[i]);
      if (i < row.work.texts.size()) row.work.texts[i] = text;
    } else if (sizes[i] == kNumber && prompted && row.refusal.empty()) {
      int prompt = static_cast<int>(i);
      if (FitDouble(name, prompt, values[i], row.fitted[i]) == FitOutcome::NotFinite) {
        row.refusal = NotFiniteRefusal(name, prompt, std::signbit(values[i]), std::isnan(values[i]));
      }
      row.work.texts[i] = GivenTextOf(row.fitted[i].View());
    }
  }
  return row.refusal.empty();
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
  const int32_t sizes[] = {size0, size1};
  const double values[] = {value0, value1};
  size_t at = functionSize;
  static Row row;
  Out.clear();
  Why.clear();
  if (!Fill(row, std::string_view(In.data(), functionSize), count, std::min(count, std::size(sizes)), sizes, values,
            at)) {
    Out = row.refusal;
    LastStatus = 2;
    return static_cast<int>(Outcome::Refused);
  }
  Answered answer = AnswerOf(row.work, Out);
  if (answer.outcome == Outcome::RunTimeError) Why = ReasonFor(row.work, answer);
  // A refusal in the command line's words: a text too long with the text to try.
  if (answer.outcome == Outcome::Refused) Out = RefusalFor(row.work, answer);
  LastStatus = answer.status;
  return static_cast<int>(answer.outcome);
}

// The text `value` becomes at prompt `prompt` of the function (the first
// `functionSize` bytes of the input), at numerava_npm_output: 0 where it
// reads back as the value, 1 where it is the value rounded, 2 with the
// refusal instead (an unknown function or prompt, a value no finite number).
EMSCRIPTEN_KEEPALIVE int numerava_npm_fitted(size_t functionSize, int prompt, double value) {
  std::string_view name(In.data(), functionSize);
  FittedText text;
  Out.clear();
  switch (FitDouble(name, prompt, value, text)) {
    case FitOutcome::Fitted:
      Out = text.View();
      return text.rounded ? 1 : 0;
    case FitOutcome::NotFinite:
      Out = NotFiniteRefusal(name, prompt, std::signbit(value), std::isnan(value));
      return 2;
    case FitOutcome::UnknownFunction:
      // As the answer road words it.
      AnswerOf(GivenWork{GivenTextOf(name), {}, 0}, Out);
      return 2;
    default: {
      const Function* function = FindFunction(name);
      Out.append(function->name).append(" has no argument ").append(std::to_string(prompt + 1));
      return 2;
    }
  }
}

// Rows of `columns` cells each (numerava_npm_values' and _sizes', row after
// row; texts in the input after the function's name), answered as the batch
// answers a line: their lines, each ended by LF, at numerava_npm_output; a
// row with a missing cell gives an empty line. Returns the output's size.
EMSCRIPTEN_KEEPALIVE size_t numerava_npm_answers(size_t functionSize, size_t columns, size_t rows) {
  std::string_view name(In.data(), functionSize);
  size_t at = functionSize;
  static Row row;
  Out.clear();
  for (size_t r = 0; r < rows; ++r) {
    const int32_t* sizes = Sizes.data() + r * columns;
    bool missing = std::find(sizes, sizes + columns, kMissing) != sizes + columns;
    if (missing) {
      for (size_t c = 0; c < columns; ++c) at += static_cast<size_t>(std::max(sizes[c], 0));
    } else if (Fill(row, name, columns, columns, sizes, Values.data() + r * columns, at)) {
      AnswerAsBatchLine(row.work, Out);
    } else {
      Out.append("Error: ").append(row.refusal);
    }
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
EMSCRIPTEN_KEEPALIVE const char* numerava_npm_reason() { return Why.data(); }
EMSCRIPTEN_KEEPALIVE size_t numerava_npm_reason_size() { return Why.size(); }
}
