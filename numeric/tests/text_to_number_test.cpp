// Text to number: the scanned value for one complete number after leading
// blanks, +0 for everything else, and the caller's text left as it was.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <string>

#include "numeric/real6.h"
#include "numeric/text_to_number.h"
#include "numtext/number_text.h"

namespace {

// Any of the program's places, for calls that are not expected to fault.
constexpr Place kTestPlace = Place::LnLog;

Ext80 Number(std::string_view text) { return TextToNumber(ShortText::From(text)); }

TEST(TextToNumber, OneCompleteNumberOrPlusZero) {
  const std::pair<std::string, Ext80> cases[] = {
      {"  2.5", 2.5L}, {"2.5 ", 0},   {"", 0},         {"   ", 0},
      {"abc", 0},      {"12abc", 0},  {"-", 0},        {"1.5.2", 0},
      {"1E5000", 0},   {"1e4998", 0}, {"1e-4998", 0},  {".", 0},
      {"7.0", 7},      {"-.5e1", -5}, {"1e$A", 1e10L}, {std::string(254, ' ') + "9", 9},
  };
  for (const auto& [text, value] : cases) {
    Ext80 result = Number(text);
    EXPECT_EQ(result, value) << '"' << text << '"';
    if (value == 0) {
      EXPECT_FALSE(SignBit(result)) << '"' << text << '"';
    }
  }
  // A text of the full 255 characters is scanned whole.
  EXPECT_EQ(FormatScientific(Number(std::string(255, '1')), 15).View(), " 1.11111111111111E+0254");
}

TEST(TextToNumber, MinusZeroIsTheScannedValue) {
  Ext80 zero = Number("-0");
  EXPECT_EQ(zero, 0);
  EXPECT_TRUE(SignBit(zero));
}

// A text beyond the range is no number: 0, with no fault flag raised, in the
// software Ext80's flags and the hardware's alike.
TEST(TextToNumber, BeyondTheRangeIsZeroWithoutAFault) {
  for (const char* text : {"1e4998", "-1e4933", "1e-4998", "12e4990"}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    ClearFaultFlags();
    EXPECT_EQ(TextToNumber(ShortText::From(text)), 0) << text;
    EXPECT_EQ(RaisedFaultFlags(), 0u) << text;
#ifdef FE_INVALID  // not where the C library keeps no such flags (WebAssembly)
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0) << text;
#endif
  }
  // The whole of a long text is read: 255 characters, the last a digit.
  std::string longest = "1" + std::string(253, '0') + "7";
  EXPECT_NEAR(static_cast<double>(TextToNumber(ShortText::From(longest))), 1.0000000000000007e254, 1e239);
}

// The road of every trigonometric argument and answer: a Real6 written in
// the answer form, read back as a typed line, and stored as a Real6 again.
TEST(TextToNumber, Real6ThroughTheAnswerFormComesBackTheSame) {
  std::mt19937_64 random(6);
  for (int i = 0; i < 100000; ++i) {
    Real6 value;
    uint64_t bits = random();
    for (int b = 0; b < 6; ++b) value.bytes[b] = static_cast<uint8_t>(bits >> (8 * b));
    if (value.bytes[0] == 0) value = Real6{};  // the one zero
    std::string text(FormatScientific(Real6ToExt80(value), 15).View());
    ASSERT_EQ(Ext80ToReal6(Number(text), kTestPlace), value) << text;
  }
}

}  // namespace
