// Each kernel's fast evaluation against its accurate one, path by path: the
// largest error over many arguments stays within the bound its file derives,
// and comes close to it (a bound far above every error is one no derivation
// holds up); the results round as the accurate path rounds; and the share of
// arguments the kernels send to the accurate path stays small.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ext80/kernel_common.h"
#include "ext80/kernels.h"

namespace {

using namespace kernel;
using Random = std::mt19937_64;

// Enough to meet each path's largest errors; the accurate evaluations make
// most of the time.
constexpr int kSamples = 20000;

// A bound is tight when the largest error measured reaches this share of it.
// The derivations add each term's worst case, and the worst of the leading
// term alone (a coefficient's truncation times the rest's largest power) is
// what the arguments near the ends of the rest's range show: a bound four
// times above it has lost a term's worth, and one set loose by a power of two
// more than that fails.
constexpr double kTightShare = 1.0 / 3;

// Held below this share of all arguments: the arguments that fall back are
// those whose result lies within the bound of a midpoint, about 2^-30 of the
// random ones, and the hard cases among the rest.
constexpr double kSlowShareLimit = 1e-3;

// |fast - slow| in units of the fast result's last place.
double ErrorInUnits(const Approximation& fast, const WideResult& slow) {
  constexpr int kWords = 6;
  int shift = fast.exponent - slow.exponent;
  Wide<kWords> f = ShiftLeft(WideFrom<kWords>(fast.value), shift), s{};
  for (int i = 0; i < kSlowWords; ++i) s.w[i] = slow.value.w[i];
  Wide<kWords> difference = Less(f, s) ? Sub(s, f) : Sub(f, s);
  double units = 0;
  for (int i = kWords - 1; i >= 0; --i) units = units * 0x1p64 + static_cast<double>(difference.w[i]);
  return std::ldexp(units, -shift);
}

Ext80Parts Scaled(uint64_t significand, int exponent, bool negative = false) {
  return PartsOfScaled(significand, exponent, negative);
}

// A random offset of up to 2^bits either way.
int64_t Offset(Random& random, int bits) {
  return static_cast<int64_t>(random() % (uint64_t{2} << bits)) - (int64_t{1} << bits);
}

// x at 2^-64 for 0 < x < 1.
Ext80Parts Fraction(uint64_t x) { return Scaled(x, -64); }

// k from -limit to limit, not 0: x = 2^k u with u near 1 takes the other path.
int NonzeroExponent(Random& random, int limit) {
  int k = static_cast<int>(random() % (2 * limit)) - limit;
  return k >= 0 ? k + 1 : k;
}

// One path of one kernel and the arguments that reach it.
struct Path {
  const char* name;
  Approximation (*fast)(Ext80Parts);
  WideResult (*slow)(Ext80Parts);
  Ext80Parts (*kernel)(Ext80Parts);
  std::vector<std::function<Ext80Parts(Random&)>> pickers;
};

constexpr uint64_t kQuarterPi = kQuarterPiSignificand;  // pi/4 at 2^-64

// Angles at 2^-64 from the table's points i/256 and half-way between them,
// where the series' rest is largest, and the range's ends.
std::vector<std::function<Ext80Parts(Random&)>> TableAngles(uint64_t lowest) {
  return {
      [=](Random& r) { return Fraction(lowest + r() % (kQuarterPi - lowest)); },
      [=](Random& r) {  // half-way between points
        uint64_t i = 1 + r() % 200;
        return Fraction(std::max(lowest, ((2 * i + 1) << 55) + Offset(r, 40)));
      },
      [=](Random& r) { return Fraction(std::max(lowest, ((1 + r() % 201) << 56) + Offset(r, 40))); },
      [=](Random& r) { return Fraction(r() % 2 ? kQuarterPi - r() % (1ull << 40) : lowest + r() % (1ull << 40)); },
  };
}

std::vector<Path> Paths() {
  return {
      {"sine, series below 2^-9",
       FastSine,
       SlowSine,
       SineKernel,
       {[](Random& r) { return Scaled(r() | 1ull << 63, -32 + static_cast<int>(r() % 23) - 63); },
        [](Random& r) { return Scaled(r() | 1ull << 63, -10 - 63); },              // the top exponent
        [](Random& r) { return Scaled(~0ull - r() % (1ull << 40), -10 - 63); }}},  // just below 2^-9
      {"sine, table", FastSine, SlowSine, SineKernel, TableAngles(1ull << 55)},
      {"cosine, table", FastCosine, SlowCosine, CosineKernel,
       [] {
         auto pickers = TableAngles(1);
         pickers.push_back([](Random& r) { return Scaled(r() | 1ull << 63, -64 + static_cast<int>(r() % 63) - 63); });
         return pickers;
       }()},
      {"arctangent, series below 2^-8",
       FastArcTangent,
       SlowArcTangent,
       ArcTangentKernel,
       {[](Random& r) { return Scaled(r() | 1ull << 63, -32 + static_cast<int>(r() % 24) - 63, r() % 2); },
        [](Random& r) { return Scaled(r() | 1ull << 63, -9 - 63, r() % 2); },
        [](Random& r) { return Scaled(~0ull - r() % (1ull << 40), -9 - 63, r() % 2); }}},
      {"arctangent, table below 1",
       FastArcTangent,
       SlowArcTangent,
       ArcTangentKernel,
       {[](Random& r) { return Fraction((1ull << 56) + r() % (~0ull - (1ull << 56))); },
        [](Random& r) {  // half-way between the points j/128
          uint64_t j = 1 + r() % 127;
          return Fraction(((2 * j + 1) << 56) + Offset(r, 40));
        },
        [](Random& r) { return Fraction(r() % 2 ? ~0ull - r() % (1ull << 40) : (1ull << 56) + r() % (1ull << 40)); }}},
      {"arctangent, table above 1",
       FastArcTangent,
       SlowArcTangent,
       ArcTangentKernel,
       {[](Random& r) { return Scaled(r() | 1ull << 63, static_cast<int>(r() % 65) - 63, r() % 2); },
        [](Random& r) {  // 1/x half-way between the points j/128
          uint64_t j = 1 + r() % 127;
          double x = 256.0 / static_cast<double>(2 * j + 1);
          int exponent = std::ilogb(x);
          auto m = static_cast<uint64_t>(std::ldexp(x, 63 - exponent)) + Offset(r, 40);
          return Scaled(m, exponent - 63, r() % 2);
        },
        [](Random& r) {  // just above 1 and just below 2^65
          return r() % 2 ? Scaled((1ull << 63) + 1 + r() % (1ull << 40), -63) : Scaled(~0ull - r() % (1ull << 40), 1);
        }}},
      {"natural log, near 1",
       FastNaturalLog,
       SlowNaturalLog,
       NaturalLogKernel,
       {[](Random& r) {  // 1 + d, |d| < 2^-10 at 2^-64, on either side
          uint64_t d = 2 + (r() >> (10 + r() % 44));
          return r() % 2 ? Scaled((1ull << 63) + (d >> 1), -63) : Fraction(-d);
        },
        [](Random& r) {  // |d| just below 2^-10
          uint64_t d = (1ull << 54) - 1 - r() % (1ull << 44);
          return r() % 2 ? Scaled((1ull << 63) + (d >> 1), -63) : Fraction(-d);
        }}},
      {"natural log, table",
       FastNaturalLog,
       SlowNaturalLog,
       NaturalLogKernel,
       {[](Random& r) {  // x = 2^k u, u in [0.75, 1.5) at 2^-63
          uint64_t u = (3ull << 61) + r() % (3ull << 61);
          return Scaled(u, NonzeroExponent(r, 16381) - 63);
        },
        [](Random& r) {  // u half-way between the points 0.75 + j/512
          uint64_t u = (3ull << 61) + (2 * (r() % 384) + 1) * (1ull << 53) + Offset(r, 40);
          return Scaled(u, NonzeroExponent(r, 20) - 63);
        },
        [](Random& r) {  // u at its range's ends
          uint64_t u = r() % 2 ? (3ull << 61) + r() % (1ull << 40) : (3ull << 62) - 1 - r() % (1ull << 40);
          return Scaled(u, NonzeroExponent(r, 16381) - 63);
        }}},
      {"exp2",
       FastExp2,
       SlowExp2,
       Exp2Kernel,
       {[](Random& r) {  // |y| below 2048, at 2^-53
          return Scaled(1 + r() % (2047ull << 53), -53, r() % 2);
        },
        [](Random& r) {  // the rest past the two tables' points just below 2^-12
          uint64_t y = (r() % (2047ull << 12) << 41) + (1ull << 41) - 1 - r() % (1ull << 30);
          return Scaled(y, -53, r() % 2);
        },
        [](Random& r) { return Scaled(r() | 1ull << 63, -65 + static_cast<int>(r() % 65) - 63, r() % 2); },
        [](Random& r) { return Scaled((2048ull << 52) - 1 - r() % (1ull << 40), -52, r() % 2); }}},
  };
}

TEST(KernelBounds, FastErrorsWithinTheirBoundsAndNearThem) {
  std::printf("%-32s %14s %14s %8s %10s\n", "path", "largest error", "bound", "share", "slow share");
  long kernelCalls = 0, slowCalls = 0;
  for (const Path& path : Paths()) {
    Random random(20270102);
    double largest = 0;
    u64 bound = 0;
    Ext80Parts worst{};
    long slow = 0, calls = 0, misrounded = 0;
    for (const auto& pick : path.pickers) {
      for (int i = 0; i < kSamples; ++i) {
        Ext80Parts x = pick(random);
        Approximation fast = path.fast(x);
        WideResult accurate = path.slow(x);
        EXPECT_EQ(fast.negative, accurate.negative) << path.name;
        if (bound == 0) bound = fast.bound;
        EXPECT_EQ(fast.bound, bound) << path.name << ": an argument of another path";
        double error = ErrorInUnits(fast, accurate);
        if (error > largest) {
          largest = error;
          worst = x;
        }
        u64 before = slowEvaluations;
        Ext80Parts result = path.kernel(x);
        slow += static_cast<long>(slowEvaluations - before);
        ++calls;
        if (result != RoundWide(accurate) && ++misrounded <= 3) {
          ADD_FAILURE() << path.name << " of " << std::hex << x.significand << " x 2^" << std::dec
                        << (x.signAndExponent & 0x7FFF) - 16383 - 63 << " rounds otherwise than its accurate value";
        }
      }
    }
    double share = static_cast<double>(slow) / static_cast<double>(calls);
    std::printf("%-32s %14.1f %14.1f %8.3f %10.2g\n", path.name, largest, static_cast<double>(bound),
                largest / static_cast<double>(bound), share);
    std::string where = std::string(path.name) + ", worst at significand " + std::to_string(worst.significand) +
                        ", field " + std::to_string(worst.signAndExponent);
    EXPECT_LE(largest, static_cast<double>(bound)) << where;
    EXPECT_GE(largest, kTightShare * static_cast<double>(bound)) << where;
    kernelCalls += calls;
    slowCalls += slow;
  }
  double share = static_cast<double>(slowCalls) / static_cast<double>(kernelCalls);
  std::printf("slow path: %ld of %ld kernel calls\n", slowCalls, kernelCalls);
  EXPECT_LE(share, kSlowShareLimit);
}

}  // namespace
