#include "terminal/key_decoder.h"

#include <cstdint>

#include "console/pc_characters.h"
#include "terminal/pc_keys.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

// Modifier bits as in xterm's parameter (the parameter less 1).
enum : unsigned { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

DecodedKey Named(size_t used, PcKey key, unsigned mods) {
  uint8_t scan = PcScanCode(key, mods & kShift, mods & kCtrl, mods & (kAlt | kMeta));
  if (scan == 0) return {used, false, {}};
  return {used, true, {0, scan}};
}

DecodedKey Swallowed(size_t used) { return {used, false, {}}; }

// Final bytes of CSI and SS3 sequences that name a key by themselves.
struct FinalKey {
  char final;
  PcKey key;
  unsigned mods;  // implied by the final (rxvt's lower-case cursor keys)
};
constexpr FinalKey kCsiFinals[] = {
    {'A', kUp, 0},      {'B', kDown, 0},      {'C', kRight, 0},      {'D', kLeft, 0},      {'H', kHome, 0},
    {'F', kEnd, 0},     {'P', kF1, 0},        {'Q', kF2, 0},         {'R', kF3, 0},        {'S', kF4, 0},
    {'a', kUp, kShift}, {'b', kDown, kShift}, {'c', kRight, kShift}, {'d', kLeft, kShift},
};
constexpr FinalKey kSs3Finals[] = {
    {'A', kUp, 0},     {'B', kDown, 0},     {'C', kRight, 0},     {'D', kLeft, 0},     {'H', kHome, 0},
    {'F', kEnd, 0},    {'P', kF1, 0},       {'Q', kF2, 0},        {'R', kF3, 0},       {'S', kF4, 0},
    {'a', kUp, kCtrl}, {'b', kDown, kCtrl}, {'c', kRight, kCtrl}, {'d', kLeft, kCtrl},
};

// The numbers of VT220-style "ESC [ n ~" keys. 25 to 34 are the VT220's F13
// to F20, which xterm, rxvt and the Linux console send for Shift+F3 and on.
// (rxvt's Shift+F1 and Shift+F2 are 23 and 24, its F11 and F12: F11 and F12
// here.)
struct TildeKey {
  uint8_t number;
  PcKey key;
  unsigned mods;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome, 0},     {2, kIns, 0},      {3, kDel, 0},      {4, kEnd, 0},       {5, kPgUp, 0},     {6, kPgDn, 0},
    {7, kHome, 0},     {8, kEnd, 0},      {11, kF1, 0},      {12, kF2, 0},       {13, kF3, 0},      {14, kF4, 0},
    {15, kF5, 0},      {17, kF6, 0},      {18, kF7, 0},      {19, kF8, 0},       {20, kF9, 0},      {21, kF10, 0},
    {23, kF11, 0},     {24, kF12, 0},     {25, kF3, kShift}, {26, kF4, kShift},  {28, kF5, kShift}, {29, kF6, kShift},
    {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};

// rxvt ends a VT220 key with these instead of "~" to add modifiers.
struct TildeEnd {
  char final;
  unsigned mods;
};
constexpr TildeEnd kTildeEnds[] = {{'~', 0}, {'$', kShift}, {'^', kCtrl}, {'@', kCtrl | kShift}};

// Alt+key as Esc and the key: letters and digits by the PC's key rows.
DecodedKey AltKey(uint8_t c) {
  uint8_t scan = c < 0x80 ? PcAltScanCode(static_cast<char>(c)) : 0;
  if (scan == 0) return Swallowed(2);
  return {2, true, {0, scan}};
}

// ---------------------------------------------------------------------------
// Sequences
// ---------------------------------------------------------------------------

// A parsed control sequence: up to two numeric parameters and its final byte.
struct Sequence {
  size_t used = 0;    // through the final byte; 0 = incomplete
  bool plain = true;  // digits and ";" only: no private marker, no intermediate
  unsigned params[2] = {0, 0};
  int count = 0;
  char final = 0;
};

// Parameters from `at`, then the final byte. A byte that cannot be inside a
// sequence ends it early, as swallowed garbage; the byte itself is not taken.
Sequence ParseSequence(std::string_view bytes, size_t at) {
  Sequence seq;
  bool digits = false;
  for (size_t i = at; i < bytes.size(); ++i) {
    auto c = static_cast<uint8_t>(bytes[i]);
    if (c >= '0' && c <= '9') {
      if (seq.count < 2) seq.params[seq.count] = (seq.params[seq.count] * 10 + (c - '0')) % 100000;
      digits = true;
    } else if (c == ';') {
      ++seq.count;
      digits = false;
    } else if (c == '$' && seq.plain) {
      // rxvt's Shift form "ESC [ 2 $": a final here, not an intermediate.
      seq.final = '$';
      seq.used = i + 1;
      break;
    } else if (c >= 0x20 && c <= 0x3F) {
      seq.plain = false;  // private markers and intermediates: nothing of ours
    } else if (c >= 0x40 && c <= 0x7E) {
      seq.final = static_cast<char>(c);
      seq.used = i + 1;
      break;
    } else {
      seq.plain = false;
      seq.used = i;
      seq.final = 0;
      break;
    }
  }
  if (seq.used != 0 && (digits || seq.count > 0)) ++seq.count;
  return seq;
}

// xterm's modifier parameter: "ESC [ 1 ; 5 A" is Ctrl+Up.
unsigned Modifiers(const Sequence& seq) { return seq.count >= 2 && seq.params[1] >= 1 ? (seq.params[1] - 1) : 0; }

// After "ESC [" (at = 2) or "ESC ESC [" (at = 3, rxvt's Alt).
DecodedKey Csi(std::string_view bytes, size_t at, unsigned mods, bool complete) {
  // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
  if (at < bytes.size() && bytes[at] == '[') {
    if (at + 1 >= bytes.size()) return complete ? Swallowed(bytes.size()) : DecodedKey{};
    char c = bytes[at + 1];
    if (c >= 'A' && c <= 'E') return Named(at + 2, static_cast<PcKey>(kF1 + (c - 'A')), mods);
    return Swallowed(at + 2);
  }
  Sequence seq = ParseSequence(bytes, at);
  if (seq.used == 0) return complete ? Swallowed(bytes.size()) : DecodedKey{};
  if (!seq.plain || seq.final == 0) return Swallowed(seq.used);
  // A mouse report in the terminal's first form: "ESC [ M" and three bytes
  // (button, column and line, each plus 32), which are no keys.
  if (seq.final == 'M' && seq.used == at + 1) {
    if (bytes.size() < seq.used + 3) return complete ? Swallowed(bytes.size()) : DecodedKey{};
    return Swallowed(seq.used + 3);
  }
  if (seq.final == 'Z') return seq.count == 0 ? DecodedKey{seq.used, true, {0, kPcShiftTabScan}} : Swallowed(seq.used);
  mods |= Modifiers(seq);
  for (const FinalKey& f : kCsiFinals) {
    // "ESC [ A" and "ESC [ 1 ; m A" only: another first parameter is not a key.
    if (f.final == seq.final && (seq.count == 0 || seq.params[0] == 1)) return Named(seq.used, f.key, mods | f.mods);
  }
  for (const TildeEnd& end : kTildeEnds) {
    if (end.final != seq.final || seq.count == 0) continue;
    for (const TildeKey& t : kTildeKeys) {
      if (t.number == seq.params[0]) return Named(seq.used, t.key, mods | t.mods | end.mods);
    }
  }
  return Swallowed(seq.used);
}

// After "ESC O": a final byte, or old xterm's modifier digit and one.
DecodedKey Ss3(std::string_view bytes, size_t at, unsigned mods, bool complete) {
  Sequence seq = ParseSequence(bytes, at);
  if (seq.used == 0) return complete ? Swallowed(bytes.size()) : DecodedKey{};
  if (!seq.plain || seq.final == 0) return Swallowed(seq.used);
  if (seq.final == 'M' && seq.count == 0) return {seq.used, true, {13, 0}};  // keypad Enter
  if (seq.count == 1 && seq.params[0] >= 1) mods |= seq.params[0] - 1;
  mods |= Modifiers(seq);
  for (const FinalKey& f : kSs3Finals) {
    if (f.final == seq.final) return Named(seq.used, f.key, mods | f.mods);
  }
  return Swallowed(seq.used);
}

// An operating system command string, "ESC ]" to BEL or to ESC and a
// backslash (the terminal's answer to a query of its colours, say):
// swallowed whole. CAN and SUB break it off; an Esc that starts something
// else ends it.
DecodedKey OscString(std::string_view bytes, bool complete) {
  for (size_t i = 2; i < bytes.size(); ++i) {
    auto c = static_cast<uint8_t>(bytes[i]);
    if (c == 0x07 || c == 0x18 || c == 0x1A) return Swallowed(i + 1);
    if (c != kEsc) continue;
    if (i + 1 == bytes.size()) break;
    return Swallowed(bytes[i + 1] == '\\' ? i + 2 : i);
  }
  return complete ? Swallowed(bytes.size()) : DecodedKey{};
}

DecodedKey Escape(const KeyDecoder& decoder, std::string_view bytes, bool complete) {
  constexpr DecodedKey kLoneEsc{1, true, {kEsc, 0}};
  if (bytes.size() < 2) return complete ? kLoneEsc : DecodedKey{};
  auto next = static_cast<uint8_t>(bytes[1]);
  if (next == '[') return Csi(bytes, 2, 0, complete);
  if (next == 'O') {
    // Alt+O, when nothing follows on a terminal; Esc and O apart when the
    // O came late.
    if (bytes.size() == 2 && complete) {
      if (decoder.escStoodAlone) return kLoneEsc;
      return decoder.timed ? AltKey('O') : Swallowed(2);
    }
    return Ss3(bytes, 2, 0, complete);
  }
  if (decoder.escStoodAlone) return kLoneEsc;
  if (next == ']') return OscString(bytes, complete);
  if (!decoder.timed) return kLoneEsc;
  if (next == kEsc) {
    // rxvt's Alt+cursor key: "ESC ESC [ A".
    if (bytes.size() < 3) return complete ? kLoneEsc : DecodedKey{};
    if (bytes[2] == '[') return Csi(bytes, 3, kAlt, complete);
    if (bytes[2] == 'O') return Ss3(bytes, 3, kAlt, complete);
    return kLoneEsc;
  }
  if (next == '\t' && decoder.escTabIsShiftTab) return {2, true, {0, kPcShiftTabScan}};
  if (next < 0x20 || next >= 0x7F) return kLoneEsc;
  return AltKey(next);
}

// A UTF-8 character, as its PC code; dropped if the PC has none, and dropped
// byte by byte where the encoding is broken.
DecodedKey Utf8(std::string_view bytes, bool complete) {
  TypedPcCharacter typed = TypedPcCharacterOf(bytes, complete);
  if (typed.code < 0) return Swallowed(typed.used);
  return {typed.used, true, {static_cast<uint8_t>(typed.code), 0}};
}

DecodedKey DecodeOne(KeyDecoder& decoder, std::string_view bytes, bool complete) {
  auto c = static_cast<uint8_t>(bytes[0]);
  switch (c) {
    case kEsc:
      return Escape(decoder, bytes, complete);
    case '\r':
      return {1, true, {13, 0}};
    case '\n':
      return decoder.afterCr ? Swallowed(1) : DecodedKey{1, true, {13, 0}};
    case 0x7F:
    case 0x08:
      return {1, true, {8, 0}};
    case 0x00:
      return {1, true, {0, 0x03}};  // Ctrl+@, as the PC's Ctrl+2
    default:
      if (c < 0x80) return {1, true, {c, 0}};
      return Utf8(bytes, complete);
  }
}

}  // namespace

DecodedKey DecodeKey(KeyDecoder& decoder, std::string_view bytes, bool complete) {
  if (bytes.empty()) return {};
  DecodedKey result = DecodeOne(decoder, bytes, complete);
  if (result.used != 0) decoder.afterCr = bytes[result.used - 1] == '\r' && result.used == 1;
  if (result.used != 0) decoder.escStoodAlone = false;
  return result;
}

std::vector<KeyEvent> DecodeKeys(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<KeyEvent> keys;
  while (!bytes.empty()) {
    DecodedKey next = DecodeKey(decoder, bytes, true);
    if (next.hasKey) keys.push_back(next.key);
    bytes.remove_prefix(next.used);
  }
  return keys;
}
