// The power-of-ten scaling shared by the formatter and the scanner, done on
// the fields by the software Ext80 arithmetic whatever Ext80 is: the same
// bits as the x87 would give, and no fault flag raised anywhere.
//
// Two forms give the same bits: the general one over any value (QuietExt80
// and ScaleByTable), and narrower ones for what the conversions mostly do, a
// whole number or a normal value scaled by at most 10^4096, where the one
// product or quotient is known to stay normal and is rounded in integers
// without the special cases of a full operation.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "ext80/ext80.h"

// An Ext80 for the conversions: the software operations on its fields, their
// flags dropped, since the conversions run quiet.
struct QuietExt80 {
  Ext80Parts parts;

  friend constexpr QuietExt80 operator*(QuietExt80 a, QuietExt80 b) { return {soft::Multiply(a.parts, b.parts).value}; }
  friend constexpr QuietExt80 operator/(QuietExt80 a, QuietExt80 b) { return {soft::Divide(a.parts, b.parts).value}; }
  friend constexpr QuietExt80 operator+(QuietExt80 a, QuietExt80 b) { return {soft::Add(a.parts, b.parts).value}; }
};

constexpr QuietExt80 QuietOf(uint64_t n) { return {soft::FromUInt64(n).value}; }

// 10^(8 x 2^i) for i = 0 to 9, each the Ext80 nearest to the exact power (ties
// to even); the first two are exact. Written as 64-bit significand and binary
// exponent; the tests check every one against exact integer arithmetic.
inline constexpr Ext80Parts kTenPowers[10] = {
    PartsOfScaled(0xBEBC200000000000, -37),    // 10^8
    PartsOfScaled(0x8E1BC9BF04000000, -10),    // 10^16
    PartsOfScaled(0x9DC5ADA82B70B59E, 43),     // 10^32
    PartsOfScaled(0xC2781F49FFCFA6D5, 149),    // 10^64
    PartsOfScaled(0x93BA47C980E98CE0, 362),    // 10^128
    PartsOfScaled(0xAA7EEBFB9DF9DE8E, 787),    // 10^256
    PartsOfScaled(0xE319A0AEA60E91C7, 1637),   // 10^512
    PartsOfScaled(0xC976758681750C17, 3338),   // 10^1024
    PartsOfScaled(0x9E8B3B5DC53D5DE5, 6740),   // 10^2048
    PartsOfScaled(0xC46052028A20979B, 13543),  // 10^4096
};

// The exact 10^0 to 10^7.
inline constexpr int32_t kSmallTenPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The power P for |k| = magnitude (0 to 4096): the exact small power, then
// the table values of the set bits of |k| div 8, lowest first, each product
// rounded.
constexpr QuietExt80 PowerByTable(unsigned magnitude) {
  QuietExt80 p = QuietOf(static_cast<uint64_t>(kSmallTenPowers[magnitude & 7]));
  for (unsigned bits = magnitude >> 3, i = 0; bits != 0; bits >>= 1, ++i) {
    if (bits & 1) p = p * QuietExt80{kTenPowers[i]};
  }
  return p;
}

// The powers P for the |k| most calls use, worked out once by the same
// products.
constexpr unsigned kWorkedOutPowers = 128;
inline constexpr auto kFirstTenPowers = [] {
  std::array<QuietExt80, kWorkedOutPowers> first{};
  for (unsigned n = 0; n < kWorkedOutPowers; ++n) first[n] = PowerByTable(n);
  return first;
}();

// P for any magnitude up to 4096. Past the worked-out ones the products of
// the low seven bits are already made, in the same order, so only the table
// values of the higher bits (from 10^128 on) are left to multiply.
constexpr QuietExt80 TenPower(unsigned magnitude) {
  static_assert(kWorkedOutPowers == 128, "the worked-out powers cover the table's first four values");
  QuietExt80 p = kFirstTenPowers[magnitude % kWorkedOutPowers];
  for (unsigned bits = magnitude / kWorkedOutPowers, i = 4; bits != 0; bits >>= 1, ++i) {
    if (bits & 1) p = p * QuietExt80{kTenPowers[i]};
  }
  return p;
}

// The general scaling, for any value and |k| up to 8192. Every product is
// rounded on its own, in this order, so the result may be a little off the
// correctly rounded one; the output and the input side agree because both
// use it.
constexpr QuietExt80 ScaleByTable(QuietExt80 v, int k) {
  // At most one multiplication or division by the largest power brings |k|
  // to 4096 or less.
  if (k > 4096) {
    v = v * QuietExt80{kTenPowers[9]};
    k -= 4096;
  } else if (k < -4096) {
    v = v / QuietExt80{kTenPowers[9]};
    k += 4096;
  }
  if (k == 0) return v;
  // Then one multiplication or one division by the power.
  QuietExt80 p = TenPower(static_cast<unsigned>(k < 0 ? -k : k));
  return k > 0 ? v * p : v / p;
}

// ---------------------------------------------------------------------------
// The narrower forms
// ---------------------------------------------------------------------------

// The exact product or quotient of two positive normal values before its
// rounding: the significand with its integer bit set, what lies below it (of
// a quotient only whether that is nothing, or below, at or above the half,
// which is all the rounding needs) and the biased exponent, which the callers
// keep within the normal range.
struct Unrounded {
  uint64_t significand;
  uint64_t below;
  int field;
};

constexpr Unrounded ProductOf(uint64_t significand, int field, Ext80Parts power) {
  unsigned __int128 product = static_cast<unsigned __int128>(significand) * power.significand;
  int exponent = field + power.signAndExponent - kExponentBias + 1;
  // The product lies in [2^126, 2^128): its top bit to bit 127.
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  return {static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product), exponent};
}

constexpr Unrounded QuotientOf(uint64_t significand, int field, Ext80Parts power) {
  using namespace soft::detail;
  // 64 quotient bits from one 128-by-64 division, as the full division takes
  // them.
  bool below = significand < power.significand;
  uint64_t high = below ? significand : significand >> 1;
  uint64_t low = below ? 0 : significand << 63;
  QuotientRemainder qr = Divide128(high, low, power.significand);
  uint64_t other = power.significand - qr.remainder;
  int side = (qr.remainder > other) - (qr.remainder < other);
  return {qr.quotient, ExtraOfRemainder(qr.remainder == 0, side),
          field - power.signAndExponent + kExponentBias - (below ? 1 : 0)};
}

// Rounded once, to nearest even; a carry out moves to the next binade.
constexpr Ext80Parts Rounded(Unrounded u) {
  u.significand += soft::detail::RoundsUp(u.significand, u.below);
  if (u.significand == 0) {
    u.significand = kIntegerBit;
    ++u.field;
  }
  return {u.significand, static_cast<uint16_t>(u.field)};
}

// Rounded to an Ext80, then to a whole number, nearest even both times, for
// a value from 2^52 up to below 2^64, as the formatter's are.
constexpr uint64_t WholeOf(Unrounded u) {
  Ext80Parts r = Rounded(u);
  int fractionBits = kExponentBias + 63 - r.signAndExponent;
  if (fractionBits == 0) return r.significand;
  uint64_t whole = r.significand >> fractionBits;
  uint64_t rest = r.significand << (64 - fractionBits);  // its top bit is the half
  return whole + soft::detail::RoundsUp(whole, rest);
}

// m x 10^k as ScaleByTable gives it for the whole number m >= 1 and |k| up to
// 4096: then the result is always normal.
constexpr Ext80Parts ScaledWhole(uint64_t m, int k) {
  int shift = std::countl_zero(m);
  uint64_t significand = m << shift;
  int field = kExponentBias + 63 - shift;
  if (k == 0) return {significand, static_cast<uint16_t>(field)};
  Ext80Parts power = TenPower(static_cast<unsigned>(k < 0 ? -k : k)).parts;
  return Rounded(k > 0 ? ProductOf(significand, field, power) : QuotientOf(significand, field, power));
}

// The positive normal value x scaled by 10^k (|k| up to 4096) as ScaleByTable
// gives it, then rounded to a whole number: for the formatter's scalings,
// whose results lie between 10^16 and 10^19.
constexpr uint64_t ScaledToWhole(Ext80Parts x, int k) {
  if (k == 0) return WholeOf({x.significand, 0, x.signAndExponent});
  Ext80Parts power = TenPower(static_cast<unsigned>(k < 0 ? -k : k)).parts;
  return WholeOf(k > 0 ? ProductOf(x.significand, x.signAndExponent, power)
                       : QuotientOf(x.significand, x.signAndExponent, power));
}

// y / 10 as the Ext80 division rounds it, then rounded to a whole number,
// nearest even both times, for y from 10^18 up to below 2^64. The quotient
// has 57 to 61 whole bits, so the 64-bit significand keeps 3 to 7 bits of
// its fraction, all of which comes from the remainder of y / 10.
constexpr uint64_t TenthToWhole(uint64_t y) {
  uint64_t quotient = y / 10;
  uint64_t remainder = y % 10;
  int fractionBits = std::countl_zero(quotient);
  uint64_t scaledRemainder = remainder << fractionBits;
  // The quotient truncated to 64 significant bits, and what is left of it in
  // tenths of the last bit.
  unsigned __int128 kept = (static_cast<unsigned __int128>(quotient) << fractionBits) + scaledRemainder / 10;
  uint64_t tenths = scaledRemainder % 10;
  kept += tenths > 5 - (static_cast<uint64_t>(kept) & 1);  // nearest, ties to even
  uint64_t whole = static_cast<uint64_t>(kept >> fractionBits);
  uint64_t rest = static_cast<uint64_t>(kept) << (64 - fractionBits);  // the fraction, its top bit the half
  return whole + soft::detail::RoundsUp(whole, rest);
}
