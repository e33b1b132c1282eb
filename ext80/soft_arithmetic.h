// Ext80 arithmetic in 64- and 128-bit integers: each operation gives, bit for
// bit and flag for flag, what the x87 gives at 64-bit precision, rounding to
// nearest even, every exception masked. It runs where there is no x87 and in
// constant expressions, so tables and constants can be made at compile time.
//
// Every operation takes its special operands (NaN, infinity, zero) at the
// top, then takes the common path in integers and hands the exact result,
// as a significand and the bits below it, to RoundPack, which alone decides
// rounding, gradual underflow, overflow and the flags.
//
// Flags: kFlagInvalid, kFlagDivisionByZero and kFlagOverflow, where the x87
// raises them; underflow, inexact and denormal-operand are not reported.
//
// Every 80-bit pattern is an operand, as on the x87: an encoding it does not
// support (an unnormal, a pseudo-infinity, a pseudo-NaN) makes every
// operation invalid, ahead of any NaN; a pseudo-denormal is read as the
// denormal it equals, so a result is never one.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "ext80/parts.h"
#include "ext80/wide_product.h"

namespace soft {

struct Result {
  Ext80Parts value;
  unsigned flags;
};

enum class Order { Less, Equal, Greater, Unordered };

struct Comparison {
  Order order;
  unsigned flags;
};

struct IntResult {
  int64_t value;
  unsigned flags;
};

struct SplitResult {
  Ext80Parts whole;
  Ext80Parts fraction;
  unsigned flags;
};

struct DoubleResult {
  double value;
  unsigned flags;
};

namespace detail {

using u128 = unsigned __int128;

inline constexpr int kBias = kExponentBias;
inline constexpr int kMaxField = kExponentField;  // infinities and NaNs
inline constexpr uint64_t kTopBit = kIntegerBit;
inline constexpr uint64_t kQuietBit = uint64_t{1} << 62;
// What the x87 delivers for an invalid operation with the fault masked.
inline constexpr Ext80Parts kDefaultNaN = {0xC000000000000000, kSignBit | kExponentField};

constexpr bool SignOf(Ext80Parts a) { return (a.signAndExponent & kSignBit) != 0; }
constexpr int FieldOf(Ext80Parts a) { return a.signAndExponent & kExponentField; }
// Past a check for unsupported encodings, so the integer bit is set here.
constexpr bool IsNaN(Ext80Parts a) { return FieldOf(a) == kMaxField && (a.significand << 1) != 0; }
constexpr bool IsInfinity(Ext80Parts a) { return FieldOf(a) == kMaxField && (a.significand << 1) == 0; }
constexpr bool IsSignalling(Ext80Parts a) { return IsNaN(a) && (a.significand & kQuietBit) == 0; }
constexpr bool IsZero(Ext80Parts a) { return FieldOf(a) == 0 && a.significand == 0; }

// An unnormal (a pseudo-zero among them), a pseudo-infinity or a pseudo-NaN:
// a nonzero field without the integer bit. The x87 refuses it as an operand.
constexpr bool IsUnsupported(Ext80Parts a) { return FieldOf(a) != 0 && (a.significand & kTopBit) == 0; }
constexpr bool EitherUnsupported(Ext80Parts a, Ext80Parts b) { return IsUnsupported(a) || IsUnsupported(b); }

inline constexpr Result kInvalid = {kDefaultNaN, kFlagInvalid};

// An encoding the type never makes: unsupported, or a pseudo-denormal. One
// test for both, so that the common path pays for one branch.
constexpr bool IsNonCanonical(Ext80Parts a) { return (FieldOf(a) != 0) != ((a.significand & kTopBit) != 0); }

// A pseudo-denormal (field 0 with the integer bit set) is the normal number
// of field 1 with the same significand; every other encoding is itself.
constexpr Ext80Parts Canonical(Ext80Parts a) {
  if (FieldOf(a) == 0 && (a.significand & kTopBit) != 0) a.signAndExponent |= 1;
  return a;
}

constexpr Ext80Parts Pack(bool sign, int field, uint64_t significand) {
  return {significand, static_cast<uint16_t>((sign ? kSignBit : 0) | field)};
}
constexpr Ext80Parts Zero(bool sign) { return Pack(sign, 0, 0); }
constexpr Ext80Parts Infinity(bool sign) { return Pack(sign, kMaxField, kTopBit); }
constexpr Ext80Parts WithSign(Ext80Parts a, bool sign) {
  return {a.significand, static_cast<uint16_t>((a.signAndExponent & kExponentField) | (sign ? kSignBit : 0))};
}

// One NaN operand: quieted, and the invalid flag when it was signalling.
constexpr Result QuietNaN(Ext80Parts a) {
  return {{a.significand | kQuietBit, a.signAndExponent}, IsSignalling(a) ? kFlagInvalid : 0u};
}

// At least one operand is a NaN. The x87's choice: the larger significand,
// so a quiet NaN over a signalling one, then the positive sign.
constexpr Result PropagateNaN(Ext80Parts a, Ext80Parts b) {
  unsigned flags = (IsSignalling(a) || IsSignalling(b)) ? kFlagInvalid : 0u;
  Ext80Parts chosen = a;
  if (!IsNaN(a)) {
    chosen = b;
  } else if (IsNaN(b)) {
    if (a.significand != b.significand) {
      chosen = a.significand > b.significand ? a : b;
    } else {
      chosen = a.signAndExponent <= b.signAndExponent ? a : b;
    }
  }
  return {{chosen.significand | kQuietBit, chosen.signAndExponent}, flags};
}

// A finite nonzero value as significand x 2^(exponent - kBias - 63) with the
// top bit of the significand set; a denormal gets an exponent below 1, a
// pseudo-denormal the exponent 1.
struct Unpacked {
  bool sign;
  int exponent;
  uint64_t significand;
};

constexpr Unpacked Normalize(Ext80Parts a) {
  int field = FieldOf(a);
  uint64_t significand = a.significand;
  if (field == 0) {
    int shift = std::countl_zero(significand);
    significand <<= shift;
    field = 1 - shift;
  }
  return {SignOf(a), field, significand};
}

// value >> count, the bits shifted out OR-ed into the lowest bit, so that
// what was lost still counts as "above zero" when rounding.
constexpr u128 ShiftRightJam(u128 value, int count) {
  if (count <= 0) return value;
  if (count >= 128) return value != 0 ? 1 : 0;
  return (value >> count) | ((value << (128 - count)) != 0 ? 1 : 0);
}

constexpr u128 Join(uint64_t high, uint64_t low) { return static_cast<u128>(high) << 64 | low; }

// The one tie rule: `extra` is what lies below the kept bits, its top bit
// worth half a unit of the last kept bit. Above the half, or at it for an
// odd `kept`: one comparison, which the callers add as a carry rather than
// branch on (the rounding of arbitrary values goes either way at random).
constexpr bool RoundsUp(uint64_t kept, uint64_t extra) { return extra > kTopBit - (kept & 1); }

constexpr Result Overflow(bool sign) { return {Infinity(sign), kFlagOverflow}; }

// The exact value significand.extra x 2^(exponent - kBias - 63), significand
// with its top bit set, rounded once to an Ext80: to nearest even, denormal
// below the normal range, infinity with the overflow flag above it.
constexpr Result RoundPack(bool sign, int exponent, uint64_t significand, uint64_t extra) {
  if (exponent >= 1 && exponent < kMaxField) [[likely]] {
    significand += RoundsUp(significand, extra);
    if (significand == 0) {
      significand = kTopBit;
      if (++exponent == kMaxField) return Overflow(sign);
    }
    return {Pack(sign, exponent, significand), 0};
  }
  if (exponent >= kMaxField) return Overflow(sign);
  // Below the normal range: move to the scale of field 1, the denormals'
  // scale, and round there, so the result is rounded only once.
  u128 shifted = ShiftRightJam(Join(significand, extra), 1 - exponent);
  significand = static_cast<uint64_t>(shifted >> 64);
  significand += RoundsUp(significand, static_cast<uint64_t>(shifted));  // below 2^63: no carry out
  return {Pack(sign, (significand & kTopBit) ? 1 : 0, significand), 0};
}

// The rounding information of a remainder: 0 when exact, else a quarter,
// a half or three quarters of a unit, below, at or above the half. Enough
// for RoundPack: at the last bit it needs no more, and where it rounds a
// denormal further up, all of `extra` lies below the half and counts only
// as zero or not.
constexpr uint64_t ExtraOfRemainder(bool exact, int aboveHalf) {
  if (exact) return 0;
  return aboveHalf > 0 ? 0xC000000000000000 : aboveHalf == 0 ? kTopBit : 0x4000000000000000;
}

struct QuotientRemainder {
  uint64_t quotient;
  uint64_t remainder;
};

// (high:low) / divisor in 64-bit divisions, for high < divisor: the divisor
// shifted until its top bit is set, then the quotient's two 32-bit digits,
// each estimated from the divisor's upper half and brought down to the true
// digit (at most two steps, the divisor being normalized). For machines
// whose 128-bit division is a library call (WebAssembly).
constexpr QuotientRemainder Divide128By64Digits(uint64_t high, uint64_t low, uint64_t divisor) {
  constexpr uint64_t kBase = uint64_t{1} << 32;
  int shift = std::countl_zero(divisor);
  uint64_t d = divisor << shift;
  uint64_t top = shift == 0 ? high : high << shift | low >> (64 - shift);
  uint64_t bottom = low << shift;
  uint64_t dHigh = d >> 32, dLow = d & (kBase - 1);
  // One digit of (u:next) / d, u < d, and the remainder left.
  auto digit = [&](uint64_t u, uint64_t next, uint64_t& rest) {
    uint64_t q = u / dHigh, r = u % dHigh;
    while (q >= kBase || q * dLow > (r << 32 | next)) {
      --q;
      r += dHigh;
      if (r >= kBase) break;
    }
    rest = (u << 32 | next) - q * d;
    return q;
  };
  uint64_t middle = 0, rest = 0;
  uint64_t q1 = digit(top, bottom >> 32, middle);
  uint64_t q0 = digit(middle, bottom & (kBase - 1), rest);
  return {q1 << 32 | q0, rest >> shift};
}

// (high:low) / divisor for high < divisor, so the quotient fits 64 bits.
constexpr QuotientRemainder Divide128(uint64_t high, uint64_t low, uint64_t divisor) {
#if defined(__x86_64__)
  if (!std::is_constant_evaluated()) {
    uint64_t q, r;
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "rm"(divisor) : "cc");
    return {q, r};
  }
#elif defined(__wasm__)
  return Divide128By64Digits(high, low, divisor);
#endif
  uint64_t q = static_cast<uint64_t>(Join(high, low) / divisor);
  return {q, low - q * divisor};  // the remainder is below 2^64: its low half is all of it
}

// ceil(sqrt(n)) bit by bit: for the table below, made at compile time.
constexpr uint64_t CeilSqrtSlow(u128 n) {
  uint64_t root = 0;
  for (int bit = 63; bit >= 0; --bit) {
    uint64_t trial = root | uint64_t{1} << bit;
    if (static_cast<u128>(trial) * trial <= n) root = trial;
  }
  return static_cast<u128>(root) * root == n ? root : root + 1;
}

// The first guess of floor(sqrt(t)) for t in [2^62, 2^64), from the top
// eight bits i of t: ceil(sqrt((i + 1) x 2^56)), never below the root.
struct RootGuesses {
  uint64_t value[256];
};

inline constexpr RootGuesses kRootGuesses = [] {
  RootGuesses table{};
  for (int i = 64; i < 256; ++i) table.value[i] = CeilSqrtSlow(static_cast<u128>(i + 1) << 56);
  return table;
}();

// floor(sqrt(n)) for n in [2^126, 2^128).
constexpr uint64_t SquareRootFloor(u128 n) {
  // t = floor(sqrt(top 64 bits)) by Newton's method from above.
  uint64_t top = static_cast<uint64_t>(n >> 64);
  uint64_t t = kRootGuesses.value[top >> 56];
  for (;;) {
    uint64_t next = (t + top / t) / 2;
    if (next >= t) break;
    t = next;
  }
  // (t + 1) x 2^32 is at or above sqrt(n), within 2^-31 of it; one Newton
  // step in 128 bits brings it within a few units.
  uint64_t x;
  if (t + 1 == uint64_t{1} << 32) {
    x = kTopBit + top / 2;  // (2^64 + n / 2^64) / 2
  } else {
    uint64_t x0 = (t + 1) << 32;
    uint64_t q = Divide128(top, static_cast<uint64_t>(n), x0).quotient;
    x = q + (x0 - q) / 2;
  }
  // Newton from above stays at or above the floor: step down to it.
  while (static_cast<u128>(x) * x > n) --x;
  return x;
}

// The magnitude of a finite value whose unbiased exponent is below 63,
// truncated or rounded to nearest even; at most 2^63.
constexpr uint64_t WholeMagnitude(Ext80Parts a, bool nearest) {
  u128 scaled = ShiftRightJam(Join(a.significand, 0), 63 - (FieldOf(a) - kBias));
  uint64_t whole = static_cast<uint64_t>(scaled >> 64);
  whole += nearest && RoundsUp(whole, static_cast<uint64_t>(scaled));
  return whole;
}

// A whole number as an Ext80, exactly.
constexpr Ext80Parts FromMagnitude(bool sign, uint64_t magnitude) {
  if (magnitude == 0) return Zero(sign);
  int shift = std::countl_zero(magnitude);
  return Pack(sign, kBias + 63 - shift, magnitude << shift);
}

// a + b with b's sign flipped when `negateB`.
constexpr Result AddSigned(Ext80Parts a, Ext80Parts b, bool negateB) {
  if (IsNonCanonical(a) || IsNonCanonical(b)) [[unlikely]] {
    if (EitherUnsupported(a, b)) return kInvalid;
    a = Canonical(a);
    b = Canonical(b);
  }
  bool signA = SignOf(a), signB = SignOf(b) != negateB;
  if (FieldOf(a) == kMaxField || FieldOf(b) == kMaxField) [[unlikely]] {
    if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b);
    if (IsInfinity(a) && IsInfinity(b) && signA != signB) return {kDefaultNaN, kFlagInvalid};
    return {IsInfinity(a) ? a : WithSign(b, signB), 0};
  }
  if (IsZero(b)) [[unlikely]] {
    // Both zero: +0 but for -0 + -0, as in rounding to nearest.
    return {IsZero(a) ? Zero(signA && signB) : a, 0};
  }
  if (IsZero(a)) [[unlikely]]
    return {WithSign(b, signB), 0};

  Unpacked x = Normalize(a), y = Normalize(b);
  y.sign = signB;
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    Unpacked t = x;
    x = y;
    y = t;
  }
  // x is now the larger in magnitude. Within 64 places no bit of y is lost.
  int distance = x.exponent - y.exponent;
  u128 aligned = distance < 64 ? Join(y.significand, 0) >> distance : ShiftRightJam(Join(y.significand, 0), distance);
  if (x.sign == y.sign) {
    u128 sum = Join(x.significand, 0) + aligned;
    if (sum < aligned) {
      // A carry out happens only within 64 places, where the lowest bit is 0.
      sum = sum >> 1 | static_cast<u128>(1) << 127;
      return RoundPack(x.sign, x.exponent + 1, static_cast<uint64_t>(sum >> 64), static_cast<uint64_t>(sum));
    }
    return RoundPack(x.sign, x.exponent, static_cast<uint64_t>(sum >> 64), static_cast<uint64_t>(sum));
  }
  u128 difference = Join(x.significand, 0) - aligned;
  if (difference == 0) return {Zero(false), 0};  // x - x is +0 when rounding to nearest
  // Bits lost to the jam lie below at least 63 guard bits: the shift left is
  // then at most one place, and the rounding decision stays the same.
  uint64_t high = static_cast<uint64_t>(difference >> 64);
  int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(difference));
  difference <<= shift;
  return RoundPack(x.sign, x.exponent - shift, static_cast<uint64_t>(difference >> 64),
                   static_cast<uint64_t>(difference));
}

}  // namespace detail

// The sign flipped or cleared, NaNs included, with no flag.
constexpr Ext80Parts Negate(Ext80Parts a) {
  return {a.significand, static_cast<uint16_t>(a.signAndExponent ^ kSignBit)};
}

constexpr Ext80Parts Absolute(Ext80Parts a) {
  return {a.significand, static_cast<uint16_t>(a.signAndExponent & kExponentField)};
}

// The four operations: infinity - infinity, 0 x infinity, 0 / 0 and
// infinity / infinity are invalid and give the default NaN, as an
// unsupported operand does; a nonzero finite value / 0 is a division by
// zero; a NaN operand gives a NaN, quieted, with the invalid flag when one
// was signalling.
constexpr Result Add(Ext80Parts a, Ext80Parts b) { return detail::AddSigned(a, b, false); }

constexpr Result Subtract(Ext80Parts a, Ext80Parts b) { return detail::AddSigned(a, b, true); }

constexpr Result Multiply(Ext80Parts a, Ext80Parts b) {
  using namespace detail;
  if (EitherUnsupported(a, b)) [[unlikely]]
    return kInvalid;
  bool sign = SignOf(a) != SignOf(b);
  if (FieldOf(a) == kMaxField || FieldOf(b) == kMaxField) [[unlikely]] {
    if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b);
    if (IsZero(a) || IsZero(b)) return {kDefaultNaN, kFlagInvalid};  // 0 x infinity
    return {Infinity(sign), 0};
  }
  if (IsZero(a) || IsZero(b)) [[unlikely]] {
    return {Zero(sign), 0};
  }
  Unpacked x = Normalize(a), y = Normalize(b);
  u128 product = WideProduct(x.significand, y.significand);
  // The product lies in [2^126, 2^128): bring its top bit to bit 127.
  int exponent = x.exponent + y.exponent - kBias + 1;
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  return RoundPack(sign, exponent, static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product));
}

constexpr Result Divide(Ext80Parts a, Ext80Parts b) {
  using namespace detail;
  if (EitherUnsupported(a, b)) [[unlikely]]
    return kInvalid;
  bool sign = SignOf(a) != SignOf(b);
  if (FieldOf(a) == kMaxField || FieldOf(b) == kMaxField) [[unlikely]] {
    if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b);
    if (IsInfinity(a)) return IsInfinity(b) ? Result{kDefaultNaN, kFlagInvalid} : Result{Infinity(sign), 0};
    return {Zero(sign), 0};  // finite / infinity
  }
  if (IsZero(b)) [[unlikely]] {
    if (IsZero(a)) return {kDefaultNaN, kFlagInvalid};
    return {Infinity(sign), kFlagDivisionByZero};
  }
  if (IsZero(a)) [[unlikely]] {
    return {Zero(sign), 0};
  }
  Unpacked x = Normalize(a), y = Normalize(b);
  // A quotient of 64 bits: x x 2^63 / y when x >= y, else x x 2^64 / y; the
  // high half of the dividend is below y, so one 128-by-64 division does it.
  bool below = x.significand < y.significand;
  uint64_t high = below ? x.significand : x.significand >> 1;
  uint64_t low = below ? 0 : x.significand << 63;
  QuotientRemainder qr = Divide128(high, low, y.significand);
  int exponent = x.exponent - y.exponent + kBias - (below ? 1 : 0);
  uint64_t other = y.significand - qr.remainder;  // the remainder against the half
  int side = (qr.remainder > other) - (qr.remainder < other);
  uint64_t extra = ExtraOfRemainder(qr.remainder == 0, side);
  return RoundPack(sign, exponent, qr.quotient, extra);
}

// Correctly rounded; the root of -0 is -0, of anything else below zero the
// default NaN with the invalid flag.
constexpr Result SquareRoot(Ext80Parts a) {
  using namespace detail;
  if (FieldOf(a) == kMaxField || SignOf(a) || IsZero(a) || IsUnsupported(a)) [[unlikely]] {
    if (IsUnsupported(a)) return kInvalid;
    if (IsNaN(a)) return QuietNaN(a);
    if (IsZero(a)) return {a, 0};  // the root of -0 is -0
    if (SignOf(a)) return {kDefaultNaN, kFlagInvalid};
    return {a, 0};  // +infinity
  }
  Unpacked x = Normalize(a);
  // With an even unbiased exponent the radicand is significand x 2^63, with
  // an odd one significand x 2^64: either way in [2^126, 2^128), with a root
  // of 64 bits, and the exponent halves exactly.
  int unbiased = x.exponent - kBias;
  bool odd = (unbiased & 1) != 0;
  u128 radicand = static_cast<u128>(x.significand) << (odd ? 64 : 63);
  uint64_t root = SquareRootFloor(radicand);
  u128 remainder = radicand - static_cast<u128>(root) * root;  // 0 to 2 x root
  // The root is never halfway: (root + 1/2)^2 is no whole number.
  uint64_t extra = ExtraOfRemainder(remainder == 0, remainder > root ? 1 : -1);
  return RoundPack(false, (unbiased >> 1) + kBias, root, extra);
}

// Quiet, as fucomi: unordered with a NaN, and the invalid flag only for a
// signalling one or an unsupported encoding; -0 equals +0.
constexpr Comparison Compare(Ext80Parts a, Ext80Parts b) {
  using namespace detail;
  if (IsNonCanonical(a) || IsNonCanonical(b)) [[unlikely]] {
    if (EitherUnsupported(a, b)) return {Order::Unordered, kFlagInvalid};
    a = Canonical(a);
    b = Canonical(b);
  }
  if (IsNaN(a) || IsNaN(b)) [[unlikely]] {
    return {Order::Unordered, (IsSignalling(a) || IsSignalling(b)) ? kFlagInvalid : 0u};
  }
  if (IsZero(a) && IsZero(b)) return {Order::Equal, 0};
  bool signA = SignOf(a), signB = SignOf(b);
  if (signA != signB) return {signA ? Order::Less : Order::Greater, 0};
  // Canonical encodings order by magnitude as (field, significand) does.
  u128 x = Join(static_cast<uint64_t>(FieldOf(a)), a.significand);
  u128 y = Join(static_cast<uint64_t>(FieldOf(b)), b.significand);
  if (x == y) return {Order::Equal, 0};
  return {(x < y) != signA ? Order::Less : Order::Greater, 0};
}

// Every 64-bit integer is exact.
constexpr Result FromInt64(int64_t n) {
  uint64_t magnitude = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return {detail::FromMagnitude(n < 0, magnitude), 0};
}

constexpr Result FromUInt64(uint64_t n) { return {detail::FromMagnitude(false, n), 0}; }

namespace detail {
// The x87's conversions to a 64-bit integer: out of range, infinite, NaN or
// unsupported gives the integer indefinite, INT64_MIN, with the invalid flag.
constexpr IntResult ToInt64(Ext80Parts a, bool nearest) {
  constexpr IntResult kIndefinite = {INT64_MIN, kFlagInvalid};
  if (FieldOf(a) == kMaxField || IsUnsupported(a)) return kIndefinite;
  bool sign = SignOf(a);
  if (FieldOf(a) - kBias >= 63) {
    // Only -2^63 itself is in range up here.
    bool minimum = sign && FieldOf(a) - kBias == 63 && a.significand == kTopBit;
    return minimum ? IntResult{INT64_MIN, 0} : kIndefinite;
  }
  uint64_t magnitude = WholeMagnitude(a, nearest);
  if (magnitude > (sign ? kTopBit : kTopBit - 1)) return kIndefinite;
  return {static_cast<int64_t>(sign ? uint64_t{0} - magnitude : magnitude), 0};
}

// Truncation or rounding to nearest even, to a whole Ext80: exact.
constexpr Result ToIntegral(Ext80Parts a, bool nearest) {
  if (IsUnsupported(a)) return kInvalid;
  if (IsNaN(a)) return QuietNaN(a);
  if (FieldOf(a) - kBias >= 63 || IsZero(a)) return {a, 0};  // whole already, or infinite
  return {FromMagnitude(SignOf(a), WholeMagnitude(a, nearest)), 0};
}
}  // namespace detail

// Toward zero, or to nearest even; out of range, infinite or NaN gives
// INT64_MIN with the invalid flag.
constexpr IntResult ToInt64Truncated(Ext80Parts a) { return detail::ToInt64(a, false); }
constexpr IntResult ToInt64Rounded(Ext80Parts a) { return detail::ToInt64(a, true); }

// To a whole Ext80, toward zero or to nearest even, keeping the sign: exact,
// and the invalid flag only for a signalling NaN.
constexpr Result Truncate(Ext80Parts a) { return detail::ToIntegral(a, false); }
constexpr Result RoundToIntegral(Ext80Parts a) { return detail::ToIntegral(a, true); }

// The whole part and the fraction, both with the sign of a, as modfl gives
// them: an infinity splits into itself and a zero, a NaN into itself twice,
// an unsupported encoding into the default NaN twice, invalid.
constexpr SplitResult Split(Ext80Parts a) {
  using namespace detail;
  if (IsNonCanonical(a)) [[unlikely]] {
    if (IsUnsupported(a)) return {kDefaultNaN, kDefaultNaN, kFlagInvalid};
    a = Canonical(a);
  }
  bool sign = SignOf(a);
  if (IsNaN(a)) {
    Result quiet = QuietNaN(a);
    return {quiet.value, quiet.value, quiet.flags};
  }
  int unbiased = FieldOf(a) - kBias;
  if (unbiased >= 63 || IsZero(a)) return {a, Zero(sign), 0};  // infinities too
  if (unbiased < 0) return {Zero(sign), a, 0};
  uint64_t fraction = a.significand & ((uint64_t{1} << (63 - unbiased)) - 1);
  Ext80Parts whole = Pack(sign, FieldOf(a), a.significand - fraction);
  if (fraction == 0) return {whole, Zero(sign), 0};
  // The fraction's bits sit at the scale of a's exponent: normal there.
  int shift = std::countl_zero(fraction);
  return {whole, Pack(sign, FieldOf(a) - shift, fraction << shift), 0};
}

// a x 2^n rounded once: overflow to infinity, gradual underflow.
constexpr Result ScaleByPowerOfTwo(Ext80Parts a, int n) {
  using namespace detail;
  if (IsUnsupported(a)) return kInvalid;
  if (IsNaN(a)) return QuietNaN(a);
  if (FieldOf(a) == kMaxField || IsZero(a)) return {a, 0};
  Unpacked x = Normalize(a);
  // Past +-70000 the result is infinite or rounds to zero all the same.
  int scale = n > 70000 ? 70000 : n < -70000 ? -70000 : n;
  return RoundPack(x.sign, x.exponent + scale, x.significand, 0);
}

// A double, exactly; a signalling NaN is quieted with the invalid flag, as
// loading it onto the x87 does. The double is read only as its bits.
constexpr Result FromDouble(double d) {
  using namespace detail;
  uint64_t bits = BitCast<uint64_t>(d);
  bool sign = (bits >> 63) != 0;
  int field = static_cast<int>(bits >> 52) & 0x7FF;
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (field == 0x7FF) {
    if (fraction == 0) return {Infinity(sign), 0};
    return QuietNaN(Pack(sign, kMaxField, kTopBit | fraction << 11));
  }
  if (field == 0) {
    if (fraction == 0) return {Zero(sign), 0};
    int shift = std::countl_zero(fraction);  // 12 or more
    return {Pack(sign, kBias - 1011 - shift, fraction << shift), 0};
  }
  return {Pack(sign, field - 1023 + kBias, kTopBit | fraction << 11), 0};
}

// Rounded to the nearest double, ties to even, as storing to a double on the
// x87 does: overflow to infinity with the overflow flag; a NaN keeps the top
// of its payload, quieted, with the invalid flag when it was signalling; an
// unsupported encoding gives the default NaN, invalid.
constexpr DoubleResult ToDouble(Ext80Parts a) {
  using namespace detail;
  constexpr uint64_t kDoubleSign = uint64_t{1} << 63, kDoubleInfinity = uint64_t{0x7FF} << 52;
  constexpr uint64_t kDoubleQuiet = uint64_t{1} << 51;
  if (IsUnsupported(a)) return {BitCast<double>(kDoubleSign | kDoubleInfinity | kDoubleQuiet), kFlagInvalid};
  uint64_t sign = SignOf(a) ? kDoubleSign : 0;
  uint64_t significand = a.significand;
  if (IsNaN(a)) {
    uint64_t payload = (significand << 1) >> 12;
    return {BitCast<double>(sign | kDoubleInfinity | kDoubleQuiet | payload), IsSignalling(a) ? kFlagInvalid : 0u};
  }
  if (IsInfinity(a)) return {BitCast<double>(sign | kDoubleInfinity), 0};
  if (significand == 0) return {BitCast<double>(sign), 0};
  // value = significand x 2^(e - 63), the significand normalised.
  int field = FieldOf(a);
  int e = (field == 0 ? 1 : field) - kBias;
  int lead = std::countl_zero(significand);
  significand <<= lead;
  e -= lead;
  int biased = e + 1023;
  // Bits dropped below the double's 53 (more for a double denormal).
  int drop = biased >= 1 ? 11 : 11 + 1 - biased;
  if (drop > 64) return {BitCast<double>(sign), 0};
  uint64_t kept = drop == 64 ? 0 : significand >> drop;
  uint64_t rest = drop == 64 ? significand : significand << (64 - drop);
  kept += RoundsUp(kept, rest);
  // kept holds the leading bit at 52 (a carry moves it to 53); a denormal's
  // has none, or gains it by the carry.
  if (biased < 1) return {BitCast<double>(sign | kept), 0};
  if (kept >> 53) {
    kept >>= 1;
    ++biased;
  }
  if (biased >= 0x7FF) return {BitCast<double>(sign | kDoubleInfinity), kFlagOverflow};
  return {BitCast<double>(sign | static_cast<uint64_t>(biased) << 52 | (kept & ((uint64_t{1} << 52) - 1))), 0};
}

}  // namespace soft
