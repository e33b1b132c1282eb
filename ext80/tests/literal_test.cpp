// The tests' _ext80 constants against the compiler's own long double
// literals, which are the x87 format here: the same bits, rounding ties,
// denormals and the ends of the range included.
#include <gtest/gtest.h>

#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE

#include "ext80/tests/literal.h"

namespace {

struct LiteralCase {
  const char* text;
  Ext80Parts ours, compilers;
};
#define LITERAL(text) \
  LiteralCase { #text, (text##_ext80).Parts(), PartsOf(text##L) }

TEST(Ext80Literal, IsTheCompilersLongDouble) {
  const LiteralCase cases[] = {
      LITERAL(0),
      LITERAL(0.0),
      LITERAL(1),
      LITERAL(0.5),
      // Decimal fractions, short and long.
      LITERAL(0.1),
      LITERAL(0.3),
      LITERAL(1.1),
      LITERAL(0.096),
      LITERAL(0.0996),
      LITERAL(1419.5655),
      LITERAL(1.5707963267948966192),
      LITERAL(9.999999999999995),
      LITERAL(3.14159265358979323846264338327950288),
      LITERAL(.25e1),
      // Whole numbers past 2^53, exact, rounded and tied (2^64 + 1 to even
      // below, 2^64 + 3 to even above), and a hair above a tie.
      LITERAL(18446744073709551557.0),
      LITERAL(15511210043330985984000000.0),
      LITERAL(18446744073709551617.0),
      LITERAL(18446744073709551619.0),
      LITERAL(123456789012345678.0),
      LITERAL(18446744073709551617.0000000000000000001),
      // The ends of the range: the largest value, large and small powers of
      // ten, denormals, and the smallest denormal reached by rounding up.
      LITERAL(1.18973149535723176502e4932),
      LITERAL(1e4932),
      LITERAL(4.2e4931),
      LITERAL(1e616),
      LITERAL(1e-40),
      LITERAL(1e-4000),
      LITERAL(1e-4940),
      LITERAL(3.7e-4951),
      LITERAL(1.9e-4951),
      // Hexadecimal: exact, then a tie to even, a tie up and just above a tie.
      LITERAL(0x1.fffffffffffffffep16383),
      LITERAL(0x1p-16445),
      LITERAL(0x800000000000B424p-63),
      LITERAL(0x1.8p0),
      LITERAL(0x1.0000000000000001p0),
      LITERAL(0x1.0000000000000003p0),
      LITERAL(0x1.00000000000000011p0),
  };
  for (const LiteralCase& c : cases) {
    EXPECT_EQ(c.ours, c.compilers) << c.text << std::hex << ": " << c.ours.signAndExponent << ":" << c.ours.significand
                                   << " against " << c.compilers.signAndExponent << ":" << c.compilers.significand;
  }
}

}  // namespace

#endif
