// Sine and cosine on [0, pi/4]: a table of both at the points i/256 and the
// short series of the distance to the nearest point; below 2^-9 the sine's
// own odd series.
#include "ext80/kernel_common.h"
#include "ext80/kernels.h"

#include <array>

namespace {

using namespace kernel;

constexpr int kSineEntries = 202;  // points i/256, i = 0..201, cover [0, pi/4]

struct SineCosineEntry {
  u128 sine, cosine;  // 2^-127
};

constexpr auto kSineCosineTable = [] {
  std::array<SineCosineEntry, kSineEntries> table{};
  for (int i = 0; i < kSineEntries; ++i) {
    TableWide s{}, c{};
    WideSineCosine(ShiftLeft(WideFrom<kTableWords>(i), kTableBits - 8), s, c);
    table[i] = {Narrow(s, kTableBits - 127), Narrow(c, kTableBits - 127)};
  }
  return table;
}();

// The series of sin below 2^-9, after its leading 1/3!.
constexpr u64 kSineTail[] = {Reciprocal64(Factorial(5)), Reciprocal64(Factorial(7)), Reciprocal64(Factorial(9)),
                             Reciprocal64(Factorial(11))};

// Bounds of the fast errors, in units of the result's last place, term by
// term. Every truncated product is low by less than 1 (64 bits; 128 bits by
// MulHi64) or 3 (MulHi); each coefficient 1/n! at 2^-64 is low by less than 1.
//
// Below 2^-9, OddSeries for v = m x 2^(e-63) < 2^(e+1), e <= -10, at 2^(e-127):
//   h = 1/5! - v^2/7! + v^4/9! - v^6/11! at 2^-64: 1/5!'s floor and the
//     outer product's, of opposite signs, < 1; v^2's floor times 1/7! and the
//     inner products' times v^2, < 2^-10; times v^5 < 2^(5e+5):
//     (1 + 2^-10) 2^(4e+68)                                      <= 2^28 + 2^18
//   the series' rest v^13/13!                                        < 2^-12
//   the factor of v (v^2 low by 1, 1/3! by 1, the products): < 3.2 at 2^-128,
//     times v; and the last product's floor                          < 7.4
constexpr u64 kSmallSineError = (static_cast<u64>(1) << 28) + (1 << 18) + 8;
// By the table, at 2^-127, for |d| = x <= 2^-9, in the order evaluated:
//   sin x at 2^-128: q = 1/5! - x^2/7! + x^4/9! at 2^-64 off by < 1 + 2^-10
//     (as h above), times x^5 <= 2^-45: 2^19 + 2^9; the rest x^11/11! < 14;
//     x^2, x^3 and the products < 4                              < 2^19 + 530
//   1 - cos x at 2^-128: its q off by < 1 + 2^-10, times x^6 <= 2^-54:
//     2^10 + 1; the rest x^12/12! < 2^-8; x^2, x^4 and the products < 8  < 1050
//   sin p cos d + cos p sin d: the entries rounded, 1/2 and 2^-10 of it; the
//     two products, 6; sin x's error halved times cos p <= 1, 1 - cos x's
//     halved times sin p <= 0.71: 2^18 + 265 + 373 + 7                 < 2^18 + 645
//   cos p cos d - sin p sin d: the same, sin x's times sin p and 1 - cos x's
//     times cos p: 0.71 x (2^18 + 265) + 525 + 7           < 0.71 x 2^18 + 721
constexpr u64 kTableSineError = (1 << 18) + 645;
constexpr u64 kTableCosineError = (1 << 18) * 71 / 100 + 721;

// a = i/256 + d with |d| <= 1/512: sin and cos of a from the table entry i
// and the short series of |d|. Both at 2^-127.
struct SineCosine {
  u128 sine, cosine;
};

// The short series of |d| for a = m x 2^(e-63), -64 <= e <= -1: the table
// entry's index, whether a lies below the point, sin |d| and 1 - cos |d|, at
// 2^-128.
struct Distance {
  unsigned i;
  bool below;
  u128 sine, oneLessCosine;
};

[[gnu::always_inline]] inline Distance DistanceSeries(u64 m, int e) {
  u128 a = ShiftLeft128(m, 65 + e);  // 2^-128, exact
  unsigned i = static_cast<unsigned>((a + kBit(119)) >> 120);
  u128 point = static_cast<u128>(i) << 120;
  bool below = a < point;
  u128 x = below ? point - a : a - point;  // |d| at 2^-128
  u128 x2 = MulHi(x, x);
  u64 x2s = static_cast<u64>(x2 >> 64);
  // sin x = x - x^3 (1/3! - x^2 (1/5! - x^2 (1/7! - x^2/9!)))
  constexpr u64 k5 = Reciprocal64(Factorial(5)), k7 = Reciprocal64(Factorial(7)), k9 = Reciprocal64(Factorial(9));
  u64 qs = k5 - Mul64Hi(x2s, k7 - Mul64Hi(x2s, k9));
  u128 sx = x - MulHi(MulHi(x2, x), Reciprocal128(6) - MulHi64(x2, qs));
  // 1 - cos x = x^2/2 - x^4 (1/4! - x^2 (1/6! - x^2 (1/8! - x^2/10!)))
  constexpr u64 k6 = Reciprocal64(Factorial(6)), k8 = Reciprocal64(Factorial(8)), k10 = Reciprocal64(Factorial(10));
  u64 qc = k6 - Mul64Hi(x2s, k8 - Mul64Hi(x2s, k10));
  u128 omc = (x2 >> 1) - MulHi(MulHi(x2, x2), Reciprocal128(24) - MulHi64(x2, qc));
  return {i, below, sx, omc};
}

// For a = m x 2^(e-63), -64 <= e <= -1. Inline in each caller, which keeps
// only the half it uses.
[[gnu::always_inline]] inline SineCosine SineCosineByTable(u64 m, int e) {
  auto [i, below, sx, omc] = DistanceSeries(m, e);
  const SineCosineEntry& entry = kSineCosineTable[i];
  u128 s = entry.sine, c = entry.cosine;
  u128 sCos = s - MulHi(s, omc), cCos = c - MulHi(c, omc);
  u128 cSin = MulHi(c, sx), sSin = MulHi(s, sx);
  // sin(p + d) = sin p cos d + cos p sin d; cos(p + d) = cos p cos d - sin p sin d.
  return below ? SineCosine{sCos - cSin, cCos + sSin} : SineCosine{sCos + cSin, cCos - sSin};
}

// The sine, or the cosine when `cosine`, by the same products as
// SineCosineByTable's: sin p cos d +- cos p sin d, or cos p cos d -+ sin p
// sin d, the entries and the sign chosen before the products, not after.
[[gnu::always_inline]] inline u128 SineOrCosineByTable(u64 m, int e, bool cosine) {
  auto [i, below, sx, omc] = DistanceSeries(m, e);
  const SineCosineEntry& entry = kSineCosineTable[i];
  u128 first = cosine ? entry.cosine : entry.sine, second = cosine ? entry.sine : entry.cosine;
  u128 cosineTerm = first - MulHi(first, omc), sineTerm = MulHi(second, sx);
  // Subtracted where a lies below the point for the sine, above it for the
  // cosine: as two's complement, by a mask.
  u128 negate = -static_cast<u128>(below != cosine);
  return cosineTerm + ((sineTerm ^ negate) - negate);
}

SlowWide WideArgument(u64 m, int e) { return ShiftLeft(WideFrom<kSlowWords>(m), kSlowBits - 63 + e); }

// Past the range, for a caller that reaches here with what the arithmetic
// would make of it: a NaN quieted; an infinity or an unsupported encoding
// the default NaN.
bool Special(Ext80Parts a, Ext80Parts& out) {
  using namespace soft::detail;
  if (IsUnsupported(a)) {
    out = kDefaultNaN;
    return true;
  }
  if (FieldOf(a) != kMaxField) return false;
  out = IsNaN(a) ? QuietNaN(a).value : kDefaultNaN;
  return true;
}

// 0 <= a <= pi/4 as held, -0 too; or past the range.
bool InAngleRange(Ext80Parts a) {
  if (NotFinite(a) || a.significand == 0) return true;
  int field = a.signAndExponent;  // the sign set makes it larger still
  return field < kExponentBias - 1 || (field == kExponentBias - 1 && a.significand <= kQuarterPiSignificand);
}

}  // namespace

namespace kernel {

Approximation FastSine(Ext80Parts a) {
  Unpacked u = Normalize(a);
  int e = UnbiasedExponent(u);
  if (e <= -10) return {OddSeries(u.significand, e, Reciprocal128(6), kSineTail, 4), e - 127, kSmallSineError, false};
  return {SineCosineByTable(u.significand, e).sine, -127, kTableSineError, false};
}

Approximation FastCosine(Ext80Parts a) {
  Unpacked u = Normalize(a);
  return {SineCosineByTable(u.significand, UnbiasedExponent(u)).cosine, -127, kTableCosineError, false};
}

WideResult SlowSine(Ext80Parts a) {
  ++slowEvaluations;
  Unpacked u = Normalize(a);
  SlowWide s{}, c{};
  WideSineCosine(WideArgument(u.significand, UnbiasedExponent(u)), s, c);
  return {s, -kSlowBits, false};
}

WideResult SlowCosine(Ext80Parts a) {
  ++slowEvaluations;
  Unpacked u = Normalize(a);
  SlowWide s{}, c{};
  WideSineCosine(WideArgument(u.significand, UnbiasedExponent(u)), s, c);
  return {c, -kSlowBits, false};
}

}  // namespace kernel

Ext80Parts AccurateSine(Ext80Parts a) { return RoundWide(SlowSine(a)); }
Ext80Parts AccurateCosine(Ext80Parts a) { return RoundWide(SlowCosine(a)); }

Ext80Parts SineKernel(Ext80Parts a) {
  CheckRange(InAngleRange(a), "SineKernel [0, pi/4]");
  Ext80Parts out{};
  if (Special(a, out)) return out;
  // Below 2^-32 the a^3/6 is under half an ulp: sin a rounds to a.
  if ((a.signAndExponent & kExponentField) < kExponentBias - 32) return soft::detail::Canonical(a);
  if (RoundFast(FastSine(a), out)) return out;
  return AccurateSine(a);
}

Ext80Parts SineOrCosineKernel(Ext80Parts a, bool cosine) {
  // From 2^-9 (normal, sign clear) to below 1, where both are the table's
  // and a reduced angle nearly always lies: one evaluation, and the half
  // chosen without a branch on which, that goes either way at random.
  // Elsewhere, or where the fast result cannot be proven, the kernel itself.
  if (a.signAndExponent >= kExponentBias - 9 && a.signAndExponent < kExponentBias &&
      (a.significand & kIntegerBit) != 0) {
    CheckRange(InAngleRange(a), "SineOrCosineKernel [0, pi/4]");
    Approximation fast{SineOrCosineByTable(a.significand, a.signAndExponent - kExponentBias, cosine), -127,
                       cosine ? kTableCosineError : kTableSineError, false};
    Ext80Parts out{};
    if (RoundFast(fast, out)) return out;
  }
  return cosine ? CosineKernel(a) : SineKernel(a);
}

void SineAndCosineKernels(Ext80Parts a, Ext80Parts& sine, Ext80Parts& cosine) {
  // Where both are the table's, the distance's series once for the two.
  if (a.signAndExponent >= kExponentBias - 9 && a.signAndExponent < kExponentBias &&
      (a.significand & kIntegerBit) != 0) {
    CheckRange(InAngleRange(a), "SineAndCosineKernels [0, pi/4]");
    SineCosine both = SineCosineByTable(a.significand, a.signAndExponent - kExponentBias);
    if (!RoundFast({both.sine, -127, kTableSineError, false}, sine)) sine = AccurateSine(a);
    if (!RoundFast({both.cosine, -127, kTableCosineError, false}, cosine)) cosine = AccurateCosine(a);
    return;
  }
  sine = SineKernel(a);
  cosine = CosineKernel(a);
}

Ext80Parts CosineKernel(Ext80Parts a) {
  CheckRange(InAngleRange(a), "CosineKernel [0, pi/4]");
  Ext80Parts out{};
  if (Special(a, out)) return out;
  // Below 2^-64, 1 - a^2/2 rounds to 1.
  if ((a.signAndExponent & kExponentField) < kExponentBias - 64) return kOneParts;
  if (RoundFast(FastCosine(a), out)) return out;
  return AccurateCosine(a);
}
