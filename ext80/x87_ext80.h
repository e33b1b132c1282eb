// Ext80 on the x87: the processor's 80-bit extended arithmetic under 64-bit
// precision, round to nearest even, every exception masked. The fault flags
// are the x87 status word's (and MXCSR's, for any SSE step).
#pragma once

#include "ext80/parts.h"

#if NUMERAVA_X87_LONG_DOUBLE

#include <bit>
#include <cfenv>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <limits>
#include <type_traits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the x87 Ext80 is the compiler's long double: 64-bit significand");

class X87Ext80 {
 public:
  constexpr X87Ext80() = default;
  template <std::integral Integer>
  constexpr X87Ext80(Integer n) : value_(static_cast<long double>(n)) {}
  constexpr X87Ext80(double d) : value_(d) {}
  constexpr X87Ext80(long double d) : value_(d) {}

  static constexpr X87Ext80 FromParts(Ext80Parts parts) {
    return X87Ext80(BitCast<long double>(X87Bytes{parts.significand, parts.signAndExponent, {}}));
  }

  constexpr Ext80Parts Parts() const {
    if (std::is_constant_evaluated()) {
      X87Bytes bytes = BitCast<X87Bytes>(value_);
      return {bytes.significand, bytes.signAndExponent};
    }
    // Read from where the value is: the BitCast would load it onto the x87
    // and store it again first, and an 80-bit store is not forwarded to the
    // integer loads that wait for it.
    Ext80Parts parts;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value_);
    std::memcpy(&parts.significand, bytes + offsetof(X87Bytes, significand), sizeof parts.significand);
    std::memcpy(&parts.signAndExponent, bytes + offsetof(X87Bytes, signAndExponent), sizeof parts.signAndExponent);
    return parts;
  }
  constexpr long double Native() const { return value_; }
  // Rounded to nearest, for messages and rough comparisons.
  explicit constexpr operator double() const { return static_cast<double>(value_); }

  friend constexpr X87Ext80 operator+(X87Ext80 a, X87Ext80 b) { return X87Ext80(a.value_ + b.value_); }
  friend constexpr X87Ext80 operator-(X87Ext80 a, X87Ext80 b) { return X87Ext80(a.value_ - b.value_); }
  friend constexpr X87Ext80 operator*(X87Ext80 a, X87Ext80 b) { return X87Ext80(a.value_ * b.value_); }
  friend constexpr X87Ext80 operator/(X87Ext80 a, X87Ext80 b) { return X87Ext80(a.value_ / b.value_); }
  friend constexpr X87Ext80 operator-(X87Ext80 a) { return X87Ext80(-a.value_); }
  // Quiet comparisons, fucomi's: false when unordered, no flag but for a
  // signalling NaN or an unsupported encoding. GCC makes the plain < of long
  // doubles fcomi, which signals for a quiet NaN too; the comparison
  // built-ins are quiet, but clang evaluates none in a constant expression.
  friend constexpr bool operator==(X87Ext80 a, X87Ext80 b) { return a.value_ == b.value_; }
  friend constexpr bool operator<(X87Ext80 a, X87Ext80 b) {
    if (std::is_constant_evaluated()) return a.value_ < b.value_;
    return __builtin_isless(a.value_, b.value_);
  }
  friend constexpr bool operator<=(X87Ext80 a, X87Ext80 b) {
    if (std::is_constant_evaluated()) return a.value_ <= b.value_;
    return __builtin_islessequal(a.value_, b.value_);
  }
  friend constexpr bool operator>(X87Ext80 a, X87Ext80 b) {
    if (std::is_constant_evaluated()) return a.value_ > b.value_;
    return __builtin_isgreater(a.value_, b.value_);
  }
  friend constexpr bool operator>=(X87Ext80 a, X87Ext80 b) {
    if (std::is_constant_evaluated()) return a.value_ >= b.value_;
    return __builtin_isgreaterequal(a.value_, b.value_);
  }

  X87Ext80& operator+=(X87Ext80 b) { return *this = *this + b; }
  X87Ext80& operator-=(X87Ext80 b) { return *this = *this - b; }
  X87Ext80& operator*=(X87Ext80 b) { return *this = *this * b; }
  X87Ext80& operator/=(X87Ext80 b) { return *this = *this / b; }

  friend constexpr X87Ext80 Abs(X87Ext80 a) { return X87Ext80(__builtin_fabsl(a.Native())); }
  // Correctly rounded by the processor; the root of -0 is -0, of a negative
  // value the default NaN with the invalid flag.
  friend X87Ext80 Sqrt(X87Ext80 a) {
    long double value = a.Native();
    asm("fsqrt" : "+t"(value));
    return X87Ext80(value);
  }
  // a x 2^n, rounded once.
  friend X87Ext80 ScaleByPowerOfTwo(X87Ext80 a, int n) {
    long double value = a.Native(), scale = n;
    asm("fscale" : "+t"(value) : "u"(scale));
    return X87Ext80(value);
  }
  // Toward zero, exactly: frndint under the rounding control set to chop for
  // the one instruction.
  friend X87Ext80 Truncate(X87Ext80 a) {
    long double value = a.Native();
    uint16_t control, chop;
    asm volatile("fnstcw %0" : "=m"(control));
    chop = static_cast<uint16_t>(control | 0x0C00);
    asm volatile("fldcw %1\n\tfrndint\n\tfldcw %2" : "+t"(value) : "m"(chop), "m"(control));
    return X87Ext80(value);
  }

 private:
  long double value_ = 0;
};

// The fields of the compiler's long double and back, for code that works on
// the x87 directly (the tests that judge the software implementation by it).
constexpr Ext80Parts PartsOf(long double value) { return X87Ext80(value).Parts(); }
constexpr long double FromParts(Ext80Parts parts) { return X87Ext80::FromParts(parts).Native(); }

namespace x87 {

// The fault flags raised since they were last cleared, read in place: a few
// cycles, where fetestexcept is a call.
inline unsigned RaisedFaultFlags() {
  uint16_t status;
  uint32_t mxcsr;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return (status | mxcsr) & kFaultFlags;
}

void ClearFaultFlags();
void RaiseFaultFlags(unsigned flags);
// 64-bit precision, round to nearest even, every exception masked.
void SetUp();

// The calling thread's environment (control words and raised flags) kept
// aside while SetUp's is in force, and put back.
void SetUpAside(std::fenv_t& callers);
void PutBack(const std::fenv_t& callers);

}  // namespace x87

#endif
