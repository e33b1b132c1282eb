// Unsigned fixed-point arithmetic in integers, for the kernels: a value is
// an integer V standing for V x 2^-F, with F named beside it. Two layers:
// N 64-bit words (Wide<N>, with 64N - 2 fraction bits), which builds the
// tables at compile time and evaluates the rare arguments whose fast result
// cannot be proven to round correctly; and 128-bit words with truncated
// products, for the fast path.
#pragma once

#include <bit>
#include <cstdint>

#include "ext80/wide_product.h"

namespace fixed_point {

using u64 = uint64_t;
using u128 = unsigned __int128;
using i128 = __int128;

constexpr u128 kBit(int n) { return static_cast<u128>(1) << n; }

// ---------------------------------------------------------------------------
// N words.

template <int N>
struct Wide {
  u64 w[N];  // least significant word first
};

// A Wide's fraction bits: all but two integer bits.
template <int N>
inline constexpr int kFraction = 64 * N - 2;

template <int N>
constexpr Wide<N> WideFrom(u128 v) {
  Wide<N> r{};
  r.w[0] = static_cast<u64>(v);
  r.w[1] = static_cast<u64>(v >> 64);
  return r;
}

template <int N>
constexpr bool IsZero(const Wide<N>& a) {
  for (int i = 0; i < N; ++i) {
    if (a.w[i] != 0) return false;
  }
  return true;
}

template <int N>
constexpr bool Less(const Wide<N>& a, const Wide<N>& b) {
  for (int i = N - 1; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  }
  return false;
}

template <int N>
constexpr Wide<N> Add(Wide<N> a, const Wide<N>& b) {
  u128 carry = 0;
  for (int i = 0; i < N; ++i) {
    carry += static_cast<u128>(a.w[i]) + b.w[i];
    a.w[i] = static_cast<u64>(carry);
    carry >>= 64;
  }
  return a;
}

template <int N>
constexpr Wide<N> Sub(Wide<N> a, const Wide<N>& b) {
  u64 borrow = 0;
  for (int i = 0; i < N; ++i) {
    u128 d = static_cast<u128>(a.w[i]) - b.w[i] - borrow;
    a.w[i] = static_cast<u64>(d);
    borrow = (d >> 64) != 0;
  }
  return a;
}

template <int N>
constexpr Wide<N> ShiftRight(const Wide<N>& a, int n) {
  Wide<N> r{};
  int words = n / 64, bits = n % 64;
  for (int i = 0; i + words < N; ++i) {
    u64 lo = a.w[i + words] >> bits;
    u64 hi = (bits != 0 && i + words + 1 < N) ? a.w[i + words + 1] << (64 - bits) : 0;
    r.w[i] = lo | hi;
  }
  return r;
}

template <int N>
constexpr Wide<N> ShiftLeft(const Wide<N>& a, int n) {
  Wide<N> r{};
  int words = n / 64, bits = n % 64;
  for (int i = N - 1; i - words >= 0; --i) {
    u64 hi = a.w[i - words] << bits;
    u64 lo = (bits != 0 && i - words - 1 >= 0) ? a.w[i - words - 1] >> (64 - bits) : 0;
    r.w[i] = hi | lo;
  }
  return r;
}

template <int N>
constexpr int TopBit(const Wide<N>& a) {
  for (int i = N - 1; i >= 0; --i) {
    if (a.w[i] != 0) return 64 * i + 63 - std::countl_zero(a.w[i]);
  }
  return -1;
}

// a x b, both and the result in fraction bits: the double-length product
// shifted right by kFraction.
template <int N>
constexpr Wide<N> MulFix(const Wide<N>& a, const Wide<N>& b) {
  u64 p[2 * N] = {};
  for (int i = 0; i < N; ++i) {
    u128 carry = 0;
    for (int j = 0; j < N; ++j) {
      carry += static_cast<u128>(a.w[i]) * b.w[j] + p[i + j];
      p[i + j] = static_cast<u64>(carry);
      carry >>= 64;
    }
    p[i + N] = static_cast<u64>(carry);
  }
  Wide<N> r{};
  for (int i = 0; i < N; ++i) r.w[i] = (p[i + N - 1] >> 62) | (p[i + N] << 2);
  return r;
}

template <int N>
constexpr Wide<N> MulSmall(const Wide<N>& a, u64 n) {
  Wide<N> r{};
  u128 carry = 0;
  for (int i = 0; i < N; ++i) {
    carry += static_cast<u128>(a.w[i]) * n;
    r.w[i] = static_cast<u64>(carry);
    carry >>= 64;
  }
  return r;
}

template <int N>
constexpr Wide<N> DivSmall(const Wide<N>& a, u64 n) {
  Wide<N> r{};
  u64 rest = 0;
  for (int i = N - 1; i >= 0; --i) {
    u128 current = static_cast<u128>(rest) << 64 | a.w[i];
    r.w[i] = static_cast<u64>(current / n);
    rest = static_cast<u64>(current % n);
  }
  return r;
}

template <int N>
constexpr Wide<N> One() {
  Wide<N> r{};
  r.w[N - 1] = static_cast<u64>(1) << 62;
  return r;
}

// num / den for 0 <= num < 2 den, den > 0, any common scale: den is brought
// to [1, 2), its reciprocal found by Newton's method from a 64-bit guess
// (y <- y (2 - d y) doubles the bits), and multiplied by num.
template <int N>
constexpr Wide<N> Divide(Wide<N> num, Wide<N> den) {
  int shift = kFraction<N> - TopBit(den);
  if (shift >= 0) {
    den = ShiftLeft(den, shift);
    num = ShiftLeft(num, shift);
  } else {
    den = ShiftRight(den, -shift);
    num = ShiftRight(num, -shift);
  }
  // d = den, 1 <= d < 2: its top 64 bits are d x 2^63, and
  // 2^126 / (top + 1) is 1/d x 2^63 to 62 bits.
  u64 top = static_cast<u64>((static_cast<u128>(den.w[N - 1]) << 64 | den.w[N - 2]) >> 63);
  u64 guess = static_cast<u64>(kBit(126) / (static_cast<u128>(top) + 1));
  Wide<N> y = ShiftLeft(WideFrom<N>(guess), kFraction<N> - 63);
  Wide<N> two = Add(One<N>(), One<N>());
  for (int bits = 62; bits < kFraction<N> + 4; bits *= 2) y = MulFix(y, Sub(two, MulFix(den, y)));
  return MulFix(num, y);
}

template <int N>
inline constexpr Wide<N> kOne = One<N>();

// A Wide rounded to 2^-(kFraction - shift), to fit 128 bits.
template <int N>
constexpr u128 Narrow(const Wide<N>& v, int shift) {
  Wide<N> r = ShiftRight(Add(v, ShiftLeft(WideFrom<N>(1), shift - 1)), shift);
  return static_cast<u128>(r.w[1]) << 64 | r.w[0];
}

// ---------------------------------------------------------------------------
// 128 bits.

// v << n and v >> n, 0 <= n < 128. Where the machine has no 128-bit shift
// (WebAssembly), the compiler calls a library routine for a shift by a
// variable count; there it is done on the 64-bit halves, inline.
constexpr u128 ShiftLeft128(u128 v, int n) {
#if defined(__wasm__)
  u64 high = static_cast<u64>(v >> 64), low = static_cast<u64>(v);
  if (n == 0) return v;
  if (n >= 64) return static_cast<u128>(low << (n - 64)) << 64;
  return static_cast<u128>(high << n | low >> (64 - n)) << 64 | (low << n);
#else
  return v << n;
#endif
}

constexpr u128 ShiftRight128(u128 v, int n) {
#if defined(__wasm__)
  u64 high = static_cast<u64>(v >> 64), low = static_cast<u64>(v);
  if (n == 0) return v;
  if (n >= 64) return high >> (n - 64);
  return static_cast<u128>(high >> n) << 64 | (low >> n | high << (64 - n));
#else
  return v >> n;
#endif
}

inline u128 MulHi(u128 a, u128 b) {
  // floor(a b / 2^128), or up to 3 below it: the low-by-low product and the
  // carries out of the low halves are dropped.
  u64 ah = a >> 64, al = static_cast<u64>(a), bh = b >> 64, bl = static_cast<u64>(b);
  return WideProduct(ah, bh) + (WideProduct(ah, bl) >> 64) + (WideProduct(al, bh) >> 64);
}

inline u128 MulHi64(u128 a, u64 b) {  // floor(a b / 2^64)
  return WideProduct(static_cast<u64>(a >> 64), b) + (WideProduct(static_cast<u64>(a), b) >> 64);
}

inline u64 Mul64Hi(u64 a, u64 b) { return static_cast<u64>(WideProduct(a, b) >> 64); }

inline int LeadingZeros(u128 v) {
  u64 hi = v >> 64;
  return hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<u64>(v));
}

}  // namespace fixed_point
