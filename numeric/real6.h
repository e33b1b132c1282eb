// The six-byte real: a storage form of 40 significant bits (exponent byte with
// bias 129, 39-bit fraction below a hidden 1, sign bit), entered and left only
// through its two conversions.
#pragma once

#include <array>
#include <cstdint>

#include "console/runtime.h"

// Aligned as a word, so that a compiler holds and passes it as one, not as
// six bytes stored apart and read back whole (a stall on every pass).
struct alignas(8) Real6 {
  // Byte 0: biased exponent (0 = zero); bytes 1-5: fraction bits 7-0 up to
  // 38-32; byte 5 bit 7: sign.
  std::array<uint8_t, 6> bytes{};
  friend bool operator==(const Real6&, const Real6&) = default;
};

// Exact; cannot fail.
Ext80 Real6ToExt80(Real6 value);
// Rounds to 40 bits, ties away from zero; below 2^-128 gives zero; a value
// that does not fit is run-time error 205 at `where` (zero on the answer
// road).
Real6 Ext80ToReal6(Ext80 value, Place where);

inline constexpr Real6 HalfPi6{{0x81, 0x21, 0xA2, 0xDA, 0x0F, 0x49}};
inline constexpr Real6 MinusHalfPi6{{0x81, 0x21, 0xA2, 0xDA, 0x0F, 0xC9}};
