// Number output: the scientific form of an Ext80, the shortest form of a
// whole number, and the power-of-ten scaling behind both.
#include <cstring>

#include "numtext/number_text.h"
#include "numtext/power_of_ten.h"

namespace {

constexpr uint64_t kTenTo17 = 100000000000000000;
constexpr uint64_t kTenTo18 = 1000000000000000000;

// Nine decimal digits of n < 10^9, leading zeros included.
void WriteNineDigits(uint32_t n, char* out) {
  for (int i = 8; i >= 0; --i) {
    out[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

// y rounded to a whole number, nearest, ties to even; 1 <= y < 2^64.
uint64_t WholeNearest(QuietExt80 y) { return WholeBelow2To64(soft::RoundToIntegral(y.parts).value); }

void SetText(NumberText& text, std::string_view special) {
  std::memcpy(text.chars.data(), special.data(), special.size());
  text.length = static_cast<uint8_t>(special.size());
}

void WriteRightAligned(std::string_view text, int16_t width) {
  static constexpr std::string_view kBlanks = "                                ";
  for (int pad = width - static_cast<int>(text.size()); pad > 0; pad -= kBlanks.size()) {
    WriteText(kBlanks.substr(0, static_cast<size_t>(pad) < kBlanks.size() ? pad : kBlanks.size()));
  }
  WriteText(text);
}

}  // namespace

Ext80 ScaleByPowerOfTen(Ext80 value, int16_t k) {
  if (k == 0) return value;
  return Ext80::FromParts(ScaleSteps({value.Parts()}, k).parts);
}

int16_t DigitsForWidth(int16_t width) {
  int digits = width - 8;
  return static_cast<int16_t>(digits < 2 ? 2 : digits > 18 ? 18 : digits);
}

// Every step is done on the fields, so no fault flag is raised.
NumberText FormatScientific(Ext80 x, int16_t digits) {
  NumberText text;  // the one result of every path, built in place
  Ext80Parts fields = x.Parts();
  bool negative = (fields.signAndExponent & 0x8000) != 0;
  int exponentField = fields.signAndExponent & 0x7FFF;

  // Step 1: infinities and NaNs (an all-ones exponent field). An unnormal
  // (no leading bit, which no arithmetic makes) is an invalid operand to
  // the x87 and is written as a NaN too.
  bool unnormal = exponentField != 0 && (fields.significand >> 63) == 0;
  if (exponentField == 0x7FFF || unnormal) {
    bool infinity = !unnormal && (fields.significand << 1) == 0;
    SetText(text, !infinity ? "NAN" : negative ? "-INF" : "INF");
    return text;
  }

  char d[18];       // d1 to d18
  int count = 0;    // digits in the string; a zero has none
  int decimalExponent = 0;
  // Step 2: a zero or a denormal keeps the empty digit string and E = 0.
  if (exponentField != 0) {
    // Step 3: E from the upper 16 bits of e2 x 19728 (just below log10 2).
    int32_t e2 = exponentField - 16383;
    decimalExponent = static_cast<int16_t>((e2 * 19728) >> 16);
    // Steps 4 and 5: scale into [10^17, 10^18), correcting the estimate.
    QuietExt80 magnitude{soft::Absolute(fields)};
    uint64_t y;
    for (;;) {
      y = WholeNearest(ScaleSteps(magnitude, 17 - decimalExponent));
      if (y >= kTenTo18) {
        // Step 6 comes in here: y / 10 is an Ext80 division, rounded to 64
        // bits, then rounded to a whole number.
        y = WholeNearest(QuietOf(y) / QuietOf(10));
        ++decimalExponent;
      } else if (y < kTenTo17) {
        // The estimate is one too high for some negative e2.
        --decimalExponent;
        continue;
      }
      break;
    }
    // Step 6: the 18 digits.
    WriteNineDigits(static_cast<uint32_t>(y / 1000000000), d);
    WriteNineDigits(static_cast<uint32_t>(y % 1000000000), d + 9);
    count = 18;
    // Step 7: a second rounding, half up, to N digits.
    if (digits < 18) {
      if (d[digits] >= '5') {
        int i = digits - 1;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i >= 0) {
          ++d[i];
        } else {
          d[0] = '1';  // 10^N becomes 10^(N-1)
          ++decimalExponent;
        }
      }
      count = digits;
    }
  }

  // Step 8: sign, first digit, point, N - 1 digits, E, exponent sign, four
  // exponent digits. Digits past the string's end are "0".
  char* out = text.chars.data();
  *out++ = negative ? '-' : ' ';
  for (int i = 0; i < digits; ++i) {
    *out++ = i < count ? d[i] : '0';
    if (i == 0) *out++ = '.';
  }
  *out++ = 'E';
  *out++ = decimalExponent < 0 ? '-' : '+';
  unsigned e = static_cast<unsigned>(decimalExponent < 0 ? -decimalExponent : decimalExponent);
  out[0] = static_cast<char>('0' + e / 1000);
  out[1] = static_cast<char>('0' + e / 100 % 10);
  out[2] = static_cast<char>('0' + e / 10 % 10);
  out[3] = static_cast<char>('0' + e % 10);
  text.length = static_cast<uint8_t>(out + 4 - text.chars.data());
  return text;
}

void WriteScientific(Ext80 value, int16_t width) {
  WriteRightAligned(FormatScientific(value, DigitsForWidth(width)).View(), width);
}

NumberText FormatWhole(int32_t value) {
  static constexpr uint32_t kPowers[10] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};
  NumberText text;
  char* out = text.chars.data();
  // Unsigned, so that -2147483648 has a magnitude too.
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  int i = 9;
  while (i > 0 && kPowers[i] > magnitude) --i;
  for (; i >= 0; --i) {
    char digit = '0';
    while (magnitude >= kPowers[i]) {
      magnitude -= kPowers[i];
      ++digit;
    }
    *out++ = digit;
  }
  text.length = static_cast<uint8_t>(out - text.chars.data());
  return text;
}

void WriteWholeNumber(int32_t value, int16_t width) {
  WriteRightAligned(FormatWhole(value).View(), width);
}
