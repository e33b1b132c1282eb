// The transcendental kernels: sine, cosine, arctangent, natural log and 2^y
// on an Ext80's fields, rounded to nearest even. Integer arithmetic only, so
// every machine and either Ext80 gives the same bits; no flag is raised.
//
// Each one evaluates with about 30 bits to spare, proves that the spare bits
// decide the rounding, and otherwise falls back to a 254-bit evaluation.
// Every kernel takes a NaN to itself quieted and an encoding the x87 does
// not support (an unnormal, a pseudo-infinity, a pseudo-NaN) to the default
// NaN; a pseudo-denormal is the denormal it equals.
//
// Who calls them with what: numeric's functions, which judge the limits and
// faults first. Sine and cosine take the angle reduced to [0, pi/4]; 2^y
// takes y once |y| below 2048 is known; arctangent and natural log take any
// value. An argument outside its kernel's range is a fault of the caller's:
// a debug or sanitizer build stops there, naming the kernel and its range;
// a release build's result is undefined.
#pragma once

#include <cstdint>

#include "ext80/parts.h"

// pi/4 as held, 0xC90FDAA22168C235 x 2^-64 (rounded up in its last bit),
// and pi/2 rounded: the one significand of both.
inline constexpr uint64_t kQuarterPiSignificand = 0xC90FDAA22168C235;

// sin a for 0 <= a <= pi/4 as held; +0 and denormals included. sin(+0) = +0;
// an infinity gives the default NaN.
Ext80Parts SineKernel(Ext80Parts a);

// cos a on the same range; cos(+0) = exactly 1; an infinity gives the
// default NaN.
Ext80Parts CosineKernel(Ext80Parts a);

// sin a, or cos a when `cosine`, on the same range, as SineKernel and
// CosineKernel give them: for a caller that picks one of the two by a bit of
// the argument's reduction.
Ext80Parts SineOrCosineKernel(Ext80Parts a, bool cosine);

// Both, as SineKernel and CosineKernel give them, for a caller that needs
// the two of one angle.
void SineAndCosineKernels(Ext80Parts a, Ext80Parts& sine, Ext80Parts& cosine);

// atan x for every x: +-0 gives +-0, +-infinity gives +-pi/2 rounded,
// +-1 gives +-pi/4 as held.
Ext80Parts ArcTangentKernel(Ext80Parts x);

// ln x for x > 0, denormals included; ln 1 = +0 and ln(+infinity) = +infinity.
// Outside that, as the arithmetic would: +-0 give -infinity, a negative x
// the default NaN.
Ext80Parts NaturalLogKernel(Ext80Parts x);

// 2^y for finite y with |y| < 2048; exact for whole y, 2^0 = exactly 1. As
// the arithmetic would, 2^+infinity = +infinity and 2^-infinity = +0.
Ext80Parts Exp2Kernel(Ext80Parts y);

// The accurate evaluations alone, which the kernels fall back to when their
// fast result cannot be proven to round correctly; the tests hold them to
// the same standard. Past the kernels' special cases only: sine from 2^-32,
// cosine from 2^-64, arctangent for 2^-32 <= |x| < 2^65, natural log for
// finite x > 0 other than 1, 2^y for 2^-65 <= |y| < 2048.
Ext80Parts AccurateSine(Ext80Parts a);
Ext80Parts AccurateCosine(Ext80Parts a);
Ext80Parts AccurateArcTangent(Ext80Parts x);
Ext80Parts AccurateNaturalLog(Ext80Parts x);
Ext80Parts AccurateExp2(Ext80Parts y);
