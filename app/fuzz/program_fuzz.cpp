// The whole program on the scripted device with random keys: every menu,
// every function, every editing key of the line editor and the keys without
// a character code. The program must end (Quit, a run-time error, or the
// end of the keys as Ctrl+Break), never crash or hang.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/menus.h"
#include "console/testing/scripted_device.h"

namespace {

// Keys the program knows, so that random bytes reach the functions often:
// menu letters, digits and what numbers are made of, the editing keys.
constexpr uint8_t kKeys[] = {'a', 'b', 'c', 'd', 'e', 'f', 'r',  'A', 'B', 'F', '0', '1', '2', '5', '7', '9', '.',
                             '-', '+', 'e', 'E', '$', ' ', '\r', 8,   19,  27,  1,   4,   6,   3,   9,   'x', 0x82};
// Scan codes: F7 to F10, PgDn, Ins, Ctrl+F4 to Ctrl+F9, Alt+F10, Ctrl+PrtSc, cursor keys.
constexpr uint8_t kScans[] = {0x41, 0x42, 0x43, 0x44, 0x51, 0x52, 0x61, 0x62, 0x63,
                              0x64, 0x65, 0x66, 0x71, 0x72, 0x48, 0x4B, 0x4D, 0x50};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<KeyEvent> keys;
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    // Two bits choose: a known key, a known scan code, any code, or 'q'
    // rarely enough that runs get long.
    switch (b >> 6) {
      case 0:
      case 1:
        keys.push_back({kKeys[b % sizeof kKeys], 0});
        break;
      case 2:
        keys.push_back(ScanKey(kScans[b % sizeof kScans]));
        break;
      default:
        keys.push_back({static_cast<uint8_t>((b & 0x3F) == 0x3F ? 'q' : b * 7), 0});
    }
  }
  ScriptedDevice device(keys);
  int code = RunOnDevice(device, [&] { RunProgram(device); });
  if (!device.ended) std::abort();
  if (code != 0 && code != 255 && code != 106 && code != 200 && code != 205 && code != 207) std::abort();
  return 0;
}
