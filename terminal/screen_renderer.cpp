/*
 * Turns a grid of PC cells into the smallest set of bytes it finds for bringing a terminal up to
 * date. RenderUpdate walks the visible lines from the top; Renderer skips cells that already look
 * right and, for the others, moves the cursor, sets the attribute and then writes or erases. The
 * shadow changes in step with the output string, because later moves and colours are chosen from
 * it. Nothing is sent here, so the caller must deliver the returned bytes whole and in order, or
 * the shadow no longer matches the terminal.
 */
#include "terminal/screen_renderer.h"

#include <algorithm>
#include <initializer_list>

#include "console/pc_characters.h"

namespace {

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

// PC colour bits are blue, green, red; the terminal's are red, green, blue.
constexpr int kPcToTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int r, g, b;
};
// The PC's 16 text colours (brown, 6, has its green halved).
constexpr Rgb kPcRgb[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The selector is 38 for the foreground or 48 for the background: TrueColor(38, 6) gives
// "38;2;170;85;0".
std::string TrueColor(int selector, int pcColor) {
  const Rgb& c = kPcRgb[pcColor];
  return std::to_string(selector) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b);
}

std::string Foreground(uint8_t attribute, ColorMode mode) {
  int pc = attribute & 0x0F;
  if (mode == ColorMode::TrueColor) return TrueColor(38, pc);
  // Bit 3 selects the bright range: colour 14 is 90 + kPcToTerminal[6], which is 93.
  return std::to_string(((pc & 8) ? 90 : 30) + kPcToTerminal[pc & 7]);
}

std::string Background(uint8_t attribute, ColorMode mode) {
  int pc = (attribute >> 4) & 7;
  if (mode == ColorMode::TrueColor) return TrueColor(48, pc);
  return std::to_string(40 + kPcToTerminal[pc]);
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

bool IsBlank(Cell cell) { return cell.code == ' ' || cell.code == 0; }
int BackgroundOf(int attribute) { return attribute & 0x70; }

// Cells that look the same: a blank shows only its background.
bool LooksSame(Cell a, Cell b) {
  // The foreground and blink bits are ignored here, so a space in 1Fh and a code 0 in 17h count as
  // equal.
  if (IsBlank(a) && IsBlank(b)) return BackgroundOf(a.attribute) == BackgroundOf(b.attribute);
  return a == b;
}

// The cell can be written with the attribute now set, without a change.
bool FitsAttribute(Cell cell, int attribute) {
  // Without this test -1 would pass for background 70h, since all its bits are set.
  if (attribute < 0) return false;
  return cell.attribute == attribute || (IsBlank(cell) && BackgroundOf(cell.attribute) == BackgroundOf(attribute));
}

// ---------------------------------------------------------------------------
// Cursor moves
// ---------------------------------------------------------------------------

std::string Csi(int n, char final) {
  // A count of 1 is the default and is left out. Callers pass at least 1, because terminals take a
  // 0 as 1.
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

std::string Absolute(int column, int line) {
  if (column == 1) return line == 1 ? "\x1b[H" : "\x1b[" + std::to_string(line) + "H";
  return "\x1b[" + std::to_string(line) + ";" + std::to_string(column) + "H";
}

// Within a line, without writing.
std::string Across(int from, int to) {
  if (to == from) return "";
  if (to > from) return Csi(to - from, 'C');
  // Going left, a carriage return and a move right can be shorter: from 13 to 2, "\r" and ESC [ C
  // take 4 bytes, ESC [ 11 D takes 5.
  std::string back = Csi(from - to, 'D');
  std::string home = "\r";
  if (to > 1) home += Csi(to - 1, 'C');
  return home.size() < back.size() ? home : back;
}

struct Renderer {
  TerminalShadow& shown;
  const ScreenGrid& grid;
  ColorMode mode;
  int visibleColumns;
  std::string out;

  // Columns and lines count from 1, as the terminal's do; the arrays count from 0.
  Cell Grid(int column, int line) const { return grid[line - 1][column - 1]; }

  // The cheapest of the ways to the cell: an absolute move, relative moves,
  // or writing again the unchanged cells in between when they need no
  // attribute change.
  void MoveTo(int column, int line) {
    if (shown.cursorColumn == column && shown.cursorLine == line) return;
    std::string best = Absolute(column, line);
    auto consider = [&](std::string way) {
      // Ties keep the earlier choice.
      if (way.size() < best.size()) best = std::move(way);
    };
    if (shown.cursorColumn != 0) {
      int fromColumn = shown.cursorColumn, fromLine = shown.cursorLine;
      if (line == fromLine) {
        consider(Across(fromColumn, column));
        if (column > fromColumn) {
          std::string rewrite;
          bool fits = true;
          // Rewriting leaves the picture as it is, so the shadow's cells need no update. Two ASCII
          // cells cost 2 bytes against 4 for ESC [ 2 C, while glyphs of three UTF-8 bytes each
          // lose.
          for (int x = fromColumn; x < column && fits; ++x) {
            fits =
                FitsAttribute(Grid(x, line), shown.attribute) && LooksSame(Grid(x, line), shown.cells[line - 1][x - 1]);
            AppendCp437Glyph(rewrite, Grid(x, line).code);
          }
          if (fits) consider(rewrite);
        }
      } else if (line > fromLine) {
        int down = line - fromLine;
        // CR LF lands in column 1, so the way across starts there. Three of them would take 6
        // bytes and lose to an absolute move, which needs at most 5 to column 1 and 8 elsewhere.
        if (down <= 2) consider(std::string() + (down == 2 ? "\r\n\r\n" : "\r\n") + Across(1, column));
        consider(Csi(down, 'B') + Across(fromColumn, column));
      } else {
        consider(Csi(fromLine - line, 'A') + Across(fromColumn, column));
      }
    }
    out += best;
    shown.cursorColumn = column;
    shown.cursorLine = line;
  }

  void SetAttribute(uint8_t attribute) {
    if (shown.attribute == attribute) return;
    out += AttributeSequence(shown.attribute, attribute, mode);
    shown.attribute = attribute;
  }

  // A blank needs only its background: keep the attribute set if it has it.
  void SetAttributeFor(Cell cell) {
    if (!FitsAttribute(cell, shown.attribute)) SetAttribute(cell.attribute);
  }

  bool Changed(int column, int line) const {
    return !shown.valid || !LooksSame(shown.cells[line - 1][column - 1], Grid(column, line));
  }

  void Line(int line) {
    // No step in the loop header: each path advances x itself, by one cell or by a whole erased
    // run.
    for (int x = 1; x <= visibleColumns;) {
      if (!Changed(x, line)) {
        ++x;
        continue;
      }
      Cell cell = Grid(x, line);
      if (IsBlank(cell) && shown.eraseKeepsBackground) {
        // A run of blanks on one background: erased at once (ECH leaves the
        // cursor where it is and paints the background set).
        int run = 1;
        // Blanks that have not changed join the run too, since erasing them again alters nothing.
        while (x + run <= visibleColumns && IsBlank(Grid(x + run, line)) &&
               BackgroundOf(Grid(x + run, line).attribute) == BackgroundOf(cell.attribute)) {
          ++run;
        }
        std::string erase = Csi(run, 'X');
        bool lineEnds = x + run > visibleColumns;
        // Unless the run ends the visible line, the cursor must still get past it, so that move is
        // counted. In mid-line nine blanks cost 4 + 4 bytes and are erased, eight are written out;
        // at the line's end five are enough.
        size_t cost = erase.size() + (lineEnds ? 0 : Csi(run, 'C').size());
        if (static_cast<size_t>(run) > cost) {
          MoveTo(x, line);
          // Must come before the erase, which paints with the background set at that moment.
          SetAttributeFor(cell);
          out += erase;
          for (int i = 0; i < run; ++i) shown.cells[line - 1][x - 1 + i] = Grid(x + i, line);
          x += run;
          continue;
        }
      }
      MoveTo(x, line);
      SetAttributeFor(cell);
      AppendCp437Glyph(out, cell.code);
      shown.cells[line - 1][x - 1] = cell;
      // After the last column the terminal holds the cursor in a pending wrap.
      shown.cursorColumn = x == shown.columns ? 0 : x + 1;
      ++x;
    }
  }
};

}  // namespace

std::string AttributeSequence(int previous, uint8_t attribute, ColorMode mode) {
  if (previous == attribute) return "";
  std::string parts;
  auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : ";") + part; };
  // Starting from a reset means blink has to be mentioned only when it is on.
  if (previous < 0) {
    add("0");
    add(Foreground(attribute, mode));
    add(Background(attribute, mode));
    if (attribute & 0x80) add("5");
  } else {
    // The three masks cover all eight bits, so two different attributes yield at least one part;
    // an empty ESC [ m would reset everything. In the palette, 07h to 1Fh gives "97;44".
    auto before = static_cast<uint8_t>(previous);
    if ((before & 0x0F) != (attribute & 0x0F)) add(Foreground(attribute, mode));
    if ((before & 0x70) != (attribute & 0x70)) add(Background(attribute, mode));
    if ((before & 0x80) != (attribute & 0x80)) add((attribute & 0x80) ? "5" : "25");
  }
  return "\x1b[" + parts + "m";
}

// Cells outside the clamped size are neither drawn nor recorded, so a change of the terminal's
// size needs `valid` cleared before the next call.
std::string RenderUpdate(TerminalShadow& shown, const ScreenGrid& grid, int cursorColumn, int cursorLine,
                         ColorMode mode) {
  int columns = std::clamp(shown.columns, 1, ScreenColumns);
  int lines = std::clamp(shown.lines, 1, ScreenLines);
  // Forgetting cursor and attribute as well makes the first move absolute and the first attribute
  // start from a reset.
  if (!shown.valid) {
    shown.cursorColumn = 0;
    shown.cursorLine = 0;
    shown.attribute = -1;
  }
  Renderer renderer{shown, grid, mode, columns, {}};
  for (int line = 1; line <= lines; ++line) renderer.Line(line);
  // Set only after the lines are drawn: Changed reads it, and would otherwise compare with stale
  // cells.
  shown.valid = true;
  // The cursor where the user types; kept inside a terminal too small for it.
  renderer.MoveTo(std::min(cursorColumn, columns), std::min(cursorLine, lines));
  // A member of a local object is not moved by a plain return, hence the explicit move.
  return std::move(renderer.out);
}

std::string RenderSizeNotice(TerminalShadow& shown) {
  shown.valid = false;
  auto size = [](int columns, int lines) { return std::to_string(columns) + " x " + std::to_string(lines); };
  // The attribute is reset before the clear, because erasing may paint the background set; the
  // cursor goes home separately, as the clear does not move it.
  return "\x1b[0m\x1b[H\x1b[2Jnumerava needs " + size(ScreenColumns, ScreenLines) + ";\r\nthis window is " +
         size(shown.columns, shown.lines) + ".";
}
