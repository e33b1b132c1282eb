#include "app/menus.h"
#include "console/console.h"
#include "console/runtime.h"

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
    uint8_t mainKey = GetKey();
    switch (UpperCaseChar(mainKey)) {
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

void FunctionMenu(Group group) {
  for (;;) {
    // Both colours before the clearing: the key-wait prompt may have left blink on.
    SetBackColor(1);
    SetTextColor(15);
    ClearScreen();
    MoveCursor(12, 4);
    WriteLine("Enter Function:");
    for (const Function& function : kFunctions) {
      if (function.group == group) WriteLine(function.menuLine);
    }
    WriteLine("   R.  Return to Main Menu");
    WriteLine("   Q.  Quit");
    MoveCursor(12, 16);
    uint8_t menuKey = UpperCaseChar(GetKey());
    if (const Function* function = MenuFunction(group, menuKey)) {
      function->run(*function);
      WaitForKey();
    } else if (menuKey == 'R') {
      return;
    } else if (menuKey == 'Q') {
      QuitProgram();
    }
  }
}

void TrigMenu() { FunctionMenu(Group::Trigonometry); }

void MiscMenu() { FunctionMenu(Group::Miscellaneous); }
