// An Ext80 as the compiler's long double, for the C library functions the
// benchmarks compare with: the same 80-bit format on x86-64.
#pragma once

#include <cmath>
#include <bit>
#include <limits>

#include "ext80/ext80.h"

// A template, so that the copy of the x87 fields is never compiled where the
// long double is IEEE quad (arm64 Linux) or a double (arm64 macOS): there the
// value is built from its fields, rounded to the narrower double.
template <typename LongDouble>
LongDouble NativeOf(Ext80 x) {
  Ext80Parts parts = x.Parts();
  if constexpr (std::numeric_limits<LongDouble>::digits == 64) {
    return BitCast<LongDouble>(X87Bytes{parts.significand, parts.signAndExponent, {}});
  } else {
    int biased = parts.signAndExponent & kExponentField;
    LongDouble magnitude =
        biased == kExponentField
            ? (parts.significand << 1 ? std::numeric_limits<LongDouble>::quiet_NaN()
                                      : std::numeric_limits<LongDouble>::infinity())
            : std::ldexp(static_cast<LongDouble>(parts.significand), (biased == 0 ? 1 : biased) - kExponentBias - 63);
    return parts.signAndExponent & kSignBit ? -magnitude : magnitude;
  }
}

inline long double Native(Ext80 x) { return NativeOf<long double>(x); }
