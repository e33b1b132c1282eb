// The conversions worked out stage by stage in a reference arithmetic, for
// holding the formatter's and the scanner's shortcuts against: the software
// Ext80 everywhere, and the x87 itself (long double) where that is the
// compiler's long double. Each product, quotient and sum is one operation of
// that arithmetic, rounded on its own, with none of the production code's
// fused forms.
#pragma once

#include <cstdint>
#include <string>

#include "ext80/ext80.h"
#include "numtext/power_of_ten.h"

namespace reference {

template <typename Real>
Real Of(Ext80Parts parts);
template <typename Real>
Ext80Parts PartsOf(Real value);
// Rounded to a whole number, nearest, ties to even.
template <typename Real>
Real Whole(Real value);

template <>
inline SoftExt80 Of<SoftExt80>(Ext80Parts parts) {
  return SoftExt80::FromParts(parts);
}
template <>
inline Ext80Parts PartsOf<SoftExt80>(SoftExt80 value) {
  return value.Parts();
}
template <>
inline SoftExt80 Whole<SoftExt80>(SoftExt80 value) {
  return SoftExt80::FromParts(soft::RoundToIntegral(value.Parts()).value);
}

#if NUMERAVA_X87_LONG_DOUBLE
template <>
inline long double Of<long double>(Ext80Parts parts) {
  return ::FromParts(parts);
}
template <>
inline Ext80Parts PartsOf<long double>(long double value) {
  return ::PartsOf(value);
}
template <>
inline long double Whole<long double>(long double value) {
  asm("frndint" : "+t"(value));  // under the x87's own rounding, to nearest
  return value;
}
#endif

template <typename Real>
Real OfWhole(uint64_t n) {
  return Of<Real>(soft::FromUInt64(n).value);
}

// 10^magnitude for magnitude up to 4096: the exact 10^(magnitude mod 8),
// times the table's values for the set bits of magnitude div 8, lowest first.
template <typename Real>
Real Power(unsigned magnitude) {
  Real p = OfWhole<Real>(static_cast<uint64_t>(kSmallTenPowers[magnitude % 8]));
  for (unsigned bits = magnitude / 8, i = 0; bits != 0; bits /= 2, ++i) {
    if (bits % 2 == 1) p = p * Of<Real>(kTenPowers[i]);
  }
  return p;
}

// v x 10^k for |k| up to 8192: one step by 10^4096 past 4096, then the power.
template <typename Real>
Real Scaled(Real v, int k) {
  const Real largest = Of<Real>(kTenPowers[9]);
  if (k > 4096) {
    v = v * largest;
    k -= 4096;
  } else if (k < -4096) {
    v = v / largest;
    k += 4096;
  }
  if (k == 0) return v;
  Real p = Power<Real>(static_cast<unsigned>(k < 0 ? -k : k));
  return k > 0 ? v * p : v / p;
}

// A whole Real below 2^64 as its integer.
template <typename Real>
uint64_t IntegerOf(Real whole) {
  Ext80Parts p = PartsOf<Real>(whole);
  if ((p.signAndExponent & kExponentField) == 0) return 0;
  return WholeBelow2To64(p);
}

// The scientific text of x with `digits` significant digits: the decimal
// exponent estimated from the binary one, the magnitude scaled to 18 digits
// and rounded to a whole number (divided by ten and rounded again when the
// estimate was one too low, scaled again when it was one too high), the 18
// digits rounded half up to N, then sign, digits, point and exponent.
template <typename Real>
std::string Format(Ext80Parts x, int digits) {
  bool negative = (x.signAndExponent & kSignBit) != 0;
  int field = x.signAndExponent & kExponentField;
  if (field == kExponentField) return (x.significand << 1) != 0 ? "NAN" : negative ? "-INF" : "INF";
  std::string shown(18, '0');
  int e = 0;
  if (field != 0) {
    int e2 = field - kExponentBias;
    e = static_cast<int16_t>((e2 * 19728) >> 16);
    Real magnitude = Of<Real>({x.significand, static_cast<uint16_t>(field)});
    uint64_t y;
    for (;;) {
      y = IntegerOf(Whole(Scaled(magnitude, 17 - e)));
      if (y >= 1000000000000000000) {
        y = IntegerOf(Whole(OfWhole<Real>(y) / OfWhole<Real>(10)));
        ++e;
      } else if (y < 100000000000000000) {
        --e;
        continue;
      }
      break;
    }
    shown = std::to_string(y);
    if (digits < 18) {
      bool up = shown[digits] >= '5';
      shown = shown.substr(0, digits);
      for (int i = digits - 1; up && i >= 0; --i) {
        up = shown[i] == '9';
        shown[i] = up ? '0' : static_cast<char>(shown[i] + 1);
      }
      if (up) {
        shown = "1" + shown.substr(0, digits - 1);
        ++e;
      }
    }
  }
  std::string text = negative ? "-" : " ";
  text += shown[0];
  text += '.';
  for (int i = 1; i < digits; ++i) text += i < static_cast<int>(shown.size()) ? shown[i] : '0';
  std::string exponent = std::to_string(e < 0 ? -e : e);
  return text + "E" + (e < 0 ? "-" : "+") + std::string(4 - exponent.size(), '0') + exponent;
}

// The value of a decimal number given by its parts: m = m x 10 + d for every
// digit, each operation rounded, then scaled by 10^(exponent - fraction
// digits), then negated for a "-". Its fields, infinite on an overflow.
template <typename Real>
Ext80Parts Decimal(bool negative, const std::string& digits, int fractionDigits, int exponent) {
  Real m = OfWhole<Real>(0);
  for (char d : digits) m = m * OfWhole<Real>(10) + OfWhole<Real>(static_cast<uint64_t>(d - '0'));
  Ext80Parts value = PartsOf<Real>(Scaled(m, exponent - fractionDigits));
  return negative ? soft::Negate(value) : value;
}

}  // namespace reference
