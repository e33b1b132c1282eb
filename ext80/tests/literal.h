// Ext80 constants for the tests, written as numbers: 0.1_ext80, 1e4000_ext80
// or 0x1.fffffffffffffffep62_ext80 is the nearest Ext80 (ties to even), the
// bits 0.1L has where long double is the x87's format. Worked out in integers
// at compile time: the same where long double is a double or quad precision,
// and no floating point in the software configuration.
#pragma once

#include <bit>
#include <cstdint>

#include "ext80/ext80.h"

namespace ext80_literal {

// A nonnegative integer of up to 512 x 32 bits: a text's digits times 5^5000.
struct Big {
  static constexpr int kWords = 512;
  uint32_t word[kWords] = {};
  int size = 0;  // words in use; word[size - 1] is nonzero

  constexpr void MultiplyAdd(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (int i = 0; i < size; ++i) {
      uint64_t t = uint64_t{word[i]} * factor + carry;
      word[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry == 0) return;
    if (size == kWords) throw "too many digits for an Ext80 literal";
    word[size++] = static_cast<uint32_t>(carry);
  }
  constexpr void MultiplyByPowerOfFive(int n) {
    for (; n >= 13; n -= 13) MultiplyAdd(1220703125, 0);  // 5^13, the most in 32 bits
    for (; n > 0; --n) MultiplyAdd(5, 0);
  }
  constexpr int Bits() const { return size == 0 ? 0 : 32 * (size - 1) + std::bit_width(word[size - 1]); }
  constexpr bool Bit(int i) const { return i >= 0 && i / 32 < size && (word[i / 32] >> (i % 32) & 1) != 0; }
  constexpr bool AnyBitBelow(int i) const {
    for (int w = 0; w < size && 32 * w < i; ++w) {
      uint32_t mask = i - 32 * w >= 32 ? ~uint32_t{0} : (uint32_t{1} << (i - 32 * w)) - 1;
      if ((word[w] & mask) != 0) return true;
    }
    return false;
  }
  constexpr void SetBit(int i) {
    word[i / 32] |= uint32_t{1} << (i % 32);
    if (size <= i / 32) size = i / 32 + 1;
  }
  constexpr Big ShiftedLeft(int n) const {
    Big r;
    if (size == 0) return r;
    if (size + n / 32 + 1 > kWords) throw "too many digits for an Ext80 literal";
    for (int i = 0; i < size; ++i) {
      uint64_t v = uint64_t{word[i]} << (n % 32);
      r.word[i + n / 32] |= static_cast<uint32_t>(v);
      r.word[i + n / 32 + 1] |= static_cast<uint32_t>(v >> 32);
    }
    r.size = size + n / 32 + 1;
    while (r.size > 0 && r.word[r.size - 1] == 0) --r.size;
    return r;
  }
  friend constexpr bool operator<(const Big& a, const Big& b) {
    if (a.size != b.size) return a.size < b.size;
    for (int i = a.size - 1; i >= 0; --i) {
      if (a.word[i] != b.word[i]) return a.word[i] < b.word[i];
    }
    return false;
  }
  constexpr void Subtract(const Big& b) {  // b <= *this
    uint32_t borrow = 0;
    for (int i = 0; i < size; ++i) {
      uint64_t t = uint64_t{word[i]} - (i < b.size ? b.word[i] : 0) - borrow;
      word[i] = static_cast<uint32_t>(t);
      borrow = static_cast<uint32_t>(t >> 63);
    }
    while (size > 0 && word[size - 1] == 0) --size;
  }
};

// n x 2^exponent, plus something below n's last bit when `inexact`, rounded
// to nearest even: 64 bits, or fewer for a denormal.
constexpr Ext80Parts Rounded(const Big& n, int exponent, bool inexact) {
  if (n.size == 0) return {};
  // The bits below the significand's last: below 64 bits, and below 2^-16445.
  int drop = n.Bits() - 64;
  if (drop < -16445 - exponent) drop = -16445 - exponent;
  uint64_t significand = 0;
  for (int i = 63; i >= 0; --i) significand = significand << 1 | (n.Bit(drop + i) ? 1 : 0);
  int scale = exponent + drop;  // of the significand's last bit
  bool half = n.Bit(drop - 1);
  bool aboveHalf = inexact || n.AnyBitBelow(drop - 1);
  if (half && (aboveHalf || (significand & 1) != 0) && ++significand == 0) {
    significand = uint64_t{1} << 63;
    ++scale;
  }
  if (significand == 0) return {};
  int field = significand >> 63 ? scale + 63 + 16383 : 0;
  if (field >= 0x7FFF) throw "too large for an Ext80";
  return {significand, static_cast<uint16_t>(field)};
}

constexpr bool IsDigit(char c, int base) {
  return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}
constexpr uint32_t DigitValue(char c) {
  return c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
}

// The text of a C++ numeric literal without its suffix: decimal with an
// optional e exponent, or hexadecimal with an optional p exponent.
constexpr Ext80Parts Parse(const char* text) {
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  Big digits;
  int fractionDigits = 0;
  bool point = false;
  for (; IsDigit(*text, base) || *text == '.' || *text == '\''; ++text) {
    if (*text == '.') {
      point = true;
    } else if (*text != '\'') {
      digits.MultiplyAdd(static_cast<uint32_t>(base), DigitValue(*text));
      fractionDigits += point;
    }
  }
  int exponent = 0;
  if ((*text | 0x20) == (base == 16 ? 'p' : 'e')) {
    bool negative = *++text == '-';
    if (*text == '-' || *text == '+') ++text;
    for (; *text >= '0' && *text <= '9'; ++text) {
      exponent = exponent * 10 + (*text - '0');
      if (exponent > 100000) throw "exponent out of range for an Ext80 literal";
    }
    if (negative) exponent = -exponent;
  }
  if (*text != '\0') throw "not a numeric literal";
  if (base == 16) return Rounded(digits, exponent - 4 * fractionDigits, false);

  // digits x 10^power = digits x 5^power x 2^power.
  int power = exponent - fractionDigits;
  if (digits.size == 0) return {};
  if (power > 5000) throw "too large for an Ext80";
  if (power >= 0) {
    digits.MultiplyByPowerOfFive(power);
    return Rounded(digits, power, false);
  }
  // Below 10^-4951, under half the smallest denormal (digits < 10^(bits / 3 + 1)).
  if (power + digits.Bits() / 3 + 1 < -4951) return {};
  // digits / 5^-power, by long division to at least 66 quotient bits.
  Big divisor;
  divisor.SetBit(0);
  divisor.MultiplyByPowerOfFive(-power);
  int shift = divisor.Bits() - digits.Bits() + 66;
  if (shift < 0) shift = 0;
  Big remainder = digits.ShiftedLeft(shift);
  Big quotient;
  for (int i = remainder.Bits() - divisor.Bits(); i >= 0; --i) {
    Big step = divisor.ShiftedLeft(i);
    if (!(remainder < step)) {
      remainder.Subtract(step);
      quotient.SetBit(i);
    }
  }
  return Rounded(quotient, power - shift, remainder.size != 0);
}

}  // namespace ext80_literal

consteval Ext80 operator""_ext80(const char* text) { return Ext80::FromParts(ext80_literal::Parse(text)); }
