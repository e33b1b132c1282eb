// The software Ext80 arithmetic judged by the x87: every operation, bit for
// bit and flag for flag, on operands biased to the hard cases and on every
// class of 80-bit pattern. 10^6 operand sets per operation;
// NUMERAVA_EQUIVALENCE_PAIRS asks for more (or fewer, but never none).
#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ext80/ext80.h"
#include "ext80/soft_ext80.h"
#include "ext80/tests/differential.h"
#include "ext80/tests/hard_operands.h"
#include "ext80/tests/parts_text.h"
#include "ext80/tests/soft_cases.h"
#include "ext80/tests/x87_reference.h"

namespace {

using namespace x87_reference;

// ---------------------------------------------------------------------------
// The sweeps.

using namespace hard_operands;

// The operand sets a sweep draws: a count in NUMERAVA_EQUIVALENCE_PAIRS that
// is not a positive whole number fails the sweep rather than empty it.
uint64_t PairCount() {
  const char* text = std::getenv("NUMERAVA_EQUIVALENCE_PAIRS");
  // Unset and empty both mean the default of 10^6.
  if (text == nullptr || *text == '\0') return 1000000;
  char* end = nullptr;
  // strtoull leaves end at the first character it did not use, so 12x stops at the x and a word
  // without digits stops at its start.
  uint64_t count = std::strtoull(text, &end, 10);
  // strtoull also takes a minus sign and wraps the value: -5 would read as 2^64 - 5, a sweep
  // without end. Hence the look at the first character.
  if (*end != '\0' || count == 0 || *text == '-') {
    ADD_FAILURE() << "NUMERAVA_EQUIVALENCE_PAIRS=" << text << " is no positive count of operand sets";
    // Zero empties the caller's loop, but the failure recorded above has already failed the test.
    return 0;
  }
  return count;
}

// Draws pairs from a generator seeded by kSeed and the sweep alone and hands each pair to both
// implementations. A run is thus repeatable whatever other tests run, and the index i in a failure
// names the same operands next time; a larger count only extends the sequence.
template <typename Soft, typename X87>
void SweepBinary(const char* name, Sweep sweep, Kind kind, Soft soft, X87 x87) {
  Rng rng{kSeed ^ sweep};
  // PairCount sits in the initialiser so that the environment is read once per sweep.
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    auto [a, b] = NextPair(rng, kind);
    soft::Result s = soft(a, b);
    Hard h = x87(a, b);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << name << " #" << i << " of " << Hex(a) << " and " << Hex(b) << ": software " << Hex(s.value)
                    << " flags " << std::hex << s.flags << ", x87 " << Hex(h.value) << " flags " << h.flags;
      // One wrong path can fail on a large share of the operands, so the sweep ends at the first
      // difference.
      return;
    }
  }
}

// The operand source is passed in as a function, because square roots and roundings are hard on
// different operands.
template <typename Soft, typename X87, typename Next>
void SweepUnary(const char* name, Sweep sweep, Next next, Soft soft, X87 x87) {
  Rng rng{kSeed ^ sweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = next(rng);
    soft::Result s = soft(a);
    Hard h = x87(a);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << name << " #" << i << " of " << Hex(a) << ": software " << Hex(s.value) << " flags " << std::hex
                    << s.flags << ", x87 " << Hex(h.value) << " flags " << h.flags;
      return;
    }
  }
}

// The sweep and kind given here are also those of SameBitsOnEveryProcessor, whose digests cover
// the first 20000 operands. A change here must be made there too.
TEST(SoftVsX87, Add) { SweepBinary("Add", kAddSweep, Kind::Add, soft::Add, X87Add); }
TEST(SoftVsX87, Subtract) { SweepBinary("Subtract", kSubtractSweep, Kind::Add, soft::Subtract, X87Subtract); }
TEST(SoftVsX87, Multiply) { SweepBinary("Multiply", kMultiplySweep, Kind::Multiply, soft::Multiply, X87Multiply); }
TEST(SoftVsX87, Divide) { SweepBinary("Divide", kDivideSweep, Kind::Divide, soft::Divide, X87Divide); }

TEST(SoftVsX87, SquareRoot) { SweepUnary("SquareRoot", kRootSweep, RootOperand, soft::SquareRoot, X87SquareRoot); }

// One x87 function serves both roundings; the lambda fixes the mode, toward zero here and to
// nearest below.
TEST(SoftVsX87, Truncate) {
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
    if (!Same(s.whole, h.whole) || !Same(s.fraction, h.fraction) || s.flags != h.flags) {
      ADD_FAILURE() << "Split #" << i << " of " << Hex(a) << ": software " << Hex(s.whole) << " + " << Hex(s.fraction)
                    << " flags " << s.flags << ", modfl " << Hex(h.whole) << " + " << Hex(h.fraction) << " flags "
                    << h.flags;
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
    if (s.order != h.order || s.flags != h.flags) {
      ADD_FAILURE() << "Compare #" << i << " of " << Hex(a) << " and " << Hex(b) << ": software order "
                    << static_cast<int>(s.order) << " flags " << s.flags << ", x87 order " << static_cast<int>(h.order)
                    << " flags " << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, IntegerConversions) {
  Rng rng{kSeed ^ kIntegerSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = IntegerOperand(rng);
    // Both conversions get the same operand before the next is drawn, so adding or dropping one
    // would not shift the sequence.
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
    // volatile makes the conversions happen at run time on the x87 rather than in the compiler.
    volatile int64_t in = whole;
    // The same bits read as unsigned: -1 becomes 2^64 - 1. The x87 loads integers as signed only,
    // so values with the top bit set take another path there.
    volatile uint64_t unsignedIn = static_cast<uint64_t>(whole);
    Hard signedHard = Finish(static_cast<long double>(in));
    Hard unsignedHard = Finish(static_cast<long double>(unsignedIn));
    // Only values are compared, since an exact conversion has nothing to round.
    if (!Same(soft::FromInt64(whole).value, signedHard.value) ||
        !Same(soft::FromUInt64(static_cast<uint64_t>(whole)).value, unsignedHard.value)) {
      ADD_FAILURE() << "FromInt64 / FromUInt64 of " << std::hex << whole << ": software "
                    << Hex(soft::FromInt64(whole).value) << " / "
                    << Hex(soft::FromUInt64(static_cast<uint64_t>(whole)).value) << ", x87 " << Hex(signedHard.value)
                    << " / " << Hex(unsignedHard.value);
      return;
    }
  }
}

TEST(SoftVsX87, ScaleByPowerOfTwo) {
  Rng rng{kSeed ^ kScaleSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = RandomOperand(rng);
    int scale = NextScale(rng, a);
    soft::Result s = soft::ScaleByPowerOfTwo(a, scale);
    Hard h = X87Scale(a, scale);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << "ScaleByPowerOfTwo #" << i << " of " << Hex(a) << " by 2^" << std::dec << scale << ": software "
                    << Hex(s.value) << " flags " << std::hex << s.flags << ", x87 " << Hex(h.value) << " flags "
                    << h.flags;
      return;
    }
  }
}

TEST(SoftVsX87, FromDouble) {
  Rng rng{kSeed ^ kDoubleSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    uint64_t bits = NextDoubleBits(rng);
    double d;
    // Copied as bits, since a cast would convert the integer's value. Both sides then start from
    // one pattern, NaN payloads included.
    std::memcpy(&d, &bits, 8);
    soft::Result s = soft::FromDouble(d);
    Hard h = X87FromDouble(bits);
    if (!Same(s.value, h.value) || s.flags != h.flags) {
      ADD_FAILURE() << "FromDouble #" << i << " of " << std::hex << bits << ": software " << Hex(s.value) << " flags "
                    << s.flags << ", x87 " << Hex(h.value) << " flags " << h.flags;
      return;
    }
  }
}

// Every operation on every pair of encoding classes, the ones the type never
// makes itself included: a few draws of each pair.
TEST(SoftVsX87, EveryOperationOnEveryClassOfEncoding) {
  using differential::Operation;
  // kCount closes the enumeration, so a class added before it joins the loops by itself. Each
  // operation sees kClasses * kClasses * 40 operand sets, whatever NUMERAVA_EQUIVALENCE_PAIRS
  // says.
  constexpr int kClasses = static_cast<int>(Encoding::kCount), kDraws = 40;
  for (int op = 0; op < static_cast<int>(Operation::kCount); ++op) {
    // The shift binds before the xor, so the operation's number lands in the upper half of the
    // seed and gives each operation its own sequence; operation 3 brings in 3 * 2^32.
    Rng rng{kSeed ^ kEncodingSweep ^ static_cast<uint64_t>(op) << 32};
    // Stops all three loops for this operation; the next one starts again with false, so a run
    // reports at most one difference per operation.
    bool failed = false;
    for (int first = 0; first < kClasses && !failed; ++first) {
      for (int second = 0; second < kClasses && !failed; ++second) {
        for (int draw = 0; draw < kDraws && !failed; ++draw) {
          Ext80Parts a = OfEncoding(rng, static_cast<Encoding>(first));
          Ext80Parts b = OfEncoding(rng, static_cast<Encoding>(second));
          int scale = NextScale(rng, a);
          std::string difference = differential::Difference(static_cast<Operation>(op), a, b, scale);
          if (!difference.empty()) {
            ADD_FAILURE() << kEncodingNames[first] << " with " << kEncodingNames[second] << ": "
                          << differential::Describe(static_cast<Operation>(op), a, b, scale, difference);
            failed = true;
          }
        }
      }
    }
  }
}

// Every operation on random patterns: a class drawn evenly, or any 80 bits;
// the second operand now and then the first, or the first with its sign
// flipped.
TEST(SoftVsX87, EveryOperationOnAnyPattern) {
  using differential::Operation;
  for (int op = 0; op < static_cast<int>(Operation::kCount); ++op) {
    // The 100 keeps these seeds apart from those of the class test above, which uses op alone:
    // operation 0 has 100 in the upper half here and 0 there. That holds while there are at most
    // 100 operations.
    Rng rng{kSeed ^ kEncodingSweep ^ static_cast<uint64_t>(op + 100) << 32};
    for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
      Ext80Parts a = AnyEncoding(rng);
      Ext80Parts b = AnyEncoding(rng);
      // One draw in eight repeats a and one in eight negates it; two free patterns would hardly
      // ever meet, and equal or opposite operands bring exact cancellation and equal comparisons.
      int choice = rng.Below(8);
      if (choice == 0) b = a;
      // The xor flips the sign of NaNs and odd encodings too, without any arithmetic. The cast is
      // needed because ^ promotes to int and braces forbid narrowing.
      if (choice == 1) b = {a.significand, static_cast<uint16_t>(a.signAndExponent ^ kSignBit)};
      int scale = NextScale(rng, a);
      std::string difference = differential::Difference(static_cast<Operation>(op), a, b, scale);
      if (!difference.empty()) {
        ADD_FAILURE() << "#" << i << ": "
                      << differential::Describe(static_cast<Operation>(op), a, b, scale, difference);
        // break and not return: only this operation ends, and the others still get their turn.
        break;
      }
    }
  }
}

// The six comparison operators of SoftExt80 against X87Ext80's, truth and
// flags, on the compare sweep's pairs: equal, near, of opposite signs, NaNs.
TEST(SoftVsX87, RelationsOfBothTypes) {
  Rng rng{kSeed ^ kRelationSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    auto [a, b] = NextComparePair(rng);
    std::string difference = differential::RelationDifference(a, b);
    if (!difference.empty()) {
      ADD_FAILURE() << "#" << i << " of " << Hex(a) << " and " << Hex(b) << ": " << difference;
      return;
    }
  }
}

TEST(SoftVsX87, ToDouble) {
  Rng rng{kSeed ^ kToDoubleSweep};
  for (uint64_t i = 0, n = PairCount(); i < n; ++i) {
    Ext80Parts a = RandomOperand(rng);
    // Around the double's own edges: its overflow and its denormals.
    if (rng.Below(4) == 0) a = Make(rng.Below(2), kExponentBias + rng.Between(-1080, 1030), RandomSignificand(rng));
    std::string difference = differential::Difference(differential::Operation::kToDouble, a, a, 0);
    if (!difference.empty()) {
      ADD_FAILURE() << "ToDouble #" << i << " of " << Hex(a) << ": " << difference;
      return;
    }
  }
}

// The hand-picked cases' expected answers are the x87's own.
TEST(SoftCasesOnX87, BinaryCases) {
  // The software tests use these same tables on every processor, so a wrong expected answer is
  // caught here and not blamed on the software.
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
    Hard h = c.op == soft_cases::UnaryOp::SquareRoot ? X87SquareRoot(c.a)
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

TEST(SoftCasesOnX87, CompareSplitAndScaleCases) {
  for (const auto& c : soft_cases::kCompareCases) {
    HardComparison h = X87Compare(c.a, c.b);
    EXPECT_TRUE(h.order == c.order && h.flags == c.flags) << c.what;
  }
  for (const auto& c : soft_cases::kSplitCases) {
    // Every case is first split by x87 instructions, including the encodings that modfl reads
    // differently.
    HardSplit h = X87SplitByInstructions(c.a);
    EXPECT_TRUE(Same(h.whole, c.whole) && Same(h.fraction, c.fraction) && h.flags == c.flags)
        << c.what << ": x87 " << Hex(h.whole) << " + " << Hex(h.fraction) << " flags " << h.flags;
    // modfl agrees where it reads the fields as the x87 does: canonical encodings.
    bool canonical = ((c.a.signAndExponent & kExponentField) == 0) == ((c.a.significand & kIntegerBit) == 0);
    // Canonical means that the integer bit is clear exactly when the exponent is zero. 1.0 has
    // exponent 0x3FFF and the bit set, false == false, and passes; a zero exponent with the bit
    // set gives true == false and skips modfl, though its instruction check above has run.
    if (!canonical) continue;
    h = X87Split(c.a);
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
