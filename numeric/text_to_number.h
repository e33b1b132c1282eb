// A line already read, as a number: +0 for anything that is not one complete
// number. Never fails, never reports.
#pragma once

#include "console/console.h"
#include "console/runtime.h"

Ext80 TextToNumber(ShortText text);
