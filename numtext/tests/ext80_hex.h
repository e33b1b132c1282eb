// An Ext80 as its sign-and-exponent word and significand, for messages that
// show where two values differ.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "console/runtime.h"

inline std::string Hex(Ext80 x) {
  Ext80Parts parts = x.Parts();
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016llX", parts.signAndExponent,
                static_cast<unsigned long long>(parts.significand));
  return text;
}
