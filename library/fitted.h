// Values fitted to their prompts, for the tree's C++ callers of the library
// (the Python module, the page's WebAssembly build): the text a double, a
// float, a half, the host's long double or an exact decimal becomes at a
// function's prompt, whether it had to be rounded, and how many characters
// each prompt keeps. The C library's numerava_fitted and
// numerava_answer_values write their texts so. Link the CMake target
// numerava_answers; every call may be made from any thread at any time.
#pragma once

#include "app/fitting.h"
