// Answers recorded from an earlier build, held byte for byte: every function
// over texts at and past its limits, blanks, two tokens, "$" hexadecimal,
// exponents at and beyond the ends of the range, -0, UTF-8 with and without a
// PC glyph, and every run-time error with its place.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/functions.h"
#include "app/tests/process.h"

namespace {

std::string Corpus(const char* name) {
  return FileText(std::filesystem::path(NUMERAVA_SOURCE_DIR) / "app/tests/corpus" / name);
}

TEST(AnswerCorpus, BatchAnswersAreTheRecordedOnes) {
  if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  std::vector<std::string> command = ProgramCommand();
  command.push_back("--batch");
  ProcessResult result = RunPiped(command, Corpus("answers.in"));
  std::string expected = Corpus("answers.out");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(result.status, 106);  // the first line that fails is a 106
  // Line by line, so that a difference names its input.
  std::istringstream in(Corpus("answers.in")), want(expected), got(result.out);
  std::string input, line, answer;
  for (int number = 1; std::getline(want, line); ++number) {
    std::getline(in, input);
    ASSERT_TRUE(std::getline(got, answer)) << "output ends before line " << number << ": " << input;
    EXPECT_EQ(answer, line) << "line " << number << ": " << input;
  }
  EXPECT_FALSE(std::getline(got, answer)) << "more output than lines";
}

// Command lines whose texts hold blanks, which a batch line cannot: each
// record is FUNCTION|TEXT|TEXT|STATUS|OUTPUT, an empty second text absent.
TEST(AnswerCorpus, CommandLineAnswersAreTheRecordedOnes) {
  if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  std::istringstream records(Corpus("one_answers.expected"));
  int count = 0;
  for (std::string record; std::getline(records, record); ++count) {
    std::vector<std::string> fields;
    std::istringstream split(record);
    for (std::string field; fields.size() < 4 && std::getline(split, field, '|');) fields.push_back(field);
    std::string output;
    std::getline(split, output);
    ASSERT_EQ(fields.size(), 4u) << record;
    std::vector<std::string> command = ProgramCommand();
    command.push_back(fields[0]);
    command.push_back(fields[1]);
    if (!fields[2].empty()) command.push_back(fields[2]);
    ProcessResult result = RunProcess(command);
    std::string shown = result.out + result.err;
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    // After 106 a line of its own names the text that is no number (here
    // always the first), which the recorded message is without.
    if (fields[3] == "106") {
      const Function* function = FindFunction(fields[0]);
      ASSERT_NE(function, nullptr) << record;
      output += "\nnumerava: " + std::string(function->name) + ": " + std::string(function->prompts[0].name) + " '" +
                fields[1] + "' is not a number";
    }
    EXPECT_EQ(shown, output) << record;
    EXPECT_EQ(result.status, std::stoi(fields[3])) << record;
  }
  EXPECT_GT(count, 20);
}

}  // namespace
