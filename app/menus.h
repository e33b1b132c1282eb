// The menu shell: the main menu, the two function menus and the key-wait
// prompt between answers.
#pragma once

#include <cstdint>

#include "console/device.h"

// The two key variables of the menu shell: the last key read at the main
// menu, and at either function menu, as delivered (not upper-cased).
extern uint8_t MainKey;
extern uint8_t MenuKey;

// Program start in its order, then the main menu; returns only in tests
// (through the device's end), with the exit code.
void RunProgram(ConsoleDevice& device);

[[noreturn]] void MainMenu();
[[noreturn]] void QuitProgram();
void TrigMenu();
void MiscMenu();
void WaitForKey();
