#include "app/answers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "app/functions.h"
#include "app/reasons.h"
#include "console/console.h"
#include "console/echoed_text.h"
#include "console/pc_characters.h"
#include "console/runtime.h"
#include "numtext/char_words.h"
#include "numtext/number_text.h"

namespace {

// ---------------------------------------------------------------------------
// The typed texts as the terminal takes them
// ---------------------------------------------------------------------------

bool HoldsControl(std::string_view bytes) {
  for (char ch : bytes) {
    auto c = static_cast<uint8_t>(ch);
    if (c < 32 || c == 127) return true;
  }
  return false;
}

// The typed bytes as the terminal's keys would type them: printable ASCII
// as it is, UTF-8 as the PC character it stands for, undecodable bytes and
// characters the PC lacks dropped. (Control bytes are editing keys there,
// never text; the caller has refused them.) Stores at most `room` character
// codes and returns how many there were, or room + 1 for more.
int TypeText(std::string_view bytes, uint8_t* out, int room) {
  int count = 0;
  while (!bytes.empty()) {
    auto c = static_cast<uint8_t>(bytes[0]);
    int code = c;
    size_t used = 1;
    if (c >= 128) {
      TypedPcCharacter character = TypedPcCharacterOf(bytes, true);
      used = character.used;
      code = character.code;
    }
    bytes.remove_prefix(used);
    if (code <= 0) continue;
    if (count == room) return room + 1;
    out[count++] = static_cast<uint8_t>(code);
  }
  return count;
}

// Whether every byte is printable ASCII, so that the typed codes are the
// bytes themselves: the way nearly every text comes. Eight bytes at a time,
// the last eight overlapping the others; a byte below 32 sets its top bit
// by the subtraction, one from 127 up by the addition or its own. (A borrow
// or carry can flag a byte next to one outside as well, never alone.)
bool PlainAscii(std::string_view bytes) {
  auto outside = [](uint64_t c) { return ((c - kEachByte * 32) & ~c) | (c + kEachByte) | c; };
  size_t n = bytes.size();
  const char* c = bytes.data();
  if (n < 8) {
    bool plain = true;
    for (size_t i = 0; i < n; ++i) plain &= static_cast<uint8_t>(c[i]) >= 32 && static_cast<uint8_t>(c[i]) < 127;
    return plain;
  }
  uint64_t flagged = outside(LoadEightChars(c + n - 8));
  for (size_t i = 0; i + 8 <= n; i += 8) flagged |= outside(LoadEightChars(c + i));
  return (flagged & kTopBits) == 0;
}

// n bytes, at most a line's, where a call to a copy of any size would cost
// more than the copy: eight at a time, the last eight overlapping.
void CopyShort(uint8_t* to, const char* from, size_t n) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(from[i]);
    return;
  }
  for (size_t i = 0; i + 8 <= n; i += 8) std::memcpy(to + i, from + i, 8);
  std::memcpy(to + n - 8, from + n - 8, 8);
}

Answered Refuse(std::string& out, Outcome outcome, std::string_view function, std::string_view reason) {
  out.append(function).append(function.empty() ? "" : ": ").append(reason);
  return {outcome, 2, {}};
}

// A name as it can be shown on one line: valid UTF-8, control bytes as "?",
// cut short.
std::string Printable(std::string_view name) { return EchoedText(name, 40); }

// ---------------------------------------------------------------------------
// One run of the function
// ---------------------------------------------------------------------------

// Codes of the PC character set as UTF-8, appended to `out`.
void AppendCodes(std::string& out, std::string_view codes) {
  for (char c : codes) {
    auto code = static_cast<uint8_t>(c);
    if (code >= 32 && code < 127) {
      out += c;
    } else {
      AppendCp437Glyph(out, code);
    }
  }
}

// What a Number prompt reads from its line: the first token (the characters
// above the blank, up to the first blank), read as the keyboard's readers
// read theirs, the rest of the line dropped. A token that is not one number
// is run-time error 106 at the prompt's place: false.
bool ReadPromptNumber(const Function& function, int prompt, const ShortText& line, Typed& typed) {
  const uint8_t* c = line.chars.data();
  int i = 0, n = line.length;
  while (i < n && c[i] <= ' ') ++i;
  int start = i;
  while (i < n && c[i] > ' ') ++i;
  bool number = function.prompts[prompt].reading == Reading::WholeNumber
                    ? TokenWholeNumber(c + start, i - start, typed.whole)
                    : TokenNumber(c + start, i - start, typed.numbers[prompt]);
  if (!number) RunTimeError(kErrorBadNumber, function.prompts[prompt].place);
  return number;
}

void Unseen(Stage, const Function&, const Typed&) {}

// `typed` holds each prompt's line as its text; a Number prompt's is read
// here, as the prompt reads it. A run-time error comes back as the run's
// report, the first one met, as the menu would have ended on it. The text
// is appended to `out`.
Answered Run(const Function& function, Typed& typed, std::string& out) {
  AnswerRun run;
  bool read = true;
  for (int i = 0; i < function.count && read; ++i) {
    if (function.prompts[i].reading != Reading::Text) read = ReadPromptNumber(function, i, typed.texts[i], typed);
  }
  // Made where it is kept, not copied there: the copy would read the value
  // back whole right after the body stored its parts, which stalls.
  const Answer answer = read ? function.body(function, typed, Unseen) : Answer{};
  if (RunTimeReport report = run.Report(); report.number != 0) {
    char message[kRunTimeErrorTextLength];
    RunTimeErrorText(report, message);
    out.append(message, sizeof message);
    return {Outcome::RunTimeError, report.number, {}, report.place};
  }
  switch (answer.verdict) {
    case Verdict::Value:
      AppendScientific(out, answer.value, kAnswerWidth);
      break;
    case Verdict::NoDecimals:
      out += "No decimals!";
      break;
    case Verdict::Prime:
    case Verdict::NotPrime:
      AppendCodes(out, typed.texts[0].View());
      out += answer.verdict == Verdict::Prime ? " is Prime!" : " is not Prime!";
      break;
  }
  return {Outcome::Answer, 0, {}};
}

std::string CountReason(const Function& function, size_t given) {
  return std::string(function.name) + " takes " + std::to_string(function.count) +
         (function.count == 1 ? " argument, not " : " arguments, not ") + std::to_string(given);
}

Answered Work(const GivenWork& work, std::string& out) {
  const GivenText& name = work.function;
  const Function* function = name.size <= kFieldKeep ? FindFunction(name.kept) : nullptr;
  if (function == nullptr) return Refuse(out, Outcome::Misused, "", "unknown function '" + Printable(name.kept) + "'");
  if (work.count != static_cast<size_t>(function->count)) {
    return Refuse(out, Outcome::Misused, "", CountReason(*function, work.count));
  }
  Typed typed;
  for (int i = 0; i < function->count; ++i) {
    const Prompt& argument = function->prompts[i];
    const GivenText& given = work.texts[i];
    int limit = std::min(argument.limit, kLineEditorLimit);
    auto refuse = [&](std::string_view why) {
      return Refuse(out, Outcome::Refused, function->name, std::string(argument.name).append(why));
    };
    auto tooLong = [&] {
      Answered refused = refuse(" is longer than " + std::to_string(limit) + " characters");
      refused.tooLong = i;
      return refused;
    };
    ShortText& line = typed.texts[i];
    int length;
    if (given.size <= static_cast<size_t>(limit) && PlainAscii(given.kept)) {
      length = static_cast<int>(given.size);
      CopyShort(line.chars.data(), given.kept.data(), given.size);
    } else {
      if (given.size > kFieldKeep) return tooLong();
      if (HoldsControl(given.kept)) return refuse(" holds a control character");
      length = TypeText(given.kept, line.chars.data(), limit);
      if (length > limit) return tooLong();
    }
    line.length = static_cast<uint8_t>(length);
    if (argument.reading != Reading::Text) {
      bool blank = true;
      for (int k = 0; k < length; ++k) blank = blank && line.chars[k] == ' ';
      // The menu would pass the line over and wait for another.
      if (blank) return refuse(length == 0 ? " is empty" : " is blank");
    }
  }
  return Run(*function, typed, out);
}

}  // namespace

void AnswerSetUp() { FloatingPointSetUp(); }

Answered AnswerOf(const GivenWork& work, std::string& out) {
  size_t start = out.size();
  Answered answer = Work(work, out);
  answer.text = std::string_view(out.data() + start, out.size() - start);
  return answer;
}

namespace {

// The reason in words after a run-time error's message, as its own line:
// "numerava: ln: the logarithm of 0".
std::string ReasonLine(const GivenWork& work, const Answered& answer) {
  std::string reason = ReasonFor(work, answer);
  if (reason.empty()) return "";
  return "numerava: " + std::string(FindFunction(work.function.kept)->name) + ": " + reason + "\n";
}

}  // namespace

int CommandLineLines(const GivenWork& work, std::string& out, std::string& err) {
  std::string text;
  Answered answer = AnswerOf(work, text);
  switch (answer.outcome) {
    case Outcome::Answer:
      out.append(answer.text).append("\n");
      return 0;
    case Outcome::RunTimeError:
      err.append(answer.text).append("\n").append(ReasonLine(work, answer));
      break;
    case Outcome::Refused:
      err.append("numerava: ").append(RefusalFor(work, answer)).append("\n");
      break;
    case Outcome::Misused:
      err.append("numerava: ").append(answer.text).append("; try 'numerava --help'\n");
      break;
  }
  return answer.status;
}
