// The console model: an 80 x 25 grid of PC text cells, a cursor, the current
// attribute, the output buffer, the keyboard and its line editor. It knows
// nothing of the terminal behind it; keys come from, and the grid is shown by,
// the active ConsoleDevice.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/device.h"

// A length-prefixed text of at most 255 characters (PC character codes).
struct ShortText {
  uint8_t length = 0;
  std::array<uint8_t, 255> chars;  // only the first `length` mean anything

  static ShortText From(std::string_view text);  // cut at 255
  std::string_view View() const { return {reinterpret_cast<const char*>(chars.data()), length}; }
};

// The most characters the line editor takes in one line.
constexpr int kLineEditorLimit = 126;

// One typed line: at most kLineEditorLimit characters, then CR and LF. Bytes
// past `end` keep what earlier lines left: the template of the recall keys.
struct KeyboardLineBuffer {
  std::array<uint8_t, kLineEditorLimit + 2> bytes{};
  int read = 0;
  int end = 0;
};

// Characters written but not yet on the grid.
struct OutputBuffer {
  std::array<uint8_t, 128> bytes{};
  int count = 0;
};

// Ctrl+Break waiting to take effect. Set from a signal handler or from the
// Windows console's control-handler thread: a lock-free atomic is safe for
// both. A word rather than a bool: riscv64 has atomic instructions for words
// alone. A fresh console state copies it as a plain value.
struct BreakFlag {
  std::atomic<int> raised{0};
  BreakFlag() = default;
  BreakFlag(const BreakFlag& other) : raised(other.raised.load()) {}
  BreakFlag& operator=(const BreakFlag& other) {
    raised.store(other.raised.load());
    return *this;
  }
};
static_assert(std::atomic<int>::is_always_lock_free);

// Everything the console model keeps, made fresh by ConsoleSetUp.
struct ConsoleState {
  ScreenGrid Screen{};
  int CursorColumn = 1;
  int CursorLine = 1;
  // Bits 0-3 foreground, 4-6 background, 7 blink.
  uint8_t ScreenAttribute = 0x07;
  uint8_t StartupAttribute = 0x07;
  // The second code of a key without a character code, for the next GetKey.
  uint8_t PendingScanCode = 0;
  // Set by Ctrl+Break (SignalBreak).
  BreakFlag BreakPending;
  KeyboardLineBuffer KeyboardLine;
  OutputBuffer Output;
  // The device the console runs on.
  ConsoleDevice* device = nullptr;

  ScreenView View() const { return {Screen, CursorColumn, CursorLine}; }
};
extern ConsoleState Console;

// Console set-up at program start: a fresh model on `device`, which is
// started. The grid starts as the device's blank screen in the attribute
// found there; the cursor at (1, 1).
void ConsoleSetUp(ConsoleDevice& device);

void ClearScreen();
void MoveCursor(uint8_t column, uint8_t line);
void SetTextColor(uint8_t color);
void SetBackColor(uint8_t color);
uint8_t UpperCaseChar(uint8_t c);

// One code of the next key, without echo; a key without a character code
// gives 0, then its scan code from the next call.
uint8_t GetKey(KeyWait why = KeyWait::Menu);

// Text output, through the 128-character output buffer.
void WriteText(std::string_view text);
void WriteLine(std::string_view text);
// Empties the output buffer onto the grid; `withBreak` runs HandlePendingBreak.
void FlushOutput(bool withBreak = true);

// Writes one character code straight into the grid, with the rules for the
// bell, backspace, CR, LF, wrap and scroll.
void PutConsoleChar(uint8_t c);

// Line input.
void CollectLine();
ShortText ReadLine(int maxLength);
void FinishInputLine();
// The character at the read position, collecting a new line first when the
// current one is used up; and taking it.
uint8_t PeekInputChar();
void TakeInputChar();

// Ctrl+Break: "^C" and EndProgram(255).
void HandlePendingBreak();

// Line `line` (1..25) of `grid` as bytes, without trailing blanks.
std::string GridLine(const ScreenGrid& grid, int line);
