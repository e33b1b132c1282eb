// The scientific and whole-number texts, written through the console model,
// and the power-of-ten table proved against exact integer arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/testing/scripted_device.h"
#include "ext80/tests/literal.h"
#include "ext80/tests/values.h"
#include "numtext/number_text.h"
#include "numtext/tests/ext80_hex.h"
#include "numtext/power_of_ten.h"
#include "numtext/tests/reference.h"

namespace {

// What one write leaves on line 1 of a fresh screen, and the cursor column.
struct Written {
  std::string line;
  int column = 0;
};

Written WriteOnScreen(const std::function<void()>& write) {
  ScriptedDevice device;
  Written result;
  RunOnDevice(device, [&] {
    ClearScreen();
    write();
    result.line = GridLine(Console.Screen, 1);
    result.column = Console.CursorColumn;
  });
  return result;
}

std::string Scientific(Ext80 value, int16_t width) {
  return WriteOnScreen([&] { WriteScientific(value, width); }).line;
}

Ext80 FromBits(uint16_t top, uint64_t significand) { return Ext80::FromParts({significand, top}); }

struct ScientificCase {
  const char* what;
  Ext80 value;
  const char* text;
};

TEST(WriteScientific, Width23Table) {
  constexpr Ext80 nearestToOneThird = Ext80(1) / 3;
  const ScientificCase cases[] = {
      {"1", 1, " 1.00000000000000E+0000"},
      {"0.5", 0.5L, " 5.00000000000000E-0001"},
      {"-2.5", -2.5L, "-2.50000000000000E+0000"},
      {"1e100 scanned", ParseNumberText(ShortText::From("1e100")).value, " 1.00000000000000E+0100"},
      {"1/3", nearestToOneThird, " 3.33333333333333E-0001"},
      {"-1/3", -nearestToOneThird, "-3.33333333333333E-0001"},
      {"2/3", Ext80(2) / 3, " 6.66666666666667E-0001"},
      {"+0", 0.0L, " 0.00000000000000E+0000"},
      {"-0", -0.0L, "-0.00000000000000E+0000"},
      {"1024", 1024, " 1.02400000000000E+0003"},
      {"10^18", 1e18L, " 1.00000000000000E+0018"},
      {"9.999999999999995: the carry runs through every digit", 9.999999999999995_ext80, " 1.00000000000000E+0001"},
      // floor(1.000000000000005 x 2^63) x 2^-63: 18 digits give ...500, then half up.
      {"largest below 1.000000000000005", 0x800000000000B424p-63_ext80, " 1.00000000000001E+0000"},
      {"10^-5", 1e-5_ext80, " 1.00000000000000E-0005"},
      {"largest finite", std::numeric_limits<Ext80>::max(), " 1.18973149535723E+4932"},
      {"smallest normal", std::numeric_limits<Ext80>::min(), " 3.36210314311209E-4932"},
      {"denormal 2^-16400", 0x1p-16400_ext80, " 0.00000000000000E+0000"},
      {"negative denormal", -0x1p-16400_ext80, "-0.00000000000000E+0000"},
      {"2^-681: estimate one too high", 0x1p-681L, " 9.96719495109757E-0206"},
      {"+infinity", std::numeric_limits<Ext80>::infinity(), "                    INF"},
      {"-infinity", -std::numeric_limits<Ext80>::infinity(), "                   -INF"},
      {"NaN", std::numeric_limits<Ext80>::quiet_NaN(), "                    NAN"},
      {"negative NaN", -std::numeric_limits<Ext80>::quiet_NaN(), "                    NAN"},
  };
  for (const auto& c : cases) {
    Written written = WriteOnScreen([&] { WriteScientific(c.value, 23); });
    EXPECT_EQ(written.line, c.text) << c.what;
    EXPECT_EQ(written.column, 24) << c.what;  // exactly the field, no more
  }
}

TEST(WriteScientific, OtherWidths) {
  constexpr Ext80 third = Ext80(1) / 3;
  for (int16_t width : {-30, 0, 2, 9, 10}) {
    EXPECT_EQ(Scientific(third, width), " 3.3E-0001") << width;  // longer than the field: whole
  }
  EXPECT_EQ(Scientific(third, 11), " 3.33E-0001");
  EXPECT_EQ(Scientific(third, 26), " 3.33333333333333333E-0001");
  EXPECT_EQ(Scientific(third, 27), "  3.33333333333333333E-0001");
  EXPECT_EQ(Scientific(third, 60), std::string(34, ' ') + " 3.33333333333333333E-0001");
  // At 18 digits nothing is rounded a second time.
  EXPECT_EQ(Scientific(0x800000000000B424p-63_ext80, 26), " 1.00000000000000500E+0000");
  EXPECT_EQ(Scientific(-std::numeric_limits<Ext80>::infinity(), 2), "-INF");
  // The carry of the second rounding at two digits.
  EXPECT_EQ(Scientific(0.096_ext80, 10), " 9.6E-0002");
  EXPECT_EQ(Scientific(0.0996_ext80, 10), " 1.0E-0001");
}

TEST(FormatScientific, RoundsToEighteenDigitsThenHalfUpToN) {
  // Exact values just below a half in the 15th digit: the 18-digit rounding
  // makes them ...500, and the half-up rounding then goes up, where a single
  // correct rounding would go down.
  struct Case {
    uint16_t top;
    uint64_t significand;
    const char* exact;
    const char* text;
  };
  const Case cases[] = {
      {0x4597, 0x8B668283301FAC55, "1.294219477042854995962E+431", " 1.29421947704286E+0431"},
      {0x3621, 0xE680EFCEB33C6971, "7.140009789049334996238E-761", " 7.14000978904934E-0761"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatScientific(FromBits(c.top, c.significand), 15).View(), c.text) << c.exact;
  }
}

TEST(DigitsForWidth, ClampsWidthMinusEight) {
  const std::pair<int16_t, int16_t> cases[] = {{-32768, 2}, {0, 2},   {10, 2},  {11, 3},
                                               {23, 15},    {25, 17}, {26, 18}, {32767, 18}};
  for (auto [width, digits] : cases) EXPECT_EQ(DigitsForWidth(width), digits) << width;
}

TEST(FormatScientific, ExponentsAroundEveryPowerOfTen) {
  // Each decimal exponent is found whether the binary estimate is right, one
  // too low (corrected by the division) or one too high (scaled again).
  for (int e = -4931; e <= 4931; ++e) {
    Ext80 power = ParseNumberText(ShortText::From("1e" + std::to_string(e))).value;
    auto exponentText = [](int decimal) {
      char text[16];  // room for any int, as the compiler asks
      std::snprintf(text, sizeof text, "E%c%04d", decimal < 0 ? '-' : '+', std::abs(decimal));
      return std::string(text);
    };
    std::string text(FormatScientific(power, 15).View());
    ASSERT_EQ(text.substr(0, 17), " 1.00000000000000") << text;
    ASSERT_EQ(text.substr(17), exponentText(e)) << text;
    // Just below the power, 18 digits: nines with the exponent below, or a
    // rounding up to 1 with the power's own exponent.
    std::string below(FormatScientific(NextTowardZero(power), 18).View());
    if (below.substr(0, 3) == " 9.") {
      ASSERT_EQ(below.substr(20), exponentText(e - 1)) << below;
    } else {
      ASSERT_EQ(below.substr(0, 3), " 1.") << below;
      ASSERT_EQ(below.substr(20), exponentText(e)) << below;
    }
  }
}

TEST(FormatScientific, RunsQuietAndLeavesNoFlag) {
  // Even an overflowing scaling raises nothing for the next check to find.
  ClearFaultFlags();
  std::string largest(FormatScientific(std::numeric_limits<Ext80>::max(), 15).View());
  std::string belowTie(FormatScientific(Ext80Of(0x800000000000B424, -63), 18).View());
  Ext80 overflowed = ScaleByPowerOfTen(std::numeric_limits<Ext80>::max(), 10);
  EXPECT_EQ(RaisedFaultFlags(), 0u);
  EXPECT_EQ(largest, " 1.18973149535723E+4932");
  EXPECT_EQ(belowTie, " 1.00000000000000500E+0000");
  EXPECT_TRUE(IsInfinite(overflowed));
}

// The formatter against the same stages in a reference arithmetic, over
// values of every kind: every binary exponent, the binades around 10^17
// where the scaling is by a small power or none, whole numbers, the
// neighbours of powers of ten, every digit count.
template <typename Real>
void CheckAgainstReference() {
  std::mt19937_64 random(23);
  auto check = [](Ext80Parts x, int digits) {
    ASSERT_EQ(FormatScientific(Ext80::FromParts(x), static_cast<int16_t>(digits)).View(),
              reference::Format<Real>(x, digits))
        << Hex(Ext80::FromParts(x)) << ", " << digits << " digits";
  };
  auto anySignificand = [&] {
    switch (random() % 3) {
      case 0:
        return kIntegerBit | random() >> (random() % 64);  // short ones: exact products, ties
      case 1:
        return ~(random() >> (1 + random() % 63));  // long runs of ones: carries
      default:
        return kIntegerBit | random();
    }
  };
  for (int i = 0; i < 400000; ++i) {
    int field =
        i % 2 == 0 ? 1 + static_cast<int>(random() % 32766) : kExponentBias + 40 + static_cast<int>(random() % 30);
    uint16_t sign = random() % 2 == 0 ? kSignBit : 0;
    int digits = i % 4 == 0 ? 2 + static_cast<int>(random() % 17) : 15;
    check({anySignificand(), static_cast<uint16_t>(field | sign)}, digits);
  }
  // Whole numbers, and values just off the powers of ten.
  for (int i = 0; i < 100000; ++i) {
    uint64_t whole = random() >> (random() % 64);
    if (whole != 0) check(soft::FromUInt64(whole).value, 2 + static_cast<int>(random() % 17));
  }
  for (int e = -4931; e <= 4931; e += 7) {
    Ext80 power = ParseNumberText(ShortText::From("1e" + std::to_string(e))).value;
    for (Ext80 x : {power, NextTowardZero(power), NextAwayFromZero(power)}) check(x.Parts(), 15);
  }
  // Zeros, denormals, the ends of the range, infinities and NaNs.
  const Ext80Parts edges[] = {
      {0, 0},
      {0, kSignBit},
      {1, 0},
      {kIntegerBit - 1, kSignBit},
      {kIntegerBit, 1},
      {~uint64_t{0}, 0x7FFE},
      {kIntegerBit, kExponentField},
      {kIntegerBit | 1, kExponentField | kSignBit},
  };
  for (Ext80Parts x : edges) {
    for (int digits = 2; digits <= 18; ++digits) check(x, digits);
  }
}

TEST(FormatScientific, MatchesTheSoftwareReference) { CheckAgainstReference<SoftExt80>(); }

TEST(FormatScientific, MatchesTheX87Reference) {
#if NUMERAVA_X87_LONG_DOUBLE
  CheckAgainstReference<long double>();
#else
  GTEST_SKIP() << "long double is not the x87's format on this target";
#endif
}

TEST(WriteWholeNumber, ShortestText) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {-15, "-15"},
      {10, "10"},
      {1000000000, "1000000000"},
      {2147483647, "2147483647"},
      {-2147483648, "-2147483648"},
  };
  for (const auto& [value, text] : cases) {
    // A lambda may capture a structured binding only from clang 16 on.
    Written written = WriteOnScreen([n = value] { WriteWholeNumber(n, 0); });
    EXPECT_EQ(written.line, text) << value;
    EXPECT_EQ(written.column, 1 + static_cast<int>(std::strlen(text))) << value;
  }
  EXPECT_EQ(WriteOnScreen([] { WriteWholeNumber(-7, 5); }).line, "   -7");
  EXPECT_EQ(WriteOnScreen([] { WriteWholeNumber(12345, 3); }).line, "12345");
}

TEST(FormatWhole, AgreesWithDecimalPrintingAcrossTheRange) {
  for (int64_t n = -2147483648LL; n <= 2147483647LL; n += 104729) {
    for (int64_t m : {n, n + 1, n / 1000, n / 1000000}) {
      ASSERT_EQ(FormatWhole(static_cast<int32_t>(m)).View(), std::to_string(m));
    }
  }
}

// ---------------------------------------------------------------------------
// The power-of-ten table against exact integers
// ---------------------------------------------------------------------------

// A non-negative integer as 32-bit limbs, lowest first.
using BigInt = std::vector<uint32_t>;

BigInt PowerOfTen(int n) {
  BigInt x{1};
  for (int i = 0; i < n; ++i) {
    uint64_t carry = 0;
    for (uint32_t& limb : x) {
      uint64_t t = uint64_t{limb} * 10 + carry;
      limb = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) x.push_back(static_cast<uint32_t>(carry));
  }
  return x;
}

bool Bit(const BigInt& x, int i) { return i >= 0 && (x[i / 32] >> (i % 32) & 1) != 0; }

// The Ext80 nearest to x, ties to even, built from its bits alone.
Ext80 NearestExt80(const BigInt& x) {
  int bits = 32 * static_cast<int>(x.size()) - __builtin_clz(x.back());
  int low = bits - 64;  // bits below the 64-bit significand
  uint64_t significand = 0;
  for (int i = bits - 1; i >= std::max(low, 0); --i) significand = significand << 1 | Bit(x, i);
  if (low <= 0) return ScaleByPowerOfTwo(static_cast<Ext80>(significand), low < 0 ? 0 : low);
  bool half = Bit(x, low - 1);
  bool sticky = false;
  for (int i = 0; i < low - 1; ++i) sticky = sticky || Bit(x, i);
  if (half && (sticky || (significand & 1))) {
    if (++significand == 0) return ScaleByPowerOfTwo(Ext80(1), bits);  // carried into a new bit
  }
  return ScaleByPowerOfTwo(static_cast<Ext80>(significand), low);
}

TEST(PowerOfTenTable, EachValueIsTheNearestToTheExactPower) {
  for (int i = 0; i < 10; ++i) {
    int n = 8 << i;
    Ext80 exact = NearestExt80(PowerOfTen(n));
    EXPECT_EQ(Hex(Ext80::FromParts(kTenPowers[i])), Hex(exact)) << "10^" << n;
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<Ext80>(kSmallTenPowers[i]), NearestExt80(PowerOfTen(i)));
}

TEST(ScaleByPowerOfTen, PowersAndRoundings) {
  // Up to 10^27 every power is exact, so each scaling is one correct rounding:
  // a division for negative k, never a multiplication by a reciprocal.
  Ext80 exact = 1;
  for (int k = 0; k <= 27; ++k, exact *= 10) {
    for (Ext80 v : {1.0_ext80, 3.0_ext80, 7.0_ext80, 0.1_ext80, 123456789.0_ext80}) {
      ASSERT_EQ(ScaleByPowerOfTen(v, k), v * exact) << k;
      ASSERT_EQ(ScaleByPowerOfTen(v, -k), v / exact) << k;
    }
  }
  // Beyond 4096 one multiplication or division by 10^4096 first, then the rest.
  EXPECT_EQ(FormatScientific(ScaleByPowerOfTen(1e-4000_ext80, 8192), 15).View(), " 1.00000000000000E+4192");
  EXPECT_EQ(FormatScientific(ScaleByPowerOfTen(1e4000_ext80, -8192), 15).View(), " 1.00000000000000E-4192");
  EXPECT_EQ(ScaleByPowerOfTen(1.0L, 4096), Ext80::FromParts(kTenPowers[9]));
  EXPECT_EQ(ScaleByPowerOfTen(1.0L, 4097), Ext80::FromParts(kTenPowers[9]) * 10);
  EXPECT_EQ(ScaleByPowerOfTen(1.0L, -4097), 1 / Ext80::FromParts(kTenPowers[9]) / 10);
  // The power is built lowest bit first: 10^7 x 10^8 x 10^16 x 10^32 ...
  EXPECT_EQ(ScaleByPowerOfTen(1.0L, 4095), 10000000 * Ext80::FromParts(kTenPowers[0]) *
                                               Ext80::FromParts(kTenPowers[1]) * Ext80::FromParts(kTenPowers[2]) *
                                               Ext80::FromParts(kTenPowers[3]) * Ext80::FromParts(kTenPowers[4]) *
                                               Ext80::FromParts(kTenPowers[5]) * Ext80::FromParts(kTenPowers[6]) *
                                               Ext80::FromParts(kTenPowers[7]) * Ext80::FromParts(kTenPowers[8]));
}

}  // namespace
