// Number text: how an Ext80 or a whole number becomes the text on the screen,
// and how typed text becomes a number. The arithmetic is done on the fields
// by the software Ext80 operations, whatever Ext80 is, so no conversion
// raises a fault flag.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/runtime.h"

// A short text built in place, so that formatting never touches the heap.
// The longest text made here has 26 characters; what lies past `length` is
// no part of it.
struct NumberText {
  std::array<char, 32> chars{};
  uint8_t length = 0;
  std::string_view View() const { return {chars.data(), length}; }
};

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

// The answers' field: " 5.00000000000000E-0001".
constexpr int16_t kAnswerWidth = 23;

// Writes the scientific text of `value` right-aligned in `width` characters at
// the cursor; the system always passes kAnswerWidth. A text longer than the
// width is written whole.
void WriteScientific(Ext80 value, int16_t width);
// The same text, appended to `out`. The value by reference: where it was
// just stored in its parts, loading it into registers whole would stall.
void AppendScientific(std::string& out, const Ext80& value, int16_t width);
// Writes the shortest decimal text of `value` right-aligned in `width`.
void WriteWholeNumber(int32_t value, int16_t width);

// The significant digits a field of `width` characters holds: width - 8,
// kept within 2 to 18 (width 23 gives 15).
int16_t DigitsForWidth(int16_t width);

// " d.ddd...E+dddd" with `digits` (2 to 18) significant digits, "-" in place
// of the leading blank when the sign bit is set; "INF", "-INF" or "NAN".
NumberText FormatScientific(Ext80 value, int16_t digits);
// "-" for a negative value, then the digits without leading zeros.
NumberText FormatWhole(int32_t value);

// Multiplies `value` by 10^k (divides for k < 0); callers keep |k| <= 8192.
Ext80 ScaleByPowerOfTen(Ext80 value, int16_t k);

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

// The outcome of a scan over a run of characters: the value, where the scan
// stopped (the first character it did not consume) and how many characters
// are left from there. After a failure callers use 0 in place of the value.
struct DecimalScan {
  Ext80 value = 0;
  const uint8_t* rest = nullptr;
  int left = 0;
  bool failed = false;
};
struct WholeScan {
  int32_t value = 0;
  const uint8_t* rest = nullptr;
  int left = 0;
  bool failed = false;
};

// [+|-] digits [. digits] [(E|e) whole number from -4998 to 4998]; fails on an
// empty run, a sign without mantissa, a bad exponent or an Ext80 overflow.
DecimalScan ScanDecimal(const uint8_t* start, int count);
// [+|-] (decimal digits up to 2147483647 | "$" hexadecimal digits in 32 bits).
WholeScan ScanWhole(const uint8_t* start, int count);

// Scans a whole line already read: leading blanks skipped, then exactly one
// decimal number. `position` is 0 on success, else the 1-based index where
// the scan stopped, with value +0.
struct ParsedNumber {
  Ext80 value = 0;
  int16_t position = 0;
};
ParsedNumber ParseNumberText(const ShortText& text);
// The same for the first `count` characters at `start`.
ParsedNumber ParseNumberText(const uint8_t* start, int count);
// The same, the value handed back in registers and the position apart.
Ext80 ParseNumberText(const uint8_t* start, int count, int16_t& position);

// How much of a typed token the readers keep: a longer one is cut to this
// before it is scanned.
constexpr int kNumberTokenKeep = 64;
constexpr int kWholeTokenKeep = 32;

// A typed token as a number: its kept characters scanned, all of them one
// number; false, with the value 0, otherwise. The keyboard's readers below
// and the answer modes' prompts read their tokens so.
bool TokenNumber(const uint8_t* token, int length, Ext80& value);
bool TokenWholeNumber(const uint8_t* token, int length, int32_t& value);

// The next number typed at the keyboard; a bad token sets PendingIoError to
// 106 and gives +0 (the caller runs CheckIo).
Ext80 ReadNumber();
int32_t ReadWholeNumber();
