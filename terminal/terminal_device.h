// The devices for standard input and output. The platform's own: on Unix the
// grid drawn with ECMA-48 control sequences and keys read in raw mode
// (terminal_device.cpp); on Windows the console's own cells and key events
// (windows_console_device.cpp). Either way the keys become PC key events and
// the terminal is always given back. Where standard output is no terminal,
// the plain-text form (plain_text_device.h) shows the screens, over the same
// keys.
#pragma once

#include "console/device.h"

// The platform's device; one per process. With `drawsScreen` false it reads
// keys and writes nothing at all: standard output is then another's.
ConsoleDevice& TerminalDevice(bool drawsScreen);

// Standard output is a terminal (on Windows a console) to draw on.
bool OutputIsTerminal();

// The device the program runs on, chosen from what standard output is.
ConsoleDevice& StandardDevice();
