#include "ext80/kernels.h"

#include <array>
#include <bit>

// Every value here is an unsigned fixed-point number: an integer V standing
// for V x 2^-F, with F named in the comment beside it (or in the name's
// suffix). Only 64- and 128-bit integer operations are used.

namespace {

using u64 = uint64_t;
using u128 = unsigned __int128;
using i128 = __int128;

constexpr u128 kBit(int n) { return static_cast<u128>(1) << n; }

// ---------------------------------------------------------------------------
// The accurate layer: 256-bit fixed point with 254 fraction bits. It builds
// every table at compile time and evaluates the rare arguments whose fast
// result cannot be proven to round correctly.

template <int N>
struct Wide {
  u64 w[N];  // least significant word first
};

// A Wide's fraction bits: all but two integer bits.
template <int N>
constexpr int kFraction = 64 * N - 2;

template <int N>
constexpr Wide<N> WideFrom(u128 v) {
  Wide<N> r{};
  r.w[0] = static_cast<u64>(v);
  r.w[1] = static_cast<u64>(v >> 64);
  return r;
}

template <int N>
constexpr bool IsZero(const Wide<N>& a) {
  for (int i = 0; i < N; ++i) {
    if (a.w[i] != 0) return false;
  }
  return true;
}

template <int N>
constexpr bool Less(const Wide<N>& a, const Wide<N>& b) {
  for (int i = N - 1; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  }
  return false;
}

template <int N>
constexpr Wide<N> Add(Wide<N> a, const Wide<N>& b) {
  u128 carry = 0;
  for (int i = 0; i < N; ++i) {
    carry += static_cast<u128>(a.w[i]) + b.w[i];
    a.w[i] = static_cast<u64>(carry);
    carry >>= 64;
  }
  return a;
}

template <int N>
constexpr Wide<N> Sub(Wide<N> a, const Wide<N>& b) {
  u64 borrow = 0;
  for (int i = 0; i < N; ++i) {
    u128 d = static_cast<u128>(a.w[i]) - b.w[i] - borrow;
    a.w[i] = static_cast<u64>(d);
    borrow = (d >> 64) != 0;
  }
  return a;
}

template <int N>
constexpr Wide<N> ShiftRight(const Wide<N>& a, int n) {
  Wide<N> r{};
  int words = n / 64, bits = n % 64;
  for (int i = 0; i + words < N; ++i) {
    u64 lo = a.w[i + words] >> bits;
    u64 hi = (bits != 0 && i + words + 1 < N) ? a.w[i + words + 1] << (64 - bits) : 0;
    r.w[i] = lo | hi;
  }
  return r;
}

template <int N>
constexpr Wide<N> ShiftLeft(const Wide<N>& a, int n) {
  Wide<N> r{};
  int words = n / 64, bits = n % 64;
  for (int i = N - 1; i - words >= 0; --i) {
    u64 hi = a.w[i - words] << bits;
    u64 lo = (bits != 0 && i - words - 1 >= 0) ? a.w[i - words - 1] >> (64 - bits) : 0;
    r.w[i] = hi | lo;
  }
  return r;
}

template <int N>
constexpr int TopBit(const Wide<N>& a) {
  for (int i = N - 1; i >= 0; --i) {
    if (a.w[i] != 0) return 64 * i + 63 - std::countl_zero(a.w[i]);
  }
  return -1;
}

// a x b, both and the result in fraction bits: the double-length product
// shifted right by kFraction.
template <int N>
constexpr Wide<N> MulFix(const Wide<N>& a, const Wide<N>& b) {
  u64 p[2 * N] = {};
  for (int i = 0; i < N; ++i) {
    u128 carry = 0;
    for (int j = 0; j < N; ++j) {
      carry += static_cast<u128>(a.w[i]) * b.w[j] + p[i + j];
      p[i + j] = static_cast<u64>(carry);
      carry >>= 64;
    }
    p[i + N] = static_cast<u64>(carry);
  }
  Wide<N> r{};
  for (int i = 0; i < N; ++i) r.w[i] = (p[i + N - 1] >> 62) | (p[i + N] << 2);
  return r;
}

template <int N>
constexpr Wide<N> MulSmall(const Wide<N>& a, u64 n) {
  Wide<N> r{};
  u128 carry = 0;
  for (int i = 0; i < N; ++i) {
    carry += static_cast<u128>(a.w[i]) * n;
    r.w[i] = static_cast<u64>(carry);
    carry >>= 64;
  }
  return r;
}

template <int N>
constexpr Wide<N> DivSmall(const Wide<N>& a, u64 n) {
  Wide<N> r{};
  u64 rest = 0;
  for (int i = N - 1; i >= 0; --i) {
    u128 current = static_cast<u128>(rest) << 64 | a.w[i];
    r.w[i] = static_cast<u64>(current / n);
    rest = static_cast<u64>(current % n);
  }
  return r;
}

template <int N>
constexpr Wide<N> One() {
  Wide<N> r{};
  r.w[N - 1] = static_cast<u64>(1) << 62;
  return r;
}

// num / den for 0 <= num < 2 den, den > 0, any common scale: den is brought
// to [1, 2), its reciprocal found by Newton's method from a 64-bit guess
// (y <- y (2 - d y) doubles the bits), and multiplied by num.
template <int N>
constexpr Wide<N> Divide(Wide<N> num, Wide<N> den) {
  int shift = kFraction<N> - TopBit(den);
  if (shift >= 0) {
    den = ShiftLeft(den, shift);
    num = ShiftLeft(num, shift);
  } else {
    den = ShiftRight(den, -shift);
    num = ShiftRight(num, -shift);
  }
  // d = den, 1 <= d < 2: its top 64 bits are d x 2^63, and
  // 2^126 / (top + 1) is 1/d x 2^63 to 62 bits.
  u64 top = static_cast<u64>((static_cast<u128>(den.w[N - 1]) << 64 | den.w[N - 2]) >> 63);
  u64 guess = static_cast<u64>(kBit(126) / (static_cast<u128>(top) + 1));
  Wide<N> y = ShiftLeft(WideFrom<N>(guess), kFraction<N> - 63);
  Wide<N> two = Add(One<N>(), One<N>());
  for (int bits = 62; bits < kFraction<N> + 4; bits *= 2) y = MulFix(y, Sub(two, MulFix(den, y)));
  return MulFix(num, y);
}

template <int N>
constexpr Wide<N> kOne = One<N>();

// ln 2 = 2 atanh(1/3) = 2 sum (1/3)^(2k+1) / (2k+1).
template <int N>
constexpr Wide<N> kWideLn2 = [] {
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
constexpr Wide<N> kWideHalfPi = [] {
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

// A Wide rounded to 2^-(kFraction - shift), to fit 128 bits.
template <int N>
constexpr u128 Narrow(const Wide<N>& v, int shift) {
  Wide<N> r = ShiftRight(Add(v, ShiftLeft(WideFrom<N>(1), shift - 1)), shift);
  return static_cast<u128>(r.w[1]) << 64 | r.w[0];
}

// The tables need 128 bits: three words leave 60 to spare. The rare
// arguments that fall back are evaluated with four.
constexpr int kTableWords = 3;
constexpr int kSlowWords = 4;
using TableWide = Wide<kTableWords>;
using SlowWide = Wide<kSlowWords>;
constexpr int kTableBits = kFraction<kTableWords>;
constexpr int kWideBits = kFraction<kSlowWords>;

// ---------------------------------------------------------------------------
// Tables and coefficients, all derived here from the series above.

constexpr int kSineStepBits = 8;  // table points i/256, i = 0..201 cover [0, pi/4]
constexpr int kSineEntries = 202;

struct SineCosineEntry {
  u128 sine, cosine;  // 2^-127
};

constexpr auto kSineCosineTable = [] {
  std::array<SineCosineEntry, kSineEntries> table{};
  for (int i = 0; i < kSineEntries; ++i) {
    TableWide s{}, c{};
    WideSineCosine(ShiftLeft(WideFrom<kTableWords>(i), kTableBits - kSineStepBits), s, c);
    table[i] = {Narrow(s, kTableBits - 127), Narrow(c, kTableBits - 127)};
  }
  return table;
}();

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

// atan(j/128), j = 0..128, and pi/2, at 2^-127.
constexpr auto kArcTangentTable = [] {
  std::array<u128, 129> table{};
  for (int j = 0; j < 129; ++j) table[j] = Narrow(WideArcTangent<kTableWords>(j, 128), kTableBits - 127);
  return table;
}();
constexpr u128 kHalfPi = Narrow(kWideHalfPi<kTableWords>, kTableBits - 127);

// 1/n at 2^-128 and 2^-64, 1/n! at 2^-64.
constexpr u128 Reciprocal128(u64 n) { return ~static_cast<u128>(0) / n; }
constexpr u64 Reciprocal64(u64 n) { return ~static_cast<u64>(0) / n; }
constexpr u64 Factorial(u64 n) { return n <= 1 ? 1 : n * Factorial(n - 1); }

// The held pi/4 and pi/2 rounded share the significand.
constexpr u64 kQuarterPiSignificand = 0xC90FDAA22168C235;

// ---------------------------------------------------------------------------
// The fast layer: 128-bit products and the rounding test.

inline u128 MulHi(u128 a, u128 b) {
  // floor(a b / 2^128) less at most 2: the low-by-low product is dropped.
  u64 ah = a >> 64, al = static_cast<u64>(a), bh = b >> 64, bl = static_cast<u64>(b);
  return static_cast<u128>(ah) * bh + ((static_cast<u128>(ah) * bl) >> 64) +
         ((static_cast<u128>(al) * bh) >> 64);
}

inline u128 MulHi64(u128 a, u64 b) {  // floor(a b / 2^64)
  return static_cast<u128>(static_cast<u64>(a >> 64)) * b +
         ((static_cast<u128>(static_cast<u64>(a)) * b) >> 64);
}

inline u64 Mul64Hi(u64 a, u64 b) { return static_cast<u64>((static_cast<u128>(a) * b) >> 64); }

inline int LeadingZeros(u128 v) {
  u64 hi = v >> 64;
  return hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<u64>(v));
}

constexpr Ext80Parts Pack(u64 significand, int exponent, bool negative) {
  return {significand, static_cast<uint16_t>((negative ? 0x8000 : 0) | (exponent + 16383))};
}

// v x 2^e0 is within err x 2^e0 of the true value. Rounds it to nearest when
// no value within err sits on the other side of a midpoint; false otherwise.
inline bool RoundFast(u128 v, int e0, u64 err, bool negative, Ext80Parts& out) {
  int lz = LeadingZeros(v);
  if (lz > 40) return false;
  v <<= lz;
  err <<= lz;
  u64 hi = v >> 64, lo = static_cast<u64>(v);
  constexpr u64 kHalf = static_cast<u64>(1) << 63;
  u64 distance = lo >= kHalf ? lo - kHalf : kHalf - lo;
  if (distance <= err) return false;
  int exponent = 127 - lz + e0;
  if (lo > kHalf && ++hi == 0) {
    hi = kHalf;
    ++exponent;
  }
  out = Pack(hi, exponent, negative);
  return true;
}

// v x 2^e0 rounded to nearest; its error is far below any midpoint distance
// that occurs.
constexpr Ext80Parts RoundWide(const SlowWide& v, int e0, bool negative) {
  int top = TopBit(v);
  int shift = top - 63;
  u64 significand = ShiftRight(v, shift).w[0];
  bool up = (ShiftRight(v, shift - 1).w[0] & 1) != 0;
  int exponent = top + e0;
  if (up && ++significand == 0) {
    significand = static_cast<u64>(1) << 63;
    ++exponent;
  }
  return Pack(significand, exponent, negative);
}

// v (1 - v^2 (c0 - v^2 h(v^2))) for v = m x 2^(e-63), -32 <= e <= -9, with h
// alternating in the given coefficients at 2^-64. The result is at 2^(e-127).
inline u128 OddSeries(u64 m, int e, u128 c0, const u64* tail, int count) {
  u128 v2 = (static_cast<u128>(m) * m) >> (-2 * e - 2);  // v^2 at 2^-128
  u64 v2s = static_cast<u64>(v2 >> 64);
  u64 h = tail[count - 1];
  for (int k = count - 2; k >= 0; --k) h = tail[k] - Mul64Hi(v2s, h);
  u128 r = MulHi(v2, c0 - MulHi64(v2, h));
  return (static_cast<u128>(m) << 64) - MulHi64(r, m);
}

// The series of sin below 2^-9 and of atan below 2^-8, after their leading 1/3! and 1/3.
constexpr u64 kSineTail[] = {Reciprocal64(Factorial(5)), Reciprocal64(Factorial(7)),
                             Reciprocal64(Factorial(9)), Reciprocal64(Factorial(11))};
constexpr u64 kArcTangentTail[] = {Reciprocal64(5), Reciprocal64(7), Reciprocal64(9), Reciprocal64(11),
                                   Reciprocal64(13)};

// Bounds of the fast errors, in units of the last place of the unnormalised
// result: about 2^-95 to 2^-100 of it.
constexpr u64 kSmallSineError = static_cast<u64>(1) << 31;
constexpr u64 kTableSineError = static_cast<u64>(1) << 21;
constexpr u64 kSmallArcTangentError = static_cast<u64>(1) << 35;
constexpr u64 kTableArcTangentError = static_cast<u64>(1) << 26;
constexpr u64 kExp2Error = static_cast<u64>(1) << 32;
constexpr u64 kNearOneLogError = static_cast<u64>(1) << 37;
constexpr u64 kTableLogError = static_cast<u64>(1) << 12;

struct Unpacked {
  u64 m;
  int e;  // unbiased; the value is m x 2^(e-63)
  bool negative;
};

inline Unpacked Unpack(Ext80Parts x) {
  int biased = x.signAndExponent & 0x7FFF;
  bool negative = (x.signAndExponent & 0x8000) != 0;
  if (biased == 0 && x.significand != 0) {
    int lz = std::countl_zero(x.significand);
    return {x.significand << lz, -16382 - lz, negative};
  }
  return {x.significand, biased - 16383, negative};
}

// ---------------------------------------------------------------------------
// Sine and cosine.

// a = i/256 + d with |d| <= 1/512: sin and cos of a from the table entry i
// and the short series of |d|. Both at 2^-127.
struct SineCosine {
  u128 sine, cosine;
};

inline SineCosine SineCosineByTable(u64 m, int e) {
  u128 a = e >= -65 ? static_cast<u128>(m) << (65 + e) : e >= -128 ? static_cast<u128>(m >> (-65 - e)) : 0;
  unsigned i = static_cast<unsigned>((a + kBit(119)) >> 120);
  u128 point = static_cast<u128>(i) << 120;
  bool below = a < point;
  u128 x = below ? point - a : a - point;  // |d| at 2^-128
  u128 x2 = MulHi(x, x);
  u64 x2s = static_cast<u64>(x2 >> 64);
  // sin x = x - x^3 (1/3! - x^2 (1/5! - x^2 (1/7! - x^2/9!)))
  constexpr u64 k5 = Reciprocal64(Factorial(5)), k7 = Reciprocal64(Factorial(7)),
                k9 = Reciprocal64(Factorial(9));
  u64 qs = k5 - Mul64Hi(x2s, k7 - Mul64Hi(x2s, k9));
  u128 sx = x - MulHi(MulHi(x2, x), Reciprocal128(6) - MulHi64(x2, qs));
  // 1 - cos x = x^2/2 - x^4 (1/4! - x^2 (1/6! - x^2 (1/8! - x^2/10!)))
  constexpr u64 k6 = Reciprocal64(Factorial(6)), k8 = Reciprocal64(Factorial(8)),
                k10 = Reciprocal64(Factorial(10));
  u64 qc = k6 - Mul64Hi(x2s, k8 - Mul64Hi(x2s, k10));
  u128 omc = (x2 >> 1) - MulHi(MulHi(x2, x2), Reciprocal128(24) - MulHi64(x2, qc));
  const SineCosineEntry& entry = kSineCosineTable[i];
  u128 s = entry.sine, c = entry.cosine;
  u128 sCos = s - MulHi(s, omc), cCos = c - MulHi(c, omc);
  u128 cSin = MulHi(c, sx), sSin = MulHi(s, sx);
  // sin(p + d) = sin p cos d + cos p sin d; cos(p + d) = cos p cos d - sin p sin d.
  return below ? SineCosine{sCos - cSin, cCos + sSin} : SineCosine{sCos + cSin, cCos - sSin};
}

SlowWide WideArgument(u64 m, int e) { return ShiftLeft(WideFrom<kSlowWords>(m), kWideBits - 63 + e); }

}  // namespace

Ext80Parts AccurateSine(Ext80Parts a) {
  Unpacked u = Unpack(a);
  SlowWide s{}, c{};
  WideSineCosine(WideArgument(u.m, u.e), s, c);
  return RoundWide(s, -kWideBits, false);
}

Ext80Parts AccurateCosine(Ext80Parts a) {
  Unpacked u = Unpack(a);
  SlowWide s{}, c{};
  WideSineCosine(WideArgument(u.m, u.e), s, c);
  return RoundWide(c, -kWideBits, false);
}

Ext80Parts SineKernel(Ext80Parts a) {
  // Below 2^-32 the a^3/6 is under half an ulp: sin a rounds to a.
  if ((a.signAndExponent & 0x7FFF) < 16383 - 32) return a;
  Unpacked u = Unpack(a);
  Ext80Parts out{};
  if (u.e <= -10) {
    if (RoundFast(OddSeries(u.m, u.e, Reciprocal128(6), kSineTail, 4), u.e - 127, kSmallSineError, false, out))
      return out;
  } else if (RoundFast(SineCosineByTable(u.m, u.e).sine, -127, kTableSineError, false, out)) {
    return out;
  }
  return AccurateSine(a);
}

Ext80Parts CosineKernel(Ext80Parts a) {
  // Below 2^-64, 1 - a^2/2 rounds to 1.
  if ((a.signAndExponent & 0x7FFF) < 16383 - 64) return Pack(static_cast<u64>(1) << 63, 0, false);
  Unpacked u = Unpack(a);
  Ext80Parts out{};
  if (RoundFast(SineCosineByTable(u.m, u.e).cosine, -127, kTableSineError, false, out)) return out;
  return AccurateCosine(a);
}

namespace {

// num / den at 2^-128, for num below den / 128: one reciprocal step of
// Newton's method after a 64-bit first guess.
inline u128 Quotient(u128 num, u128 den) {
  int shift = LeadingZeros(den);
  den <<= shift;
  num <<= shift;
  u64 dh = static_cast<u64>(den >> 64);
  // y0 <= 1/d for d = den x 2^-127, relative error below 2^-62.
  u64 y0 = static_cast<u64>(kBit(127) / (static_cast<u128>(dh) + 1));
  u128 y = static_cast<u128>(y0) << 63;    // 2^-127
  u128 eps = -(MulHi(den, y) << 2);        // 1 - d y at 2^-128
  y += MulHi(y, eps);
  return MulHi(num, y) << 2;
}

}  // namespace

Ext80Parts AccurateArcTangent(Ext80Parts x) {
  Unpacked v = Unpack(x);
  u128 a = v.m, b = 1;
  if (v.e <= 63) {
    b = kBit(63 - v.e);
  } else {
    a = static_cast<u128>(v.m) << 1;
  }
  return RoundWide(WideArcTangent<kSlowWords>(a, b), -kWideBits, v.negative);
}

Ext80Parts ArcTangentKernel(Ext80Parts x) {
  int biased = x.signAndExponent & 0x7FFF;
  bool negative = (x.signAndExponent & 0x8000) != 0;
  if (biased == 0x7FFF) {
    if ((x.significand << 1) != 0) return {x.significand | static_cast<u64>(1) << 62, x.signAndExponent};
    return Pack(kQuarterPiSignificand, 0, negative);
  }
  // Below 2^-32 the x^3/3 is under half an ulp: atan x rounds to x.
  if (biased < 16383 - 32) return x;
  int e = biased - 16383;
  u64 m = x.significand;
  // From 2^65 on, pi/2 - 1/x rounds to pi/2 rounded.
  if (e >= 65) return Pack(kQuarterPiSignificand, 0, negative);
  if (e == 0 && m == static_cast<u64>(1) << 63) return Pack(kQuarterPiSignificand, -1, negative);
  Ext80Parts out{};
  if (e <= -9) {
    if (RoundFast(OddSeries(m, e, Reciprocal128(3), kArcTangentTail, 5), e - 127, kSmallArcTangentError,
                  negative, out))
      return out;
  } else {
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
    if (RoundFast(above ? kHalfPi - sum : sum, -127, kTableArcTangentError, negative, out)) return out;
  }
  return AccurateArcTangent(x);
}

namespace {

// G(rho) = 1/2 -+ rho/3 + rho^2/4 -+ ... -+ rho^9/11 at 2^-128, for rho
// below 2^-9, alternating when asked: ln(1 + r) = r - r^2 G(r) and
// ln(1 - rho) = -(rho + rho^2 G(rho)) with G not alternating.
inline u128 LogSeries(u128 rho, u64 rho64, bool alternating) {
  static constexpr u64 kInverse[] = {0, 0, 0, 0, Reciprocal64(4), Reciprocal64(5), Reciprocal64(6),
                                     Reciprocal64(7), Reciprocal64(8), Reciprocal64(9), Reciprocal64(10),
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
  Unpacked v = Unpack(x);
  if (v.m >= static_cast<u64>(3) << 62) return {v.e + 1, v.m};
  return {v.e, static_cast<u128>(v.m) << 1};
}

}  // namespace

Ext80Parts AccurateNaturalLog(Ext80Parts x) {
  auto [k, u] = SplitForLog(x);
  bool lnNegative = false;
  SlowWide ln = WideLog(ShiftLeft(WideFrom<kSlowWords>(u), kWideBits - 64), lnNegative);
  if (k == 0) return RoundWide(ln, -kWideBits, lnNegative);
  // |ln u| < ln 2 <= |k ln 2|: the sign is k's. At 2^-238 to leave room for k.
  SlowWide kLog2 = MulSmall(ShiftRight(kWideLn2<kSlowWords>, 16), static_cast<u64>(k < 0 ? -k : k));
  SlowWide lnShort = ShiftRight(ln, 16);
  bool same = (k < 0) == lnNegative;
  return RoundWide(same ? Add(kLog2, lnShort) : Sub(kLog2, lnShort), -238, k < 0);
}

Ext80Parts NaturalLogKernel(Ext80Parts x) {
  int biased = x.signAndExponent & 0x7FFF;
  bool negative = (x.signAndExponent & 0x8000) != 0;
  if (biased == 0x7FFF && (x.significand << 1) != 0) return {x.significand | static_cast<u64>(1) << 62, x.signAndExponent};
  if (x.significand == 0) return Pack(static_cast<u64>(1) << 63, 16384, true);  // ln 0 = -infinity
  if (negative) return Pack(static_cast<u64>(3) << 62, 16384, true);            // the default NaN
  if (biased == 0x7FFF) return x;                                               // ln(+infinity)
  if (x.significand == static_cast<u64>(1) << 63 && biased == 16383) return Pack(0, -16383, false);  // ln 1 = +0
  // Step 1: x = 2^k u.
  auto [k, u] = SplitForLog(x);
  // Step 2: the nearest table point c_j = 0.75 + j/512.
  unsigned j = static_cast<unsigned>((u - (static_cast<u128>(3) << 62) + kBit(54)) >> 55);
  Ext80Parts out{};
  if (k == 0 && j == kLogOne) {
    // Step 3a: near 1, ln u from the series of r = u - 1 in relative terms.
    bool below = u < kBit(64);
    u64 d = static_cast<u64>(below ? kBit(64) - u : u - kBit(64));  // |r| at 2^-64
    int lz = std::countl_zero(d);
    u64 mr = d << lz;  // |r| = mr x 2^(-1-lz-63)
    u128 rho = static_cast<u128>(d) << 64;
    u128 correction = MulHi64(MulHi(rho, LogSeries(rho, d, !below)), mr) >> 1;
    u128 value = below ? (static_cast<u128>(mr) << 63) + correction : (static_cast<u128>(mr) << 63) - correction;
    if (RoundFast(value, -1 - lz - 126, kNearOneLogError, below, out)) return out;
  } else {
    // Step 3b: u = (2^24 / inv_j)(1 + r) exactly; ln x = k ln 2 + ln(2^24 / inv_j) + ln(1 + r).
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
    if (RoundFast(static_cast<u128>(sumNegative ? -sum : sum), -112, kTableLogError, sumNegative, out)) return out;
  }
  return AccurateNaturalLog(x);
}

namespace {

// y = n + f, n whole, 0 <= f < 1 at 2^-128, both exact; for 2^-65 <= |y| < 2048.
struct Exp2Split {
  int n;
  u128 f;
};

Exp2Split SplitForExp2(Ext80Parts y) {
  Unpacked v = Unpack(y);
  int shift = 63 - v.e;  // 53 to 128
  int n = shift < 64 ? static_cast<int>(v.m >> shift) : 0;
  u128 f = static_cast<u128>(v.m) << (128 - shift);
  if (!v.negative) return {n, f};
  if (f == 0) return {-n, 0};
  return {-n - 1, -f};
}

}  // namespace

Ext80Parts AccurateExp2(Ext80Parts y) {
  auto [n, f] = SplitForExp2(y);
  SlowWide wf = ShiftLeft(WideFrom<kSlowWords>(f), kWideBits - 128);
  return RoundWide(WideExp(MulFix(wf, kWideLn2<kSlowWords>)), n - kWideBits, false);
}

Ext80Parts Exp2Kernel(Ext80Parts y) {
  // Below 2^-65, 2^y is within half an ulp of 1 on either side.
  int biased = y.signAndExponent & 0x7FFF;
  if (biased < 16383 - 65 || y.significand == 0) return Pack(static_cast<u64>(1) << 63, 0, false);
  // Step 1: y = n + f.
  auto [n, f] = SplitForExp2(y);
  // Step 2: f = j1/64 + j2/4096 + r, r < 2^-12; 2^f = 2^(j1/64) 2^(j2/4096) (1 + (2^r - 1)).
  unsigned j1 = static_cast<unsigned>(f >> 122), j2 = static_cast<unsigned>(f >> 116) & 63;
  u128 r = f & (kBit(116) - 1);
  u64 rs = static_cast<u64>(r >> 64);
  const auto& c = kExp2Series.c;
  u64 tail = c[3] + Mul64Hi(rs, c[4] + Mul64Hi(rs, c[5] + Mul64Hi(rs, c[6] + Mul64Hi(rs, c[7]))));
  u128 em1 = MulHi(r, kExp2Series.c1) + MulHi(MulHi(r, r), kExp2Series.c2 + MulHi64(r, tail));  // 2^-128
  u128 t = MulHi(kExp2Coarse[j1], kExp2Fine[j2]);  // 2^-126
  Ext80Parts out{};
  if (RoundFast(t + MulHi(t, em1), n - 126, kExp2Error, false, out)) return out;
  return AccurateExp2(y);
}
