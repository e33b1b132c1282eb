// Ext80 multiplication, division and rounding to an integer done on the bits
// in integer registers, each giving the very result of the x87 at 64-bit
// precision, round to nearest even, for normal operands and a normal result.
//
// Why: the x87 raises the inexact flag on nearly every step, and clearing a
// raised flag costs more than a whole conversion spends on arithmetic. Steps
// done here raise no flag at all. Callers keep to the normal range and use
// the x87 itself where a result could overflow or underflow.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "console/runtime.h"

// A positive normal Ext80: significand x 2^(exponent - 63), top bit set.
struct Unpacked {
  uint64_t significand = 0;
  int exponent = 0;
};

// The magnitude of a normal Ext80 (exponent field 1 to 32766).
constexpr Unpacked Unpack(Ext80 x) {
  Ext80Parts parts = x.Parts();
  return {parts.significand, (parts.signAndExponent & 0x7FFF) - 16383};
}


// Writes `u`, negated when `negative`, into `out` as two plain stores;
// u.exponent within -16382 to 16383.
inline void Store(Unpacked u, bool negative, Ext80& out) {
  out = Ext80::FromParts({u.significand, static_cast<uint16_t>((u.exponent + 16383) | (negative ? 0x8000 : 0))});
}

inline Ext80 Pack(Unpacked u, bool negative = false) {
  Ext80 x;
  Store(u, negative, x);
  return x;
}

// A whole number above 0, exactly.
constexpr Unpacked FromInteger(uint64_t n) {
  int shift = std::countl_zero(n);
  return {n << shift, 63 - shift};
}

// q, one unit more when the rounding goes `up`; a carry out of the top bit
// renormalises.
constexpr Unpacked RoundedUp(uint64_t q, int exponent, bool up) {
  if (up && ++q == 0) return {uint64_t{1} << 63, exponent + 1};
  return {q, exponent};
}

constexpr Unpacked operator*(Unpacked a, Unpacked b) {
  unsigned __int128 p = static_cast<unsigned __int128>(a.significand) * b.significand;
  // p lies in [2^126, 2^128): keep its top 64 bits.
  int shift = (p >> 127) ? 64 : 63;
  uint64_t q = static_cast<uint64_t>(p >> shift);
  unsigned __int128 rest = p & ((static_cast<unsigned __int128>(1) << shift) - 1);
  unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  return RoundedUp(q, a.exponent + b.exponent + (shift - 63), rest > half || (rest == half && (q & 1)));
}

inline Unpacked operator/(Unpacked a, Unpacked b) {
  // A quotient of 64 bits: a x 2^63 / b when a >= b, else a x 2^64 / b; the
  // high half of the dividend is below b, so one divq does it.
  bool below = a.significand < b.significand;
  uint64_t high = below ? a.significand : a.significand >> 1;
  uint64_t low = below ? 0 : a.significand << 63;
  uint64_t q, r;
  asm("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "rm"(b.significand) : "cc");
  uint64_t other = b.significand - r;  // r against b - r: above, below or at a half
  return RoundedUp(q, a.exponent - b.exponent - (below ? 1 : 0), r > other || (r == other && (q & 1)));
}

// y rounded to a whole number, nearest, ties to even; 1 <= y < 2^64.
constexpr uint64_t RoundToInteger(Unpacked y) {
  int shift = 63 - y.exponent;
  if (shift == 0) return y.significand;
  uint64_t q = y.significand >> shift;
  uint64_t rest = y.significand & ((uint64_t{1} << shift) - 1);
  uint64_t half = uint64_t{1} << (shift - 1);
  return q + (rest > half || (rest == half && (q & 1)) ? 1 : 0);
}
