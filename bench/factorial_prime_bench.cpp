// The prime test at its slowest inputs and the largest factorial, per call.
#include <benchmark/benchmark.h>

#include "console/runtime.h"
#include "numeric/factorial_prime.h"

namespace {

void IsPrimeOf(benchmark::State& state, Ext80 x) {
  FloatingPointSetUp();
  for (auto _ : state) {
    Ext80 value = x;
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(IsPrime(value));
  }
}

// The largest prime below 2^64: every witness runs its full course.
BENCHMARK_CAPTURE(IsPrimeOf, LargestPrimeBelow2To64, 18446744073709551557u);
// The largest prime below 2^63.
BENCHMARK_CAPTURE(IsPrimeOf, LargestPrimeBelow2To63, 9223372036854775783u);
// 2^31 - 1, a prime near 2^31.
BENCHMARK_CAPTURE(IsPrimeOf, PrimeNear2To31, 2147483647.0L);
// The largest prime tested by trial division: 32,766 divisions.
BENCHMARK_CAPTURE(IsPrimeOf, LargestTrialDivisionPrime, 1073676287.0L);
// The smallest prime tested by Miller-Rabin.
BENCHMARK_CAPTURE(IsPrimeOf, SmallestMillerRabinPrime, 1073676299.0L);

void FactorialOf1754(benchmark::State& state) {
  FloatingPointSetUp();
  for (auto _ : state) {
    int32_t n = 1754;
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(FactorialOf(n));
  }
}
BENCHMARK(FactorialOf1754);

}  // namespace
