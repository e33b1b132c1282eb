// The standard functions on Ext80, with their limits, exact values and faults.
// Each checks for its fault at the place the caller names, so a fault inside
// a function is reported at the place of its call.
#pragma once

#include "console/runtime.h"

Ext80 SquareRoot(Ext80 x, Place where);
Ext80 Sine(Ext80 x, Place where);
Ext80 Cosine(Ext80 x, Place where);
// The cosine and the sine of one x, as Cosine and then Sine give them (each
// fault at its own place, the cosine's first), from one reduction.
struct CosineSine {
  Ext80 cosine, sine;
};
CosineSine CosineAndSine(Ext80 x, Place cosineWhere, Place sineWhere);
Ext80 NaturalLog(Ext80 x, Place where);
Ext80 Exponential(Ext80 t, Place where);
// Never faults.
Ext80 ArcTangent(Ext80 x);
// Never fault.
Ext80 IntegerPart(Ext80 x);
Ext80 FractionalPart(Ext80 x);
