/*
 * Translates between one-byte PC character codes and Unicode in both directions, and decodes typed
 * UTF-8 into such codes. The way out picks a table by code range, and both the UTF-8 writer and
 * its length function start from that result, so their limits must agree. The way back searches a
 * copy of the upper table that is sorted at compile time, so an edit to the upper table carries
 * over by itself.
 */
#include "console/pc_characters.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Codes 0 to 31 as the PC shows them.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
};
constexpr char32_t kHouse = 0x2302;  // code 127

// Codes 128 to 255; generated from the system's CP437 conversion table (the
// tests compare the two).
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// kHigh sorted by character, for the way back.
constexpr auto kByCharacter = [] {
  // Pairs compare by character first, which gives the order the binary search needs. The code
  // comes from the index: 0x00C7 at index 0 is paired with 128.
  std::array<std::pair<char32_t, uint8_t>, 128> table{};
  for (int i = 0; i < 128; ++i) table[i] = {kHigh[i], static_cast<uint8_t>(128 + i)};
  std::sort(table.begin(), table.end());
  return table;
}();

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
  if (code < 32) return kLow[code];
  if (code < 127) return code;
  if (code == 127) return kHouse;
  return kHigh[code - 128];
}

int Cp437GlyphLength(uint8_t code) {
  char32_t ch = Cp437ToUnicode(code);
  // Three bytes are the most needed, since no table entry lies above 0xFFFF.
  return ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
}

void AppendCp437Glyph(std::string& out, uint8_t code) {
  char32_t ch = Cp437ToUnicode(code);
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    // 0x00E9 (code 130) becomes C3h A9h: the top bits 3 go into the lead, the low six bits 29h
    // into the continuation.
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

int UnicodeToCp437(char32_t ch) {
  // Code 0 sorts below every stored code, so the search stops at the entry for `ch` itself and not
  // after it.
  auto at = std::lower_bound(kByCharacter.begin(), kByCharacter.end(), std::pair{ch, uint8_t{0}});
  return at != kByCharacter.end() && at->first == ch ? at->second : -1;
}

size_t Utf8LengthOfLead(uint8_t lead) {
  // C0h and C1h could only start overlong forms of ASCII, and F5h and above would pass 10FFFFh.
  return lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

TypedPcCharacter TypedPcCharacterOf(std::string_view bytes, bool complete) {
  // `bytes` must not be empty, as its first byte is read unchecked.
  auto lead = static_cast<uint8_t>(bytes[0]);
  size_t length = Utf8LengthOfLead(lead);
  if (length == 0) return {1, -1};
  // Keeps the lead's payload bits: mask 1Fh for two bytes, 0Fh for three, 07h for four.
  char32_t ch = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {complete ? bytes.size() : 0, -1};
    auto c = static_cast<uint8_t>(bytes[i]);
    // The offending byte is not counted, so it can start the next character: C3h 41h uses 1 and
    // leaves the 41h.
    if ((c & 0xC0) != 0x80) return {i, -1};
    ch = (ch << 6) | (c & 0x3F);
  }
  return {length, UnicodeToCp437(ch)};
}
