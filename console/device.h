// The seam between the console model and what it runs on: the real terminal,
// plain text on a pipe, or a scripted device in tests. The console model draws
// into its own grid and asks the device for keys; the device is shown the grid
// (read-only) where it may show it, and owns what the user sees at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int ScreenColumns = 80;
constexpr int ScreenLines = 25;

struct Cell {
  uint8_t code = ' ';
  uint8_t attribute = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

// grid[line - 1][column - 1]; positions are (column, line) from 1.
using ScreenGrid = std::array<std::array<Cell, ScreenColumns>, ScreenLines>;

// The screen as a device is shown it: the grid and the cursor.
struct ScreenView {
  const ScreenGrid& grid;
  int column;
  int line;
};

// One key as the PC keyboard delivers it: a character code, or code 0 and the
// key's scan code for a key without a character code.
struct KeyEvent {
  uint8_t code = 0;
  uint8_t scan = 0;
  friend bool operator==(KeyEvent, KeyEvent) = default;
};

// Why the program waits for a key. A device may skip showing the screen when
// a key is already there, except at the key-wait prompt (Answer), where the
// answer must always reach the user.
enum class KeyWait { Menu, Line, Answer };

// How the program ends, as the device shows it.
struct ProgramEnd {
  int exitCode;
  std::string_view message;  // the run-time error's line, empty for any other end
  // A line on standard error follows (input that cannot be read): a device
  // that draws leaves the cursor at the start of a line for it.
  bool reportFollows = false;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Console set-up: take the device over. Returns the attribute found under
  // the cursor (bit 7 clear).
  virtual uint8_t Start() = 0;

  // The next key, waiting for it; keys typed ahead come first, in order.
  // Ctrl+Break and the end of input call SignalBreak and deliver {0, 0};
  // input that cannot be read ends the program (EndForUnreadableInput).
  virtual KeyEvent WaitKey(KeyWait why, const ScreenView& screen) = 0;

  // Ctrl+Break throws away every key waiting.
  virtual void DiscardKeys() = 0;

  virtual void Bell() = 0;

  // Called after every write to the screen; lets the device show progress
  // during a long computation (throttled) and inject events in tests.
  virtual void AfterWrite(const ScreenView& screen) = 0;

  // The very end: show the final screen and the message (written at the
  // cursor, as teletype output), then give the device back. The run time ends
  // the process after it; a test device unwinds from here instead.
  virtual void End(const ProgramEnd& end, const ScreenView& screen) = 0;

  // Gives the device back at once (terminal modes, signal handlers), for an
  // end that can show nothing more: output that cannot be written. Harmless
  // when already given back.
  virtual void GiveBack() = 0;
};

// Ctrl+Break (or the end of the keys): sets the console's BreakPending, which
// takes effect at the next key read or screen write. Only a flag is touched,
// so a signal handler or another thread may call it.
void SignalBreak();
// Whether a Ctrl+Break waits to take effect: a device's wait ends at once.
bool BreakSignalled();
