#include "app/menus.h"
#include "console/console.h"
#include "console/runtime.h"

uint8_t MainKey;
uint8_t MenuKey;

void MainMenu() {
  for (;;) {
    // The background goes before the clearing and the foreground after it, so
    // the very first clearing keeps the start-up foreground.
    SetBackColor(1);
    ClearScreen();
    SetTextColor(15);
    MoveCursor(18, 5);
    WriteLine("Numerava:");
    WriteLine("");
    WriteLine("     A.   Trigonometry");
    WriteLine("     B.   Miscellaneous");
    WriteLine("     Q.   Quit");
    MoveCursor(55, 17);
    MainKey = GetKey();
    switch (UpperCaseChar(MainKey)) {
      case 'A':
        TrigMenu();
        break;
      case 'B':
        MiscMenu();
        break;
      case 'Q':
        QuitProgram();
      default:
        break;
    }
  }
}

void QuitProgram() {
  SetBackColor(0);
  ClearScreen();
  EndProgram(0);
}

uint8_t FunctionMenuKey(const FunctionMenuLines& lines) {
  // Both colours before the clearing: the key-wait prompt may have left blink on.
  SetBackColor(1);
  SetTextColor(15);
  ClearScreen();
  MoveCursor(12, 4);
  for (std::string_view line : lines) WriteLine(line);
  MoveCursor(12, 16);
  MenuKey = GetKey();
  return UpperCaseChar(MenuKey);
}
