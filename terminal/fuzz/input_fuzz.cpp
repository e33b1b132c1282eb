// Random bytes through the key decoder, cut into reads where the data says,
// and the keys through the line editor: no crash, no hang, and the decoder
// always makes progress once the input is complete.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "terminal/key_decoder.h"
#include "console/testing/scripted_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Byte 0: bit 0 a terminal or a pipe, bit 1 the line length, the rest the
  // size of each read.
  KeyDecoder decoder{(data[0] & 1) != 0};
  int maxLength = (data[0] & 2) ? 12 : 255;
  size_t chunk = (data[0] >> 2) % 7 + 1;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<KeyEvent> keys;
  std::string pending;
  auto take = [&](bool complete) {
    while (!pending.empty()) {
      DecodedKey next = DecodeKey(decoder, pending, complete);
      if (next.used > pending.size()) std::abort();
      if (next.used == 0) {
        if (complete) std::abort();  // would wait for ever
        return;
      }
      if (next.hasKey) keys.push_back(next.key);
      pending.erase(0, next.used);
    }
  };
  for (size_t at = 0; at < input.size(); at += chunk) {
    pending.append(input.substr(at, chunk));
    take(false);
  }
  take(true);

  ScriptedDevice device(keys);
  RunOnDevice(device, [&] {
    for (;;) {
      ShortText line = ReadLine(maxLength);
      WriteText(line.View());
    }
  });
  if (!device.ended) std::abort();
  return 0;
}
