// An Ext80's fields for a test's messages, and bit-for-bit sameness.
#pragma once

#include <cstdio>
#include <string>

#include "ext80/parts.h"

// sign and exponent, then significand: "3FFF:8000000000000000".
inline std::string Hex(Ext80Parts a) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%016llX", a.signAndExponent, static_cast<unsigned long long>(a.significand));
  return text;
}

constexpr bool Same(Ext80Parts a, Ext80Parts b) {
  return a.significand == b.significand && a.signAndExponent == b.signAndExponent;
}
