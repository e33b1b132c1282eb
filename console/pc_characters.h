// The PC character set (code page 437) against Unicode: the glyph a cell code
// shows on a UTF-8 terminal, and the code a typed UTF-8 character stands for.
// The key decoder and the answer road read typed text through the same
// decoding, so that a character means the same code at a prompt and on the
// command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character a cell code shows. Codes 1 to 31 and 127 are the PC's
// glyphs for control codes (smileys, arrows), since a code written into a cell
// is shown, never obeyed; code 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t code);

// Appends the UTF-8 form of the glyph of `code` to `out`.
void AppendCp437Glyph(std::string& out, uint8_t code);

// How many bytes AppendCp437Glyph writes for `code`.
int Cp437GlyphLength(uint8_t code);

// The PC code 128 to 255 of a typed character outside ASCII; -1 if the PC
// character set has none. (Typed control glyphs do not become control codes.)
int UnicodeToCp437(char32_t ch);

// How long a UTF-8 character that starts with `lead` (a byte of 80h or more)
// is: 2 to 4, or 0 for a byte that starts none (a continuation byte, C0h, C1h,
// F5h and above).
size_t Utf8LengthOfLead(uint8_t lead);

// One typed character outside ASCII, from the UTF-8 at the start of `bytes`
// (which starts with a byte of 80h or more).
struct TypedPcCharacter {
  size_t used = 0;  // bytes taken; 0: the character is cut short, more may follow
  int code = -1;    // its PC code 128 to 255; -1: none (broken, or not in the PC set)
};

// The PC code of the UTF-8 character at the start of `bytes`. A character the
// PC set lacks is taken whole with no code; broken UTF-8 is taken a byte at a
// time up to the first byte that does not continue it. `complete`: nothing
// follows `bytes`, so a character cut short is taken as broken, never waited
// for.
TypedPcCharacter TypedPcCharacterOf(std::string_view bytes, bool complete);
