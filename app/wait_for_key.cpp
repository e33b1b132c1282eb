#include "app/menus.h"
#include "console/console.h"

void WaitForKey() {
  // A key without a character code comes as 0 and then its scan code: the 0
  // writes the prompt again and reads again, so the key is consumed whole.
  for (;;) {
    MoveCursor(25, 24);
    SetBackColor(1);
    SetTextColor(143);
    WriteText("Press any key when ready");
    if (GetKey(KeyWait::Answer) != 0) return;
  }
}
