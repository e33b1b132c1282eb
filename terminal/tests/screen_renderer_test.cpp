#include "terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/pc_characters.h"

namespace {

// ---------------------------------------------------------------------------
// A small terminal: just the sequences a renderer may send, obeyed as xterm
// does, so that what the bytes show can be compared with the grid.
// ---------------------------------------------------------------------------

struct Pen {
  // 39 and 49 are the terminal's default colours. They differ from grey on black, 37 and 40, so a
  // cell drawn before any colour was set does not pass for attribute 0x07.
  int fg = 39, bg = 49;
  bool blink = false;
  friend bool operator==(Pen, Pen) = default;
};
// No grid in these tests contains a Z, so a cell the renderer forgot, or one it drew outside the
// grid, can be told by its character.
struct Shown {
  char32_t ch = U'Z';  // what the terminal had before the program
  Pen pen;
};

struct Vt {
  int columns, lines;
  std::vector<std::vector<Shown>> cells;
  int x = 1, y = 1;
  bool wrapPending = false;
  bool scrolled = false;
  Pen pen;

  Vt(int c, int l) : columns(c), lines(l), cells(l, std::vector<Shown>(c)) {}

  void Put(char32_t ch) {
    if (wrapPending) {
      x = 1;
      LineFeed();
    }
    cells[y - 1][x - 1] = {ch, pen};
    if (x == columns) {
      wrapPending = true;
    } else {
      ++x;
    }
  }
  void LineFeed() {
    wrapPending = false;
    if (y < lines) {
      ++y;
    } else {
      scrolled = true;
    }
  }
  void Sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
      if (v == 0) {
        pen = {};
      } else if (v == 5) {
        pen.blink = true;
      } else if (v == 25) {
        pen.blink = false;
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        pen.fg = v;
      } else if (v >= 40 && v <= 47) {
        pen.bg = v;
      } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        int rgb = 1'000'000'000 + (p[i + 2] << 16) + (p[i + 3] << 8) + p[i + 4];
        (v == 38 ? pen.fg : pen.bg) = rgb;
        i += 4;
      } else {
        ADD_FAILURE() << "unexpected SGR " << v;
      }
    }
  }
  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      auto c = static_cast<uint8_t>(bytes[i]);
      if (c == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        std::vector<int> p{0};
        bool any = false;
        size_t j = i + 2;
        for (; j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'); ++j) {
          if (bytes[j] == ';') {
            p.push_back(0);
          } else if (bytes[j] != '?') {
            p.back() = p.back() * 10 + (bytes[j] - '0');
            any = true;
          }
        }
        ASSERT_LT(j, bytes.size());
        char f = bytes[j];
        int n = any || p.size() > 1 ? std::max(p[0], 1) : 1;
        if (f != 'm' && f != 'X') wrapPending = false;
        switch (f) {
          case 'H':
            y = std::max(p[0], 1);
            x = p.size() > 1 ? std::max(p[1], 1) : 1;
            break;
          case 'A':
            y -= n;
            break;
          case 'B':
            y += n;
            break;
          case 'C':
            x += n;
            break;
          case 'D':
            x -= n;
            break;
          case 'X':
            for (int k = 0; k < n && x + k <= columns; ++k) cells[y - 1][x - 1 + k] = {U' ', {39, pen.bg, false}};
            break;
          case 'm':
            Sgr(p);
            break;
          case 'J':  // the whole screen, in the background set
            ASSERT_EQ(p[0], 2);
            for (auto& row : cells) std::fill(row.begin(), row.end(), Shown{U' ', {39, pen.bg, false}});
            break;
          default:
            ADD_FAILURE() << "unexpected final " << f;
        }
        x = std::clamp(x, 1, columns);
        y = std::clamp(y, 1, lines);
        i = j + 1;
      } else if (c == '\r') {
        x = 1;
        wrapPending = false;
        ++i;
      } else if (c == '\n') {
        LineFeed();
        ++i;
      } else {
        ASSERT_GE(c, 0x20) << "control byte " << int{c};
        char32_t ch = c;
        int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        if (length > 1) ch = c & (length == 2 ? 0x1F : 0x0F);
        for (int k = 1; k < length; ++k) ch = (ch << 6) | (bytes[i + k] & 0x3F);
        Put(ch);
        i += length;
      }
    }
  }
};

// Swaps bits 0 and 2, blue and red: PC 1 becomes 4, PC 6 becomes 3, while 0, 2, 5 and 7 stay.
constexpr int kRgb[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The pen a PC attribute must show with, on the 16-colour palette.
Pen PaletteOf(uint8_t a) { return {((a & 8) ? 90 : 30) + kRgb[a & 7], 40 + kRgb[(a >> 4) & 7], (a & 0x80) != 0}; }

// Compares what `vt` shows with `grid`: glyphs and colours where it shows
// the grid, the old contents everywhere else.
void ExpectShows(const Vt& vt, const ScreenGrid& grid, int cursorColumn, int cursorLine, const std::string& where) {
  EXPECT_FALSE(vt.scrolled) << where;
  for (int y = 1; y <= vt.lines; ++y) {
    for (int x = 1; x <= vt.columns; ++x) {
      const Shown& s = vt.cells[y - 1][x - 1];
      if (x > ScreenColumns || y > ScreenLines) {
        ASSERT_EQ(s.ch, U'Z') << where << " outside the grid at " << x << "," << y;
        continue;
      }
      Cell cell = grid[y - 1][x - 1];
      Pen want = PaletteOf(cell.attribute);
      bool blank = cell.code == ' ' || cell.code == 0;
      ASSERT_EQ(s.ch, Cp437ToUnicode(cell.code)) << where << " at " << x << "," << y;
      ASSERT_EQ(s.pen.bg, want.bg) << where << " at " << x << "," << y;
      if (!blank) {
        ASSERT_EQ(s.pen, want) << where << " at " << x << "," << y;
      }
    }
  }
  // A cursor position beyond a small terminal is expected at its edge: 55,17 on 40 by 10 ends at
  // 40,10.
  EXPECT_EQ(vt.x, std::min(cursorColumn, vt.columns)) << where;
  EXPECT_EQ(vt.y, std::min(cursorLine, vt.lines)) << where;
}

ScreenGrid Filled(uint8_t attribute) {
  ScreenGrid grid;
  for (auto& row : grid) row.fill(Cell{' ', attribute});
  return grid;
}

// What a row of `vt` shows, without its trailing blanks.
std::string RowText(const Vt& vt, int line) {
  std::string text;
  for (const Shown& cell : vt.cells[line - 1]) text += cell.ch < 0x80 ? static_cast<char>(cell.ch) : '?';
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A terminal smaller than the screen is cleared and told both sizes in its
// own colours; grown again, the next update draws every cell, however much
// of the grid it had shown before.
TEST(ScreenRenderer, AWindowTooSmallIsToldItsSizeThenShownWhole) {
  ScreenGrid grid = Filled(0x1F);
  grid[4][17] = {'N', 0x1F};
  TerminalShadow shadow;
  shadow.columns = 60;
  shadow.lines = 20;
  EXPECT_TRUE(TooSmall(shadow));
  Vt small(60, 20);
  small.Feed(RenderUpdate(shadow, grid, 54, 16, ColorMode::Palette));
  small.Feed(RenderSizeNotice(shadow));
  EXPECT_EQ(RowText(small, 1), "numerava needs 80 x 25;");
  EXPECT_EQ(RowText(small, 2), "this window is 60 x 20.");
  for (int line = 3; line <= 20; ++line) EXPECT_EQ(RowText(small, line), "") << line;
  EXPECT_EQ(small.cells[0][0].pen, Pen{});
  shadow.columns = 80;
  shadow.lines = 25;
  EXPECT_FALSE(TooSmall(shadow));
  Vt grown(80, 25);
  grown.Feed(RenderUpdate(shadow, grid, 54, 16, ColorMode::Palette));
  ExpectShows(grown, grid, 54, 16, "grown again");
}

// Random edits of a grid, each shown and checked, on terminals of several sizes.
TEST(ScreenRenderer, EveryUpdateShowsTheGrid) {
  // The fixed seed repeats the same edits on each run, so a failing round can be reproduced.
  std::mt19937 random(20261222);
  // Repeated entries make blanks and 0x1F more frequent. Codes such as 13 and 27 must arrive as
  // glyphs; sent raw, Feed would obey them as control bytes.
  const uint8_t codes[] = {' ', ' ', ' ', 'a', 'Q', '~', 0, 1, 13, 27, 127, 0xB0, 0xE3, 0xFF};
  const uint8_t attributes[] = {0x1F, 0x1F, 0x9F, 0x07, 0x0F, 0x17, 0x70, 0xCE};
  struct Terminal {
    int columns, lines;
    bool erase;
  } const terminals[] = {{80, 25, true}, {100, 30, true}, {60, 20, true}, {1, 1, true}, {80, 25, false}};
  for (Terminal terminal : terminals) {
    Vt vt(terminal.columns, terminal.lines);
    // The shadow and the model last for all rounds on a terminal, so a cell the shadow wrongly
    // believes drawn shows up as a mismatch.
    TerminalShadow shadow;
    shadow.columns = terminal.columns;
    shadow.lines = terminal.lines;
    shadow.eraseKeepsBackground = terminal.erase;
    ScreenGrid grid = Filled(0x07);
    for (int round = 0; round < 300; ++round) {
      // Every tenth round makes 2000 edits, as many as 80 by 25 cells, so a run then touches the
      // whole grid; other rounds make 0 to 39.
      int edits = round % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
      bool run = random() % 2;
      int x = static_cast<int>(random() % 80), y = static_cast<int>(random() % 25);
      uint8_t attribute = attributes[random() % std::size(attributes)];
      for (int e = 0; e < edits; ++e) {
        if (!run) {
          x = static_cast<int>(random() % 80);
          y = static_cast<int>(random() % 25);
          attribute = attributes[random() % std::size(attributes)];
        }
        grid[y][x] = {codes[random() % std::size(codes)], attribute};
        if (run && ++x == 80) x = 0, y = (y + 1) % 25;
      }
      int cx = 1 + static_cast<int>(random() % 80), cy = 1 + static_cast<int>(random() % 25);
      vt.Feed(RenderUpdate(shadow, grid, cx, cy, ColorMode::Palette));
      ExpectShows(vt, grid, cx, cy,
                  std::to_string(terminal.columns) + "x" + std::to_string(terminal.lines) +
                      (terminal.erase ? "" : " without erase") + " round " + std::to_string(round));
      // An ASSERT in a helper leaves only that helper, so the test has to stop itself here.
      if (HasFatalFailure()) return;
    }
  }
}

// The main menu's screen: blanks in the start-up grey on blue, its texts in
// bright white on blue.
ScreenGrid MainMenuGrid() {
  struct Text {
    int column, line;
    std::string_view text;
  } const texts[] = {
      {18, 5, "Numerava:"}, {6, 7, "A.   Trigonometry"}, {6, 8, "B.   Miscellaneous"}, {6, 9, "Q.   Quit"}};
  ScreenGrid grid = Filled(0x17);
  for (const Text& t : texts) {
    for (size_t i = 0; i < t.text.size(); ++i) {
      grid[t.line - 1][t.column - 1 + i] = {static_cast<uint8_t>(t.text[i]), 0x1F};
    }
  }
  return grid;
}

TEST(ScreenRenderer, BytesForAMenuAndItsRedraw) {
  ScreenGrid menu = MainMenuGrid();
  TerminalShadow shadow;
  // The checks from here on form a chain: each starts from the shadow and cursor the one before
  // left behind, so their order matters.
  std::string first = RenderUpdate(shadow, menu, 55, 17, ColorMode::Palette);
  EXPECT_LE(first.size(), 600u);
  Vt vt(80, 25);
  vt.Feed(first);
  ExpectShows(vt, menu, 55, 17, "first menu");
  // Drawn again on a cleared screen, the same menu: nothing to send.
  EXPECT_EQ(RenderUpdate(shadow, menu, 55, 17, ColorMode::Palette), "");
  // Only the cursor moved: over a blank the attribute set can write, that is
  // one byte; farther, a move.
  EXPECT_EQ(RenderUpdate(shadow, menu, 56, 17, ColorMode::Palette), " ");
  EXPECT_EQ(RenderUpdate(shadow, menu, 56, 24, ColorMode::Palette), "\x1b[7B");
  EXPECT_EQ(RenderUpdate(shadow, menu, 56, 17, ColorMode::Palette), "\x1b[7A");
  // One character changed under the cursor: written in place.
  menu[16][55] = {'A', 0x1F};
  EXPECT_EQ(RenderUpdate(shadow, menu, 57, 17, ColorMode::Palette), "A");
}

// Where erasing does not keep the background, no erase is sent.
TEST(ScreenRenderer, BlanksWrittenOutWhereEraseLosesTheColour) {
  TerminalShadow shadow;
  shadow.eraseKeepsBackground = false;
  std::string first = RenderUpdate(shadow, MainMenuGrid(), 55, 17, ColorMode::Palette);
  for (size_t at = first.find("\x1b["); at != std::string::npos; at = first.find("\x1b[", at + 1)) {
    // Skips one number only. That finds an erase such as "\x1b[12X"; a colour sequence with
    // several numbers stops at its semicolon, which is not X either.
    size_t final = first.find_first_not_of("0123456789", at + 2);
    EXPECT_NE(first[final], 'X') << first.substr(at, final - at + 1);
  }
}

TEST(ScreenRenderer, AttributeSequences) {
  struct {
    int previous;
    uint8_t attribute;
    ColorMode mode;
    const char* bytes;
  } const cases[] = {
      {-1, 0x1F, ColorMode::Palette, "\x1b[0;97;44m"},
      {-1, 0x07, ColorMode::Palette, "\x1b[0;37;40m"},
      {-1, 0x9F, ColorMode::Palette, "\x1b[0;97;44;5m"},  // bit 7 blinks, never a bright background
      {-1, 0x46, ColorMode::Palette, "\x1b[0;33;41m"},    // PC 4 red is the terminal's 1, PC 6 brown its 3
      {0x1F, 0x1F, ColorMode::Palette, ""},               // never "\x1b[m", which would reset it
      {0x1F, 0x9F, ColorMode::Palette, "\x1b[5m"},
      {0x9F, 0x1F, ColorMode::Palette, "\x1b[25m"},
      {0x1F, 0x0F, ColorMode::Palette, "\x1b[40m"},
      {0x1F, 0x19, ColorMode::Palette, "\x1b[94m"},
      {-1, 0x16, ColorMode::TrueColor, "\x1b[0;38;2;170;85;0;48;2;0;0;170m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AttributeSequence(c.previous, c.attribute, c.mode), c.bytes) << std::hex << int{c.attribute};
  }
}

// A terminal that grew is drawn in full again; a smaller one gets what fits.
TEST(ScreenRenderer, InvalidShadowRedrawsEverything) {
  ScreenGrid menu = MainMenuGrid();
  TerminalShadow shadow;
  shadow.columns = 40;
  shadow.lines = 10;
  Vt small(40, 10);
  small.Feed(RenderUpdate(shadow, menu, 55, 17, ColorMode::Palette));
  ExpectShows(small, menu, 55, 17, "small");
  shadow.columns = 80;
  shadow.lines = 25;
  // The new model shows nothing of the menu yet. Clearing the flag, as Terminal::Update does after
  // a resize, stops the renderer from leaving out cells it drew on the small one.
  shadow.valid = false;
  Vt full(80, 25);
  full.Feed(RenderUpdate(shadow, menu, 55, 17, ColorMode::Palette));
  ExpectShows(full, menu, 55, 17, "grown");
}

}  // namespace
