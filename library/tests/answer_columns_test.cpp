// The many answers of answer_columns.h, on the static library: the batch's
// lines in order from one thread and from several, texts taken whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batch.h"
#include "console/testing/same_text.h"
#include "library/answer_columns.h"

namespace {

// Rows enough for several threads: arguments of every kind of line.
std::vector<std::string> Texts(size_t rows) {
  const char* kinds[] = {"0.5", "0", "-1", "abc", "1e39", "2", "1234567890123", "7", "1e4999", "3"};
  std::vector<std::string> texts;
  for (size_t i = 0; i < rows; ++i) texts.push_back(std::string(kinds[i % 10]) + (i % 7 == 0 ? "" : "1"));
  return texts;
}

TEST(AnswerColumns, OnManyThreadsTheBatchsLinesInOrder) {
  constexpr size_t kRows = 20000;
  std::vector<std::string> texts = Texts(kRows);
  TextColumn column(texts.begin(), texts.end());
  for (const char* function : {"ln", "sine", "prime", "fact"}) {
    std::string input, expected;
    for (const std::string& text : texts) input += std::string(function) + " " + text + "\n";
    int status = BatchOfText(input, expected);
    for (int jobs : {1, 4, 7}) {
      ColumnAnswers answers = AnswerColumns(function, {column}, kRows, jobs);
      ASSERT_EQ(answers.ends.size(), kRows) << function << " on " << jobs;
      std::string lines;
      size_t start = 0;
      for (size_t end : answers.ends) lines.append(answers.text, start, end - start).append("\n"), start = end;
      EXPECT_TRUE(SameText(lines, expected)) << function << " on " << jobs;
      EXPECT_EQ(answers.status, status) << function << " on " << jobs;
    }
  }
}

TEST(AnswerColumns, TextsAreTakenWholeAndAWrongCountRefusesEveryRow) {
  std::vector<std::string> bases = {"3 4", "2"}, exponents = {"2", "0.5"};
  TextColumn base(bases.begin(), bases.end()), exponent(exponents.begin(), exponents.end());
  ColumnAnswers power = AnswerColumns("power", {base, exponent}, 2);
  // "3 4" is read at the prompt as the menu reads it: its first number.
  EXPECT_EQ(power.text, " 9.00000000000000E+0000 1.41421356237310E+0000");
  EXPECT_EQ(power.status, 0);
  ColumnAnswers sine = AnswerColumns("sine", {base, exponent}, 2);
  EXPECT_EQ(sine.text, "Error: sine takes 1 argument, not 2Error: sine takes 1 argument, not 2");
  EXPECT_EQ(sine.status, 2);
  EXPECT_TRUE(AnswerColumns("sine", {base}, 0).ends.empty());
}

}  // namespace
