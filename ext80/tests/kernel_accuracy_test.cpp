// The kernels against quad precision (113 bits) over their whole domains.
#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE && defined(NUMERAVA_QUAD_PRECISION)

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ext80/kernels.h"
#include "ext80/x87_ext80.h"

namespace {

// The x87 extended value, which the C library and quad precision take;
// PartsOf and FromParts give its fields and back.
using Long = long double;
static_assert(std::numeric_limits<Long>::digits == 64);

using Quad = __float128;

long Samples() {
  const char* text = std::getenv("NUMERAVA_ACCURACY_SAMPLES");
  long n = text != nullptr ? std::atol(text) : 0;
  return n > 0 ? n : 200000;
}

struct Tally {
  long samples = 0;
  long notCorrectlyRounded = 0;
  long undecided = 0;
  double worstUlps = 0;
  Long worstArgument = 0;
};

// The true value as an unevaluated sum hi + lo, within error.
struct Reference {
  Quad hi, lo, error;
};

// The quad functions are good to a few units of 2^-112.
Reference Plain(Quad value) { return {value, 0, fabsq(value) * Quad(0x1p-108)}; }

// Judges one result against the reference. A reference within its error of
// a rounding midpoint cannot decide.
void Judge(Tally& tally, Long argument, Long result, const Reference& reference) {
  ++tally.samples;
  Quad value = reference.hi + reference.lo;
  if (value == 0) {  // ln 1: exact
    if (result != 0) ++tally.notCorrectlyRounded;
    return;
  }
  // Below 2^-16382 the denormals' ulp is fixed at 2^-16445.
  Quad ulp = ldexpq(1, std::max(ilogbq(fabsq(value)), -16382) - 63);
  Long nearest = static_cast<Long>(value);
  // hi - nearest is exact: the two are within a few ulps of each other.
  Quad offset = (reference.hi - static_cast<Quad>(nearest) + reference.lo) / ulp;
  if (fabsq(offset) > Quad(0.5)) {  // value was rounded onto a midpoint's far side
    nearest = nextafterl(nearest, offset > 0 ? HUGE_VALL : -HUGE_VALL);
    offset = (reference.hi - static_cast<Quad>(nearest) + reference.lo) / ulp;
  }
  double error = static_cast<double>(fabsq(static_cast<Quad>(result) - reference.hi - reference.lo) / ulp);
  if (error > tally.worstUlps) {
    tally.worstUlps = error;
    tally.worstArgument = argument;
  }
  if ((Quad(0.5) - fabsq(offset)) * ulp <= reference.error) {
    ++tally.undecided;
  } else if (result != nearest) {
    ++tally.notCorrectlyRounded;
    if (tally.notCorrectlyRounded <= 5) {
      std::printf("  not correctly rounded: f(%La = %.21Lg) = %La, nearest %La\n", argument, argument, result, nearest);
    }
  }
}

// Near 1, ln x = (d - d^2/2) + d^3 (1/3 - d/4 + ...), d = x - 1: the first
// part exact as a pair, so that the half-way cases near 1 are decided.
Reference LogReference(Long x) {
  Quad d = static_cast<Quad>(x) - 1;  // exact
  if (!(fabsq(d) < Quad(0x1p-10)) || d == 0) return Plain(logq(static_cast<Quad>(x)));
  Quad half = d * d / 2;  // exact: d has at most 54 bits
  Quad hi = d - half;
  Quad lo = (d - hi) - half;  // exact: |d| > |half|
  Quad series = 0;
  for (int n = 14; n >= 3; --n) series = 1 / static_cast<Quad>(n) - d * series;
  Quad rest = d * d * d * series;
  return {hi, lo + rest, fabsq(rest) * Quad(0x1p-104) + fabsq(lo + rest) * Quad(0x1p-112)};
}

Long Call(Ext80Parts (*kernel)(Ext80Parts), Long x) { return FromParts(kernel(PartsOf(x))); }

// A random 64-bit significand with its leading bit, times 2^(e-63).
Long WithExponent(std::mt19937_64& random, int e) {
  uint64_t m = random() | static_cast<uint64_t>(1) << 63;
  return ldexpl(static_cast<Long>(m), e - 63);
}

Long LogUniform(std::mt19937_64& random, int lowest, int highest) {
  return WithExponent(random, std::uniform_int_distribution<int>(lowest, highest)(random));
}

Long Denormal(std::mt19937_64& random) {
  uint64_t bits = random();
  int shift = static_cast<int>(random() % 64);
  return ldexpl(static_cast<Long>((bits >> shift) | 1), -16445);
}

constexpr Long kQuarterPi = 0xC90FDAA22168C235p-64L;

struct Case {
  const char* name;
  Ext80Parts (*kernel)(Ext80Parts);
  Reference (*reference)(Long);
  std::function<Long(std::mt19937_64&, long)> pick;  // the i-th sample
  std::vector<Long> hard;
  Ext80Parts (*accurate)(Ext80Parts);
  bool (*accurateTakes)(Long);  // the accurate path's own domain
};

// One sample in this many also goes through the accurate path alone.
constexpr long kAccurateEvery = 61;

Long AngleSample(std::mt19937_64& random, long i) {
  switch (i % 4) {
    case 0:
    case 1:  // uniform on [0, pi/4]
      return static_cast<Long>(random() % 0xC90FDAA22168C236) * 0x1p-64L;
    case 2:
      return LogUniform(random, -70, -2);
    default:
      return i % 1000 == 3 ? Denormal(random) : LogUniform(random, -12, -2);
  }
}

std::vector<Case> Cases() {
  return {
      {"sine",
       SineKernel,
       [](Long x) { return Plain(sinq(static_cast<Quad>(x))); },
       AngleSample,
       {0x1p-32L, 0x1.fffffffffffffffep-33L, 0x1p-9L, 0x1.fffffffffffffffep-10L, 0x1p-10L, kQuarterPi, 0.5L, 0x1p-8L,
        0x1.00000000000002p-1L, 1.0L / 512 + 1.0L / 1024},
       AccurateSine,
       [](Long a) { return a >= 0x1p-32L; }},
      {"cosine",
       CosineKernel,
       [](Long x) { return Plain(cosq(static_cast<Quad>(x))); },
       AngleSample,
       {0x1p-32L, 0x1.6a09e667f3bcc908p-33L, 0x1p-64L, 0x1p-63L, 0x1.fffffffffffffffep-65L, kQuarterPi, 0.5L, 0x1p-9L,
        1.0L / 512 + 1.0L / 1024},
       AccurateCosine,
       [](Long a) { return a >= 0x1p-64L; }},
      {"arctangent",
       ArcTangentKernel,
       [](Long x) { return Plain(atanq(static_cast<Quad>(x))); },
       [](std::mt19937_64& random, long i) {
         Long sign = (i & 1) ? -1.0L : 1.0L;
         switch ((i >> 1) % 4) {
           case 0:
             return sign * std::uniform_real_distribution<Long>(0, 1)(random);
           case 1:
             return sign * LogUniform(random, -40, 70);
           case 2:
             return sign * LogUniform(random, -16382, 16383);
           default:
             return sign * (i % 1000 >= 996 ? Denormal(random) : LogUniform(random, -10, 10));
         }
       },
       {0x1p-32L, 0x1.fffffffffffffffep-33L, 0x1p-8L, 0x1.fffffffffffffffep-9L, 0x1p65L, 0x1.fffffffffffffffep64L,
        0x1p64L, 0x1.0000000000000002p0L, 0x1.fffffffffffffffep-1L, 256.0L, 2.0L, 0.5L, 3.0L, 1e18L, 1.5L, 0x1p-16445L,
        -0x1p-16382L, 0x1.fffffffffffffffep16383L},
       AccurateArcTangent,
       [](Long x) { return fabsl(x) >= 0x1p-32L && fabsl(x) < 0x1p65L; }},
      {"natural log",
       NaturalLogKernel,
       LogReference,
       [](std::mt19937_64& random, long i) {
         switch (i % 4) {
           case 0:
             return LogUniform(random, -16382, 16383);
           case 1: {  // near 1, on either side
             Long d = LogUniform(random, -64, -5);
             return (i & 4) ? 1 + d : 1 - d;
           }
           case 2:
             return std::uniform_real_distribution<Long>(0.5L, 2)(random);
           default:
             return i % 1000 == 3 ? Denormal(random) : LogUniform(random, -20, 20);
         }
       },
       {0x1.0000000000000002p0L, 0x1.fffffffffffffffep-1L, 0x1p-16445L, 0x1.fffffffffffffffep16383L,
        0x1.0000000000000004p0L, 0x1.fffffffffffffffcp-1L, 2.0L, 0.5L, 10.0L, 0x1.8p0L, 0x1.7ffffffffffffffep0L,
        0x1.004p0L, 0x1.ffcp-1L, 0x1p-16382L},
       AccurateNaturalLog,
       [](Long x) { return x > 0 && x != 1 && x <= 0x1.fffffffffffffffep16383L; }},
      {"exp2",
       Exp2Kernel,
       [](Long x) { return Plain(exp2q(static_cast<Quad>(x))); },
       [](std::mt19937_64& random, long i) {
         switch (i % 4) {
           case 0:
             return std::uniform_real_distribution<Long>(-2048, 2048)(random);
           case 1: {  // near 0
             Long d = LogUniform(random, -70, -1);
             return (i & 4) ? d : -d;
           }
           case 2: {  // near a whole number
             Long n = static_cast<Long>(static_cast<int>(random() % 4095) - 2047);
             Long d = LogUniform(random, -52, -10);
             return (i & 4) ? n + d : n - d;
           }
           default:
             return std::uniform_real_distribution<Long>(-1, 1)(random);
         }
       },
       {0x1p-65L, -0x1p-65L, 0x1p-66L, 0.5L, -0.5L, 0x1.fffffffffffffffep10L, -0x1.fffffffffffffffep10L, 1.0L / 64,
        1.0L / 4096, 1 - 0x1p-64L, -(1 - 0x1p-64L), 2047.5L, -2047.5L},
       AccurateExp2,
       [](Long y) { return fabsl(y) >= 0x1p-65L; }},
  };
}

TEST(KernelAccuracy, WithinAnUlpAndCorrectlyRoundedAgainstQuad) {
  long samples = Samples();
  std::printf("%-26s %10s %10s %12s %10s\n", "function", "samples", "worst ulp", "not rounded", "undecided");
  for (const Case& c : Cases()) {
    std::mt19937_64 random(20261223);
    Tally tally, accurate;
    auto judge = [&](Long x, bool alsoAccurate) {
      Reference reference = c.reference(x);
      Judge(tally, x, Call(c.kernel, x), reference);
      if (alsoAccurate && c.accurateTakes(x)) Judge(accurate, x, Call(c.accurate, x), reference);
    };
    for (Long x : c.hard) judge(x, true);
    for (long i = 0; i < samples; ++i) judge(c.pick(random, i), i % kAccurateEvery == 0);
    std::string accurateName = std::string(c.name) + ", accurate path";
    for (auto [name, t] : {std::pair{c.name, &tally}, std::pair{accurateName.c_str(), &accurate}}) {
      std::printf("%-26s %10ld %10.6f %12ld %10ld\n", name, t->samples, t->worstUlps, t->notCorrectlyRounded,
                  t->undecided);
      EXPECT_LE(t->worstUlps, 1.0) << name << " at " << static_cast<double>(t->worstArgument);
      EXPECT_EQ(t->notCorrectlyRounded, 0) << name;
    }
  }
}

}  // namespace

#endif  // quad precision
