// An Ext80's fields and the fault flags, shared by both implementations of
// the type and by the kernels that work on the bits.
#pragma once

#include <bit>
#include <cstdint>

// The 64-bit significand with its explicit leading bit, then the sign bit
// (bit 15) and the 15-bit exponent with bias 16383.
struct Ext80Parts {
  uint64_t significand = 0;
  uint16_t signAndExponent = 0;
  friend constexpr bool operator==(Ext80Parts, Ext80Parts) = default;
};

// significand x 2^exponent for a normal result, exactly: the constants of the
// program written as hexadecimal literals are, without their suffix,
// PartsOfScaled(0xC90FDAA22168C235, -64).
constexpr Ext80Parts PartsOfScaled(uint64_t significand, int exponent, bool negative = false) {
  int shift = std::countl_zero(significand);
  int biased = exponent + 63 - shift + 16383;
  if (significand == 0 || biased < 1 || biased > 32766) throw "not a normal Ext80";
  return {significand << shift, static_cast<uint16_t>(biased | (negative ? 0x8000 : 0))};
}

// The fault flags, at the bits where the x87 status word keeps them.
enum : unsigned {
  kFlagInvalid = 0x01,
  kFlagDivisionByZero = 0x04,
  kFlagOverflow = 0x08,
  kFaultFlags = kFlagInvalid | kFlagDivisionByZero | kFlagOverflow,
};
