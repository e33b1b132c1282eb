// Tangent, arcsine, arccosine, powers and logarithms composed of the standard
// functions, step by step; where two steps can fault the earlier is reported.
#pragma once

#include "console/runtime.h"
#include "numeric/real6.h"

Real6 TangentOf(Real6 x);
Real6 ArcSineOf(Real6 x);
Real6 ArcCosineOf(Real6 x);
Ext80 PowerOf(Ext80 base, Ext80 exponent);
Real6 Log10Of(Ext80 x);
Real6 LogBaseOf(Ext80 base, Ext80 number);
