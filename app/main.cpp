#include "app/arguments.h"
#include "app/menus.h"
#include "terminal/terminal_device.h"

int main(int argc, char** argv) {
  HandleArguments(argc, argv);
  RunProgram(StandardDevice());
  return 0;
}
