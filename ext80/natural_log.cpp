// The natural log of x = 2^k u, u in [0.75, 1.5): near 1 the series of
// u - 1; elsewhere the nearest of the points 0.75 + j/512, whose short
// reciprocal makes u exactly (1/inv_j)(1 + r), and the series of r.
#include "ext80/kernel_common.h"
#include "ext80/kernels.h"

#include <array>

namespace {

using namespace kernel;

// The log table: points c_j = 0.75 + j/512 on [0.75, 1.5]; inv_j =
// round(2^24 / c_j), short so that u x inv_j is exact; ln(2^24 / inv_j)
// at 2^-112, signed. Entry 128 is c = 1: inv 2^24, ln 0.
constexpr int kLogEntries = 385;
constexpr int kLogOne = 128;

struct LogEntry {
  u64 inverse;
  i128 log;  // 2^-112
};

constexpr auto kLogTable = [] {
  std::array<LogEntry, kLogEntries> table{};
  for (int j = 0; j < kLogEntries; ++j) {
    u64 inverse = ((static_cast<u64>(1) << 34) / (384 + j) + 1) >> 1;
    bool negative = false;
    TableWide magnitude = WideLog(ShiftLeft(WideFrom<kTableWords>(inverse), kTableBits - 24), negative);
    i128 value = static_cast<i128>(Narrow(magnitude, kTableBits - 112));
    table[j] = {inverse, negative ? value : -value};
  }
  return table;
}();

constexpr u128 kLn2 = Narrow(kWideLn2<kTableWords>, kTableBits - 128);  // 2^-128

// Bounds of the fast errors, in units of the result's last place, term by
// term. Every truncated product is low by less than 1 (64 bits; 128 bits by
// MulHi64) or 3 (MulHi); the reciprocals 1/n at 2^-64 are low by less than 1,
// 1/4's by exactly 1. G's h = 1/4 -+ rho/5 + ... at 2^-64 is then off by
// less than 2 + 2^-9 (not alternating, both low; the inner terms times rho),
// and by 1/5 more where rho at 2^-64 is itself truncated.
//
// Near 1, |r| < 2^-10, at 2^(-1-lz-126) with |r| < 2^-lz, lz >= 10 (lz = 9
// only for |r| = 2^-10 exactly, where the first term is smaller):
//   h's error times rho^2 r^2 = r^4 in the correction: 2.002 x r^4 2^(lz+63)
//     <= 2.002 x 2^33                                          < 2^34 + 2^25
//   the series' rest r^12/12: 2^(127-11 lz)/12                      < 11000
//   rho G's product (3 at 2^-128) times |r|, 1.5; the last product's floor
//   and the halving's, 1.5                                              3
constexpr u64 kNearOneLogError = (static_cast<u64>(1) << 34) + (1 << 25) + 11003;
// By the table, at 2^-112, for |r| <= 0.0013021 (at the top of j = 0's
// interval), r^4 <= 2^-38.34:
//   h's error, 2.21, times r^4 in ln(1 + r): 2.21 x r^4 2^48          < 1789
//   ln(1 + r) at 2^-128 shifted to 2^-112, its floor                    1
//   the entry's ln(2^24 / inv_j) rounded                                1/2
//   |k| ln 2: ln 2 rounded at 2^-128 times |k| <= 16446, 0.13; the floor, 1
//   the rest r^12/12 and the 128-bit products' floors, at 2^-128        < 0.01
constexpr u64 kTableLogError = 1792;

// G(rho) = 1/2 -+ rho/3 + rho^2/4 -+ ... -+ rho^9/11 at 2^-128, for rho
// below 2^-9, alternating when asked: ln(1 + r) = r - r^2 G(r) and
// ln(1 - rho) = -(rho + rho^2 G(rho)) with G not alternating.
inline u128 LogSeries(u128 rho, u64 rho64, bool alternating) {
  static constexpr u64 kInverse[] = {0,
                                     0,
                                     0,
                                     0,
                                     Reciprocal64(4),
                                     Reciprocal64(5),
                                     Reciprocal64(6),
                                     Reciprocal64(7),
                                     Reciprocal64(8),
                                     Reciprocal64(9),
                                     Reciprocal64(10),
                                     Reciprocal64(11)};
  u64 h = kInverse[11];
  if (alternating) {
    for (int n = 10; n >= 4; --n) h = kInverse[n] - Mul64Hi(rho64, h);
    return kBit(127) - MulHi(rho, Reciprocal128(3) - MulHi64(rho, h));
  }
  for (int n = 10; n >= 4; --n) h = kInverse[n] + Mul64Hi(rho64, h);
  return kBit(127) + MulHi(rho, Reciprocal128(3) + MulHi64(rho, h));
}

// x = 2^k u with u in [0.75, 1.5), u at 2^-64.
struct LogSplit {
  int k;
  u128 u;
};

LogSplit SplitForLog(Ext80Parts x) {
  Unpacked v = Normalize(x);
  int e = UnbiasedExponent(v);
  if (v.significand >= static_cast<u64>(3) << 62) return {e + 1, v.significand};
  return {e, static_cast<u128>(v.significand) << 1};
}

}  // namespace

namespace kernel {

Approximation FastNaturalLog(Ext80Parts x) {
  // x = 2^k u.
  auto [k, u] = SplitForLog(x);
  // The nearest table point c_j = 0.75 + j/512.
  unsigned j = static_cast<unsigned>((u - (static_cast<u128>(3) << 62) + kBit(54)) >> 55);
  if (k == 0 && j == kLogOne) {
    // Near 1: ln u from the series of r = u - 1 in relative terms.
    bool below = u < kBit(64);
    u64 d = static_cast<u64>(below ? kBit(64) - u : u - kBit(64));  // |r| at 2^-64
    int lz = std::countl_zero(d);
    u64 mr = d << lz;  // |r| = mr x 2^(-1-lz-63)
    u128 rho = static_cast<u128>(d) << 64;
    u128 correction = MulHi64(MulHi(rho, LogSeries(rho, d, !below)), mr) >> 1;
    u128 value = below ? (static_cast<u128>(mr) << 63) + correction : (static_cast<u128>(mr) << 63) - correction;
    return {value, -1 - lz - 126, kNearOneLogError, below};
  }
  // Elsewhere: u = (2^24 / inv_j)(1 + r) exactly; ln x = k ln 2 + ln(2^24 / inv_j) + ln(1 + r).
  const LogEntry& entry = kLogTable[j];
  u128 product = u * entry.inverse;  // (1 + r) at 2^-88
  bool rNegative = product < kBit(88);
  u128 rho = (rNegative ? kBit(88) - product : product - kBit(88)) << 40;  // |r| at 2^-128
  u128 tail = MulHi(MulHi(rho, rho), LogSeries(rho, static_cast<u64>(rho >> 64), !rNegative));
  i128 log1p = rNegative ? -static_cast<i128>(rho + tail) : static_cast<i128>(rho - tail);
  u64 ak = static_cast<u64>(k < 0 ? -k : k);
  u128 kLog2 = ((static_cast<u128>(static_cast<u64>(kLn2 >> 64)) * ak) << 48) +
               ((static_cast<u128>(static_cast<u64>(kLn2)) * ak) >> 16);  // |k| ln 2 at 2^-112
  i128 sum = (log1p >> 16) + entry.log + (k < 0 ? -static_cast<i128>(kLog2) : static_cast<i128>(kLog2));
  bool sumNegative = sum < 0;
  return {static_cast<u128>(sumNegative ? -sum : sum), -112, kTableLogError, sumNegative};
}

WideResult SlowNaturalLog(Ext80Parts x) {
  ++slowEvaluations;
  auto [k, u] = SplitForLog(x);
  bool lnNegative = false;
  SlowWide ln = WideLog(ShiftLeft(WideFrom<kSlowWords>(u), kSlowBits - 64), lnNegative);
  if (k == 0) return {ln, -kSlowBits, lnNegative};
  // |ln u| < ln 2 <= |k ln 2|: the sign is k's. At 2^-238 to leave room for k.
  SlowWide kLog2 = MulSmall(ShiftRight(kWideLn2<kSlowWords>, 16), static_cast<u64>(k < 0 ? -k : k));
  SlowWide lnShort = ShiftRight(ln, 16);
  bool same = (k < 0) == lnNegative;
  return {same ? Add(kLog2, lnShort) : Sub(kLog2, lnShort), -238, k < 0};
}

}  // namespace kernel

Ext80Parts AccurateNaturalLog(Ext80Parts x) { return RoundWide(SlowNaturalLog(x)); }

Ext80Parts NaturalLogKernel(Ext80Parts x) {
  using namespace soft::detail;
  int biased = x.signAndExponent & kExponentField;
  bool negative = (x.signAndExponent & kSignBit) != 0;
  if (IsUnsupported(x)) return kDefaultNaN;
  if (IsNaN(x)) return QuietNaN(x).value;
  if (x.significand == 0) return Infinity(true);  // ln 0 = -infinity
  if (negative) return kDefaultNaN;
  if (biased == kExponentField) return x;                                           // ln(+infinity)
  if (x.significand == kIntegerBit && biased == kExponentBias) return Zero(false);  // ln 1 = +0
  Ext80Parts out{};
  if (RoundFast(FastNaturalLog(x), out)) return out;
  return AccurateNaturalLog(x);
}
