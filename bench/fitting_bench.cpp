// A value fitted to its prompt: the quick road (to_chars' digits) against
// the exact one (big integers), on doubles as data holds them (uniform in
// [-10, 10], full significands) and on doubles of every exponent, at the
// trigonometric prompt's 12 characters and at the factorial's 32.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "app/fitting.h"

namespace {

constexpr size_t kValues = 4096;

std::vector<double> Doubles(bool everyExponent) {
  std::mt19937_64 random(32);
  std::vector<double> v;
  while (v.size() < kValues) {
    double d = everyExponent ? std::bit_cast<double>(random()) : std::ldexp(static_cast<double>(random() >> 11), -53) * 20 - 10;
    if (std::isfinite(d)) v.push_back(d);
  }
  return v;
}

template <FitOutcome (*Fit)(std::string_view, int, double, FittedText&)>
void BM_Fit(benchmark::State& state) {
  const std::vector<double> values = Doubles(state.range(0) != 0);
  const char* function = state.range(1) != 0 ? "fact" : "sine";
  size_t i = 0;
  for (auto _ : state) {
    FittedText out;
    Fit(function, 0, values[i++ % kValues], out);
    benchmark::DoNotOptimize(out);
  }
}

// Args: every exponent (0: as data), the factorial's prompt (0: the sine's).
BENCHMARK(BM_Fit<FitDouble>)->Args({0, 0})->Args({1, 0})->Args({0, 1});
BENCHMARK(BM_Fit<FitDoubleExactly>)->Args({0, 0})->Args({1, 0})->Args({0, 1});

}  // namespace
