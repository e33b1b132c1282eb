// The kernels against quad precision (113 bits) over their whole domains.
#if defined(__x86_64__)

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ext80/kernels.h"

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
  Ext80 worstArgument = 0;
};

// Judges one result against the reference value. A reference within 2^-44
// of an ulp of a rounding midpoint cannot decide: the quad functions are
// good to a few units of 2^-112.
void Judge(Tally& tally, Ext80 argument, Ext80 result, Quad reference) {
  ++tally.samples;
  if (reference == 0) {  // ln 1: exact
    if (result != 0) ++tally.notCorrectlyRounded;
    return;
  }
  Quad magnitude = fabsq(reference);
  Quad ulp = ldexpq(1, ilogbq(magnitude) - 63);
  Ext80 nearest = static_cast<Ext80>(reference);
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

Ext80 Call(Ext80Parts (*kernel)(Ext80Parts), Ext80 x) { return FromParts(kernel(PartsOf(x))); }

// A random 64-bit significand with its leading bit, times 2^(e-63).
Ext80 WithExponent(std::mt19937_64& random, int e) {
  uint64_t m = random() | static_cast<uint64_t>(1) << 63;
  return ldexpl(static_cast<Ext80>(m), e - 63);
}

Ext80 LogUniform(std::mt19937_64& random, int lowest, int highest) {
  return WithExponent(random, std::uniform_int_distribution<int>(lowest, highest)(random));
}

Ext80 Denormal(std::mt19937_64& random) {
  return ldexpl(static_cast<Ext80>(random() >> (random() % 64)), -16445);
}

constexpr Ext80 kQuarterPi = 0xC90FDAA22168C235p-64L;

struct Case {
  const char* name;
  Ext80Parts (*kernel)(Ext80Parts);
  Quad (*reference)(Quad);
  std::function<Ext80(std::mt19937_64&, long)> pick;  // the i-th sample
  std::vector<Ext80> hard;
  Ext80Parts (*accurate)(Ext80Parts);
  bool (*accurateTakes)(Ext80);  // the accurate path's own domain
};

// One sample in this many also goes through the accurate path alone.
constexpr long kAccurateEvery = 61;

Ext80 AngleSample(std::mt19937_64& random, long i) {
  switch (i % 4) {
    case 0:
    case 1:  // uniform on [0, pi/4]
      return static_cast<Ext80>(random() % 0xC90FDAA22168C236) * 0x1p-64L;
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
       AccurateSine, [](Ext80 a) { return a >= 0x1p-32L; }},
      {"cosine", CosineKernel, cosq, AngleSample,
       {0x1p-32L, 0x1.6a09e667f3bcc908p-33L, 0x1p-64L, 0x1p-63L, 0x1.fffffffffffffffep-65L, kQuarterPi, 0.5L,
        0x1p-9L, 1.0L / 512 + 1.0L / 1024},
       AccurateCosine, [](Ext80 a) { return a >= 0x1p-64L; }},
      {"arctangent", ArcTangentKernel, atanq,
       [](std::mt19937_64& random, long i) {
         Ext80 sign = (i & 1) ? -1.0L : 1.0L;
         switch ((i >> 1) % 4) {
           case 0:
             return sign * std::uniform_real_distribution<Ext80>(0, 1)(random);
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
       AccurateArcTangent, [](Ext80 x) { return fabsl(x) >= 0x1p-32L && fabsl(x) < 0x1p65L; }},
      {"natural log", NaturalLogKernel, logq,
       [](std::mt19937_64& random, long i) {
         switch (i % 4) {
           case 0:
             return LogUniform(random, -16382, 16383);
           case 1: {  // near 1, on either side
             Ext80 d = LogUniform(random, -64, -5);
             return (i & 4) ? 1 + d : 1 - d;
           }
           case 2:
             return std::uniform_real_distribution<Ext80>(0.5L, 2)(random);
           default:
             return i % 1000 == 3 ? Denormal(random) : LogUniform(random, -20, 20);
         }
       },
       {0x1.0000000000000002p0L, 0x1.fffffffffffffffep-1L, 0x1p-16445L, 0x1.fffffffffffffffep16383L,
        0x1.0000000000000004p0L, 0x1.fffffffffffffffcp-1L, 2.0L, 0.5L, 10.0L, 0x1.8p0L, 0x1.7ffffffffffffffep0L,
        0x1.004p0L, 0x1.ffcp-1L, 0x1p-16382L},
       AccurateNaturalLog, [](Ext80 x) { return x != 1 && x <= 0x1.fffffffffffffffep16383L; }},
      {"exp2", Exp2Kernel, exp2q,
       [](std::mt19937_64& random, long i) {
         switch (i % 4) {
           case 0:
             return std::uniform_real_distribution<Ext80>(-2048, 2048)(random);
           case 1: {  // near 0
             Ext80 d = LogUniform(random, -70, -1);
             return (i & 4) ? d : -d;
           }
           case 2: {  // near a whole number
             Ext80 n = static_cast<Ext80>(static_cast<int>(random() % 4095) - 2047);
             Ext80 d = LogUniform(random, -52, -10);
             return (i & 4) ? n + d : n - d;
           }
           default:
             return std::uniform_real_distribution<Ext80>(-1, 1)(random);
         }
       },
       {0x1p-65L, -0x1p-65L, 0x1p-66L, 0.5L, -0.5L, 0x1.fffffffffffffffep10L, -0x1.fffffffffffffffep10L,
        1.0L / 64, 1.0L / 4096, 1 - 0x1p-64L, -(1 - 0x1p-64L), 2047.5L, -2047.5L},
       AccurateExp2, [](Ext80 y) { return fabsl(y) >= 0x1p-65L; }},
  };
}

TEST(KernelAccuracy, WithinAnUlpAndCorrectlyRoundedAgainstQuad) {
  long samples = Samples();
  std::printf("%-26s %10s %10s %12s %10s\n", "function", "samples", "worst ulp", "not rounded", "undecided");
  for (const Case& c : Cases()) {
    std::mt19937_64 random(20261223);
    Tally tally, accurate;
    auto judge = [&](Ext80 x, bool alsoAccurate) {
      Quad reference = c.reference(static_cast<Quad>(x));
      Judge(tally, x, Call(c.kernel, x), reference);
      if (alsoAccurate && c.accurateTakes(x)) Judge(accurate, x, Call(c.accurate, x), reference);
    };
    for (Ext80 x : c.hard) judge(x, true);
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

#endif  // __x86_64__
