#include "numeric/routines.h"

#include "ext80/kernels.h"
#include "numeric/standard.h"

// Each step is its own statement, so a fault names the step that raised it
// and, where two steps can fault, the earlier one is reported. Steps that
// cannot fault for their arguments go unchecked; the comment says why.

namespace {

// pi as held in Ext80, rounded up in its 64th bit like pi/4.
constexpr Ext80 kPi = Ext80Of(0xC90FDAA22168C235, -62);

}  // namespace

Real6 TangentOf(Real6 x) {
  // The cosine first, so a too-large argument faults there.
  auto [c, s] = CosineAndSine(Real6ToExt80(x), Place::TangentCosine, Place::TangentSine);
  // The cosine of a Real6 value is never zero.
  return Ext80ToReal6(s / c, Place::TangentResult);
}

Real6 ArcSineOf(Real6 x) {
  Ext80 v = Real6ToExt80(x);
  // The ends without computing.
  if (v == 1) return HalfPi6;
  if (v == -1) return MinusHalfPi6;
  // The product first, then the difference; a Real6 square cannot
  // overflow.
  Ext80 w = 1 - v * v;
  // Below zero for abs(x) above 1.
  Ext80 r = SquareRoot(w, Place::ArcSineRoot);
  // r is not zero, since v is not 1 or -1.
  return Ext80ToReal6(ArcTangent(v / r), Place::ArcSineResult);
}

Real6 ArcCosineOf(Real6 x) {
  Ext80 v = Real6ToExt80(x);
  if (v == 0) return HalfPi6;
  Ext80 r = SquareRoot(1 - v * v, Place::ArcCosineRoot);
  // v is not zero. Below zero the arctangent lies in (-pi/2, 0]
  // and pi carries it into (pi/2, pi], with one rounding.
  Ext80 a = ArcTangent(r / v);
  if (v < 0) a = a + kPi;
  return Ext80ToReal6(a, Place::ArcCosineResult);
}

Ext80 PowerOf(Ext80 base, Ext80 exponent) {
  // A base of zero or below faults here.
  Ext80 l = NaturalLog(base, Place::PowerLogOfBase);
  // The product may overflow.
  Ext80 t = Checked(exponent * l, Place::PowerProduct);
  return Exponential(t, Place::PowerExponential);
}

Real6 Log10Of(Ext80 x) {
  // ln 10, which cannot fault, is the same every time: from its kernel
  // once.
  static const Ext80 d = Ext80::FromParts(NaturalLogKernel(Ext80(10).Parts()));
  // An x of zero or below faults here.
  Ext80 n = NaturalLog(x, Place::Log10Log);
  // d is ln 10, and the quotient is small.
  return Ext80ToReal6(n / d, Place::Log10Result);
}

Real6 LogBaseOf(Ext80 base, Ext80 number) {
  Ext80 d = NaturalLog(base, Place::LogBaseLog);
  Ext80 n = NaturalLog(number, Place::LogNumberLog);
  // A base of 1 makes d = +0: division by zero, or 0/0.
  Ext80 q = Checked(n / d, Place::LogQuotient);
  return Ext80ToReal6(q, Place::LogResult);
}
