// The many answers of answer_columns.h, on the static library: the batch's
// lines in order from one thread and from several, texts taken whole,
// numbers written where they are answered, missing rows, and a caller that
// stops the work.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/batch.h"
#include "library/answer_columns.h"

namespace {

// Rows enough for several threads: arguments of every kind of line.
std::vector<std::string> Texts(size_t rows) {
  const char* kinds[] = {"0.5", "0", "-1", "abc", "1e39", "2", "1234567890123", "7", "1e4999", "3"};
  std::vector<std::string> texts;
  for (size_t i = 0; i < rows; ++i) texts.push_back(std::string(kinds[i % 10]) + (i % 7 == 0 ? "" : "1"));
  return texts;
}

// A column of texts as Values, the texts its own.
struct TextValues {
  std::vector<std::string> texts;
  std::vector<Value> values;
  ValueColumn column;
  explicit TextValues(std::vector<std::string> given) : texts(std::move(given)) {
    for (const std::string& text : texts) {
      Value& value = values.emplace_back();
      value.type = ValueType::Text;
      value.text = text.data();
      value.size = static_cast<uint32_t>(text.size());
    }
    column.mixed = true;
    column.base = reinterpret_cast<const char*>(values.data());
    column.stride = sizeof(Value);
  }
};

ValueColumn Doubles(const std::vector<double>& values) {
  ValueColumn column;
  column.type = ValueType::Double;
  column.base = reinterpret_cast<const char*>(values.data());
  column.stride = sizeof(double);
  return column;
}

// Every row's line with a line end, "<missing>" for a missing row, and the
// status; `stopAfter` runs taken, the caller stops the call.
struct Collected {
  std::string lines;
  int status = 0;
  ColumnsEnd end = ColumnsEnd::Done;
  size_t runs = 0;
};

Collected Answer(std::string_view function, const std::vector<ValueColumn>& columns, size_t rows, int jobs,
                 bool strict = false, size_t stopAfter = 0) {
  Collected got;
  ColumnsCaller caller;
  caller.prepare = [](size_t, size_t) { return true; };
  caller.take = [&](size_t, AnsweredRows& answered) {
    size_t start = 0;
    for (size_t i = 0; i < answered.ends.size(); ++i) {
      got.lines += answered.missing[i] ? std::string("<missing>") : answered.text.substr(start, answered.ends[i] - start);
      got.lines += '\n';
      start = answered.ends[i];
    }
    if (got.status == 0) got.status = answered.status;
    return ++got.runs != stopAfter;
  };
  caller.waiting = [] { return true; };
  got.end = AnswerColumns(function, columns, rows, jobs, strict, caller);
  return got;
}

TEST(AnswerColumns, OnManyThreadsTheBatchsLinesInOrder) {
  constexpr size_t kRows = 40000;
  std::vector<std::string> texts = Texts(kRows);
  TextValues column(texts);
  for (const char* function : {"ln", "sine", "prime", "fact"}) {
    std::string input, expected;
    for (const std::string& text : texts) input += std::string(function) + " " + text + "\n";
    int status = BatchOfText(input, expected);
    for (int jobs : {1, 4, 7}) {
      Collected got = Answer(function, {column.column}, kRows, jobs);
      EXPECT_EQ(got.lines, expected) << function << " on " << jobs;
      EXPECT_EQ(got.status, status) << function << " on " << jobs;
    }
  }
}

TEST(AnswerColumns, TextsAreTakenWholeAndAWrongCountRefusesEveryRow) {
  TextValues base({"3 4", "2"}), exponent({"2", "0.5"});
  // "3 4" is read at the prompt as the menu reads it: its first number.
  Collected power = Answer("power", {base.column, exponent.column}, 2, 1);
  EXPECT_EQ(power.lines, " 9.00000000000000E+0000\n 1.41421356237310E+0000\n");
  EXPECT_EQ(power.status, 0);
  Collected sine = Answer("sine", {base.column, exponent.column}, 2, 1);
  EXPECT_EQ(sine.lines, "Error: sine takes 1 argument, not 2\nError: sine takes 1 argument, not 2\n");
  EXPECT_EQ(sine.status, 2);
  EXPECT_TRUE(Answer("sine", {base.column}, 0, 4).lines.empty());
}

TEST(AnswerColumns, NumbersAreTheTextsTheyBecome) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.5, 3.141592653589793, 0.1 + 0.2, kInf, std::nan(""), -1e-300};
  Collected got = Answer("sine", {Doubles(values)}, values.size(), 1);
  std::string expected, input;
  for (double value : values) {
    Value v;
    v.type = ValueType::Double;
    v.number = value;
    std::string text;
    if (std::isnan(value)) {
      expected += "<missing>\n";  // a NaN in a column is a missing value
    } else if (ValueText("sine", 0, v, false, text)) {
      std::string line;
      BatchOfText("sine " + text + "\n", line);
      expected += line;
    } else {
      expected += "Error: " + text + "\n";  // inf's refusal in its place
    }
  }
  EXPECT_EQ(got.lines, expected);
  EXPECT_EQ(got.status, 2);
  // strict: a number that needs rounding is refused in its place.
  Collected strict = Answer("sine", {Doubles({0.5, 0.1 + 0.2})}, 2, 1, true);
  EXPECT_EQ(strict.lines.substr(0, strict.lines.find('\n')), " 4.79425538604203E-0001");
  EXPECT_NE(strict.lines.find("\nError: sine: X"), std::string::npos) << strict.lines;
}

TEST(AnswerColumns, ARowWithAMissingValueIsMissingWhateverTheOthers) {
  TextValues bases({"2", "2", "x"});
  bases.values[1].type = ValueType::Missing;
  Collected got = Answer("log", {bases.column, Doubles({8, 8, std::nan("")})}, 3, 1);
  EXPECT_EQ(got.lines, " 3.00000000000000E+0000\n<missing>\n<missing>\n");
}

TEST(AnswerColumns, ACallerThatStopsEndsTheWorkAtOnce) {
  constexpr size_t kRows = 400000;
  std::vector<double> values(kRows, 0.5);
  for (int jobs : {1, 4}) {
    Collected got = Answer("sine", {Doubles(values)}, kRows, jobs, false, 1);
    EXPECT_EQ(got.end, ColumnsEnd::Stopped) << jobs;
    EXPECT_EQ(got.runs, 1u) << jobs;
    EXPECT_LT(got.lines.size(), kRows) << jobs;
  }
}

TEST(AnswerColumns, ABatchTextAsTheBatchAnswersIt) {
  std::string input;
  for (const std::string& text : Texts(30000)) input += "ln " + text + (text.size() % 3 ? "\n" : "\r\n");
  input += "\n  sine \t 1  \nprime 7";  // blanks, a last line without its LF
  std::string expected;
  int status = BatchOfText(input, expected);
  for (int jobs : {1, 3}) {
    std::string got;
    int gotStatus = 0;
    BatchCaller caller;
    caller.take = [&](AnsweredRows& lines) {
      got += lines.text;
      if (gotStatus == 0) gotStatus = lines.status;
      return true;
    };
    caller.waiting = [] { return true; };
    EXPECT_EQ(AnswerBatchText(input, jobs, caller), ColumnsEnd::Done);
    EXPECT_EQ(got, expected) << jobs;
    EXPECT_EQ(gotStatus, status) << jobs;
  }
}

}  // namespace
