// The benchmark loop: one call an iteration, over a ring of arguments drawn
// once, so that drawing them is not timed and no single value's branches are
// learnt.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

constexpr size_t kArguments = 1024;  // a power of two: the ring index is masked

template <typename Argument, typename Function>
void Run(benchmark::State& state, const std::vector<Argument>& arguments, Function function) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(arguments[i++ & (kArguments - 1)]));
  }
}

template <typename Argument, typename Function>
void RunPairs(benchmark::State& state, const std::vector<Argument>& a, const std::vector<Argument>& b,
              Function function) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(a[i & (kArguments - 1)], b[i & (kArguments - 1)]));
    ++i;
  }
}
