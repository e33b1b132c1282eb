// The seam between the console model and what it runs on: the real terminal,
// plain text on a pipe, or a scripted device in tests. The console model draws
// into its own grid and asks the device for keys; the device shows the grid
// when it likes, and owns the program's very end.
#pragma once

#include <cstdint>
#include <string_view>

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

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Console set-up: take the device over. Returns the attribute found under
  // the cursor (bit 7 clear).
  virtual uint8_t Start() = 0;

  // The next key, waiting for it; keys typed ahead come first, in order.
  // Ctrl+Break (and the end of input) set BreakPending and deliver {0, 0}.
  virtual KeyEvent WaitKey(KeyWait why) = 0;

  // Ctrl+Break throws away every key waiting.
  virtual void DiscardKeys() = 0;

  virtual void Bell() = 0;

  // Called after every write to the screen; lets the device show progress
  // during a long computation (throttled) and inject events in tests.
  virtual void AfterWrite() = 0;

  // The very end: show the final screen, write `message` (empty after a
  // normal end) to standard output at the cursor, give the device back and
  // end the process with `exitCode`. Never returns (a test device unwinds).
  [[noreturn]] virtual void End(int exitCode, std::string_view message) = 0;
};
