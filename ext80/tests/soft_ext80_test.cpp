// The software Ext80 arithmetic on hand-picked operands, on every processor;
// the answers are the x87's (soft_vs_x87_test checks them there).
#include "ext80/soft_ext80.h"
#include "ext80/x87_ext80.h"

#include <gtest/gtest.h>

#include "ext80/tests/hard_operands.h"
#include "ext80/tests/parts_text.h"
#include "ext80/tests/soft_cases.h"

namespace {

using namespace soft_cases;

// Constants and tables can be made at compile time.
static_assert(Same(soft::Divide(kOne, kThree).value, {0xAAAAAAAAAAAAAAAB, 0x3FFD}));
static_assert(Same(soft::Multiply(soft::FromInt64(-3).value, kHalf).value, kMinusOnePointFive));
static_assert(Same(soft::Add(kMax, kMax).value, kInfinity) && soft::Add(kMax, kMax).flags == kO);
static_assert(soft::Compare(kMinusZero, kPlusZero).order == soft::Order::Equal);
// 0.1 as a double is 0x1999999999999A times 2^-56. Widening moves those 53 bits up by 11, to
// 0xCCCCCCCCCCCCD000; the D near the end is the double's own rounding. The exponent is 16383 - 4 =
// 0x3FFB, as 0.1 lies between 2^-4 and 2^-3.
static_assert(Same(soft::FromDouble(0.1).value, {0xCCCCCCCCCCCCD000, 0x3FFB}));
// The least normal exponent is -16382 and the significand has 63 bits below its leading one, so
// the last denormal bit weighs 2^(-16382 - 63) = 2^-16445.
static_assert(Same(soft::ScaleByPowerOfTwo(kOne, -16445).value, kMinDenormal));
static_assert(Same(soft::Split(kTwoPointFive).fraction, kHalf));
// 2.5 lies midway between 2 and 3 and goes to the even one; rounding halves up would give 3.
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
        << c.what << ": " << Hex(r.value) << " flags " << r.flags << ", want " << Hex(c.result) << " flags " << c.flags;
  }
}

TEST(SoftExt80, UnaryCases) {
  for (const auto& c : kUnaryCases) {
    soft::Result r = c.op == UnaryOp::SquareRoot ? soft::SquareRoot(c.a)
                     : c.op == UnaryOp::Truncate ? soft::Truncate(c.a)
                                                 : soft::RoundToIntegral(c.a);
    EXPECT_TRUE(Same(r.value, c.result) && r.flags == c.flags)
        << c.what << ": " << Hex(r.value) << " flags " << r.flags << ", want " << Hex(c.result) << " flags " << c.flags;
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
  for (const auto& c : kCompareCases) {
    soft::Comparison r = soft::Compare(c.a, c.b);
    EXPECT_EQ(r.order, c.order) << c.what;
    EXPECT_EQ(r.flags, c.flags) << c.what;
  }
}

// The operands through memory the optimiser cannot see, so that each
// comparison is made at run time with its flags.
template <typename T>
T Hidden(Ext80Parts parts) {
  T x = T::FromParts(parts);
  // The empty asm emits no instruction, but its "+m" operand tells the compiler that x is read and
  // written here, so a comparison cannot be folded into a constant that raises no flag.
  asm volatile("" : "+m"(x));
  return x;
}

// Runs one table against either type. The two types keep their flags in different places, so the
// caller passes the functions that read and clear them.
template <typename T>
void ExpectRelations(unsigned (*raised)(), void (*clear)()) {
  for (const auto& c : kRelationCases) {
    // Operands are made before the flags are cleared, so a flag raised in making them is not
    // counted against the comparisons.
    T a = Hidden<T>(c.a), b = Hidden<T>(c.b);
    clear();
    // The six comparisons all run between clear() and raised(), so c.flags stands for their union.
    // Unordered operands have less, equal and greater all false: then != alone is expected to
    // hold, and <= is spelled less or equal because "not greater" would come out true.
    struct {
      const char* name;
      bool got, expected;
    } relations[] = {
        {"==", a == b, c.equal},           {"!=", a != b, !c.equal}, {"<", a < b, c.less},
        {"<=", a <= b, c.less || c.equal}, {">", a > b, c.greater},  {">=", a >= b, c.greater || c.equal},
    };
    // Read before the expectations, so that nothing they run can touch the flags.
    unsigned flags = raised();
    for (const auto& r : relations) EXPECT_EQ(r.got, r.expected) << c.what << ": " << r.name;
    EXPECT_EQ(flags, c.flags) << c.what;
  }
}

TEST(SoftExt80, RelationsAreFalseWhenUnorderedAndQuiet) {
  ExpectRelations<SoftExt80>([] { return soft::raisedFlags; }, [] { soft::raisedFlags = 0; });
}

#if NUMERAVA_X87_LONG_DOUBLE
TEST(X87Ext80, RelationsAreFalseWhenUnorderedAndQuiet) {
  ExpectRelations<X87Ext80>(x87::RaisedFaultFlags, x87::ClearFaultFlags);
}
#endif

TEST(SoftExt80, SplitKeepsTheSignInBothParts) {
  for (const auto& c : kSplitCases) {
    soft::SplitResult r = soft::Split(c.a);
    // Same and not Compare, which holds -0 and +0 equal and would let a lost sign pass.
    EXPECT_TRUE(Same(r.whole, c.whole) && Same(r.fraction, c.fraction) && r.flags == c.flags)
        << c.what << ": " << Hex(r.whole) << " + " << Hex(r.fraction) << " flags " << r.flags;
  }
}

TEST(SoftExt80, ScaleRoundsOnceAtTheEdges) {
  for (const auto& c : kScaleCases) {
    // Rounding twice can miss: 5 units of the last denormal bit scaled by 2^-3 are 0.625, which
    // rounds to 1, but by 2^-2 and then 2^-1 they give 1.25, so 1, then 0.5, which ties to 0.
    soft::Result r = soft::ScaleByPowerOfTwo(c.a, c.n);
    EXPECT_TRUE(Same(r.value, c.result) && r.flags == c.flags)
        << c.what << ": " << Hex(r.value) << " flags " << r.flags;
  }
}

TEST(SoftExt80, IntegersConvertExactly) {
  EXPECT_TRUE(Same(soft::FromInt64(INT64_MIN).value, kMinusTwoTo63));
  EXPECT_TRUE(Same(soft::FromUInt64(UINT64_MAX).value, kTwoTo64MinusOne));
  EXPECT_TRUE(Same(soft::FromInt64(0).value, kPlusZero));
  EXPECT_TRUE(Same(soft::FromInt64(-1).value, kMinusOne));
}

// The first operands of each sweep that soft_vs_x87_test runs against the
// x87, and a digest of the answers there: the same bits on every processor,
// the paths that differ by processor (the 128-by-64 division) included.
struct Digest {
  uint64_t hash = 0xCBF29CE484222325;  // FNV-1a
  void Add(uint64_t value) {
    // Bytes are taken by shifts, lowest first, so the byte order of the processor does not enter
    // the hash. The product wraps modulo 2^64.
    for (int i = 0; i < 8; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001B3;
  }
  // The fields are hashed one by one because a struct's padding has no fixed content. The exponent
  // word and the flags widen to 64 bits, so a Result feeds 24 bytes.
  void Add(Ext80Parts a) {
    Add(a.significand);
    Add(a.signAndExponent);
  }
  void Add(soft::Result r) {
    Add(r.value);
    Add(r.flags);
  }
};

constexpr int kDigestCount = 20000;

template <typename Op>
uint64_t BinaryDigest(hard_operands::Sweep sweep, hard_operands::Kind kind, Op op) {
  // Seed, sweep and kind must match those of soft_vs_x87_test, or the operands are no longer the
  // ones the x87 has judged.
  hard_operands::Rng rng{hard_operands::kSeed ^ sweep};
  Digest digest;
  for (int i = 0; i < kDigestCount; ++i) {
    auto [a, b] = hard_operands::NextPair(rng, kind);
    digest.Add(op(a, b));
  }
  return digest.hash;
}

template <typename Next, typename Op>
uint64_t UnaryDigest(hard_operands::Sweep sweep, Next next, Op op) {
  hard_operands::Rng rng{hard_operands::kSeed ^ sweep};
  Digest digest;
  for (int i = 0; i < kDigestCount; ++i) digest.Add(op(next(rng)));
  return digest.hash;
}

TEST(SoftExt80, SameBitsOnEveryProcessor) {
  using namespace hard_operands;
  // One wrong bit shows in the digest, but not which operand it came from; a change in how
  // operands are drawn or counted shows in the same way.
  struct Case {
    const char* what;
    uint64_t digest, expected;
  } cases[] = {
      {"Add", BinaryDigest(kAddSweep, Kind::Add, soft::Add), 0x1C98ED289ED142C0},
      {"Subtract", BinaryDigest(kSubtractSweep, Kind::Add, soft::Subtract), 0xB6719E2EAA35E100},
      {"Multiply", BinaryDigest(kMultiplySweep, Kind::Multiply, soft::Multiply), 0x514E02CC0BD47B46},
      {"Divide", BinaryDigest(kDivideSweep, Kind::Divide, soft::Divide), 0xCFD5B5FE0D5E4DB7},
      {"SquareRoot", UnaryDigest(kRootSweep, RootOperand, soft::SquareRoot), 0xBA10C08125CB4850},
      {"Truncate", UnaryDigest(kTruncateSweep, IntegerOperand, soft::Truncate), 0xC5F209A1C2E0E5D9},
      {"RoundToIntegral", UnaryDigest(kRoundSweep, IntegerOperand, soft::RoundToIntegral), 0xA00897A1A3035EFE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.digest, c.expected) << c.what << ": 0x" << std::hex << c.digest;
}

// The division in 64-bit halves that WebAssembly uses, against the compiler's
// 128-bit one on every processor: divisors with and without their top bit,
// upper halves just below the divisor, and digits whose first estimate is two
// too high (a divisor's lower half all ones under a small upper half).
static_assert(soft::detail::Divide128By64Digits(1, 0, 3).quotient == 0x5555555555555555);

TEST(SoftExt80, DivisionInHalvesMatchesTheWideOne) {
  using soft::detail::Divide128By64Digits;
  // Every case keeps high below divisor, so that the quotient fits 64 bits. With high 9, low all
  // ones and divisor 10 the dividend is 10 * 2^64 - 1, giving quotient 2^64 - 1 and remainder 9.
  struct Case {
    uint64_t high, low, divisor;
  } cases[] = {
      {0, 0, 1},
      {0, ~uint64_t{0}, 1},
      {0, 12345, 10},
      {9, ~uint64_t{0}, 10},
      {0x7FFFFFFFFFFFFFFF, ~uint64_t{0}, 0x8000000000000000},
      {~uint64_t{0} - 1, ~uint64_t{0}, ~uint64_t{0}},
      {0x80000000FFFFFFFE, 0xFFFFFFFFFFFFFFFF, 0x80000000FFFFFFFF},
      {0x800000007FFFFFFF, 0x0000000100000000, 0x80000000FFFFFFFF},
      {0x00000000FFFFFFFF, 0xFFFFFFFF00000000, 0x0000000100000001},
      {0x3FFFFFFFFFFF, 0x123456789ABCDEF0, 0x400000000001},
      {0x6487ED5510B4611A, 0x62633145C06E0E68, 0xC90FDAA22168C235},
  };
  auto check = [](uint64_t high, uint64_t low, uint64_t divisor) {
    unsigned __int128 n = static_cast<unsigned __int128>(high) << 64 | low;
    auto got = Divide128By64Digits(high, low, divisor);
    EXPECT_EQ(got.quotient, static_cast<uint64_t>(n / divisor)) << std::hex << high << ":" << low << " / " << divisor;
    EXPECT_EQ(got.remainder, static_cast<uint64_t>(n % divisor)) << std::hex << high << ":" << low << " / " << divisor;
  };
  for (const auto& c : cases) check(c.high, c.low, c.divisor);
  // And operands of every width.
  uint64_t x = 0x9E3779B97F4A7C15;
  // A linear congruential generator modulo 2^64 from a fixed start, so each run checks the same
  // operands.
  auto next = [&x] { return x = x * 6364136223846793005 + 1442695040888963407; };
  for (int i = 0; i < 20000; ++i) {
    // The shift leaves at most 64 - i % 64 bits. The | 1 applies last and keeps the divisor from
    // being zero, which a shift by 63 would often leave.
    uint64_t divisor = next() >> (i % 64) | 1;
    // The remainder keeps high below divisor, as the 64-bit quotient requires; for divisor 1 it is
    // 0.
    uint64_t high = next() % divisor;
    check(high, next(), divisor);
  }
}

}  // namespace
