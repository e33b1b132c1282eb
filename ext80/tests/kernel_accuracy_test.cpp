// The kernels against quad precision (113 bits) over their whole domains.
#if defined(__x86_64__) && defined(NUMERAVA_QUAD_PRECISION)

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ext80/kernels.h"
#include "ext80/x87_ext80.h"

namespace {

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
  long double worstArgument = 0;
};

// Judges one result against the reference value. A reference within 2^-44
// of an ulp of a rounding midpoint cannot decide: the quad functions are
// good to a few units of 2^-112.
void Judge(Tally& tally, long double argument, long double result, Quad reference) {
  ++tally.samples;
  Quad magnitude = fabsq(reference);
  // Below the normals, and at zero (where ilogbq gives INT_MIN), the ulp is
  // the smallest denormal's.
  Quad ulp = ldexpq(1, (magnitude < ldexpq(1, -16382) ? -16382 : ilogbq(magnitude)) - 63);
  long double nearest = static_cast<long double>(reference);
  double error = static_cast<double>(fabsq(static_cast<Quad>(result) - reference) / ulp);
  if (error > tally.worstUlps) {
    tally.worstUlps = error;
    tally.worstArgument = argument;
  }
  double offset = static_cast<double>(fabsq(reference - static_cast<Quad>(nearest)) / ulp);
  if (0.5 - offset < 0x1p-44) {
    ++tally.undecided;
  } else if (result != nearest) {
    ++tally.notCorrectlyRounded;
    if (tally.notCorrectlyRounded <= 5) {
      std::printf("  not correctly rounded: f(%La = %.21Lg) = %La, nearest %La\n", argument, argument, result,
                  nearest);
    }
  }
}

long double Call(Ext80Parts (*kernel)(Ext80Parts), long double x) { return FromParts(kernel(PartsOf(x))); }

// A random 64-bit significand with its leading bit, times 2^(e-63).
long double WithExponent(std::mt19937_64& random, int e) {
  uint64_t m = random() | static_cast<uint64_t>(1) << 63;
  return ldexpl(static_cast<long double>(m), e - 63);
}

long double LogUniform(std::mt19937_64& random, int lowest, int highest) {
  return WithExponent(random, std::uniform_int_distribution<int>(lowest, highest)(random));
}

long double Denormal(std::mt19937_64& random) {
  return ldexpl(static_cast<long double>(random() >> (random() % 64)), -16445);
}

constexpr long double kQuarterPi = 0xC90FDAA22168C235p-64L;

struct Case {
  const char* name;
  Ext80Parts (*kernel)(Ext80Parts);
  Quad (*reference)(Quad);
  std::function<long double(std::mt19937_64&, long)> pick;  // the i-th sample
  std::vector<long double> hard;
  Ext80Parts (*accurate)(Ext80Parts);
  bool (*accurateTakes)(long double);  // the accurate path's own domain
};

// One sample in this many also goes through the accurate path alone.
constexpr long kAccurateEvery = 61;

long double AngleSample(std::mt19937_64& random, long i) {
  switch (i % 4) {
    case 0:
    case 1:  // uniform on [0, pi/4]
      return static_cast<long double>(random() % 0xC90FDAA22168C236) * 0x1p-64L;
    case 2:
      return LogUniform(random, -70, -2);
    default:
      return i % 1000 == 3 ? Denormal(random) : LogUniform(random, -12, -2);
  }
}

std::vector<Case> Cases() {
  return {
      {"sine", SineKernel, sinq, AngleSample,
       {0x1p-32L, 0x1.fffffffffffffffep-33L, 0x1p-9L, 0x1.fffffffffffffffep-10L, 0x1p-10L, kQuarterPi,
        0.5L, 0x1p-8L, 0x1.00000000000002p-1L, 1.0L / 512 + 1.0L / 1024},
       AccurateSine, [](long double a) { return a >= 0x1p-32L; }},
      {"cosine", CosineKernel, cosq, AngleSample,
       {0x1p-32L, 0x1.6a09e667f3bcc908p-33L, 0x1p-64L, 0x1p-63L, 0x1.fffffffffffffffep-65L, kQuarterPi, 0.5L,
        0x1p-9L, 1.0L / 512 + 1.0L / 1024},
       AccurateCosine, [](long double a) { return a >= 0x1p-64L; }},
      {"arctangent", ArcTangentKernel, atanq,
       [](std::mt19937_64& random, long i) {
         long double sign = (i & 1) ? -1.0L : 1.0L;
         switch ((i >> 1) % 4) {
           case 0:
             return sign * std::uniform_real_distribution<long double>(0, 1)(random);
           case 1:
             return sign * LogUniform(random, -40, 70);
           case 2:
             return sign * LogUniform(random, -16382, 16383);
           default:
             return sign * (i % 1000 < 4 ? Denormal(random) : LogUniform(random, -10, 10));
         }
       },
       {0x1p-32L, 0x1.fffffffffffffffep-33L, 0x1p-8L, 0x1.fffffffffffffffep-9L, 0x1p65L,
        0x1.fffffffffffffffep64L, 0x1p64L, 0x1.0000000000000002p0L, 0x1.fffffffffffffffep-1L, 256.0L, 2.0L,
        0.5L, 3.0L, 1e18L, 1.5L},
       AccurateArcTangent, [](long double x) { return fabsl(x) >= 0x1p-32L && fabsl(x) < 0x1p65L; }},
      {"natural log", NaturalLogKernel, logq,
       [](std::mt19937_64& random, long i) {
         switch (i % 4) {
           case 0:
             return LogUniform(random, -16382, 16383);
           case 1: {  // near 1, on either side
             long double d = LogUniform(random, -64, -5);
             return (i & 4) ? 1 + d : 1 - d;
           }
           case 2:
             return std::uniform_real_distribution<long double>(0.5L, 2)(random);
           default:
             return i % 1000 == 3 ? Denormal(random) : LogUniform(random, -20, 20);
         }
       },
       {0x1.0000000000000002p0L, 0x1.fffffffffffffffep-1L, 0x1p-16445L, 0x1.fffffffffffffffep16383L,
        0x1.0000000000000004p0L, 0x1.fffffffffffffffcp-1L, 2.0L, 0.5L, 10.0L, 0x1.8p0L, 0x1.7ffffffffffffffep0L,
        0x1.004p0L, 0x1.ffcp-1L, 0x1p-16382L},
       AccurateNaturalLog, [](long double x) { return x != 1 && x <= 0x1.fffffffffffffffep16383L; }},
      {"exp2", Exp2Kernel, exp2q,
       [](std::mt19937_64& random, long i) {
         switch (i % 4) {
           case 0:
             return std::uniform_real_distribution<long double>(-2048, 2048)(random);
           case 1: {  // near 0
             long double d = LogUniform(random, -70, -1);
             return (i & 4) ? d : -d;
           }
           case 2: {  // near a whole number
             long double n = static_cast<long double>(static_cast<int>(random() % 4095) - 2047);
             long double d = LogUniform(random, -52, -10);
             return (i & 4) ? n + d : n - d;
           }
           default:
             return std::uniform_real_distribution<long double>(-1, 1)(random);
         }
       },
       {0x1p-65L, -0x1p-65L, 0x1p-66L, 0.5L, -0.5L, 0x1.fffffffffffffffep10L, -0x1.fffffffffffffffep10L,
        1.0L / 64, 1.0L / 4096, 1 - 0x1p-64L, -(1 - 0x1p-64L), 2047.5L, -2047.5L},
       AccurateExp2, [](long double y) { return fabsl(y) >= 0x1p-65L; }},
  };
}

TEST(KernelAccuracy, WithinAnUlpAndCorrectlyRoundedAgainstQuad) {
  long samples = Samples();
  std::printf("%-26s %10s %10s %12s %10s\n", "function", "samples", "worst ulp", "not rounded", "undecided");
  for (const Case& c : Cases()) {
    std::mt19937_64 random(20261223);
    Tally tally, accurate;
    auto judge = [&](long double x, bool alsoAccurate) {
      Quad reference = c.reference(static_cast<Quad>(x));
      Judge(tally, x, Call(c.kernel, x), reference);
      if (alsoAccurate && c.accurateTakes(x)) Judge(accurate, x, Call(c.accurate, x), reference);
    };
    for (long double x : c.hard) judge(x, true);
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
