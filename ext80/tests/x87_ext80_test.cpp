// The x87 Ext80's own truncation (frndint under chop) against the software
// one, on the operands the integer sweeps use.
#include <gtest/gtest.h>

#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE

#include <cstdio>

#include "ext80/ext80.h"
#include "ext80/tests/hard_operands.h"

namespace {

using namespace hard_operands;

TEST(X87Ext80, TruncateIsTheSoftwareTruncation) {
  Rng rng{63};
  for (int i = 0; i < 1'000'000; ++i) {
    Ext80Parts a = i % 2 ? IntegerOperand(rng) : RandomOperand(rng);
    bool signalling = (a.signAndExponent & 0x7FFF) == 0x7FFF && (a.significand << 1) != 0 &&
                      (a.significand & (uint64_t{1} << 62)) == 0;
    if (signalling) continue;  // never made; the x87 would quiet it
    Ext80Parts x87 = Truncate(X87Ext80::FromParts(a)).Parts();
    Ext80Parts software = soft::Truncate(a).value;
    ASSERT_EQ(x87, software) << std::hex << a.signAndExponent << ":" << a.significand << " gives "
                             << x87.signAndExponent << ":" << x87.significand << " against " << software.signAndExponent
                             << ":" << software.significand;
  }
}

}  // namespace

#endif
