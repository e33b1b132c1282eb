// The reason in words for the page's end: the menus' module's one call from
// the table of places, which the page says after a run-time error.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "console/fault_places.h"

extern "C" {

// The words for run-time error `number` at `segment`:`offset`, as a string
// that lasts until the next call, or null when that place has no such error.
EMSCRIPTEN_KEEPALIVE const char* numerava_page_reason(int number, int segment, int offset) {
  static std::array<char, 256> words;
  const ErrorPlace at{static_cast<uint16_t>(segment), static_cast<uint16_t>(offset)};
  const Reason* reason = ReasonAt(number, at);
  if (reason == nullptr) return nullptr;
  size_t kept = std::min(reason->words.size(), words.size() - 1);
  std::memcpy(words.data(), reason->words.data(), kept);
  words[kept] = '\0';
  return words.data();
}
}
