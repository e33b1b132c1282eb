// What the kernels share: the series in wide fixed point that make their
// tables at compile time and evaluate their accurate paths, ln 2 and pi/2,
// the rounding test of a fast result, and the odd series of sine and
// arctangent for small arguments. Each kernel family's own tables and error
// bounds are in its file.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ext80/fixed_point.h"
#include "ext80/parts.h"
#include "ext80/soft_arithmetic.h"

namespace kernel {

using namespace fixed_point;
using soft::detail::Normalize;
using soft::detail::Pack;
using soft::detail::Unpacked;

// ln 2 = 2 atanh(1/3) = 2 sum (1/3)^(2k+1) / (2k+1).
template <int N>
inline constexpr Wide<N> kWideLn2 = [] {
  Wide<N> power = DivSmall(kOne<N>, 3), sum{};
  for (u64 k = 0; !IsZero(power); ++k) {
    sum = Add(sum, DivSmall(power, 2 * k + 1));
    power = DivSmall(power, 9);
  }
  return Add(sum, sum);
}();

// pi/2 = 2 atan 1, by Euler's series: atan 1 = sum of t_n, t_0 = 1/2,
// t_n = t_(n-1) x n / (2n+1).
template <int N>
inline constexpr Wide<N> kWideHalfPi = [] {
  Wide<N> term = DivSmall(kOne<N>, 2), sum = term;
  for (u64 n = 1; !IsZero(term); ++n) {
    term = MulSmall(DivSmall(term, 2 * n + 1), n);
    sum = Add(sum, term);
  }
  return Add(sum, sum);
}();

// sin a and cos a for 0 <= a < 0.8 by their Taylor series; the partial sums
// stay positive there.
template <int N>
constexpr void WideSineCosine(const Wide<N>& a, Wide<N>& sine, Wide<N>& cosine) {
  Wide<N> a2 = MulFix(a, a);
  Wide<N> term = a;
  sine = a;
  for (u64 k = 1; !IsZero(term); ++k) {
    term = DivSmall(MulFix(term, a2), (2 * k) * (2 * k + 1));
    sine = (k & 1) ? Sub(sine, term) : Add(sine, term);
  }
  term = kOne<N>;
  cosine = kOne<N>;
  for (u64 k = 1; !IsZero(term); ++k) {
    term = DivSmall(MulFix(term, a2), (2 * k - 1) * (2 * k));
    cosine = (k & 1) ? Sub(cosine, term) : Add(cosine, term);
  }
}

// e^z for 0 <= z < 1.
template <int N>
constexpr Wide<N> WideExp(const Wide<N>& z) {
  Wide<N> term = kOne<N>, sum = kOne<N>;
  for (u64 k = 1; !IsZero(term); ++k) {
    term = DivSmall(MulFix(term, z), k);
    sum = Add(sum, term);
  }
  return sum;
}

// |ln u| for 0.6 < u < 1.6, as 2 atanh(|u - 1| / (u + 1)); negative tells
// whether u is below 1.
template <int N>
constexpr Wide<N> WideLog(const Wide<N>& u, bool& negative) {
  negative = Less(u, kOne<N>);
  Wide<N> s = Divide(negative ? Sub(kOne<N>, u) : Sub(u, kOne<N>), Add(u, kOne<N>));
  Wide<N> s2 = MulFix(s, s), power = s, sum{};
  for (u64 k = 0; !IsZero(power); ++k) {
    sum = Add(sum, DivSmall(power, 2 * k + 1));
    power = MulFix(power, s2);
  }
  return Add(sum, sum);
}

// atan(a / b) for whole a >= 0, b > 0 below 2^96, by Euler's series
// atan x = P sum t_n, P = x / (1 + x^2), t_n = t_(n-1) w 2n/(2n+1),
// w = x^2 / (1 + x^2); above 1 through pi/2 - atan(b / a), so that w <= 1/2.
template <int N>
constexpr Wide<N> WideArcTangent(u128 a, u128 b) {
  // a and b scaled alike, the larger to [1/2, 1): only their ratio counts.
  int shift = kFraction<N> - 1 - TopBit(WideFrom<N>(a > b ? a : b));
  Wide<N> wa = shift >= 0 ? ShiftLeft(WideFrom<N>(a), shift) : ShiftRight(WideFrom<N>(a), -shift);
  Wide<N> wb = shift >= 0 ? ShiftLeft(WideFrom<N>(b), shift) : ShiftRight(WideFrom<N>(b), -shift);
  Wide<N> aa = MulFix(wa, wa), bb = MulFix(wb, wb), ab = MulFix(wa, wb);
  Wide<N> den = Add(aa, bb);
  bool small = a <= b;
  Wide<N> term = Divide(ab, den);
  Wide<N> w = Divide(small ? aa : bb, den);
  Wide<N> sum = term;
  for (u64 n = 1; !IsZero(term); ++n) {
    term = MulSmall(DivSmall(MulFix(term, w), 2 * n + 1), 2 * n);
    sum = Add(sum, term);
  }
  return small ? sum : Sub(kWideHalfPi<N>, sum);
}

// The tables need 128 bits: three words leave 60 to spare. The rare
// arguments that fall back are evaluated with four.
inline constexpr int kTableWords = 3;
inline constexpr int kSlowWords = 4;
using TableWide = Wide<kTableWords>;
using SlowWide = Wide<kSlowWords>;
inline constexpr int kTableBits = kFraction<kTableWords>;
inline constexpr int kSlowBits = kFraction<kSlowWords>;

// 1/n at 2^-128 and 2^-64, 1/n! at 2^-64.
constexpr u128 Reciprocal128(u64 n) { return ~static_cast<u128>(0) / n; }
constexpr u64 Reciprocal64(u64 n) { return ~static_cast<u64>(0) / n; }
constexpr u64 Factorial(u64 n) { return n <= 1 ? 1 : n * Factorial(n - 1); }

// The unbiased exponent of a value Normalize has unpacked: the value is
// significand x 2^(e - 63).
constexpr int UnbiasedExponent(const Unpacked& u) { return u.exponent - kExponentBias; }

inline constexpr Ext80Parts kOneParts = {kIntegerBit, kExponentBias};

// Debug and sanitizer builds check each kernel's argument against the range
// it promises (ext80/kernels.h), where an argument outside it would go on to
// shift by more than a word or overflow an int.
#if !defined(NDEBUG) || defined(NUMERAVA_CHECKS)
inline constexpr bool kCheckRanges = true;
#else
inline constexpr bool kCheckRanges = false;
#endif

inline void CheckRange(bool inRange, const char* kernelAndRange) {
  if (!kCheckRanges || inRange) return;
  std::fprintf(stderr, "%s: argument outside its range\n", kernelAndRange);
  std::abort();
}

// Past every range: the kernels answer these as the arithmetic would.
constexpr bool NotFinite(Ext80Parts a) {
  return soft::detail::IsUnsupported(a) || (a.signAndExponent & kExponentField) == kExponentField;
}

// A fast evaluation: value x 2^exponent, within bound x 2^exponent of the
// true result, whose sign is negative. Each bound is derived beside its
// kernel's evaluation, term by term.
struct Approximation {
  u128 value;
  int exponent;
  u64 bound;
  bool negative;
};

// An accurate evaluation before its rounding: value x 2^exponent, with some
// 250 bits right.
struct WideResult {
  SlowWide value;
  int exponent;
  bool negative;
};

// Rounds a fast result to nearest when no value within its bound sits on
// the other side of a midpoint; false otherwise.
inline bool RoundFast(const Approximation& a, Ext80Parts& out) {
  u128 v = a.value;
  u64 err = a.bound;
  int lz = LeadingZeros(v);
  if (lz > 40 || (err << lz) >> lz != err) return false;
  v = ShiftLeft128(v, lz);
  err <<= lz;
  u64 hi = v >> 64, lo = static_cast<u64>(v);
  constexpr u64 kHalf = static_cast<u64>(1) << 63;
  u64 distance = lo >= kHalf ? lo - kHalf : kHalf - lo;
  if (distance <= err) return false;
  int exponent = 127 - lz + a.exponent;
  hi += lo > kHalf;  // not a branch: the rounding goes either way at random
  if (hi == 0) {
    hi = kHalf;
    ++exponent;
  }
  out = Pack(a.negative, exponent + kExponentBias, hi);
  return true;
}

// An accurate result rounded to nearest; its error is far below any
// midpoint distance that occurs.
constexpr Ext80Parts RoundWide(const WideResult& r) {
  int top = TopBit(r.value);
  int shift = top - 63;
  u64 significand = ShiftRight(r.value, shift).w[0];
  bool up = (ShiftRight(r.value, shift - 1).w[0] & 1) != 0;
  int exponent = top + r.exponent;
  if (up && ++significand == 0) {
    significand = kIntegerBit;
    ++exponent;
  }
  return Pack(r.negative, exponent + kExponentBias, significand);
}

// How many accurate evaluations this thread has made: the kernels' share of
// them is the tests' to hold down.
inline thread_local u64 slowEvaluations = 0;

// Each kernel's two evaluations, on the arguments past its special cases
// (the domains its Accurate function states in ext80/kernels.h), for the
// kernel itself and for the tests of its bounds.
Approximation FastSine(Ext80Parts a);
Approximation FastCosine(Ext80Parts a);
Approximation FastArcTangent(Ext80Parts x);  // nor |x| = 1
Approximation FastNaturalLog(Ext80Parts x);
Approximation FastExp2(Ext80Parts y);
WideResult SlowSine(Ext80Parts a);
WideResult SlowCosine(Ext80Parts a);
WideResult SlowArcTangent(Ext80Parts x);
WideResult SlowNaturalLog(Ext80Parts x);
WideResult SlowExp2(Ext80Parts y);

// v (1 - v^2 (c0 - v^2 h(v^2))) for v = m x 2^(e-63), -32 <= e <= -9, with h
// alternating in the given coefficients at 2^-64. The result is at 2^(e-127).
inline u128 OddSeries(u64 m, int e, u128 c0, const u64* tail, int count) {
  u128 v2 = ShiftRight128(WideProduct(m, m), -2 * e - 2);  // v^2 at 2^-128
  u64 v2s = static_cast<u64>(v2 >> 64);
  u64 h = tail[count - 1];
  for (int k = count - 2; k >= 0; --k) h = tail[k] - Mul64Hi(v2s, h);
  u128 r = MulHi(v2, c0 - MulHi64(v2, h));
  return (static_cast<u128>(m) << 64) - MulHi64(r, m);
}

}  // namespace kernel
