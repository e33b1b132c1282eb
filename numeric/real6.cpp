#include "numeric/real6.h"

#include <bit>
#include <cstring>

namespace {

// The Ext80 exponent bias less the Real6 one: Real6 exponent E is Ext80
// exponent E + 16254.
constexpr int kBiasGap = kExponentBias - 129;

constexpr uint64_t kFractionMask = (uint64_t{1} << 39) - 1;

// The six bytes as the low 48 bits of a word, byte 0 the lowest: exponent
// in bits 0-7, fraction in 8-46, sign in 47. One load or store where the
// machine's byte order is that one, not six that a compiler keeps apart and
// reads back whole.
// Where the machine's order is that one, the whole aligned word is copied,
// its two padding bytes too (dropped on the way in, zeros on the way out).
static_assert(sizeof(Real6) == sizeof(uint64_t));
constexpr uint64_t kSixBytes = (uint64_t{1} << 48) - 1;

uint64_t Packed(const Real6& r) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, &r, sizeof r);
    v &= kSixBytes;
  } else {
    for (size_t i = 0; i < r.bytes.size(); ++i) v |= uint64_t{r.bytes[i]} << 8 * i;
  }
  return v;
}

Real6 FromPacked(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) return BitCast<Real6>(v);
  Real6 r;
  for (size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<uint8_t>(v >> 8 * i);
  return r;
}

// Too large a value: run-time error 205, and zero as the stand-in on the
// answer road.
Real6 Overflowed(Place where) {
  RunTimeError(kErrorOverflow, where);
  return Real6{};
}

}  // namespace

Ext80 Real6ToExt80(Real6 value) {
  uint64_t v = Packed(value);
  uint64_t exponent = v & 0xFF;
  // E = 0 is zero, whatever the other bytes hold.
  if (exponent == 0) return Ext80::FromParts({0, 0});
  // The hidden 1, the 39 fraction bits, 24 zero bits.
  uint64_t fraction = v >> 8 & kFractionMask;
  uint16_t sign = (v >> 47 & 1) ? kSignBit : 0;
  return Ext80::FromParts({kIntegerBit | fraction << 24, static_cast<uint16_t>(sign | (exponent + kBiasGap))});
}

Real6 Ext80ToReal6(Ext80 value, Place where) {
  Ext80Parts parts = value.Parts();
  int e = parts.signAndExponent & kExponentField;
  // Zero, negative zero, denormals and everything below 2^-128 give
  // zero, tested before rounding could carry a value up to 2^-128.
  if (e <= kBiasGap) return Real6{};
  // 2^127 and above (infinities and NaNs among them) cannot pass.
  uint64_t exponent = static_cast<uint64_t>(e - kBiasGap);
  if (exponent > 255) return Overflowed(where);
  // Bits 63-24 kept; bit 23 rounds the magnitude away from zero.
  uint64_t kept = (parts.significand >> 24) + (parts.significand >> 23 & 1);
  // A carry out of the 40 bits makes the significand 1.0, one
  // binade up.
  if (kept >> 40) {
    kept = uint64_t{1} << 39;
    if (++exponent > 255) return Overflowed(where);
  }
  // Exponent, the fraction below the leading 1, the sign.
  uint64_t sign = (parts.signAndExponent & kSignBit) ? 1 : 0;
  return FromPacked(exponent | (kept & kFractionMask) << 8 | sign << 47);
}
