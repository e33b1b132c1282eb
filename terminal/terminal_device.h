// The real terminal: the grid drawn with ECMA-48 control sequences, keys read
// in raw mode and turned into PC key events, the terminal always given back.
#pragma once

#include "console/device.h"

// The device for standard input and output; one per process.
ConsoleDevice& TerminalDevice();

// The device the program runs on: the one place that chooses it from what
// standard input and output are.
ConsoleDevice& StandardDevice();
