// The kernels' exact values and special cases, and their bits pinned over a
// fixed set of arguments: the same on every machine.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "ext80/fixed_point.h"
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

// The kernels' shifts on 64-bit halves (WebAssembly's) against the
// compiler's own, by every count, across both halves and the words' edges.
TEST(Kernels, WideShiftsByEveryCount) {
  using fixed_point::u128;
  const u128 values[] = {1, ~u128{0}, u128{0x8000000000000001} << 64 | 0x8000000000000001,
                         u128{0x0123456789ABCDEF} << 64 | 0xFEDCBA9876543210, ~u128{0} >> 1};
  for (u128 v : values) {
    for (int n = 0; n < 128; ++n) {
      EXPECT_TRUE(fixed_point::ShiftLeft128(v, n) == v << n) << n;
      EXPECT_TRUE(fixed_point::ShiftRight128(v, n) == v >> n) << n;
    }
  }
}

// The full product in 32-bit pieces (WebAssembly's) against the compiler's
// own: the largest factors, whose partial sums come nearest to overflowing,
// and factors with one half zero or all ones.
TEST(Kernels, WideProductIsExact) {
  using fixed_point::u128;
  const uint64_t factors[] = {0,
                              1,
                              0xFFFFFFFF,
                              0x100000000,
                              0xFFFFFFFF00000000,
                              0xFFFFFFFFFFFFFFFF,
                              0x8000000000000001,
                              0xC90FDAA22168C235,
                              0x00000001FFFFFFFF};
  for (uint64_t a : factors) {
    for (uint64_t b : factors) {
      EXPECT_TRUE(WideProduct(a, b) == static_cast<u128>(a) * b) << std::hex << a << " x " << b;
    }
  }
}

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

// What a caller past the kernels' ranges gets: what the arithmetic would
// give, the same in either build, and never an undefined shift.
TEST(Kernels, NaNsInfinitiesAndUnsupportedEncodings) {
  const Ext80Parts defaultNaN = Parts(0xC000000000000000, 0x7FFF, true);
  const Ext80Parts quietNaN = Parts(0xC000000000000123, 0x7FFF),
                   signallingNaN = Parts(0x8000000000000123, 0x7FFF, true);
  const Ext80Parts signallingQuieted = Parts(0xC000000000000123, 0x7FFF, true);
  const Ext80Parts infinity = Parts(kOne, 0x7FFF), minusInfinity = Parts(kOne, 0x7FFF, true);
  const Ext80Parts unnormal = Parts(0x4000000000000000, 16383), pseudoInfinity = Parts(0, 0x7FFF);
  const Ext80Parts pseudoNaN = Parts(0x4000000000000001, 0x7FFF), pseudoZero = Parts(0, 16383);
  const Ext80Parts pseudoDenormal = Parts(kOne | 5, 0), asNormal = Parts(kOne | 5, 1);
  const Exact cases[] = {
      {"sin quiet NaN", SineKernel, quietNaN, quietNaN},
      {"sin signalling NaN", SineKernel, signallingNaN, signallingQuieted},
      {"sin inf", SineKernel, infinity, defaultNaN},
      {"sin unnormal", SineKernel, unnormal, defaultNaN},
      {"sin pseudo-denormal", SineKernel, pseudoDenormal, asNormal},
      {"cos quiet NaN", CosineKernel, quietNaN, quietNaN},
      {"cos -inf", CosineKernel, minusInfinity, defaultNaN},
      {"cos pseudo-infinity", CosineKernel, pseudoInfinity, defaultNaN},
      {"atan pseudo-NaN", ArcTangentKernel, pseudoNaN, defaultNaN},
      {"atan unnormal", ArcTangentKernel, unnormal, defaultNaN},
      {"atan pseudo-denormal", ArcTangentKernel, pseudoDenormal, asNormal},
      {"ln pseudo-zero", NaturalLogKernel, pseudoZero, defaultNaN},
      {"ln pseudo-infinity", NaturalLogKernel, pseudoInfinity, defaultNaN},
      {"ln -NaN", NaturalLogKernel, signallingNaN, signallingQuieted},
      {"2^NaN", Exp2Kernel, quietNaN, quietNaN},
      {"2^signalling NaN", Exp2Kernel, signallingNaN, signallingQuieted},
      {"2^inf", Exp2Kernel, infinity, infinity},
      {"2^-inf", Exp2Kernel, minusInfinity, Parts(0, 0)},
      {"2^pseudo-zero", Exp2Kernel, pseudoZero, defaultNaN},
      {"2^pseudo-infinity", Exp2Kernel, pseudoInfinity, defaultNaN},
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

// Integer arithmetic only: not even the inexact flag goes up.
TEST(Kernels, SameBitsEverywhereAndNoFlag) {
  std::feclearexcept(FE_ALL_EXCEPT);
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
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  // Recorded on x86-64, where the accuracy test finds these kernels
  // correctly rounded.
  EXPECT_EQ(sine, 17380003324780154376u);
  EXPECT_EQ(cosine, 1773360601602041440u);
  EXPECT_EQ(arcTangent, 17225301813569709660u);
  EXPECT_EQ(log, 2939377398250769668u);
  EXPECT_EQ(exp2, 14924481629114366715u);
}

// The combined kernels that the reduced sine, cosine and tangent call are
// each of the two, bit for bit: over the angles a reduction hands it (whole multiples of
// 2^-64 up to pi/4, any value below) and the edges of its own fast range.
TEST(Kernels, TheCombinedSineAndCosineAreTheTwo) {
  std::vector<Ext80Parts> angles = {Parts(0, 0),         Parts(1, 0),           Parts(kOne, 16383 - 9),
                                    Parts(kOne - 1, 16383 - 10), Parts(~0ull, 16383 - 10), Parts(kPiSignificand, 16382),
                                    Parts(kPiSignificand - 1, 16382), Parts(kOne, 16383 - 64), Parts(kOne, 16383 - 33)};
  uint64_t state = 37;
  for (int i = 0; i < 400000; ++i) {
    uint64_t bits = Next(state) | kOne;
    int exponent = 16382 - static_cast<int>(Next(state) % (i % 4 == 0 ? 70 : 10));
    // Within [0, pi/4]: one above it at the top binade is taken a binade lower.
    angles.push_back(exponent == 16382 && bits > kPiSignificand ? Parts(bits, 16381) : Parts(bits, exponent));
    // A reduced angle: its value a whole multiple of 2^-64.
    uint64_t multiple = Next(state) % kPiSignificand;
    if (multiple != 0) {
      int lead = std::countl_zero(multiple);
      angles.push_back(Parts(multiple << lead, 16382 - lead));
    }
  }
  for (Ext80Parts a : angles) {
    Ext80Parts sine = SineOrCosineKernel(a, false), cosine = SineOrCosineKernel(a, true);
    Ext80Parts s = SineKernel(a), c = CosineKernel(a), bothSine{}, bothCosine{};
    SineAndCosineKernels(a, bothSine, bothCosine);
    ASSERT_TRUE(bothSine.significand == s.significand && bothSine.signAndExponent == s.signAndExponent &&
                bothCosine.significand == c.significand && bothCosine.signAndExponent == c.signAndExponent)
        << std::hex << "both " << a.significand << " " << a.signAndExponent;
    ASSERT_TRUE(sine.significand == s.significand && sine.signAndExponent == s.signAndExponent)
        << std::hex << "sin " << a.significand << " " << a.signAndExponent;
    ASSERT_TRUE(cosine.significand == c.significand && cosine.signAndExponent == c.signAndExponent)
        << std::hex << "cos " << a.significand << " " << a.signAndExponent;
  }
}

// Arguments whose results lie so near a rounding midpoint that quad
// precision cannot tell the side; bc -l, at 100 digits, can.
struct HardCase {
  const char* bcValue;  // of x, in bc -l
  Ext80Parts (*kernel)(Ext80Parts);
  Ext80Parts x;
};

const HardCase kHardCases[] = {
    // ln(1 + k 2^-63) = k 2^-63 - k^2 2^-127 + k^3 2^-190/3: k^2 2^-127 is an
    // odd number of half ulps for k = 2^q o, o odd in [2^q, 2^(q+1)); below
    // 1, ln(1 - k 2^-64) likewise for o in [2^(q-1), 2^q).
    {"l(x)", NaturalLogKernel, Parts(kOne + 6, 16383)},
    {"l(x)", NaturalLogKernel, Parts(kOne + 20, 16383)},
    {"l(x)", NaturalLogKernel, Parts(kOne + 28, 16383)},
    {"l(x)", NaturalLogKernel, Parts(kOne + 72, 16383)},
    {"l(x)", NaturalLogKernel, Parts(kOne + 120, 16383)},
    {"l(x)", NaturalLogKernel, Parts(0 - 2ull, 16382)},
    {"l(x)", NaturalLogKernel, Parts(0 - 12ull, 16382)},
    {"l(x)", NaturalLogKernel, Parts(0 - 40ull, 16382)},
    {"l(x)", NaturalLogKernel, Parts(0 - 56ull, 16382)},
    {"l(x)", NaturalLogKernel, Parts(kOne + 1, 16383)},
    // cos 2^-32 = 1 - 2^-65 + 2^-130/24: just above the midpoint below 1.
    {"c(x)", CosineKernel, Parts(kOne, 16383 - 32)},
    {"c(x)", CosineKernel, Parts(0xB504F333F9DE6484, 16383 - 32)},
    {"s(x)", SineKernel, Parts(kOne, 16383 - 32)},
    {"a(x)", ArcTangentKernel, Parts(kOne, 16383 - 32)},
    {"a(x)", ArcTangentKernel, Parts(kOne, 16383 + 64)},
    {"a(x)", ArcTangentKernel, Parts(0xFFFFFFFFFFFFFFFF, 16383 + 64)},
    {"e(x*l(2))", Exp2Kernel, Parts(kOne, 16383 - 65)},
    {"e(x*l(2))", Exp2Kernel, Parts(kOne, 16383 - 65, true)},
    {"e(x*l(2))", Exp2Kernel, Parts(0xFFFFFFFFFFFFFFFF, 16383 - 64, true)},
};

// How far inside its rounding interval each result lies, in ulps (half an
// ulp at most; negative when wrongly rounded), by bc.
std::vector<double> Margins() {
  char path[] = "/tmp/numerava_kernels_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  std::string script =
      "scale=100\n"
      "define abs(x) { if (x < 0) return (-x); return (x); }\n"
      "define p2(n) { if (n < 0) return (1 / 2^(-n)); return (2^n); }\n";
  for (const HardCase& c : kHardCases) {
    Ext80Parts r = c.kernel(c.x);
    int xe = (c.x.signAndExponent & 0x7FFF) - 16383 - 63, re = (r.signAndExponent & 0x7FFF) - 16383 - 63;
    script += "x = " + std::string((c.x.signAndExponent & 0x8000) ? "-" : "") + std::to_string(c.x.significand) +
              " * p2(" + std::to_string(xe) + ")\n";
    script += "t = abs(" + std::string(c.bcValue) + ") * p2(" + std::to_string(-re) + ")\n";
    script += "d = t - " + std::to_string(r.significand) + "\nh = 0.5\n";
    script += "if (t < 2^63) h = 0.25\nh - abs(d)\n";
  }
  script += "quit\n";
  bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  close(fd);
  std::vector<double> margins;
  if (written) {
    // bc's own complaints go to the test's output; a run that fails gives
    // no margins at all.
    std::string command = std::string("BC_LINE_LENGTH=0 bc -lq ") + path;
    if (FILE* bc = popen(command.c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, bc) != nullptr) margins.push_back(std::strtod(line, nullptr));
      if (pclose(bc) != 0) margins.clear();
    }
  }
  unlink(path);
  return margins;
}

TEST(Kernels, HardCasesRoundCorrectlyByBc) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "WebAssembly under Node starts no process: bc cannot be run";
#endif
  if (std::system("command -v bc >/dev/null 2>&1") != 0) GTEST_SKIP() << "bc is not installed";
  std::vector<double> margins = Margins();
  constexpr size_t kCount = sizeof kHardCases / sizeof kHardCases[0];
  ASSERT_EQ(margins.size(), kCount) << "bc gave no margin for every hard case: its script or its run failed";
  for (size_t i = 0; i < kCount; ++i) {
    std::printf("hard case %2zu, %-9s margin %.3g ulp\n", i, kHardCases[i].bcValue, margins[i]);
    EXPECT_GT(margins[i], 0) << "hard case " << i << ": " << kHardCases[i].bcValue;
  }
}

}  // namespace
