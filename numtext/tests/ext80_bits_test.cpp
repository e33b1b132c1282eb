// The arithmetic on the bits against the x87 itself: every product, quotient,
// rounding to an integer and scaling must come out bit for bit the same.
#include <gtest/gtest.h>

#include <limits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "numtext/ext80_bits.h"
#include "numtext/power_of_ten.h"
#include "numtext/tests/ext80_hex.h"
#include "ext80/tests/values.h"

namespace {

// Significands that make exact results, ties and carries common: random
// ones, sparse ones (a few bits below the top) and ones of nearly all ones.
uint64_t AnySignificand(std::mt19937_64& random) {
  uint64_t top = uint64_t{1} << 63;
  switch (random() % 4) {
    case 0:
      return top | (uint64_t{1} << (random() % 63)) | (uint64_t{1} << (random() % 63));
    case 1:
      return ~(random() & random() & random() & random()) | top;
    case 2:
      return top | (uint64_t{3} << (random() % 62)) | (random() % 2);
    default:
      return top | random();
  }
}

Unpacked AnyNormal(std::mt19937_64& random, int exponentRange) {
  int exponent = static_cast<int>(random() % (2 * exponentRange + 1)) - exponentRange;
  return {AnySignificand(random), exponent};
}

TEST(Ext80Bits, PackAndUnpackAreExact) {
  for (Ext80 x : {Ext80(1.0L), Ext80(0.1L), Ext80(std::numeric_limits<Ext80>::max()), Ext80(std::numeric_limits<Ext80>::min()), kTenPowers[9], Ext80(1e-300L)}) {
    EXPECT_EQ(Hex(Pack(Unpack(x))), Hex(x));
    EXPECT_EQ(Hex(Pack(Unpack(x), true)), Hex(-x));
  }
  for (uint64_t n : {uint64_t{1}, uint64_t{10}, uint64_t{999999999999999999}, ~uint64_t{0}}) {
    EXPECT_EQ(Hex(Pack(FromInteger(n))), Hex(Ext80(n)));
  }
}

TEST(Ext80Bits, ProductsAndQuotientsMatchTheX87) {
  std::mt19937_64 random(80);
  for (int i = 0; i < 400000; ++i) {
    Unpacked a = AnyNormal(random, 8000), b = AnyNormal(random, 8000);
    Ext80 x = Opaque(Pack(a)), y = Opaque(Pack(b));
    Ext80 product = x * y, quotient = x / y;
    ASSERT_EQ(Hex(Pack(a * b)), Hex(product)) << Hex(x) << " x " << Hex(y);
    ASSERT_EQ(Hex(Pack(a / b)), Hex(quotient)) << Hex(x) << " / " << Hex(y);
  }
}

TEST(Ext80Bits, ProductsJustBelowAPowerOfTwoCarryIntoTheNextBinade) {
  // b = floor((2^127 - 1) / a) puts a x b just below 2^127, where the
  // rounding often carries out of the top bit.
  std::mt19937_64 random(127);
  int carries = 0;
  for (int i = 0; i < 20000; ++i) {
    uint64_t a = (uint64_t{1} << 63) | random();
    uint64_t b = static_cast<uint64_t>(((static_cast<unsigned __int128>(1) << 127) - 1) / a);
    Unpacked x{a, 0}, y{b, 0};
    Ext80 px = Opaque(Pack(x)), py = Opaque(Pack(y));
    Ext80 product = px * py;
    ASSERT_EQ(Hex(Pack(x * y)), Hex(product)) << Hex(px) << " x " << Hex(py);
    carries += (x * y).exponent == 1;
  }
  EXPECT_GT(carries, 1000);
}

TEST(Ext80Bits, RoundingToAnIntegerMatchesTheX87) {
  std::mt19937_64 random(64);
  for (int i = 0; i < 200000; ++i) {
    Unpacked y{AnySignificand(random), static_cast<int>(random() % 64)};
    Ext80 x = Opaque(Pack(y));
    Ext80 rounded(std::nearbyint(x.Native()));  // nearest, ties to even
    ASSERT_EQ(Ext80(RoundToInteger(y)), rounded) << Hex(x);
  }
}

TEST(Ext80Bits, ScalingMatchesTheStepsOnTheX87) {
  std::mt19937_64 random(10);
  int onTheBits = 0;
  for (int i = 0; i < 200000; ++i) {
    Unpacked v = AnyNormal(random, 16382);
    int k = static_cast<int>(random() % 16385) - 8192;
    if (i % 2) k /= 64;  // the small scalings the formatter and the scanner mostly use
    if (!ScalesOnTheBits(v, k)) continue;
    ++onTheBits;
    Ext80 expected = ScaleSteps(Pack(v), k, kTenPowersX87);
    ASSERT_EQ(Hex(Pack(ScaleSteps(v, k, kTenPowersUnpacked))), Hex(expected))
        << Hex(Pack(v)) << " x 10^" << k;
  }
  EXPECT_GT(onTheBits, 50000);
}

TEST(Ext80Bits, ScalingNearTheEdgesIsLeftToTheX87) {
  // The bits are used only where no step can overflow or underflow.
  EXPECT_FALSE(ScalesOnTheBits(Unpack(std::numeric_limits<Ext80>::max()), 1));
  EXPECT_FALSE(ScalesOnTheBits(Unpack(std::numeric_limits<Ext80>::min()), -1));
  EXPECT_FALSE(ScalesOnTheBits(Unpack(1.0L), 4933));
  EXPECT_FALSE(ScalesOnTheBits(Unpack(1.0L), -4932));
  EXPECT_TRUE(ScalesOnTheBits(Unpack(1.0L), 4930));
  EXPECT_TRUE(ScalesOnTheBits(Unpack(std::numeric_limits<Ext80>::min()), 8192));
  EXPECT_FALSE(ScalesOnTheBits(Unpack(std::numeric_limits<Ext80>::min()), 8193));
}

}  // namespace
