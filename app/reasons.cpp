#include "app/reasons.h"

#include "app/functions.h"
#include "console/echoed_text.h"
#include "console/runtime.h"

namespace {

// What a prompt read of its text: a number's prompt its first word, a
// text's prompt the text after its leading blanks.
std::string_view ReadOf(const Prompt& prompt, std::string_view text) {
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  text.remove_prefix(start);
  if (prompt.reading == Reading::Text) return text;
  size_t end = 0;
  while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') ++end;
  return text.substr(0, end);
}

}  // namespace

std::string ReasonFor(std::string_view function, int number, ErrorPlace place,
                      std::span<const std::string_view> texts) {
  const Reason* reason = ReasonAt(number, place);
  if (reason == nullptr) return "";
  const Function* f = FindFunction(function);
  std::string_view words = reason->withTexts;
  if (f == nullptr || words.empty()) return std::string(reason->words);
  std::string said;
  while (!words.empty()) {
    size_t slot = words.find('{');
    said.append(words.substr(0, slot));
    if (slot == std::string_view::npos) break;
    size_t prompt = static_cast<size_t>(words[slot + 1] - '0');
    if (prompt >= texts.size() || prompt >= static_cast<size_t>(f->count)) return std::string(reason->words);
    std::string_view text = texts[prompt];
    said += EchoedText(number == kErrorBadNumber ? text : ReadOf(f->prompts[prompt], text));
    words.remove_prefix(slot + 3);
  }
  return said;
}

bool PlaceFromText(std::string_view text, ErrorPlace& place) {
  if (text.size() != 9 || text[4] != ':') return false;
  uint32_t value = 0;
  for (size_t i = 0; i < 9; ++i) {
    if (i == 4) continue;
    char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  place = {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFF)};
  return true;
}
