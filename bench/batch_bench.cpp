// The batch in-process: lines split, answered and written, per line; the
// whole-process figures against mawk and bc -l are bench/batch_speed.sh's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "app/answers.h"
#include "app/batch.h"

namespace {

// 1000 lines of one function with random arguments, as text: one argument
// from -10 to 10, or two, the first from 0.001 to 100.
std::string Lines(const char* function, int arguments) {
  std::mt19937 random(1223);
  std::uniform_real_distribution<double> x(-10, 10), positive(0.001, 100);
  std::string lines;
  char line[64];
  for (int i = 0; i < 1000; ++i) {
    if (arguments == 1) {
      std::snprintf(line, sizeof line, "%s %.6f\n", function, x(random));
    } else {
      std::snprintf(line, sizeof line, "%s %.6f %.6f\n", function, positive(random), x(random));
    }
    lines += line;
  }
  return lines;
}

void BatchOf(benchmark::State& state, const char* function, int arguments) {
  AnswerSetUp();
  std::string input = Lines(function, arguments), out;
  static Batch batch;
  for (auto _ : state) {
    out.clear();
    std::string_view bytes = input;
    while (!bytes.empty()) bytes.remove_prefix(BatchBytes(batch, bytes, out, size_t{1} << 20));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_BatchSine(benchmark::State& state) { BatchOf(state, "sine", 1); }
void BM_BatchPower(benchmark::State& state) { BatchOf(state, "power", 2); }
void BM_BatchLog(benchmark::State& state) { BatchOf(state, "log", 2); }
// Half the logarithms are of negative numbers: run-time errors, each
// unwound to the line loop.
void BM_BatchLnHalfErrors(benchmark::State& state) { BatchOf(state, "ln", 1); }

BENCHMARK(BM_BatchSine);
BENCHMARK(BM_BatchPower);
BENCHMARK(BM_BatchLog);
BENCHMARK(BM_BatchLnHalfErrors);

}  // namespace
