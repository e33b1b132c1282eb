// The software Ext80 arithmetic judged by the x87: every operation, bit for
// bit and flag for flag, on operands biased to the hard cases. 10^6 operand
// sets per operation; NUMERAVA_EQUIVALENCE_PAIRS asks for more (or fewer).
#if defined(__x86_64__)

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ext80/ext80.h"
#include "ext80/soft_ext80.h"
#include "ext80/tests/soft_cases.h"

namespace {

// ---------------------------------------------------------------------------
// The x87 side: each operation between a clearing of the flags and a reading
// of them. Operands come from volatile memory and results go to it, so the
// compiler can neither fold an operation nor move it past the flag reads.

void ClearFlags() { asm volatile("fnclex" ::: "memory"); }

unsigned ReadFlags() {
  uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  return status & (kFlagInvalid | kFlagDivisionByZero | kFlagOverflow);
}

// 64-bit precision, round to nearest, every exception masked.
void SetControl(uint16_t control) { asm volatile("fldcw %0" : : "m"(control) : "memory"); }
constexpr uint16_t kNearest = 0x037F, kTowardZero = 0x0F7F;

struct Hard {
  Ext80Parts value;
  unsigned flags;
};

Hard Finish(long double r) {
  volatile long double out = r;
  unsigned flags = ReadFlags();
  return {PartsOf(out), flags};
}

Hard X87Add(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  return Finish(x + y);
}
Hard X87Subtract(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  return Finish(x - y);
}
Hard X87Multiply(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  return Finish(x * y);
}
Hard X87Divide(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  return Finish(x / y);
}
Hard X87SquareRoot(Ext80Parts a) {
  volatile long double x = FromParts(a);
  ClearFlags();
  long double r = x;
  asm volatile("fsqrt" : "+t"(r));
  return Finish(r);
}
Hard X87RoundToIntegral(Ext80Parts a, uint16_t control) {
  volatile long double x = FromParts(a);
  SetControl(control);
  ClearFlags();
  long double r = x;
  asm volatile("frndint" : "+t"(r));
  Hard h = Finish(r);
  SetControl(kNearest);
  return h;
}
Hard X87Scale(Ext80Parts a, int n) {
  volatile long double x = FromParts(a);
  volatile long double scale = n;
  ClearFlags();
  long double r = x, s = scale;
  asm volatile("fscale" : "+t"(r) : "u"(s));
  return Finish(r);
}
Hard X87FromDouble(uint64_t bits) {
  volatile double d;
  double plain;
  std::memcpy(&plain, &bits, 8);
  d = plain;
  ClearFlags();
  return Finish(static_cast<long double>(d));
}

struct HardInt {
  int64_t value;
  unsigned flags;
};

HardInt X87ToInt64(Ext80Parts a, bool nearest) {
  volatile long double x = FromParts(a);
  ClearFlags();
  long double r = x;
  int64_t out;
  if (nearest) {
    asm volatile("fistpll %0" : "=m"(out) : "t"(r) : "st");
  } else {
    asm volatile("fisttpll %0" : "=m"(out) : "t"(r) : "st");
  }
  return {out, ReadFlags()};
}

struct HardComparison {
  soft::Order order;
  unsigned flags;
};

HardComparison X87Compare(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  long double l = x, r = y;
  bool unordered, equal, below;
  // fucomi sets ZF, PF, CF: 111 unordered, 100 equal, 001 below, 000 above.
  asm volatile("fucomi %%st(1), %%st" : "=@ccp"(unordered), "=@ccz"(equal), "=@ccc"(below) : "t"(l), "u"(r));
  unsigned flags = ReadFlags();
  soft::Order order = unordered ? soft::Order::Unordered
                      : equal   ? soft::Order::Equal
                      : below   ? soft::Order::Less
                                : soft::Order::Greater;
  return {order, flags};
}

struct HardSplit {
  Ext80Parts whole, fraction;
  unsigned flags;
};

HardSplit X87Split(Ext80Parts a) {
  volatile long double x = FromParts(a);
  ClearFlags();
  long double whole;
  volatile long double fraction = modfl(x, &whole);
  volatile long double wholeOut = whole;
  return {PartsOf(wholeOut), PartsOf(fraction), ReadFlags()};
}

// ---------------------------------------------------------------------------
// Operands biased to the hard cases, in the manner of a floating-point test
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

uint64_t RandomSignificand(Rng& rng) {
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
    case 3:  // a few bits, so products and quotients come out exact or tied
      return rng.Next() & rng.Next() & rng.Next() & (~uint64_t{0} << rng.Below(64));
    case 4:  // a short significand
      return rng.Next() & (~uint64_t{0} << rng.Between(32, 63));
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
Ext80Parts Make(bool sign, int field, uint64_t significand) {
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

Ext80Parts RandomSpecial(Rng& rng) {
  bool sign = rng.Below(2);
  uint16_t s = sign ? 0x8000 : 0;
  switch (rng.Below(6)) {
    case 0:
      return {0, s};
    case 1:
      return {uint64_t{1} << 63, static_cast<uint16_t>(s | 0x7FFF)};
    case 2:
    case 3: {  // quiet NaN, or the default one
      uint64_t payload = rng.Below(2) ? 0 : RandomSignificand(rng) >> rng.Below(64);
      return {0xC000000000000000 | payload, static_cast<uint16_t>(s | 0x7FFF)};
    }
    default: {  // signalling NaN
      uint64_t payload = (RandomSignificand(rng) & 0x3FFFFFFFFFFFFFFF) >> rng.Below(62);
      if (payload == 0) payload = 1;
      if (rng.Below(4) == 0) payload = 1;  // equal payloads, to try the tie between two NaNs
      return {0x8000000000000000 | payload, static_cast<uint16_t>(s | 0x7FFF)};
    }
  }
}

int RandomField(Rng& rng) {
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

Ext80Parts RandomOperand(Rng& rng) {
  if (rng.Below(16) == 0) return RandomSpecial(rng);
  return Make(rng.Below(2), RandomField(rng), RandomSignificand(rng));
}

int FieldOf(Ext80Parts a) { return a.signAndExponent & 0x7FFF; }

// A significand near a's: equal, a few units away, or a's with its low bits
// replaced, for cancellation and ties against it.
uint64_t NearSignificand(Rng& rng, uint64_t significand) {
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
Ext80Parts SecondOperand(Rng& rng, Ext80Parts a, Kind kind) {
  int choice = rng.Below(8);
  if (choice < 2 || FieldOf(a) == 0x7FFF) return RandomOperand(rng);
  if (choice == 2) return RandomSpecial(rng);
  int field = FieldOf(a) == 0 ? 1 : FieldOf(a);
  bool sign = rng.Below(2);
  uint64_t significand = NearSignificand(rng, a.significand);
  switch (kind) {
    case Kind::Add:  // cancellation, carries, alignment past the significand
      if (choice <= 5) return Make(sign, field + rng.Between(-2, 2), significand);
      return Make(sign, field + (rng.Below(2) ? 1 : -1) * rng.Between(60, 68), significand);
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
Ext80Parts RootOperand(Rng& rng) {
  using u128 = unsigned __int128;
  int field = RandomField(rng);
  switch (rng.Below(4)) {
    case 0: {  // a perfect square of up to 32 bits, or a neighbour
      uint64_t root = rng.Next() >> rng.Between(32, 62);
      if (root == 0) root = 1;
      uint64_t square = root * root + static_cast<uint64_t>(rng.Between(-1, 1));
      if (square == 0) square = 1;
      int shift = __builtin_clzll(square);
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
    default:
      return rng.Below(8) == 0 ? RandomSpecial(rng) : Make(rng.Below(8) == 0, field, RandomSignificand(rng));
  }
}

// Whole numbers, halves and quarters, near 2^63 and 2^64 too.
Ext80Parts IntegerOperand(Rng& rng) {
  if (rng.Below(10) == 0) return RandomSpecial(rng);
  bool sign = rng.Below(2);
  switch (rng.Below(4)) {
    case 0: {
      int bits = rng.Between(1, 64);
      uint64_t n = rng.Next() >> (64 - bits);
      if (n == 0) return {0, static_cast<uint16_t>(sign ? 0x8000 : 0)};
      int shift = __builtin_clzll(n);
      int halves = rng.Below(3);  // n, n / 2 or n / 4
      return Make(sign, 0x3FFF + 63 - shift - halves, n << shift);
    }
    case 1:
      return Make(sign, 0x3FFF + rng.Between(60, 64), NearSignificand(rng, ~uint64_t{0}));
    case 2:
      return Make(sign, 0x3FFF + rng.Between(60, 64), NearSignificand(rng, uint64_t{1} << 63));
    default:
      return Make(sign, 0x3FFF + rng.Between(-70, 66), RandomSignificand(rng));
  }
}

// ---------------------------------------------------------------------------
// The sweeps.

uint64_t PairCount() {
  const char* text = std::getenv("NUMERAVA_EQUIVALENCE_PAIRS");
  if (text != nullptr && *text != '\0') return std::strtoull(text, nullptr, 10);
  return 1000000;
}

std::string Hex(Ext80Parts a) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%016llX", a.signAndExponent,
                static_cast<unsigned long long>(a.significand));
  return text;
}

bool Same(Ext80Parts a, Ext80Parts b) {
  return a.significand == b.significand && a.signAndExponent == b.signAndExponent;
}

constexpr uint64_t kSeed = 0x5EED0F5EED0F5EEDull;

template <typename Soft, typename X87>
void SweepBinary(const char* name, Kind kind, Soft soft, X87 x87) {
  Rng rng{kSeed ^ static_cast<uint64_t>(kind)};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = RandomOperand(rng);
    Ext80Parts b = SecondOperand(rng, a, kind);
    if (rng.Below(2)) std::swap(a, b);
    soft::Result s = soft(a, b);
    Hard h = x87(a, b);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << name << " #" << i << " of " << Hex(a) << " and " << Hex(b) << ": software "
                    << Hex(s.value) << " flags " << std::hex << s.flags << ", x87 " << Hex(h.value)
                    << " flags " << h.flags;
      return;
    }
  }
}

template <typename Soft, typename X87, typename Make>
void SweepUnary(const char* name, uint64_t seed, Make make, Soft soft, X87 x87) {
  Rng rng{kSeed ^ seed};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = make(rng);
    soft::Result s = soft(a);
    Hard h = x87(a);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << name << " #" << i << " of " << Hex(a) << ": software " << Hex(s.value) << " flags "
                    << std::hex << s.flags << ", x87 " << Hex(h.value) << " flags " << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, Add) { SweepBinary("Add", Kind::Add, soft::Add, X87Add); }
TEST(SoftVsX87, Subtract) { SweepBinary("Subtract", Kind::Add, soft::Subtract, X87Subtract); }
TEST(SoftVsX87, Multiply) { SweepBinary("Multiply", Kind::Multiply, soft::Multiply, X87Multiply); }
TEST(SoftVsX87, Divide) { SweepBinary("Divide", Kind::Divide, soft::Divide, X87Divide); }

TEST(SoftVsX87, SquareRoot) { SweepUnary("SquareRoot", 11, RootOperand, soft::SquareRoot, X87SquareRoot); }

TEST(SoftVsX87, Truncate) {
  SweepUnary("Truncate", 12, IntegerOperand, soft::Truncate,
             [](Ext80Parts a) { return X87RoundToIntegral(a, kTowardZero); });
}

TEST(SoftVsX87, RoundToIntegral) {
  SweepUnary("RoundToIntegral", 13, IntegerOperand, soft::RoundToIntegral,
             [](Ext80Parts a) { return X87RoundToIntegral(a, kNearest); });
}

TEST(SoftVsX87, Compare) {
  Rng rng{kSeed ^ 14};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = RandomOperand(rng);
    Ext80Parts b = rng.Below(4) == 0 ? a : SecondOperand(rng, a, Kind::Add);
    if (rng.Below(8) == 0) b.signAndExponent ^= 0x8000;
    soft::Comparison s = soft::Compare(a, b);
    HardComparison h = X87Compare(a, b);
    if (s.order != h.order || s.flags != h.flags) {
      ADD_FAILURE() << "Compare #" << i << " of " << Hex(a) << " and " << Hex(b) << ": software order "
                    << static_cast<int>(s.order) << " flags " << s.flags << ", x87 order "
                    << static_cast<int>(h.order) << " flags " << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, IntegerConversions) {
  Rng rng{kSeed ^ 15};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = IntegerOperand(rng);
    for (bool nearest : {false, true}) {
      soft::IntResult s = nearest ? soft::ToInt64Rounded(a) : soft::ToInt64Truncated(a);
      HardInt h = X87ToInt64(a, nearest);
      if (s.value != h.value || s.flags != h.flags) {
        ADD_FAILURE() << (nearest ? "ToInt64Rounded" : "ToInt64Truncated") << " #" << i << " of " << Hex(a)
                      << ": software " << std::hex << s.value << " flags " << s.flags << ", x87 " << h.value
                      << " flags " << h.flags;
        return;
      }
    }
    // Back: every 64-bit integer, signed or not, is exact.
    int64_t whole = static_cast<int64_t>(rng.Next() >> rng.Below(64)) * (rng.Below(2) ? -1 : 1);
    if (rng.Below(16) == 0) whole = rng.Below(2) ? INT64_MIN : INT64_MAX;
    volatile int64_t in = whole;
    volatile uint64_t unsignedIn = static_cast<uint64_t>(whole);
    Hard signedHard = Finish(static_cast<long double>(in));
    Hard unsignedHard = Finish(static_cast<long double>(unsignedIn));
    if (!Same(soft::FromInt64(whole).value, signedHard.value) ||
        !Same(soft::FromUInt64(static_cast<uint64_t>(whole)).value, unsignedHard.value)) {
      ADD_FAILURE() << "FromInt64 / FromUInt64 of " << std::hex << whole << ": software "
                    << Hex(soft::FromInt64(whole).value) << " / "
                    << Hex(soft::FromUInt64(static_cast<uint64_t>(whole)).value) << ", x87 "
                    << Hex(signedHard.value) << " / " << Hex(unsignedHard.value);
      return;
    }
  }
}

TEST(SoftVsX87, Split) {
  Rng rng{kSeed ^ 16};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = rng.Below(2) ? IntegerOperand(rng) : RandomOperand(rng);
    soft::SplitResult s = soft::Split(a);
    HardSplit h = X87Split(a);
    if (!Same(s.whole, h.whole) || !Same(s.fraction, h.fraction) || s.flags != h.flags) {
      ADD_FAILURE() << "Split #" << i << " of " << Hex(a) << ": software " << Hex(s.whole) << " + "
                    << Hex(s.fraction) << " flags " << s.flags << ", modfl " << Hex(h.whole) << " + "
                    << Hex(h.fraction) << " flags " << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, ScaleByPowerOfTwo) {
  Rng rng{kSeed ^ 17};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = RandomOperand(rng);
    int field = FieldOf(a) == 0 ? 1 : FieldOf(a);
    int scale;
    switch (rng.Below(5)) {
      case 0:
        scale = rng.Between(-70, 70);
        break;
      case 1:  // results at the bottom edge, denormal or rounded away
        scale = 1 - field + rng.Between(-70, 4);
        break;
      case 2:  // results at the top edge
        scale = 0x7FFE - field + rng.Between(-2, 2);
        break;
      case 3:
        scale = rng.Between(-40000, 40000);
        break;
      default:
        scale = static_cast<int>(rng.Next());
        break;
    }
    soft::Result s = soft::ScaleByPowerOfTwo(a, scale);
    Hard h = X87Scale(a, scale);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << "ScaleByPowerOfTwo #" << i << " of " << Hex(a) << " by 2^" << std::dec << scale
                    << ": software " << Hex(s.value) << " flags " << std::hex << s.flags << ", x87 "
                    << Hex(h.value) << " flags " << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, FromDouble) {
  Rng rng{kSeed ^ 18};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    uint64_t bits = rng.Next();
    switch (rng.Below(4)) {
      case 0:  // denormal, zero
        bits &= 0x800FFFFFFFFFFFFF >> rng.Below(53);
        break;
      case 1:  // infinity, NaN of either kind
        bits = (bits & 0x8000000000000000) | 0x7FF0000000000000 |
               (bits & 0x000FFFFFFFFFFFFF & (0x000FFFFFFFFFFFFF >> rng.Below(53)));
        break;
      default:
        break;
    }
    double d;
    std::memcpy(&d, &bits, 8);
    soft::Result s = soft::FromDouble(d);
    Hard h = X87FromDouble(bits);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << "FromDouble #" << i << " of " << std::hex << bits << ": software " << Hex(s.value)
                    << " flags " << s.flags << ", x87 " << Hex(h.value) << " flags " << h.flags;
      return;
    }
  }
}

// The hand-picked cases' expected answers are the x87's own.
TEST(SoftCasesOnX87, BinaryCases) {
  for (const auto& c : soft_cases::kBinaryCases) {
    Hard h{};
    switch (c.op) {
      case soft_cases::Op::Add:
        h = X87Add(c.a, c.b);
        break;
      case soft_cases::Op::Subtract:
        h = X87Subtract(c.a, c.b);
        break;
      case soft_cases::Op::Multiply:
        h = X87Multiply(c.a, c.b);
        break;
      case soft_cases::Op::Divide:
        h = X87Divide(c.a, c.b);
        break;
    }
    EXPECT_TRUE(Same(h.value, c.result) && h.flags == c.flags)
        << c.what << ": x87 " << Hex(h.value) << " flags " << h.flags;
  }
}

TEST(SoftCasesOnX87, UnaryCases) {
  for (const auto& c : soft_cases::kUnaryCases) {
    Hard h = c.op == soft_cases::UnaryOp::SquareRoot  ? X87SquareRoot(c.a)
             : c.op == soft_cases::UnaryOp::Truncate ? X87RoundToIntegral(c.a, kTowardZero)
                                                     : X87RoundToIntegral(c.a, kNearest);
    EXPECT_TRUE(Same(h.value, c.result) && h.flags == c.flags)
        << c.what << ": x87 " << Hex(h.value) << " flags " << h.flags;
  }
}

TEST(SoftCasesOnX87, IntegerCases) {
  for (const auto& c : soft_cases::kIntegerCases) {
    HardInt truncated = X87ToInt64(c.a, false), rounded = X87ToInt64(c.a, true);
    EXPECT_EQ(truncated.value, c.truncated) << c.what;
    EXPECT_EQ(truncated.flags, c.truncatedFlags) << c.what;
    EXPECT_EQ(rounded.value, c.rounded) << c.what;
    EXPECT_EQ(rounded.flags, c.roundedFlags) << c.what;
  }
}

}  // namespace

#endif  // __x86_64__
