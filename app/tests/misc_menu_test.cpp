// The miscellaneous menu: each function's screen, its faults and the keys.
#include <gtest/gtest.h>

#include "app/tests/program_run.h"

namespace {

// Columns count from 1 as on the screen, so At(12, "Base:2") puts 11 blanks in front of the text.
// `column` must be at least 1: with 0 the blank count would be -1, which turns into a huge size.
std::string At(int column, std::string_view text) { return std::string(column - 1, ' ') + std::string(text); }

// B at the main menu, then `keys`; the script ends at the key-wait prompt.
ProgramRun Misc(std::string_view keys) { return ProgramRun(Script({Keys("b"), Keys(keys)})); }

// `lines` names just the screen lines a case cares about; the rest of the screen goes unchecked.
// An empty text is a check too: it wants that line blank.
struct ScreenCase {
  const char* keys;
  std::vector<std::pair<int, std::string>> lines;  // line number, text
};

// The keys run out at the key-wait prompt after the answer, and the program then ends with 255, so
// any other code means that the case never got that far. The ASSERT leaves this helper alone: the
// caller's loop goes on with its next case.
void ExpectAnswerScreen(const ScreenCase& c) {
  ProgramRun run = Misc(c.keys);
  ASSERT_EQ(run.exitCode, 255) << c.keys << " " << run.device.output;
  for (const auto& [line, text] : c.lines) EXPECT_EQ(run.AnswerLine(line), text) << c.keys << ", line " << line;
}

// The letter opens the function in either case, and each typed text ends with \r, the base before
// the exponent. 10 to the 616 lies far beyond what a double holds (about 1.8E+308), so this case
// fails if the arithmetic is narrowed to double. Its neighbour, exponent 617, is among the
// failures below.
TEST(MiscMenu, Exponentiation) {
  for (const ScreenCase& c : {
           ScreenCase{"a2\r10\r",
                      {{16, At(12, "Base:2")},
                       {17, At(12, "Exponent:10")},
                       {18, ""},
                       {19, At(23, "Answer= 1.02400000000000E+0003")}}},
           ScreenCase{"A10\r616\r", {{19, At(23, "Answer= 1.00000000000000E+0616")}}},
           ScreenCase{"a2\r0.5\r", {{19, At(23, "Answer= 1.41421356237310E+0000")}}},
           ScreenCase{"a10\r-3\r", {{19, At(23, "Answer= 1.00000000000000E-0003")}}},
           ScreenCase{"a1\r1000\r", {{19, At(23, "Answer= 1.00000000000000E+0000")}}},
           // Blank lines are passed over; the echo goes on on the next screen line.
           ScreenCase{"a\r  \r3\r2\r",
                      {{16, At(12, "Base:")},
                       {18, "3"},
                       {17, At(12, "Exponent:2")},
                       {19, At(23, "Answer= 9.00000000000000E+0000")}}},
       })
    ExpectAnswerScreen(c);
}

TEST(MiscMenu, Logarithms) {
  for (const ScreenCase& c : {
           ScreenCase{
               "b1000\r",
               {{16, At(12, "log   of: 1000")}, {17, At(15, "10")}, {19, At(23, "Answer= 3.00000000000000E+0000")}}},
           ScreenCase{"b2\r", {{19, At(23, "Answer= 3.01029995664067E-0001")}}},
           ScreenCase{"B1\r", {{19, At(23, "Answer= 0.00000000000000E+0000")}}},
           ScreenCase{"c2\r", {{16, At(12, "Natural log of:2")}, {19, At(23, "Answer= 6.93147180559945E-0001")}}},
           ScreenCase{"c1\r", {{19, At(23, "Answer= 0.00000000000000E+0000")}}},
           ScreenCase{"d2\r8\r",
                      {{16, At(12, "Base of log:2")},
                       {17, At(12, "log  of:8")},
                       {18, At(15, "2")},
                       {19, At(23, "Answer= 3.00000000000000E+0000")}}},
           ScreenCase{
               "d0.5\r8\r",
               {{17, At(12, "log    of:8")}, {18, At(15, "0.5")}, {19, At(23, "Answer=-3.00000000000000E+0000")}}},
           // Twelve characters of base: " of:" at 27-30, x from 31, the base at 15-26 below.
           ScreenCase{"d 3.000000000\r100\r",
                      {{17, At(12, "log") + std::string(12, ' ') + " of:100"},
                       {18, At(15, " 3.000000000")},
                       {19, At(23, "Answer= 4.19180654858064E+0000")}}},
           ScreenCase{"d7\r1\r", {{19, At(23, "Answer= 0.00000000000000E+0000")}}},
       })
    ExpectAnswerScreen(c);
}

TEST(MiscMenu, Factorial) {
  for (const ScreenCase& c : {
           ScreenCase{"e5\r", {{16, At(12, "Number:5")}, {19, At(23, "5!= 1.20000000000000E+0002")}}},
           ScreenCase{"e+005\r", {{16, At(12, "Number:+005")}, {19, At(23, "5!= 1.20000000000000E+0002")}}},
           ScreenCase{"e0\r", {{19, At(23, "0!= 1.00000000000000E+0000")}}},
           ScreenCase{"e1\r", {{19, At(23, "1!= 1.00000000000000E+0000")}}},
           ScreenCase{"e20\r", {{19, At(23, "20!= 2.43290200817664E+0018")}}},
           ScreenCase{"e25\r", {{19, At(23, "25!= 1.55112100433310E+0025")}}},
           ScreenCase{"e170\r", {{19, At(23, "170!= 7.25741561530800E+0306")}}},
           ScreenCase{"e1754\r", {{19, At(23, "1754!= 1.97926189010501E+4930")}}},
           ScreenCase{"e$10\r", {{19, At(23, "16!= 2.09227898880000E+0013")}}},
       })
    ExpectAnswerScreen(c);
}

// Unlike the factorial, the verdict repeats the typed text, blanks included: " 7 " leaves two
// blanks before "is". 7.0 counts as whole, 7.5 does not. 1073676289 is 32767 squared, a composite
// between two primes of nearly the same size. 9223372036854775807 is the largest signed 64-bit
// integer and divisible by 7, and 1e20 lies beyond that range but still gets a verdict.
TEST(MiscMenu, PrimeTest) {
  const std::string prompt = At(12, "Enter Integer to Test:");
  for (const ScreenCase& c : {
           ScreenCase{"f7\r", {{16, prompt + "7"}, {19, At(23, "7 is Prime!")}}},
           ScreenCase{"f8\r", {{19, At(23, "8 is not Prime!")}}},
           ScreenCase{"f7.0\r", {{19, At(23, "7.0 is Prime!")}}},
           ScreenCase{"f  7\r", {{19, At(23, "  7 is Prime!")}}},
           ScreenCase{"f 7 \r", {{19, At(23, " 7  is Prime!")}}},
           ScreenCase{"f7.5\r", {{19, At(23, "No decimals!")}}},
           ScreenCase{"f0\r", {{19, At(23, "0 is not Prime!")}}},
           ScreenCase{"f1\r", {{19, At(23, "1 is not Prime!")}}},
           ScreenCase{"f2\r", {{19, At(23, "2 is Prime!")}}},
           ScreenCase{"f-7\r", {{19, At(23, "-7 is not Prime!")}}},
           ScreenCase{"f1073676287\r", {{19, At(23, "1073676287 is Prime!")}}},
           ScreenCase{"f1073676289\r", {{19, At(23, "1073676289 is not Prime!")}}},
           ScreenCase{"f1073676299\r", {{19, At(23, "1073676299 is Prime!")}}},
           ScreenCase{"f2147483647\r", {{19, At(23, "2147483647 is Prime!")}}},
           ScreenCase{"f9223372036854775783\r", {{19, At(23, "9223372036854775783 is Prime!")}}},
           ScreenCase{"f9223372036854775807\r", {{19, At(23, "9223372036854775807 is not Prime!")}}},
           ScreenCase{"f1e20\r", {{19, At(23, "1e20 is not Prime!")}}},
       })
    ExpectAnswerScreen(c);
}

TEST(MiscMenu, PrimeTestLabelBlinksWhileTheTestRunsAndIsErased) {
  ProgramRun run = Misc("f7\r");
  // Written over the label: the verdict is 11 characters, the last of the 12
  // blanks that erased the label stays.
  const ScreenGrid& answer = run.Answer();
  for (int column = 23; column <= 34; ++column) EXPECT_EQ(answer[18][column - 1].attribute, 0x1F);
  EXPECT_EQ(run.exitCode, 255);
}

TEST(MiscMenu, LongPrimeTextRunsOnToTheNextLines) {
  std::string text = "1" + std::string(99, '0');  // 1e99: whole, even
  ProgramRun run(Script({Keys("bf"), Keys(text), Keys("\r")}));
  std::string verdict = text + " is not Prime!";
  EXPECT_EQ(run.AnswerLine(19), At(23, verdict.substr(0, 58)));
  EXPECT_EQ(run.AnswerLine(20), verdict.substr(58));
}

// The exit code is also the number in the message, so one field serves both checks.
struct ErrorCase {
  const char* keys;
  int exitCode;
  int line;  // the line that shows the end of the text before the message
  std::string text;
  // Equal to `line` when the fault leaves the cursor on the line of the text, else the line after
  // it.
  int cursorLine;
};

// The cases sit at the edges of what is accepted. 2147483648 is one more than a signed 32-bit
// integer holds, so it fails as a number with 106. 65540 is accepted as a number and fails with
// 205; cut to 16 bits it would be 4 and have an answer. Base 1 gives two codes: log 5 over log 1
// is a number over zero (200), log 1 over log 1 is zero over zero (207).
TEST(MiscMenu, Failures) {
  const ErrorCase cases[] = {
      // Letters at a number prompt: 106, the message in column 1 of the next line.
      {"cabc\r", 106, 16, At(12, "Natural log of:abc"), 17},
      {"a2\rx\r", 106, 17, At(12, "Exponent:x"), 18},
      {"e12.5\r", 106, 16, At(12, "Number:12.5"), 17},
      {"e2147483648\r", 106, 16, At(12, "Number:2147483648"), 17},
      // Domain faults after "Answer=".
      {"c0\r", 207, 19, At(23, "Answer="), 19},
      {"c-1\r", 207, 19, At(23, "Answer="), 19},
      {"b0\r", 207, 19, At(23, "Answer="), 19},
      {"a0\r2\r", 207, 19, At(23, "Answer="), 19},
      {"a-2\r0\r", 207, 19, At(23, "Answer="), 19},
      {"a10\r617\r", 207, 19, At(23, "Answer="), 19},
      {"a0.1\r617\r", 207, 19, At(23, "Answer="), 19},
      {"d1\r5\r", 200, 19, At(23, "Answer="), 19},
      {"d1\r1\r", 207, 19, At(23, "Answer="), 19},
      {"d-2\r5\r", 207, 19, At(23, "Answer="), 19},
      // The base is read as a line and checked after x: 106 before "Answer=".
      {"d\r8\r", 106, 17, At(12, "log of:8"), 18},
      {"dabc\r8\r", 106, 18, At(15, "abc"), 18},
      // Factorial faults after "!=".
      {"e1755\r", 205, 19, At(23, "1755!="), 19},
      {"e65540\r", 205, 19, At(23, "65540!="), 19},
      {"e-5\r", 207, 19, At(23, "-5!="), 19},
      // Prime text that is not a number: 106 before the cursor moves to line 19.
      {"fabc\r", 106, 16, At(12, "Enter Integer to Test:abc"), 17},
      {"f\r", 106, 16, At(12, "Enter Integer to Test:"), 17},
      {"f1e4998\r", 106, 16, At(12, "Enter Integer to Test:1e4998"), 17},
  };
  for (const auto& c : cases) {
    ProgramRun run = Misc(c.keys);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.keys;
    EXPECT_EQ(run.Error(), "Runtime error " + std::to_string(c.exitCode)) << c.keys;
    // Line is called on the class and is not told which run is meant, so this check belongs here,
    // before the next pass makes another ProgramRun. The whole line is compared, so a message
    // written behind "Answer=" on the screen would fail it.
    EXPECT_EQ(ProgramRun::Line(c.line), c.text) << c.keys;
    EXPECT_EQ(run.device.endLine, c.cursorLine) << c.keys;
    // The column is checked only where Enter has already taken the cursor to a new line. After
    // "Answer=" or "!=" the cursor stays on the same line, and its column is left unchecked.
    if (c.line != c.cursorLine) {
      EXPECT_EQ(run.device.endColumn, 1) << c.keys;
    }
  }
}

TEST(MiscMenu, MenuScreenAndKeys) {
  ProgramRun run = Misc("");
  const char* lines[] = {"           Enter Function:", "   A.  Exponentiation",      "   B.  Base 10 Logarithm",
                         "   C.  Natural Logarithm",   "   D.  AnyBase Logarithm",   "   E.  Factorial",
                         "   F.  Prime Test",          "   R.  Return to Main Menu", "   Q.  Quit"};
  // Wait 0 is the main menu, where B is pressed; wait 1 is the miscellaneous menu. If the program
  // ended before it, at() throws and the test fails rather than reading past the end.
  const auto& wait = run.device.waits.at(1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(GridLine(wait.screen, 4 + i), lines[i]);
  EXPECT_EQ(wait.column, 12);
  EXPECT_EQ(wait.line, 16);

  // The special keys stand in for letters because their scan codes equal character codes: 0x41 is
  // 'A', 0x66 is 'f', 0x52 is 'R' and 0x51 is 'Q'. So F7 opens Exponentiation and PgDn quits.
  // After Ins, as after "r", the next q is pressed at the main menu.
  struct {
    std::vector<KeyEvent> keys;
    int exitCode;
    std::string line16;  // at the first key-wait prompt, if any
  } cases[] = {
      {Script({Keys("b"), {ScanKey(0x41)}, Keys("2\r3\r")}), 255, At(12, "Base:2")},                // F7
      {Script({Keys("b"), {ScanKey(0x66)}, Keys("5\r")}), 255, At(12, "Enter Integer to Test:5")},  // Ctrl+F9
      {Script({Keys("b"), {ScanKey(0x52)}, Keys("q")}), 0, ""},                                     // Ins
      {Script({Keys("b"), {ScanKey(0x51)}}), 0, ""},                                                // PgDn
      {Keys("brq"), 0, ""},
      {Keys("bq"), 0, ""},
  };
  for (const auto& c : cases) {
    ProgramRun r(c.keys);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // An empty `line16` means that the run quits without an answer screen, so there is nothing to
    // look up.
    if (!c.line16.empty()) {
      EXPECT_EQ(r.AnswerLine(16), c.line16);
    }
  }
}

}  // namespace
