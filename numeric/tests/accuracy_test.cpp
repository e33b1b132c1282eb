// The standard functions against a 113-bit reference: the worst error seen
// on a large sample, in units in the last place of Ext80, printed and held
// to the aim of one unit (correct rounding for the square root).
//
// NUMERAVA_ACCURACY_SAMPLES sets the sample size per function.
#include <gtest/gtest.h>

#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE && defined(NUMERAVA_QUAD_PRECISION)
#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "ext80/tests/values.h"
#include "numeric/standard.h"

namespace {

// Any of the program's places, for calls that are not expected to fault.
constexpr Place kTestPlace = Place::LnLog;

using Quad = __float128;

const Quad kQuarterPiQ = ToQuad(Ext80Of(0xC90FDAA22168C235, -64));

int Samples() {
  const char* text = std::getenv("NUMERAVA_ACCURACY_SAMPLES");
  return text ? std::atoi(text) : 200'000;
}

// The error of `value` in units of the last place of the Ext80 binade of
// `reference`.
double UlpError(Ext80 value, Quad reference) {
  if (reference == 0) return value == 0 ? 0 : HUGE_VAL;
  int e = ilogbq(reference);
  if (e < -16382) e = -16382;  // the denormal range has the smallest unit
  return static_cast<double>(fabsq(ToQuad(value) - reference) / ldexpq(1, e - 63));
}

struct Worst {
  double ulps = 0;
  Ext80 at = 0;
};

// Runs `function` over `Samples()` arguments drawn by `argument`, against
// `reference`, and returns the worst case.
Worst Sweep(const char* name, const std::function<Ext80(std::mt19937_64&)>& argument,
            const std::function<Ext80(Ext80)>& function, const std::function<Quad(Ext80)>& reference) {
  std::mt19937_64 random(2024);
  Worst worst;
  for (int i = 0, n = Samples(); i < n; ++i) {
    Ext80 x = argument(random);
    double error = UlpError(function(x), reference(x));
    if (error > worst.ulps) worst = {error, x};
  }
  std::printf("[ accuracy ] %-11s worst %.3f ulp at %a (%d samples)\n", name, worst.ulps, static_cast<double>(worst.at),
              Samples());
  return worst;
}

// A random Ext80 of full 64-bit significand, magnitude 2^lo to 2^hi, either sign.
Ext80 LogUniform(std::mt19937_64& random, int lo, int hi, bool bothSigns = true) {
  std::uniform_int_distribution<int> exponent(lo, hi - 1);
  Ext80 x = Ext80::FromParts({random() | uint64_t{1} << 63, static_cast<uint16_t>(16383 + exponent(random))});
  return bothSigns && (random() & 1) ? -x : x;
}

// The reduction done independently in 113 bits: fmod is exact, and the
// quotient, below 2^64, is found exactly from the rounded division.
Quad SineOfReduced(Ext80 x, int octantShift) {
  Quad ax = fabsq(ToQuad(x));
  Quad r = fmodq(ax, kQuarterPiQ);
  unsigned octant = (static_cast<unsigned>(fmodq(rintq((ax - r) / kQuarterPiQ), 8)) + octantShift) & 7;
  Quad a = (octant & 1) ? kQuarterPiQ - r : r;
  Quad v = ((octant + 1) & 2) ? cosq(a) : sinq(a);
  if (octant & 4) v = -v;
  return (octantShift == 0 && x < 0) ? -v : v;
}

Ext80 TrigArgument(std::mt19937_64& random) {
  switch (random() % 3) {
    case 0:
      return LogUniform(random, -40, 4);
    case 1:
      return LogUniform(random, -2, 63);
    default: {
      // Next to a multiple of pi/4, where the reduced argument is tiny or
      // near pi/4.
      Ext80 x = Ext80(random() >> 44) * Ext80Of(0xC90FDAA22168C235, -64);
      return (random() & 1) || x == 0 ? NextAwayFromZero(x) : NextTowardZero(x);
    }
  }
}

TEST(Accuracy, SquareRootIsCorrectlyRounded) {
  Worst w = Sweep(
      "square root", [](auto& r) { return Abs(LogUniform(r, -16382, 16383)); },
      [](Ext80 x) { return SquareRoot(x, kTestPlace); }, [](Ext80 x) { return sqrtq(ToQuad(x)); });
  EXPECT_LE(w.ulps, 0.5);
}

TEST(Accuracy, SineAndCosineOfTheReducedArgument) {
  EXPECT_LT(Sweep(
                "sine", TrigArgument, [](Ext80 x) { return Sine(x, kTestPlace); },
                [](Ext80 x) { return SineOfReduced(x, 0); })
                .ulps,
            1.0);
  EXPECT_LT(Sweep(
                "cosine", TrigArgument, [](Ext80 x) { return Cosine(x, kTestPlace); },
                [](Ext80 x) { return SineOfReduced(x, 2); })
                .ulps,
            1.0);
}

TEST(Accuracy, ArcTangent) {
  EXPECT_LT(Sweep(
                "arctangent", [](auto& r) { return LogUniform(r, -70, 70); }, [](Ext80 x) { return ArcTangent(x); },
                [](Ext80 x) { return atanq(ToQuad(x)); })
                .ulps,
            1.0);
}

TEST(Accuracy, NaturalLog) {
  auto argument = [](std::mt19937_64& r) {
    // Half over the whole range, half close to 1 where the result is small.
    return (r() & 1) ? Abs(LogUniform(r, -16382, 16383)) : 1 + LogUniform(r, -64, -1);
  };
  EXPECT_LT(Sweep(
                "natural log", argument, [](Ext80 x) { return NaturalLog(x, kTestPlace); },
                [](Ext80 x) { return logq(ToQuad(x)); })
                .ulps,
            1.0);
}

TEST(Accuracy, ExponentialAsTwoToTheRoundedProduct) {
  const Ext80 log2e = FromQuad(1 / logq(2));
  auto argument = [](std::mt19937_64& r) {
    // Uniform over (-1419.5, 1419.5), or small.
    return (r() & 1) ? Ext80(static_cast<int64_t>(r() >> 1) - (int64_t{1} << 62)) * Ext80Of(2839, -63)
                     : LogUniform(r, -64, 0);
  };
  EXPECT_LT(Sweep(
                "exponential", argument, [](Ext80 t) { return Exponential(t, kTestPlace); },
                [log2e](Ext80 t) { return exp2q(ToQuad(t * log2e)); })
                .ulps,
            1.0);
}

}  // namespace

#endif
