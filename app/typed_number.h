// A number typed as a whole line (ReadLine) where the menus need one.
#pragma once

#include "console/console.h"
#include "console/runtime.h"

// The number in `text`, blanks before and after it ignored. A text that is
// then not one number (an empty one included) is run-time error 106 at
// `where`, as an unreadable number is at the other prompts (+0 on the answer
// road).
Ext80 TypedNumber(const ShortText& text, Place where);
