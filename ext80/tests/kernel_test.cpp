// The kernels' exact values and special cases, and their bits pinned over a
// fixed set of arguments: the same on every machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ext80/kernels.h"

namespace {

constexpr uint64_t kOne = 0x8000000000000000;
constexpr uint64_t kPiSignificand = 0xC90FDAA22168C235;  // pi/4 held, pi/2 rounded

Ext80Parts Parts(uint64_t significand, int biased, bool negative = false) {
  return {significand, static_cast<uint16_t>((negative ? 0x8000 : 0) | biased)};
}

void ExpectBits(Ext80Parts expected, Ext80Parts actual, const char* what) {
  EXPECT_EQ(expected.significand, actual.significand) << what << std::hex << " got " << actual.significand;
  EXPECT_EQ(expected.signAndExponent, actual.signAndExponent) << what << std::hex << " got " << actual.signAndExponent;
}

struct Exact {
  const char* what;
  Ext80Parts (*kernel)(Ext80Parts);
  Ext80Parts argument, expected;
};

TEST(Kernels, ExactValuesAndSpecialCases) {
  const Ext80Parts plusZero = Parts(0, 0), minusZero = Parts(0, 0, true);
  const Ext80Parts one = Parts(kOne, 16383), tinyDenormal = Parts(1, 0), bigDenormal = Parts(0x7FFFFFFFFFFFFFFF, 0);
  const Ext80Parts quarterPi = Parts(kPiSignificand, 16382);
  const Exact cases[] = {
      {"sin +0", SineKernel, plusZero, plusZero},
      {"sin denormal", SineKernel, bigDenormal, bigDenormal},
      {"sin 2^-33", SineKernel, Parts(kOne, 16383 - 33), Parts(kOne, 16383 - 33)},
      {"cos +0", CosineKernel, plusZero, one},
      {"cos denormal", CosineKernel, tinyDenormal, one},
      {"cos 2^-40", CosineKernel, Parts(kOne, 16383 - 40), one},
      {"atan +0", ArcTangentKernel, plusZero, plusZero},
      {"atan -0", ArcTangentKernel, minusZero, minusZero},
      {"atan denormal", ArcTangentKernel, Parts(5, 0, true), Parts(5, 0, true)},
      {"atan 1", ArcTangentKernel, one, quarterPi},
      {"atan -1", ArcTangentKernel, Parts(kOne, 16383, true), Parts(kPiSignificand, 16382, true)},
      {"atan +inf", ArcTangentKernel, Parts(kOne, 0x7FFF), Parts(kPiSignificand, 16383)},
      {"atan -inf", ArcTangentKernel, Parts(kOne, 0x7FFF, true), Parts(kPiSignificand, 16383, true)},
      {"atan 2^65", ArcTangentKernel, Parts(kOne, 16383 + 65), Parts(kPiSignificand, 16383)},
      // pi/2 - 2^-64 is 0.27 of an ulp above ...C234.
      {"atan 2^64", ArcTangentKernel, Parts(kOne, 16383 + 64), Parts(kPiSignificand - 1, 16383)},
      {"atan signalling NaN", ArcTangentKernel, Parts(0x8000000000000001, 0x7FFF, true),
       Parts(0xC000000000000001, 0x7FFF, true)},
      {"atan quiet NaN", ArcTangentKernel, Parts(0xC000000000000123, 0x7FFF), Parts(0xC000000000000123, 0x7FFF)},
      {"ln 1", NaturalLogKernel, one, plusZero},
      {"ln +inf", NaturalLogKernel, Parts(kOne, 0x7FFF), Parts(kOne, 0x7FFF)},
      {"ln 2", NaturalLogKernel, Parts(kOne, 16384), Parts(0xB17217F7D1CF79AC, 16382)},
      {"ln 1/2", NaturalLogKernel, Parts(kOne, 16382), Parts(0xB17217F7D1CF79AC, 16382, true)},
      // ln(1 + 2^-63) = 2^-63 - 2^-127 + ...: just above the value below 2^-63.
      {"ln(1 + 2^-63)", NaturalLogKernel, Parts(kOne + 1, 16383), Parts(0xFFFFFFFFFFFFFFFF, 16383 - 64)},
      // ln(1 - 2^-64) = -(2^-64 + 2^-129 + ...): rounds to -2^-64.
      {"ln(1 - 2^-64)", NaturalLogKernel, Parts(0xFFFFFFFFFFFFFFFF, 16382), Parts(kOne, 16383 - 64, true)},
      {"2^+0", Exp2Kernel, plusZero, one},
      {"2^-0", Exp2Kernel, minusZero, one},
      {"2^denormal", Exp2Kernel, tinyDenormal, one},
      {"2^1", Exp2Kernel, one, Parts(kOne, 16384)},
      {"2^-1", Exp2Kernel, Parts(kOne, 16383, true), Parts(kOne, 16382)},
      {"2^2047", Exp2Kernel, Parts(0xFFE0000000000000, 16383 + 10), Parts(kOne, 16383 + 2047)},
      {"2^-2047", Exp2Kernel, Parts(0xFFE0000000000000, 16383 + 10, true), Parts(kOne, 16383 - 2047)},
      {"2^-1000", Exp2Kernel, Parts(0xFA00000000000000, 16383 + 9, true), Parts(kOne, 16383 - 1000)},
      {"2^(1/2)", Exp2Kernel, Parts(kOne, 16382), Parts(0xB504F333F9DE6484, 16383)},
      {"2^(-1/2)", Exp2Kernel, Parts(kOne, 16382, true), Parts(0xB504F333F9DE6484, 16382)},
  };
  for (const Exact& c : cases) ExpectBits(c.expected, c.kernel(c.argument), c.what);
}

TEST(Kernels, AccuratePathsAgreeOnExactlyRepresentableAnswers) {
  ExpectBits(Parts(0xB17217F7D1CF79AC, 16382), AccurateNaturalLog(Parts(kOne, 16384)), "accurate ln 2");
  ExpectBits(Parts(0xB504F333F9DE6484, 16383), AccurateExp2(Parts(kOne, 16382)), "accurate 2^(1/2)");
  ExpectBits(Parts(kPiSignificand, 16382), AccurateArcTangent(Parts(kOne, 16383)), "accurate atan 1");
}

// A fixed generator of bits, so the arguments are the same everywhere.
uint64_t Next(uint64_t& state) {
  state = state * 6364136223846793005u + 1442695040888963407u;
  uint64_t x = state;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9u;
  return x ^ (x >> 32);
}

// Folds every result's bits into one number.
uint64_t Fold(uint64_t hash, Ext80Parts r) {
  hash = (hash ^ r.significand) * 0x100000001B3u;
  return (hash ^ r.signAndExponent) * 0x100000001B3u;
}

TEST(Kernels, SameBitsEverywhere) {
  uint64_t state = 12, sine = 0, cosine = 0, arcTangent = 0, log = 0, exp2 = 0;
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = Next(state) | kOne;
    // An angle in [2^-40, pi/4): significand below pi/4's at exponent -1.
    int angleExponent = 16382 - static_cast<int>(Next(state) % 40);
    uint64_t angle = angleExponent == 16382 && bits >= kPiSignificand ? bits >> 2 | kOne : bits;
    sine = Fold(sine, SineKernel(Parts(angle, angleExponent)));
    cosine = Fold(cosine, CosineKernel(Parts(angle, angleExponent)));
    int wide = 16383 - 80 + static_cast<int>(Next(state) % 160);
    arcTangent = Fold(arcTangent, ArcTangentKernel(Parts(bits, wide, (i & 1) != 0)));
    log = Fold(log, NaturalLogKernel(Parts(bits, 1 + static_cast<int>(Next(state) % 0x7FFE))));
    int small = 16383 - 70 + static_cast<int>(Next(state) % 81);  // |y| below 2^11
    exp2 = Fold(exp2, Exp2Kernel(Parts(bits, small, (i & 2) != 0)));
  }
  // Recorded on x86-64, where the accuracy test finds these kernels
  // correctly rounded.
  EXPECT_EQ(sine, 17380003324780154376u);
  EXPECT_EQ(cosine, 1773360601602041440u);
  EXPECT_EQ(arcTangent, 17225301813569709660u);
  EXPECT_EQ(log, 2939377398250769668u);
  EXPECT_EQ(exp2, 14924481629114366715u);
}

}  // namespace
