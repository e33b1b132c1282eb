// Arctangent on every x: below 2^-8 its odd series; up to 1 the nearest of
// the points j/128 and the series of the rest, atan x = atan c + atan t;
// above 1 the same on 1/x, from pi/2.
#include "ext80/kernel_common.h"
#include "ext80/kernels.h"

#include <array>

namespace {

using namespace kernel;

// atan(j/128), j = 0..128, and pi/2, at 2^-127.
constexpr auto kArcTangentTable = [] {
  std::array<u128, 129> table{};
  for (int j = 0; j < 129; ++j) table[j] = Narrow(WideArcTangent<kTableWords>(j, 128), kTableBits - 127);
  return table;
}();
constexpr u128 kHalfPi = Narrow(kWideHalfPi<kTableWords>, kTableBits - 127);

// The series of atan below 2^-8, after its leading 1/3.
constexpr u64 kArcTangentTail[] = {Reciprocal64(5), Reciprocal64(7), Reciprocal64(9), Reciprocal64(11),
                                   Reciprocal64(13)};

// Bounds of the fast errors, in units of the result's last place, term by
// term. Every truncated product is low by less than 1 (64 bits; 128 bits by
// MulHi64) or 3 (MulHi); each reciprocal 1/n at 2^-64 is low by less than 1.
// The series' h = 1/5 - s/7 + s^2/9 - s^3/11 + s^4/13 at 2^-64 (s the
// argument squared): 1/5's floor and the outer product's, of opposite signs,
// < 1; s's floor at 2^-64 times 1/7, and the inner products' times s, 1/7 +
// 2^-10; in all |h's error| < 1 + 1/7 + 2^-10.
//
// Below 2^-8, OddSeries for v = m x 2^(e-63) < 2^(e+1), e <= -9, at 2^(e-127):
//   h's error times v^5 < 2^(5e+5): (1 + 1/7 + 2^-10) 2^(4e+68)
//                                                 <= 2^32 + 2^32/7 + 2^22
//   the series' rest v^15/15; the factor of v (< 3.2 at 2^-128) times v and
//     the last product's floor                                       < 8
constexpr u64 kSmallArcTangentError = (static_cast<u64>(1) << 32) + (static_cast<u64>(1) << 32) / 7 + (1 << 22) + 8;
// By the table, at 2^-127, for |t| <= 2^-8:
//   atan |t| at 2^-128: h's error times t^5 <= 2^-40, (1 + 1/7 + 2^-10) 2^24;
//     t itself, < 14 (Newton's step from a 2^-62 guess leaves 2^-124 of it,
//     the products 12, the denominator's floor 1); the rest t^15/15, < 17;
//     t^2, t^3 and the products, < 7: in all  < 2^24 + 2^24/7 + 2^14 + 38
//   halved to 2^-127, and the shift's floor          < 2^23 + 2^23/7 + 2^13 + 20
//   the entry atan(j/128) rounded, 1/2; pi/2 rounded, 1/2                1
constexpr u64 kTableArcTangentError = (1 << 23) + (1 << 23) / 7 + (1 << 13) + 21;

// num / den at 2^-128, for num below den / 128: one reciprocal step of
// Newton's method after a 64-bit first guess.
inline u128 Quotient(u128 num, u128 den) {
  int shift = LeadingZeros(den);
  den <<= shift;
  num <<= shift;
  u64 dh = static_cast<u64>(den >> 64);
  // y0 <= 1/d for d = den x 2^-127, relative error below 2^-62.
  u64 y0 = static_cast<u64>(kBit(127) / (static_cast<u128>(dh) + 1));
  u128 y = static_cast<u128>(y0) << 63;  // 2^-127
  u128 eps = -(MulHi(den, y) << 2);      // 1 - d y at 2^-128
  y += MulHi(y, eps);
  return MulHi(num, y) << 2;
}

}  // namespace

namespace kernel {

Approximation FastArcTangent(Ext80Parts x) {
  int e = (x.signAndExponent & kExponentField) - kExponentBias;
  bool negative = (x.signAndExponent & kSignBit) != 0;
  u64 m = x.significand;
  if (e <= -9) return {OddSeries(m, e, Reciprocal128(3), kArcTangentTail, 5), e - 127, kSmallArcTangentError, negative};
  // With c = j/128 near x (or near 1/x above 1), atan x = atan c + atan t,
  // t = (x - c) / (1 + x c); above 1, atan x = pi/2 - atan c - atan t,
  // t = (1 - c x) / (x + c). Then |t| <= 1/256.
  u128 num, den;
  unsigned j;
  bool tNegative;
  bool above = e >= 0;
  if (!above) {
    u128 xs = static_cast<u128>(m) << (57 + e);  // 2^-120, exact
    j = static_cast<unsigned>((xs + kBit(112)) >> 113);
    u128 point = static_cast<u128>(j) << 113;
    tNegative = xs < point;
    num = tNegative ? point - xs : xs - point;
    den = kBit(120) + ((j * xs) >> 7);
  } else {
    j = static_cast<unsigned>(((kBit(71 - e) / m) + 1) >> 1);  // round(128 / x)
    // In units of 2^(e-120), all exact.
    u128 one = kBit(120 - e);
    u128 cx = (static_cast<u128>(j) * m) << 50;
    tNegative = cx > one;
    num = tNegative ? cx - one : one - cx;
    den = (static_cast<u128>(m) << 57) + (static_cast<u128>(j) << (113 - e));
  }
  u128 t = Quotient(num, den);
  u128 t2 = MulHi(t, t);
  u64 t2s = static_cast<u64>(t2 >> 64);
  u64 h = kArcTangentTail[4];
  for (int k = 3; k >= 0; --k) h = kArcTangentTail[k] - Mul64Hi(t2s, h);
  u128 at = (t - MulHi(MulHi(t2, t), Reciprocal128(3) - MulHi64(t2, h))) >> 1;  // atan |t| at 2^-127
  u128 sum = tNegative ? kArcTangentTable[j] - at : kArcTangentTable[j] + at;
  return {above ? kHalfPi - sum : sum, -127, kTableArcTangentError, negative};
}

WideResult SlowArcTangent(Ext80Parts x) {
  ++slowEvaluations;
  Unpacked v = Normalize(x);
  int e = UnbiasedExponent(v);
  u128 a = v.significand, b = 1;
  if (e <= 63) {
    b = kBit(63 - e);
  } else {
    a = static_cast<u128>(v.significand) << 1;
  }
  return {WideArcTangent<kSlowWords>(a, b), -kSlowBits, v.sign};
}

}  // namespace kernel

Ext80Parts AccurateArcTangent(Ext80Parts x) { return RoundWide(SlowArcTangent(x)); }

Ext80Parts ArcTangentKernel(Ext80Parts x) {
  using soft::detail::IsUnsupported;
  int biased = x.signAndExponent & kExponentField;
  bool negative = (x.signAndExponent & kSignBit) != 0;
  if (IsUnsupported(x)) return soft::detail::kDefaultNaN;
  if (biased == kExponentField) {
    if ((x.significand << 1) != 0) return soft::detail::QuietNaN(x).value;
    return Pack(negative, kExponentBias, kQuarterPiSignificand);  // pi/2 rounded
  }
  // Below 2^-32 the x^3/3 is under half an ulp: atan x rounds to x.
  if (biased < kExponentBias - 32) return soft::detail::Canonical(x);
  int e = biased - kExponentBias;
  // From 2^65 on, pi/2 - 1/x rounds to pi/2 rounded.
  if (e >= 65) return Pack(negative, kExponentBias, kQuarterPiSignificand);
  if (e == 0 && x.significand == kIntegerBit)
    return Pack(negative, kExponentBias - 1, kQuarterPiSignificand);  // pi/4 held
  Ext80Parts out{};
  if (RoundFast(FastArcTangent(x), out)) return out;
  return AccurateArcTangent(x);
}
