// Ext80: the 80-bit extended value every answer is computed in, and its
// sticky fault flags.
//
// One interface, two implementations: the x87's own arithmetic (x86-64 where
// long double is the x87's format, unless configured with
// NUMERAVA_SOFT_EXT80), and the software one in integers (everywhere else).
// Both compute the same bits and raise the same flags: IEEE 754 extended
// precision as the x87 computes it under 64-bit precision control, round to
// nearest even, gradual underflow, and the invalid-operation, division-by-zero
// and overflow flags, sticky until cleared. Every 80-bit pattern is an
// operand, as on the x87: unnormals, pseudo-infinities and pseudo-NaNs are
// invalid, pseudo-denormals the denormals they equal. Comparisons are quiet,
// as fucomi: false when unordered.
#pragma once

#include <cstdint>
#include <limits>

#include "ext80/parts.h"
#include "ext80/soft_ext80.h"
#include "ext80/x87_ext80.h"

#if NUMERAVA_X87_LONG_DOUBLE && !defined(NUMERAVA_SOFT_EXT80)
using Ext80 = X87Ext80;

// The fault flags raised since they were last cleared (kFlagInvalid,
// kFlagDivisionByZero, kFlagOverflow).
inline unsigned RaisedFaultFlags() { return x87::RaisedFaultFlags(); }
inline void ClearFaultFlags() { x87::ClearFaultFlags(); }
// Raises fault flags, as a failing operation would.
inline void RaiseFaultFlags(unsigned flags) { x87::RaiseFaultFlags(flags); }
// The arithmetic as described above, with every flag cleared.
inline void FloatingPointSetUp() { x87::SetUp(); }

// For a call from another program: the calling thread's floating-point
// environment (its control words, its raised flags) kept aside while the
// arithmetic above is set up, and given back at the end of the scope.
class OwnFloatingPoint {
 public:
  OwnFloatingPoint() { x87::SetUpAside(callers_); }
  ~OwnFloatingPoint() { x87::PutBack(callers_); }
  OwnFloatingPoint(const OwnFloatingPoint&) = delete;
  OwnFloatingPoint& operator=(const OwnFloatingPoint&) = delete;

 private:
  std::fenv_t callers_;
};
#else
using Ext80 = SoftExt80;

inline unsigned RaisedFaultFlags() { return soft::raisedFlags; }
inline void ClearFaultFlags() { soft::raisedFlags = 0; }
inline void RaiseFaultFlags(unsigned flags) { soft::raisedFlags |= flags & kFaultFlags; }
inline void FloatingPointSetUp() { ClearFaultFlags(); }

// The software arithmetic touches no floating-point hardware: only its own
// flags, per thread, start and end cleared.
class OwnFloatingPoint {
 public:
  OwnFloatingPoint() { ClearFaultFlags(); }
  ~OwnFloatingPoint() { ClearFaultFlags(); }
  OwnFloatingPoint(const OwnFloatingPoint&) = delete;
  OwnFloatingPoint& operator=(const OwnFloatingPoint&) = delete;
};
#endif

inline void RaiseInvalidOperation() { RaiseFaultFlags(kFlagInvalid); }
inline void RaiseDivisionByZero() { RaiseFaultFlags(kFlagDivisionByZero); }
inline void RaiseOverflow() { RaiseFaultFlags(kFlagOverflow); }

// A stretch of arithmetic whose flags are nobody's business (the number
// conversions): every flag cleared on entry and again on exit.
class QuietFaults {
 public:
  QuietFaults() { ClearFaultFlags(); }
  ~QuietFaults() { ClearFaultFlags(); }
  QuietFaults(const QuietFaults&) = delete;
  QuietFaults& operator=(const QuietFaults&) = delete;
};

constexpr bool SignBit(Ext80 x) { return (x.Parts().signAndExponent & kSignBit) != 0; }
// The x87's classes: a pseudo-NaN or pseudo-infinity, whose integer bit is
// clear, is neither, but unsupported.
constexpr bool IsNaN(Ext80 x) {
  Ext80Parts p = x.Parts();
  return (p.signAndExponent & kExponentField) == kExponentField && p.significand > kIntegerBit;
}
constexpr bool IsInfinite(Ext80 x) {
  Ext80Parts p = x.Parts();
  return (p.signAndExponent & kExponentField) == kExponentField && p.significand == kIntegerBit;
}
constexpr Ext80 CopySign(Ext80 magnitude, Ext80 sign) {
  return SignBit(magnitude) == SignBit(sign) ? magnitude : -magnitude;
}

// The whole part toward zero and the rest, with the sign of x: -3 gives -0
// for a fraction, an infinity a zero. Done on the fields by either
// implementation: no flag but for a signalling NaN, which the program never
// makes.
struct WholeAndFraction {
  Ext80 whole, fraction;
};
inline WholeAndFraction Split(Ext80 x) {
  soft::SplitResult r = soft::Split(x.Parts());
  if (r.flags != 0) RaiseFaultFlags(r.flags);
  return {Ext80::FromParts(r.whole), Ext80::FromParts(r.fraction)};
}

// significand x 2^exponent, a normal value, exactly: the hexadecimal literal
// 0xC90FDAA22168C235p-64 is Ext80Of(0xC90FDAA22168C235, -64).
constexpr Ext80 Ext80Of(uint64_t significand, int exponent) {
  return Ext80::FromParts(PartsOfScaled(significand, exponent));
}

// The limits of the type, as for the built-in floating-point types.
template <typename T>
struct Ext80Limits {
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr int digits = 64;
  static constexpr int min_exponent = 2 - kExponentBias;
  static constexpr int max_exponent = kExponentBias + 1;
  static constexpr T max() { return T::FromParts({~uint64_t{0}, kExponentField - 1}); }
  static constexpr T lowest() { return T::FromParts({~uint64_t{0}, kSignBit | (kExponentField - 1)}); }
  static constexpr T min() { return T::FromParts({kIntegerBit, 0x0001}); }
  static constexpr T denorm_min() { return T::FromParts({1, 0x0000}); }
  static constexpr T epsilon() { return T::FromParts({kIntegerBit, kExponentBias - 63}); }
  static constexpr T infinity() { return T::FromParts({kIntegerBit, kExponentField}); }
  static constexpr T quiet_NaN() { return T::FromParts({uint64_t{3} << 62, kExponentField}); }
};
template <>
struct std::numeric_limits<SoftExt80> : Ext80Limits<SoftExt80> {};
#if NUMERAVA_X87_LONG_DOUBLE
template <>
struct std::numeric_limits<X87Ext80> : Ext80Limits<X87Ext80> {};
#endif
