// The software Ext80 arithmetic on hand-picked operands, on every processor;
// the answers are the x87's (soft_vs_x87_test checks them there).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ext80/soft_ext80.h"
#include "ext80/tests/soft_cases.h"

namespace {

using namespace soft_cases;

std::string Hex(Ext80Parts a) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%016llX", a.signAndExponent,
                static_cast<unsigned long long>(a.significand));
  return text;
}

constexpr bool Same(Ext80Parts a, Ext80Parts b) {
  return a.significand == b.significand && a.signAndExponent == b.signAndExponent;
}

// Constants and tables can be made at compile time.
static_assert(Same(soft::Divide(kOne, kThree).value, {0xAAAAAAAAAAAAAAAB, 0x3FFD}));
static_assert(Same(soft::Multiply(soft::FromInt64(-3).value, kHalf).value, kMinusOnePointFive));
static_assert(Same(soft::Add(kMax, kMax).value, kInfinity) && soft::Add(kMax, kMax).flags == kO);
static_assert(soft::Compare(kMinusZero, kPlusZero).order == soft::Order::Equal);
static_assert(Same(soft::FromDouble(0.1).value, {0xCCCCCCCCCCCCD000, 0x3FFB}));
static_assert(Same(soft::ScaleByPowerOfTwo(kOne, -16445).value, kMinDenormal));
static_assert(Same(soft::Split(kTwoPointFive).fraction, kHalf));
static_assert(soft::ToInt64Rounded(kTwoPointFive).value == 2);
static_assert(Same(soft::SquareRoot(kFour).value, kTwo));
static_assert(Same(soft::RoundToIntegral(kTwoPointFive).value, kTwo));

TEST(SoftExt80, BinaryCases) {
  for (const auto& c : kBinaryCases) {
    soft::Result r{};
    switch (c.op) {
      case Op::Add:
        r = soft::Add(c.a, c.b);
        break;
      case Op::Subtract:
        r = soft::Subtract(c.a, c.b);
        break;
      case Op::Multiply:
        r = soft::Multiply(c.a, c.b);
        break;
      case Op::Divide:
        r = soft::Divide(c.a, c.b);
        break;
    }
    EXPECT_TRUE(Same(r.value, c.result) && r.flags == c.flags)
        << c.what << ": " << Hex(r.value) << " flags " << r.flags << ", want " << Hex(c.result) << " flags "
        << c.flags;
  }
}

TEST(SoftExt80, UnaryCases) {
  for (const auto& c : kUnaryCases) {
    soft::Result r = c.op == UnaryOp::SquareRoot ? soft::SquareRoot(c.a)
                     : c.op == UnaryOp::Truncate ? soft::Truncate(c.a)
                                                 : soft::RoundToIntegral(c.a);
    EXPECT_TRUE(Same(r.value, c.result) && r.flags == c.flags)
        << c.what << ": " << Hex(r.value) << " flags " << r.flags << ", want " << Hex(c.result) << " flags "
        << c.flags;
  }
}

TEST(SoftExt80, IntegerCases) {
  for (const auto& c : kIntegerCases) {
    soft::IntResult truncated = soft::ToInt64Truncated(c.a), rounded = soft::ToInt64Rounded(c.a);
    EXPECT_EQ(truncated.value, c.truncated) << c.what;
    EXPECT_EQ(truncated.flags, c.truncatedFlags) << c.what;
    EXPECT_EQ(rounded.value, c.rounded) << c.what;
    EXPECT_EQ(rounded.flags, c.roundedFlags) << c.what;
  }
}

TEST(SoftExt80, CompareIsQuietButForSignallingNaNs) {
  struct Case {
    Ext80Parts a, b;
    soft::Order order;
    unsigned flags;
  } cases[] = {
      {kOne, kTwo, soft::Order::Less, 0},
      {kMinusOne, kMinusInfinity, soft::Order::Greater, 0},
      {kMinDenormal, kMinusMinDenormal, soft::Order::Greater, 0},
      {kMaxDenormal, kMinNormal, soft::Order::Less, 0},
      {kPlusZero, kMinusZero, soft::Order::Equal, 0},
      {kQuietNaN, kQuietNaN, soft::Order::Unordered, 0},
      {kOne, kSignallingNaN, soft::Order::Unordered, kI},
  };
  for (const auto& c : cases) {
    soft::Comparison r = soft::Compare(c.a, c.b);
    EXPECT_EQ(r.order, c.order) << Hex(c.a) << " against " << Hex(c.b);
    EXPECT_EQ(r.flags, c.flags) << Hex(c.a) << " against " << Hex(c.b);
  }
}

TEST(SoftExt80, SplitKeepsTheSignInBothParts) {
  struct Case {
    Ext80Parts a, whole, fraction;
    unsigned flags;
  } cases[] = {
      {kMinusOnePointFive, kMinusOne, kMinusHalf, 0},
      {kMinusHalf, kMinusZero, kMinusHalf, 0},
      {kMinusTwoTo63, kMinusTwoTo63, kMinusZero, 0},
      {kMinusInfinity, kMinusInfinity, kMinusZero, 0},
      {kSignallingNaN, kSignallingNaNQuieted, kSignallingNaNQuieted, kI},
  };
  for (const auto& c : cases) {
    soft::SplitResult r = soft::Split(c.a);
    EXPECT_TRUE(Same(r.whole, c.whole) && Same(r.fraction, c.fraction) && r.flags == c.flags)
        << Hex(c.a) << ": " << Hex(r.whole) << " + " << Hex(r.fraction) << " flags " << r.flags;
  }
}

TEST(SoftExt80, ScaleRoundsOnceAtTheEdges) {
  struct Case {
    Ext80Parts a;
    int n;
    Ext80Parts result;
    unsigned flags;
  } cases[] = {
      {kThree, -16446, {2, 0x0000}, 0},  // 1.5 min denormals: a tie, to even
      {kOne, -16446, kPlusZero, 0},      // half the least denormal: to even, zero
      {kMinDenormal, 16445, kOne, 0},
      {kOne, 16384, kInfinity, kO},
      {kMinusOne, 2147483647, kMinusInfinity, kO},
      {kMax, -2147483647 - 1, kPlusZero, 0},
      {kMinusZero, 5, kMinusZero, 0},
  };
  for (const auto& c : cases) {
    soft::Result r = soft::ScaleByPowerOfTwo(c.a, c.n);
    EXPECT_TRUE(Same(r.value, c.result) && r.flags == c.flags)
        << Hex(c.a) << " x 2^" << c.n << ": " << Hex(r.value) << " flags " << r.flags;
  }
}

TEST(SoftExt80, IntegersConvertExactly) {
  EXPECT_TRUE(Same(soft::FromInt64(INT64_MIN).value, kMinusTwoTo63));
  EXPECT_TRUE(Same(soft::FromUInt64(UINT64_MAX).value, kTwoTo64MinusOne));
  EXPECT_TRUE(Same(soft::FromInt64(0).value, kPlusZero));
  EXPECT_TRUE(Same(soft::FromInt64(-1).value, kMinusOne));
}

}  // namespace
