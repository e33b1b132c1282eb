// The scaling on the fields against the same products and quotients in a
// reference arithmetic, the software Ext80's operations and the x87's own
// where long double is its format: the general scaling and each narrower form
// must come out bit for bit the same, at the edges of the range too.
#include <gtest/gtest.h>

#include <random>

#include "ext80/tests/values.h"
#include "numtext/power_of_ten.h"
#include "numtext/tests/ext80_hex.h"
#include "numtext/tests/reference.h"

namespace {

std::string Hex(Ext80Parts parts) { return ::Hex(Ext80::FromParts(parts)); }

// Significands that make exact results, ties and carries common: random
// ones, sparse ones (a few bits below the top) and ones of nearly all ones.
uint64_t AnySignificand(std::mt19937_64& random) {
  uint64_t top = kIntegerBit;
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

// A whole mantissa as the scanner sums it: short ones, ones of up to 19
// digits, powers of ten and ones near 2^64.
uint64_t AnyWhole(std::mt19937_64& random) {
  switch (random() % 5) {
    case 0:
      return 1 + random() % 1000;
    case 1:
      return 1 + random() % 10000000000000000000u;
    case 2: {
      uint64_t p = 1;
      for (int n = static_cast<int>(random() % 20); n > 0; --n) p *= 10;
      return p;
    }
    case 3:
      return ~uint64_t{0} - random() % 1000;
    default:
      return AnySignificand(random) >> (random() % 64);
  }
}

// A scaling exponent: mostly the small ones the conversions use, around the
// end of the worked-out powers, and any up to 4096.
int AnyK(std::mt19937_64& random) {
  int magnitude = random() % 3 == 0   ? static_cast<int>(random() % 4097)
                  : random() % 2 == 0 ? 120 + static_cast<int>(random() % 16)
                                      : static_cast<int>(random() % 128);
  return random() % 2 == 0 ? magnitude : -magnitude;
}

// The general scaling, over any finite value, denormals included, and
// scalings that overflow and underflow as well as small ones.
template <typename Real>
void CheckGeneralScaling() {
  std::mt19937_64 random(10);
  for (int i = 0; i < 200000; ++i) {
    uint16_t field = static_cast<uint16_t>(random() % 32767);
    uint64_t significand = AnySignificand(random);
    if (field == 0) significand >>= 1 + random() % 63;
    Ext80Parts v{significand, static_cast<uint16_t>(field | (random() & 1 ? kSignBit : 0))};
    int k = static_cast<int>(random() % 16385) - 8192;
    if (i % 2) k /= 64;
    Ext80Parts expected = reference::PartsOf(reference::Scaled(reference::Of<Real>(v), k));
    ASSERT_EQ(Hex(ScaleByTable({v}, k).parts), Hex(expected)) << Hex(v) << " x 10^" << k;
  }
}

// Every power the scaling uses, and the worked-out ones with them, against
// the table's products made one by one.
template <typename Real>
void CheckPowers() {
  for (unsigned n = 0; n <= 4096; ++n) {
    Ext80Parts expected = reference::PartsOf(reference::Power<Real>(n));
    ASSERT_EQ(Hex(TenPower(n).parts), Hex(expected)) << "10^" << n;
    if (n < kWorkedOutPowers) {
      ASSERT_EQ(Hex(kFirstTenPowers[n].parts), Hex(expected)) << "10^" << n;
    }
  }
}

// A whole mantissa scaled, as the scanner does it.
template <typename Real>
void CheckScaledWhole() {
  std::mt19937_64 random(11);
  for (int i = 0; i < 300000; ++i) {
    uint64_t m = AnyWhole(random);
    if (m == 0) continue;
    int k = AnyK(random);
    Ext80Parts expected = reference::PartsOf(reference::Scaled(reference::OfWhole<Real>(m), k));
    ASSERT_EQ(Hex(ScaledWhole(m, k)), Hex(expected)) << m << " x 10^" << k;
  }
}

// A normal magnitude scaled to about 10^17 and rounded to a whole number, as
// the formatter does it, with the exponent estimate and its neighbours.
template <typename Real>
void CheckScaledToWhole() {
  std::mt19937_64 random(12);
  for (int i = 0; i < 300000; ++i) {
    // Mostly values the answers have, and any normal value.
    int field = random() % 4 == 0 ? 1 + static_cast<int>(random() % 32766)
                                  : kExponentBias - 160 + static_cast<int>(random() % 320);
    Ext80Parts x{AnySignificand(random), static_cast<uint16_t>(field)};
    int estimate = static_cast<int16_t>(((field - kExponentBias) * 19728) >> 16);
    int k = 17 - estimate + static_cast<int>(random() % 2);
    if (k < -4096 || k > 4096) continue;
    Real scaled = reference::Whole(reference::Scaled(reference::Of<Real>(x), k));
    // One more than the estimate makes 2^64 or more where the estimate was
    // right, which the formatter never scales by.
    if ((reference::PartsOf(scaled).signAndExponent & kExponentField) >= kExponentBias + 64) continue;
    uint64_t expected = reference::IntegerOf(scaled);
    ASSERT_EQ(ScaledToWhole(x, k), expected) << Hex(x) << " x 10^" << k;
  }
}

// y / 10 rounded to an Ext80 and then to a whole number, over the formatter's
// range: random y, every bit length of the quotient and its ends.
template <typename Real>
void CheckTenth() {
  const uint64_t lowest = 1000000000000000000, highest = ~uint64_t{0};
  auto check = [](uint64_t y) {
    Real tenth = reference::OfWhole<Real>(y) / reference::OfWhole<Real>(10);
    ASSERT_EQ(TenthToWhole(y), reference::IntegerOf(reference::Whole(tenth))) << y;
  };
  for (uint64_t y = lowest; y < lowest + 2000; ++y) check(y);
  for (uint64_t y = highest - 2000; y != 0 && y <= highest; ++y) check(y);
  for (int bits = 57; bits <= 61; ++bits) {
    uint64_t boundary = 10 * (uint64_t{1} << (bits - 1));
    for (uint64_t y = boundary - 100; y < boundary + 100; ++y) check(y);
  }
  std::mt19937_64 random(13);
  for (int i = 0; i < 300000; ++i) {
    uint64_t y = lowest + random() % (highest - lowest);
    check(y);
  }
}

TEST(PowerOfTen, GeneralScalingMatchesTheSoftwareOperations) { CheckGeneralScaling<SoftExt80>(); }
TEST(PowerOfTen, EveryPowerIsTheTableProductsInSoftware) { CheckPowers<SoftExt80>(); }
TEST(PowerOfTen, ScaledWholeMatchesTheSoftwareOperations) { CheckScaledWhole<SoftExt80>(); }
TEST(PowerOfTen, ScaledToWholeMatchesTheSoftwareOperations) { CheckScaledToWhole<SoftExt80>(); }
TEST(PowerOfTen, TenthToWholeMatchesTheSoftwareOperations) { CheckTenth<SoftExt80>(); }

#if NUMERAVA_X87_LONG_DOUBLE
TEST(PowerOfTen, GeneralScalingMatchesTheX87) { CheckGeneralScaling<long double>(); }
TEST(PowerOfTen, EveryPowerIsTheTableProductsOnTheX87) { CheckPowers<long double>(); }
TEST(PowerOfTen, ScaledWholeMatchesTheX87) { CheckScaledWhole<long double>(); }
TEST(PowerOfTen, ScaledToWholeMatchesTheX87) { CheckScaledToWhole<long double>(); }
TEST(PowerOfTen, TenthToWholeMatchesTheX87) { CheckTenth<long double>(); }
#else
TEST(PowerOfTen, MatchesTheX87) { GTEST_SKIP() << "long double is not the x87's format on this target"; }
#endif

TEST(PowerOfTen, PowersUpTo27AreExact) {
  // 5^27 is below 2^64: every power up to 10^27, and every product on the
  // way to it, is exact.
  uint64_t five = 1;
  for (int n = 0; n <= 27; ++n, five *= 5) {
    EXPECT_EQ(Hex(TenPower(static_cast<unsigned>(n)).parts), Hex(PartsOfScaled(five, n))) << "10^" << n;
  }
}

}  // namespace
