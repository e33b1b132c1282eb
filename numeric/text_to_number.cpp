#include "numeric/text_to_number.h"

#include "numtext/number_text.h"

// The parameter is the function's own copy of the caller's text; the error
// position is not wanted, since text that is not a number simply gives +0.
Ext80 TextToNumber(ShortText text) { return ParseNumberText(text).value; }
