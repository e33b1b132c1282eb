// The Windows console's key events to PC codes, as a table: what the console
// reports for a key (virtual key, character, modifier state), what the PC
// keyboard gives for it.
#include "terminal/windows_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The left-hand bits stand in for each modifier in most rows; rows that name kRightAltPressed or
// kRightCtrlPressed check that the right-hand key counts as well.
constexpr uint32_t kShift = kShiftPressed, kCtrl = kLeftCtrlPressed, kAlt = kLeftAltPressed;
constexpr uint32_t kAltGr = kRightAltPressed | kLeftCtrlPressed;  // as Windows reports AltGr

// A key with a character code has scan 0, and an extended key has code 0 with its scan code
// second, so K('a') is {61,00} and S(0x3B) is {00,3B}.
PcKeyFromConsole K(uint8_t code) { return {KeyMeaning::Key, {code, 0}}; }
PcKeyFromConsole S(uint8_t scan) { return {KeyMeaning::Key, {0, scan}}; }
const PcKeyFromConsole kNone{};
const PcKeyFromConsole kBreak{KeyMeaning::Break, {}};

// Results are compared as text so that a failure prints readable values. The key bytes count only
// when the meaning is neither None nor Break.
std::string Show(const PcKeyFromConsole& key) {
  if (key.meaning == KeyMeaning::None) return "none";
  if (key.meaning == KeyMeaning::Break) return "break";
  char text[16];
  std::snprintf(text, sizeof text, "{%02X,%02X}", key.key.code, key.key.scan);
  return text;
}

// Rows are filled in by position, so the field order matters, and it differs from ConsoleKey's,
// which starts with the key-down flag.
struct Case {
  const char* what;
  uint16_t virtualKey;
  char16_t character;
  uint32_t state;
  PcKeyFromConsole want;
  // Last and defaulted, so that only the rows for a key release need to spell out false.
  bool down = true;
};

// Each row is translated on its own. EXPECT_EQ lets the remaining rows run after a mismatch, and
// the row's name tells which one failed, since they all share one source line.
void CheckAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    ConsoleKey event{c.down, c.virtualKey, c.character, c.state};
    EXPECT_EQ(Show(TranslateConsoleKey(event)), Show(c.want)) << c.what;
  }
}

// The character decides here, converted to code page 437: é becomes 82h, while € has no place
// there and gives nothing. AltGr sets both the Ctrl and Alt bits, yet AltGr+Q must give '@', not
// the scan code 10h of Alt+Q.
TEST(WindowsKeys, CharactersAsTheirPcCodes) {
  CheckAll({
      {"letter", 'A', u'a', 0, K('a')},
      {"Shift+letter", 'A', u'A', kShift, K('A')},
      {"digit and blank", '5', u'5', 0, K('5')},
      {"Enter", 0x0D, 13, 0, K(13)},
      {"Ctrl+Enter is LF", 0x0D, 10, kCtrl, K(10)},
      {"Backspace", 0x08, 8, 0, K(8)},
      {"Ctrl+Backspace", 0x08, 127, kCtrl, K(127)},
      {"Tab", 0x09, 9, 0, K(9)},
      {"Esc", 0x1B, 27, 0, K(27)},
      {"Ctrl+letter as its control code", 'F', 6, kCtrl, K(6)},
      {"Ctrl+Z", 'Z', 26, kCtrl, K(26)},
      {"keypad digit with NumLock", 0x68, u'8', 0, K('8')},
      {"PC character outside ASCII", 0xBA, u'é', 0, K(0x82)},
      {"box drawing, pasted", 0, u'░', 0, K(0xB0)},
      {"outside code page 437 dropped", 0, u'€', 0, kNone},
      {"a lone surrogate dropped", 0, 0xD83D, 0, kNone},
      {"AltGr character as a character", 'Q', u'@', kAltGr, K('@')},
      {"AltGr character outside ASCII", 'E', u'€', kAltGr, kNone},
      {"AltGr + digit key", '7', u'{', kAltGr, K('{')},
  });
}

// F1 to F10 run on from a base for each modifier: 3Bh plain, 54h Shift, 5Eh Ctrl, 68h Alt. F7 is
// therefore 3Bh + 6 = 41h, and with Alt 68h + 6 = 6Eh. F11 and F12 lie outside these runs.
// Shift+Tab arrives with character 9 but must still give a scan code.
TEST(WindowsKeys, FunctionCursorAndEditingKeysAsScanCodes) {
  CheckAll({
      {"F1", 0x70, 0, 0, S(0x3B)},
      {"F7", 0x76, 0, 0, S(0x41)},
      {"F10", 0x79, 0, 0, S(0x44)},
      {"F11", 0x7A, 0, 0, S(0x85)},
      {"F12", 0x7B, 0, 0, S(0x86)},
      {"Shift+F1", 0x70, 0, kShift, S(0x54)},
      {"Ctrl+F1", 0x70, 0, kCtrl, S(0x5E)},
      {"Alt+F1", 0x70, 0, kAlt, S(0x68)},
      {"Shift+F12", 0x7B, 0, kShift, S(0x88)},
      {"Ctrl+F12", 0x7B, 0, kCtrl, S(0x8A)},
      {"Alt+F12", 0x7B, 0, kRightAltPressed, S(0x8C)},
      {"Alt wins over Ctrl and Shift", 0x76, 0, kAlt | kCtrl | kShift, S(0x6E)},
      {"Up", 0x26, 0, 0, S(0x48)},
      {"Down", 0x28, 0, 0, S(0x50)},
      {"Left", 0x25, 0, 0, S(0x4B)},
      {"Right", 0x27, 0, 0, S(0x4D)},
      {"Home", 0x24, 0, 0, S(0x47)},
      {"End", 0x23, 0, 0, S(0x4F)},
      {"PgUp", 0x21, 0, 0, S(0x49)},
      {"PgDn", 0x22, 0, 0, S(0x51)},
      {"Ins", 0x2D, 0, 0, S(0x52)},
      {"Del", 0x2E, 0, 0, S(0x53)},
      {"Shift+cursor as plain", 0x26, 0, kShift, S(0x48)},
      {"Ctrl+Left", 0x25, 0, kCtrl, S(0x73)},
      {"Ctrl+PgUp", 0x21, 0, kRightCtrlPressed, S(0x84)},
      {"Ctrl+Up", 0x26, 0, kCtrl, S(0x8D)},
      {"Alt+cursor: no PC code", 0x26, 0, kAlt, kNone},
      {"Ctrl+Del: no PC code", 0x2E, 0, kCtrl, kNone},
      {"Shift+Tab", 0x09, 9, kShift, S(0x0F)},
      {"Ctrl+Tab", 0x09, 0, kCtrl, S(0x94)},
      {"Ctrl+2 is the PC's Ctrl+@", '2', 0, kCtrl, S(0x03)},
  });
}

// The virtual key decides here, whether or not a character comes along. Digits follow the keyboard
// row, with 0 after 9: Alt+1 is 78h, so Alt+0 is 78h + 9 = 81h. The last row is the one release in
// these tables that gives a key.
TEST(WindowsKeys, AltWithALetterOrDigitByTheKey) {
  CheckAll({
      {"Alt+Q", 'Q', u'q', kAlt, S(0x10)},
      {"Alt+A", 'A', u'a', kAlt, S(0x1E)},
      {"Alt+M", 'M', u'm', kAlt, S(0x32)},
      {"Alt+Shift+P", 'P', u'P', kAlt | kShift, S(0x19)},
      {"Alt+letter whose layout gives no character", 'Z', 0, kRightAltPressed, S(0x2C)},
      {"Alt+1", '1', u'1', kAlt, S(0x78)},
      {"Alt+0", '0', u'0', kAlt, S(0x81)},
      {"Alt+minus", 0xBD, u'-', kAlt, S(0x82)},
      {"Alt+equals", 0xBB, u'=', kAlt, S(0x83)},
      {"Alt+Backspace", 0x08, 8, kAlt, S(0x0E)},
      {"Alt+Enter", 0x0D, 13, kAlt, S(0x1C)},
      {"Alt+Esc", 0x1B, 27, kAlt, S(0x01)},
      {"Alt+Tab", 0x09, 9, kAlt, S(0xA5)},
      {"Alt+other: no PC code", 0xBA, u';', kAlt, kNone},
      {"Alt+keypad digit composes, gives nothing yet", 0x61, 0, kAlt, kNone},
      {"the Alt release carries the composed character", 0x12, u'é', 0, K(0x82), false},
  });
}

// AltGr+C carries the left Ctrl bit too, so testing that bit alone would turn it into a break.
TEST(WindowsKeys, BreakAndWhatGivesNothing) {
  CheckAll({
      {"Ctrl+Break", 0x03, 0, kCtrl, kBreak},
      {"Ctrl+C stands for Ctrl+Break", 'C', 3, kCtrl, kBreak},
      {"Ctrl+C on the right Ctrl", 'C', 3, kRightCtrlPressed, kBreak},
      {"AltGr+C is not Ctrl+C", 'C', u'©', kAltGr, kNone},
      {"Shift alone", 0x10, 0, kShift, kNone},
      {"Ctrl alone", 0x11, 0, kCtrl, kNone},
      {"Alt alone", 0x12, 0, kAlt, kNone},
      {"Caps Lock", 0x14, 0, 0, kNone},
      {"Windows key", 0x5B, 0, 0, kNone},
      {"keypad 5 without NumLock", 0x0C, 0, 0, kNone},
      {"a release", 'A', u'a', 0, kNone, false},
      {"the release of F7", 0x76, 0, 0, kNone, false},
      {"an Alt release with nothing typed", 0x12, 0, 0, kNone, false},
  });
}

}  // namespace
