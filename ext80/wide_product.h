// The full 128-bit product of two 64-bit integers. Where the machine has no
// such multiply (WebAssembly), the compiler calls a library routine for any
// 128-bit product, which costs the page's batch a fifth of its time; there
// it is four 32 x 32-bit products, inline.
#pragma once

#include <cstdint>

constexpr unsigned __int128 WideProduct(uint64_t a, uint64_t b) {
#if defined(__wasm__)
  uint64_t al = a & 0xFFFFFFFF, ah = a >> 32, bl = b & 0xFFFFFFFF, bh = b >> 32;
  uint64_t low = al * bl;
  uint64_t t = ah * bl + (low >> 32);            // below 2^64
  uint64_t middle = (t & 0xFFFFFFFF) + al * bh;  // below 2^64 too
  uint64_t high = ah * bh + (t >> 32) + (middle >> 32);
  return static_cast<unsigned __int128>(high) << 64 | (middle << 32 | (low & 0xFFFFFFFF));
#else
  return static_cast<unsigned __int128>(a) * b;
#endif
}
