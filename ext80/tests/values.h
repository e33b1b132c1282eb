// Values for the tests of every folder: one the optimiser cannot see
// through, neighbours, and the exact value in quad precision.
#pragma once

#include <bit>

#include "ext80/ext80.h"

// So that a test's arithmetic is done at run time, with its flags, and not
// folded at compile time.
inline Ext80 Opaque(Ext80 x) {
  asm volatile("" : "+m"(x));
  return x;
}

// The next Ext80 toward zero from a finite nonzero x.
inline Ext80 NextTowardZero(Ext80 x) {
  Ext80Parts p = x.Parts();
  bool lowestOfBinade = p.significand == uint64_t{1} << 63;
  if (lowestOfBinade && (p.signAndExponent & 0x7FFF) == 1) {
    return Ext80::FromParts({p.significand - 1, static_cast<uint16_t>(p.signAndExponent - 1)});
  }
  if (lowestOfBinade) return Ext80::FromParts({~uint64_t{0}, static_cast<uint16_t>(p.signAndExponent - 1)});
  return Ext80::FromParts({p.significand - 1, p.signAndExponent});
}

#if NUMERAVA_X87_LONG_DOUBLE && defined(NUMERAVA_QUAD_PRECISION) && defined(QUADMATH_H)
// The exact value in quad precision, which holds every Ext80 (include
// <quadmath.h> first), and back through the x87 format.
inline __float128 ToQuad(Ext80 x) {
  Ext80Parts p = x.Parts();
  int biased = p.signAndExponent & 0x7FFF;
  bool negative = (p.signAndExponent & 0x8000) != 0;
  if (biased == 0x7FFF) {
    unsigned __int128 bits =
        static_cast<unsigned __int128>(0xFFFF) << 112 | static_cast<unsigned __int128>(p.significand << 1) << 48;
    if (!negative) bits &= ~(static_cast<unsigned __int128>(1) << 127);
    return BitCast<__float128>(bits);
  }
  __float128 q = static_cast<__float128>(p.significand);
  // Denormals have the exponent of the smallest normal.
  int exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
  q = scalbnq(q, exponent);
  return negative ? -q : q;
}

// q rounded to the nearest Ext80 (through the x87 format, which has the
// same fields on x86-64).
inline Ext80 FromQuad(__float128 q) { return Ext80::FromParts(PartsOf(static_cast<long double>(q))); }
#endif

// The next Ext80 away from zero from a finite x.
inline Ext80 NextAwayFromZero(Ext80 x) {
  Ext80Parts p = x.Parts();
  if (p.significand == ~uint64_t{0})
    return Ext80::FromParts({uint64_t{1} << 63, static_cast<uint16_t>(p.signAndExponent + 1)});
  // A denormal's significand grows into the leading bit: the smallest normal.
  uint64_t next = p.significand + 1;
  uint16_t top = p.signAndExponent;
  if ((top & 0x7FFF) == 0 && next == uint64_t{1} << 63) ++top;
  return Ext80::FromParts({next, top});
}
