// The main menu: its screen, its keys and the ways the program ends from it.
#include <gtest/gtest.h>

#include "app/tests/program_run.h"

namespace {

const char* const kMainMenu[25] = {
    "",
    "",
    "",
    "",
    "                 Numerava:",
    "",
    "     A.   Trigonometry",
    "     B.   Miscellaneous",
    "     Q.   Quit",
};

void ExpectMainMenu(const ScreenGrid& grid, uint8_t blank) {
  for (int line = 1; line <= ScreenLines; ++line) {
    std::string want = kMainMenu[line - 1] ? kMainMenu[line - 1] : "";
    EXPECT_EQ(GridLine(grid, line), want) << "line " << line;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = grid[line - 1][column - 1];
      // Written text, its leading blanks included, is bright white on blue.
      int first = line == 5 ? 18 : 1;
      bool written = column >= first && column <= static_cast<int>(want.size());
      uint8_t attribute = written ? 0x1F : blank;
      ASSERT_EQ(cell.attribute, attribute) << "column " << column << ", line " << line;
    }
  }
}

TEST(MainMenu, FirstScreenCellByCell) {
  // The first clearing keeps the start-up foreground (07h on a terminal) under
  // the blue background; the texts are bright white.
  ProgramRun run({});
  ExpectMainMenu(run.device.waits.at(0).screen, 0x17);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.device.output, "");
}

TEST(MainMenu, WaitsAtColumn55OfLine17WithoutEcho) {
  ProgramRun run(Keys("xy"));
  ASSERT_EQ(run.device.waits.size(), 3u);
  for (const auto& wait : run.device.waits) {
    EXPECT_EQ(wait.why, KeyWait::Menu);
    EXPECT_EQ(wait.column, 55);
    EXPECT_EQ(wait.line, 17);
  }
  EXPECT_EQ(GridLine(Console.Screen, 17), std::string(54, ' ') + "^C");  // no echo of x or y
}

TEST(MainMenu, LaterScreensAreBrightWhiteOnBlue) {
  ProgramRun run(Keys("7"));
  ExpectMainMenu(run.device.waits.at(1).screen, 0x1F);
}

TEST(MainMenu, QuitLeavesABlankBlackScreen) {
  for (const char* keys : {"q", "Q", "xq"}) {
    ProgramRun run(Keys(keys));
    EXPECT_EQ(run.exitCode, 0) << keys;
    EXPECT_EQ(run.device.output, "") << keys;
    EXPECT_EQ(Console.CursorColumn, 1);
    EXPECT_EQ(Console.CursorLine, 1);
    for (const auto& row : Console.Screen)
      for (const Cell& cell : row) ASSERT_EQ(cell, (Cell{' ', 0x0F})) << keys;
  }
}

TEST(MainMenu, KeysThatNameNoEntryOnlyRedraw) {
  for (const char* keys : {"r", "R", "1", "\r", "\x1b", " ", "z"}) {
    ProgramRun run(Keys(keys));
    EXPECT_EQ(run.exitCode, 255) << keys;
    EXPECT_EQ(run.device.waits.size(), 2u) << keys;  // one redraw, then the script ends
  }
}

TEST(MainMenu, TwoCodeKeysCountAsTwoPresses) {
  struct {
    KeyEvent key;
    int exitCode;
    size_t menuWaits;  // key reads that reached the device
  } cases[] = {
      {ScanKey(0x51), 0, 1},    // PgDn: 0 redraws, then 51h = 'Q'
      {ScanKey(0x71), 0, 1},    // Alt+F10: 'q'
      {ScanKey(0x3B), 255, 2},  // F1: 0 and 3Bh both redraw
      {ScanKey(0x48), 255, 2},  // Up
  };
  for (const auto& c : cases) {
    ProgramRun run({c.key});
    EXPECT_EQ(run.exitCode, c.exitCode) << int{c.key.scan};
    EXPECT_EQ(run.device.waits.size(), c.menuWaits) << int{c.key.scan};
  }
}

TEST(MainMenu, BreakShowsCaretCAndEndsWith255) {
  ProgramRun run({});
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.device.output, "");
  EXPECT_EQ(GridLine(Console.Screen, 17), std::string(54, ' ') + "^C");
  EXPECT_EQ(Console.CursorLine, 18);
  EXPECT_EQ(Console.CursorColumn, 1);
}

}  // namespace
