// Decimal scanning of text already read: positions of failure, the whole
// number syntax, the exact roundings of the value, and the round trip through the
// 23-character answer form.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ext80/tests/literal.h"
#include "numtext/number_text.h"
#include "numtext/tests/ext80_hex.h"
#include "numtext/tests/reference.h"

namespace {

ParsedNumber Parse(std::string_view text) { return ParseNumberText(ShortText::From(text)); }

DecimalScan Decimal(std::string_view text) {
  return ScanDecimal(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

std::string Text23(Ext80 value) { return std::string(FormatScientific(value, 15).View()); }

TEST(ParseNumberText, ValueAndPosition) {
  struct Case {
    const char* text;
    Ext80 value;
    int position;
  };
  const Case cases[] = {
      {"  2.5", 2.5L, 0},
      {".", 0, 0},
      {"", 0, 1},
      {"   ", 0, 4},
      {"2.5 ", 0, 4},
      {"5 ", 0, 2},
      {"12x", 0, 3},
      {"  12x", 0, 5},
      {"1.5.2", 0, 4},
      {"abc", 0, 1},
      {"+abc", 0, 2},
      {"-", 0, 2},
      {"1E", 0, 3},
      {"1E+", 0, 4},
      {"1E5000", 0, 7},
      {"1e4998", 0, 7},
      {"1e99999999999", 0, 12},
      // More of the same rules.
      {"7.0", 7, 0},
      {"-.5e1", -5, 0},
      {"0.87654321", Ext80(87654321) / 100000000, 0},
      {"12.3456789012345678", 123456789012345678.0_ext80 / 1e16L, 0},
      {"+1E+2", 100, 0},
      {"1e$A", 1e10L, 0},
      {"1e-$A", 1e-10_ext80, 0},
      {"1e4998x", 0, 7},
      {"1E-5000", 0, 8},
      {"1e$", 0, 4},
      {"1e-$", 0, 5},
      {"1e$1FFFFFFFF", 0, 12},
      {"1ex", 0, 3},
      {"\t1", 0, 1},
      {"1e+-2", 0, 4},
      {"--1", 0, 2},
      {"e5", 0, 1},
  };
  for (const auto& c : cases) {
    ParsedNumber parsed = Parse(c.text);
    EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(parsed.position, c.position) << '"' << c.text << '"';
    if (parsed.position != 0) {
      EXPECT_FALSE(SignBit(parsed.value)) << c.text;  // +0
    }
  }
}

TEST(ParseNumberText, SignedZeroAndTheEdgesOfTheRange) {
  for (const char* text : {"-0", "-.", "-0e4998", "-1e-4998"}) {
    ParsedNumber parsed = Parse(text);
    EXPECT_EQ(parsed.position, 0) << text;
    EXPECT_EQ(parsed.value, 0) << text;
    EXPECT_TRUE(SignBit(parsed.value)) << text;
  }
  EXPECT_EQ(Text23(Parse("1e4932").value), " 1.00000000000000E+4932");
  EXPECT_EQ(Text23(Parse("1.18e4932").value), " 1.18000000000000E+4932");
  EXPECT_EQ(Parse("1.2e4932").position, 9);  // overflow
  Ext80 denormal = Parse("1e-4940").value;
  EXPECT_GT(denormal, 0);
  EXPECT_LT(denormal, std::numeric_limits<Ext80>::min());
  EXPECT_EQ(Parse("1e-4998").value, 0);
  EXPECT_EQ(Parse("1e-4998").position, 0);  // underflow is no failure
  // Mantissa digits shift the exponent: 1000 digits would not fit, 255 do.
  EXPECT_EQ(Text23(Parse("0." + std::string(200, '0') + "1e4998").value), " 1.00000000000000E+4797");
  EXPECT_EQ(Parse(std::string(250, '9') + "e4700").position, 256);  // 10^4950 overflows
}

TEST(ParseNumberText, LeavesNoFlagRaised) {
#ifndef FE_INVALID
  GTEST_SKIP() << "the C library keeps no floating-point exception flags on this target";
#else
  for (const char* text : {"1e4998", "1.2e4932", "1e-4998", "1e-4940", "0.1"}) {
    // Cleared first: what ran before may have left a flag (the test
    // framework does, the inexact one, when built with libc++).
    std::feclearexcept(FE_ALL_EXCEPT);
    Parse(text);
    // The five IEEE flags: MinGW's FE_ALL_EXCEPT adds the x87's denormal
    // operand flag, which is no fault.
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT), 0) << text;
  }
#endif
}

TEST(ScanWhole, ValuesStopsAndFailures) {
  struct Case {
    const char* text;
    int32_t value;
    int consumed;  // characters consumed
    bool failed;
  };
  const Case cases[] = {
      {"123", 123, 3, false},
      {"+123", 123, 4, false},
      {"00123", 123, 5, false},
      {"-2147483647", -2147483647, 11, false},
      {"2147483647", 2147483647, 10, false},
      {"2147483648", 0, 9, true},
      {"-2147483648", 0, 10, true},
      {"99999999999", 0, 9, true},
      {"$7FFFFFFF", 2147483647, 9, false},
      {"$FFFFFFFF", -1, 9, false},
      {"$80000000", -2147483647 - 1, 9, false},
      {"-$80000000", -2147483647 - 1, 10, false},
      {"-$1", -1, 3, false},
      {"$ff", 255, 3, false},
      {"$000000001", 1, 10, false},
      {"$100000000", 0, 9, true},
      {"12.5", 12, 2, false},
      {"0x10", 0, 1, false},
      {"+x", 0, 1, false},
      {"+", 0, 1, true},
      {"-$", 0, 2, true},
      {"$", 0, 1, true},
      {"$g", 0, 1, true},
      {"", 0, 0, true},
  };
  for (const auto& c : cases) {
    auto start = reinterpret_cast<const uint8_t*>(c.text);
    int count = static_cast<int>(std::strlen(c.text));
    WholeScan scan = ScanWhole(start, count);
    EXPECT_EQ(scan.failed, c.failed) << c.text;
    if (!c.failed) {
      EXPECT_EQ(scan.value, c.value) << c.text;
    }
    EXPECT_EQ(scan.rest - start, c.consumed) << c.text;
    EXPECT_EQ(scan.left, count - c.consumed) << c.text;
  }
}

TEST(ScanDecimal, StopsAtTheFirstCharacterThatDoesNotFit) {
  struct Case {
    const char* text;
    int consumed;
    bool failed;
  };
  const Case cases[] = {
      {"", 0, true},
      {"+", 1, true},
      {"-e1", 1, true},
      {"1.5.2", 3, false},
      {"5 ", 1, false},
      {"1e4998", 6, true},
      {"1E5000", 6, true},
      {"1e99999999999", 11, true},
      {"1e", 2, true},
      {"1e+", 3, true},
      {"1e-0", 4, false},
      {"1ex", 2, false},
      {".e1", 3, false},
      {"1,5", 1, false},
      // Fraction digits are taken eight at a time where eight are there.
      {"1.2345678x", 9, false},
      {"1.23456789", 10, false},
      {"1.12345678:", 10, false},
      {"1.1234567/8", 9, false},
      {"1.1234567 8", 9, false},
      {"1.123456781234567.", 17, false},
  };
  for (const auto& c : cases) {
    DecimalScan scan = Decimal(c.text);
    EXPECT_EQ(scan.failed, c.failed) << c.text;
    EXPECT_EQ(scan.rest - reinterpret_cast<const uint8_t*>(c.text), c.consumed) << c.text;
    EXPECT_EQ(scan.left, static_cast<int>(std::strlen(c.text)) - c.consumed) << c.text;
  }
}

// Values worked out apart from this code, in exact rational arithmetic with a
// rounding to a 64-bit significand (nearest, ties to even) after every operation:
// m x 10 and m + d per digit, the products of the power, the final product
// or quotient. A correctly rounded conversion gives a different last bit.
TEST(ScanDecimal, RoundsEachOperationNotTheWhole) {
  struct Case {
    const char* text;
    const char* bits;     // sign-and-exponent word : significand
    const char* nearest;  // the correctly rounded value, for contrast
  };
  const Case cases[] = {
      {"29.0937865e-1329", "2EC5:81CE0E172B33C911", "2EC5:81CE0E172B33C912"},
      {"697.97114e993", "4CEB:8B422E70B392E617", "4CEB:8B422E70B392E618"},
      {"3.440268599528907866661760", "4000:DC2D5C591BAC1E64", "4000:DC2D5C591BAC1E65"},
      {"83.5379907e-1997", "261B:B4432F8CE5AD9062", "261B:B4432F8CE5AD9061"},
      {"9.0334018780175989834", "4002:9088D0685B5E7D8C", "4002:9088D0685B5E7D8B"},
      {"126.14014e3942", "732D:81BC625FBFE2E8F8", "732D:81BC625FBFE2E8F7"},
  };
  for (const auto& c : cases) {
    Ext80 value = Parse(c.text).value;
    EXPECT_EQ(Hex(value), c.bits) << c.text << ", not " << c.nearest;
  }
}

// Random numbers written in every form the syntax allows, each scanned from
// a buffer of its own length (so that a read past the end shows under the
// sanitizers), against the value its parts give in a reference arithmetic:
// short and long mantissas (up to 19 digits summed whole, more digit by
// digit), the point anywhere, leading zeros, exponents in decimal and
// hexadecimal, with leading zeros, in range and out, and a character after
// the number that is left over.
template <typename Real>
void CheckAgainstReference() {
  std::mt19937_64 random(31);
  auto digitsOf = [&](int count) {
    std::string digits;
    bool zeros = random() % 4 == 0;  // a run of leading zeros
    for (int i = 0; i < count; ++i) digits += zeros && i < count / 2 ? '0' : static_cast<char>('0' + random() % 10);
    return digits;
  };
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    int sign = static_cast<int>(random() % 3);
    if (sign != 0) text += sign == 1 ? '+' : '-';
    int lengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 18, 19, 20, 21, 24, 30};
    std::string whole = digitsOf(lengths[random() % 15]);
    bool point = random() % 3 != 0 || whole.empty();
    std::string fraction = point ? digitsOf(lengths[random() % 15]) : "";
    text += whole;
    if (point) text += '.' + fraction;
    int exponent = 0;
    if (random() % 3 != 0) {
      exponent = static_cast<int>(random() % 3 == 0 ? random() % 10200 : random() % 80) - (random() % 2 ? 0 : 5100);
      if (exponent < -5100 || exponent > 5100) exponent %= 5100;
      text += random() % 2 ? 'E' : 'e';
      text += exponent < 0 ? "-" : random() % 2 ? "+" : "";
      int magnitude = exponent < 0 ? -exponent : exponent;
      char digits[16];
      std::snprintf(digits, sizeof digits, random() % 4 == 0 ? "$%X" : random() % 3 == 0 ? "%06d" : "%d", magnitude);
      text += digits;
    }
    size_t numberLength = text.size();
    const char* after[] = {"", "", "x", " ", "+", "/", ":", "\xB0"};
    text += after[random() % 8];
    std::vector<uint8_t> run(text.begin(), text.end());
    DecimalScan scan = ScanDecimal(run.data(), static_cast<int>(run.size()));
    Ext80Parts expected =
        reference::Decimal<Real>(sign == 2, whole + fraction, static_cast<int>(fraction.size()), exponent);
    bool overflow = (expected.signAndExponent & kExponentField) == kExponentField;
    if (exponent < -4998 || exponent > 4998 || overflow) {
      ASSERT_TRUE(scan.failed) << text;
      continue;
    }
    ASSERT_FALSE(scan.failed) << text;
    ASSERT_EQ(Hex(scan.value), Hex(Ext80::FromParts(expected))) << text;
    ASSERT_EQ(scan.rest - run.data(), static_cast<ptrdiff_t>(numberLength)) << text;
    ASSERT_EQ(scan.left, static_cast<int>(run.size() - numberLength)) << text;
    if (numberLength == run.size()) {
      ParsedNumber parsed = ParseNumberText(ShortText::From(std::string(random() % 3, ' ') + text));
      ASSERT_EQ(parsed.position, 0) << text;
      ASSERT_EQ(Hex(parsed.value), Hex(scan.value)) << text;
    }
  }
}

TEST(ScanDecimal, MatchesTheSoftwareReference) { CheckAgainstReference<SoftExt80>(); }

TEST(ScanDecimal, MatchesTheX87Reference) {
#if NUMERAVA_X87_LONG_DOUBLE
  CheckAgainstReference<long double>();
#else
  GTEST_SKIP() << "long double is not the x87's format on this target";
#endif
}

// Every Real6 written in the answer form and scanned back lies within half a
// Real6 step of where it started, so rounding it to a Real6 gives it back.
TEST(RoundTrip, Real6ValuesThroughTheAnswerForm) {
  std::mt19937_64 random(20261222);
  auto check = [](uint64_t significand40, int exponent, bool negative) {
    // A Real6: 40 significant bits, 2^-128 up to just below 2^127.
    Ext80 value = ScaleByPowerOfTwo(static_cast<Ext80>(significand40), exponent - 39);
    if (negative) value = -value;
    std::string text = Text23(value);
    ParsedNumber back = Parse(text);
    ASSERT_EQ(back.position, 0) << text;
    Ext80 halfStep = ScaleByPowerOfTwo(Ext80(1), exponent - 40);
    ASSERT_LT(Abs(back.value - value), halfStep) << text << " from " << Hex(value) << " back as " << Hex(back.value);
  };
  const uint64_t lowest = uint64_t{1} << 39, highest = (uint64_t{1} << 40) - 1;
  for (int exponent = -128; exponent <= 126; ++exponent) {
    check(lowest, exponent, false);
    check(highest, exponent, true);
  }
  for (int i = 0; i < 200000; ++i) {
    uint64_t significand = lowest | (random() & (lowest - 1));
    int exponent = static_cast<int>(random() % 255) - 128;
    check(significand, exponent, (random() & 1) != 0);
  }
}

}  // namespace
