#include "numeric/factorial_prime.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Factorial
// ---------------------------------------------------------------------------

Ext80 FactorialOf(int32_t n) {
  // The empty product.
  Ext80 r = 1;
  // A negative n has no factorial.
  if (n < 0) {
    RaiseInvalidOperation();
    CheckFpu(Place::FactorialNegative);
    return r;  // the answer road's stand-in
  }
  // One factor at a time, each product rounded. The product overflows
  // when 1755 is multiplied in and stays infinite, raising nothing more, so
  // the factors stop there and the flags are read once, after the last:
  // the same end as a check after every product, without the store and the
  // flag test each one would cost.
  constexpr int32_t kOverflowingFactor = 1755;
  int32_t last = n < kOverflowingFactor ? n : kOverflowingFactor;
  for (int32_t i = 2; i <= last; ++i) r = r * i;
  return Checked(r, Place::FactorialProduct);
}

// ---------------------------------------------------------------------------
// Prime test
// ---------------------------------------------------------------------------

namespace {

// 32767 x 32767. Below it trial division needs no divisor above 32766, which
// is both where it is quick and where a 16-bit counter suffices.
constexpr Ext80 kTrialLimit = 1073676289;
// From here every Ext80 has a unit in the last place of 2 or more: it is even.
constexpr Ext80 kEvenFrom = Ext80Of(1, 64);

// Trial division of a whole x below 32767 x 32767 (so no divisor above 32766
// is needed): x / d in Ext80 comes out whole exactly when d divides x, so the
// remainder in integers decides as the rounded quotient would.
// Which divisors are tried changes nothing but the time: 2 and 3, then only
// the numbers 6k - 1 and 6k + 1, which hold every other prime; in 32 bits,
// where a remainder is quick.
bool PrimeByTrialDivision(uint64_t x, uint64_t bound) {
  auto n = static_cast<uint32_t>(x);
  auto last = static_cast<uint32_t>(bound);
  for (uint32_t d : {2u, 3u}) {
    if (d <= last && n % d == 0) return false;
  }
  for (uint32_t d = 5; d <= last; d += 6) {
    if (n % d == 0 || (d + 2 <= last && n % (d + 2) == 0)) return false;
  }
  return true;
}

// a x b mod n for a and b below n.
uint64_t MultiplyMod(uint64_t a, uint64_t b, uint64_t n) {
#if defined(__x86_64__)
  // The product's high half is below n, so its quotient by n fits in 64
  // bits and one divq gives the remainder, where the 128-bit % is a call to
  // a general division.
  uint64_t low, high, quotient, remainder;
  asm("mulq %3" : "=a"(low), "=d"(high) : "a"(a), "rm"(b) : "cc");
  asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(n) : "cc");
  return remainder;
#else
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % n);
#endif
}

uint64_t PowerMod(uint64_t base, uint64_t exponent, uint64_t n) {
  uint64_t result = 1;
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = MultiplyMod(result, base, n);
    base = MultiplyMod(base, base, n);
  }
  return result;
}

// The first twelve primes: as Miller-Rabin witnesses they decide every n
// below 3.18e23, far past 2^64.
constexpr uint64_t kWitnesses[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};

// Deterministic Miller-Rabin for n above every witness.
bool PrimeByMillerRabin(uint64_t n) {
  // A witness that divides n settles it at once.
  for (uint64_t p : kWitnesses) {
    if (n % p == 0) return false;
  }
  // n - 1 = m x 2^s with m odd.
  uint64_t m = n - 1;
  int s = 0;
  for (; (m & 1) == 0; m >>= 1) ++s;
  // n is prime exactly when no witness a shows it composite: a^m is
  // 1 or some a^(m 2^j), j < s, is n - 1.
  for (uint64_t a : kWitnesses) {
    uint64_t y = PowerMod(a, m, n);
    if (y == 1 || y == n - 1) continue;
    int j = 1;
    for (; j < s; ++j) {
      y = MultiplyMod(y, y, n);
      if (y == n - 1) break;
    }
    if (j == s) return false;
  }
  return true;
}

}  // namespace

bool IsPrime(Ext80 x) {
  // Nothing below 2 is prime, negative numbers included.
  if (!(x >= 2)) return false;
  // At and above 2^64 every value is even.
  if (x >= kEvenFrom) return false;
  // A value that is not whole has no divisor (the menu never passes
  // one): no quotient x / d comes out whole.
  if (x != Truncate(x)) return true;
  // A whole number below 2^64 converts exactly.
  uint64_t n = WholeBelow2To64(x.Parts());
  // Small numbers by trial division up to the integer part of the
  // square root, as typed numbers always were; the rest by Miller-Rabin.
  if (x < kTrialLimit) return PrimeByTrialDivision(n, WholeBelow2To64(Truncate(Sqrt(x)).Parts()));
  return PrimeByMillerRabin(n);
}
