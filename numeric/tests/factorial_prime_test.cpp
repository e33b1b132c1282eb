// The factorial and the prime test: exact and rounded products, the two
// faults of the factorial, and prime verdicts checked against plain trial
// division on either side of where the method changes.
#include <gtest/gtest.h>
#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE && defined(NUMERAVA_QUAD_PRECISION)
#include <quadmath.h>
#endif

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "console/runtime.h"
#include "console/testing/scripted_device.h"
#include "ext80/tests/literal.h"
#include "ext80/tests/values.h"
#include "numeric/factorial_prime.h"
#include "numeric/tests/fault_check.h"

namespace {

// Runs `body` on a fresh run time; the program must not end, and no fault
// flag may be left behind for the next check to find.
void RunClean(const std::function<void()>& body) {
  ScriptedDevice device;
  int code = RunOnDevice(device, [&] {
    body();
    CheckFpu(kTestPlace);
  });
  EXPECT_EQ(code, -1) << device.output;
}

// ---------------------------------------------------------------------------
// FactorialOf
// ---------------------------------------------------------------------------

TEST(FactorialOf, ExactUpTo25) {
  RunClean([] {
    struct {
      int32_t n;
      Ext80 product;
    } cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {5, 120}, {20, 2432902008176640000.0L}, {25, 15511210043330985984000000.0_ext80},
    };
    for (const auto& c : cases) EXPECT_EQ(FactorialOf(c.n), c.product) << c.n;
  });
}

#if NUMERAVA_X87_LONG_DOUBLE && defined(NUMERAVA_QUAD_PRECISION)
// Against a 113-bit product: each Ext80 step rounds by at most half a unit of
// 2^-63, so n steps stay within n x 2^-64.
TEST(FactorialOf, RoundedProductsStayCloseToTheTrueOnes) {
  RunClean([] {
    for (int32_t n : {26, 100, 170, 171, 1000, 1754}) {
      __float128 exact = 1;
      for (int32_t i = 2; i <= n; ++i) exact *= i;
      __float128 error = fabsq(ToQuad(FactorialOf(n)) / exact - 1);
      EXPECT_LE(static_cast<double>(error), n * 0x1p-64) << n;
    }
    EXPECT_NEAR(static_cast<double>(FactorialOf(1754) / 1.97926189010501e4930_ext80), 1.0, 1e-14);
  });
}
#endif

// Overflow when 1755 is multiplied in, whatever n beyond it; a negative n is
// an invalid operation. Each fault has one place, whatever the n.
TEST(FactorialOf, FaultsEndTheProgramAtOnePlaceEach) {
  struct {
    int32_t n;
    int number;
  } cases[] = {
      {1755, 205},      {1756, 205}, {32768, 205}, {65540, 205},  {70000, 205},
      {INT32_MAX, 205}, {-1, 207},   {-5, 207},    {-65531, 207}, {INT32_MIN, 207},
  };
  for (const auto& c : cases) {
    Ended end = RunToEnd([&] { FactorialOf(c.n); });
    EXPECT_EQ(end.code, c.number) << c.n;
    Place place = c.number == 205 ? Place::FactorialProduct : Place::FactorialNegative;
    EXPECT_EQ(end.output, ErrorAt(static_cast<uint8_t>(c.number), place)) << c.n;
  }
}

// ---------------------------------------------------------------------------
// IsPrime
// ---------------------------------------------------------------------------

// The plain definition, for checking: no d from 2 up to the square root divides n.
bool ReferencePrime(uint64_t n) {
  if (n < 2) return false;
  for (uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

TEST(IsPrime, Verdicts) {
  RunClean([] {
    struct {
      Ext80 x;
      bool prime;
    } cases[] = {
        // Below 2 nothing is prime, and a negative number is no fault.
        {0, false},
        {-0.0L, false},
        {1, false},
        {-1, false},
        {-2, false},
        {-7, false},
        {-std::numeric_limits<Ext80>::infinity(), false},
        {2, true},
        {3, true},
        {5, true},
        {97, true},
        {4, false},
        {9, false},
        {25, false},
        {49, false},
        {561, false},
        {1000000007, true},
        // Either side of 32767 x 32767.
        {1073676287, true},
        {1073676289, false},
        {1073676291, false},
        {1073676299, true},
        {2147483647, true},
        {4294967291.0L, true},
        {4294967297.0L, false},
        // Strong pseudoprimes to the first 4, 5, 6, 7 and 9 prime bases.
        {3215031751.0L, false},
        {2152302898747.0L, false},
        {3474749660383.0L, false},
        {341550071728321.0L, false},
        {3825123056546413051.0_ext80, false},
        // Near 2^61, 2^63 and 2^64.
        {2305843009213693951.0_ext80, true},    // 2^61 - 1
        {4611686014132420609.0_ext80, false},   // (2^31 - 1)^2
        {9223372036854775783.0_ext80, true},    // 2^63 - 25, the largest prime below 2^63
        {9223372036854775807.0_ext80, false},   // 2^63 - 1 = 7^2 x 73 x ...
        {18446744030759878681.0_ext80, false},  // (2^32 - 5)^2
        {18446743979220271189.0_ext80, false},  // (2^32 - 5)(2^32 - 17)
        {18446744073709551557.0_ext80, true},   // 2^64 - 59, the largest prime below 2^64
        {18446744073709551615.0_ext80, false},  // 2^64 - 1
        // At and above 2^64 every value is even.
        {0x1p64L, false},
        {0x1p64L + 0x1p12L, false},
        {std::numeric_limits<Ext80>::max(), false},
        {std::numeric_limits<Ext80>::infinity(), false},
        // Not whole (the menu never passes one): no divisor divides it.
        {7.5L, true},
        {0x1p40L + 0.5L, true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPrime(c.x), c.prime) << static_cast<double>(c.x);
  });
}

// Every n of a window against the definition, stopping at the first mismatch.
void ExpectWindowMatches(uint64_t from, uint64_t to) {
  for (uint64_t n = from; n <= to; ++n) {
    bool expected = ReferencePrime(n);
    ASSERT_EQ(IsPrime(static_cast<Ext80>(n)), expected) << n;
  }
}

TEST(IsPrime, SweepsAgreeWithTheDefinition) {
  RunClean([] {
    ExpectWindowMatches(0, 100000);
    ExpectWindowMatches(1073676289 - 3000, 1073676289 + 3000);  // where the method changes
    ExpectWindowMatches((1ull << 31) - 1000, (1ull << 31) + 1000);
    ExpectWindowMatches((1ull << 32) - 1000, (1ull << 32) + 1000);
    ExpectWindowMatches((1ull << 40) - 100, (1ull << 40) + 100);
  });
}

// Products of two primes near 2^32, and the squares of primes just below
// 32767, which sit on either side of where the method changes.
TEST(IsPrime, ProductsOfPrimesAreNotPrime) {
  RunClean([] {
    std::vector<uint64_t> large, small;
    for (uint64_t n = (1ull << 32) - 400; n < (1ull << 32); ++n) {
      if (ReferencePrime(n)) large.push_back(n);
    }
    for (uint64_t n = 32700; n < 32800; ++n) {
      if (ReferencePrime(n)) small.push_back(n);
    }
    ASSERT_GE(large.size(), 10u);
    for (uint64_t p : large) {
      for (uint64_t q : large) ASSERT_FALSE(IsPrime(static_cast<Ext80>(p * q))) << p << " x " << q;
      for (uint64_t q : small) ASSERT_FALSE(IsPrime(static_cast<Ext80>(p * q))) << p << " x " << q;
    }
    for (uint64_t p : small) {
      for (uint64_t q : small) ASSERT_FALSE(IsPrime(static_cast<Ext80>(p * q))) << p << " x " << q;
    }
  });
}

}  // namespace
