// The web page: the program built for WebAssembly, its grid drawn by the
// page's script as text cells, its keys taken from the page's queue. A key
// wait with no key queued awaits the page (the module sleeps), so the page
// stays live. Each end of the program is shown in the page and the next key
// starts the program again.
#pragma once

#include "console/device.h"

// Runs `program` on the page's device, again after every end, for as long as
// the page is open.
[[noreturn]] void RunInPage(void (*program)(ConsoleDevice&));
