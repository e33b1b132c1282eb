// The transcendental kernels: sine, cosine, arctangent, natural log and 2^y
// on an Ext80's fields, rounded to nearest even. Integer arithmetic only, so
// every machine and either Ext80 gives the same bits; no flag is raised.
//
// Each one evaluates with about 30 bits to spare, proves that the spare bits
// decide the rounding, and otherwise falls back to a 254-bit evaluation.
#pragma once

#include "ext80/ext80.h"

// sin a for 0 <= a <= pi/4 as held (0xC90FDAA22168C235 x 2^-64); +0 and
// denormals included. sin(+0) = +0.
Ext80Parts SineKernel(Ext80Parts a);

// cos a on the same range; cos(+0) = exactly 1.
Ext80Parts CosineKernel(Ext80Parts a);

// atan x for every x: +-0 gives +-0, +-infinity gives +-pi/2 rounded,
// +-1 gives +-pi/4 as held, a NaN gives itself quieted.
Ext80Parts ArcTangentKernel(Ext80Parts x);

// ln x for x > 0, denormals included; ln 1 = +0 and ln(+infinity) = +infinity.
Ext80Parts NaturalLogKernel(Ext80Parts x);

// 2^y for finite y with |y| < 2048; exact for whole y, 2^0 = exactly 1.
Ext80Parts Exp2Kernel(Ext80Parts y);
