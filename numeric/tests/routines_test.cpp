// The routines: their exact results and fixed points, the mended arccosine,
// and every fault of the failure table with its number and the step that
// raised it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ext80/tests/literal.h"
#include "numeric/real6.h"
#include "numeric/routines.h"
#include "numeric/tests/fault_check.h"

namespace {

// Checks the inverse sine and cosine, tangent, power and logarithm routines by exact bytes, by
// tolerance and by the faults they raise. Arguments and results of the trigonometric routines pass
// through Real6, so R6 rounds a value to 40 bits before the routine sees it, and some cases depend
// on that rounding. The power and logarithm routines take Ext80 directly. Calls that should fault
// are wrapped in functions and run under RunToEnd, which yields the exit code and message to
// compare; the last test uses the same route to show that valid calls leave no fault flag set.
Real6 R6(Ext80 v) { return Ext80ToReal6(v, kTestPlace); }

// One unit above 1 is 2^-39, about 1.8e-12. An excess of 1e-13 is under half of that and rounds
// back to 1, while the 1e-12 in the fault table is just over half and rounds up out of range. The
// results pi/6, pi/3 and 2 pi/3 share their fraction bytes, since doubling changes the exponent
// byte alone.
TEST(Routines, RealResultsByTheirBytes) {
  struct {
    const char* what;
    Real6 got, expected;
  } cases[] = {
      {"arcsin 1", ArcSineOf(R6(1)), HalfPi6},
      {"arcsin -1", ArcSineOf(R6(-1)), MinusHalfPi6},
      {"arcsin 1.0000000000001 is held as 1", ArcSineOf(R6(1.0000000000001_ext80)), HalfPi6},
      {"arcsin 0.5 is pi/6", ArcSineOf(R6(0.5L)), {{0x80, 0x6C, 0xC1, 0x91, 0x0A, 0x06}}},
      {"arcsin -0.5", ArcSineOf(R6(-0.5L)), {{0x80, 0x6C, 0xC1, 0x91, 0x0A, 0x86}}},
      {"arcsin 0", ArcSineOf(R6(0)), {}},
      {"arccos 0.5 is pi/3", ArcCosineOf(R6(0.5L)), {{0x81, 0x6C, 0xC1, 0x91, 0x0A, 0x06}}},
      {"arccos 0", ArcCosineOf(R6(0)), HalfPi6},
      {"arccos 1", ArcCosineOf(R6(1)), {}},
      {"arccos -0.5 is 2 pi/3", ArcCosineOf(R6(-0.5L)), {{0x82, 0x6C, 0xC1, 0x91, 0x0A, 0x06}}},
      {"arccos -1 is pi", ArcCosineOf(R6(-1)), {{0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49}}},
      {"tan 0", TangentOf(R6(0)), {}},
      {"tan -0 is a plain zero", TangentOf({{0, 0, 0, 0, 0, 0x80}}), {}},
      {"log10 1000 is exactly 3", Log10Of(1000), R6(3)},
      {"log10 1", Log10Of(1), {}},
      {"log10 0.001", Log10Of(0.001_ext80), R6(-3)},
      {"log2 8 is exactly 3", LogBaseOf(2, 8), R6(3)},
      {"log3 1", LogBaseOf(3, 1), {}},
      {"log0.5 1", LogBaseOf(0.5L, 1), {}},
      {"log10 1e100", LogBaseOf(10, 1e100_ext80), R6(100)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(Routines, ArcCosineLiesFromZeroToPi) {
  // The mended arccosine: below zero pi carries the arctangent into the
  // upper half, so arccos(-v) = pi - arccos(v), to the Real6's 40 bits.
  for (Ext80 v = 1.0L / 64; v < 1; v += 1.0L / 64) {
    // Multiples of 1/64 fit in 40 bits, so R6 passes v and -v on exactly and the two results
    // belong to truly opposite arguments.
    Ext80 upper = Real6ToExt80(ArcCosineOf(R6(-v)));
    Ext80 lower = Real6ToExt80(ArcCosineOf(R6(v)));
    EXPECT_GT(upper, 1.5707963_ext80) << static_cast<double>(v);
    EXPECT_LT(upper, 3.1415927_ext80) << static_cast<double>(v);
    // Rounding to 40 bits costs up to 1.8e-12 for a result between 2 and 4 and 0.9e-12 for one
    // between 1 and 2, so the sum needs more room than a single result.
    EXPECT_NEAR(static_cast<double>(upper + lower), M_PI, 4e-12) << static_cast<double>(v);
    EXPECT_NEAR(static_cast<double>(lower), std::acos(static_cast<double>(v)), 2e-12);
  }
  EXPECT_NEAR(static_cast<double>(Real6ToExt80(ArcCosineOf(R6(-0.5L)))), 2.09439510239463, 5e-15);
  // Neighbouring reals here are 3.6e-12 apart, so 5e-15 admits just one stored value. It lies
  // about 1.5e-12 below the true pi, which is why the literal differs from M_PI.
  EXPECT_NEAR(static_cast<double>(Real6ToExt80(ArcCosineOf(R6(-1)))), 3.14159265358830, 5e-15);
}

TEST(Routines, TangentNearHalfPiIsLargeButFinite) {
  // HalfPi6 is about 7.44e-13 short of pi/2, and the tangent there is close to the reciprocal of
  // that gap, about 1.3434e12.
  Ext80 t = Real6ToExt80(TangentOf(HalfPi6));
  EXPECT_GT(t, 1.3433e12L);
  EXPECT_LT(t, 1.3435e12L);
  EXPECT_LT(Real6ToExt80(TangentOf(MinusHalfPi6)), -1.3433e12L);
  // Just above pi/2 the sign turns.
  Real6 above = HalfPi6;
  // Adds one unit of 2^-39 by raising the lowest fraction byte from 0x21 to 0x22, with no carry.
  // The angle is then about 1.07e-12 past pi/2, so the tangent is near -9.3e11.
  ++above.bytes[1];
  EXPECT_LT(Real6ToExt80(TangentOf(above)), -1e11L);
  EXPECT_NEAR(static_cast<double>(Real6ToExt80(TangentOf(R6(0.5L)))), std::tan(0.5), 1e-12);
}

TEST(Routines, PowerOf) {
  Ext80 p = PowerOf(10, 616);
  // 1e616 is far beyond the range of double, so the ratio is formed in Ext80 and only then cast.
  EXPECT_NEAR(static_cast<double>(p / 1e616_ext80), 1, 1e-15);
  EXPECT_NEAR(static_cast<double>(PowerOf(0.1_ext80, 616) * 1e616_ext80), 1, 1e-15);
  EXPECT_EQ(PowerOf(1, 1e4000_ext80), 1);  // ln 1 = +0, so t = 0 and e^0 = 1
  EXPECT_EQ(PowerOf(1, -5), 1);
  EXPECT_EQ(PowerOf(7, 0), 1);
  // Doubles next to 1024 are at least 1.1e-13 away, so this tolerance demands that the cast result
  // be exactly 1024.
  EXPECT_NEAR(static_cast<double>(PowerOf(2, 10)), 1024, 1e-15);
  EXPECT_NEAR(static_cast<double>(PowerOf(2, 0.5L)), M_SQRT2, 1e-15);
}

// Every fault of the failure table: the number, the place in routines.cpp,
// and the text of the step there.
TEST(Routines, EachFaultWithItsNumberAndStep) {
  // The calls are stored as functions because a fault must occur inside RunToEnd, not while the
  // table is built. The power limit lies between exponents 616 and 617: 616 x ln 10 is about
  // 1418.4 and 617 x ln 10 about 1420.7, with the exponential stopping near 1419.57. For base 1
  // the divisor ln 1 is 0, so a non-zero numerator gives 200 and 0 / 0 gives 207.
  struct {
    const char* what;
    std::function<void()> call;
    int number;
    Place step;  // where the fault is reported
  } cases[] = {
      {"tan 2^63", [] { TangentOf(R6(0x1p63L)); }, 207, Place::TangentCosine},
      {"tan 1e19", [] { TangentOf(R6(1e19L)); }, 207, Place::TangentCosine},
      {"tan -1e19", [] { TangentOf(R6(-1e19L)); }, 207, Place::TangentCosine},
      {"arcsin 1.000000000001", [] { ArcSineOf(R6(1.000000000001_ext80)); }, 207, Place::ArcSineRoot},
      {"arcsin -1.5", [] { ArcSineOf(R6(-1.5L)); }, 207, Place::ArcSineRoot},
      {"arccos 1 + 2^-39", [] { ArcCosineOf(R6(1 + 0x1p-39L)); }, 207, Place::ArcCosineRoot},
      {"arccos -2", [] { ArcCosineOf(R6(-2)); }, 207, Place::ArcCosineRoot},
      {"power, base 0", [] { PowerOf(0, 2); }, 207, Place::PowerLogOfBase},
      {"power, base 0, exponent 0", [] { PowerOf(0, 0); }, 207, Place::PowerLogOfBase},
      {"power, base -2", [] { PowerOf(-2, 2); }, 207, Place::PowerLogOfBase},
      {"power 10^617", [] { PowerOf(10, 617); }, 207, Place::PowerExponential},
      {"power 0.1^617", [] { PowerOf(0.1_ext80, 617); }, 207, Place::PowerExponential},
      {"power 10^-617", [] { PowerOf(10, -617); }, 207, Place::PowerExponential},
      {"power 10^1e4931, abs(t) below 4.1e4931", [] { PowerOf(10, 1e4931_ext80); }, 207, Place::PowerExponential},
      {"power 10^2e4931, abs(t) above 4.1e4931", [] { PowerOf(10, 2e4931_ext80); }, 205, Place::PowerExponential},
      {"power 10^1e4932, the product overflows", [] { PowerOf(10, 1e4932_ext80); }, 205, Place::PowerProduct},
      {"power 0.1^1e4932", [] { PowerOf(0.1_ext80, 1e4932_ext80); }, 205, Place::PowerProduct},
      {"log10 0", [] { Log10Of(0); }, 207, Place::Log10Log},
      {"log10 -5", [] { Log10Of(-5); }, 207, Place::Log10Log},
      {"log base 0", [] { LogBaseOf(0, 5); }, 207, Place::LogBaseLog},
      {"log base 0 of 0: the base first", [] { LogBaseOf(0, 0); }, 207, Place::LogBaseLog},
      {"log base -3 of -1", [] { LogBaseOf(-3, -1); }, 207, Place::LogBaseLog},
      {"log base 2 of 0", [] { LogBaseOf(2, 0); }, 207, Place::LogNumberLog},
      {"log base 1 of 0: the number before the division", [] { LogBaseOf(1, 0); }, 207, Place::LogNumberLog},
      {"log base 1 of 5", [] { LogBaseOf(1, 5); }, 200, Place::LogQuotient},
      {"log base 1 of 0.5", [] { LogBaseOf(1, 0.5L); }, 200, Place::LogQuotient},
      {"log base 1 of 1", [] { LogBaseOf(1, 1); }, 207, Place::LogQuotient},
  };
  for (const auto& c : cases) {
    Ended end = RunToEnd(c.call);
    EXPECT_EQ(end.code, c.number) << c.what;
    // Most rows share number 207, so the place in the message is what shows which step failed, and
    // in the logarithm rows that the base is examined before the number and both before the
    // division.
    EXPECT_EQ(end.output, ErrorAt(static_cast<uint8_t>(c.number), c.step)) << c.what;
  }
}

TEST(Routines, LeaveNoFlagBehind) {
  Ended end = RunToEnd([] {
    TangentOf(HalfPi6);
    ArcSineOf(R6(0.999999_ext80));
    ArcCosineOf(R6(-0.999999_ext80));
    // The exponent 616 is the last whole one that base 10 allows in either direction; -617 is in
    // the fault table.
    PowerOf(10, -616);
    PowerOf(3.5L, 1e-4000_ext80);
    Log10Of(1e-4950_ext80);  // a denormal
    LogBaseOf(1e4900_ext80, 1e-4900_ext80);
    // Turns a flag still set by the calls above into a fault, which would end the run with a code
    // other than -1.
    CheckFpu(kTestPlace);
  });
  EXPECT_EQ(end.code, -1) << end.output;
}

}  // namespace
