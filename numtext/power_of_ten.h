// The power-of-ten scaling shared by the formatter and the scanner, done on
// the fields by the software Ext80 arithmetic whatever Ext80 is: the same
// bits as the x87 would give, and no fault flag raised anywhere.
#pragma once

#include <array>
#include <cstdint>

#include "ext80/ext80.h"

// An Ext80 for the conversions: the software operations on its fields, their
// flags dropped, since the conversions run quiet.
struct QuietExt80 {
  Ext80Parts parts;

  friend constexpr QuietExt80 operator*(QuietExt80 a, QuietExt80 b) {
    return {soft::Multiply(a.parts, b.parts).value};
  }
  friend constexpr QuietExt80 operator/(QuietExt80 a, QuietExt80 b) { return {soft::Divide(a.parts, b.parts).value}; }
  friend constexpr QuietExt80 operator+(QuietExt80 a, QuietExt80 b) { return {soft::Add(a.parts, b.parts).value}; }
};

constexpr QuietExt80 QuietOf(uint64_t n) { return {soft::FromUInt64(n).value}; }

// 10^(8 x 2^i) for i = 0 to 9, each the Ext80 nearest to the exact power (ties
// to even); the first two are exact. Written as 64-bit significand and binary
// exponent; the tests check every one against exact integer arithmetic.
inline constexpr Ext80Parts kTenPowers[10] = {
    PartsOfScaled(0xBEBC200000000000, -37),    // 10^8
    PartsOfScaled(0x8E1BC9BF04000000, -10),    // 10^16
    PartsOfScaled(0x9DC5ADA82B70B59E, 43),     // 10^32
    PartsOfScaled(0xC2781F49FFCFA6D5, 149),    // 10^64
    PartsOfScaled(0x93BA47C980E98CE0, 362),    // 10^128
    PartsOfScaled(0xAA7EEBFB9DF9DE8E, 787),    // 10^256
    PartsOfScaled(0xE319A0AEA60E91C7, 1637),   // 10^512
    PartsOfScaled(0xC976758681750C17, 3338),   // 10^1024
    PartsOfScaled(0x9E8B3B5DC53D5DE5, 6740),   // 10^2048
    PartsOfScaled(0xC46052028A20979B, 13543),  // 10^4096
};

// The exact 10^0 to 10^7.
inline constexpr int32_t kSmallTenPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Step 3 of the scaling, the power P for |k| = magnitude (0 to 4096): the
// exact small power, then the table values of the set bits of |k| div 8,
// lowest first, each product rounded.
constexpr QuietExt80 PowerSteps(unsigned magnitude) {
  QuietExt80 p = QuietOf(static_cast<uint64_t>(kSmallTenPowers[magnitude & 7]));
  for (unsigned bits = magnitude >> 3, i = 0; bits != 0; bits >>= 1, ++i) {
    if (bits & 1) p = p * QuietExt80{kTenPowers[i]};
  }
  return p;
}

// The powers P of step 3 for the |k| most calls use, worked out once by the
// same steps.
constexpr unsigned kWorkedOutPowers = 128;
inline constexpr auto kFirstTenPowers = [] {
  std::array<QuietExt80, kWorkedOutPowers> first{};
  for (unsigned n = 0; n < kWorkedOutPowers; ++n) first[n] = PowerSteps(n);
  return first;
}();

constexpr QuietExt80 TenPower(unsigned magnitude) {
  return magnitude < kWorkedOutPowers ? kFirstTenPowers[magnitude] : PowerSteps(magnitude);
}

// The steps of the scaling. Every product is rounded on its own, in this
// order, so the result may be a little off the correctly rounded one; the
// output and the input side agree because both use it.
constexpr QuietExt80 ScaleSteps(QuietExt80 v, int k) {
  // Step 1: at most one step of the largest power brings |k| to 4096 or less.
  if (k > 4096) {
    v = v * QuietExt80{kTenPowers[9]};
    k -= 4096;
  } else if (k < -4096) {
    v = v / QuietExt80{kTenPowers[9]};
    k += 4096;
  }
  // Step 2.
  if (k == 0) return v;
  // Step 3.
  QuietExt80 p = TenPower(static_cast<unsigned>(k < 0 ? -k : k));
  // Step 4: one multiplication or one division.
  return k > 0 ? v * p : v / p;
}
