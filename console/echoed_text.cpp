#include "console/echoed_text.h"

#include <cstdint>

#include "console/pc_characters.h"

namespace {

// The length of the well-formed UTF-8 character at the start of `text`
// (no overlong form, no surrogate, nothing above U+10FFFF), 0 if there is none.
size_t Utf8Length(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = Utf8LengthOfLead(lead);
  if (length == 0 || text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // The second byte's range where the lead alone does not settle it.
  uint8_t second = byte(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string EchoedText(std::string_view text, size_t limit) {
  std::string shown;
  for (size_t count = 0; !text.empty(); ++count) {
    if (count == limit) return shown += "...";
    size_t length = Utf8Length(text);
    auto lead = static_cast<uint8_t>(text[0]);
    if (length == 0) {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += {'\\', 'x', kHex[lead >> 4], kHex[lead & 15]};
      length = 1;
    } else if (lead < 0x20 || lead == 0x7F || (lead == 0xC2 && static_cast<uint8_t>(text[1]) < 0xA0)) {
      shown += '?';  // C0, DEL and C1 controls
    } else {
      shown += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return shown;
}
