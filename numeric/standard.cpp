#include "numeric/standard.h"

#include <fenv.h>

#include <cmath>
#include <cstdint>

// The limits, exact values and faults are decided here; the C library's
// long double functions only evaluate, on arguments already judged and
// reduced, and any fault flag they raise is dropped.

namespace {

// pi/4 as held in Ext80: rounded up in its 64th bit.
constexpr Ext80 kQuarterPi = 0xC90FDAA22168C235p-64L;
constexpr uint64_t kQuarterPiSignificand = 0xC90FDAA22168C235;
// log2 e rounded to nearest.
constexpr Ext80 kLog2E = 0xB8AA3B295C17F0BCp-63L;

// A call into the C library. A fault flag raised before it stays; one it
// raises itself is not ours and goes.
template <typename Call>
Ext80 FromLibrary(Call call) {
  unsigned before = RaisedFaultFlags();
  Ext80 value = call();
  asm volatile("" : "+m"(value) : : "memory");
  unsigned added = RaisedFaultFlags() & ~before;
  if (added != 0) feclearexcept(static_cast<int>(added));
  return value;
}

// Raises the fault decided here and reports it at the caller's place.
void Fault(void (*raise)(), const Here& where) {
  raise();
  CheckFpu(where);
}

// |x| = q x pi/4 + r exactly, 0 <= r < pi/4; the octant is q mod 8.
struct Reduced {
  Ext80 r;
  unsigned octant;
};

// For 0 <= ax < 2^63. With ax = m x 2^(k-63) and pi/4 = p x 2^-64 the quotient
// is (m x 2^(k+1)) / p in integers: below 2^64, and the remainder is exact.
Reduced ReduceByQuarterPi(Ext80 ax) {
  if (ax < kQuarterPi) return {ax, 0};
  Ext80Parts parts = PartsOf(ax);
  uint64_t m = parts.significand;
  int k = (parts.signAndExponent & 0x7FFF) - 16383;  // -1 to 62 here
  unsigned __int128 n = static_cast<unsigned __int128>(m) << (k + 1);
  uint64_t q = static_cast<uint64_t>(n / kQuarterPiSignificand);
  uint64_t rest = static_cast<uint64_t>(n - static_cast<unsigned __int128>(q) * kQuarterPiSignificand);
  return {static_cast<Ext80>(rest) * 0x1p-64L, static_cast<unsigned>(q & 7)};
}

// sin(octant x pi/4 + r). In odd octants the angle is measured back from the
// next multiple, pi/4 - r, which is exact: r is a multiple of 2^-64 there.
Ext80 SineInOctant(Ext80 r, unsigned octant) {
  Ext80 a = (octant & 1) ? kQuarterPi - r : r;
  Ext80 v = ((octant + 1) & 2) ? FromLibrary([a] { return cosl(a); })
                               : FromLibrary([a] { return sinl(a); });
  return (octant & 4) ? -v : v;
}

bool BelowTwoTo63(Ext80 ax) { return ax < 0x1p63L; }  // false for a NaN too

}  // namespace

Ext80 SquareRoot(Ext80 x, const Here& where) {
  if (x < 0) Fault(RaiseInvalidOperation, where);  // -0 is not below zero: its root is -0
  return sqrtl(x);                 // correctly rounded by the processor
}

Ext80 Sine(Ext80 x, const Here& where) {
  Ext80 ax = fabsl(x);
  if (!BelowTwoTo63(ax)) Fault(RaiseInvalidOperation, where);
  Reduced reduced = ReduceByQuarterPi(ax);
  Ext80 v = SineInOctant(reduced.r, reduced.octant);
  return std::signbit(x) ? -v : v;
}

Ext80 Cosine(Ext80 x, const Here& where) {
  Ext80 ax = fabsl(x);
  if (!BelowTwoTo63(ax)) Fault(RaiseInvalidOperation, where);
  // cos a = sin(a + pi/2): two octants on.
  Reduced reduced = ReduceByQuarterPi(ax);
  return SineInOctant(reduced.r, reduced.octant + 2);
}

Ext80 ArcTangent(Ext80 x, const Here&) {
  // Never faults; the place is kept for the uniform call.
  if (fabsl(x) == 1) return copysignl(kQuarterPi, x);
  return FromLibrary([x] { return atanl(x); });
}

Ext80 NaturalLog(Ext80 x, const Here& where) {
  if (!(x > 0)) Fault(RaiseInvalidOperation, where);  // zero of either sign too
  return FromLibrary([x] { return logl(x); });
}

Ext80 Exponential(Ext80 t, const Here& where) {
  // Step 1: y := t x log2 e, rounded; a product beyond the range is an
  // overflow of its own.
  Ext80 y = t * kLog2E;
  Ext80 ay = fabsl(y);
  // Step 2: beyond 2^16383 already 2y is out of range: overflow; otherwise
  // from 2048 on, invalid operation.
  if (ay >= 0x1p16383L) {
    Fault(RaiseOverflow, where);
  } else if (ay >= 2048) {
    Fault(RaiseInvalidOperation, where);
  }
  // Step 3: 2^y.
  return FromLibrary([y] { return exp2l(y); });
}

Ext80 IntegerPart(Ext80 x) { return truncl(x); }

Ext80 FractionalPart(Ext80 x) {
  // modfl gives 0 for an infinity, without the invalid operation of x - x;
  // the sign is set here, since MinGW's modfl drops it from a zero (-3 must
  // give -0).
  Ext80 whole;
  return copysignl(modfl(x, &whole), x);
}
