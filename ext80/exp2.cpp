// 2^y for y = n + f: 2^f from two tables, 2^(j1/64) and 2^(j2/4096), and the
// series of 2^r - 1 for the rest r below 2^-12; n goes to the exponent.
#include "ext80/kernel_common.h"
#include "ext80/kernels.h"

#include <array>

namespace {

using namespace kernel;

// 2^(j/64) and 2^(j/4096), j = 0..63, at 2^-127.
constexpr auto MakeExp2Table(int shift) {
  std::array<u128, 64> table{};
  for (int j = 0; j < 64; ++j) {
    TableWide f = ShiftLeft(WideFrom<kTableWords>(j), kTableBits - shift);
    table[j] = Narrow(WideExp(MulFix(f, kWideLn2<kTableWords>)), kTableBits - 127);
  }
  return table;
}
constexpr auto kExp2Coarse = MakeExp2Table(6);
constexpr auto kExp2Fine = MakeExp2Table(12);

// (ln 2)^k / k!: the first two at 2^-128, the rest at 2^-64.
struct Exp2Coefficients {
  u128 c1, c2;
  u64 c[8];
};
constexpr Exp2Coefficients kExp2Series = [] {
  Exp2Coefficients s{};
  TableWide power = kOne<kTableWords>;
  for (u64 k = 1; k < 8; ++k) {
    power = DivSmall(MulFix(power, kWideLn2<kTableWords>), k);
    if (k == 1) s.c1 = Narrow(power, kTableBits - 128);
    if (k == 2) s.c2 = Narrow(power, kTableBits - 128);
    s.c[k] = static_cast<u64>(Narrow(power, kTableBits - 64));
  }
  return s;
}();

// Bound of the fast error, in units of the result's last place, 2^(n-126),
// term by term, for r < 2^-12. Every truncated product is low by less than
// 1 (64 bits; 128 bits by MulHi64) or 3 (MulHi); the coefficients are rounded.
//   tail = c3 + r c4 + ... at 2^-64: c3 rounded, 1/2; the outer product's
//     floor, 1; r's floor times c4 and the inner products' times r, 2^-6;
//     times r^3 < 2^-36 at 2^-128: 1.52 x 2^28, and times t < 2 at 2^-126:
//     2^27 + 2^26 + 2^21 (c3 is in fact 0.40 above, the floor's 1 below:
//     0.4 of this is what the arguments show)
//   the series' rest (r ln 2)^8/8! < 2^-115.4: < 6000 at 2^-128, halved  3000
//   2^r - 1's other terms: r c1 and r^2 and their products, 7 at 2^-128,
//     halved                                                            3.5
//   t = 2^(j1/64) 2^(j2/4096): each entry's rounding times the other < 2, 1;
//     the product, 3; times 1 + (2^r - 1)                               4.01
//   t + t (2^r - 1): the product's floor                                3
constexpr u64 kExp2Error = (1 << 27) + (1 << 26) + (1 << 21) + 3011;

// y = n + f, n whole, 0 <= f < 1 at 2^-128, both exact; for 2^-65 <= |y| < 2048.
struct Exp2Split {
  int n;
  u128 f;
};

Exp2Split SplitForExp2(Ext80Parts y) {
  Unpacked v = Normalize(y);
  int shift = 63 - UnbiasedExponent(v);  // 53 to 128
  int n = shift < 64 ? static_cast<int>(v.significand >> shift) : 0;
  u128 f = static_cast<u128>(v.significand) << (128 - shift);
  if (!v.sign) return {n, f};
  if (f == 0) return {-n, 0};
  return {-n - 1, -f};
}

}  // namespace

namespace kernel {

Approximation FastExp2(Ext80Parts y) {
  // y = n + f.
  auto [n, f] = SplitForExp2(y);
  // f = j1/64 + j2/4096 + r, r < 2^-12; 2^f = 2^(j1/64) 2^(j2/4096) (1 + (2^r - 1)).
  unsigned j1 = static_cast<unsigned>(f >> 122), j2 = static_cast<unsigned>(f >> 116) & 63;
  u128 r = f & (kBit(116) - 1);
  u64 rs = static_cast<u64>(r >> 64);
  const auto& c = kExp2Series.c;
  u64 tail = c[3] + Mul64Hi(rs, c[4] + Mul64Hi(rs, c[5] + Mul64Hi(rs, c[6] + Mul64Hi(rs, c[7]))));
  u128 em1 = MulHi(r, kExp2Series.c1) + MulHi(MulHi(r, r), kExp2Series.c2 + MulHi64(r, tail));  // 2^-128
  u128 t = MulHi(kExp2Coarse[j1], kExp2Fine[j2]);                                               // 2^-126
  return {t + MulHi(t, em1), n - 126, kExp2Error, false};
}

WideResult SlowExp2(Ext80Parts y) {
  ++slowEvaluations;
  auto [n, f] = SplitForExp2(y);
  SlowWide wf = ShiftLeft(WideFrom<kSlowWords>(f), kSlowBits - 128);
  return {WideExp(MulFix(wf, kWideLn2<kSlowWords>)), n - kSlowBits, false};
}

}  // namespace kernel

Ext80Parts AccurateExp2(Ext80Parts y) { return RoundWide(SlowExp2(y)); }

Ext80Parts Exp2Kernel(Ext80Parts y) {
  using namespace soft::detail;
  CheckRange(NotFinite(y) || (y.signAndExponent & kExponentField) < kExponentBias + 11, "Exp2Kernel (-2048, 2048)");
  if (IsUnsupported(y)) return kDefaultNaN;
  // As the arithmetic would: a NaN quieted, 2^+infinity = +infinity, 2^-infinity = +0.
  if (IsNaN(y)) return QuietNaN(y).value;
  if (IsInfinity(y)) return SignOf(y) ? Zero(false) : y;
  // Below 2^-65, 2^y is within half an ulp of 1 on either side.
  int biased = y.signAndExponent & kExponentField;
  if (biased < kExponentBias - 65 || y.significand == 0) return kOneParts;
  Ext80Parts out{};
  if (RoundFast(FastExp2(y), out)) return out;
  return AccurateExp2(y);
}
