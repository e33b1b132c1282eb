// The real terminal: on Unix the grid drawn with ECMA-48 control sequences
// and keys read in raw mode (terminal_device.cpp); on Windows the console's
// own cells and key events (windows_console_device.cpp). Either way the keys
// become PC key events and the terminal is always given back.
#pragma once

#include "console/device.h"

// The device for standard input and output; one per process.
ConsoleDevice& TerminalDevice();

// The device the program runs on: the one place that chooses it from what
// standard input and output are.
ConsoleDevice& StandardDevice();
