// The answer form and the decimal scan against the C library's long double
// conversions, on the same values: magnitudes spread evenly over the range of
// a six-byte real (about 1e-38 to 1e38), both signs, full 64-bit significands.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/cycle.h"
#include "bench/native.h"
#include "numtext/number_text.h"

namespace {

// The loops below that use this count wrap with %, so it need not be a power of two, unlike
// kArguments.
constexpr size_t kValues = 1024;

// Built on the first call and kept until exit, so Texts can rely on it whatever the initialization
// order. Callers fetch the reference before their timed loop, which keeps the building out of the
// figures.
const std::vector<Ext80>& Values() {
  static const std::vector<Ext80> values = [] {
    std::mt19937_64 random(4932);
    std::vector<Ext80> v;
    for (size_t i = 0; i < kValues; ++i) {
      // 63 random bits over 2^63 give a fraction in [0, 1), and adding 1 fills the 64-bit
      // significand: a draw of 2^63 becomes 0.5, then 1.5.
      Ext80 significand = 1 + static_cast<Ext80>(random() >> 1) / 0x1p63L;
      // The remainder is 0 to 254, so the exponent runs from -128 to 126 and the magnitude from
      // 2^-128 to just under 2^127.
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
    // The string copies the viewed characters before the temporary that holds them is destroyed at
    // the end of the statement.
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
    // One digit before the point and 14 after: 15 significant digits. The longest result, such as
    // -2.93873587705572e-39, has 21 characters.
    std::snprintf(text, sizeof text, "%.14Le", Native(values[i++ % kValues]));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SnprintfLongDouble);

void BM_ParseNumberText(benchmark::State& state) {
  std::vector<ShortText> texts;
  // Copied into ShortText beforehand, so that only the parsing is timed.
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

// The batch's arguments: six decimals in [-10, 10], as "sine X" lines have
// them.
const std::vector<std::string>& ShortTexts() {
  static const std::vector<std::string> texts = [] {
    std::mt19937_64 random(20261223);
    std::vector<std::string> t;
    char text[16];
    for (size_t i = 0; i < kArguments; ++i) {
      // The remainder is 0 to 20000000, so both ends of the range can occur: 12345678 becomes
      // 12.345678, then 2.345678. The longest text, -10.000000, takes 11 bytes with its
      // terminator.
      std::snprintf(text, sizeof text, "%.6f", static_cast<double>(random() % 20000001) / 1000000 - 10);
      t.emplace_back(text);
    }
    return t;
  }();
  return texts;
}

void BM_ParseSixDecimals(benchmark::State& state) {
  std::vector<ShortText> texts;
  for (const auto& t : ShortTexts()) texts.push_back(ShortText::From(t));
  // Run masks its index, which is why ShortTexts holds kArguments entries.
  Run(state, texts, [](const ShortText& text) { return ParseNumberText(text); });
}
BENCHMARK(BM_ParseSixDecimals);

void BM_StrtoldSixDecimals(benchmark::State& state) {
  Run(state, ShortTexts(), [](const std::string& text) { return std::strtold(text.c_str(), nullptr); });
}
BENCHMARK(BM_StrtoldSixDecimals);

// Whole numbers of every length, both signs.
const std::vector<int32_t>& Wholes() {
  static const std::vector<int32_t> wholes = [] {
    std::mt19937_64 random(1755);
    std::vector<int32_t> w;
    for (size_t i = 0; i < kArguments; ++i) {
      // A shift of 0 to 31 leaves 32 down to 1 random bits, so short numbers come up as readily as
      // long ones; a shift of 28 leaves 0 to 15. Without it nearly all would have nine or ten
      // digits.
      w.push_back(static_cast<int32_t>(static_cast<uint32_t>(random()) >> (random() % 32)) * (random() & 1 ? -1 : 1));
    }
    return w;
  }();
  return wholes;
}

void BM_FormatWhole(benchmark::State& state) { Run(state, Wholes(), FormatWhole); }
BENCHMARK(BM_FormatWhole);

void BM_SnprintfWhole(benchmark::State& state) {
  Run(state, Wholes(), [](int32_t n) {
    // Returned by value, so that Run's DoNotOptimize sees the characters themselves. The longest
    // text, -2147483648, needs 12 bytes.
    std::array<char, 16> text;
    std::snprintf(text.data(), text.size(), "%d", n);
    return text;
  });
}
BENCHMARK(BM_SnprintfWhole);

}  // namespace
