// Ext80: the 80-bit extended value every answer is computed in, and its
// sticky fault flags.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

using Ext80 = long double;
static_assert(std::numeric_limits<Ext80>::digits == 64,
              "Ext80 is the x87 80-bit extended format: 64-bit significand");
static_assert(std::numeric_limits<Ext80>::max_exponent == 16384);

// An Ext80's fields: the 64-bit significand with its explicit leading bit,
// then the sign bit and the 15-bit biased exponent.
struct Ext80Parts {
  uint64_t significand;
  uint16_t signAndExponent;
};

constexpr Ext80Parts PartsOf(Ext80 value) {
  struct Bytes {
    unsigned char b[sizeof(Ext80)];
  };
  auto bytes = std::bit_cast<Bytes>(value);
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = significand << 8 | bytes.b[i];
  return {significand, static_cast<uint16_t>(bytes.b[9] << 8 | bytes.b[8])};
}

inline Ext80 FromParts(Ext80Parts parts) {
  Ext80 value = 0;
  std::memcpy(&value, &parts.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &parts.signAndExponent, 2);
  return value;
}

// The fault flags, at the bits the x87 status word keeps them.
enum : unsigned {
  kFlagInvalid = 0x01,
  kFlagDivisionByZero = 0x04,
  kFlagOverflow = 0x08,
};

// The fault flags raised since they were last cleared. Read in place, this
// costs a few cycles where fetestexcept is a call.
inline unsigned RaisedFaultFlags() {
  uint16_t status;
  uint32_t mxcsr;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return (status | mxcsr) & 0x0D;
}

// Clears every floating-point status flag.
void ClearFpuFlags();

// 64-bit precision, round to nearest even, every exception masked: faults
// are found by testing the flags after each step.
void FloatingPointSetUp();

// Raises a fault flag, as the failing operation would; the next check reports it.
void RaiseInvalidOperation();
void RaiseDivisionByZero();
void RaiseOverflow();

// Faults masked and every flag cleared on entry; the flags cleared again and
// the caller's control settings restored on exit.
class FpuQuiet {
 public:
  FpuQuiet();
  ~FpuQuiet();
  FpuQuiet(const FpuQuiet&) = delete;
  FpuQuiet& operator=(const FpuQuiet&) = delete;

 private:
  uint16_t savedControl_;
  uint32_t savedMxcsr_;
};
