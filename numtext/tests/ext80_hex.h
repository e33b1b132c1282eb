// An Ext80 as its sign-and-exponent word and significand, for messages that
// show where two values differ.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "console/runtime.h"

inline std::string Hex(Ext80 x) {
  uint64_t significand;
  uint16_t top;
  std::memcpy(&significand, &x, 8);
  std::memcpy(&top, reinterpret_cast<const char*>(&x) + 8, 2);
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016llX", top, static_cast<unsigned long long>(significand));
  return text;
}
