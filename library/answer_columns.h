// Many answers in one call, for C++ callers such as the Python module: one
// function over columns of values, row by row, each value written as the
// text its prompt keeps by the threads that answer it, on as many threads
// as asked. Link the CMake target numerava_answers (a static,
// position-independent library of the whole answer road; numerava.h's calls
// are in it too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What an element holds, as its caller has it.
enum class ValueType : unsigned char {
  Text,        // a text as typed, taken whole (UTF-8)
  Digits,      // a number as an exact decimal text ("-1.25e-4002"; a last "+": more nonzero digits follow)
  Double,      // binary floats, each fitted from its own precision
  Float,
  Half,
  LongDouble,
  Signed,      // whole numbers, written in decimal
  Unsigned,
  Ucs4,        // a text of 32-bit code points, ended by its size or a 0
  Missing,     // no value: the row is missing too
};

// One element of a column whose elements differ in type (a list's): the
// text's bytes, or the number. Texts stay where their owner keeps them.
struct Value {
  ValueType type = ValueType::Missing;
  uint32_t size = 0;  // a text's bytes
  union {
    const char* text;  // Text, Digits
    double number;     // Double, Float widened exactly
    long double wide;  // LongDouble
    long long whole;
    unsigned long long uwhole;  // Unsigned, Half's 16 bits
  };
  Value() : text(nullptr) {}
};

// A column: elements of one type at `base + row * stride` (stride 0 for a
// single value that stands for every row), or, for `mixed`, Values there.
struct ValueColumn {
  ValueType type = ValueType::Text;
  bool mixed = false;
  const char* base = nullptr;
  std::ptrdiff_t stride = 0;
  size_t itemSize = 0;  // Ucs4's bytes an element; for Text a fixed size, 0 for NUL-ended
};

// A run of rows answered: every row's line one after another, where each
// ends, and which rows had a missing value (their lines are empty).
struct AnsweredRows {
  std::string text;
  std::vector<size_t> ends;           // row i is text[ends[i - 1], ends[i]), row 0 from 0
  std::vector<unsigned char> missing;  // one a row
  int status = 0;                      // as the batch's exit code: the first failing row's, else 0
};

// What the calling thread does while the rows are answered (all of it on
// that thread; each returns false to stop everything, which the call then
// does at once, every thread ended before it returns):
struct ColumnsCaller {
  // Before rows [begin, end) are answered: fill the mixed columns' Values
  // of those rows.
  std::function<bool(size_t begin, size_t end)> prepare;
  // Each run of rows answered, in order, from row `begin`.
  std::function<bool(size_t begin, AnsweredRows& rows)> take;
  // While it waits for an answer, at least every few tens of milliseconds.
  std::function<bool()> waiting;
};

// Whether the call ran to its end or one of the caller's calls stopped it.
enum class ColumnsEnd : unsigned char { Done, Stopped };

// Row i is the work `function columns[0][i] columns[1][i] ...`: each text
// taken whole as typed at its prompt (blanks and all), as numerava_answer
// takes its args; each number written as its prompt keeps it (`strict`:
// a number that needs rounding to fit is refused instead). Its line is what
// the batch writes for such work: the answer, the run-time error's message,
// or "Error: " and the reason of a refusal (a wrong count of columns
// refuses every row). A row with a missing value is not answered.
//
// `jobs` threads answer (0: one a core this process may use); with 1 the
// calling thread answers between its own calls. The lines are the same
// whatever `jobs`. Nothing of the caller's is touched on the threads but
// the columns, so Python's GIL may be released around the call, taken only
// in the caller's calls. Throws only what the standard library throws for
// want of memory, and what the caller's calls throw.
ColumnsEnd AnswerColumns(std::string_view function, const std::vector<ValueColumn>& columns, size_t rows, int jobs,
                         bool strict, const ColumnsCaller& caller);

// What the calling thread does while a batch text is answered, as for
// AnswerColumns.
struct BatchCaller {
  // Each run of lines answered, in order: `text` holds their output lines,
  // each with its LF, `status` the first failing line's.
  std::function<bool(AnsweredRows& lines)> take;
  std::function<bool()> waiting;
};

// The output of `numerava --batch` for the whole of `input` (without a byte
// order mark), run by run of lines on `jobs` threads, as AnswerColumns
// answers rows: a line out for every line in, a last line without its LF
// answered too.
ColumnsEnd AnswerBatchText(std::string_view input, int jobs, const BatchCaller& caller);

// The text that `value` becomes at prompt `prompt` (0 or 1) of `function`,
// as AnswerColumns writes it, into `text`; false, with the refusal's reason
// in `text` instead ("sine: X is inf, not a finite number"), for a number
// that has no text: inf, nan, and when `strict` one that needs rounding.
// A Text is its own; Missing has no text (false, `text` empty).
bool ValueText(std::string_view function, size_t prompt, const Value& value, bool strict, std::string& text);

// Element `row` of a column of one type as a Value (a Ucs4 text made UTF-8
// in `scratch`, which it then points into).
Value ValueAt(const ValueColumn& column, size_t row, std::string& scratch);

// For a caller that stands in for the program (`python3 -m numerava`): what
// `numerava FUNCTION ARG...` writes on standard output and error for these
// words, and its exit code.
int CommandLineAnswer(const std::vector<std::string_view>& words, std::string& out, std::string& err);

// An argument as the program's refusals show it: a control character as
// '?', a byte of no character as \xHH.
std::string EchoedArgument(std::string_view argument);

// For a caller's tests: when set, called on each thread that answers, before
// each run of rows. Set it only while no call runs.
extern void (*AnsweringHook)();
