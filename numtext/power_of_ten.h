// The power-of-ten scaling shared by the formatter and the scanner, for code
// already running with faults masked (inside an FpuQuiet scope).
#pragma once

#include <cstdint>

#include "console/runtime.h"

// 10^(8 x 2^i) for i = 0 to 9, each the Ext80 nearest to the exact power (ties
// to even); the first two are exact. Written as 64-bit significand and binary
// exponent; the tests check every one against exact integer arithmetic.
inline constexpr Ext80 kTenPowers[10] = {
    0xBEBC200000000000p-37L,  // 10^8
    0x8E1BC9BF04000000p-10L,  // 10^16
    0x9DC5ADA82B70B59Ep+43L,  // 10^32
    0xC2781F49FFCFA6D5p+149L,  // 10^64
    0x93BA47C980E98CE0p+362L,  // 10^128
    0xAA7EEBFB9DF9DE8Ep+787L,  // 10^256
    0xE319A0AEA60E91C7p+1637L,  // 10^512
    0xC976758681750C17p+3338L,  // 10^1024
    0x9E8B3B5DC53D5DE5p+6740L,  // 10^2048
    0xC46052028A20979Bp+13543L,  // 10^4096
};

// The exact 10^0 to 10^7.
inline constexpr int32_t kSmallTenPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// ScaleByPowerOfTen without its own FpuQuiet scope. Every product is rounded
// on its own, in this order, so the result may be a little off the correctly
// rounded one; the output and the input side agree because both use it.
inline Ext80 ScaleByPowerOfTenMasked(Ext80 v, int k) {
  // Step 1: at most one step of the largest power brings |k| to 4096 or less.
  if (k > 4096) {
    v = v * kTenPowers[9];
    k -= 4096;
  } else if (k < -4096) {
    v = v / kTenPowers[9];
    k += 4096;
  }
  // Step 2.
  if (k == 0) return v;
  // Step 3: the exact small power, then the table values of the set bits of
  // |k| div 8, lowest first.
  unsigned magnitude = static_cast<unsigned>(k < 0 ? -k : k);
  Ext80 p = kSmallTenPowers[magnitude & 7];
  for (unsigned bits = magnitude >> 3, i = 0; bits != 0; bits >>= 1, ++i) {
    if (bits & 1) p = p * kTenPowers[i];
  }
  // Step 4: one multiplication or one division.
  return k > 0 ? v * p : v / p;
}
