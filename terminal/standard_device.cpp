/*
 * Chooses drawn screens or plain text by standard output.
 */
#include "terminal/plain_text_device.h"
#include "terminal/terminal_device.h"

ConsoleDevice& StandardDevice() {
  if (OutputIsTerminal()) return TerminalDevice(true);
  // Built once; false keeps the inner device from drawing.
  static PlainTextDevice plain(TerminalDevice(false));
  return plain;
}
