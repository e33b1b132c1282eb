// The scaling on the fields against the same steps on the x87 itself: every
// product and quotient must come out bit for bit the same, at the edges of
// the range too.
#include <gtest/gtest.h>

#include <random>

#include "ext80/tests/values.h"
#include "numtext/power_of_ten.h"
#include "numtext/tests/ext80_hex.h"

#if NUMERAVA_X87_LONG_DOUBLE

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

// The steps of the scaling on the x87, with the same table.
long double X87Steps(long double v, int k) {
  auto power = [](unsigned magnitude) {
    long double p = kSmallTenPowers[magnitude & 7];
    for (unsigned bits = magnitude >> 3, i = 0; bits != 0; bits >>= 1, ++i) {
      if (bits & 1) p = p * FromParts(kTenPowers[i]);
    }
    return p;
  };
  const long double largest = FromParts(kTenPowers[9]);
  if (k > 4096) {
    v = v * largest;
    k -= 4096;
  } else if (k < -4096) {
    v = v / largest;
    k += 4096;
  }
  if (k == 0) return v;
  long double p = power(static_cast<unsigned>(k < 0 ? -k : k));
  return k > 0 ? v * p : v / p;
}

TEST(PowerOfTen, ScalingMatchesTheStepsOnTheX87) {
  std::mt19937_64 random(10);
  for (int i = 0; i < 200000; ++i) {
    // Any finite value, denormals included, and scalings that overflow and
    // underflow as well as the small ones the formatter and scanner mostly use.
    uint16_t field = static_cast<uint16_t>(random() % 32767);
    uint64_t significand = AnySignificand(random);
    if (field == 0) significand >>= 1 + random() % 63;
    Ext80Parts v{significand, static_cast<uint16_t>(field | (random() & 1 ? 0x8000 : 0))};
    int k = static_cast<int>(random() % 16385) - 8192;
    if (i % 2) k /= 64;
    long double expected = X87Steps(FromParts(v), k);
    ASSERT_EQ(Hex(Ext80::FromParts(ScaleSteps({v}, k).parts)), Hex(Ext80::FromParts(PartsOf(expected))))
        << Hex(Ext80::FromParts(v)) << " x 10^" << k;
  }
}

TEST(PowerOfTen, WorkedOutPowersAreThoseOfTheSteps) {
  for (unsigned n = 0; n < kWorkedOutPowers; ++n) {
    EXPECT_EQ(kFirstTenPowers[n].parts, PowerSteps(n).parts) << n;
    EXPECT_EQ(kFirstTenPowers[n].parts, PartsOf(X87Steps(1, static_cast<int>(n)))) << n;
  }
}

}  // namespace

#endif
