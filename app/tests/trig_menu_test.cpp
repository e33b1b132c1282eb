// The trigonometry menu from key to answer, read off the grid.
#include <gtest/gtest.h>

#include "app/tests/program_run.h"
#include "ext80/tests/literal.h"
#include "numeric/real6.h"

namespace {

const std::string kIndent(11, ' ');  // line 16 starts at column 12

// A at the main menu, then `keys`; the script ends at the key-wait prompt.
ProgramRun Trig(std::string_view keys) { return ProgramRun(Script({Keys("a"), Keys(keys)})); }

struct AnswerCase {
  const char* keys;
  const char* line16;
};

TEST(TrigMenu, AnswersOnLine16) {
  const AnswerCase cases[] = {
      {"a0.5\r", "Sine(0.5)= 4.79425538604203E-0001"},
      {"A1\r", "Sine(1)= 8.41470984807897E-0001"},
      {"a0\r", "Sine(0)= 0.00000000000000E+0000"},
      {"b0.5\r", "Cosine(0.5)= 8.77582561890373E-0001"},
      {"B2\r", "Cosine(2)=-4.16146836547142E-0001"},
      {"b0\r", "Cosine(0)= 1.00000000000000E+0000"},
      {"c0.5\r", "Tangent(0.5)= 5.46302489843583E-0001"},
      {"C-1\r", "Tangent(-1)=-1.55740772465469E+0000"},
      {"c0\r", "Tangent(0)= 0.00000000000000E+0000"},
      {"d0.5\r", "Arcsine(0.5)= 5.23598775598657E-0001"},
      {"D1\r", "Arcsine(1)= 1.57079632679415E+0000"},
      {"d-1\r", "Arcsine(-1)=-1.57079632679415E+0000"},
      {"e0.5\r", "Arccosine(0.5)= 1.04719755119731E+0000"},
      {"E0\r", "Arccosine(0)= 1.57079632679415E+0000"},
      {"e1\r", "Arccosine(1)= 0.00000000000000E+0000"},
      {"e-0.5\r", "Arccosine(-0.5)= 2.09439510239463E+0000"},  // the true arccosine
      {"e-1\r", "Arccosine(-1)= 3.14159265358830E+0000"},
      {"f1\r", "Arctangent(1)= 7.85398163397448E-0001"},
      {"F-0.3\r", "Arctangent(-0.3)=-2.91456794478034E-0001"},
      {"a1e-0\r", "Sine(1e-0)= 8.41470984807897E-0001"},
      // Blanks before and after the number are kept on the screen.
      {"a 0.5\r", "Sine( 0.5)= 4.79425538604203E-0001"},
      {"a 0.5 \r", "Sine( 0.5 )= 4.79425538604203E-0001"},
      {"a0.5   \r", "Sine(0.5   )= 4.79425538604203E-0001"},
      // Only 12 characters count; ")=" goes over the rest of the echo.
      {"a0.5000000000000\r", "Sine(0.5000000000)= 4.79425538604203E-0001"},
      // More digits than a Real6 holds: the answer for the rounded argument.
      {"a1.23456789012345\r", "Sine(1.2345678901)= 9.44005725037578E-0001"},
  };
  for (const auto& c : cases) {
    ProgramRun run = Trig(c.keys);
    EXPECT_EQ(run.AnswerLine(16), kIndent + c.line16) << c.keys;
    EXPECT_EQ(run.exitCode, 255) << c.keys;
  }
}

TEST(TrigMenu, ArgumentIsHeldAsAReal6) {
  // 0.1 is held as 7D CD CC CC CC 4C, whose value is 0.100000000000022737...:
  // the sine shown is the sine of that value.
  EXPECT_EQ(Ext80ToReal6(0.1_ext80, Place::TrigArgument), (Real6{{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}}));
  ProgramRun run = Trig("a0.1\r");
  EXPECT_EQ(run.AnswerLine(16), kIndent + "Sine(0.1)= 9.98334166468508E-0002");
}

TEST(TrigMenu, KeyWaitPromptBlinksBelowTheAnswer) {
  ProgramRun run = Trig("a0.5\r");
  const auto& wait = run.device.AnswerWait(0);
  EXPECT_EQ(GridLine(wait.screen, 24), std::string(24, ' ') + "Press any key when ready");
  for (int column = 25; column <= 48; ++column) EXPECT_EQ(wait.screen[23][column - 1].attribute, 0x9F);
  EXPECT_EQ(wait.screen[23][23].attribute, 0x1F);
  EXPECT_EQ(wait.screen[15][11].attribute, 0x1F);  // the answer line itself
  EXPECT_EQ(wait.column, 49);
  EXPECT_EQ(wait.line, 24);
}

TEST(TrigMenu, MenuScreen) {
  ProgramRun run = Trig("");
  const auto& wait = run.device.waits.at(1);
  const char* lines[] = {"           Enter Function:",
                         "   A.  Sine",
                         "   B.  Cosine",
                         "   C.  Tangent",
                         "   D.  Arcsine",
                         "   E.  Arccosine",
                         "   F.  Arctangent",
                         "   R.  Return to Main Menu",
                         "   Q.  Quit"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(GridLine(wait.screen, 4 + i), lines[i]);
  EXPECT_EQ(GridLine(wait.screen, 3), "");
  EXPECT_EQ(GridLine(wait.screen, 13), "");
  EXPECT_EQ(wait.column, 12);
  EXPECT_EQ(wait.line, 16);
  EXPECT_EQ(wait.screen[0][0].attribute, 0x1F);
}

TEST(TrigMenu, AfterTheKeyWaitTheMenuComesBackOnACleanScreen) {
  ProgramRun run = Trig("a0.5\rxq");
  EXPECT_EQ(run.exitCode, 0);
  const auto& menu = run.device.waits.back();  // the trigonometry menu again, where q was read
  EXPECT_EQ(GridLine(menu.screen, 16), "");
  EXPECT_EQ(GridLine(menu.screen, 24), "");
  EXPECT_EQ(menu.screen[23][30].attribute, 0x1F);  // the blink is gone
}

TEST(TrigMenu, KeysReturnAndQuit) {
  struct {
    std::vector<KeyEvent> keys;
    int exitCode;
    size_t menuWaits;
  } cases[] = {
      {Keys("arq"), 0, 3},  // R: main menu again, then Q
      {Keys("aRq"), 0, 3},
      {Keys("aq"), 0, 2},
      {Keys("aQ"), 0, 2},
      {Script({Keys("a"), {ScanKey(0x52)}, Keys("q")}), 0, 3},  // Ins = R
      {Script({Keys("a"), {ScanKey(0x72)}, Keys("q")}), 0, 3},  // Ctrl+PrtSc = r
      {Script({Keys("a"), {ScanKey(0x51)}}), 0, 2},             // PgDn = Q
      {Script({Keys("a"), {ScanKey(0x71)}}), 0, 2},             // Alt+F10 = q
      {Keys("azq"), 0, 3},                                      // a key that names no entry redraws
  };
  for (const auto& c : cases) {
    ProgramRun run(c.keys);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.device.waits.size(), c.menuWaits);
  }
}

TEST(TrigMenu, FunctionKeysRunTheirEntry) {
  struct {
    uint8_t scan;
    const char* line16;
  } cases[] = {
      {0x41, "Sine(0.5)= 4.79425538604203E-0001"},        // F7
      {0x42, "Cosine(0.5)= 8.77582561890373E-0001"},      // F8
      {0x43, "Tangent(0.5)= 5.46302489843583E-0001"},     // F9
      {0x44, "Arcsine(0.5)= 5.23598775598657E-0001"},     // F10
      {0x65, "Arccosine(0.5)= 1.04719755119731E+0000"},   // Ctrl+F8
      {0x66, "Arctangent(0.5)= 4.63647609000806E-0001"},  // Ctrl+F9
  };
  for (const auto& c : cases) {
    ProgramRun run(Script({Keys("a"), {ScanKey(c.scan)}, Keys("0.5\r")}));
    EXPECT_EQ(run.AnswerLine(16), kIndent + c.line16) << int{c.scan};
  }
}

TEST(TrigMenu, FunctionKeyAtTheKeyWaitIsConsumedWhole) {
  ProgramRun run(Script({Keys("aa0.5\r"), {ScanKey(0x52)}, Keys("q")}));
  // Ins ended the wait; had its scan code (52h = 'R') reached the menu, the
  // main menu would have come back and q would not have quit from there.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.device.waits.back().why, KeyWait::Menu);
  EXPECT_EQ(GridLine(run.device.waits.back().screen, 4), "           Enter Function:");
}

struct ErrorCase {
  const char* keys;
  int exitCode;
  const char* line16;  // the screen when the program ended
  int line;            // the line of the cursor where the message went
};

TEST(TrigMenu, Failures) {
  const ErrorCase cases[] = {
      // Not a number: 106 before ")=" is written, the message on line 17.
      {"a\r", 106, "Sine(", 17},
      {"aabc\r", 106, "Sine(abc", 17},
      {"a0.5x\r", 106, "Sine(0.5x", 17},
      {"a   \r", 106, "Sine(", 17},
      {"a1e4998\r", 106, "Sine(1e4998", 17},
      {"a1,5\r", 106, "Sine(1,5", 17},
      // Beyond a Real6: 205 before ")=".
      {"a1e39\r", 205, "Sine(1e39", 17},
      {"c1e39\r", 205, "Tangent(1e39", 17},
      // Faults in the computation: after ")=".
      {"d1.5\r", 207, "Arcsine(1.5)=", 16},
      {"e-2\r", 207, "Arccosine(-2)=", 16},
      {"d1.0000000001\r", 207, "Arcsine(1.0000000001)=", 16},
      {"c1e19\r", 207, "Tangent(1e19)=", 16},
      {"a1e19\r", 207, "Sine(1e19)=", 16},
      {"b-1e19\r", 207, "Cosine(-1e19)=", 16},
  };
  for (const auto& c : cases) {
    ProgramRun run = Trig(c.keys);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.keys;
    EXPECT_EQ(run.Error(), "Runtime error " + std::to_string(c.exitCode)) << c.keys;
    EXPECT_EQ(ProgramRun::Line(16), kIndent + c.line16) << c.keys;
    EXPECT_EQ(run.device.endLine, c.line) << c.keys;
    if (c.line == 17) {
      EXPECT_EQ(run.device.endColumn, 1) << c.keys;
    }
  }
}

TEST(TrigMenu, ArcsineJustAboveOneRoundsToOne) {
  ProgramRun run = Trig("d1.0000000000001\r");
  EXPECT_EQ(run.AnswerLine(16), kIndent + "Arcsine(1.0000000000)= 1.57079632679415E+0000");
}

TEST(TrigMenu, TangentNearHalfPiIsLargeNotAFault) {
  ProgramRun run = Trig("c1.5707963268\r");
  std::string line = run.AnswerLine(16);
  EXPECT_EQ(line.substr(0, 11 + 22), kIndent + "Tangent(1.5707963268)=") << line;
  EXPECT_EQ(run.exitCode, 255);
}

}  // namespace
