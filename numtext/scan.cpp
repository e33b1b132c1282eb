// Decimal scanning: a run of characters as an Ext80 or a 32-bit whole
// number, and a whole line already read as one number.
#include <cstdint>
#include <cstring>

#include "numtext/number_text.h"
#include "numtext/power_of_ten.h"

namespace {

constexpr int kExponentLimit = 4998;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Eight decimal digits at p as a number, all at once, or false when any of
// the eight bytes is not a digit.
bool EightDigits(const uint8_t* p, uint64_t& value) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  // Every byte from '0' to '9': 0x30 to 0x39 in each, without borrow or carry.
  if ((((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080) != 0) return false;
  v -= 0x3030303030303030;
  v = v * 10 + (v >> 8);  // pairs of digits
  value = ((v & 0x000000FF000000FF) * (100 + (1000000ull << 32)) +
           ((v >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32))) >> 32;
  return true;
}

// The value of a hexadecimal digit, or -1.
int HexDigit(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ScanWhole, inline here so that the exponent scan costs no call.
inline WholeScan ScanWholeRun(const uint8_t* start, int count) {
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
      // value x 10 + digit would pass 2147483647.
      if (value > 214748364 || (value == 214748364 && digit > 7)) return stop(0, true);
      value = value * 10 + digit;
    }
  }
  // Steps 3 and 4: what is left stays over; "-" negates in two's complement.
  return stop(negative ? 0u - value : value, false);
}

// Value 1 for a mantissa of more than 19 digits (the point may stand among
// them): the first 19 summed as an integer, exactly, then m = m x 10 and
// m = m + d, each rounded, for every further digit.
QuietExt80 WideMantissa(const uint8_t* p, const uint8_t* end) {
  uint64_t first = 0;
  int digits = 0;
  for (; digits < 19; ++p) {
    if (IsDigit(*p)) first = first * 10 + (*p - '0'), ++digits;
  }
  QuietExt80 m = QuietOf(first);
  for (; p < end; ++p) {
    if (!IsDigit(*p)) continue;
    m = m * QuietOf(10);
    m = m + QuietOf(static_cast<uint64_t>(*p - '0'));
  }
  return m;
}

}  // namespace

WholeScan ScanWhole(const uint8_t* start, int count) { return ScanWholeRun(start, count); }

DecimalScan ScanDecimal(const uint8_t* start, int count) {
  const uint8_t* p = start;
  const uint8_t* end = start + count;
  DecimalScan scan;  // the one result of every path, built in place
  auto stop = [&](bool failed) {
    scan.rest = p;
    scan.left = static_cast<int>(end - p);
    scan.failed = failed;
    if (failed) scan.value = 0;
  };
  if (p == end) {
    stop(true);
    return scan;
  }
  // Syntax 1: the sign.
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // Syntax 2: a mantissa of at least one digit or the point.
  if (p == end || (!IsDigit(*p) && *p != '.')) {
    stop(true);
    return scan;
  }
  // Value 1: while m is a whole number below 2^64, m x 10 and m + d are
  // exact in Ext80, so a mantissa of up to 19 digits is summed as an integer.
  const uint8_t* mantissa = p;
  uint64_t whole = 0;
  for (; p < end && IsDigit(*p); ++p) whole = whole * 10 + (*p - '0');
  int digits = static_cast<int>(p - mantissa), fractionDigits = 0;
  if (p < end && *p == '.') {
    const uint8_t* fraction = ++p;
    // Fractions are often long: eight digits at a time while they last.
    for (uint64_t eight; end - p >= 8 && EightDigits(p, eight); p += 8) whole = whole * 100000000 + eight;
    for (; p < end && IsDigit(*p); ++p) whole = whole * 10 + (*p - '0');
    fractionDigits = static_cast<int>(p - fraction);
    digits += fractionDigits;
  }
  const uint8_t* mantissaEnd = p;
  bool wide = digits > 19;  // then `whole` has wrapped
  // Syntax 3: the exponent, a whole number from -4998 to 4998.
  int exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    WholeScan whole = ScanWholeRun(p, static_cast<int>(end - p));
    p = whole.rest;
    if (whole.failed || whole.value < -kExponentLimit || whole.value > kExponentLimit) {
      stop(true);
      return scan;
    }
    exponent = whole.value;
  }
  // Value 2 and 3: the scaling by the exponent minus the fraction digits, on
  // the fields, which raises no fault flag. 0 x 10^k is 0.
  int k = exponent - fractionDigits;
  stop(false);
  QuietExt80 m = wide ? WideMantissa(mantissa, mantissaEnd) : QuietOf(whole);
  Ext80Parts value = k == 0 ? m.parts : ScaleSteps(m, k).parts;
  // Value 4: "-0" and "-." give a negative zero.
  if (negative) value = soft::Negate(value);
  // Value 5: an overflow fails the scan.
  if ((value.signAndExponent & 0x7FFF) == 0x7FFF) {
    stop(true);
    return scan;
  }
  scan.value = Ext80::FromParts(value);
  return scan;
}

ParsedNumber ParseNumberText(const ShortText& text) {
  const uint8_t* start = text.chars.data();
  const uint8_t* p = start;
  const uint8_t* end = start + text.length;
  // Step 1: blanks, code 32 only.
  while (p < end && *p == ' ') ++p;
  // Steps 2 to 4: one number and nothing after it.
  DecimalScan scan = ScanDecimal(p, static_cast<int>(end - p));
  ParsedNumber parsed;
  if (!scan.failed && scan.left == 0) {
    parsed.value = scan.value;
  } else {
    parsed.position = static_cast<int16_t>(scan.rest - start + 1);
  }
  return parsed;
}
