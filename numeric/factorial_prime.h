// The factorial, multiplied out in Ext80, and the prime test.
#pragma once

#include <cstdint>

#include "console/runtime.h"

Ext80 FactorialOf(int32_t n);
bool IsPrime(Ext80 x);
