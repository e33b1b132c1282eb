// An Ext80 as the compiler's long double, for the C library functions the
// benchmarks compare with: the same 80-bit format on x86-64.
#pragma once

#include <cstring>

#include "ext80/ext80.h"

inline long double Native(Ext80 x) {
  static_assert(sizeof(long double) >= 10);
  Ext80Parts parts = x.Parts();
  long double value = 0;
  std::memcpy(&value, &parts.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &parts.signAndExponent, 2);
  return value;
}
