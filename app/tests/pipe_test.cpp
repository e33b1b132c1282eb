// The real program with a pipe on both sides: keys in, plain text out.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/process.h"

namespace {

// The -1 is also what ProcessResult holds when the program could not be started, so it never
// matches an expected exit code.
struct Finished {
  int exitCode = -1;
  std::string out;
};

// RunPiped does not capture standard error, so `out` holds standard output alone.
Finished RunKeys(const std::string& keys) {
  ProcessResult run = RunPiped(ProgramCommand(), keys);
  return {run.status, run.out};
}

std::string At(int column, std::string_view text) { return std::string(column - 1, ' ') + std::string(text); }

// The plain screen: 25 lines without trailing blanks, then an empty line.
std::string PlainScreen(std::initializer_list<std::pair<int, std::string>> lines) {
  std::string rows[25];
  for (const auto& [line, text] : lines) rows[line - 1] = text;
  std::string screen;
  for (const std::string& row : rows) screen += row + "\n";
  return screen + "\n";
}

const std::string kPrompt = At(25, "Press any key when ready");

// A final line feed adds no empty element, so one plain screen gives 26: its 25 lines and the
// empty one after them. Only "\n" is removed; a "\r" stays at the end of its line.
std::vector<std::string> ScreenLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class Piped : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so without the binary these tests show as
  // skipped, not failed.
  void SetUp() override {
    if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  }
};

TEST_F(Piped, AnswerScreenAsPlainText) {
  // After the answer, the blank is the key for the prompt and q quits from the menu. The
  // comparison below is with exactly one screen, so the menu screens before and after the answer
  // must not reach the pipe.
  Finished run = RunKeys("ba2\r10\r q");
  EXPECT_EQ(run.exitCode, 0);
  std::string menu[] = {"Enter Function:",          "   A.  Exponentiation",      "   B.  Base 10 Logarithm",
                        "   C.  Natural Logarithm", "   D.  AnyBase Logarithm",   "   E.  Factorial",
                        "   F.  Prime Test",        "   R.  Return to Main Menu", "   Q.  Quit"};
  EXPECT_EQ(run.out, PlainScreen({{4, At(12, menu[0])},
                                  {5, menu[1]},
                                  {6, menu[2]},
                                  {7, menu[3]},
                                  {8, menu[4]},
                                  {9, menu[5]},
                                  {10, menu[6]},
                                  {11, menu[7]},
                                  {12, menu[8]},
                                  {16, At(12, "Base:2")},
                                  {17, At(12, "Exponent:10")},
                                  {19, At(23, "Answer= 1.02400000000000E+0003")},
                                  {24, kPrompt}}));
}

TEST_F(Piped, EveryFunctionGivesItsAnswerLine) {
  struct {
    const char* keys;
    int line;
    std::string text;
  } cases[] = {
      {"aa0.5\r", 16, At(12, "Sine(0.5)= 4.79425538604203E-0001")},
      {"ab0.5\r", 16, At(12, "Cosine(0.5)= 8.77582561890373E-0001")},
      {"ac0.5\r", 16, At(12, "Tangent(0.5)= 5.46302489843583E-0001")},
      {"ad0.5\r", 16, At(12, "Arcsine(0.5)= 5.23598775598657E-0001")},
      {"ae0.5\r", 16, At(12, "Arccosine(0.5)= 1.04719755119731E+0000")},
      {"af1\r", 16, At(12, "Arctangent(1)= 7.85398163397448E-0001")},
      {"ba2\r10\r", 19, At(23, "Answer= 1.02400000000000E+0003")},
      {"bb1000\r", 19, At(23, "Answer= 3.00000000000000E+0000")},
      {"bc2\r", 19, At(23, "Answer= 6.93147180559945E-0001")},
      {"bd2\r8\r", 19, At(23, "Answer= 3.00000000000000E+0000")},
      {"be5\r", 19, At(23, "5!= 1.20000000000000E+0002")},
      {"bf7\r", 19, At(23, "7 is Prime!")},
  };
  for (const auto& c : cases) {
    Finished run = RunKeys(std::string(c.keys) + " q");
    EXPECT_EQ(run.exitCode, 0) << c.keys;
    std::vector<std::string> lines = ScreenLines(run.out);
    // Stops the test before the index below could reach past the end.
    ASSERT_EQ(lines.size(), 26u) << c.keys;
    EXPECT_EQ(lines[c.line - 1], c.text) << c.keys;
  }
}

TEST_F(Piped, ErrorRunGivesItsLastScreenThenTheMessage) {
  Finished run = RunKeys("bc0\r");
  EXPECT_EQ(run.exitCode, 207);
  std::vector<std::string> lines = ScreenLines(run.out);
  // 26 lines for the screen and one for the message, which arrives on standard output as well.
  // What follows "at" is not compared.
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[15], At(12, "Natural log of:0"));
  EXPECT_EQ(lines[18], At(23, "Answer="));
  EXPECT_EQ(lines[25], "");
  EXPECT_TRUE(lines[26].starts_with("Runtime error 207 at ")) << lines[26];
  // Checked on the raw output, since lines[26] has already lost its line feed.
  EXPECT_TRUE(run.out.ends_with(".\r\n"));
}

TEST_F(Piped, EndOfInputEndsAsCtrlBreak) {
  Finished run = RunKeys("aa0.5\r");
  EXPECT_EQ(run.exitCode, 255);
  std::vector<std::string> lines = ScreenLines(run.out);
  // The answer screen at the key-wait prompt, then the last screen with ^C.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[26 + 23], kPrompt + "^C");
}

// No function was run, so there is no answer screen to write.
TEST_F(Piped, QuitWritesNothingMore) {
  Finished run = RunKeys("q");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
}

// A pipe whose reader is gone before the first write: every mode ends
// quietly, as a filter does: by SIGPIPE where there are signals; on Windows
// with exit code 1, or the run-time error's number.
TEST_F(Piped, AClosedPipeEndsQuietly) {
  // Empty `args` start the menu program. Its run-time error keeps its own number on Windows, 207
  // for the logarithm of 0, where the other cases end with 1.
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    int windowsStatus;
  } cases[] = {
      {{}, "aa0.5\r q", 1}, {{}, "bc0\r", 207}, {{"--batch"}, "sin 1\n", 1}, {{"sin", "1"}, "", 1}, {{"--help"}, "", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = ProgramCommand();
    command.insert(command.end(), c.args.begin(), c.args.end());
    ProcessResult run = RunWithBrokenStream(command, c.keys, BrokenStream::ReaderGone);
#ifdef _WIN32
    EXPECT_EQ(run.status, c.windowsStatus) << c.keys << command.back();
#else
    // ExitStatus reports a signal as 128 plus its number. This relies on RunWithBrokenStream
    // setting SIGPIPE back to its default in the child: the test process ignores it, and an
    // ignored signal stays ignored across exec.
    EXPECT_EQ(run.status, 128 + SIGPIPE) << c.keys << command.back();
#endif
    EXPECT_EQ(run.err, "") << c.keys << command.back();
  }
}

// Standard input that fails every read: the menu program shows its last
// screen, as at the end of input but without "^C"; both modes then say so
// and end with exit code 1. Before, the menu program took this for the end
// of input (255), the batch not.
TEST_F(Piped, InputThatCannotBeRead) {
  for (bool batch : {false, true}) {
    std::vector<std::string> command = ProgramCommand();
    if (batch) command.push_back("--batch");
    ProcessResult run = RunWithBrokenStream(command, "", BrokenStream::InputWriteOnly);
    EXPECT_EQ(run.status, 1) << batch;
    EXPECT_EQ(run.err, "numerava: cannot read standard input\n") << batch;
    EXPECT_EQ(run.out.find("^C"), std::string::npos) << batch;
    // The menu program still writes one whole screen of 26 lines, the batch nothing at all.
    EXPECT_EQ(ScreenLines(run.out).size(), batch ? 0u : 26u) << batch;
  }
}

TEST_F(Piped, TenThousandRunsInOneProcessInOrder) {
  std::string keys;
  // The remainder keeps the numbers within 0 to 1754, as 1755 would end the process with a
  // run-time error. Run 1755 therefore starts again at 0. The blank passes the key-wait prompt and
  // r goes back to the main menu, where the next "b" is expected.
  for (int i = 0; i < 10000; ++i) keys += "be" + std::to_string(i % 1755) + "\r r";
  keys += "q";
  Finished run = RunKeys(keys);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> lines = ScreenLines(run.out);
  ASSERT_EQ(lines.size(), 26u * 10000);
  for (int i = 0; i < 10000; ++i) {
    std::string want = At(23, std::to_string(i % 1755) + "!=");
    ASSERT_TRUE(lines[26 * i + 18].starts_with(want)) << i << ": " << lines[26 * i + 18];
  }
}

}  // namespace
