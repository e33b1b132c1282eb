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

void BatchOfInput(benchmark::State& state, const std::string& input) {
  AnswerSetUp();
  std::string out;
  static Batch batch;
  for (auto _ : state) {
    out.clear();
    std::string_view bytes = input;
    while (!bytes.empty()) bytes.remove_prefix(BatchBytes(batch, bytes, out, size_t{1} << 20));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BatchOf(benchmark::State& state, const char* function, int arguments) {
  BatchOfInput(state, Lines(function, arguments));
}

// One line 1000 times.
std::string Repeated(const std::string& line) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += line;
  return lines;
}

void BM_BatchSine(benchmark::State& state) { BatchOf(state, "sine", 1); }
void BM_BatchPower(benchmark::State& state) { BatchOf(state, "power", 2); }
void BM_BatchLog(benchmark::State& state) { BatchOf(state, "log", 2); }
// Half the logarithms are of negative numbers: run-time errors, each a
// report handed back to the line loop.
void BM_BatchLnHalfErrors(benchmark::State& state) { BatchOf(state, "ln", 1); }
// A line that faults against one that answers: the first should cost no
// more than about twice the second.
void BM_BatchLnZero(benchmark::State& state) { BatchOfInput(state, Repeated("ln 0\n")); }
void BM_BatchLnTwo(benchmark::State& state) { BatchOfInput(state, Repeated("ln 2\n")); }

BENCHMARK(BM_BatchSine);
BENCHMARK(BM_BatchPower);
BENCHMARK(BM_BatchLog);
BENCHMARK(BM_BatchLnHalfErrors);
BENCHMARK(BM_BatchLnZero);
BENCHMARK(BM_BatchLnTwo);

}  // namespace
