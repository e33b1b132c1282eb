// The software Ext80 arithmetic judged by the x87: every operation, bit for
// bit and flag for flag, on operands biased to the hard cases. 10^6 operand
// sets per operation; NUMERAVA_EQUIVALENCE_PAIRS asks for more (or fewer).
#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ext80/ext80.h"
#include "ext80/soft_ext80.h"
#include "ext80/tests/hard_operands.h"
#include "ext80/tests/soft_cases.h"

namespace {

// ---------------------------------------------------------------------------
// The x87 side: each operation between a clearing of the flags and a reading
// of them. Operands come from volatile memory and results go to it, so the
// compiler can neither fold an operation nor move it past the flag reads.

void ClearFlags() { asm volatile("fnclex" ::: "memory"); }

// The status word is stored straight into ax. Reading it leaves the flags set, so each measurement
// has to begin with its own ClearFlags.
unsigned ReadFlags() {
  uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  // The status word also holds the inexact, underflow and denormal flags, the condition codes and
  // the stack top, all of which are dropped here. So 1/3, which sets only the inexact bit 0x20,
  // reads as 0, and the software side must report nothing beyond these three flags to match.
  return status & (kFlagInvalid | kFlagDivisionByZero | kFlagOverflow);
}

// 64-bit precision, round to nearest, every exception masked.
void SetControl(uint16_t control) { asm volatile("fldcw %0" : : "m"(control) : "memory"); }
// The two words differ only in bits 10-11, the rounding control: 00 for nearest even, 11 for chop.
// Both keep 64-bit precision in bits 8-9 and mask all six exceptions in bits 0-5.
constexpr uint16_t kNearest = 0x037F, kTowardZero = 0x0F7F;

struct Hard {
  Ext80Parts value;
  unsigned flags;
};

// Takes the result of an operation begun after ClearFlags. The store keeps all 80 bits, so it
// neither rounds nor raises a flag of its own, and the flags are read before the value is taken
// apart.
Hard Finish(long double r) {
  volatile long double out = r;
  unsigned flags = ReadFlags();
  return {PartsOf(out), flags};
}

// The operands are built before the flags are cleared, and the volatile reads in the return
// expression come after. Loading an 80-bit value raises no exception, even for a signalling NaN,
// so the flags that remain are those of the addition. The other arithmetic wrappers keep the same
// order.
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
  // The root replaces its operand at the top of the register stack, which the "+t" constraint
  // tells the compiler.
  asm volatile("fsqrt" : "+t"(r));
  return Finish(r);
}
// frndint rounds as the control word says: 3.5 gives 4 under kNearest and 3 under kTowardZero. The
// control word is state shared by the whole thread, so it goes back to kNearest before returning;
// left at chop, it would alter every later x87 operation that rounds. It is set to kNearest
// outright, not to whatever it held on entry.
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
// fscale multiplies st(0) by 2 to the power in st(1), hence the "t" and "u" constraints. It leaves
// st(1) in place, so no pop is declared. Every int is exact as a long double, and n is converted
// before the flags are cleared.
Hard X87Scale(Ext80Parts a, int n) {
  volatile long double x = FromParts(a);
  volatile long double scale = n;
  ClearFlags();
  long double r = x, s = scale;
  asm volatile("fscale" : "+t"(r) : "u"(s));
  return Finish(r);
}
// Takes the bit pattern so that a NaN's payload arrives unchanged. Unlike an 80-bit load, loading
// a double into the x87 is a conversion that can raise a flag: a signalling NaN is quieted with
// the invalid flag. That load must therefore follow ClearFlags, which is why d is read only in the
// last line.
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

// fistp rounds by the control word, so the nearest case relies on kNearest being in force, as
// X87RoundToIntegral leaves it; fisttp chops whatever the control word says. For -1.5 they give -2
// and -1. A NaN or a value out of range gives INT64_MIN with the invalid flag. Both instructions
// pop their operand, hence the "st" clobber.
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

// fucomi is the quiet comparison: a quiet NaN gives unordered with no flag, and only a signalling
// one raises invalid. It compares st(0), which holds a, with st(1), which holds b, so "below"
// means a < b.
HardComparison X87Compare(Ext80Parts a, Ext80Parts b) {
  volatile long double x = FromParts(a), y = FromParts(b);
  ClearFlags();
  long double l = x, r = y;
  bool unordered, equal, below;
  // fucomi sets ZF, PF, CF: 111 unordered, 100 equal, 001 below, 000 above.
  asm volatile("fucomi %%st(1), %%st" : "=@ccp"(unordered), "=@ccz"(equal), "=@ccc"(below) : "t"(l), "u"(r));
  unsigned flags = ReadFlags();
  // Unordered has to be tested first: a NaN sets all three bits, so testing ZF or CF before PF
  // would report Equal or Less.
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

// Here the judge is the library's modfl, not a single instruction, so the flags are whatever modfl
// and the copysignl after it leave raised.
HardSplit X87Split(Ext80Parts a) {
  volatile long double x = FromParts(a);
  ClearFlags();
  long double whole;
  // The fraction has the sign of x, a zero one too (-3 gives -0), as glibc's
  // modfl gives it; MinGW's drops the sign of a zero, so it is set here.
  volatile long double fraction = copysignl(modfl(x, &whole), x);
  volatile long double wholeOut = whole;
  // Braced initialisers are evaluated from left to right, so the flags are read last, once both
  // parts have been computed and stored.
  return {PartsOf(wholeOut), PartsOf(fraction), ReadFlags()};
}

// ---------------------------------------------------------------------------
// The sweeps.

using namespace hard_operands;

// An unset or empty variable means the default of a million. Text that does not start with a
// number is read as 0, and the sweeps then make no comparison at all.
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

// Compares bits, not numbers: +0 and -0 differ, and two NaNs match when their payloads and signs
// do. A floating-point == would get both wrong for this purpose.
bool Same(Ext80Parts a, Ext80Parts b) {
  return a.significand == b.significand && a.signAndExponent == b.signAndExponent;
}

// Mixing the sweep's own value into the seed gives different sweeps different operand sequences.
// The first mismatch ends the sweep, so one systematic error does not print a million failures.
// The index is printed before std::hex takes effect, so it is decimal while the flags are
// hexadecimal.
template <typename Soft, typename X87>
void SweepBinary(const char* name, Sweep sweep, Kind kind, Soft soft, X87 x87) {
  Rng rng{kSeed ^ sweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    auto [a, b] = NextPair(rng, kind);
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

// As SweepBinary, but the caller supplies the operand generator, since roots and integer roundings
// are hard on different values.
template <typename Soft, typename X87, typename Next>
void SweepUnary(const char* name, Sweep sweep, Next next, Soft soft, X87 x87) {
  Rng rng{kSeed ^ sweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = next(rng);
    soft::Result s = soft(a);
    Hard h = x87(a);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << name << " #" << i << " of " << Hex(a) << ": software " << Hex(s.value) << " flags "
                    << std::hex << s.flags << ", x87 " << Hex(h.value) << " flags " << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, Add) { SweepBinary("Add", kAddSweep, Kind::Add, soft::Add, X87Add); }
// Subtraction draws its operands as addition does: a - b is a + (-b), so alignment, cancellation
// and rounding are hard in the same places.
TEST(SoftVsX87, Subtract) { SweepBinary("Subtract", kSubtractSweep, Kind::Add, soft::Subtract, X87Subtract); }
TEST(SoftVsX87, Multiply) {
  SweepBinary("Multiply", kMultiplySweep, Kind::Multiply, soft::Multiply, X87Multiply);
}
TEST(SoftVsX87, Divide) { SweepBinary("Divide", kDivideSweep, Kind::Divide, soft::Divide, X87Divide); }

TEST(SoftVsX87, SquareRoot) {
  SweepUnary("SquareRoot", kRootSweep, RootOperand, soft::SquareRoot, X87SquareRoot);
}

TEST(SoftVsX87, Truncate) {
  // The lambda fixes the control word, which turns the two-argument wrapper into the one-operand
  // callable SweepUnary expects.
  SweepUnary("Truncate", kTruncateSweep, IntegerOperand, soft::Truncate,
             [](Ext80Parts a) { return X87RoundToIntegral(a, kTowardZero); });
}

TEST(SoftVsX87, RoundToIntegral) {
  SweepUnary("RoundToIntegral", kRoundSweep, IntegerOperand, soft::RoundToIntegral,
             [](Ext80Parts a) { return X87RoundToIntegral(a, kNearest); });
}

TEST(SoftVsX87, Split) {
  Rng rng{kSeed ^ kSplitSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = NextSplitOperand(rng);
    soft::SplitResult s = soft::Split(a);
    HardSplit h = X87Split(a);
    // Same tells the two zeros apart, so a fraction of +0 where -0 is due counts as a mismatch.
    if (!Same(s.whole, h.whole) || !Same(s.fraction, h.fraction) || s.flags != h.flags) {
      ADD_FAILURE() << "Split #" << i << " of " << Hex(a) << ": software " << Hex(s.whole) << " + "
                    << Hex(s.fraction) << " flags " << s.flags << ", modfl " << Hex(h.whole) << " + "
                    << Hex(h.fraction) << " flags " << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, Compare) {
  Rng rng{kSeed ^ kCompareSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    auto [a, b] = NextComparePair(rng);
    soft::Comparison s = soft::Compare(a, b);
    HardComparison h = X87Compare(a, b);
    // The flags matter even when the orders agree: quiet and signalling NaNs both give Unordered,
    // and only the invalid flag separates them.
    if (s.order != h.order || s.flags != h.flags) {
      ADD_FAILURE() << "Compare #" << i << " of " << Hex(a) << " and " << Hex(b) << ": software order "
                    << static_cast<int>(s.order) << " flags " << s.flags << ", x87 order "
                    << static_cast<int>(h.order) << " flags " << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, IntegerConversions) {
  Rng rng{kSeed ^ kIntegerSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = IntegerOperand(rng);
    // Each operand is converted both ways, so ties and values near the range limits test chopping
    // and rounding on the same input.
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
    int64_t whole = NextInteger(rng);
    volatile int64_t in = whole;
    // The same 64 bits read as unsigned: -1 becomes 2^64 - 1, which just fills the 64-bit
    // significand. The volatile copies keep both conversions at run time.
    volatile uint64_t unsignedIn = static_cast<uint64_t>(whole);
    // Only the values of these two results are compared. The flags were not cleared beforehand, so
    // what Finish reads into them has no meaning here.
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

TEST(SoftVsX87, ScaleByPowerOfTwo) {
  Rng rng{kSeed ^ kScaleSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = RandomOperand(rng);
    // The scale is drawn with the operand in hand, so it can depend on the operand's exponent.
    int scale = NextScale(rng, a);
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
  Rng rng{kSeed ^ kDoubleSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    uint64_t bits = NextDoubleBits(rng);
    double d;
    // The bits are copied, not converted: 0x3FF0000000000000 becomes 1.0. The x87 side receives
    // the same pattern and makes its own copy.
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
    // An expectation does not end the test, so every case in the table is tried and each wrong one
    // is reported by its description, unlike the sweeps, which stop at the first.
    EXPECT_TRUE(Same(h.value, c.result) && h.flags == c.flags)
        << c.what << ": x87 " << Hex(h.value) << " flags " << h.flags;
  }
}

TEST(SoftCasesOnX87, UnaryCases) {
  for (const auto& c : soft_cases::kUnaryCases) {
    // The last branch takes every operation that is neither SquareRoot nor Truncate, so a new
    // UnaryOp would be run as rounding to nearest until it gets a branch of its own.
    Hard h = c.op == soft_cases::UnaryOp::SquareRoot ? X87SquareRoot(c.a)
             : c.op == soft_cases::UnaryOp::Truncate ? X87RoundToIntegral(c.a, kTowardZero)
                                                     : X87RoundToIntegral(c.a, kNearest);
    EXPECT_TRUE(Same(h.value, c.result) && h.flags == c.flags)
        << c.what << ": x87 " << Hex(h.value) << " flags " << h.flags;
  }
}

TEST(SoftCasesOnX87, IntegerCases) {
  for (const auto& c : soft_cases::kIntegerCases) {
    // One table row holds the expected answers for both conversions, each with its own flags, and
    // the four are checked separately so that a failure shows which one is off.
    HardInt truncated = X87ToInt64(c.a, false), rounded = X87ToInt64(c.a, true);
    EXPECT_EQ(truncated.value, c.truncated) << c.what;
    EXPECT_EQ(truncated.flags, c.truncatedFlags) << c.what;
    EXPECT_EQ(rounded.value, c.rounded) << c.what;
    EXPECT_EQ(rounded.flags, c.roundedFlags) << c.what;
  }
}

TEST(SoftCasesOnX87, CompareSplitAndScaleCases) {
  for (const auto& c : soft_cases::kCompareCases) {
    HardComparison h = X87Compare(c.a, c.b);
    EXPECT_TRUE(h.order == c.order && h.flags == c.flags) << c.what;
  }
  // The split cases are judged by modfl through X87Split, so their expected fractions must carry
  // the operand's sign even when they are zero.
  for (const auto& c : soft_cases::kSplitCases) {
    HardSplit h = X87Split(c.a);
    EXPECT_TRUE(Same(h.whole, c.whole) && Same(h.fraction, c.fraction) && h.flags == c.flags)
        << c.what << ": modfl " << Hex(h.whole) << " + " << Hex(h.fraction) << " flags " << h.flags;
  }
  for (const auto& c : soft_cases::kScaleCases) {
    Hard h = X87Scale(c.a, c.n);
    EXPECT_TRUE(Same(h.value, c.result) && h.flags == c.flags)
        << c.what << ": x87 " << Hex(h.value) << " flags " << h.flags;
  }
}

}  // namespace

#endif  // NUMERAVA_X87_LONG_DOUBLE
