// The grid onto a terminal: what changed since the last update, with as few
// cursor moves and attribute changes as the terminal needs.
#pragma once

#include <cstdint>
#include <string>

#include "console/device.h"

// How PC colours become terminal colours.
//   Palette: the terminal's 16 colours, PC BGR order turned into the
//     terminal's RGB order (PC 1 blue is 34/44, PC 15 bright white is 97).
//   TrueColor: the exact PC RGB values (38;2;r;g;b), chosen where COLORTERM
//     says "truecolor" or "24bit": a themed palette then cannot turn the PC's
//     blue into something else, and brown stays brown.
// Background intensity is never shown (bit 7 is blink, SGR 5) either way.
enum class ColorMode { Palette, TrueColor };

// What the terminal shows, as far as the program knows it.
struct TerminalShadow {
  ScreenGrid cells{};
  bool valid = false;           // false: nothing known, the next update draws everything
  int columns = ScreenColumns;  // the terminal's size; only what fits is drawn
  int lines = ScreenLines;
  // Erasing (ECH) paints the background colour set. GNU screen does not by
  // default; there blanks are written out.
  bool eraseKeepsBackground = true;
  int cursorColumn = 0;  // the terminal's cursor; 0 = not known
  int cursorLine = 0;
  int attribute = -1;  // the attribute last set; -1 = not known
};

// The bytes that bring the terminal from `shown` to `grid` with its cursor at
// (cursorColumn, cursorLine), and `shown` updated to match. Empty when
// nothing changed.
std::string RenderUpdate(TerminalShadow& shown, const ScreenGrid& grid, int cursorColumn, int cursorLine,
                         ColorMode mode);

// The terminal is smaller than the screen: too small to show it whole.
inline bool TooSmall(const TerminalShadow& shown) { return shown.columns < ScreenColumns || shown.lines < ScreenLines; }

// The bytes that clear a terminal too small for the screen and say, in its
// own colours, how large it must be and how large it is:
//   numerava needs 80 x 25;
//   this window is 60 x 20.
// `shown` is then unknown: the next update draws everything.
std::string RenderSizeNotice(TerminalShadow& shown);

// The control sequence that sets `attribute`, from `previous` (-1: not
// known); empty when they are the same.
std::string AttributeSequence(int previous, uint8_t attribute, ColorMode mode);
