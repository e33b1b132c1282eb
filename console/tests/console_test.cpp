// The console model through the scripted device: cursor and colour rules,
// wrap and scroll, keys, the line editor and Ctrl+Break.
#include <gtest/gtest.h>

#include <thread>

#include "console/console.h"
#include "console/runtime.h"
#include "console/testing/scripted_device.h"

namespace {

// Any of the program's places, for calls that are not expected to fault.
constexpr Place kTestPlace = Place::LnLog;

// Runs `body` on a fresh console fed with `keys`; the script ending counts as
// Ctrl+Break, so a body that reads past its keys ends with 255.
struct ConsoleRun {
  ScriptedDevice device;
  // Marks a run not yet made: Run stores -1 when the body returns, otherwise the program's exit
  // code.
  int exitCode = -2;

  explicit ConsoleRun(std::vector<KeyEvent> keys = {}) : device(std::move(keys)) {}
  ConsoleRun& Run(const std::function<void()>& body) {
    exitCode = RunOnDevice(device, body);
    return *this;
  }
};

std::string Line(int line) { return GridLine(Console.Screen, line); }

TEST(ConsoleCursor, MoveCursorOutsideTheScreenChangesNothing) {
  ConsoleRun().Run([] {
    MoveCursor(10, 10);
    for (auto [column, line] : {std::pair{0, 5}, {81, 5}, {5, 26}, {5, 0}}) {
      MoveCursor(column, line);
      EXPECT_EQ(Console.CursorColumn, 10) << column << "," << line;
      EXPECT_EQ(Console.CursorLine, 10) << column << "," << line;
    }
    MoveCursor(80, 25);
    EXPECT_EQ(Console.CursorColumn, 80);
    EXPECT_EQ(Console.CursorLine, 25);
  });
}

TEST(ConsoleColours, AttributeArithmetic) {
  ConsoleRun().Run([] {
    EXPECT_EQ(Console.ScreenAttribute, 0x07);  // what a terminal stands for at start-up
    SetBackColor(1);
    EXPECT_EQ(Console.ScreenAttribute, 0x17);
    SetTextColor(143);
    EXPECT_EQ(Console.ScreenAttribute, 0x9F);
    SetTextColor(15);
    EXPECT_EQ(Console.ScreenAttribute, 0x1F);
    SetTextColor(31);  // 16 and up: blink on, low four bits the colour
    EXPECT_EQ(Console.ScreenAttribute, 0x9F);
    SetBackColor(9);  // only three bits of background
    EXPECT_EQ(Console.ScreenAttribute, 0x9F);
    SetBackColor(0);
    EXPECT_EQ(Console.ScreenAttribute, 0x8F);
  });
}

TEST(ConsoleOutput, ClearScreenUsesTheAttributeAndHomesTheCursor) {
  ConsoleRun().Run([] {
    MoveCursor(30, 12);
    SetBackColor(1);
    ClearScreen();
    EXPECT_EQ(Console.CursorColumn, 1);
    EXPECT_EQ(Console.CursorLine, 1);
    for (const auto& row : Console.Screen)
      for (const Cell& cell : row) ASSERT_EQ(cell, (Cell{' ', 0x17}));
  });
}

TEST(ConsoleOutput, EightyCharactersWrapAndTheLastLineScrolls) {
  ConsoleRun().Run([] {
    ClearScreen();
    WriteText("top");
    MoveCursor(1, 24);
    WriteText(std::string(80, 'x'));
    EXPECT_EQ(Console.CursorColumn, 1);
    EXPECT_EQ(Console.CursorLine, 25);
    EXPECT_EQ(Line(1), "top");
    SetBackColor(1);
    WriteText(std::string(80, 'y'));  // wrapping off line 25 scrolls
    EXPECT_EQ(Console.CursorColumn, 1);
    EXPECT_EQ(Console.CursorLine, 25);
    EXPECT_EQ(Line(1), "");
    EXPECT_EQ(Line(23), std::string(80, 'x'));
    EXPECT_EQ(Line(24), std::string(80, 'y'));
    EXPECT_EQ(Console.Screen[24][0], (Cell{' ', 0x17}));  // the new line in the attribute
  });
}

TEST(ConsoleOutput, ControlCodes) {
  ConsoleRun run;
  run.Run([] {
    ClearScreen();
    MoveCursor(5, 3);
    WriteText("ab\b");
    EXPECT_EQ(Console.CursorColumn, 6);  // backspace moves, erases nothing
    EXPECT_EQ(Line(3), "    ab");
    WriteText("\r");
    EXPECT_EQ(Console.CursorColumn, 1);
    WriteText("\b\a");
    EXPECT_EQ(Console.CursorColumn, 1);  // not past column 1; the bell writes nothing
    WriteText("\n");
    EXPECT_EQ(Console.CursorLine, 4);
    EXPECT_EQ(Console.CursorColumn, 1);
    WriteLine("cd");
    EXPECT_EQ(Line(4), "cd");
    EXPECT_EQ(Console.CursorLine, 5);
    EXPECT_EQ(Console.CursorColumn, 1);
  });
  EXPECT_EQ(run.device.bells, 1);
}

TEST(ConsoleKeys, KeyWithoutCharacterCodeGivesZeroThenScanCode) {
  ConsoleRun run({ScanKey(0x41), {'x', 0x2D}});
  run.Run([] {
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), 0x41);
    EXPECT_EQ(GetKey(), 'x');
    GetKey();  // the script is over: Ctrl+Break
    ADD_FAILURE() << "GetKey returned after Ctrl+Break";
  });
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.device.nextKey, 2u);  // the scan code came from the model, not the device
}

TEST(ConsoleKeys, UpperCaseCharTouchesOnlyLetters) {
  for (int c = 0; c < 256; ++c) {
    uint8_t expected = (c >= 'a' && c <= 'z') ? c - 32 : c;
    EXPECT_EQ(UpperCaseChar(static_cast<uint8_t>(c)), expected) << c;
  }
}

TEST(ConsoleBreak, ShowsCaretCAndEndsWith255WithoutMessage) {
  ConsoleRun run(Keys("ab"));
  run.device.breakBeforeKey = 1;
  run.Run([] {
    ClearScreen();
    WriteText("menu");
    GetKey();
    GetKey();
  });
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.device.output, "");
  EXPECT_EQ(Line(1), "menu^C");
  EXPECT_EQ(Console.CursorLine, 2);
  EXPECT_EQ(Console.CursorColumn, 1);
  EXPECT_EQ(run.device.nextKey, run.device.keys.size());  // keys typed ahead are thrown away
}

TEST(ConsoleBreak, DuringAComputationActsAtTheNextWrite) {
  ConsoleRun run;
  run.device.breakAfterWrites = 2;
  run.Run([] {
    ClearScreen();
    WriteText("one");
    WriteText("two");
    WriteText("three");
  });
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(Line(1), "onetwo^C");
}

// The Windows console's control handler runs on a thread of its own: its
// break, seen here while it is being set, is no data race (ThreadSanitizer
// runs this). (WebAssembly built without threads has none to start.)
#ifndef __EMSCRIPTEN__
TEST(ConsoleBreakThreads, FromAnotherThreadActsAtTheNextWrite) {
  ConsoleRun run;
  run.Run([] {
    ClearScreen();
    WriteText("one");
    std::thread handler([] { SignalBreak(); });
    while (!BreakSignalled()) {
    }
    handler.join();
    WriteText("two");
  });
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(Line(1), "onetwo^C");
}
#endif

// Whatever a run leaves behind (a line to recall, half a key, a colour, a
// cursor, text on the grid), the next set-up starts from none of it.
TEST(ConsoleSetUp, StartsFresh) {
  ConsoleRun first(Script({Keys("123\r"), {ScanKey(0x41)}}));
  first.device.startupAttribute = 0x1E;
  first.Run([] {
    ReadLine(255);
    GetKey();  // 0; the scan code waits
    SetBackColor(4);
    MoveCursor(30, 12);
    WriteText("left over");
    EndProgram(0);
  });
  ASSERT_EQ(first.exitCode, 0);

  ConsoleRun second(Script({Keys("\x06\r"), Keys("x")}));
  second.Run([] {
    EXPECT_EQ(Console.ScreenAttribute, 0x07);
    EXPECT_EQ(Console.CursorColumn, 1);
    EXPECT_EQ(Console.CursorLine, 1);
    for (const auto& row : Console.Screen)
      for (const Cell& cell : row) ASSERT_EQ(cell, (Cell{' ', 0x07}));
    EXPECT_EQ(ReadLine(255).View(), "");  // Ctrl+F finds no line to recall
    EXPECT_EQ(GetKey(), 'x');             // no scan code left over
    EndProgram(0);
  });
  EXPECT_EQ(second.exitCode, 0);
}

// ---------------------------------------------------------------------------
// Line editor
// ---------------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::vector<KeyEvent> keys;
  std::string text;  // ReadLine(255) of the last line
  // Read through GridLine, so trailing blanks are missing here: BlanksStay keeps its last blank in
  // text only.
  std::string echo;  // line 1 of the screen after the last line
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineEditor : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEditor, EditsTheLine) {
  const LineCase& c = GetParam();
  std::string text;
  ConsoleRun run(c.keys);
  run.Run([&] {
    ClearScreen();
    // Every line but the last is read first, to leave a template.
    size_t enters = 0;
    for (const KeyEvent& k : c.keys) enters += k.code == 13;
    for (size_t i = 1; i < enters; ++i) {
      ReadLine(255);
      ClearScreen();
    }
    // Copied within the statement, because View points into the temporary ShortText that dies at
    // its end.
    text = std::string(ReadLine(255).View());
    // Code 0 proves the read finished: reading past the script gives 255.
    EndProgram(0);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(Line(1), c.echo);
}

const KeyEvent kBackspace{8, 0x0E}, kEsc{27, 0x01}, kCtrlF{6, 0x21}, kCtrlD{4, 0x20};

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditor,
    ::testing::Values(
        LineCase{"Plain", Keys("12.5\r"), "12.5", "12.5"}, LineCase{"Empty", Keys("\r"), "", ""},
        LineCase{"BlanksStay", Keys("  7 \r"), "  7 ", "  7"},
        LineCase{"Backspace", Script({Keys("129"), {kBackspace}, Keys("3\r")}), "123", "123"},
        LineCase{"CtrlSDeletesToo", Script({Keys("12"), Keys("\x13"), Keys("\r")}), "1", "1"},
        LineCase{"BackspaceOnEmptyLine", Script({{kBackspace, kBackspace}, Keys("5\r")}), "5", "5"},
        LineCase{"EscEmptiesTheLine", Script({Keys("abc"), {kEsc}, Keys("9\r")}), "9", "9"},
        LineCase{"CtrlAEmptiesTheLine", Script({Keys("abc\x01"), Keys("9\r")}), "9", "9"},
        LineCase{"CtrlFAfterEscBringsTheTextBack", Script({Keys("abc"), {kEsc, kCtrlF}, Keys("\r")}), "abc", "abc"},
        LineCase{"CtrlFRecallsThePreviousLine", Script({Keys("123\r"), {kCtrlF}, Keys("\r")}), "123", "123"},
        LineCase{"CtrlDRecallsOne", Script({Keys("123\r"), {kCtrlD, kCtrlD}, Keys("\r")}), "12", "12"},
        LineCase{"RecallStopsAtTheOldLineEnd", Script({Keys("12\r"), {kCtrlD, kCtrlD, kCtrlD}, Keys("\r")}), "12",
                 "12"},
        LineCase{"RecallGoesOnAfterOverTyping", Script({Keys("12345\r"), Keys("ab"), {kCtrlF}, Keys("\r")}), "ab345",
                 "ab345"},
        LineCase{"TwoCodeKeyIgnoredWhole", Script({Keys("1"), {ScanKey(0x41), ScanKey(0x3B)}, Keys("2\r")}), "12",
                 "12"},
        LineCase{"ControlCodesIgnored",
                 Keys("1\t\x1a\x03"
                      "2\r"),
                 "12", "12"},
        LineCase{"HighCodesArePrintable", Keys("\xe3\xfd\r"), "\xe3\xfd", "\xe3\xfd"}),
    [](const auto& info) { return info.param.name; });

TEST(LineEditorLimits, The127thPrintableKeyIsIgnored) {
  std::string typed(130, '7');
  std::string text;
  ConsoleRun run(Keys(typed + "\r"));
  run.Run([&] {
    ClearScreen();
    text = std::string(ReadLine(255).View());
    EndProgram(0);
  });
  EXPECT_EQ(text, std::string(126, '7'));
  EXPECT_EQ(Line(1), std::string(80, '7'));
  EXPECT_EQ(Line(2), std::string(46, '7'));
  EXPECT_EQ(run.device.bells, 0);
}

TEST(LineEditorLimits, BackspaceAfterTheEchoWrappedStaysOnTheNewLine) {
  ConsoleRun run(Script({Keys(std::string(80, 'w')), {kBackspace}, Keys("\r")}));
  std::string text;
  run.Run([&] {
    ClearScreen();
    text = std::string(ReadLine(255).View());
    EndProgram(0);
  });
  EXPECT_EQ(text, std::string(79, 'w'));
  EXPECT_EQ(Line(1), std::string(80, 'w'));  // the deleted character stays visible
}

TEST(LineEditorLimits, EscBlanksTheEchoBackToColumnOne) {
  ConsoleRun run(Script({Keys("abcdef"), {kEsc}, Keys("\r")}));
  run.Run([] {
    ClearScreen();
    MoveCursor(75, 1);
    ReadLine(255);
    EndProgram(0);
  });
  // "abcde" filled columns 75-79, "f" column 80, the cursor wrapped to line 2:
  // Esc blanks line 2's column 1 only and stops there.
  EXPECT_EQ(Line(1), std::string(74, ' ') + "abcdef");
  EXPECT_EQ(Line(2), "");
}

TEST(ReadLineLimit, KeepsAtMostNAndDiscardsTheRest) {
  // The first line has 16 characters: 12 are kept and "3456" is dropped with the line end, so the
  // second read starts at "next".
  ConsoleRun run(Keys("1234567890123456\rnext\r"));
  std::string first, second;
  run.Run([&] {
    ClearScreen();
    first = std::string(ReadLine(12).View());
    second = std::string(ReadLine(12).View());
    EndProgram(0);
  });
  EXPECT_EQ(first, "123456789012");
  EXPECT_EQ(second, "next");
}

TEST(TextIo, PendingIoErrorSilencesWritesAndReadsUntilCheckIo) {
  ConsoleRun run(Keys("typed\r"));
  run.Run([] {
    ClearScreen();
    WriteText("before");
    RunTime.PendingIoError = kErrorBadNumber;
    WriteText(" after");
    EXPECT_EQ(ReadLine(255).length, 0);
    CheckIo(kTestPlace);
  });
  EXPECT_EQ(run.exitCode, 106);
  EXPECT_EQ(Line(1), "before");
  EXPECT_EQ(run.device.nextKey, 0u);
  EXPECT_TRUE(run.device.output.starts_with("Runtime error 106 at ")) << run.device.output;
}

}  // namespace
