// The x87 itself, for judging the software Ext80 by: each operation on
// operands given as fields, between a clearing of the flags and a reading of
// them. Shared by the equivalence sweeps and the differential fuzz target.
#pragma once

#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ext80/soft_arithmetic.h"
#include "ext80/x87_ext80.h"

namespace x87_reference {

// Operands come from volatile memory and results go to it, so the
// compiler can neither fold an operation nor move it past the flag reads.

inline void ClearFlags() { asm volatile("fnclex" ::: "memory"); }

inline unsigned ReadFlags() {
  uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  return status & (kFlagInvalid | kFlagDivisionByZero | kFlagOverflow);
}

// 64-bit precision, round to nearest, every exception masked.
inline void SetControl(uint16_t control) { asm volatile("fldcw %0" : : "m"(control) : "memory"); }
constexpr uint16_t kNearest = 0x037F, kTowardZero = 0x0F7F;

struct Hard {
  Ext80Parts value;
  unsigned flags;
};

inline Hard Finish(long double r) {
  volatile long double out = r;
  unsigned flags = ReadFlags();
  return {PartsOf(out), flags};
}

inline Hard X87Add(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  return Finish(x + y);
}
inline Hard X87Subtract(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  return Finish(x - y);
}
inline Hard X87Multiply(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  return Finish(x * y);
}
inline Hard X87Divide(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  return Finish(x / y);
}
inline Hard X87SquareRoot(Ext80Parts a) {
  volatile long double x = FromParts(a);
  ClearFlags();
  long double r = x;
  asm volatile("fsqrt" : "+t"(r));
  return Finish(r);
}
inline Hard X87RoundToIntegral(Ext80Parts a, uint16_t control) {
  volatile long double x = FromParts(a);
  SetControl(control);
  ClearFlags();
  long double r = x;
  asm volatile("frndint" : "+t"(r));
  Hard h = Finish(r);
  SetControl(kNearest);
  return h;
}
inline Hard X87Scale(Ext80Parts a, int n) {
  volatile long double x = FromParts(a);
  volatile long double scale = n;
  ClearFlags();
  long double r = x, s = scale;
  asm volatile("fscale" : "+t"(r) : "u"(s));
  return Finish(r);
}
inline Hard X87FromDouble(uint64_t bits) {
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

inline HardInt X87ToInt64(Ext80Parts a, bool nearest) {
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

inline HardComparison X87Compare(Ext80Parts a, Ext80Parts b) {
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

inline HardSplit X87Split(Ext80Parts a) {
  volatile long double x = FromParts(a);
  ClearFlags();
  long double whole;
  // The fraction has the sign of x, a zero one too (-3 gives -0), as glibc's
  // modfl gives it; MinGW's drops the sign of a zero, so it is set here.
  volatile long double fraction = copysignl(modfl(x, &whole), x);
  volatile long double wholeOut = whole;
  return {PartsOf(wholeOut), PartsOf(fraction), ReadFlags()};
}

struct HardDouble {
  uint64_t bits;
  unsigned flags;
};

// Stored to a double from the x87 registers (fstpl).
inline HardDouble X87ToDouble(Ext80Parts a) {
  volatile long double x = FromParts(a);
  ClearFlags();
  volatile double out = static_cast<double>(x);
  unsigned flags = ReadFlags();
  double plain = out;
  uint64_t bits;
  std::memcpy(&bits, &plain, 8);
  return {bits, flags};
}

// The whole part by frndint under chop and the fraction as x minus it, which
// is exact, with the sign of x: the split as the x87's own instructions give
// it, for any encoding (modfl, in the C library, reads the fields as it
// likes).
inline HardSplit X87SplitByInstructions(Ext80Parts a) {
  Hard whole = X87RoundToIntegral(a, kTowardZero);
  if ((whole.value.signAndExponent & kExponentField) == kExponentField && whole.value.significand != kIntegerBit) {
    return {whole.value, whole.value, whole.flags};  // a NaN, twice
  }
  if ((whole.value.signAndExponent & kExponentField) == kExponentField) {
    return {whole.value, {0, static_cast<uint16_t>(whole.value.signAndExponent & kSignBit)}, whole.flags};
  }
  Hard fraction = X87Subtract(a, whole.value);
  fraction.value.signAndExponent =
      static_cast<uint16_t>((fraction.value.signAndExponent & kExponentField) | (a.signAndExponent & kSignBit));
  return {whole.value, fraction.value, whole.flags | fraction.flags};
}

}  // namespace x87_reference

#endif  // NUMERAVA_X87_LONG_DOUBLE
