// Hand-picked operands and the x87's answers for them, shared by the
// portable test of the software arithmetic and by the test that checks the
// answers themselves on the x87.
#pragma once

#include <cstdint>

#include "ext80/ext80.h"
#include "ext80/soft_ext80.h"

namespace soft_cases {

// Named operands, as fields.
inline constexpr Ext80Parts kPlusZero{0, 0x0000};
// The sign is bit 15 of the second field, above the 15-bit exponent, so -0 differs from +0 in that
// bit alone.
inline constexpr Ext80Parts kMinusZero{0, 0x8000};
// The integer bit is stored, not implied: a value is significand x 2^(field - 16383 - 63). Here
// that is 2^63 x 2^(0x3FFF - 16383 - 63) = 2^63 x 2^-63 = 1.
inline constexpr Ext80Parts kOne{0x8000000000000000, 0x3FFF};
inline constexpr Ext80Parts kMinusOne{0x8000000000000000, 0xBFFF};
inline constexpr Ext80Parts kTwo{0x8000000000000000, 0x4000};
inline constexpr Ext80Parts kThree{0xC000000000000000, 0x4000};
inline constexpr Ext80Parts kHalf{0x8000000000000000, 0x3FFE};
inline constexpr Ext80Parts kMinusHalf{0x8000000000000000, 0xBFFE};
// 1 + 2^-63. Its last bit is odd, so a tie just above it rounds up, while a tie just above kOne
// rounds down to kOne.
inline constexpr Ext80Parts kOnePlusUlp{0x8000000000000001, 0x3FFF};
// 1 - 2^-64: below 1 the last bit is worth half of what it is worth from 1 up. Rounding this value
// up carries out of the significand into the exponent.
inline constexpr Ext80Parts kBelowOne{0xFFFFFFFFFFFFFFFF, 0x3FFE};
// Field 0x7FFE is the largest a finite value can have, as 0x7FFF holds the infinities and NaNs. A
// carry out of this significand therefore has nowhere to go but infinity.
inline constexpr Ext80Parts kMax{0xFFFFFFFFFFFFFFFF, 0x7FFE};
inline constexpr Ext80Parts kMinusMax{0xFFFFFFFFFFFFFFFF, 0xFFFE};
inline constexpr Ext80Parts kMinNormal{0x8000000000000000, 0x0001};
// Field 0 has the scale of field 1, not one binade less, so this plus kMinDenormal is exactly
// kMinNormal, with no gap between them.
inline constexpr Ext80Parts kMaxDenormal{0x7FFFFFFFFFFFFFFF, 0x0000};
// 2^-16445, the last bit's worth at field 0. Results near it round to whole multiples of it: half
// of it ties to even zero, and half of kThreeMinDenormals, 1.5 of it, ties to 2.
inline constexpr Ext80Parts kMinDenormal{0x0000000000000001, 0x0000};
inline constexpr Ext80Parts kMinusMinDenormal{0x0000000000000001, 0x8000};
inline constexpr Ext80Parts kThreeMinDenormals{0x0000000000000003, 0x0000};
// An infinity needs the integer bit and no other. With that bit clear the same field is
// kPseudoInfinity, and with a lower bit set as well it is a NaN.
inline constexpr Ext80Parts kInfinity{0x8000000000000000, 0x7FFF};
inline constexpr Ext80Parts kMinusInfinity{0x8000000000000000, 0xFFFF};
// The negative quiet NaN with no payload: the answer when an invalid operation has no NaN to pass
// on, and whenever an operand's encoding is unsupported.
inline constexpr Ext80Parts kDefaultNaN{0xC000000000000000, 0xFFFF};
// Bit 62 set makes a NaN quiet. The low digits are a payload that shows which operand's NaN
// reached the result.
inline constexpr Ext80Parts kQuietNaN{0xC000000000000123, 0x7FFF};
// Differs from kQuietNaN in both sign and payload, so a result that mixed one NaN's sign with the
// other's significand would match neither.
inline constexpr Ext80Parts kQuietNaNBigger{0xC000000000000456, 0xFFFF};
// Bit 62 is clear, so the NaN signals. The payload must stay nonzero, since without it these
// fields would be kInfinity.
inline constexpr Ext80Parts kSignallingNaN{0x8000000000000789, 0x7FFF};
// Quieting sets bit 62 and leaves the sign and the payload as they were.
inline constexpr Ext80Parts kSignallingNaNQuieted{0xC000000000000789, 0x7FFF};
// Exponent 0x403E - 16383 = 63. This is the first positive value too large for an int64_t, while
// its negative, below, still fits.
inline constexpr Ext80Parts kTwoTo63{0x8000000000000000, 0x403E};
inline constexpr Ext80Parts kMinusTwoTo63{0x8000000000000000, 0xC03E};
// At exponent 62 the last bit is worth 1/2, so (2^64 - 1) / 2 = 2^63 - 1/2. It truncates to
// INT64_MAX but rounds, as a tie to even, to 2^63.
inline constexpr Ext80Parts kTwoTo63MinusHalf{0xFFFFFFFFFFFFFFFF, 0x403D};
// At exponent 63 the last bit is worth 1, so there is no fraction to drop: truncation must give
// back these same bits.
inline constexpr Ext80Parts kTwoTo64MinusOne{0xFFFFFFFFFFFFFFFF, 0x403E};
inline constexpr Ext80Parts kTwoPointFive{0xA000000000000000, 0x4000};
inline constexpr Ext80Parts kMinusOnePointFive{0xC000000000000000, 0xBFFF};
inline constexpr Ext80Parts kSixteen{0x8000000000000000, 0x4003};
inline constexpr Ext80Parts kFour{0x8000000000000000, 0x4001};
// Encodings the type never makes, but the x87 takes as operands.
inline constexpr Ext80Parts kUnnormalOne{0x0000000000000001, 0x3FFF};  // 2^-63 written at 1's field
// Worked out as a number this would be 1/2, but the integer bit is clear under a nonzero field.
// The cases expect an invalid operation, not the arithmetic answer for 1/2.
inline constexpr Ext80Parts kUnnormalHalf{0x4000000000000000, 0x3FFF};
// A zero significand is zero only at field 0. Code that tests the significand alone would take
// this for a zero and miss the invalid operation.
inline constexpr Ext80Parts kPseudoZero{0, 0x3FFF};
inline constexpr Ext80Parts kPseudoInfinity{0, 0x7FFF};
// The integer bit is clear, so this counts as unsupported and not as a NaN: its payload is never
// passed on, and it gives kDefaultNaN even beside a quiet NaN.
inline constexpr Ext80Parts kPseudoNaN{0x4000000000000001, 0x7FFF};
inline constexpr Ext80Parts kPseudoDenormal{0x8000000000000001, 0x0000};  // = the normal one at field 1
inline constexpr Ext80Parts kPseudoDenormalAsNormal{0x8000000000000001, 0x0001};
inline constexpr Ext80Parts kPseudoMinNormal{0x8000000000000000, 0x8000};  // -min normal, as a pseudo-denormal

// Operands are taken in the order a, then b, which matters for Subtract and Divide.
enum class Op { Add, Subtract, Multiply, Divide };

// Results are held as fields because the cases depend on what comparing values would lose: the
// sign of a zero, and a NaN's sign and payload.
struct BinaryCase {
  const char* what;
  Op op;
  Ext80Parts a, b, result;
  // The flags expected, of invalid, division by zero and overflow. Rounding and underflow are not
  // noted here: 1 / 3 and min denormal / 16 both have 0.
  unsigned flags;
};

inline constexpr unsigned kI = kFlagInvalid, kZ = kFlagDivisionByZero, kO = kFlagOverflow;

// Rounding is to nearest, ties to even: 2^-64 is half an ulp of 1, so 1 + 2^-64 stays 1, while 1 +
// 2^-63 + 2^-64 goes up to 1 + 2^-62. With NaNs, an unsupported operand comes first and gives the
// default NaN; then a quiet NaN beats a signalling one, the larger significand wins, and equal
// significands take the positive one. A signalling operand raises invalid even when the other NaN
// is returned. A NaN or infinity divided by zero raises nothing; a finite nonzero value does.
inline constexpr BinaryCase kBinaryCases[] = {
    {"1 + 2", Op::Add, kOne, kTwo, kThree, 0},
    {"x - x is +0", Op::Subtract, kThree, kThree, kPlusZero, 0},
    {"-x + x is +0", Op::Add, kMinusOne, kOne, kPlusZero, 0},
    {"-0 + -0 is -0", Op::Add, kMinusZero, kMinusZero, kMinusZero, 0},
    {"-0 - +0 is -0", Op::Subtract, kMinusZero, kPlusZero, kMinusZero, 0},
    {"+0 + -0 is +0", Op::Add, kPlusZero, kMinusZero, kPlusZero, 0},
    {"tie to even, down: 1 + 2^-64", Op::Add, kOne, {0x8000000000000000, 0x3FBF}, kOne, 0},
    {"tie to even, up", Op::Add, kOnePlusUlp, {0x8000000000000000, 0x3FBF}, {0x8000000000000002, 0x3FFF}, 0},
    {"carry out of the significand", Op::Add, kBelowOne, {0x8000000000000000, 0x3FBE}, kOne, 0},
    {"1 - (1 - 2^-64) cancels", Op::Subtract, kOne, kBelowOne, {0x8000000000000000, 0x3FBF}, 0},
    {"max + max overflows", Op::Add, kMax, kMax, kInfinity, kO},
    {"-max - max overflows", Op::Subtract, kMinusMax, kMax, kMinusInfinity, kO},
    {"denormal + denormal crosses into normal", Op::Add, kMaxDenormal, kMinDenormal, kMinNormal, 0},
    {"min normal - min denormal", Op::Subtract, kMinNormal, kMinDenormal, kMaxDenormal, 0},
    {"inf - inf", Op::Subtract, kInfinity, kInfinity, kDefaultNaN, kI},
    {"inf + -inf", Op::Add, kInfinity, kMinusInfinity, kDefaultNaN, kI},
    {"inf + inf", Op::Add, kInfinity, kInfinity, kInfinity, 0},
    {"NaN + 1", Op::Add, kQuietNaN, kOne, kQuietNaN, 0},
    {"1 - NaN keeps the NaN's sign", Op::Subtract, kOne, kQuietNaNBigger, kQuietNaNBigger, 0},
    {"larger significand wins", Op::Add, kQuietNaN, kQuietNaNBigger, kQuietNaNBigger, 0},
    {"equal significands: positive wins", Op::Add, {0xC000000000000123, 0xFFFF}, kQuietNaN, kQuietNaN, 0},
    {"quiet beats signalling", Op::Add, kSignallingNaN, kQuietNaN, kQuietNaN, kI},
    {"signalling is quieted", Op::Add, kOne, kSignallingNaN, kSignallingNaNQuieted, kI},

    {"3 x 0.5", Op::Multiply, kThree, kHalf, {0xC000000000000000, 0x3FFF}, 0},
    {"(2 - 2^-63)^2 rounds to 4 - 2^-61",
     Op::Multiply,
     {0xFFFFFFFFFFFFFFFF, 0x3FFF},
     {0xFFFFFFFFFFFFFFFF, 0x3FFF},
     {0xFFFFFFFFFFFFFFFE, 0x4000},
     0},
    {"0 x inf", Op::Multiply, kPlusZero, kInfinity, kDefaultNaN, kI},
    {"-inf x 0", Op::Multiply, kMinusInfinity, kMinusZero, kDefaultNaN, kI},
    {"-0 x 3 is -0", Op::Multiply, kMinusZero, kThree, kMinusZero, 0},
    {"max x 2 overflows", Op::Multiply, kMax, kTwo, kInfinity, kO},
    {"min normal x 0.5 is denormal", Op::Multiply, kMinNormal, kHalf, {0x4000000000000000, 0x0000}, 0},
    {"min denormal x 0.5: tie to even zero", Op::Multiply, kMinDenormal, kHalf, kPlusZero, 0},
    {"3 min denormals x 0.5: tie to even 2", Op::Multiply, kThreeMinDenormals, kHalf, {2, 0x0000}, 0},
    {"-min denormal x 0.5 is -0", Op::Multiply, kMinusMinDenormal, kHalf, kMinusZero, 0},
    {"min denormal x 2^64 is normal",
     Op::Multiply,
     kMinDenormal,
     {0x8000000000000000, 0x403F},
     {0x8000000000000000, 0x0002},
     0},
    {"NaN x 0 raises nothing", Op::Multiply, kQuietNaN, kPlusZero, kQuietNaN, 0},

    {"1 / 3", Op::Divide, kOne, kThree, {0xAAAAAAAAAAAAAAAB, 0x3FFD}, 0},
    {"1 / 0", Op::Divide, kOne, kPlusZero, kInfinity, kZ},
    {"-1 / 0", Op::Divide, kMinusOne, kPlusZero, kMinusInfinity, kZ},
    {"denormal / -0", Op::Divide, kMinDenormal, kMinusZero, kMinusInfinity, kZ},
    {"0 / 0", Op::Divide, kPlusZero, kMinusZero, kDefaultNaN, kI},
    {"inf / inf", Op::Divide, kInfinity, kMinusInfinity, kDefaultNaN, kI},
    {"inf / 0 raises nothing", Op::Divide, kInfinity, kPlusZero, kInfinity, 0},
    {"1 / -inf is -0", Op::Divide, kOne, kMinusInfinity, kMinusZero, 0},
    {"NaN / 0 raises nothing", Op::Divide, kQuietNaN, kPlusZero, kQuietNaN, 0},
    {"max / 0.5 overflows", Op::Divide, kMax, kHalf, kInfinity, kO},
    {"min normal / 2^64: rounds once",
     Op::Divide,
     {0xC000000000000000, 0x0001},
     {0x8000000000000000, 0x403F},
     {0x0000000000000001, 0x0000},
     0},
    {"min denormal / 16 underflows to 0", Op::Divide, kMinDenormal, kSixteen, kPlusZero, 0},

    {"1 / unnormal: invalid, no trap", Op::Divide, kOne, kUnnormalOne, kDefaultNaN, kI},
    {"unnormal / 3", Op::Divide, kUnnormalHalf, kThree, kDefaultNaN, kI},
    {"pseudo-zero x 0", Op::Multiply, kPseudoZero, kPlusZero, kDefaultNaN, kI},
    {"pseudo-infinity + 1", Op::Add, kPseudoInfinity, kOne, kDefaultNaN, kI},
    {"pseudo-infinity x 0", Op::Multiply, kPseudoInfinity, kPlusZero, kDefaultNaN, kI},
    {"quiet NaN + pseudo-NaN: the unsupported operand wins", Op::Add, kQuietNaN, kPseudoNaN, kDefaultNaN, kI},
    {"signalling NaN - unnormal", Op::Subtract, kSignallingNaN, kUnnormalHalf, kDefaultNaN, kI},
    {"pseudo-denormal + 0 comes out normal", Op::Add, kPseudoDenormal, kPlusZero, kPseudoDenormalAsNormal, 0},
    {"-0 - pseudo-denormal", Op::Subtract, kMinusZero, kPseudoMinNormal, kMinNormal, 0},
    {"pseudo-denormal x 1", Op::Multiply, kPseudoDenormal, kOne, kPseudoDenormalAsNormal, 0},
    {"pseudo-denormal / 2 is a denormal", Op::Divide, kPseudoMinNormal, kTwo, {0x4000000000000000, 0x8000}, 0},
};

// Truncate goes toward zero and RoundToIntegral to nearest, ties to even. Both answer in Ext80, so
// infinities and values past int64_t's range are ordinary inputs, unlike in IntegerCase.
enum class UnaryOp { SquareRoot, Truncate, RoundToIntegral };

struct UnaryCase {
  const char* what;
  UnaryOp op;
  Ext80Parts a, result;
  unsigned flags;
};

// A root halves the exponent: 2 min denormals are 2^-16444, whose root 2^-8222 has field 0x3FFF -
// 8222. The root of max is 2^8192 (1 - 2^-65 - 2^-131 - ...), a hair below the midpoint between
// 2^8192 and the value before it, so it rounds down and stays all ones. A result of zero keeps the
// operand's sign: -0.5 gives -0 by either rounding.
inline constexpr UnaryCase kUnaryCases[] = {
    {"sqrt 4", UnaryOp::SquareRoot, kFour, kTwo, 0},
    {"sqrt 2", UnaryOp::SquareRoot, kTwo, {0xB504F333F9DE6484, 0x3FFF}, 0},
    {"sqrt -0 is -0", UnaryOp::SquareRoot, kMinusZero, kMinusZero, 0},
    {"sqrt -1", UnaryOp::SquareRoot, kMinusOne, kDefaultNaN, kI},
    {"sqrt -denormal", UnaryOp::SquareRoot, kMinusMinDenormal, kDefaultNaN, kI},
    {"sqrt -inf", UnaryOp::SquareRoot, kMinusInfinity, kDefaultNaN, kI},
    {"sqrt inf", UnaryOp::SquareRoot, kInfinity, kInfinity, 0},
    {"sqrt of 2 min denormals", UnaryOp::SquareRoot, {2, 0x0000}, {0x8000000000000000, 0x3FFF - 8222}, 0},
    {"sqrt max", UnaryOp::SquareRoot, kMax, {0xFFFFFFFFFFFFFFFF, 0x5FFE}, 0},
    {"sqrt signalling NaN", UnaryOp::SquareRoot, kSignallingNaN, kSignallingNaNQuieted, kI},

    {"trunc 2.5", UnaryOp::Truncate, kTwoPointFive, kTwo, 0},
    {"trunc -0.5 is -0", UnaryOp::Truncate, kMinusHalf, kMinusZero, 0},
    {"trunc 2^64 - 1", UnaryOp::Truncate, kTwoTo64MinusOne, kTwoTo64MinusOne, 0},
    {"trunc 2^63 - 1/2", UnaryOp::Truncate, kTwoTo63MinusHalf, {0xFFFFFFFFFFFFFFFE, 0x403D}, 0},
    {"trunc -inf", UnaryOp::Truncate, kMinusInfinity, kMinusInfinity, 0},
    {"trunc signalling NaN", UnaryOp::Truncate, kSignallingNaN, kSignallingNaNQuieted, kI},
    {"trunc denormal", UnaryOp::Truncate, kMinusMinDenormal, kMinusZero, 0},

    {"round 2.5 to even 2", UnaryOp::RoundToIntegral, kTwoPointFive, kTwo, 0},
    {"round -1.5 to even -2", UnaryOp::RoundToIntegral, kMinusOnePointFive, {0x8000000000000000, 0xC000}, 0},
    {"round 0.5 to +0", UnaryOp::RoundToIntegral, kHalf, kPlusZero, 0},
    {"round -0.5 to -0", UnaryOp::RoundToIntegral, kMinusHalf, kMinusZero, 0},
    {"round just below 1", UnaryOp::RoundToIntegral, kBelowOne, kOne, 0},
    {"round 2^63 - 1/2 carries to 2^63", UnaryOp::RoundToIntegral, kTwoTo63MinusHalf, kTwoTo63, 0},
    {"round quiet NaN", UnaryOp::RoundToIntegral, kQuietNaN, kQuietNaN, 0},

    {"sqrt unnormal: invalid, no trap", UnaryOp::SquareRoot, kUnnormalHalf, kDefaultNaN, kI},
    {"sqrt pseudo-zero", UnaryOp::SquareRoot, kPseudoZero, kDefaultNaN, kI},
    {"sqrt pseudo-infinity", UnaryOp::SquareRoot, kPseudoInfinity, kDefaultNaN, kI},
    {"sqrt pseudo-denormal", UnaryOp::SquareRoot, {0x8000000000000000, 0x0000}, {0x8000000000000000, 0x2000}, 0},
    {"trunc unnormal", UnaryOp::Truncate, kUnnormalOne, kDefaultNaN, kI},
    {"trunc pseudo-denormal", UnaryOp::Truncate, kPseudoMinNormal, kMinusZero, 0},
    {"round pseudo-NaN", UnaryOp::RoundToIntegral, kPseudoNaN, kDefaultNaN, kI},
};

// One operand converted to int64_t in two ways, toward zero and to nearest even. Each way has its
// own flags, as one can be in range where the other is not.
struct IntegerCase {
  const char* what;
  Ext80Parts a;
  int64_t truncated;
  unsigned truncatedFlags;
  int64_t rounded;
  unsigned roundedFlags;
};

// INT64_MIN is both the true answer for -2^63 and the answer for whatever cannot be converted,
// NaNs included; only the invalid flag tells them apart. The range is judged after rounding: 2^63
// - 1/2 truncates to INT64_MAX with no flag, but rounds to 2^63 and is invalid.
inline constexpr IntegerCase kIntegerCases[] = {
    {"2.5", kTwoPointFive, 2, 0, 2, 0},
    {"-1.5", kMinusOnePointFive, -1, 0, -2, 0},
    {"-0", kMinusZero, 0, 0, 0, 0},
    {"min denormal", kMinDenormal, 0, 0, 0, 0},
    {"-2^63 is in range", kMinusTwoTo63, INT64_MIN, 0, INT64_MIN, 0},
    {"2^63 is not", kTwoTo63, INT64_MIN, kI, INT64_MIN, kI},
    {"2^63 - 1/2 rounds out of range", kTwoTo63MinusHalf, INT64_MAX, 0, INT64_MIN, kI},
    {"inf", kInfinity, INT64_MIN, kI, INT64_MIN, kI},
    {"quiet NaN", kQuietNaN, INT64_MIN, kI, INT64_MIN, kI},
    {"unnormal", kUnnormalHalf, INT64_MIN, kI, INT64_MIN, kI},
    {"pseudo-zero", kPseudoZero, INT64_MIN, kI, INT64_MIN, kI},
    {"pseudo-denormal", kPseudoDenormal, 0, 0, 0, 0},
};

using soft::Order;

struct CompareCase {
  const char* what;
  Ext80Parts a, b;
  // Where a stands relative to b: Less means a < b. Unordered is an answer of its own, not a
  // failure to compare.
  Order order;
  unsigned flags;
};

// Order goes by value, not by fields: significand 2^63 at field 0 equals the same significand at
// field 1, so comparing exponent fields first would wrongly call it less. A quiet NaN is unordered
// without a flag; a signalling NaN or an unsupported encoding also raises invalid, even against a
// quiet NaN or against itself.
inline constexpr CompareCase kCompareCases[] = {
    {"1 < 2", kOne, kTwo, Order::Less, 0},
    {"-1 > -inf", kMinusOne, kMinusInfinity, Order::Greater, 0},
    {"denormals of both signs", kMinDenormal, kMinusMinDenormal, Order::Greater, 0},
    {"largest denormal < least normal", kMaxDenormal, kMinNormal, Order::Less, 0},
    {"+0 = -0", kPlusZero, kMinusZero, Order::Equal, 0},
    {"quiet NaN: unordered, no flag", kQuietNaN, kQuietNaN, Order::Unordered, 0},
    {"signalling NaN: invalid", kOne, kSignallingNaN, Order::Unordered, kI},
    {"unnormal: unordered, invalid", kOne, kUnnormalOne, Order::Unordered, kI},
    {"pseudo-zero against zero", kPseudoZero, kPlusZero, Order::Unordered, kI},
    {"pseudo-infinity against infinity", kInfinity, kPseudoInfinity, Order::Unordered, kI},
    {"pseudo-NaN against a quiet NaN: invalid", kQuietNaN, kPseudoNaN, Order::Unordered, kI},
    {"pseudo-denormal equals the least normal", kMinNormal, {0x8000000000000000, 0x0000}, Order::Equal, 0},
    {"pseudo-denormal above the largest denormal", kPseudoDenormal, kMaxDenormal, Order::Greater, 0},
    {"-pseudo-denormal below -largest denormal", kPseudoMinNormal, {0x7FFFFFFFFFFFFFFF, 0x8000}, Order::Less, 0},
};

// The comparison operators of either type: == is `equal`, < `less`, <=
// `less || equal`, and so on; != the negation of ==.
struct RelationCase {
  const char* what;
  Ext80Parts a, b;
  // At most one of these is true. All three false means unordered: then != holds, while ==, <, <=,
  // > and >= are all false.
  bool equal, less, greater;
  // One value serves all the operators, so < on a quiet NaN is expected to raise as little as ==
  // does.
  unsigned flags;
};

inline constexpr RelationCase kRelationCases[] = {
    {"1 against 2", kOne, kTwo, false, true, false, 0},
    {"2 against 1", kTwo, kOne, false, false, true, 0},
    {"+0 against -0", kPlusZero, kMinusZero, true, false, false, 0},
    {"quiet NaN against itself", kQuietNaN, kQuietNaN, false, false, false, 0},
    {"the default NaN against 1", kDefaultNaN, kOne, false, false, false, 0},
    {"1 against a quiet NaN", kOne, kQuietNaNBigger, false, false, false, 0},
    {"-inf against a quiet NaN", kMinusInfinity, kQuietNaN, false, false, false, 0},
    {"signalling NaN against 1", kSignallingNaN, kOne, false, false, false, kI},
    {"unnormal against 1", kUnnormalOne, kOne, false, false, false, kI},
    {"pseudo-infinity against itself", kPseudoInfinity, kPseudoInfinity, false, false, false, kI},
    {"pseudo-denormal against the least normal", {0x8000000000000000, 0x0000}, kMinNormal, true, false, false, 0},
};

// An operand split into its integral part, cut toward zero, and the rest. For a finite operand the
// two add up to it again, and each part has its sign, even when that part is zero.
struct SplitCase {
  const char* what;
  Ext80Parts a, whole, fraction;
  unsigned flags;
};

// An infinity's fraction is a zero of its sign, not the NaN that inf - inf would give. A NaN or an
// unsupported encoding yields the same NaN in both parts.
inline constexpr SplitCase kSplitCases[] = {
    {"-1.5", kMinusOnePointFive, kMinusOne, kMinusHalf, 0},
    {"-0.5", kMinusHalf, kMinusZero, kMinusHalf, 0},
    {"-2^63", kMinusTwoTo63, kMinusTwoTo63, kMinusZero, 0},
    {"-inf", kMinusInfinity, kMinusInfinity, kMinusZero, 0},
    {"signalling NaN", kSignallingNaN, kSignallingNaNQuieted, kSignallingNaNQuieted, kI},
    {"unnormal", kUnnormalHalf, kDefaultNaN, kDefaultNaN, kI},
    {"pseudo-infinity", kPseudoInfinity, kDefaultNaN, kDefaultNaN, kI},
    {"pseudo-denormal: the fraction comes out normal", kPseudoDenormal, kPlusZero, kPseudoDenormalAsNormal, 0},
};

// An operand times 2^n, rounded just once, when the result falls among the denormals.
struct ScaleCase {
  const char* what;
  Ext80Parts a;
  // Any int is allowed, up to INT_MAX and down to INT_MIN, so adding it to an exponent in int
  // arithmetic could overflow before the result is found to be out of range.
  int n;
  Ext80Parts result;
  unsigned flags;
};

// 3 x 2^-16446 is 1.5 min denormals, a tie that goes to even 2, while 2^-16446 is half of one and
// goes to zero. Upward, 2^16384 is the first power of two past the range, so it becomes infinity
// with the overflow flag; shrinking to zero raises none. INT_MIN is written as -2147483647 - 1
// because 2147483648 does not fit an int.
inline constexpr ScaleCase kScaleCases[] = {
    {"1.5 min denormals: a tie, to even", kThree, -16446, {2, 0x0000}, 0},
    {"half the least denormal: to even, zero", kOne, -16446, kPlusZero, 0},
    {"min denormal up to 1", kMinDenormal, 16445, kOne, 0},
    {"1 x 2^16384 overflows", kOne, 16384, kInfinity, kO},
    {"-1 x 2^INT_MAX", kMinusOne, 2147483647, kMinusInfinity, kO},
    {"max x 2^INT_MIN", kMax, -2147483647 - 1, kPlusZero, 0},
    {"-0 stays -0", kMinusZero, 5, kMinusZero, 0},
    {"unnormal", kUnnormalHalf, 1, kDefaultNaN, kI},
    {"pseudo-denormal x 2", kPseudoDenormal, 1, {0x8000000000000001, 0x0002}, 0},
};

}  // namespace soft_cases
