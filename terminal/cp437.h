// The PC character set (code page 437) both ways: the glyph a cell code shows
// on a UTF-8 terminal, and the code a typed Unicode character stands for.
#pragma once

#include <cstdint>
#include <string>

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
