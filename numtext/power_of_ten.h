// The power-of-ten scaling shared by the formatter and the scanner, as steps
// on the bits or on the x87. The x87 steps must run with faults masked
// (inside an QuietFaults scope).
#pragma once

#include <array>
#include <cstdint>

#include "console/runtime.h"
#include "numtext/ext80_bits.h"

// 10^(8 x 2^i) for i = 0 to 9, each the Ext80 nearest to the exact power (ties
// to even); the first two are exact. Written as 64-bit significand and binary
// exponent; the tests check every one against exact integer arithmetic.
inline constexpr Ext80 kTenPowers[10] = {
    Ext80Of(0xBEBC200000000000, -37),  // 10^8
    Ext80Of(0x8E1BC9BF04000000, -10),  // 10^16
    Ext80Of(0x9DC5ADA82B70B59E, 43),  // 10^32
    Ext80Of(0xC2781F49FFCFA6D5, 149),  // 10^64
    Ext80Of(0x93BA47C980E98CE0, 362),  // 10^128
    Ext80Of(0xAA7EEBFB9DF9DE8E, 787),  // 10^256
    Ext80Of(0xE319A0AEA60E91C7, 1637),  // 10^512
    Ext80Of(0xC976758681750C17, 3338),  // 10^1024
    Ext80Of(0x9E8B3B5DC53D5DE5, 6740),  // 10^2048
    Ext80Of(0xC46052028A20979B, 13543),  // 10^4096
};

// The exact 10^0 to 10^7.
inline constexpr int32_t kSmallTenPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Step 3 of the scaling, the power P for |k| = magnitude (0 to 4096): the
// exact small power, then the table values of the set bits of |k| div 8,
// lowest first, each product rounded.
template <typename Number>
constexpr Number PowerSteps(unsigned magnitude, const std::array<Number, 10>& large,
                            const std::array<Number, 8>& small) {
  Number p = small[magnitude & 7];
  for (unsigned bits = magnitude >> 3, i = 0; bits != 0; bits >>= 1, ++i) {
    if (bits & 1) p = p * large[i];
  }
  return p;
}

// The tables in the form each kind of arithmetic takes, with the powers P of
// step 3 for the |k| most calls use worked out once, by the same steps.
constexpr unsigned kWorkedOutPowers = 128;

template <typename Number>
struct TenPowerTables {
  std::array<Number, 10> large;
  std::array<Number, 8> small;
  std::array<Number, kWorkedOutPowers> first;  // P for |k| = 0 to 127

  constexpr Number Power(unsigned magnitude) const {
    return magnitude < kWorkedOutPowers ? first[magnitude] : PowerSteps(magnitude, large, small);
  }
};

template <typename Number, typename Convert, typename ConvertSmall>
constexpr TenPowerTables<Number> MakeTenPowerTables(Convert convert, ConvertSmall convertSmall) {
  TenPowerTables<Number> t{};
  for (int i = 0; i < 10; ++i) t.large[i] = convert(kTenPowers[i]);
  for (int i = 0; i < 8; ++i) t.small[i] = convertSmall(kSmallTenPowers[i]);
  for (unsigned n = 0; n < kWorkedOutPowers; ++n) t.first[n] = PowerSteps(n, t.large, t.small);
  return t;
}

inline constexpr TenPowerTables<Ext80> kTenPowersX87 = MakeTenPowerTables<Ext80>(
    [](Ext80 x) { return x; }, [](int32_t n) { return static_cast<Ext80>(n); });

inline constexpr TenPowerTables<Unpacked> kTenPowersUnpacked = MakeTenPowerTables<Unpacked>(
    [](Ext80 x) { return Unpack(x); }, [](int32_t n) { return FromInteger(static_cast<uint64_t>(n)); });

// The steps of the scaling, on the x87 (Ext80) or on the bits (Unpacked, for
// a value and result in the normal range). Every product is rounded on its
// own, in this order, so the result may be a little off the correctly rounded
// one; the output and the input side agree because both use it.
template <typename Number>
[[gnu::always_inline]] inline Number ScaleSteps(Number v, int k, const TenPowerTables<Number>& powers) {
  // Step 1: at most one step of the largest power brings |k| to 4096 or less.
  if (k > 4096) {
    v = v * powers.large[9];
    k -= 4096;
  } else if (k < -4096) {
    v = v / powers.large[9];
    k += 4096;
  }
  // Step 2.
  if (k == 0) return v;
  // Step 3.
  Number p = powers.Power(static_cast<unsigned>(k < 0 ? -k : k));
  // Step 4: one multiplication or one division.
  return k > 0 ? v * p : v / p;
}

// Whether v x 10^k can be done on the bits: v normal and |k| <= 8192, and
// the result clear of the edges of the normal range (217706 / 65536 is
// log2 10 within 2e-6, and 3 is a margin for the rest). Every step on the way
// lies between v and the result, so it stays in range too.
inline bool ScalesOnTheBits(Unpacked v, int k) {
  bool normal = v.exponent > -16383 && v.exponent < 16384 && (v.significand >> 63) != 0;
  if (!normal || k > 8192 || k < -8192) return false;
  int estimate = v.exponent + ((k * 217706) >> 16);
  return estimate - 3 >= -16382 && estimate + 3 <= 16383;
}
