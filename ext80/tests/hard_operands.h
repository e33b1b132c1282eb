// Operands biased to the hard cases, in the manner of a floating-point test
// generator, for the sweeps that judge the software Ext80 arithmetic. Each
// draw is its own statement: the order of a call's arguments is the
// compiler's, and the operands must be the same on every processor.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "ext80/ext80.h"

namespace hard_operands {

// generator: significands with long runs of ones and zeros, few bits, all
// ones; exponents at both ends of the range and around 1; denormals, zeros,
// infinities and NaNs; and second operands made from the first.

struct Rng {
  uint64_t state;
  uint64_t Next() {  // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
};

inline uint64_t RandomSignificand(Rng& rng) {
  switch (rng.Below(8)) {
    case 0:
    case 1:
      return rng.Next();
    case 2: {  // runs of ones and zeros
      uint64_t bits = rng.Below(2) ? ~uint64_t{0} : 0;
      for (int i = rng.Below(4); i >= 0; --i) {
        int from = rng.Below(64), length = rng.Between(1, 64 - from);
        uint64_t run = length == 64 ? ~uint64_t{0} : ((uint64_t{1} << length) - 1) << from;
        bits ^= run;
      }
      return bits;
    }
    case 3: {  // a few bits, so products and quotients come out exact or tied
      uint64_t bits = rng.Next() & rng.Next() & rng.Next();
      return bits & (~uint64_t{0} << rng.Below(64));
    }
    case 4: {  // a short significand
      uint64_t bits = rng.Next();
      return bits & (~uint64_t{0} << rng.Between(32, 63));
    }
    case 5:
      return (uint64_t{1} << 63) + static_cast<uint64_t>(rng.Below(8));
    case 6:
      return ~uint64_t{0} - static_cast<uint64_t>(rng.Below(8));
    default:
      return uint64_t{1} << 63 | uint64_t{1} << rng.Below(63);
  }
}

// A canonical encoding with the given field (clamped into denormal, normal
// or the top) and significand.
inline Ext80Parts Make(bool sign, int field, uint64_t significand) {
  uint16_t s = sign ? 0x8000 : 0;
  if (field >= 0x7FFF) {
    return {uint64_t{1} << 63, static_cast<uint16_t>(s | 0x7FFE)};  // the edge, not past it
  }
  if (field <= 0) {
    int shift = 1 - field;
    uint64_t denormal = shift >= 64 ? 0 : (significand | uint64_t{1} << 63) >> shift;
    if (denormal == 0) denormal = 1;
    return {denormal, s};
  }
  return {significand | uint64_t{1} << 63, static_cast<uint16_t>(s | field)};
}

inline Ext80Parts RandomSpecial(Rng& rng) {
  bool sign = rng.Below(2);
  uint16_t s = sign ? 0x8000 : 0;
  switch (rng.Below(6)) {
    case 0:
      return {0, s};
    case 1:
      return {uint64_t{1} << 63, static_cast<uint16_t>(s | 0x7FFF)};
    case 2:
    case 3: {  // quiet NaN, or the default one
      uint64_t payload = 0;
      if (rng.Below(2)) {
        payload = RandomSignificand(rng);
        payload >>= rng.Below(64);
      }
      return {0xC000000000000000 | payload, static_cast<uint16_t>(s | 0x7FFF)};
    }
    default: {  // signalling NaN
      uint64_t payload = RandomSignificand(rng) & 0x3FFFFFFFFFFFFFFF;
      payload >>= rng.Below(62);
      if (payload == 0) payload = 1;
      if (rng.Below(4) == 0) payload = 1;  // equal payloads, to try the tie between two NaNs
      return {0x8000000000000000 | payload, static_cast<uint16_t>(s | 0x7FFF)};
    }
  }
}

inline int RandomField(Rng& rng) {
  switch (rng.Below(6)) {
    case 0:
    case 1:
      return rng.Between(0x3FFF - 70, 0x3FFF + 70);
    case 2:
      return rng.Between(1, 0x7FFE);
    case 3:
      return rng.Between(-66, 70);  // denormals and the bottom of the normals
    case 4:
      return rng.Between(0x7FFE - 70, 0x7FFE);
    default:
      return rng.Between(0x3FFF - 8300, 0x3FFF + 8300);
  }
}

inline Ext80Parts RandomOperand(Rng& rng) {
  if (rng.Below(16) == 0) return RandomSpecial(rng);
  bool sign = rng.Below(2);
  int field = RandomField(rng);
  return Make(sign, field, RandomSignificand(rng));
}

inline int FieldOf(Ext80Parts a) { return a.signAndExponent & 0x7FFF; }

// A significand near a's: equal, a few units away, or a's with its low bits
// replaced, for cancellation and ties against it.
inline uint64_t NearSignificand(Rng& rng, uint64_t significand) {
  switch (rng.Below(4)) {
    case 0:
      return significand;
    case 1:
      return significand + static_cast<uint64_t>(rng.Between(-4, 4));
    case 2:
      return significand ^ (uint64_t{1} << rng.Below(64));
    default:
      return RandomSignificand(rng);
  }
}

enum class Kind { Add, Multiply, Divide };

// The second operand of a pair: unrelated, or made from the first so that
// the result cancels, ties, carries, or lands at an edge of the range.
inline Ext80Parts SecondOperand(Rng& rng, Ext80Parts a, Kind kind) {
  int choice = rng.Below(8);
  if (choice < 2 || FieldOf(a) == 0x7FFF) return RandomOperand(rng);
  if (choice == 2) return RandomSpecial(rng);
  int field = FieldOf(a) == 0 ? 1 : FieldOf(a);
  bool sign = rng.Below(2);
  uint64_t significand = NearSignificand(rng, a.significand);
  switch (kind) {
    case Kind::Add:  // cancellation, carries, alignment past the significand
      if (choice <= 5) return Make(sign, field + rng.Between(-2, 2), significand);
      {
        int direction = rng.Below(2) ? 1 : -1;
        return Make(sign, field + direction * rng.Between(60, 68), significand);
      }
    case Kind::Multiply:  // products near the bottom, around 1, near the top
      switch (choice) {
        case 3:
          return Make(sign, 0x3FFF - field + rng.Between(-68, 4), significand);
        case 4:
          return Make(sign, 0x7FFE + 0x3FFF - field + rng.Between(-2, 2), significand);
        case 5:  // a power of two: the result is a's, rescaled, rounded once
          return Make(sign, 0x3FFF - field + rng.Between(-68, 2), uint64_t{1} << 63);
        default:
          return Make(sign, 0x3FFF + rng.Between(-2, 2), significand);
      }
    case Kind::Divide:
      switch (choice) {
        case 3:
          return Make(sign, field + 0x3FFF - rng.Between(-4, 68), significand);
        case 4:
          return Make(sign, field + 0x3FFF - 0x7FFE + rng.Between(-2, 2), significand);
        case 5:
          return Make(sign, field + 0x3FFF - rng.Between(-2, 68), uint64_t{1} << 63);
        default:
          return Make(sign, field + rng.Between(-2, 2), significand);
      }
  }
  return a;
}

// Radicands whose roots are exact, or nearly halfway between two Ext80s.
inline Ext80Parts RootOperand(Rng& rng) {
  using u128 = unsigned __int128;
  int field = RandomField(rng);
  switch (rng.Below(4)) {
    case 0: {  // a perfect square of up to 32 bits, or a neighbour
      uint64_t root = rng.Next();
      root >>= rng.Between(32, 62);
      if (root == 0) root = 1;
      uint64_t square = root * root + static_cast<uint64_t>(rng.Between(-1, 1));
      if (square == 0) square = 1;
      int shift = std::countl_zero(square);
      return Make(false, field, square << shift);
    }
    case 1: {  // (q + 1/2)^2 = q^2 + q + 1/4: the root just beside a half
      uint64_t q = rng.Next() | uint64_t{1} << 63;
      u128 n = static_cast<u128>(q) * q + q;
      bool odd = rng.Below(2);  // which half of the 128 bits the significand is
      uint64_t significand = odd ? static_cast<uint64_t>(n >> 64) : static_cast<uint64_t>(n >> 63);
      significand += static_cast<uint64_t>(rng.Between(-1, 1));
      int f = field | 1;  // 0x3FFF is odd: an odd field has an even exponent
      return Make(false, odd ? f - 1 : f, significand);
    }
    default: {
      if (rng.Below(8) == 0) return RandomSpecial(rng);
      bool sign = rng.Below(8) == 0;
      return Make(sign, field, RandomSignificand(rng));
    }
  }
}

// Whole numbers, halves and quarters, near 2^63 and 2^64 too.
inline Ext80Parts IntegerOperand(Rng& rng) {
  if (rng.Below(10) == 0) return RandomSpecial(rng);
  bool sign = rng.Below(2);
  switch (rng.Below(4)) {
    case 0: {
      int bits = rng.Between(1, 64);
      uint64_t n = rng.Next() >> (64 - bits);
      if (n == 0) return {0, static_cast<uint16_t>(sign ? 0x8000 : 0)};
      int shift = std::countl_zero(n);
      int halves = rng.Below(3);  // n, n / 2 or n / 4
      return Make(sign, 0x3FFF + 63 - shift - halves, n << shift);
    }
    case 1: {
      int field = 0x3FFF + rng.Between(60, 64);
      return Make(sign, field, NearSignificand(rng, ~uint64_t{0}));
    }
    case 2: {
      int field = 0x3FFF + rng.Between(60, 64);
      return Make(sign, field, NearSignificand(rng, uint64_t{1} << 63));
    }
    default: {
      int field = 0x3FFF + rng.Between(-70, 66);
      return Make(sign, field, RandomSignificand(rng));
    }
  }
}

// The operands of each sweep, drawn in one order so that a shorter sweep
// sees the first operands of a longer one.
inline std::pair<Ext80Parts, Ext80Parts> NextPair(Rng& rng, Kind kind) {
  Ext80Parts a = RandomOperand(rng);
  Ext80Parts b = SecondOperand(rng, a, kind);
  if (rng.Below(2)) std::swap(a, b);
  return {a, b};
}

// Equal, near, and of opposite signs.
inline std::pair<Ext80Parts, Ext80Parts> NextComparePair(Rng& rng) {
  Ext80Parts a = RandomOperand(rng);
  Ext80Parts b = rng.Below(4) == 0 ? a : SecondOperand(rng, a, Kind::Add);
  if (rng.Below(8) == 0) b.signAndExponent ^= 0x8000;
  return {a, b};
}

// 64-bit integers of every length, and both ends.
inline int64_t NextInteger(Rng& rng) {
  uint64_t bits = rng.Next();
  bits >>= rng.Below(64);
  int64_t whole = static_cast<int64_t>(bits) * (rng.Below(2) ? -1 : 1);
  if (rng.Below(16) == 0) whole = rng.Below(2) ? INT64_MIN : INT64_MAX;
  return whole;
}

inline Ext80Parts NextSplitOperand(Rng& rng) { return rng.Below(2) ? IntegerOperand(rng) : RandomOperand(rng); }

// Scales that land results at both edges of the range, and far past them.
inline int NextScale(Rng& rng, Ext80Parts a) {
  int field = FieldOf(a) == 0 ? 1 : FieldOf(a);
  switch (rng.Below(5)) {
    case 0:
      return rng.Between(-70, 70);
    case 1:  // results at the bottom edge, denormal or rounded away
      return 1 - field + rng.Between(-70, 4);
    case 2:  // results at the top edge
      return 0x7FFE - field + rng.Between(-2, 2);
    case 3:
      return rng.Between(-40000, 40000);
    default:
      return static_cast<int>(rng.Next());
  }
}

// Doubles: denormal and zero, infinite and NaN of either kind, any.
inline uint64_t NextDoubleBits(Rng& rng) {
  uint64_t bits = rng.Next();
  switch (rng.Below(4)) {
    case 0:
      return bits & (0x800FFFFFFFFFFFFF >> rng.Below(53));
    case 1:
      return (bits & 0x8000000000000000) | 0x7FF0000000000000 |
             (bits & 0x000FFFFFFFFFFFFF & (0x000FFFFFFFFFFFFF >> rng.Below(53)));
    default:
      return bits;
  }
}

// Every class of 80-bit pattern, the ones the type never makes included.
enum class Encoding {
  kZero,
  kDenormal,
  kPseudoDenormal,  // field 0 with the integer bit: the denormal it equals
  kNormal,
  kUnnormal,    // a normal field without the integer bit
  kPseudoZero,  // an unnormal with no bit at all
  kInfinity,
  kPseudoInfinity,  // the top field, no bit at all
  kQuietNaN,
  kSignallingNaN,
  kPseudoNaN,  // the top field with a fraction but no integer bit
  kCount,
};

inline constexpr const char* kEncodingNames[] = {
    "zero",     "denormal",        "pseudo-denormal", "normal",         "unnormal",   "pseudo-zero",
    "infinity", "pseudo-infinity", "quiet NaN",       "signalling NaN", "pseudo-NaN",
};
static_assert(std::size(kEncodingNames) == static_cast<size_t>(Encoding::kCount));

// A pattern of the class, with either sign.
inline Ext80Parts OfEncoding(Rng& rng, Encoding encoding) {
  uint16_t sign = rng.Below(2) ? kSignBit : 0;
  uint64_t bits = RandomSignificand(rng);
  uint64_t fraction = bits & ~kIntegerBit;
  int field = RandomField(rng);
  if (field < 1) field = 1;
  if (field > kExponentField - 1) field = kExponentField - 1;
  switch (encoding) {
    case Encoding::kZero:
      return {0, sign};
    case Encoding::kDenormal:
      return {fraction == 0 ? 1 : fraction >> rng.Below(63), sign};
    case Encoding::kPseudoDenormal:
      return {kIntegerBit | fraction, sign};
    case Encoding::kNormal:
      return {kIntegerBit | fraction, static_cast<uint16_t>(sign | field)};
    case Encoding::kUnnormal:
      return {fraction == 0 ? 1 : fraction >> rng.Below(63), static_cast<uint16_t>(sign | field)};
    case Encoding::kPseudoZero:
      return {0, static_cast<uint16_t>(sign | field)};
    case Encoding::kInfinity:
      return {kIntegerBit, static_cast<uint16_t>(sign | kExponentField)};
    case Encoding::kPseudoInfinity:
      return {0, static_cast<uint16_t>(sign | kExponentField)};
    case Encoding::kQuietNaN:
      return {0xC000000000000000 | (fraction >> rng.Below(64)), static_cast<uint16_t>(sign | kExponentField)};
    case Encoding::kSignallingNaN: {
      uint64_t payload = (fraction & 0x3FFFFFFFFFFFFFFF) >> rng.Below(62);
      return {kIntegerBit | (payload == 0 ? 1 : payload), static_cast<uint16_t>(sign | kExponentField)};
    }
    case Encoding::kPseudoNaN:
    case Encoding::kCount:
      break;
  }
  return {fraction == 0 ? 1 : fraction >> rng.Below(63), static_cast<uint16_t>(sign | kExponentField)};
}

// Any pattern: a class drawn evenly, or 80 random bits.
inline Ext80Parts AnyEncoding(Rng& rng) {
  int choice = rng.Below(static_cast<int>(Encoding::kCount) + 1);
  if (choice == static_cast<int>(Encoding::kCount)) {
    uint64_t significand = rng.Next();
    return {significand, static_cast<uint16_t>(rng.Next())};
  }
  return OfEncoding(rng, static_cast<Encoding>(choice));
}

// One seed a sweep.
inline constexpr uint64_t kSeed = 0x5EED0F5EED0F5EEDull;
enum Sweep : uint64_t {
  kAddSweep = 0,
  kMultiplySweep = 1,
  kDivideSweep = 2,
  kSubtractSweep = 3,
  kRootSweep = 11,
  kTruncateSweep = 12,
  kRoundSweep = 13,
  kCompareSweep = 14,
  kIntegerSweep = 15,
  kSplitSweep = 16,
  kScaleSweep = 17,
  kDoubleSweep = 18,
  kEncodingSweep = 19,
  kRelationSweep = 20,
  kToDoubleSweep = 21,
};

}  // namespace hard_operands
