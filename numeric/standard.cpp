#include "numeric/standard.h"

#include <cstdint>
#include <limits>

#include "ext80/kernels.h"

// The limits, exact values and faults are decided here; the kernels only
// evaluate, on arguments already judged and reduced, and raise no flag.

namespace {

// pi/4 as held in Ext80: rounded up in its 64th bit.
constexpr Ext80 kQuarterPi = Ext80Of(kQuarterPiSignificand, -64);
// log2 e rounded to nearest.
constexpr Ext80 kLog2E = Ext80Of(0xB8AA3B295C17F0BC, -63);

// What a standard function gives on the answer road in place of its value
// after a run-time error: nothing shows it.
constexpr Ext80 kStandIn = std::numeric_limits<Ext80>::quiet_NaN();

// A kernel on the fields of its argument; after the run's run-time error
// (the answer road's) no kernel runs, so none sees an argument that its
// function did not judge.
Ext80 Evaluated(Ext80Parts (*kernel)(Ext80Parts), Ext80 x) {
  if (RunTimeErrorKept()) return kStandIn;
  return Ext80::FromParts(kernel(x.Parts()));
}

// Raises the fault decided here and reports it at the caller's place; on the
// answer road the function then returns the stand-in.
Ext80 Fault(void (*raise)(), Place where) {
  raise();
  CheckFpu(where);
  return kStandIn;
}

// |x| below 2^63, on the fields of |x|: false for infinities and NaNs, and
// for the encodings the arithmetic refuses (a nonzero field without the
// integer bit), which compare unordered.
bool BelowTwoTo63(Ext80Parts ax) {
  int field = ax.signAndExponent;
  return field < kExponentBias + 63 && (field == 0 || (ax.significand & kIntegerBit) != 0);
}

// |x| = q x pi/4 + r exactly, 0 <= r < pi/4, the octant q mod 8, and the
// angle its kernel takes: r in even octants, in odd ones pi/4 - r, measured
// back from the next multiple. With pi/4 = p x 2^-64, past the first octant
// both are whole multiples of 2^-64 and made on the fields exactly: no
// conversion, scaling or subtraction of the arithmetic, the x87's slowest
// steps here.
struct Reduced {
  Ext80Parts angle;
  unsigned octant;
};

// For |x| below 2^63. With ax = m x 2^(k-63) the quotient is
// (m x 2^(k+1)) / p in integers: below 2^64, and the remainder is exact.
Reduced ReduceByQuarterPi(Ext80Parts ax) {
  constexpr Ext80Parts kQuarterPiParts = PartsOfScaled(kQuarterPiSignificand, -64);
  // Fields order canonical magnitudes as (field, significand) does.
  if (ax.signAndExponent < kQuarterPiParts.signAndExponent ||
      (ax.signAndExponent == kQuarterPiParts.signAndExponent && ax.significand < kQuarterPiParts.significand)) {
    return {ax, 0};
  }
  uint64_t m = ax.significand;
  int k = ax.signAndExponent - kExponentBias;  // -1 to 62 here
  // m x 2^(k+1) as two halves, the upper one below 2^63 and so below p.
  int shift = k + 1;
  uint64_t high = shift == 0 ? 0 : m >> (64 - shift);
  uint64_t low = m << shift;
  auto [q, rest] = soft::detail::Divide128(high, low, kQuarterPiSignificand);
  uint64_t angle = (q & 1) ? kQuarterPiSignificand - rest : rest;
  return {angle == 0 ? Ext80Parts{0, 0} : PartsOfScaled(angle, -64), static_cast<unsigned>(q & 7)};
}

// Whether sin(octant x pi/4 + r) is the cosine of the octant's angle, and
// whether it is negated (before the sign of x, `negative`).
bool CosineInOctant(unsigned octant) { return ((octant + 1) & 2) != 0; }

Ext80 InOctant(Ext80Parts v, unsigned octant, bool negative) {
  if (((octant & 4) != 0) != negative) v.signAndExponent ^= kSignBit;
  return Ext80::FromParts(v);
}

// sin(octant x pi/4 + r) from the octant's angle, negated when `negative`.
Ext80 SineInOctant(Ext80Parts angle, unsigned octant, bool negative) {
  if (RunTimeErrorKept()) return kStandIn;
  return InOctant(SineOrCosineKernel(angle, CosineInOctant(octant)), octant, negative);
}

}  // namespace

Ext80 SquareRoot(Ext80 x, Place where) {
  if (x < 0) return Fault(RaiseInvalidOperation, where);  // -0 is not below zero: its root is -0
  return Sqrt(x);
}

// Both work on the fields of x.
Ext80 Sine(Ext80 x, Place where) {
  Ext80Parts parts = x.Parts();
  Ext80Parts ax = soft::Absolute(parts);
  if (!BelowTwoTo63(ax)) return Fault(RaiseInvalidOperation, where);
  Reduced reduced = ReduceByQuarterPi(ax);
  return SineInOctant(reduced.angle, reduced.octant, (parts.signAndExponent & kSignBit) != 0);
}

Ext80 Cosine(Ext80 x, Place where) {
  Ext80Parts ax = soft::Absolute(x.Parts());
  if (!BelowTwoTo63(ax)) return Fault(RaiseInvalidOperation, where);
  // cos a = sin(a + pi/2): two octants on.
  Reduced reduced = ReduceByQuarterPi(ax);
  return SineInOctant(reduced.angle, reduced.octant + 2, false);
}

CosineSine CosineAndSine(Ext80 x, Place cosineWhere, Place sineWhere) {
  Ext80Parts parts = x.Parts();
  Ext80Parts ax = soft::Absolute(parts);
  if (!BelowTwoTo63(ax)) {
    Ext80 cosine = Fault(RaiseInvalidOperation, cosineWhere);
    return {cosine, Fault(RaiseInvalidOperation, sineWhere)};
  }
  if (RunTimeErrorKept()) return {kStandIn, kStandIn};
  // The octant's angle is one for both; each takes the kernel its octant
  // names, the cosine two octants on.
  Reduced reduced = ReduceByQuarterPi(ax);
  Ext80Parts sineKernel{}, cosineKernel{};
  SineAndCosineKernels(reduced.angle, sineKernel, cosineKernel);
  unsigned octant = reduced.octant, cosineOctant = octant + 2;
  return {InOctant(CosineInOctant(cosineOctant) ? cosineKernel : sineKernel, cosineOctant, false),
          InOctant(CosineInOctant(octant) ? cosineKernel : sineKernel, octant,
                   (parts.signAndExponent & kSignBit) != 0)};
}

Ext80 ArcTangent(Ext80 x) {
  // Never faults; the place is kept for the uniform call.
  if (Abs(x) == 1) return CopySign(kQuarterPi, x);
  return Evaluated(ArcTangentKernel, x);
}

Ext80 NaturalLog(Ext80 x, Place where) {
  if (!(x > 0)) return Fault(RaiseInvalidOperation, where);  // zero of either sign too
  return Evaluated(NaturalLogKernel, x);
}

Ext80 Exponential(Ext80 t, Place where) {
  // y := t x log2 e, rounded; a product beyond the range is an
  // overflow of its own.
  Ext80 y = t * kLog2E;
  Ext80 ay = Abs(y);
  // Beyond 2^16383 already 2y is out of range: overflow; otherwise
  // from 2048 on, invalid operation.
  if (ay >= Ext80Of(1, 16383)) return Fault(RaiseOverflow, where);
  if (ay >= 2048) return Fault(RaiseInvalidOperation, where);
  // 2^y.
  return Evaluated(Exp2Kernel, y);
}

Ext80 IntegerPart(Ext80 x) { return Truncate(x); }

// The sign is kept (-3 gives -0) and an infinity gives 0, without the
// invalid operation of x - x.
Ext80 FractionalPart(Ext80 x) { return Split(x).fraction; }
