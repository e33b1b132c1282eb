// An Ext80's fields and the fault flags, shared by both implementations of
// the type and by the kernels that work on the bits.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

// std::bit_cast under the project's name: some standard libraries lack it
// (libc++ 13, emscripten's), and the compiler's builtin is what it is made of.
template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// Whether the compiler's long double is the x87's 80-bit format, which the
// x87 implementation is built on: x86-64, unless long double is a double
// there (MSVC, or -mlong-double-64, which CI builds to stand for such
// machines). Everywhere else only the software implementation is built.
#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#define NUMERAVA_X87_LONG_DOUBLE 1
#else
#define NUMERAVA_X87_LONG_DOUBLE 0
#endif

// The field constants of the format, named once.
constexpr int kExponentBias = 16383;
constexpr uint16_t kExponentField = 0x7FFF;          // the exponent's bits; all ones for infinities and NaNs
constexpr uint16_t kSignBit = 0x8000;                // in signAndExponent
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;  // the significand's explicit leading bit

// The 64-bit significand with its explicit leading bit, then the sign bit
// (bit 15) and the 15-bit exponent with bias kExponentBias.
struct Ext80Parts {
  uint64_t significand = 0;
  uint16_t signAndExponent = 0;
  friend constexpr bool operator==(Ext80Parts, Ext80Parts) = default;
};

// The x87 format as it lies in memory, 16 bytes as a long double: for the bit
// casts between the fields and the compiler's long double where that is the
// x87's.
struct X87Bytes {
  uint64_t significand;
  uint16_t signAndExponent;
  uint16_t padding[3];
};

// significand x 2^exponent for a normal result, exactly: the constants of the
// program written as hexadecimal literals are, without their suffix,
// PartsOfScaled(0xC90FDAA22168C235, -64).
constexpr Ext80Parts PartsOfScaled(uint64_t significand, int exponent, bool negative = false) {
  int shift = std::countl_zero(significand);
  int biased = exponent + 63 - shift + kExponentBias;
  if (significand == 0 || biased < 1 || biased >= kExponentField) throw "not a normal Ext80";
  return {significand << shift, static_cast<uint16_t>(biased | (negative ? kSignBit : 0))};
}

// A whole value from 1 up to below 2^64 as its integer, exactly.
constexpr uint64_t WholeBelow2To64(Ext80Parts whole) {
  return whole.significand >> (kExponentBias + 63 - (whole.signAndExponent & kExponentField));
}

// The fault flags, at the bits where the x87 status word keeps them.
enum : unsigned {
  kFlagInvalid = 0x01,
  kFlagDivisionByZero = 0x04,
  kFlagOverflow = 0x08,
  kFaultFlags = kFlagInvalid | kFlagDivisionByZero | kFlagOverflow,
};
