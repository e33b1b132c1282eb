// The menu shell: the main menu, the two function menus and the key-wait
// prompt between answers.
#pragma once

#include "app/functions.h"
#include "console/device.h"

// Program start in its order, then the main menu; returns only in tests
// (through the device's end), with the exit code.
void RunProgram(ConsoleDevice& device);

[[noreturn]] void MainMenu();
[[noreturn]] void QuitProgram();
// A function menu: a cleared blue screen, "Enter Function:" and the group's
// entries from column 12 of line 4, a key read at column 12 of line 16, and
// the function it opens run to its answer and the key-wait prompt; until R.
void FunctionMenu(Group group);
void TrigMenu();
void MiscMenu();
void WaitForKey();
