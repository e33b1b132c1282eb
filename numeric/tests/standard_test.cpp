// The standard functions' fixed points: their exact values, their limits and
// faults (reported at the place of the call), the reduction of sine and
// cosine, and the integer and fractional parts.
#include <gtest/gtest.h>
#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE && defined(NUMERAVA_QUAD_PRECISION)
#include <quadmath.h>
#endif

#include <cmath>
#include <functional>
#include <limits>

#include "ext80/tests/literal.h"
#include "ext80/tests/values.h"
#include "numeric/standard.h"
#include "numeric/tests/fault_check.h"

namespace {

// The significand has its top bit set and is scaled by 2^-64, which gives about 0.7854. It is pi/4
// rounded up to 64 bits, so the expected angles and reductions below follow this value and not the
// true pi/4.
constexpr Ext80 kQuarterPi = Ext80Of(0xC90FDAA22168C235, -64);
constexpr Ext80 kInfinity = std::numeric_limits<Ext80>::infinity();
constexpr Ext80 kLargest = std::numeric_limits<Ext80>::max();

// Equality alone takes -0 and +0 for the same, so the sign is compared as well. A NaN equals
// nothing, itself included, so a NaN result fails the check.
bool SameBits(Ext80 a, Ext80 b) { return a == b && SignBit(a) == SignBit(b); }

TEST(StandardFunctions, ExactValues) {
  struct {
    const char* what;
    Ext80 got, expected;
  } cases[] = {
      {"sqrt(-0) is -0", SquareRoot(-0.0L, kTestPlace), -0.0L},
      {"sqrt(0)", SquareRoot(0.0L, kTestPlace), 0.0L},
      {"sqrt(2^-16444)", SquareRoot(0x1p-16444_ext80, kTestPlace), 0x1p-8222_ext80},
      {"sqrt(9)", SquareRoot(9, kTestPlace), 3},
      {"sqrt(inf)", SquareRoot(kInfinity, kTestPlace), kInfinity},
      {"sin(0)", Sine(0.0L, kTestPlace), 0.0L},
      {"sin(-0)", Sine(-0.0L, kTestPlace), -0.0L},
      {"cos(0) is exactly 1", Cosine(0.0L, kTestPlace), 1},
      {"cos(-0)", Cosine(-0.0L, kTestPlace), 1},
      {"atan(0)", ArcTangent(0.0L), 0.0L},
      {"atan(-0)", ArcTangent(-0.0L), -0.0L},
      {"atan(1) is pi/4 as held", ArcTangent(1), kQuarterPi},
      {"atan(-1)", ArcTangent(-1), -kQuarterPi},
      {"atan(inf)", ArcTangent(kInfinity), 2 * kQuarterPi},
      {"atan(-largest)", ArcTangent(-kLargest), -2 * kQuarterPi},
      {"ln 1 is +0", NaturalLog(1, kTestPlace), 0.0L},
      {"ln e^0", NaturalLog(Exponential(0, kTestPlace), kTestPlace), 0.0L},
      {"e^0 is exactly 1", Exponential(0, kTestPlace), 1},
      {"e^-0", Exponential(-0.0L, kTestPlace), 1},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameBits(c.got, c.expected)) << c.what << ": " << static_cast<double>(c.got);
  }
}

TEST(StandardFunctions, SineAndCosineAreReducedByPiOverFourAsHeld) {
  // Whole multiples of the held pi/4 reduce to nothing: the values of 0 and
  // pi/2, not the true sine and cosine there (sin of 4 x pi/4 is about -1e-19).
  struct {
    const char* what;
    Ext80 got, expected;
  } cases[] = {
      {"sin 2 pi/4", Sine(2 * kQuarterPi, kTestPlace), 1},
      {"sin 4 pi/4", Sine(4 * kQuarterPi, kTestPlace), -0.0L},
      {"sin -4 pi/4", Sine(-4 * kQuarterPi, kTestPlace), 0.0L},
      {"sin 8 pi/4", Sine(8 * kQuarterPi, kTestPlace), 0.0L},
      {"cos 2 pi/4", Cosine(2 * kQuarterPi, kTestPlace), -0.0L},
      {"cos 4 pi/4", Cosine(4 * kQuarterPi, kTestPlace), -1},
      {"cos -8 pi/4", Cosine(-8 * kQuarterPi, kTestPlace), 1},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameBits(c.got, c.expected)) << c.what << ": " << static_cast<double>(c.got);
  }
  // Sine is odd, cosine even, in every octant.
  for (Ext80 x : {0.3_ext80, 1.1_ext80, 2.0_ext80, 3.0_ext80, 3.5_ext80, 4.4_ext80, 5.2_ext80, 6.0_ext80, 1e6_ext80,
                  0x1.fffffffffffffffep62_ext80}) {
    EXPECT_EQ(Sine(-x, kTestPlace), -Sine(x, kTestPlace)) << static_cast<double>(x);
    EXPECT_EQ(Cosine(-x, kTestPlace), Cosine(x, kTestPlace)) << static_cast<double>(x);
  }
#if NUMERAVA_X87_LONG_DOUBLE && defined(NUMERAVA_QUAD_PRECISION)
  // Against a reduction in 113 bits. The true pi would differ: at 2^62 the
  // held pi/4 is 5.9e18 times about 1.25e-20 too large, 0.07 in the angle.
  __float128 q = ToQuad(kQuarterPi);
  __float128 r = fmodq(ToQuad(Ext80Of(1, 62)), q);
  unsigned octant = static_cast<unsigned>(fmodq(rintq((ToQuad(Ext80Of(1, 62)) - r) / q), 8));
  __float128 a = (octant & 1) ? q - r : r;
  __float128 s = ((octant + 1) & 2) ? cosq(a) : sinq(a);
  if (octant & 4) s = -s;
  EXPECT_NEAR(static_cast<double>(Sine(0x1p62L, kTestPlace)), static_cast<double>(s), 1e-18);
#endif
  EXPECT_GT(std::abs(static_cast<double>(Sine(0x1p62L, kTestPlace)) - std::sin(0x1p62)), 0.01);
}

TEST(StandardFunctions, LimitsThatStillGiveAValue) {
  Ended end = RunToEnd([] {
    Opaque(Sine(0x1.fffffffffffffffep62_ext80, kTestPlace));  // just below 2^63
    Opaque(Cosine(-0x1.fffffffffffffffep62_ext80, kTestPlace));
    Opaque(ArcTangent(kLargest));
    Opaque(NaturalLog(std::numeric_limits<Ext80>::denorm_min(), kTestPlace));
    Opaque(NaturalLog(kLargest, kTestPlace));
    Opaque(Exponential(-1419.5L, kTestPlace));
    Opaque(SquareRoot(kLargest, kTestPlace));
    Opaque(Exponential(1e-4940_ext80, kTestPlace));
    CheckFpu(kTestPlace);  // no flag left behind by any of them
  });
  EXPECT_EQ(end.code, -1) << end.output;
}

TEST(StandardFunctions, ExponentialStopsAtTwoToThe2048) {
  // The largest t whose y = t x log2 e rounds below 2048, and the next one up.
  const Ext80 log2e = Ext80Of(0xB8AA3B295C17F0BC, -63);
  Ext80 last = 2048 / log2e;
  while (last * log2e >= 2048) last = NextTowardZero(last);
  while (NextAwayFromZero(last) * log2e < 2048) last = NextAwayFromZero(last);
  Ext80 first = NextAwayFromZero(last);
  EXPECT_NEAR(static_cast<double>(first), 1419.5654, 1e-4);
  Ext80 top = Exponential(last, kTestPlace);
  EXPECT_GT(top, 3.23e616_ext80);
  EXPECT_LT(top, 3.24e616_ext80);
  EXPECT_GT(Exponential(-last, kTestPlace), 3.08e-617_ext80);
  EXPECT_LT(Exponential(-last, kTestPlace), 3.10e-617_ext80);
  for (Ext80 beyond : {first, -first}) {
    Ended end = RunToEnd([&] { Exponential(beyond, Place::PowerExponential); });
    EXPECT_EQ(end.output, ErrorAt(207, Place::PowerExponential)) << static_cast<double>(beyond);
  }
}

TEST(StandardFunctions, FaultsAreReportedWhereTheFunctionIsCalled) {
  struct {
    const char* what;
    std::function<Ext80(Place)> call;
    int number;
  } cases[] = {
      {"sqrt(-1)", [](Place h) { return SquareRoot(-1, h); }, 207},
      {"sqrt(-denormal)", [](Place h) { return SquareRoot(-0x1p-16440_ext80, h); }, 207},
      {"sqrt(-inf)", [](Place h) { return SquareRoot(-kInfinity, h); }, 207},
      {"sin(2^63)", [](Place h) { return Sine(0x1p63L, h); }, 207},
      {"sin(-2^63)", [](Place h) { return Sine(-0x1p63L, h); }, 207},
      {"sin(inf)", [](Place h) { return Sine(kInfinity, h); }, 207},
      {"cos(2^63)", [](Place h) { return Cosine(0x1p63L, h); }, 207},
      {"cos(-1e19)", [](Place h) { return Cosine(-1e19L, h); }, 207},
      {"ln 0", [](Place h) { return NaturalLog(0.0L, h); }, 207},
      {"ln -0", [](Place h) { return NaturalLog(-0.0L, h); }, 207},
      {"ln -1", [](Place h) { return NaturalLog(-1, h); }, 207},
      {"ln -inf", [](Place h) { return NaturalLog(-kInfinity, h); }, 207},
      {"e^1419.5655", [](Place h) { return Exponential(1419.5655_ext80, h); }, 207},
      {"e^-1419.5655", [](Place h) { return Exponential(-1419.5655_ext80, h); }, 207},
      {"e^4.0e4931, abs(y) below 2^16383", [](Place h) { return Exponential(4.0e4931_ext80, h); }, 207},
      {"e^-4.0e4931", [](Place h) { return Exponential(-4.0e4931_ext80, h); }, 207},
      {"e^4.2e4931, 2 x abs(y) overflows", [](Place h) { return Exponential(4.2e4931_ext80, h); }, 205},
      {"e^-4.2e4931", [](Place h) { return Exponential(-4.2e4931_ext80, h); }, 205},
      {"e^1e4932, the product overflows", [](Place h) { return Exponential(1e4932_ext80, h); }, 205},
      {"e^-largest", [](Place h) { return Exponential(-kLargest, h); }, 205},
      {"e^inf", [](Place h) { return Exponential(kInfinity, h); }, 205},
  };
  // Any place the caller names is the one reported.
  for (const auto& c : cases) {
    for (Place place : {Place::LnLog, Place::TangentSine}) {
      Ended end = RunToEnd([&] { c.call(place); });
      EXPECT_EQ(end.code, c.number) << c.what;
      EXPECT_EQ(end.output, ErrorAt(static_cast<uint8_t>(c.number), place)) << c.what;
    }
  }
  // On the answer road the same report comes back, and the function returns
  // at once with the stand-in, not what a kernel would make of the argument.
  for (const auto& c : cases) {
    AnswerRun run;
    Ext80 value = c.call(Place::TangentSine);
    EXPECT_EQ(run.Report().number, c.number) << c.what;
    EXPECT_EQ(run.Report().place, PlaceOf(Place::TangentSine)) << c.what;
    EXPECT_TRUE(IsNaN(value)) << c.what << ": " << static_cast<double>(value);
    EXPECT_EQ(RaisedFaultFlags(), 0u) << c.what;
  }
}

TEST(StandardFunctions, NoKernelRunsAfterTheAnswerRoadsFirstError) {
  // A stand-in handed on (the root of arcsine(2) into the arctangent, the
  // logarithm of a power's base of 0 into the exponential) reaches no kernel.
  AnswerRun run;
  NaturalLog(0.0L, Place::PowerLogOfBase);
  for (Ext80 value : {ArcTangent(0.5L), Exponential(1, kTestPlace), NaturalLog(2, kTestPlace), Sine(1, kTestPlace),
                      Cosine(1, kTestPlace)}) {
    EXPECT_TRUE(IsNaN(value)) << static_cast<double>(value);
  }
  EXPECT_EQ(run.Report().place, PlaceOf(Place::PowerLogOfBase));
}

TEST(StandardFunctions, AFlagRaisedBeforeTheCallSurvivesIt) {
  // The functions clear no flag: a fault of the caller's that is not yet
  // checked is still there to be reported.
  Ended end = RunToEnd([] {
    RaiseDivisionByZero();
    Opaque(Sine(1, kTestPlace) + ArcTangent(2) + NaturalLog(3, kTestPlace) + Exponential(4, kTestPlace));
    CheckFpu(kTestPlace);
  });
  EXPECT_EQ(end.code, 200);
}

// A NaN or an infinity into every function: the same value or the same fault
// in the x87 build and the software one (where a NaN once compared as
// ordered, and the arctangent of a NaN came out pi/4).
TEST(StandardFunctions, NaNsAndInfinitiesGiveTheSameInEveryBuild) {
  constexpr Ext80 kNaN = std::numeric_limits<Ext80>::quiet_NaN();  // the default NaN, but positive
  constexpr Ext80 kDefaultNaN = -kNaN;
  const Ext80 pi2 = 2 * kQuarterPi;
  struct {
    const char* what;
    Ext80 (*function)(Ext80);
    Ext80 x;
    int error;  // -1: none, the value below
    Ext80 value;
  } cases[] = {
      {"sqrt NaN", [](Ext80 x) { return SquareRoot(x, kTestPlace); }, kDefaultNaN, -1, kDefaultNaN},
      {"sin NaN", [](Ext80 x) { return Sine(x, kTestPlace); }, kNaN, 207, 0},
      {"sin -inf", [](Ext80 x) { return Sine(x, kTestPlace); }, -kInfinity, 207, 0},
      {"cos NaN", [](Ext80 x) { return Cosine(x, kTestPlace); }, kDefaultNaN, 207, 0},
      {"cos inf", [](Ext80 x) { return Cosine(x, kTestPlace); }, kInfinity, 207, 0},
      {"atan NaN", [](Ext80 x) { return ArcTangent(x); }, kDefaultNaN, -1, kDefaultNaN},
      {"atan -inf", [](Ext80 x) { return ArcTangent(x); }, -kInfinity, -1, -pi2},
      {"ln NaN", [](Ext80 x) { return NaturalLog(x, kTestPlace); }, kNaN, 207, 0},
      {"ln inf", [](Ext80 x) { return NaturalLog(x, kTestPlace); }, kInfinity, -1, kInfinity},
      {"e^NaN", [](Ext80 x) { return Exponential(x, kTestPlace); }, kDefaultNaN, -1, kDefaultNaN},
      {"e^-inf", [](Ext80 x) { return Exponential(x, kTestPlace); }, -kInfinity, 205, 0},
      {"int NaN", [](Ext80 x) { return IntegerPart(x); }, kNaN, -1, kNaN},
      {"frac NaN", [](Ext80 x) { return FractionalPart(x); }, kDefaultNaN, -1, kDefaultNaN},
  };
  for (const auto& c : cases) {
    Ext80 got = 0;
    Ended end = RunToEnd([&] {
      got = c.function(Opaque(c.x));
      CheckFpu(kTestPlace);
    });
    EXPECT_EQ(end.code, c.error) << c.what << ": " << end.output;
    if (c.error == -1) {
      EXPECT_EQ(got.Parts(), c.value.Parts()) << c.what << ": " << static_cast<double>(got);
    }
  }
}

TEST(IntegerAndFractionalPart, TruncateTowardZeroAndKeepTheSign) {
  struct {
    Ext80 x, whole, fraction;
  } cases[] = {
      {3.75L, 3, 0.75L},
      {-3.75L, -3, -0.75L},
      {-3, -3, -0.0L},
      {3, 3, 0.0L},
      {0.5L, 0, 0.5L},
      {-0.5L, -0.0L, -0.5L},
      {-0.0L, -0.0L, -0.0L},
      {0x1p63_ext80 + 2, 0x1p63_ext80 + 2, 0},
      {0x1.8p62L, 0x1.8p62L, 0},
      {0x1p62_ext80 + 0.5_ext80, 0x1p62_ext80, 0.5_ext80},
      {1e4000_ext80, 1e4000_ext80, 0},
      {0x1p-16440_ext80, 0, 0x1p-16440_ext80},
      {kInfinity, kInfinity, 0},
      {-kInfinity, -kInfinity, -0.0L},
  };
  Ended end = RunToEnd([&] {
    for (const auto& c : cases) {
      EXPECT_TRUE(SameBits(IntegerPart(c.x), c.whole)) << static_cast<double>(c.x);
      EXPECT_TRUE(SameBits(FractionalPart(c.x), c.fraction)) << static_cast<double>(c.x);
    }
    CheckFpu(kTestPlace);  // neither ever faults
  });
  EXPECT_EQ(end.code, -1) << end.output;
}

}  // namespace
