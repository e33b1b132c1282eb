/*
 * Puts run-time errors and refusals into words. A reason is looked up by error number and place,
 * and the slots in its wording are filled with the texts given at the function's prompts; where
 * that cannot be done, its fixed words stand instead. The overload for a GivenWork only gathers
 * the function and its texts for the first one. RefusalFor words a text that is too long, and
 * PlaceFromText turns a written place back into its two numbers.
 */
#include "app/reasons.h"

#include <algorithm>

#include "app/fitting.h"
#include "app/functions.h"
#include "console/echoed_text.h"
#include "console/runtime.h"
#include "numtext/number_text.h"

namespace {

// What a prompt read of its text: a number's prompt its first word, a
// text's prompt the text after its leading blanks.
std::string_view ReadOf(const Prompt& prompt, std::string_view text) {
  // Bytes up to 32 count as blanks. The casts to unsigned char keep UTF-8 bytes from 0x80 up from
  // comparing as negative, and so as blanks.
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
    // A slot without a text, or beyond the function's prompts, gives up the half-built sentence
    // for the fixed words.
    if (prompt >= texts.size() || prompt >= static_cast<size_t>(f->count)) return std::string(reason->words);
    std::string_view text = texts[prompt];
    // For "  -0 5" at a number's prompt this says "-0"; a bad number is quoted whole.
    said += EchoedText(number == kErrorBadNumber ? text : ReadOf(f->prompts[prompt], text));
    // A slot is three characters: the brace, one digit for the prompt, and a closing character.
    words.remove_prefix(slot + 3);
  }
  return said;
}

std::string ReasonFor(const GivenWork& work, const Answered& answer) {
  const Function* function = FindFunction(work.function.kept);
  if (function == nullptr) return "";
  std::string_view texts[] = {work.texts[0].kept, work.texts[1].kept};
  return ReasonFor(function->name, answer.status, answer.place,
                   std::span(texts, std::min(work.count, std::size(texts))));
}

std::string RefusalFor(const GivenWork& work, const Answered& answer) {
  const Function* f = FindFunction(work.function.kept);
  if (answer.tooLong < 0 || f == nullptr) return std::string(answer.text);
  const Prompt& prompt = f->prompts[static_cast<size_t>(answer.tooLong)];
  const GivenText& given = work.texts[static_cast<size_t>(answer.tooLong)];
  std::string refusal = std::string(f->name) + ": '" + EchoedText(given.kept, 40) + "' is longer than the " +
                        std::to_string(std::min(prompt.limit, kLineEditorLimit)) + " characters the prompt keeps";
  // A text to try only where the prompt reads it as a number: not, for
  // one, with an exponent beyond the reader's.
  FittedText fitted;
  // Only a text kept whole is fitted: one cut short would stand for another value.
  if (given.size == given.kept.size() && FitText(f->name, answer.tooLong, given.kept, fitted) == FitOutcome::Fitted) {
    auto chars = reinterpret_cast<const uint8_t*>(fitted.chars);
    Ext80 number;
    int32_t whole;
    if (prompt.reading == Reading::WholeNumber ? TokenWholeNumber(chars, fitted.length, whole)
                                                : TokenNumber(chars, fitted.length, number)) {
      refusal.append("; try ").append(fitted.View());
    }
  }
  return refusal;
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
  // Eight digits fill the 32 bits, so "0005:0039" gives 0x0005 and 0x0039. `place` is written only
  // on success.
  place = {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFF)};
  return true;
}
