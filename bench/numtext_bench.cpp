// The answer form and the decimal scan against the C library's long double
// conversions, on the same values: magnitudes spread evenly over the range of
// a six-byte real (about 1e-38 to 1e38), both signs, full 64-bit significands.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/native.h"
#include "numtext/number_text.h"

namespace {

constexpr size_t kValues = 1024;

const std::vector<Ext80>& Values() {
  static const std::vector<Ext80> values = [] {
    std::mt19937_64 random(4932);
    std::vector<Ext80> v;
    for (size_t i = 0; i < kValues; ++i) {
      Ext80 significand = 1 + static_cast<Ext80>(random() >> 1) / 0x1p63L;
      int exponent = static_cast<int>(random() % 255) - 128;
      v.push_back((random() & 1 ? -1 : 1) * ScaleByPowerOfTwo(significand, exponent));
    }
    return v;
  }();
  return values;
}

// The same values in the 23-character answer form.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (Ext80 v : Values()) t.emplace_back(FormatScientific(v, 15).View());
    return t;
  }();
  return texts;
}

void BM_FormatScientific(benchmark::State& state) {
  const auto& values = Values();
  size_t i = 0;
  for (auto _ : state) {
    NumberText text = FormatScientific(values[i++ % kValues], 15);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatScientific);

void BM_SnprintfLongDouble(benchmark::State& state) {
  const auto& values = Values();
  size_t i = 0;
  char text[64];
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%.14Le", Native(values[i++ % kValues]));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SnprintfLongDouble);

void BM_ParseNumberText(benchmark::State& state) {
  std::vector<ShortText> texts;
  for (const auto& t : Texts()) texts.push_back(ShortText::From(t));
  size_t i = 0;
  for (auto _ : state) {
    ParsedNumber parsed = ParseNumberText(texts[i++ % kValues]);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ParseNumberText);

void BM_Strtold(benchmark::State& state) {
  const auto& texts = Texts();
  size_t i = 0;
  for (auto _ : state) {
    Ext80 value = std::strtold(texts[i++ % kValues].c_str(), nullptr);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_Strtold);

}  // namespace
