/*
 * Checks the CP437 conversions in both directions and the reading of one typed UTF-8 character.
 * Codes 128 to 255 are compared with the platform's own converter, MultiByteToWideChar or iconv;
 * the glyphs of control codes come from a fixed list, because such converters leave those codes as
 * controls.
 */
#include "console/pc_characters.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <string>
#include <string_view>

namespace {

std::string Glyph(uint8_t code) {
  std::string out;
  AppendCp437Glyph(out, code);
  return out;
}

// Codes 128 to 255 against the system's own CP437 table.
#ifdef _WIN32
TEST(Cp437, HighHalfMatchesTheSystemTable) {
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code);
    wchar_t out = 0;
    // One wchar_t is enough, as CP437 has no character beyond 16 bits; an invalid byte makes the
    // call return 0 and fails the test.
    ASSERT_EQ(MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, &out, 1), 1) << code;
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), static_cast<char32_t>(out)) << std::hex << code;
  }
}
#else
TEST(Cp437, HighHalfMatchesTheSystemTable) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  // An iconv without CP437 is a matter of the system, so the test is skipped rather than failed.
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 conversion here";
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code);
    // iconv writes no terminator; the zeros left after at most three bytes of UTF-8 end the
    // string.
    char out[8] = {};
    // iconv moves these pointers and lowers the counts, so each code needs fresh ones.
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << code;
    EXPECT_EQ(Glyph(static_cast<uint8_t>(code)), std::string(out)) << std::hex << code;
  }
  iconv_close(cd);
}
#endif

// Codes 0 and 32 both show a blank, so the glyphs below 128 can't be mapped back one to one.
TEST(Cp437, ControlCodesShowTheirPcGlyphs) {
  struct {
    uint8_t code;
    char32_t ch;
  } const cases[] = {{0, U' '},       {1, U'\u263A'},  {7, U'\u2022'},   {10, U'\u25D9'}, {13, U'\u266A'},
                     {27, U'\u2190'}, {31, U'\u25BC'}, {127, U'\u2302'}, {'A', U'A'},     {' ', U' '}};
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.ch) << int{c.code};
}

TEST(Cp437, EveryHighCodeRoundTripsAndLengthsAgree) {
  for (int code = 0; code < 256; ++code) {
    auto c = static_cast<uint8_t>(code);
    EXPECT_EQ(Cp437GlyphLength(c), static_cast<int>(Glyph(c).size())) << code;
    // Lengths are checked for all 256 codes, the way back only from 128: below that UnicodeToCp437
    // gives -1, even for 'A'.
    if (code >= 128) {
      EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(c)), code);
    }
  }
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), -1);  // a control glyph is no typed key
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);
  EXPECT_EQ(UnicodeToCp437(U'A'), -1);
}

// One typed character: how many bytes it takes and the PC code it stands
// for, whether the key decoder or the answer road reads it.
TEST(TypedPcCharacter, UsedBytesAndCode) {
  struct {
    const char* what;
    std::string_view bytes;
    // False while more bytes may still arrive: E2 96 then uses 0 bytes and waits, but with true it
    // uses 2 and gives -1.
    bool complete;
    // Malformed input uses only the bytes before the break, so in E2 96 'x' the 'x' is left to be
    // read next.
    size_t used;
    int code;
  } const cases[] = {
      {"two bytes in the PC set", "\xc3\xa9x", true, 2, 0x82},
      {"pi", "\xcf\x80", true, 2, 0xE3},
      {"three bytes in the PC set", "\xe2\x96\x91", true, 3, 0xB0},
      {"no-break space", "\xc2\xa0", true, 2, 0xFF},
      {"outside the PC set, taken whole",
       "\xe2\x82\xac"
       "1",
       true, 3, -1},
      {"four bytes, outside", "\xf0\x9f\x98\x80", true, 4, -1},
      {"cut short, more may follow", "\xe2\x96", false, 0, -1},
      {"cut short at the end", "\xe2\x96", true, 2, -1},
      {"a lead before a non-continuation", "\xc3x", true, 1, -1},
      {"broken after two bytes", "\xe2\x96x", true, 2, -1},
      {"a stray continuation byte", "\x80\xa9", true, 1, -1},
      {"a lead that starts nothing", "\xc0\xaf", true, 1, -1},
      {"past the last lead", "\xf5\x80\x80\x80", true, 1, -1},
  };
  for (const auto& c : cases) {
    TypedPcCharacter typed = TypedPcCharacterOf(c.bytes, c.complete);
    EXPECT_EQ(typed.used, c.used) << c.what;
    EXPECT_EQ(typed.code, c.code) << c.what;
  }
}

}  // namespace
