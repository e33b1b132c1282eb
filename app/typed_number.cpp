#include "app/typed_number.h"

#include "numtext/number_text.h"

Ext80 TypedNumber(const ShortText& text, Place where) {
  int length = text.length;
  while (length > 0 && text.chars[length - 1] == ' ') --length;
  // The text-to-number function gives 0 for text that is not a number; only
  // the scan's error position tells a typed zero from a typing mistake. It
  // is the scan itself, so one scan gives both. Scanned where it is, not
  // copied (its 256 bytes, for every number).
  int16_t position = 0;
  Ext80 value = ParseNumberText(text.chars.data(), length, position);
  // On the answer road its value, +0, is the stand-in.
  if (position != 0) RunTimeError(kErrorBadNumber, where);
  return value;
}
