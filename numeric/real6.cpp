#include "numeric/real6.h"

namespace {

// The Ext80 exponent bias less the Real6 one: Real6 exponent E is Ext80
// exponent E + 16254.
constexpr int kBiasGap = kExponentBias - 129;

constexpr uint64_t kFractionMask = (uint64_t{1} << 39) - 1;

// Too large a value: run-time error 205, and zero as the stand-in on the
// answer road.
Real6 Overflowed(Place where) {
  RunTimeError(kErrorOverflow, where);
  return Real6{};
}

}  // namespace

Ext80 Real6ToExt80(Real6 value) {
  const auto& b = value.bytes;
  // E = 0 is zero, whatever the other bytes hold.
  if (b[0] == 0) return Ext80::FromParts({0, 0});
  // The hidden 1, the 39 fraction bits, 24 zero bits.
  uint64_t fraction =
      uint64_t{b[1]} | uint64_t{b[2]} << 8 | uint64_t{b[3]} << 16 | uint64_t{b[4]} << 24 | uint64_t{b[5] & 0x7Fu} << 32;
  uint16_t sign = (b[5] & 0x80) ? kSignBit : 0;
  return Ext80::FromParts({kIntegerBit | fraction << 24, static_cast<uint16_t>(sign | (b[0] + kBiasGap))});
}

Real6 Ext80ToReal6(Ext80 value, Place where) {
  Ext80Parts parts = value.Parts();
  int e = parts.signAndExponent & kExponentField;
  // Zero, negative zero, denormals and everything below 2^-128 give
  // zero, tested before rounding could carry a value up to 2^-128.
  if (e <= kBiasGap) return Real6{};
  // 2^127 and above (infinities and NaNs among them) cannot pass.
  int exponent = e - kBiasGap;
  if (exponent > 255) return Overflowed(where);
  // Bits 63-24 kept; bit 23 rounds the magnitude away from zero.
  uint64_t kept = parts.significand >> 24;
  if (parts.significand & (uint64_t{1} << 23)) ++kept;
  // A carry out of the 40 bits makes the significand 1.0, one
  // binade up.
  if (kept >> 40) {
    kept = uint64_t{1} << 39;
    if (++exponent > 255) return Overflowed(where);
  }
  // Exponent, the fraction below the leading 1, the sign.
  uint64_t fraction = kept & kFractionMask;
  uint8_t sign = (parts.signAndExponent & kSignBit) ? 0x80 : 0;
  return Real6{{static_cast<uint8_t>(exponent), static_cast<uint8_t>(fraction), static_cast<uint8_t>(fraction >> 8),
                static_cast<uint8_t>(fraction >> 16), static_cast<uint8_t>(fraction >> 24),
                static_cast<uint8_t>(sign | (fraction >> 32))}};
}
