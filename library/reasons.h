// Reasons in words for the tree's C++ callers of the library (the Python
// module's RunTimeError.reason): why a run-time error came, with the texts
// typed at the function's prompts where they make the words specific ("the
// logarithm of 0"), as the command line's second line says it after
// "numerava: FUNCTION: ". The C library's numerava_reason gives the general
// words. Link the CMake target numerava_answers; any thread, any time.
#pragma once

#include "app/reasons.h"
