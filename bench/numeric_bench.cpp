// The standard functions, routines and Real6 conversions, ns per call, each
// beside the C library's long double function on the same arguments.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/cycle.h"
#include "bench/native.h"
#include "numeric/real6.h"
#include "numeric/routines.h"
#include "numeric/standard.h"

namespace {

// Any of the program's places, for calls that are not expected to fault.
constexpr Place kTestPlace = Place::LnLog;

// Every call restarts from the same seed, so a ring is the same on each run and two rings differ
// only in how one stream of draws is scaled. The size must be kArguments, since Run masks its
// index with kArguments - 1 and does not look at the vector's length. The draws are doubles, so
// they carry at most 53 significant bits.
std::vector<Ext80> Uniform(double lo, double hi) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> pick(lo, hi);
  std::vector<Ext80> values(kArguments);
  for (Ext80& v : values) v = pick(random);
  return values;
}

// Converts the ring ahead of time, so that the routines taking a Real6 are timed without
// Ext80ToReal6. Order is kept: element i is the rounded form of values[i].
std::vector<Real6> AsReal6(const std::vector<Ext80>& values) {
  std::vector<Real6> reals;
  for (Ext80 v : values) reals.push_back(Ext80ToReal6(v, kTestPlace));
  return reals;
}

// These are built before main, in the order written. The Real6 rings copy the Ext80 ones and so
// must stay below them.
const std::vector<Ext80> kSmallAngles = Uniform(-10, 10);
// Uniform on a linear scale, so about 999 in 1000 of these exceed 1e15: this ring is about large
// arguments, not about every size from 1e3 up.
const std::vector<Ext80> kLargeAngles = Uniform(1e3, 1e18);
// Kept above zero, because the square root and the logarithms run over it and must not fault.
const std::vector<Ext80> kPositive = Uniform(1e-3, 1e6);
const std::vector<Ext80> kAny = Uniform(-1e6, 1e6);
// e^1400 is about 1e608: far beyond a double, yet well inside the 80-bit range, so no call
// overflows.
const std::vector<Ext80> kExponents = Uniform(-1400, 1400);
// Stops short of 1 and -1, so that rounding to Real6 cannot push an arcsine or arccosine argument
// out of its domain.
const std::vector<Ext80> kUnit = Uniform(-0.999, 0.999);
const std::vector<Real6> kSmallAngles6 = AsReal6(kSmallAngles);
const std::vector<Real6> kUnit6 = AsReal6(kUnit);

// Standard functions, ours then the C library's.
void BM_SquareRoot(benchmark::State& s) {
  // The lambda supplies the place, since Run calls its function with one argument.
  Run(s, kPositive, [](Ext80 x) { return SquareRoot(x, kTestPlace); });
}
void BM_sqrtl(benchmark::State& s) {
  // Native runs inside the timed loop, here and in the other C library benchmarks, so its
  // conversion is part of their figures.
  Run(s, kPositive, [](Ext80 x) { return sqrtl(Native(x)); });
}
void BM_Sine(benchmark::State& s) {
  Run(s, kSmallAngles, [](Ext80 x) { return Sine(x, kTestPlace); });
}
void BM_sinl(benchmark::State& s) {
  Run(s, kSmallAngles, [](Ext80 x) { return sinl(Native(x)); });
}
void BM_SineLarge(benchmark::State& s) {
  // The same call as BM_Sine; the difference between the two figures comes from the size of the
  // arguments.
  Run(s, kLargeAngles, [](Ext80 x) { return Sine(x, kTestPlace); });
}
void BM_sinlLarge(benchmark::State& s) {
  Run(s, kLargeAngles, [](Ext80 x) { return sinl(Native(x)); });
}
void BM_Cosine(benchmark::State& s) {
  Run(s, kSmallAngles, [](Ext80 x) { return Cosine(x, kTestPlace); });
}
void BM_cosl(benchmark::State& s) {
  Run(s, kSmallAngles, [](Ext80 x) { return cosl(Native(x)); });
}
void BM_ArcTangent(benchmark::State& s) {
  Run(s, kAny, [](Ext80 x) { return ArcTangent(x); });
}
void BM_atanl(benchmark::State& s) {
  Run(s, kAny, [](Ext80 x) { return atanl(Native(x)); });
}
void BM_NaturalLog(benchmark::State& s) {
  Run(s, kPositive, [](Ext80 x) { return NaturalLog(x, kTestPlace); });
}
void BM_logl(benchmark::State& s) {
  Run(s, kPositive, [](Ext80 x) { return logl(Native(x)); });
}
void BM_Exponential(benchmark::State& s) {
  Run(s, kExponents, [](Ext80 x) { return Exponential(x, kTestPlace); });
}
void BM_expl(benchmark::State& s) {
  Run(s, kExponents, [](Ext80 x) { return expl(Native(x)); });
}
void BM_exp2l(benchmark::State& s) {
  // e^x by way of 2^(x log2 e): the factor is log2 e, about 1.442695, so x = 1400 becomes
  // 2^2019.77. The multiplication is timed too.
  Run(s, kExponents, [](Ext80 x) { return exp2l(Native(x) * 0xB8AA3B295C17F0BCp-63L); });
}
void BM_IntegerPart(benchmark::State& s) {
  Run(s, kAny, [](Ext80 x) { return IntegerPart(x); });
}
void BM_truncl(benchmark::State& s) {
  Run(s, kAny, [](Ext80 x) { return truncl(Native(x)); });
}
void BM_FractionalPart(benchmark::State& s) {
  Run(s, kAny, [](Ext80 x) { return FractionalPart(x); });
}

// Routines, beside the nearest C library function (which has no Real6 steps).
void BM_TangentOf(benchmark::State& s) {
  Run(s, kSmallAngles6, [](Real6 x) { return TangentOf(x); });
}
void BM_tanl(benchmark::State& s) {
  // Takes the angles before their rounding to Real6, so these arguments are close to
  // BM_TangentOf's but not bit for bit the same.
  Run(s, kSmallAngles, [](Ext80 x) { return tanl(Native(x)); });
}
void BM_ArcSineOf(benchmark::State& s) {
  Run(s, kUnit6, [](Real6 x) { return ArcSineOf(x); });
}
void BM_asinl(benchmark::State& s) {
  Run(s, kUnit, [](Ext80 x) { return asinl(Native(x)); });
}
void BM_ArcCosineOf(benchmark::State& s) {
  Run(s, kUnit6, [](Real6 x) { return ArcCosineOf(x); });
}
void BM_acosl(benchmark::State& s) {
  Run(s, kUnit, [](Ext80 x) { return acosl(Native(x)); });
}
void BM_PowerOf(benchmark::State& s) {
  // Scaling by 100 turns the ring into exponents from about -99.9 to 99.9, nearly all of them
  // fractional. BM_powl scales the same way inside its loop.
  Run(s, kUnit, [](Ext80 x) { return PowerOf(3.7, 100 * x); });
}
void BM_powl(benchmark::State& s) {
  Run(s, kUnit, [](Ext80 x) { return powl(3.7L, 100 * Native(x)); });
}
void BM_Log10Of(benchmark::State& s) {
  Run(s, kPositive, [](Ext80 x) { return Log10Of(x); });
}
void BM_log10l(benchmark::State& s) {
  Run(s, kPositive, [](Ext80 x) { return log10l(Native(x)); });
}
void BM_LogBaseOf(benchmark::State& s) {
  Run(s, kPositive, [](Ext80 x) { return LogBaseOf(7, x); });
}
void BM_logl_over_logl(benchmark::State& s) {
  // Change of base by a quotient: x = 49 gives 2.
  Run(s, kPositive, [](Ext80 x) { return logl(Native(x)) / logl(7); });
}

// The six-byte real.
void BM_Ext80ToReal6(benchmark::State& s) {
  Run(s, kAny, [](Ext80 x) { return Ext80ToReal6(x, kTestPlace); });
}
void BM_Real6ToExt80(benchmark::State& s) {
  Run(s, kUnit6, [](Real6 x) { return Real6ToExt80(x); });
}

}  // namespace

// Benchmarks run and print in the order registered, which keeps each function next to its C
// library counterpart.
BENCHMARK(BM_SquareRoot);
BENCHMARK(BM_sqrtl);
BENCHMARK(BM_Sine);
BENCHMARK(BM_sinl);
BENCHMARK(BM_SineLarge);
BENCHMARK(BM_sinlLarge);
BENCHMARK(BM_Cosine);
BENCHMARK(BM_cosl);
BENCHMARK(BM_ArcTangent);
BENCHMARK(BM_atanl);
BENCHMARK(BM_NaturalLog);
BENCHMARK(BM_logl);
BENCHMARK(BM_Exponential);
BENCHMARK(BM_expl);
BENCHMARK(BM_exp2l);
BENCHMARK(BM_IntegerPart);
BENCHMARK(BM_truncl);
BENCHMARK(BM_FractionalPart);
BENCHMARK(BM_TangentOf);
BENCHMARK(BM_tanl);
BENCHMARK(BM_ArcSineOf);
BENCHMARK(BM_asinl);
BENCHMARK(BM_ArcCosineOf);
BENCHMARK(BM_acosl);
BENCHMARK(BM_PowerOf);
BENCHMARK(BM_powl);
BENCHMARK(BM_Log10Of);
BENCHMARK(BM_log10l);
BENCHMARK(BM_LogBaseOf);
BENCHMARK(BM_logl_over_logl);
BENCHMARK(BM_Ext80ToReal6);
BENCHMARK(BM_Real6ToExt80);
