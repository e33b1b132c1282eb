#include "app/typed_number.h"

#include "numtext/number_text.h"

namespace {

ParsedNumber Typed(const ShortText& text, Place where) {
  ShortText number = text;
  while (number.length > 0 && number.chars[number.length - 1] == ' ') --number.length;
  // The text-to-number function gives 0 for text that is not a number; only
  // the scan's error position tells a typed zero from a typing mistake. It
  // is the scan itself, so one scan gives both.
  ParsedNumber parsed = ParseNumberText(number);
  // On the answer road its value, +0, is the stand-in.
  if (parsed.position != 0) RunTimeError(kErrorBadNumber, where);
  return parsed;
}

}  // namespace

Ext80 TypedNumber(const ShortText& text, Place where) { return Typed(text, where).value; }
