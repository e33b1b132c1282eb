// The Windows console's key events as PC key events: a table from the
// event's virtual key, character and Shift/Ctrl/Alt state to the PC's
// character code or scan code. Plain data in, plain data out, so that it is
// tested on every system; the Windows device feeds it ReadConsoleInputW's
// records.
#pragma once

#include <cstdint>

#include "console/device.h"

// The fields of a KEY_EVENT_RECORD that the table reads. The values of the
// virtual keys and state bits are Windows' own.
struct ConsoleKey {
  bool down = true;
  uint16_t virtualKey = 0;
  char16_t character = 0;  // UTF-16 unit; 0 for keys without one
  uint32_t state = 0;      // dwControlKeyState
};

enum : uint32_t {
  kRightAltPressed = 0x0001,
  kLeftAltPressed = 0x0002,
  kRightCtrlPressed = 0x0004,
  kLeftCtrlPressed = 0x0008,
  kShiftPressed = 0x0010,
};

enum class KeyMeaning {
  None,   // no PC key: modifiers alone, releases, characters outside the PC set
  Key,    // `key`
  Break,  // Ctrl+Break, and Ctrl+C, which stands for it
};

struct PcKeyFromConsole {
  KeyMeaning meaning = KeyMeaning::None;
  KeyEvent key;
  friend bool operator==(const PcKeyFromConsole&, const PcKeyFromConsole&) = default;
};

PcKeyFromConsole TranslateConsoleKey(const ConsoleKey& event);
