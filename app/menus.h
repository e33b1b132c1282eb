// The menu shell: the main menu, the two function menus and the key-wait
// prompt between answers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

// One function of a menu, entry 0 to 5 for the keys A to F, as the menu runs
// it once its key is read: from the prompt at column 12 of line 16 to the
// answer, which ends where the cursor is left. The key-wait prompt after it
// is the caller's.
void RunTrigFunction(int entry);
void RunMiscFunction(int entry);

// The two function menus' pass: a cleared blue screen, "Enter Function:" and
// the entries from column 12 of line 4, then a key read into MenuKey at
// column 12 of line 16. Returns the key upper-cased.
using FunctionMenuLines = std::array<std::string_view, 9>;
uint8_t FunctionMenuKey(const FunctionMenuLines& lines);
