// The transcendental kernels: sine, cosine, arctangent, natural log and 2^y
// on an Ext80's fields, rounded to nearest even. Integer arithmetic only, so
// every machine and either Ext80 gives the same bits; no flag is raised.
//
// Each one evaluates with about 30 bits to spare, proves that the spare bits
// decide the rounding, and otherwise falls back to a 254-bit evaluation.
#pragma once

#include "ext80/parts.h"

// sin a for 0 <= a <= pi/4 as held (0xC90FDAA22168C235 x 2^-64); +0 and
// denormals included. sin(+0) = +0.
Ext80Parts SineKernel(Ext80Parts a);

// cos a on the same range; cos(+0) = exactly 1.
Ext80Parts CosineKernel(Ext80Parts a);

// atan x for every x: +-0 gives +-0, +-infinity gives +-pi/2 rounded,
// +-1 gives +-pi/4 as held, a NaN gives itself quieted.
Ext80Parts ArcTangentKernel(Ext80Parts x);

// ln x for x > 0, denormals included; ln 1 = +0 and ln(+infinity) = +infinity.
// Outside that, as the arithmetic would: +-0 give -infinity, a negative x
// the default NaN, a NaN itself quieted.
Ext80Parts NaturalLogKernel(Ext80Parts x);

// 2^y for finite y with |y| < 2048; exact for whole y, 2^0 = exactly 1.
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
