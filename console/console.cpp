/*
 * Keeps a text screen in memory as a grid of cells and runs keyboard input through a small line
 * editor. WriteText gathers bytes in a fixed buffer, and FlushOutput moves them into the grid,
 * leaving control characters and line wraps to PutConsoleChar. Keys come from the active device
 * through GetKey; CollectLine builds a whole line from them, which ReadLine then takes character
 * by character. All state is global, and ConsoleSetUp must run before any key is read. A pending
 * I/O error turns text output and line reading into no-ops, and a pending break ends the program.
 */
#include "console/console.h"

#include <algorithm>

#include "console/runtime.h"

ScreenGrid Screen;
// Column and line count from 1, while the grid is indexed from 0.
int CursorColumn = 1;
int CursorLine = 1;
uint8_t ScreenAttribute = 0x07;
uint8_t StartupAttribute = 0x07;
// Nonzero while the second half of a two-part key waits for the next GetKey.
uint8_t PendingScanCode = 0;
// Of a type that a signal handler may set; HandlePendingBreak acts on it later, in ordinary code.
volatile std::sig_atomic_t BreakPending = 0;
KeyboardLineBuffer KeyboardLine;
ConsoleDevice* ActiveDevice = nullptr;

namespace {

constexpr int kOutputBufferSize = 128;
// Leaves room for the CR and LF that CollectLine stores after the text, 128 bytes in all.
constexpr int kLineLimit = 126;

struct {
  std::array<uint8_t, kOutputBufferSize> bytes;
  int count = 0;
} Output;

}  // namespace

ShortText ShortText::From(std::string_view text) {
  ShortText t;
  t.length = static_cast<uint8_t>(std::min<size_t>(text.size(), t.chars.size()));
  std::copy_n(text.begin(), t.length, t.chars.begin());
  return t;
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

void ConsoleSetUp(ConsoleDevice& device) {
  ActiveDevice = &device;
  Screen = {};
  CursorColumn = 1;
  CursorLine = 1;
  PendingScanCode = 0;
  BreakPending = 0;
  KeyboardLine = {};
  Output.count = 0;
  // The screen is not cleared nor the cursor moved: the grid starts as the
  // device's blank screen in the attribute found there.
  StartupAttribute = device.Start() & 0x7F;
  ScreenAttribute = StartupAttribute;
  for (auto& row : Screen) row.fill(Cell{' ', StartupAttribute});
}

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------

namespace {

// Rare next to the plain characters, and kept out of their way.
[[gnu::noinline, gnu::cold]] void ScrollUp() {
  std::copy(Screen.begin() + 1, Screen.end(), Screen.begin());
  // The new bottom line takes the current attribute, not the one found at start-up.
  Screen.back().fill(Cell{' ', ScreenAttribute});
}

void LineFeed() {
  if (CursorLine < ScreenLines) {
    ++CursorLine;
    return;
  }
  ScrollUp();
}

}  // namespace

void PutConsoleChar(uint8_t c) {
  switch (c) {
    case 7:
      if (ActiveDevice) ActiveDevice->Bell();
      return;
    case 8:
      if (CursorColumn > 1) --CursorColumn;
      return;
    case 13:
      CursorColumn = 1;
      return;
    case 10:
      LineFeed();
      return;
    default:
      Screen[CursorLine - 1][CursorColumn - 1] = Cell{c, ScreenAttribute};
      // Wraps as soon as the last column is filled, so a character in the bottom right corner
      // scrolls the screen at once.
      if (++CursorColumn > ScreenColumns) {
        CursorColumn = 1;
        LineFeed();
      }
  }
}

void ClearScreen() {
  for (auto& row : Screen) row.fill(Cell{' ', ScreenAttribute});
  CursorColumn = 1;
  CursorLine = 1;
}

void MoveCursor(uint8_t column, uint8_t line) {
  // A position outside the screen is ignored whole; neither coordinate changes.
  if (column < 1 || column > ScreenColumns || line < 1 || line > ScreenLines) return;
  CursorColumn = column;
  CursorLine = line;
}

void SetTextColor(uint8_t color) {
  uint8_t keep = ScreenAttribute & 0x70;
  // Colours from 16 up set bit 7 and lower ones clear it; the background stays. From 0x17, colour
  // 14 gives 0x1E and colour 30 gives 0x9E.
  ScreenAttribute = color < 16 ? (keep | color) : (keep | 0x80 | (color & 0x0F));
}

void SetBackColor(uint8_t color) {
  ScreenAttribute = static_cast<uint8_t>((ScreenAttribute & 0x8F) | ((color & 7) << 4));
}

uint8_t UpperCaseChar(uint8_t c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

std::string GridLine(const ScreenGrid& grid, int line) {
  std::string text;
  for (const Cell& cell : grid[line - 1]) text += static_cast<char>(cell.code);
  // On a blank line the search returns npos, and adding 1 wraps it to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// ---------------------------------------------------------------------------
// Text output
// ---------------------------------------------------------------------------

void FlushOutput(bool withBreak) {
  for (int i = 0; i < Output.count;) {
    // A run of characters that fill cells and stay on the cursor's line goes
    // straight into them; the others, and the one that wraps, go one by one.
    auto& row = Screen[CursorLine - 1];
    int column = CursorColumn;
    // Stops one short of the last column, so that PutConsoleChar fills that cell and does the
    // wrap.
    for (uint8_t c; i < Output.count && column < ScreenColumns; ++i, ++column) {
      c = Output.bytes[i];
      if (c == 7 || c == 8 || c == 10 || c == 13) break;
      row[column - 1] = Cell{c, ScreenAttribute};
    }
    CursorColumn = column;
    if (i < Output.count) PutConsoleChar(Output.bytes[i++]);
  }
  // Emptied before the device and the break are dealt with, so a flush from there would not draw
  // the same text again.
  Output.count = 0;
  if (!withBreak) return;
  if (ActiveDevice) ActiveDevice->AfterWrite();
  HandlePendingBreak();
}

void WriteText(std::string_view text) {
  if (PendingIoError != 0) return;
  while (!text.empty()) {
    // Long text goes in pieces: 300 bytes are flushed as 128, 128 and 44.
    size_t room = std::min(text.size(), static_cast<size_t>(kOutputBufferSize - Output.count));
    std::copy_n(text.begin(), room, Output.bytes.begin() + Output.count);
    Output.count += static_cast<int>(room);
    text.remove_prefix(room);
    if (Output.count == kOutputBufferSize) FlushOutput();
  }
  FlushOutput();
}

void WriteLine(std::string_view text) {
  if (PendingIoError != 0) return;
  WriteText(text);
  WriteText("\r\n");
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

uint8_t GetKey(KeyWait why) {
  uint8_t result;
  // A key without a character code takes two calls: code 0 with scan code 72 returns 0 now and 72
  // next time, without waiting.
  if (PendingScanCode != 0) {
    result = PendingScanCode;
    PendingScanCode = 0;
  } else {
    KeyEvent key = ActiveDevice->WaitKey(why);
    result = key.code;
    if (result == 0) {
      PendingScanCode = key.scan;
      if (key.scan == 0) result = 3;  // Ctrl+Break
    }
  }
  HandlePendingBreak();
  return result;
}

void HandlePendingBreak() {
  if (!BreakPending) return;
  // Cleared first, so the break is acted on once. The echo below goes straight to the grid,
  // because WriteText would come back here through FlushOutput.
  BreakPending = 0;
  if (ActiveDevice) ActiveDevice->DiscardKeys();
  for (uint8_t c : {'^', 'C', '\r', '\n'}) PutConsoleChar(c);
  EndProgram(255);
}

// ---------------------------------------------------------------------------
// Line editor
// ---------------------------------------------------------------------------

void CollectLine() {
  auto& buf = KeyboardLine.bytes;
  int typed = 0;                  // L
  // The old line stays in the buffer and is overwritten from the front. After "sine", typing "co"
  // and then Ctrl+F recalls "ne" and gives "cone"; recall stops at the old CR, which is below 32.
  int recallLimit = KeyboardLine.end;  // T: the previous line is the template
  auto deleteOne = [&] {
    if (typed == 0) return false;
    for (uint8_t c : {'\b', ' ', '\b'}) PutConsoleChar(c);
    // The byte itself stays in the buffer, so recallOne can bring it back.
    --typed;
    return true;
  };
  auto recallOne = [&] {
    if (typed >= recallLimit || buf[typed] < 32) return false;
    PutConsoleChar(buf[typed]);
    ++typed;
    return true;
  };
  for (;;) {
    PendingScanCode = 0;  // a key without a character code is dropped whole
    uint8_t c = GetKey(KeyWait::Line);
    switch (c) {
      case 8:
      case 19:
        deleteOne();
        break;
      case 27:
      case 1:
        while (deleteOne()) {
        }
        break;
      case 4:
        recallOne();
        break;
      case 6:
        while (recallOne()) {
        }
        break;
      case 13:
        PutConsoleChar(13);
        PutConsoleChar(10);
        buf[typed] = 13;
        buf[typed + 1] = 10;
        KeyboardLine.read = 0;
        KeyboardLine.end = typed + 2;
        return;
      default:
        if (c < 32 || typed == kLineLimit) break;
        buf[typed++] = c;
        PutConsoleChar(c);
        // Characters typed past the end of the old line can be recalled after a deletion too.
        recallLimit = std::max(recallLimit, typed);
    }
  }
}

uint8_t PeekInputChar() {
  // Waits for a whole new line once the last one is used up; the character returned is not
  // consumed until TakeInputChar.
  if (KeyboardLine.read == KeyboardLine.end) CollectLine();
  return KeyboardLine.bytes[KeyboardLine.read];
}

void TakeInputChar() { ++KeyboardLine.read; }

void FinishInputLine() {
  if (PendingIoError != 0) return;
  for (;;) {
    uint8_t c = PeekInputChar();
    TakeInputChar();
    if (c == 13) break;
  }
  // Checks for remaining input first, since peeking at an empty buffer would wait for another
  // line.
  if (KeyboardLine.read < KeyboardLine.end && KeyboardLine.bytes[KeyboardLine.read] == 10)
    TakeInputChar();
}

ShortText ReadLine(int maxLength) {
  ShortText text;
  if (PendingIoError != 0) return text;
  // maxLength must not exceed the capacity of ShortText. What lies beyond it is dropped with the
  // rest of the line: a limit of 3 on "12345" returns "123".
  while (text.length < maxLength) {
    uint8_t c = PeekInputChar();
    if (c == 13) break;
    text.chars[text.length++] = c;
    TakeInputChar();
  }
  FinishInputLine();
  return text;
}
