// An Ext80's fields written into its place in memory, for the conversions,
// which make their results on the fields alone. The x87's value would
// otherwise go through its registers: the fields stored, an 80-bit load that
// must wait for them, then an 80-bit store. (Reading the fields, the x87
// type does in place itself.)
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "ext80/ext80.h"

// The x87 type lies in memory as X87Bytes does; the software type is its
// fields.
inline constexpr bool kExt80IsX87Bytes = !std::is_same_v<Ext80, SoftExt80>;
static_assert(!kExt80IsX87Bytes || (sizeof(Ext80) == sizeof(X87Bytes) && std::is_trivially_copyable_v<Ext80>));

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
