// The software Ext80 operations against the x87's on the same operands: the
// common path, normal operands with normal results, as the number formatter
// and scanner meet it. Each benchmark runs one operation a iteration over a
// ring of 1024 operand pairs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/cycle.h"
#include "ext80/ext80.h"
#include "ext80/soft_ext80.h"

namespace {

// a[i] and b[i] form one operand pair; whole feeds only the conversions from int64_t. All three
// have kArguments elements, as the masked index in Run and RunPairs requires.
struct Operands {
  std::vector<Ext80Parts> a, b;
  std::vector<int64_t> whole;
};

// Both signs, full 64-bit significands, magnitudes from about 2^-40 to 2^40
// so that no result leaves the normal range.
const Operands& Normal() {
  // Filled once, on the first call, and shared by the software and the x87 benchmarks.
  static const Operands operands = [] {
    Operands o;
    uint64_t state = 0x0DDBA11;
    // The splitmix64 generator: the state advances by a fixed odd step and the output is a
    // scrambled copy of it. The state is captured by reference, so successive calls move along one
    // sequence, which starts at the same point on every run.
    auto next = [&state] {
      uint64_t z = (state += 0x9E3779B97F4A7C15);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
      return z ^ (z >> 31);
    };
    auto draw = [&next] {
      // The x87 format stores the leading significand bit explicitly. A nonzero exponent field
      // with that bit clear is not a valid number, so the bit is forced on.
      uint64_t significand = next() | kIntegerBit;
      uint64_t choice = next();
      // choice % 81 is 0 to 80, which puts the exponent between -40 and 40. A product or quotient
      // of two such operands stays near 2^82 or 2^-81 at the extremes, far from overflow and
      // underflow.
      uint16_t field = static_cast<uint16_t>(kExponentBias - 40 + choice % 81);
      return Ext80Parts{significand, static_cast<uint16_t>(field | (((choice >> 32) & 1) ? kSignBit : 0))};
    };
    for (size_t i = 0; i < kArguments; ++i) {
      // All draws share one sequence, so adding, removing or reordering one changes every operand
      // after it, and figures are then no longer taken on the same data.
      o.a.push_back(draw());
      o.b.push_back(draw());
      // The right shift of a signed value keeps the sign, so this gives whole numbers of every
      // length: a shift of 63 leaves only 0 or -1.
      o.whole.push_back(static_cast<int64_t>(next()) >> (next() % 64));
    }
    return o;
  }();
  return operands;
}

// Normal() is evaluated as an argument, before the timed loop starts, so building the operands is
// never timed.
template <typename Op>
void Binary(benchmark::State& state, Op op) {
  RunPairs(state, Normal().a, Normal().b, op);
}

// Uses the first operand of each pair only.
template <typename Op>
void Unary(benchmark::State& state, Op op) {
  Run(state, Normal().a, op);
}

void SoftAdd(benchmark::State& s) { Binary(s, soft::Add); }
void SoftSubtract(benchmark::State& s) { Binary(s, soft::Subtract); }
void SoftMultiply(benchmark::State& s) { Binary(s, soft::Multiply); }
void SoftDivide(benchmark::State& s) { Binary(s, soft::Divide); }
void SoftCompare(benchmark::State& s) { Binary(s, soft::Compare); }
void SoftSquareRoot(benchmark::State& s) {
  // About half the operands are negative, and their roots would be NaN rather than the common
  // path. The sign removal is timed, as it is in X87SquareRoot.
  Unary(s, [](Ext80Parts a) { return soft::SquareRoot(soft::Absolute(a)); });
}
void SoftRoundToIntegral(benchmark::State& s) { Unary(s, soft::RoundToIntegral); }
void SoftTruncate(benchmark::State& s) { Unary(s, soft::Truncate); }
// The operands stay below 2^41 in magnitude, so the conversions to int64_t have no out-of-range
// case here.
void SoftToInt64Rounded(benchmark::State& s) { Unary(s, soft::ToInt64Rounded); }
void SoftToInt64Truncated(benchmark::State& s) { Unary(s, soft::ToInt64Truncated); }
void SoftSplit(benchmark::State& s) { Unary(s, soft::Split); }
void SoftScale(benchmark::State& s) {
  // Moves exponents from -40..40 to -3..77, so the results remain normal.
  Unary(s, [](Ext80Parts a) { return soft::ScaleByPowerOfTwo(a, 37); });
}
void SoftFromInt64(benchmark::State& s) { Run(s, Normal().whole, soft::FromInt64); }

BENCHMARK(SoftAdd);
BENCHMARK(SoftSubtract);
BENCHMARK(SoftMultiply);
BENCHMARK(SoftDivide);
BENCHMARK(SoftCompare);
BENCHMARK(SoftSquareRoot);
BENCHMARK(SoftRoundToIntegral);
BENCHMARK(SoftTruncate);
BENCHMARK(SoftToInt64Rounded);
BENCHMARK(SoftToInt64Truncated);
BENCHMARK(SoftSplit);
BENCHMARK(SoftScale);
BENCHMARK(SoftFromInt64);

#if NUMERAVA_X87_LONG_DOUBLE
// The same operations on the x87, as long double code compiles them, on the
// same operands.
struct X87Operands {
  // Element i has the same value as element i of Normal(), so each software figure and its x87
  // counterpart come from equal inputs.
  std::vector<long double> a, b;
};

const X87Operands& X87Normal() {
  static const X87Operands operands = [] {
    X87Operands o;
    for (size_t i = 0; i < kArguments; ++i) {
      o.a.push_back(FromParts(Normal().a[i]));
      o.b.push_back(FromParts(Normal().b[i]));
    }
    return o;
  }();
  return operands;
}

// The counterpart of Binary, with the same loop, so that the loop's own cost is alike on both
// sides.
template <typename Op>
void X87Binary(benchmark::State& state, Op op) {
  RunPairs(state, X87Normal().a, X87Normal().b, op);
}

template <typename Op>
void X87Unary(benchmark::State& state, Op op) {
  Run(state, X87Normal().a, op);
}

void X87Add(benchmark::State& s) {
  X87Binary(s, [](long double a, long double b) { return a + b; });
}
void X87Subtract(benchmark::State& s) {
  X87Binary(s, [](long double a, long double b) { return a - b; });
}
void X87Multiply(benchmark::State& s) {
  X87Binary(s, [](long double a, long double b) { return a * b; });
}
void X87Divide(benchmark::State& s) {
  X87Binary(s, [](long double a, long double b) { return a / b; });
}
void X87Compare(benchmark::State& s) {
  X87Binary(s, [](long double a, long double b) { return a < b; });
}
void X87SquareRoot(benchmark::State& s) {
  X87Unary(s, [](long double a) {
    long double r = std::fabs(a);
    // The "+t" constraint keeps r in the top x87 register, which fsqrt reads and overwrites. The
    // bare instruction leaves out any error handling a library call might add.
    asm("fsqrt" : "+t"(r));
    return r;
  });
}
void X87RoundToIntegral(benchmark::State& s) {
  X87Unary(s, [](long double a) {
    // frndint follows the rounding mode in the control word; under the default, nearest with ties
    // to even, 2.5 gives 2.
    asm("frndint" : "+t"(a));
    return a;
  });
}
void X87Truncate(benchmark::State& s) {
  X87Unary(s, [](long double a) { return std::trunc(a); });
}
void X87ToInt64Rounded(benchmark::State& s) {
  // Also follows the current rounding mode, whereas the cast in X87ToInt64Truncated drops the
  // fraction: 2.7 gives 3 here and 2 there.
  X87Unary(s, [](long double a) { return std::llrint(a); });
}
void X87ToInt64Truncated(benchmark::State& s) {
  X87Unary(s, [](long double a) { return static_cast<long long>(a); });
}
void X87Split(benchmark::State& s) {
  X87Unary(s, [](long double a) {
    struct {
      long double whole, fraction;
    } parts;
    // modf returns the fraction and stores the whole part through the pointer, both with the sign
    // of a: -2.75 splits into -2 and -0.75. Returning the two together keeps both results in use.
    parts.fraction = std::modf(a, &parts.whole);
    return parts;
  });
}
void X87Scale(benchmark::State& s) {
  X87Unary(s, [](long double a) { return std::ldexp(a, 37); });
}
void X87FromInt64(benchmark::State& s) {
  // A 64-bit significand holds every int64_t exactly, so this conversion never rounds.
  Run(s, Normal().whole, [](int64_t n) { return static_cast<long double>(n); });
}

BENCHMARK(X87Add);
BENCHMARK(X87Subtract);
BENCHMARK(X87Multiply);
BENCHMARK(X87Divide);
BENCHMARK(X87Compare);
BENCHMARK(X87SquareRoot);
BENCHMARK(X87RoundToIntegral);
BENCHMARK(X87Truncate);
BENCHMARK(X87ToInt64Rounded);
BENCHMARK(X87ToInt64Truncated);
BENCHMARK(X87Split);
BENCHMARK(X87Scale);
BENCHMARK(X87FromInt64);
#endif

}  // namespace
