#include "app/fitting.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

#include "app/answers.h"
#include "app/functions.h"
#include "ext80/parts.h"
#include "numtext/number_text.h"

namespace {

// ---------------------------------------------------------------------------
// Unsigned big integers, as many words as the widest value needs
// ---------------------------------------------------------------------------

// The widest: a binary128 denormal scaled by 10^4966 (about 16,600 bits),
// or 10^4932 against the largest value, with the digits' factors of ten.
constexpr int kWords = 560;

struct Big {
  uint32_t w[kWords];  // least significant first; only the first n are read
  int n = 0;           // no leading zero word
};

// A copy of the words in use alone: a whole Big is kilobytes.
void Assign(Big& to, const Big& from) {
  std::copy(from.w, from.w + from.n, to.w);
  to.n = from.n;
}

void Trim(Big& a) {
  while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}

void SetU64(Big& a, uint64_t v) {
  a.w[0] = static_cast<uint32_t>(v);
  a.w[1] = static_cast<uint32_t>(v >> 32);
  a.n = 2;
  Trim(a);
}

void ShiftLeft(Big& a, int bits) {
  if (a.n == 0 || bits == 0) return;
  int words = bits / 32, rest = bits % 32;
  int n = a.n + words + 1;
  a.w[n - 1] = 0;
  for (int i = a.n - 1; i >= 0; --i) {
    uint64_t v = static_cast<uint64_t>(a.w[i]) << rest;
    a.w[i + words + 1] |= static_cast<uint32_t>(v >> 32);
    a.w[i + words] = static_cast<uint32_t>(v);
  }
  std::fill(a.w, a.w + words, 0u);
  a.n = n;
  Trim(a);
}

void SetPowerOfTwo(Big& a, int k) {
  SetU64(a, 1);
  ShiftLeft(a, k);
}

void MultiplySmall(Big& a, uint32_t m) {
  uint64_t carry = 0;
  for (int i = 0; i < a.n; ++i) {
    uint64_t v = static_cast<uint64_t>(a.w[i]) * m + carry;
    a.w[i] = static_cast<uint32_t>(v);
    carry = v >> 32;
  }
  if (carry != 0) a.w[a.n++] = static_cast<uint32_t>(carry);
}

void MultiplyPowerOfTen(Big& a, int k) {
  constexpr uint32_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  for (; k >= 9; k -= 9) MultiplySmall(a, kTens[9]);
  if (k > 0) MultiplySmall(a, kTens[k]);
}

int Compare(const Big& a, const Big& b) {
  if (a.n != b.n) return a.n < b.n ? -1 : 1;
  for (int i = a.n - 1; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

// a - b, for a >= b.
void Subtract(Big& a, const Big& b) {
  int64_t borrow = 0;
  for (int i = 0; i < a.n; ++i) {
    int64_t v = static_cast<int64_t>(a.w[i]) - (i < b.n ? b.w[i] : 0) - borrow;
    borrow = v < 0;
    a.w[i] = static_cast<uint32_t>(v + (borrow << 32));
  }
  Trim(a);
}

void Add(Big& a, const Big& b) {
  uint64_t carry = 0;
  int n = std::max(a.n, b.n);
  for (int i = 0; i < n; ++i) {
    uint64_t v = (i < a.n ? a.w[i] : 0ull) + (i < b.n ? b.w[i] : 0ull) + carry;
    a.w[i] = static_cast<uint32_t>(v);
    carry = v >> 32;
  }
  a.n = n;
  if (carry != 0) a.w[a.n++] = 1;
}

int BitLength(const Big& a) { return a.n == 0 ? 0 : 32 * (a.n - 1) + std::bit_width(a.w[a.n - 1]); }

// floor(r / s) for r < 10 s, and r left as the remainder; in one 128-bit
// integer where both fit, as they do for most doubles.
int NextDigit(Big& r, const Big& s) {
#ifdef __SIZEOF_INT128__
  if (r.n <= 4 && s.n <= 4) {
    using Wide = unsigned __int128;
    Wide rw = 0, sw = 0;
    for (int i = r.n - 1; i >= 0; --i) rw = rw << 32 | r.w[i];
    for (int i = s.n - 1; i >= 0; --i) sw = sw << 32 | s.w[i];
    int d = 0;
    for (; rw >= sw; rw -= sw) ++d;
    for (int i = 0; i < 4; ++i, rw >>= 32) r.w[i] = static_cast<uint32_t>(rw);
    r.n = 4;
    Trim(r);
    return d;
  }
#endif
  int d = 0;
  while (Compare(r, s) >= 0) {
    Subtract(r, s);
    ++d;
  }
  return d;
}

// ---------------------------------------------------------------------------
// A value as decimal digits
// ---------------------------------------------------------------------------

// The most digits ever needed: one past the widest prompt, to round by.
constexpr int kMostDigits = kMostKept + 1;

// 0.d1 d2 ... dn x 10^point, d1 nonzero; `sticky` when nonzero digits
// follow the n given.
struct Digits {
  char d[kMostDigits];
  int n = 0;
  int64_t point = 0;
  bool sticky = false;
};

void DropTrailingZeros(Digits& v) {
  while (v.n > 0 && v.d[v.n - 1] == '0') --v.n;
}

// One unit added in the last digit, a carry out of the first making "1".
void AddUnit(Digits& v) {
  int i = v.n - 1;
  while (i >= 0 && v.d[i] == '9') v.d[i--] = '0';
  if (i >= 0) {
    ++v.d[i];
  } else {
    v.d[0] = '1';
    v.n = 1;
    ++v.point;
  }
  DropTrailingZeros(v);
}

// `exact` correctly rounded to `n` significant digits, ties to even.
Digits RoundedTo(const Digits& exact, int n) {
  Digits v;  // the digits in use alone are copied
  v.point = exact.point;
  v.n = std::min(n, exact.n);
  std::memcpy(v.d, exact.d, static_cast<size_t>(v.n));
  if (n >= exact.n) return v;
  char next = exact.d[n];
  bool rest = exact.sticky;
  for (int i = n + 1; i < exact.n && !rest; ++i) rest = exact.d[i] != '0';
  bool up = next > '5' || (next == '5' && (rest || (exact.d[n - 1] - '0') % 2 == 1));
  DropTrailingZeros(v);
  if (up) {
    v.n = n;
    AddUnit(v);
  }
  return v;
}

// ---------------------------------------------------------------------------
// The texts of one value
// ---------------------------------------------------------------------------

int64_t ExponentLength(int64_t e) {
  int64_t length = e < 0 ? 2 : 1;
  for (uint64_t m = e < 0 ? -static_cast<uint64_t>(e) : static_cast<uint64_t>(e); m >= 10; m /= 10) ++length;
  return length;
}

// A form of the digits: Plain with or without the leading zero of a value
// below 1, or the digits with the point after the first `point` of them and
// an exponent.
struct Form {
  enum Kind : uint8_t { Plain, PlainBare, Exponent } kind;
  int point = 0;
};

int64_t LengthOf(const Digits& v, Form form) {
  int64_t n = v.n, p = v.point;
  switch (form.kind) {
    case Form::Plain:
      return p >= n ? p : p > 0 ? n + 1 : 2 - p + n;
    case Form::PlainBare:
      return p >= n ? p : p > 0 ? n + 1 : 1 - p + n;
    case Form::Exponent:
      return n + (form.point < n ? 1 : 0) + 1 + ExponentLength(p - form.point);
  }
  return 0;
}

void Write(const Digits& v, bool negative, Form form, FittedText& out) {
  char* c = out.chars;
  if (negative) *c++ = '-';
  int64_t n = v.n, p = v.point;
  auto digits = [&](int64_t from, int64_t to) {
    std::memcpy(c, v.d + from, static_cast<size_t>(to - from));
    c += to - from;
  };
  if (form.kind != Form::Exponent) {
    if (p >= n) {
      digits(0, n);
      c = std::fill_n(c, p - n, '0');
    } else if (p > 0) {
      digits(0, p);
      *c++ = '.';
      digits(p, n);
    } else {
      if (form.kind == Form::Plain) *c++ = '0';
      *c++ = '.';
      c = std::fill_n(c, -p, '0');
      digits(0, n);
    }
  } else {
    digits(0, form.point);
    if (form.point < n) {
      *c++ = '.';
      digits(form.point, n);
    }
    *c++ = 'e';
    int64_t e = p - form.point;
    if (e < 0) *c++ = '-';
    char reversed[24];
    int k = 0;
    for (uint64_t m = e < 0 ? -static_cast<uint64_t>(e) : static_cast<uint64_t>(e); k == 0 || m > 0; m /= 10) {
      reversed[k++] = static_cast<char>('0' + m % 10);
    }
    while (k > 0) *c++ = reversed[--k];
  }
  *c = '\0';
  out.length = static_cast<int>(c - out.chars);
}

// The text of `v` in `keeps` characters, if one fits. A whole number first
// where the value is one; the usual form next (plain with its leading zero
// from 1e-4 up to 1e16, "d.ddde-X" beyond); else the shortest of all, the
// usual ones first among equals.
bool WriteFitted(const Digits& v, bool negative, int keeps, FittedText& out) {
  int64_t room = keeps - (negative ? 1 : 0);
  bool whole = v.point >= v.n;
  if (whole && v.point <= room) {
    Write(v, negative, {Form::Plain}, out);
    return true;
  }
  bool plainUsual = v.point > -4 && v.point <= 16;
  Form usual = plainUsual ? Form{Form::Plain} : Form{Form::Exponent, 1};
  if (LengthOf(v, usual) <= room) {
    Write(v, negative, usual, out);
    return true;
  }
  // Every form holds the digits, and one with an exponent two characters
  // more: forms that cannot fit are not weighed.
  if (v.n > room) return false;
  Form best{Form::PlainBare};
  int64_t shortest = LengthOf(v, best);
  if (v.n + 2 > room) {
    if (shortest > room) return false;
    Write(v, negative, best, out);
    return true;
  }
  auto consider = [&](Form form) {
    if (int64_t length = LengthOf(v, form); length < shortest) {
      shortest = length;
      best = form;
    }
  };
  consider({Form::Exponent, 1});
  consider({Form::Exponent, v.n});
  for (int q = 0; q < v.n; ++q) consider({Form::Exponent, q});
  if (shortest > room) return false;
  Write(v, negative, best, out);
  return true;
}

// The shortest text (if there is one: an endless expansion has none) when it
// fits; else the most digits of the exact value that fit, rounded.
bool Fit(const Digits* shortest, const Digits& exact, bool negative, int keeps, FittedText& out) {
  out.rounded = false;
  if (shortest != nullptr && WriteFitted(*shortest, negative, keeps, out)) return true;
  out.rounded = true;
  // With more digits than were given, rounding needs the next one: the
  // given digits at the most, as they are, when they are all there is.
  int most = std::min(keeps, exact.sticky && exact.n > 1 ? exact.n - 1 : exact.n);
  for (int n = most; n >= 1; --n) {
    if (WriteFitted(RoundedTo(exact, n), negative, keeps, out)) return true;
  }
  return false;
}

bool WriteZero(bool negative, FittedText& out) {
  std::memcpy(out.chars, negative ? "-0" : "0", negative ? 3 : 2);
  out.length = negative ? 2 : 1;
  out.rounded = false;
  return true;
}

// ---------------------------------------------------------------------------
// A binary value's digits
// ---------------------------------------------------------------------------

// f x 2^exponent, f nonzero; every value within 2^gapHigh above it or
// 2^gapLow below it reads back as it (the bounds too when `inclusive`).
struct Binary {
  bool negative = false;
  Big f;
  int exponent = 0;
  int gapHigh = 0, gapLow = 0;
  bool inclusive = false;
};

// The shortest digits that read back as the value (of two as short, the
// nearer), written into `out` when they fit: true. Else false, with its
// exact digits in `exact`, as many as `keeps` needs to be rounded. Each as
// the quotient of big integers r / s, in [1, 10) from the first digit on,
// with the half gaps in the same units.
bool ShortestOrDigits(const Binary& b, int keeps, FittedText& out, Digits& exact) {
  int low = std::min({b.exponent, b.gapLow, b.gapHigh, 0});
  Big r, s, up, down;
  Assign(r, b.f);
  ShiftLeft(r, b.exponent - low);
  SetPowerOfTwo(s, -low);
  SetPowerOfTwo(up, b.gapHigh - low);
  SetPowerOfTwo(down, b.gapLow - low);

  // The decimal exponent from the binary one, within one; then made exact.
  int log2 = BitLength(b.f) - 1 + b.exponent;
  int k = (log2 * 1233) >> 12;
  if (k >= 0) {
    MultiplyPowerOfTen(s, k);
  } else {
    MultiplyPowerOfTen(r, -k);
    MultiplyPowerOfTen(up, -k);
    MultiplyPowerOfTen(down, -k);
  }
  Big tenS;
  Assign(tenS, s);
  MultiplySmall(tenS, 10);
  while (Compare(r, tenS) >= 0) {
    MultiplySmall(s, 10);
    MultiplySmall(tenS, 10);
    ++k;
  }
  while (Compare(r, s) < 0) {
    MultiplySmall(r, 10);
    MultiplySmall(up, 10);
    MultiplySmall(down, 10);
    --k;
  }
  exact.point = k + 1;

  // Digits until the one that leaves the value within its gap.
  int n = 0;
  bool truncated = false, raised = false;
  Big sum;
  for (;;) {
    exact.d[n++] = static_cast<char>('0' + NextDigit(r, s));
    int lowSide = Compare(r, down);
    Assign(sum, r);
    Add(sum, up);
    int highSide = Compare(sum, s);
    truncated = b.inclusive ? lowSide <= 0 : lowSide < 0;
    raised = b.inclusive ? highSide >= 0 : highSide > 0;
    if (truncated || raised || n == kMostDigits) break;
    MultiplySmall(r, 10);
    MultiplySmall(up, 10);
    MultiplySmall(down, 10);
  }
  if (truncated && raised) {
    Big twice;
    Assign(twice, r);
    MultiplySmall(twice, 2);
    int c = Compare(twice, s);
    raised = c > 0 || (c == 0 && (exact.d[n - 1] - '0') % 2 == 1);
  }
  exact.n = n;
  Digits shortest = exact;
  DropTrailingZeros(shortest);
  if (raised) {
    shortest.n = n;
    AddUnit(shortest);
  }
  out.rounded = false;
  if (WriteFitted(shortest, b.negative, keeps, out)) return true;
  // The exact digits on, as far as the widest rounding needs.
  for (; n < std::min(keeps + 1, kMostDigits) && r.n > 0; ++n) {
    MultiplySmall(r, 10);
    exact.d[n] = static_cast<char>('0' + NextDigit(r, s));
  }
  exact.n = n;
  exact.sticky = r.n > 0;
  if (!exact.sticky) DropTrailingZeros(exact);  // zeros before more digits count for rounding
  return false;
}

bool FitBinary(const Binary& b, int keeps, FittedText& out) {
  Digits exact;
  return ShortestOrDigits(b, keeps, out, exact) || Fit(nullptr, exact, b.negative, keeps, out);
}

// An IEEE interchange format's fields: `fraction` bits below the hidden
// one, the exponent's bias. False for a zero.
bool FromFields(bool negative, uint64_t fieldHigh, uint64_t fieldLow, int exponentField, int fractionBits, int bias,
                Binary& b) {
  b.negative = negative;
  Big& f = b.f;
  SetU64(f, fieldHigh);
  ShiftLeft(f, 64);
  Big low;
  SetU64(low, fieldLow);
  Add(f, low);
  if (f.n == 0 && exponentField == 0) return false;
  bool boundary = f.n == 0 && exponentField > 1;  // the gap below is half the one above
  if (exponentField > 0) {
    Big hidden;
    SetPowerOfTwo(hidden, fractionBits);
    Add(f, hidden);
  }
  b.exponent = std::max(exponentField, 1) - bias - fractionBits;
  b.gapHigh = b.exponent - 1;
  b.gapLow = boundary ? b.exponent - 2 : b.exponent - 1;
  b.inclusive = (f.w[0] & 1) == 0;
  return true;
}

// ---------------------------------------------------------------------------
// The quick road of a double or a float
// ---------------------------------------------------------------------------

// to_chars' "d.ddde-X" (no sign) as Digits, trailing zeros dropped (unused
// where the quick road is not built).
[[maybe_unused]] void ReadScientific(const char* text, const char* end, Digits& v) {
  v.n = 0;
  const char* c = text;
  for (; c < end && *c != 'e'; ++c) {
    if (*c != '.') v.d[v.n++] = *c;
  }
  int exponent = 0;
  std::from_chars(c + 1 + (c[1] == '+'), end, exponent);
  v.point = exponent + 1;
  v.sticky = false;
  DropTrailingZeros(v);
}

// Whether the standard library writes binary floats (an older one, as
// some WebAssembly tool chains have, writes only integers: the exact road
// serves alone there).
template <class Float>
concept WritesFloats = requires(char* c, Float f) { std::to_chars(c, c, f, std::chars_format::scientific); };

// The shortest digits that read back as `magnitude`, by to_chars.
template <class Float>
void ShortestDigits(Float magnitude, Digits& v) {
  char text[48];
  auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  ReadScientific(text, written.ptr, v);
}

// The fitted text by to_chars' digits, many times faster than the big
// integers: its shortest digits are ShortestOrDigits' (the shortest that
// read back, of two the nearer, ties to the even digit). When they do not
// fit, they are rounded to fewer digits, the most that fit, which rounds as
// the value does unless they end in a 5 right after the ones kept: a
// midpoint between the value and its shortest digits would have no more
// digits than those and lie nearer the value, and so be its shortest digits
// itself. Roundings to as many digits as the shortest or more are those
// digits again where the value's unit is below 10^-15 of it (`fine`: a
// normal double) and the prompt keeps 15 digits or fewer. False, for the
// exact road to decide, where neither holds.
template <class Float>
bool FitQuickly(Float magnitude, bool negative, int keeps, bool fine, FittedText& out) {
  Digits v;
  ShortestDigits(magnitude, v);
  out.rounded = false;
  if (WriteFitted(v, negative, keeps, out)) return true;
  out.rounded = true;
  if (keeps >= v.n && (!fine || keeps > 15)) return false;
  for (int n = std::min(keeps, v.n - 1); n >= 1; --n) {
    if (v.d[n] == '5' && n + 1 == v.n) return false;
    if (WriteFitted(RoundedTo(v, n), negative, keeps, out)) return true;
  }
  return false;
}

template <class Float>
FitOutcome FitIeee(Float value, int keeps, FittedText& out, bool exactly = false) {
  using Bits = std::conditional_t<sizeof(Float) == 8, uint64_t, uint32_t>;
  constexpr int kFraction = std::numeric_limits<Float>::digits - 1;
  constexpr int kBias = std::numeric_limits<Float>::max_exponent - 1;
  Bits bits = BitCast<Bits>(value);
  bool negative = (bits >> (sizeof(Bits) * 8 - 1)) != 0;
  int exponentField = static_cast<int>((bits >> kFraction) & ((Bits{1} << (sizeof(Bits) * 8 - 1 - kFraction)) - 1));
  if (exponentField == 2 * kBias + 1) return FitOutcome::NotFinite;
  Binary b;
  if constexpr (WritesFloats<Float>) {
    bool fine = sizeof(Float) == sizeof(double) && exponentField != 0;
    if (!exactly && (bits << 1) != 0 && FitQuickly(negative ? -value : value, negative, keeps, fine, out)) {
      return FitOutcome::Fitted;
    }
  }
  if (!FromFields(negative, 0, bits & ((Bits{1} << kFraction) - 1), exponentField, kFraction, kBias, b)) {
    WriteZero(negative, out);
  } else {
    FitBinary(b, keeps, out);
  }
  return FitOutcome::Fitted;
}

// The host's long double, whichever of the formats it is (a template, so
// that only its own format's branch is made).
template <class Long>
FitOutcome FitLong(Long value, int keeps, FittedText& out) {
  constexpr int kDigits = std::numeric_limits<Long>::digits;
  if constexpr (kDigits == 53) {
    return FitIeee(static_cast<double>(value), keeps, out);  // the same format
  } else if constexpr (kDigits == 64) {
    // x87 extended: a 64-bit significand with its integer bit, then sign and exponent.
    unsigned char bytes[sizeof(Long)];
    std::memcpy(bytes, &value, sizeof value);
    uint64_t significand;
    uint16_t top;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&top, bytes + 8, 2);
    int exponentField = top & 0x7FFF;
    // An unnormal (a field without its integer bit) is no number to the x87.
    if (exponentField == 0x7FFF || (exponentField != 0 && (significand >> 63) == 0)) return FitOutcome::NotFinite;
    // A denormal's integer bit, set in a pseudo-denormal, counts as it stands.
    uint64_t fraction = exponentField != 0 ? significand & ~(uint64_t{1} << 63) : significand;
    Binary b;
    if (!FromFields(top >> 15, 0, fraction, exponentField, 63, 16383, b)) {
      WriteZero(top >> 15, out);
    } else {
      FitBinary(b, keeps, out);
    }
  } else if constexpr (kDigits == 113) {
    // binary128, its two halves in the machine's byte order.
    uint64_t halves[2];
    std::memcpy(halves, &value, sizeof halves);
    uint64_t high = halves[std::endian::native == std::endian::little ? 1 : 0];
    uint64_t low = halves[std::endian::native == std::endian::little ? 0 : 1];
    int exponentField = static_cast<int>((high >> 48) & 0x7FFF);
    if (exponentField == 0x7FFF) return FitOutcome::NotFinite;
    Binary b;
    if (!FromFields(high >> 63, high & ((uint64_t{1} << 48) - 1), low, exponentField, 112, 16383, b)) {
      WriteZero(high >> 63, out);
    } else {
      FitBinary(b, keeps, out);
    }
  } else {
    // A pair of doubles, high + low: their exact sum, read back within half
    // a unit of 106 bits.
    double parts[2];
    static_assert(sizeof parts == sizeof(Long), "a long double of another format");
    std::memcpy(parts, &value, sizeof parts);
    auto fields = [](double d, Big& f, int& e) {
      uint64_t bits = BitCast<uint64_t>(d);
      int field = static_cast<int>((bits >> 52) & 0x7FF);
      SetU64(f, (bits & ((uint64_t{1} << 52) - 1)) | (field > 0 ? uint64_t{1} << 52 : 0));
      e = std::max(field, 1) - 1075;
    };
    uint64_t highBits = BitCast<uint64_t>(parts[0]);
    if (((highBits >> 52) & 0x7FF) == 0x7FF) return FitOutcome::NotFinite;
    if ((highBits << 1) == 0) {
      WriteZero(highBits >> 63, out);
      return FitOutcome::Fitted;
    }
    Binary b;
    b.negative = (highBits >> 63) != 0;
    int highExponent = 0, lowExponent = 0;
    fields(parts[0], b.f, highExponent);
    b.exponent = highExponent;
    if ((BitCast<uint64_t>(parts[1]) << 1) != 0) {
      Big low;
      fields(parts[1], low, lowExponent);
      ShiftLeft(b.f, highExponent - lowExponent);
      if ((BitCast<uint64_t>(parts[1]) >> 63) == (highBits >> 63)) {
        Add(b.f, low);
      } else {
        Subtract(b.f, low);
      }
      b.exponent = lowExponent;
    }
    b.gapHigh = b.gapLow = BitLength(b.f) + b.exponent - 107;
    FitBinary(b, keeps, out);
  }
  return FitOutcome::Fitted;
}

// ---------------------------------------------------------------------------
// A decimal's digits
// ---------------------------------------------------------------------------

bool FitDecimalTo(int keeps, bool negative, std::string_view digits, int64_t exponent, bool moreFollow,
                  FittedText& out) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return WriteZero(negative, out);
  digits.remove_prefix(first);
  Digits exact;
  exact.point = static_cast<int64_t>(digits.size()) + exponent;
  exact.n = static_cast<int>(std::min(digits.size(), static_cast<size_t>(kMostDigits)));
  std::memcpy(exact.d, digits.data(), static_cast<size_t>(exact.n));
  exact.sticky = moreFollow || digits.find_first_not_of('0', static_cast<size_t>(exact.n)) != std::string_view::npos;
  if (!exact.sticky) DropTrailingZeros(exact);
  return Fit(exact.sticky ? nullptr : &exact, exact, negative, keeps, out);
}

// The prompt's characters kept, or the outcome that refuses.
FitOutcome KeepsOf(std::string_view function, int prompt, int& keeps) {
  const Function* f = FindFunction(function);
  if (f == nullptr) return FitOutcome::UnknownFunction;
  if (prompt < 0 || prompt >= f->count) return FitOutcome::NoSuchPrompt;
  const Prompt& p = f->prompts[static_cast<size_t>(prompt)];
  switch (p.reading) {
    case Reading::Text:
      keeps = std::min(p.limit, kLineEditorLimit);
      break;
    case Reading::Number:
      keeps = kNumberTokenKeep;
      break;
    case Reading::WholeNumber:
      keeps = kWholeTokenKeep;
      break;
  }
  return FitOutcome::Fitted;
}

}  // namespace

static_assert(kNumberTokenKeep <= kMostKept && kWholeTokenKeep <= kMostKept && kLineEditorLimit == kMostKept,
              "every prompt keeps at most kMostKept characters");

int PromptKeeps(std::string_view function, int prompt) {
  int keeps = -1;
  return KeepsOf(function, prompt, keeps) == FitOutcome::Fitted ? keeps : -1;
}

FitOutcome FitDouble(std::string_view function, int prompt, double value, FittedText& out) {
  int keeps = 0;
  if (FitOutcome o = KeepsOf(function, prompt, keeps); o != FitOutcome::Fitted) return o;
  return FitIeee(value, keeps, out);
}

FitOutcome FitDoubleExactly(std::string_view function, int prompt, double value, FittedText& out) {
  int keeps = 0;
  if (FitOutcome o = KeepsOf(function, prompt, keeps); o != FitOutcome::Fitted) return o;
  return FitIeee(value, keeps, out, true);
}

FitOutcome FitFloatExactly(std::string_view function, int prompt, float value, FittedText& out) {
  int keeps = 0;
  if (FitOutcome o = KeepsOf(function, prompt, keeps); o != FitOutcome::Fitted) return o;
  return FitIeee(value, keeps, out, true);
}

FitOutcome FitFloat(std::string_view function, int prompt, float value, FittedText& out) {
  int keeps = 0;
  if (FitOutcome o = KeepsOf(function, prompt, keeps); o != FitOutcome::Fitted) return o;
  return FitIeee(value, keeps, out);
}

FitOutcome FitHalf(std::string_view function, int prompt, uint16_t bits, FittedText& out) {
  int keeps = 0;
  if (FitOutcome o = KeepsOf(function, prompt, keeps); o != FitOutcome::Fitted) return o;
  int exponentField = (bits >> 10) & 0x1F;
  if (exponentField == 0x1F) return FitOutcome::NotFinite;
  Binary b;
  if (!FromFields(bits >> 15, 0, bits & 0x3FF, exponentField, 10, 15, b)) {
    WriteZero(bits >> 15, out);
  } else {
    FitBinary(b, keeps, out);
  }
  return FitOutcome::Fitted;
}

FitOutcome FitLongDouble(std::string_view function, int prompt, long double value, FittedText& out) {
  int keeps = 0;
  if (FitOutcome o = KeepsOf(function, prompt, keeps); o != FitOutcome::Fitted) return o;
  return FitLong<long double>(value, keeps, out);
}

FitOutcome FitDecimal(std::string_view function, int prompt, bool negative, std::string_view digits, int64_t exponent,
                      bool moreFollow, FittedText& out) {
  int keeps = 0;
  if (FitOutcome o = KeepsOf(function, prompt, keeps); o != FitOutcome::Fitted) return o;
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return FitOutcome::NotDigits;
  return FitDecimalTo(keeps, negative, digits, exponent, moreFollow, out) ? FitOutcome::Fitted : FitOutcome::TooWide;
}

FitOutcome FitText(std::string_view function, int prompt, std::string_view text, FittedText& out) {
  auto blank = [](char c) { return c == ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  // The mantissa's digits, without its point; the exponent after them.
  char digits[kFieldKeep];
  size_t n = 0, i = 0;
  int64_t exponent = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9' && n < sizeof digits) {
      digits[n++] = c;
      if (point) --exponent;
    } else {
      break;
    }
  }
  if (n == 0) return FitOutcome::NotDigits;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return FitOutcome::NotDigits;
    std::string_view e = text.substr(i + 1);
    bool below = !e.empty() && e[0] == '-';
    if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
    if (e.empty() || e.size() > 9 || e.find_first_not_of("0123456789") != std::string_view::npos) {
      return FitOutcome::NotDigits;
    }
    int64_t value = 0;
    for (char c : e) value = value * 10 + (c - '0');
    exponent += below ? -value : value;
  }
  return FitDecimal(function, prompt, negative, {digits, n}, exponent, false, out);
}

std::string NotFiniteRefusal(std::string_view function, int prompt, bool negative, bool nan) {
  const Function* f = FindFunction(function);
  std::string refusal;
  if (f != nullptr && prompt >= 0 && prompt < f->count) {
    refusal.append(f->name).append(": ").append(f->prompts[static_cast<size_t>(prompt)].name).append(" is ");
  }
  return refusal.append(nan ? "nan" : negative ? "-inf" : "inf").append(", not a finite number");
}
