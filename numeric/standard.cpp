#include "numeric/standard.h"

#include <cstdint>

#include "ext80/kernels.h"

// The limits, exact values and faults are decided here; the kernels only
// evaluate, on arguments already judged and reduced, and raise no flag.

namespace {

// pi/4 as held in Ext80: rounded up in its 64th bit.
constexpr Ext80 kQuarterPi = Ext80Of(kQuarterPiSignificand, -64);
// log2 e rounded to nearest.
constexpr Ext80 kLog2E = Ext80Of(0xB8AA3B295C17F0BC, -63);

// A kernel on the fields of its argument.
Ext80 Evaluated(Ext80Parts (*kernel)(Ext80Parts), Ext80 x) { return Ext80::FromParts(kernel(x.Parts())); }

// Raises the fault decided here and reports it at the caller's place.
void Fault(void (*raise)(), Place where) {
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
  Ext80Parts parts = ax.Parts();
  uint64_t m = parts.significand;
  int k = (parts.signAndExponent & kExponentField) - kExponentBias;  // -1 to 62 here
  unsigned __int128 n = static_cast<unsigned __int128>(m) << (k + 1);
  uint64_t q = static_cast<uint64_t>(n / kQuarterPiSignificand);
  uint64_t rest = static_cast<uint64_t>(n - static_cast<unsigned __int128>(q) * kQuarterPiSignificand);
  return {ScaleByPowerOfTwo(Ext80(rest), -64), static_cast<unsigned>(q & 7)};
}

// sin(octant x pi/4 + r). In odd octants the angle is measured back from the
// next multiple, pi/4 - r, which is exact: r is a multiple of 2^-64 there.
Ext80 SineInOctant(Ext80 r, unsigned octant) {
  Ext80 a = (octant & 1) ? kQuarterPi - r : r;
  Ext80 v = Evaluated(((octant + 1) & 2) ? CosineKernel : SineKernel, a);
  return (octant & 4) ? -v : v;
}

bool BelowTwoTo63(Ext80 ax) { return ax < Ext80Of(1, 63); }  // false for a NaN too

}  // namespace

Ext80 SquareRoot(Ext80 x, Place where) {
  if (x < 0) Fault(RaiseInvalidOperation, where);  // -0 is not below zero: its root is -0
  return Sqrt(x);
}

Ext80 Sine(Ext80 x, Place where) {
  Ext80 ax = Abs(x);
  if (!BelowTwoTo63(ax)) Fault(RaiseInvalidOperation, where);
  Reduced reduced = ReduceByQuarterPi(ax);
  Ext80 v = SineInOctant(reduced.r, reduced.octant);
  return SignBit(x) ? -v : v;
}

Ext80 Cosine(Ext80 x, Place where) {
  Ext80 ax = Abs(x);
  if (!BelowTwoTo63(ax)) Fault(RaiseInvalidOperation, where);
  // cos a = sin(a + pi/2): two octants on.
  Reduced reduced = ReduceByQuarterPi(ax);
  return SineInOctant(reduced.r, reduced.octant + 2);
}

Ext80 ArcTangent(Ext80 x) {
  // Never faults; the place is kept for the uniform call.
  if (Abs(x) == 1) return CopySign(kQuarterPi, x);
  return Evaluated(ArcTangentKernel, x);
}

Ext80 NaturalLog(Ext80 x, Place where) {
  if (!(x > 0)) Fault(RaiseInvalidOperation, where);  // zero of either sign too
  return Evaluated(NaturalLogKernel, x);
}

Ext80 Exponential(Ext80 t, Place where) {
  // y := t x log2 e, rounded; a product beyond the range is an
  // overflow of its own.
  Ext80 y = t * kLog2E;
  Ext80 ay = Abs(y);
  // Beyond 2^16383 already 2y is out of range: overflow; otherwise
  // from 2048 on, invalid operation.
  if (ay >= Ext80Of(1, 16383)) {
    Fault(RaiseOverflow, where);
  } else if (ay >= 2048) {
    Fault(RaiseInvalidOperation, where);
  }
  // 2^y.
  return Evaluated(Exp2Kernel, y);
}

Ext80 IntegerPart(Ext80 x) { return Truncate(x); }

// The sign is kept (-3 gives -0) and an infinity gives 0, without the
// invalid operation of x - x.
Ext80 FractionalPart(Ext80 x) { return Split(x).fraction; }
