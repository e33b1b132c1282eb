// The six-byte real: its byte layout, the rounding of Ext80ToReal6 (ties
// away from zero, the carry, flush to zero before rounding), its overflow
// limits and the round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "ext80/tests/literal.h"
#include "numeric/real6.h"
#include "numeric/tests/fault_check.h"

namespace {

// Checks the conversion between Ext80 and the six-byte Real6 in both directions. ValueOf decodes
// the bytes with its own arithmetic, so Real6ToExt80 is held against a second calculation and not
// just against its inverse. Fixed tables pin the bytes at the edges, and two random sweeps with
// fixed seeds cover the range between them. Conversions expected to succeed name kTestPlace; the
// overflow cases run under RunToEnd, which hands back the exit code and the message.
std::string Hex(Real6 r) {
  char text[24];
  const auto& b = r.bytes;
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

// The value the bytes stand for, worked out from the layout alone.
Ext80 ValueOf(Real6 r) {
  const auto& b = r.bytes;
  if (b[0] == 0) return 0;
  // The fraction is 39 bits, lowest byte first. The top bit of the last byte is the sign and must
  // be masked off, and the bytes are widened first because the shifts go up to 32.
  uint64_t fraction =
      b[1] | uint64_t{b[2]} << 8 | uint64_t{b[3]} << 16 | uint64_t{b[4]} << 24 | uint64_t{b[5] & 0x7Fu} << 32;
  // The leading 1 is not stored. For 10 the bytes 84 .. 20 give 2^37 x 2^-39 = 0.25, and 1.25 x
  // 2^(132 - 129) = 10.
  Ext80 magnitude = ScaleByPowerOfTwo(1 + ScaleByPowerOfTwo(Ext80(fraction), -39), b[0] - 129);
  return (b[5] & 0x80) ? -magnitude : magnitude;
}

TEST(Real6, TheByteTable) {
  struct {
    Ext80 value;
    const char* bytes;
  } cases[] = {
      {1.0L, "81 00 00 00 00 00"},
      {-1.0L, "81 00 00 00 00 80"},
      {0.5L, "80 00 00 00 00 00"},
      {10.0L, "84 00 00 00 00 20"},
      {100.0L, "87 00 00 00 00 48"},
      {0.1_ext80, "7D CD CC CC CC 4C"},
      {0, "00 00 00 00 00 00"},
      {1.5707963267948966192_ext80, "81 21 A2 DA 0F 49"},
      {-1.5707963267948966192_ext80, "81 21 A2 DA 0F C9"},
  };
  for (const auto& c : cases) {
    Real6 r = Ext80ToReal6(c.value, kTestPlace);
    EXPECT_EQ(Hex(r), c.bytes) << static_cast<double>(c.value);
    EXPECT_EQ(Real6ToExt80(r), ValueOf(r)) << c.bytes;
  }
  EXPECT_EQ(Ext80ToReal6(1.5707963267948966192_ext80, kTestPlace), HalfPi6);
  EXPECT_EQ(Ext80ToReal6(-1.5707963267948966192_ext80, kTestPlace), MinusHalfPi6);
}

TEST(Real6, HeldValuesAreExact) {
  // 0.1 as held: 0.100000000000022737...
  EXPECT_EQ(Real6ToExt80(Real6{{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}}), 0xCCCCCCCCCDp-43L);
  // In units of 2^-43, 0.1 is 879609302220.8 and is held as ...221, so the error is 0.2 x 2^-43.
  // The difference is taken in Ext80 before the cast.
  EXPECT_NEAR(static_cast<double>(Real6ToExt80(Ext80ToReal6(0.1_ext80, kTestPlace)) - 0.1_ext80), 2.2737e-14, 1e-18);
  EXPECT_EQ(Real6ToExt80(HalfPi6), 0xC90FDAA221p-39L);
  EXPECT_EQ(Real6ToExt80({{0x01, 0, 0, 0, 0, 0}}), 0x1p-128L);
  // The largest real: exponent 255 - 129 = 126 and a last unit of 2^(126 - 39) = 2^87, one unit
  // short of 2^127.
  EXPECT_EQ(Real6ToExt80({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}), 0x1p127L - 0x1p87L);
}

TEST(Real6, ExponentZeroIsPlusZeroWhateverTheRest) {
  for (Real6 r : {Real6{{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, Real6{{0, 0, 0, 0, 0, 0x80}}, Real6{{0, 1, 2, 3, 4, 5}}}) {
    Ext80 v = Real6ToExt80(r);
    EXPECT_EQ(v, 0) << Hex(r);
    // -0 compares equal to 0, so only the sign bit shows that a stored 0x80 was dropped.
    EXPECT_FALSE(SignBit(v)) << Hex(r);
  }
}

// The last kept bit of 1 is worth 2^-39, so 2^-40 is exactly half a unit. The first row tells the
// tie rule apart from ties to even, which would leave 1 unchanged; the third gives 2 units under
// either rule.
TEST(Real6, RoundsTiesAwayFromZeroAndCarries) {
  struct {
    const char* what;
    Ext80 value;
    const char* bytes;
  } cases[] = {
      {"1 + 2^-40, a tie", 1 + 0x1p-40L, "81 01 00 00 00 00"},
      {"-(1 + 2^-40)", -(1 + 0x1p-40L), "81 01 00 00 00 80"},
      {"1 + 3 x 2^-40, a tie above an odd last bit", 1 + 0x3p-40L, "81 02 00 00 00 00"},
      {"just below the tie", 1 + 0x1p-40_ext80 - 0x1p-63_ext80, "81 00 00 00 00 00"},
      {"bit 23 clear, bits below set", 1 + 0x1p-41_ext80 + 0x1p-63_ext80, "81 00 00 00 00 00"},
      {"2 - 2^-40 carries into the exponent", 2 - 0x1p-40L, "82 00 00 00 00 00"},
      {"-(2 - 2^-40)", -(2 - 0x1p-40L), "82 00 00 00 00 80"},
      {"2^-128", 0x1p-128L, "01 00 00 00 00 00"},
      {"just below 2^-128 would round up, but is zero", 0x1p-128_ext80 - 0x1p-192_ext80, "00 00 00 00 00 00"},
      {"1.99 x 2^-129", 1.99_ext80 * 0x1p-129L, "00 00 00 00 00 00"},
      {"-1e-40", -1e-40_ext80, "00 00 00 00 00 00"},
      {"-0", -0.0L, "00 00 00 00 00 00"},
      {"a denormal", 0x1p-16400_ext80, "00 00 00 00 00 00"},
      {"2^127 - 2^86 - 2^70, the largest", 0x1p127_ext80 - 0x1p86_ext80 - 0x1p70_ext80, "FF FF FF FF FF 7F"},
      {"its negative", -(0x1p127_ext80 - 0x1p86_ext80 - 0x1p70_ext80), "FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Ext80ToReal6(c.value, kTestPlace)), c.bytes) << c.what;
}

TEST(Real6, OverflowEndsWith205AtTheCallersPlace) {
  struct {
    const char* what;
    Ext80 value;
  } cases[] = {
      {"2^127 - 2^86, rounding carries out", 0x1p127L - 0x1p86L},
      {"-(2^127 - 2^86)", -(0x1p127L - 0x1p86L)},
      {"2^127", 0x1p127L},
      {"1e39", 1e39_ext80},
      {"the largest Ext80", 0x1.fffffffffffffffep16383_ext80},
      {"infinity", HUGE_VALL},
  };
  for (const auto& c : cases) {
    // Two places, both different from kTestPlace, show that the reported one follows the argument.
    for (Place place : {Place::TrigArgument, Place::LogResult}) {
      Ended end = RunToEnd([&] { Ext80ToReal6(c.value, place); });
      EXPECT_EQ(end.code, 205) << c.what;
      EXPECT_EQ(end.output, ErrorAt(205, place)) << c.what;
    }
  }
}

TEST(Real6, EveryNonZeroRealSurvivesTheRoundTrip) {
  std::mt19937_64 random(6);
  for (int i = 0; i < 2'000'000; ++i) {
    uint64_t bits = random();
    Real6 r;
    for (int k = 0; k < 6; ++k) r.bytes[k] = static_cast<uint8_t>(bits >> (8 * k));
    // Exponent byte 0 decodes to plus zero whatever the other bytes hold, so such a pattern could
    // not come back unchanged. Forcing it to 1 keeps the sample to non-zero reals.
    if (r.bytes[0] == 0) r.bytes[0] = 1;
    Ext80 v = Real6ToExt80(r);
    ASSERT_EQ(v, ValueOf(r)) << Hex(r);
    ASSERT_EQ(Ext80ToReal6(v, kTestPlace), r) << Hex(r);
  }
}

TEST(Real6, RoundingErrorIsAtMostHalfAUnitOfFortyBits) {
  // Against the rounding done in Ext80 arithmetic: the nearest 40-bit value,
  // ties away from zero.
  std::mt19937_64 random(40);
  std::uniform_real_distribution<double> exponent(-127, 125);  // no overflow
  for (int i = 0; i < 1'000'000; ++i) {
    // The cast drops the fraction, so e runs from -127 to 124: above the flush to zero below
    // 2^-128, and low enough that a carry reaches 2^125 at most.
    int e = static_cast<int>(exponent(random));
    Ext80 x = Ext80::FromParts({random() | uint64_t{1} << 63, static_cast<uint16_t>(16383 + e)});
    if (i & 1) x = -x;
    Ext80 unit = ScaleByPowerOfTwo(Ext80(1), e - 39);                 // one unit in the 40th bit
    Ext80 scaled = x / unit;                                          // exact: a power of two
    // Truncate cuts toward zero, so the half must carry the sign of x, which is negative for odd
    // i: -2.5 units become -3, not -2.
    Ext80 expected = Truncate(scaled + (i & 1 ? -0.5 : 0.5)) * unit;  // halves away from zero
    ASSERT_EQ(Real6ToExt80(Ext80ToReal6(x, kTestPlace)), expected) << static_cast<double>(x);
  }
}

}  // namespace
