// Number output: the scientific form of an Ext80, the shortest form of a
// whole number, and the power-of-ten scaling behind both.
#include <bit>
#include <cstring>

#include "numtext/char_words.h"
#include "numtext/number_text.h"
#include "numtext/power_of_ten.h"

namespace {

// 10^0 to 10^18.
constexpr auto kPowers = [] {
  std::array<uint64_t, 19> powers{};
  uint64_t p = 1;
  for (uint64_t& power : powers) power = p, p *= 10;
  return powers;
}();
constexpr uint64_t kTenTo8 = kPowers[8];
constexpr uint64_t kTenTo17 = kPowers[17];
constexpr uint64_t kTenTo18 = kPowers[18];

// "00" to "99".
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The eight decimal digits of n < 10^8, leading zeros included, as the bytes
// of a word, the first digit in the lowest byte. The halves, quarters and
// eighths are split in every lane at once: a multiplication by a reciprocal
// and a shift give each lane's quotient exactly over its range (n / 100 for
// n < 10^4, n / 10 for n < 100).
uint64_t EightDigitChars(uint32_t n) {
  uint64_t v = n / 10000 | uint64_t{n % 10000} << 32;
  uint64_t hundreds = (v * 10486 >> 20) & 0x0000007F0000007F;
  v = hundreds | (v - hundreds * 100) << 16;
  uint64_t tens = (v * 103 >> 10) & 0x000F000F000F000F;
  v = tens | (v - tens * 10) << 8;
  return v + 0x3030303030303030;
}

// y rounded to a whole number, nearest, ties to even; 1 <= y < 2^64.
uint64_t WholeNearest(QuietExt80 y) { return WholeBelow2To64(soft::RoundToIntegral(y.parts).value); }

// The magnitude x (normal) scaled by 10^k and rounded to a whole number;
// beyond 10^4096, where a product or quotient by the table's largest value
// comes before the power, by the general scaling.
uint64_t ScaledMagnitude(Ext80Parts x, int k) {
  if (k > 4096 || k < -4096) [[unlikely]]
    return WholeNearest(ScaleByTable({x}, k));
  return ScaledToWhole(x, k);
}

int SetText(char* out, std::string_view special) {
  std::memcpy(out, special.data(), special.size());
  return static_cast<int>(special.size());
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
  return Ext80::FromParts(ScaleByTable({value.Parts()}, k).parts);
}

int16_t DigitsForWidth(int16_t width) {
  int digits = width - 8;
  return static_cast<int16_t>(digits < 2 ? 2 : digits > 18 ? 18 : digits);
}

namespace {

// The scientific text written at `out`, which has room for 32 characters;
// returns its length. Every stage is done on the fields, so no fault flag is
// raised.
int ScientificText(Ext80 x, int16_t digits, char* out) {
  Ext80Parts fields = x.Parts();
  bool negative = (fields.signAndExponent & kSignBit) != 0;
  int exponentField = fields.signAndExponent & kExponentField;

  // Infinities and NaNs (an all-ones exponent field). An unnormal (no
  // leading bit, which no arithmetic makes) is an invalid operand to the x87
  // and is written as a NaN too.
  bool unnormal = exponentField != 0 && (fields.significand & kIntegerBit) == 0;
  if (exponentField == kExponentField || unnormal) {
    bool infinity = !unnormal && (fields.significand << 1) == 0;
    return SetText(out, !infinity ? "NAN" : negative ? "-INF" : "INF");
  }

  // The N digits, followed by zeros to 18 digits; a zero or a denormal has
  // none, so all are "0", and E = 0.
  uint64_t shown = 0;
  int decimalExponent = 0;
  if (exponentField != 0) {
    // E from the upper 16 bits of e2 x 19728 (just below log10 2).
    int32_t e2 = exponentField - kExponentBias;
    decimalExponent = static_cast<int16_t>((e2 * 19728) >> 16);
    // Scaled into [10^17, 10^18), correcting the estimate.
    Ext80Parts magnitude = soft::Absolute(fields);
    uint64_t y;
    for (;;) {
      y = ScaledMagnitude(magnitude, 17 - decimalExponent);
      if (y >= kTenTo18) {
        // One too low: y / 10 is an Ext80 division, rounded to 64 bits, then
        // rounded to a whole number.
        y = TenthToWhole(y);
        ++decimalExponent;
      } else if (y < kTenTo17) {
        // One too high, which happens for some negative e2.
        --decimalExponent;
        continue;
      }
      break;
    }
    // A second rounding, half up, to N digits: on the digit after the Nth,
    // that is on the rest of y below 10^(18 - N) against its half. The width
    // the system uses has a constant divisor.
    if (digits < 18) {
      uint64_t unit = kPowers[18 - digits];
      uint64_t kept = digits == 15 ? y / 1000 : y / unit;
      kept += y - kept * unit >= unit / 2;
      if (kept == kPowers[digits]) {
        kept = kPowers[digits - 1];  // 10^N becomes 10^(N-1)
        ++decimalExponent;
      }
      y = kept * unit;
    }
    shown = y;
  }

  // Sign, first digit, point, N - 1 digits, E, exponent sign, four exponent
  // digits. All 18 digits are put down, eight at a time; the exponent is
  // written over those past the Nth.
  uint64_t high = shown / kTenTo8;
  uint32_t firstTwo = static_cast<uint32_t>(high / kTenTo8);  // shown / 10^16
  out[0] = negative ? '-' : ' ';
  out[1] = kDigitPairs[2 * firstTwo];
  out[2] = '.';
  out[3] = kDigitPairs[2 * firstTwo + 1];
  StoreEightChars(out + 4, EightDigitChars(static_cast<uint32_t>(high - uint64_t{firstTwo} * kTenTo8)));
  StoreEightChars(out + 12, EightDigitChars(static_cast<uint32_t>(shown - high * kTenTo8)));
  char* exponent = out + 2 + digits;
  exponent[0] = 'E';
  exponent[1] = decimalExponent < 0 ? '-' : '+';
  unsigned e = static_cast<unsigned>(decimalExponent < 0 ? -decimalExponent : decimalExponent);
  std::memcpy(exponent + 2, &kDigitPairs[2 * (e / 100)], 2);
  std::memcpy(exponent + 4, &kDigitPairs[2 * (e % 100)], 2);
  return digits + 8;
}

}  // namespace

NumberText FormatScientific(Ext80 x, int16_t digits) {
  NumberText text;
  text.length = static_cast<uint8_t>(ScientificText(x, digits, text.chars.data()));
  return text;
}

void WriteScientific(Ext80 value, int16_t width) {
  WriteRightAligned(FormatScientific(value, DigitsForWidth(width)).View(), width);
}

void AppendScientific(std::string& out, const Ext80& value, int16_t width) {
  // Written in place: a text made elsewhere and copied in would be read
  // back whole right after its pieces were stored, which stalls.
  size_t at = out.size();
  out.resize(at + NumberText{}.chars.size());
  char* text = out.data() + at;
  int length = ScientificText(value, DigitsForWidth(width), text);
  if (length < width) [[unlikely]] {
    std::memmove(text + (width - length), text, static_cast<size_t>(length));
    std::memset(text, ' ', static_cast<size_t>(width - length));
    length = width;
  }
  out.resize(at + static_cast<size_t>(length));
}

NumberText FormatWhole(int32_t value) {
  NumberText text;
  char* out = text.chars.data();
  // Unsigned, so that -2147483648 has a magnitude too.
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  // All ten digits, then those from the first that is not a leading zero.
  char all[20] = {};                    // and zeros after them
  uint32_t high = magnitude / kTenTo8;  // at most 42
  std::memcpy(all, &kDigitPairs[2 * high], 2);
  StoreEightChars(all + 2, EightDigitChars(magnitude - high * static_cast<uint32_t>(kTenTo8)));
  int count = 1;
  while (count < 10 && magnitude >= kPowers[count]) ++count;
  std::memcpy(out, all + 10 - count, 10);
  text.length = static_cast<uint8_t>(out + count - text.chars.data());
  return text;
}

void WriteWholeNumber(int32_t value, int16_t width) { WriteRightAligned(FormatWhole(value).View(), width); }
