#include "app/menus.h"
#include "console/terminal_device.h"

int main() {
  RunProgram(StandardDevice());
  return 0;
}
