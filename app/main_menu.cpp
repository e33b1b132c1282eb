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
