// Decimal scanning: a run of characters as an Ext80 or a 32-bit whole
// number, and a whole line already read as one number.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "numtext/char_words.h"
#include "numtext/number_text.h"
#include "numtext/power_of_ten.h"

namespace {

constexpr int kExponentLimit = 4998;

constexpr uint64_t kEightPowers[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The eight characters from p as a word, where the run [start, end) holds
// them; near its end, the last eight of the run shifted down so that p's is
// the lowest byte and zero bytes, which are no digits, follow the end. False
// at the end, and near it when the run is shorter than eight.
bool LoadEight(const uint8_t* start, const uint8_t* p, const uint8_t* end, uint64_t& chars) {
  if (end - p >= 8) {
    chars = LoadEightChars(p);
    return true;
  }
  if (p == end || end - start < 8) return false;
  chars = LoadEightChars(end - 8);
  chars >>= 8 * (8 - (end - p));  // 1 to 7 characters left: a shift by 8 to 56
  return true;
}

// The digits at the front of a word of eight characters: how many, 0 to 8,
// and their value.
struct DigitRun {
  int count;
  uint64_t value;
};

DigitRun LeadingDigits(uint64_t chars) {
  // The top bit of the first byte that is not a digit is set: below '0' by
  // the subtraction's borrow, above '9' by the addition (or, from 0xBA on,
  // by the subtraction). The bytes before it are digits and pass neither
  // borrow nor carry on; those after it may show anything.
  uint64_t beyond = ((chars + 0x4646464646464646) | (chars - 0x3030303030303030)) & 0x8080808080808080;
  int count = beyond == 0 ? 8 : std::countr_zero(beyond) >> 3;
  if (count == 0) return {0, 0};
  // The digits to the top bytes, with zero digits in front of them.
  uint64_t v = (chars - 0x3030303030303030) << (8 * (8 - count));
  v = v * 10 + (v >> 8);  // pairs of digits
  v = ((v & 0x000000FF000000FF) * (100 + (1000000ull << 32)) +
       ((v >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32))) >>
      32;
  return {count, v};
}

// The decimal digits from p on appended to `whole` (which wraps after 19
// digits; the callers count them): where they stop.
[[gnu::always_inline]] inline const uint8_t* AddDigits(const uint8_t* start, const uint8_t* p, const uint8_t* end,
                                                       uint64_t& whole) {
  for (uint64_t chars; LoadEight(start, p, end, chars);) {
    DigitRun run = LeadingDigits(chars);
    whole = whole * kEightPowers[run.count] + run.value;
    p += run.count;
    if (run.count < 8) return p;
  }
  for (; p < end && IsDigit(*p); ++p) whole = whole * 10 + (*p - '0');
  return p;
}

// The value of a hexadecimal digit, or -1.
int HexDigit(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ScanWhole, inline here so that the exponent scan costs no call. `start`
// begins the run that holds [p, end), for reading eight characters at once.
inline WholeScan ScanWholeRun(const uint8_t* start, const uint8_t* p, const uint8_t* end) {
  auto stop = [&](uint32_t value, bool failed) {
    return WholeScan{failed ? 0 : static_cast<int32_t>(value), p, static_cast<int>(end - p), failed};
  };
  if (p == end) return stop(0, true);
  // The sign.
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') {
    if (++p == end) return stop(0, true);
  }
  // The digits, in 32 bits.
  uint32_t value = 0;
  if (*p == '$') {
    ++p;
    if (p == end || HexDigit(*p) < 0) return stop(0, true);
    for (int digit; p < end && (digit = HexDigit(*p)) >= 0; ++p) {
      if (value >> 28 != 0) return stop(0, true);  // a one bit would be shifted out
      value = value << 4 | static_cast<uint32_t>(digit);
    }
  } else {
    // Up to seven digits cannot pass the limit: all of them at once.
    uint64_t chars;
    DigitRun run{8, 0};
    if (LoadEight(start, p, end, chars)) run = LeadingDigits(chars);
    if (run.count < 8) {
      p += run.count;
      value = static_cast<uint32_t>(run.value);
    } else {
      for (; p < end && IsDigit(*p); ++p) {
        uint32_t digit = *p - '0';
        // value x 10 + digit would pass 2147483647.
        if (value > 214748364 || (value == 214748364 && digit > 7)) return stop(0, true);
        value = value * 10 + digit;
      }
    }
  }
  // What is left stays over; "-" negates in two's complement.
  return stop(negative ? 0u - value : value, false);
}

// The value of a mantissa of more than 19 digits (the point may stand among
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

// The value of a mantissa over 19 digits, or one scaled beyond 10^4096 (or
// below 10^-4096), by the general scaling: kept out of the scan's way.
[[gnu::noinline]] Ext80Parts GeneralValue(bool wide, uint64_t whole, const uint8_t* mantissa,
                                          const uint8_t* mantissaEnd, int k) {
  return ScaleByTable(wide ? WideMantissa(mantissa, mantissaEnd) : QuietOf(whole), k).parts;
}

// A scan's outcome on the fields, for ScanDecimal and ParseNumberText to
// put in their results.
struct Scanned {
  Ext80Parts value;
  const uint8_t* rest;
  bool failed;
};

// ScanDecimal over [p, end), `start` beginning the run that holds it.
[[gnu::always_inline]] inline Scanned Scan(const uint8_t* start, const uint8_t* p, const uint8_t* end) {
  auto fail = [&] { return Scanned{{}, p, true}; };
  if (p == end) return fail();
  // The sign.
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // A mantissa of at least one digit or the point.
  if (p == end || (!IsDigit(*p) && *p != '.')) return fail();
  // While m is a whole number below 2^64, m x 10 and m + d are exact in
  // Ext80, so a mantissa of up to 19 digits is summed as an integer.
  const uint8_t* mantissa = p;
  uint64_t whole = 0;
  p = AddDigits(start, p, end, whole);
  int digits = static_cast<int>(p - mantissa), fractionDigits = 0;
  if (p < end && *p == '.') {
    const uint8_t* fraction = ++p;
    p = AddDigits(start, p, end, whole);
    fractionDigits = static_cast<int>(p - fraction);
    digits += fractionDigits;
  }
  const uint8_t* mantissaEnd = p;
  bool wide = digits > 19;  // then `whole` has wrapped
  // The exponent, a whole number from -4998 to 4998.
  int exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    WholeScan scanned = ScanWholeRun(start, p + 1, end);
    p = scanned.rest;
    if (scanned.failed || scanned.value < -kExponentLimit || scanned.value > kExponentLimit) return fail();
    exponent = scanned.value;
  }
  // The mantissa scaled by the exponent minus the fraction digits, on the
  // fields, which raises no fault flag. 0 x 10^k is 0. A whole mantissa
  // scaled by at most 10^4096 stays normal and takes the narrower form.
  int k = exponent - fractionDigits;
  Ext80Parts value{};
  if (!wide && whole != 0 && k >= -4096 && k <= 4096) {
    value = ScaledWhole(whole, k);
  } else if (wide || whole != 0) {
    value = GeneralValue(wide, whole, mantissa, mantissaEnd, k);
    // An overflow fails the scan.
    if ((value.signAndExponent & kExponentField) == kExponentField) return fail();
  }
  // "-0" and "-." give a negative zero.
  if (negative) value = soft::Negate(value);
  return {value, p, false};
}

}  // namespace

WholeScan ScanWhole(const uint8_t* start, int count) { return ScanWholeRun(start, start, start + count); }

DecimalScan ScanDecimal(const uint8_t* start, int count) {
  const uint8_t* end = start + count;
  Scanned scanned = Scan(start, start, end);
  DecimalScan scan;
  scan.value = Ext80::FromParts(scanned.value);
  scan.rest = scanned.rest;
  scan.left = static_cast<int>(end - scanned.rest);
  scan.failed = scanned.failed;
  return scan;
}

// As the readers' other tokens (read_number.cpp), without the scan's
// structure in between: its value would be stored in parts and loaded back
// whole.
bool TokenNumber(const uint8_t* token, int length, Ext80& value) {
  const uint8_t* end = token + std::min(length, kNumberTokenKeep);
  Scanned scanned = Scan(token, token, end);
  bool number = !scanned.failed && scanned.rest == end;
  value = Ext80::FromParts(number ? scanned.value : Ext80Parts{});
  return number;
}

ParsedNumber ParseNumberText(const ShortText& text) { return ParseNumberText(text.chars.data(), text.length); }

Ext80 ParseNumberText(const uint8_t* start, int count, int16_t& position) {
  const uint8_t* p = start;
  const uint8_t* end = start + count;
  // Blanks, code 32 only.
  while (p < end && *p == ' ') ++p;
  // Then one number and nothing after it.
  Scanned scanned = Scan(start, p, end);
  bool number = !scanned.failed && scanned.rest == end;
  position = number ? 0 : static_cast<int16_t>(scanned.rest - start + 1);
  return Ext80::FromParts(number ? scanned.value : Ext80Parts{});
}

ParsedNumber ParseNumberText(const uint8_t* start, int count) {
  ParsedNumber parsed;
  parsed.value = ParseNumberText(start, count, parsed.position);
  return parsed;
}
