/*
 * Runs the set-up steps in order, then hands control to MainMenu.
 */
#include "app/menus.h"

#include "console/console.h"
#include "console/runtime.h"

void RunProgram(ConsoleDevice& device) {
  RunTimeStartUp();
  FloatingPointSetUp();
  ConsoleSetUp(device);
  MainMenu();
}
