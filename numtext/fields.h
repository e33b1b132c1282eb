// An Ext80's fields read from its place in memory and written into it, for
// the conversions, which work on the fields alone. The x87's value would
// otherwise go through its registers: an 80-bit load, then a store of it,
// that the integer loads of the fields must wait for (an 80-bit store is not
// forwarded to them), or the other way about.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "ext80/ext80.h"

// The x87 type lies in memory as X87Bytes does; the software type is its
// fields.
inline constexpr bool kExt80IsX87Bytes = !std::is_same_v<Ext80, SoftExt80>;
static_assert(!kExt80IsX87Bytes || (sizeof(Ext80) == sizeof(X87Bytes) && std::is_trivially_copyable_v<Ext80>));

inline Ext80Parts FieldsOf(const Ext80& x) {
  if constexpr (kExt80IsX87Bytes) {
    Ext80Parts parts;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&x);
    std::memcpy(&parts.significand, bytes + offsetof(X87Bytes, significand), 8);
    std::memcpy(&parts.signAndExponent, bytes + offsetof(X87Bytes, signAndExponent), 2);
    return parts;
  } else {
    return x.Parts();
  }
}

// All 16 bytes written, the padding as zeros, so that nothing the
// constructor stored before is left to be stored at all.
inline void PutFields(Ext80& target, Ext80Parts value) {
  if constexpr (kExt80IsX87Bytes) {
    uint64_t top = value.signAndExponent;
    auto* bytes = reinterpret_cast<unsigned char*>(&target);
    std::memcpy(bytes + offsetof(X87Bytes, significand), &value.significand, 8);
    std::memcpy(bytes + offsetof(X87Bytes, signAndExponent), &top, 8);
  } else {
    target = Ext80::FromParts(value);
  }
}
