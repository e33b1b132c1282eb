// Decimal scanning: a run of characters as an Ext80 or a 32-bit whole
// number, and a whole line already read as one number.
#include <cmath>

#include "numtext/number_text.h"
#include "numtext/power_of_ten.h"

namespace {

constexpr int kExponentLimit = 4998;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit, or -1.
int HexDigit(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

WholeScan ScanWhole(const uint8_t* start, int count) {
  const uint8_t* p = start;
  const uint8_t* end = start + count;
  auto stop = [&](uint32_t value, bool failed) {
    return WholeScan{failed ? 0 : static_cast<int32_t>(value), p, static_cast<int>(end - p), failed};
  };
  if (p == end) return stop(0, true);
  // Step 1: the sign.
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') {
    if (++p == end) return stop(0, true);
  }
  // Step 2: the digits, in 32 bits.
  uint32_t value = 0;
  if (*p == '$') {
    ++p;
    if (p == end || HexDigit(*p) < 0) return stop(0, true);
    for (int digit; p < end && (digit = HexDigit(*p)) >= 0; ++p) {
      if (value >> 28 != 0) return stop(0, true);  // a one bit would be shifted out
      value = value << 4 | static_cast<uint32_t>(digit);
    }
  } else {
    for (; p < end && IsDigit(*p); ++p) {
      uint32_t digit = *p - '0';
      if (value > (2147483647u - digit) / 10) return stop(0, true);
      value = value * 10 + digit;
    }
  }
  // Steps 3 and 4: what is left stays over; "-" negates in two's complement.
  return stop(negative ? 0u - value : value, false);
}

DecimalScan ScanDecimal(const uint8_t* start, int count) {
  FpuQuiet quiet;
  const uint8_t* p = start;
  const uint8_t* end = start + count;
  auto fail = [&] { return DecimalScan{0, p, static_cast<int>(end - p), true}; };
  if (p == end) return fail();
  // Syntax 1: the sign.
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // Syntax 2: a mantissa of at least one digit or the point.
  if (p == end || (!IsDigit(*p) && *p != '.')) return fail();
  // Value 1: m = m x 10, then m = m + d, each rounded, over every digit.
  // While m is a whole number below 2^64 both steps are exact in Ext80, so
  // the first digits are summed as an integer: the same m, found faster.
  uint64_t whole = 0;
  Ext80 m = 0;
  bool exact = true;
  int fractionDigits = 0;
  auto addDigit = [&](uint8_t c) {
    uint32_t d = c - '0';
    if (exact && whole <= (UINT64_MAX - 9) / 10) {
      whole = whole * 10 + d;
      return;
    }
    if (exact) m = static_cast<Ext80>(whole), exact = false;
    m = m * 10;
    m = m + d;
  };
  for (; p < end && IsDigit(*p); ++p) addDigit(*p);
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p, ++fractionDigits) addDigit(*p);
  }
  if (exact) m = static_cast<Ext80>(whole);
  // Syntax 3: the exponent, a whole number from -4998 to 4998.
  int exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    WholeScan whole = ScanWhole(p, static_cast<int>(end - p));
    p = whole.rest;
    if (whole.failed || whole.value < -kExponentLimit || whole.value > kExponentLimit) return fail();
    exponent = whole.value;
  }
  // Value 2 and 3: the scaling by exponent minus fraction digits.
  Ext80 value = ScaleByPowerOfTenMasked(m, exponent - fractionDigits);
  // Value 4: "-0" and "-." give a negative zero.
  if (negative) value = -value;
  // Value 5: an overflow fails the scan.
  if (std::isinf(value)) return fail();
  return {value, p, static_cast<int>(end - p), false};
}

ParsedNumber ParseNumberText(const ShortText& text) {
  const uint8_t* start = text.chars.data();
  const uint8_t* p = start;
  const uint8_t* end = start + text.length;
  // Step 1: blanks, code 32 only.
  while (p < end && *p == ' ') ++p;
  // Steps 2 to 4: one number and nothing after it.
  DecimalScan scan = ScanDecimal(p, static_cast<int>(end - p));
  if (!scan.failed && scan.left == 0) return {scan.value, 0};
  return {0, static_cast<int16_t>(scan.rest - start + 1)};
}
