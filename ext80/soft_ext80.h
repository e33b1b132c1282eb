// Ext80 in software: the same arithmetic as the x87's, bit for bit and flag
// for flag, done in 64- and 128-bit integers, for processors without an x87
// (and, where long double is the x87's format, judged against it by the
// tests).
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "ext80/parts.h"
#include "ext80/soft_arithmetic.h"

namespace soft {

// The sticky fault flags of every SoftExt80 operation since they were last
// cleared, kept per thread as the x87's are.
inline thread_local unsigned raisedFlags = 0;

// The flags of a step go into the sticky ones, except while the compiler
// evaluates a constant: then there is nobody to report them to.
constexpr Ext80Parts Kept(Result r) {
  if (!std::is_constant_evaluated()) raisedFlags |= r.flags;
  return r.value;
}
// Whether the comparison came out as the order asked for, or as either of
// two: never when unordered, so every relation with a NaN is false.
constexpr bool Kept(Comparison c, Order a) {
  if (!std::is_constant_evaluated()) raisedFlags |= c.flags;
  return c.order == a;
}
constexpr bool Kept(Comparison c, Order a, Order b) {
  if (!std::is_constant_evaluated()) raisedFlags |= c.flags;
  return c.order == a || c.order == b;
}
constexpr double Kept(DoubleResult r) {
  if (!std::is_constant_evaluated()) raisedFlags |= r.flags;
  return r.value;
}

// A long double's value, rounded to nearest even where it has more bits: the
// x87 format itself, IEEE quad, or a double (arm64 macOS). A template, so
// that the branches for the other formats, whose bit casts have the wrong
// size, are never compiled.
template <typename LongDouble>
constexpr Ext80Parts FromLongDoubleOf(LongDouble d) {
  if constexpr (std::numeric_limits<LongDouble>::digits == 64) {
    X87Bytes b = BitCast<X87Bytes>(d);
    return {b.significand, b.signAndExponent};
  } else if constexpr (std::numeric_limits<LongDouble>::digits == 113) {
    // The same sign and exponent fields as Ext80, with 112 fraction bits
    // below a hidden one: keep 63 of them, round on the other 49.
    auto bits = BitCast<unsigned __int128>(d);
    uint16_t top = static_cast<uint16_t>(bits >> 112);
    uint64_t fraction = static_cast<uint64_t>(bits >> 49) & ~kIntegerBit;
    uint64_t rest = static_cast<uint64_t>(bits) & ((uint64_t{1} << 49) - 1);
    int field = top & kExponentField;
    if (field == kExponentField) {
      bool nan = fraction != 0 || rest != 0;
      return {kIntegerBit | fraction | (nan ? uint64_t{1} << 62 : 0), top};
    }
    uint64_t significand = (field != 0 ? kIntegerBit : 0) | fraction;
    uint64_t half = uint64_t{1} << 48;
    if (rest > half || (rest == half && (significand & 1))) {
      if (++significand == 0) {
        significand = kIntegerBit;
        ++top;  // into the next binade, or infinity
      } else if (field == 0 && significand == kIntegerBit) {
        ++top;  // a denormal grown into the smallest normal
      }
    }
    return {significand, top};
  } else {
    return FromDouble(static_cast<double>(d)).value;
  }
}

constexpr Ext80Parts FromLongDouble(long double d) { return FromLongDoubleOf(d); }

}  // namespace soft

class SoftExt80 {
 public:
  constexpr SoftExt80() = default;
  template <std::integral Integer>
  constexpr SoftExt80(Integer n)
      : parts_(std::is_signed_v<Integer> ? soft::FromInt64(static_cast<int64_t>(n)).value
                                         : soft::FromUInt64(static_cast<uint64_t>(n)).value) {}
  constexpr SoftExt80(double d) : parts_(soft::Kept(soft::FromDouble(d))) {}
  constexpr SoftExt80(long double d) : parts_(soft::FromLongDouble(d)) {}

  static constexpr SoftExt80 FromParts(Ext80Parts parts) {
    SoftExt80 x;
    x.parts_ = parts;
    return x;
  }
  constexpr Ext80Parts Parts() const { return parts_; }
  // Rounded to nearest, for messages and rough comparisons.
  explicit constexpr operator double() const { return soft::Kept(soft::ToDouble(parts_)); }

  friend constexpr SoftExt80 operator+(SoftExt80 a, SoftExt80 b) { return Of(soft::Add(a.parts_, b.parts_)); }
  friend constexpr SoftExt80 operator-(SoftExt80 a, SoftExt80 b) { return Of(soft::Subtract(a.parts_, b.parts_)); }
  friend constexpr SoftExt80 operator*(SoftExt80 a, SoftExt80 b) { return Of(soft::Multiply(a.parts_, b.parts_)); }
  friend constexpr SoftExt80 operator/(SoftExt80 a, SoftExt80 b) { return Of(soft::Divide(a.parts_, b.parts_)); }
  friend constexpr SoftExt80 operator-(SoftExt80 a) { return FromParts(soft::Negate(a.parts_)); }
  // Quiet comparisons: false when unordered, no flag but for a signalling NaN
  // or an unsupported encoding.
  friend constexpr bool operator==(SoftExt80 a, SoftExt80 b) {
    return soft::Kept(soft::Compare(a.parts_, b.parts_), soft::Order::Equal);
  }
  friend constexpr bool operator<(SoftExt80 a, SoftExt80 b) {
    return soft::Kept(soft::Compare(a.parts_, b.parts_), soft::Order::Less);
  }
  friend constexpr bool operator<=(SoftExt80 a, SoftExt80 b) {
    return soft::Kept(soft::Compare(a.parts_, b.parts_), soft::Order::Less, soft::Order::Equal);
  }
  friend constexpr bool operator>(SoftExt80 a, SoftExt80 b) {
    return soft::Kept(soft::Compare(a.parts_, b.parts_), soft::Order::Greater);
  }
  friend constexpr bool operator>=(SoftExt80 a, SoftExt80 b) {
    return soft::Kept(soft::Compare(a.parts_, b.parts_), soft::Order::Greater, soft::Order::Equal);
  }

  SoftExt80& operator+=(SoftExt80 b) { return *this = *this + b; }
  SoftExt80& operator-=(SoftExt80 b) { return *this = *this - b; }
  SoftExt80& operator*=(SoftExt80 b) { return *this = *this * b; }
  SoftExt80& operator/=(SoftExt80 b) { return *this = *this / b; }

  friend constexpr SoftExt80 Abs(SoftExt80 a) { return FromParts(soft::Absolute(a.parts_)); }
  friend constexpr SoftExt80 Sqrt(SoftExt80 a) { return Of(soft::SquareRoot(a.parts_)); }
  friend constexpr SoftExt80 ScaleByPowerOfTwo(SoftExt80 a, int n) { return Of(soft::ScaleByPowerOfTwo(a.parts_, n)); }
  // Toward zero, exactly.
  friend constexpr SoftExt80 Truncate(SoftExt80 a) { return Of(soft::Truncate(a.parts_)); }

 private:
  static constexpr SoftExt80 Of(soft::Result r) { return FromParts(soft::Kept(r)); }

  Ext80Parts parts_;
};
