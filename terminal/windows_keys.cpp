#include "terminal/windows_keys.h"

#include "console/pc_characters.h"
#include "terminal/pc_keys.h"

namespace {

// Windows' virtual key codes, the few the table names.
enum : uint16_t {
  kVkCancel = 0x03,  // Ctrl+Break
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkMenu = 0x12,  // Alt
  kVkEscape = 0x1B,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
  kVkOemPlus = 0xBB,  // the "=" and "+" key
  kVkOemMinus = 0xBD,
};

// The cursor and editing keys by virtual key; F1 to F12 follow in order.
struct NamedKey {
  uint16_t virtualKey;
  PcKey key;
};
constexpr NamedKey kNamedKeys[] = {
    {kVkUp, kUp},   {kVkDown, kDown},  {kVkRight, kRight}, {kVkLeft, kLeft},  {kVkHome, kHome},
    {kVkEnd, kEnd}, {kVkPrior, kPgUp}, {kVkNext, kPgDn},   {kVkInsert, kIns}, {kVkDelete, kDel},
};

// Keys with a character of their own that take a scan code with a modifier:
// Shift+Tab, Ctrl+Tab and Alt with Backspace, Tab, Enter and Esc (the
// enhanced keyboard's codes). 0: the character as it comes.
struct ControlKey {
  uint16_t virtualKey;
  uint8_t shift, ctrl, alt;
};
constexpr ControlKey kControlKeys[] = {
    {kVkTab, kPcShiftTabScan, 0x94, 0xA5},
    {kVkBack, 0, 0, 0x0E},
    {kVkReturn, 0, 0, 0x1C},
    {kVkEscape, 0, 0, 0x01},
};

constexpr PcKeyFromConsole Nothing() { return {}; }
constexpr PcKeyFromConsole Code(uint8_t code) { return {KeyMeaning::Key, {code, 0}}; }
constexpr PcKeyFromConsole Scan(uint8_t scan) {
  return scan == 0 ? Nothing() : PcKeyFromConsole{KeyMeaning::Key, {0, scan}};
}

// A character as the PC's code: ASCII as it is, the rest through code page
// 437, dropped where the PC has none (as the terminal's decoder drops it).
PcKeyFromConsole Character(char16_t ch) {
  if (ch < 0x80) return Code(static_cast<uint8_t>(ch));
  int code = UnicodeToCp437(ch);
  return code < 0 ? Nothing() : Code(static_cast<uint8_t>(code));
}

}  // namespace

PcKeyFromConsole TranslateConsoleKey(const ConsoleKey& event) {
  bool shift = event.state & kShiftPressed;
  bool ctrl = event.state & (kLeftCtrlPressed | kRightCtrlPressed);
  bool alt = event.state & (kLeftAltPressed | kRightAltPressed);
  uint16_t vk = event.virtualKey;
  // The rules below in their order: the first that fits decides.

  // Releases give nothing, except the Alt release that ends a
  // character typed as Alt and keypad digits: it carries that character.
  if (!event.down) return vk == kVkMenu && event.character != 0 ? Character(event.character) : Nothing();

  // Ctrl+Break, and Ctrl+C standing for it.
  if (vk == kVkCancel) return {KeyMeaning::Break, {}};
  if (ctrl && !alt && (vk == 'C' || event.character == 3)) return {KeyMeaning::Break, {}};

  // Cursor, editing and function keys.
  for (const NamedKey& named : kNamedKeys) {
    if (named.virtualKey == vk) return Scan(PcScanCode(named.key, shift, ctrl, alt));
  }
  if (vk >= kVkF1 && vk <= kVkF12) return Scan(PcScanCode(static_cast<PcKey>(kF1 + (vk - kVkF1)), shift, ctrl, alt));

  // Keys whose character becomes a scan code under a modifier.
  for (const ControlKey& key : kControlKeys) {
    if (key.virtualKey != vk) continue;
    uint8_t scan = alt && !ctrl ? key.alt : ctrl && !alt ? key.ctrl : shift && !alt ? key.shift : 0;
    if (scan != 0) return Scan(scan);
    if (alt) return Nothing();
    return event.character != 0 ? Character(event.character) : Nothing();
  }

  // Alt (without Ctrl: Ctrl+Alt is AltGr) with a letter, a digit, "-"
  // or "=", by the key, whatever the layout makes of the character.
  if (alt && !ctrl) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return Scan(PcAltScanCode(static_cast<char>(vk)));
    if (vk == kVkOemMinus) return Scan(PcAltScanCode('-'));
    if (vk == kVkOemPlus) return Scan(PcAltScanCode('='));
    return Nothing();
  }

  // Ctrl+2, the PC's Ctrl+@, has no character.
  if (ctrl && !alt && vk == '2' && event.character == 0) return Scan(0x03);

  // Everything else by its character, AltGr's included.
  return event.character != 0 ? Character(event.character) : Nothing();
}
