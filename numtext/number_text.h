// Number text: how an Ext80 or a whole number becomes the text on the screen,
// and how typed text becomes a number. All arithmetic here runs with faults
// masked (FpuQuiet) and leaves no flag raised.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/runtime.h"

// Writes the scientific text of `value` right-aligned in `width` characters at
// the cursor; the system always passes 23: " 5.00000000000000E-0001".
void WriteScientific(Ext80 value, int16_t width);
// Writes the shortest decimal text of `value` right-aligned in `width`.
void WriteWholeNumber(int32_t value, int16_t width);

// Multiplies `value` by 10^k (divides for k < 0); callers keep |k| <= 8192.
Ext80 ScaleByPowerOfTen(Ext80 value, int16_t k);

// Scans a whole line already read: leading blanks skipped, then exactly one
// decimal number. `position` is 0 on success, else the 1-based index where
// the scan stopped, with value +0.
struct ParsedNumber {
  Ext80 value = 0;
  int16_t position = 0;
};
ParsedNumber ParseNumberText(const ShortText& text);

// The next number typed at the keyboard; a bad token sets PendingIoError to
// 106 and gives +0 (the caller runs CheckIo).
Ext80 ReadNumber();
int32_t ReadWholeNumber();
