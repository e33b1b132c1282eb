#include "app/answers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "app/functions.h"
#include "console/console.h"
#include "console/runtime.h"
#include "console/standard_streams.h"
#include "numtext/number_text.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"

namespace {

// ---------------------------------------------------------------------------
// The device: the end of the program unwound
// ---------------------------------------------------------------------------

struct LineEnded {};

// The answers need no screen and no keys: the device only catches the end of
// the program that a run-time error makes, and unwinds to the answer.
class AnswerDevice final : public ConsoleDevice {
 public:
  int exitCode = 0;
  std::string message;

  uint8_t Start() override { return 0x07; }
  KeyEvent WaitKey(KeyWait, const ScreenView&) override {
    exitCode = -1;
    throw LineEnded{};
  }
  void DiscardKeys() override {}
  void Bell() override {}
  void AfterWrite(const ScreenView&) override {}
  [[noreturn]] void End(const ProgramEnd& end, const ScreenView&) override {
    exitCode = end.exitCode;
    message.assign(end.message);
    throw LineEnded{};
  }
  void GiveBack() override {}
};

AnswerDevice Device;
std::string Text;  // what the last AnswerOf gives back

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

// The typed bytes as the terminal's key decoder takes them: printable ASCII
// as it is, UTF-8 as the PC character it stands for, undecodable bytes and
// characters the PC lacks dropped. (Control bytes are editing keys there,
// never text; the caller has refused them.) Stores at most `room` character
// codes and returns how many there were, or room + 1 for more.
int TypeText(std::string_view bytes, uint8_t* out, int room) {
  int count = 0;
  KeyDecoder decoder{false};
  while (!bytes.empty()) {
    auto c = static_cast<uint8_t>(bytes[0]);
    KeyEvent key{c, 0};
    size_t used = 1;
    if (c >= 128) {
      DecodedKey decoded = DecodeKey(decoder, bytes, true);
      used = decoded.used;
      key = decoded.hasKey && decoded.key.code >= 128 ? decoded.key : KeyEvent{};
    }
    bytes.remove_prefix(used);
    if (key.code == 0) continue;
    if (count == room) return room + 1;
    out[count++] = key.code;
  }
  return count;
}

Answered Refuse(Outcome outcome, std::string_view function, std::string_view reason) {
  Text.assign(function).append(function.empty() ? "" : ": ").append(reason);
  return {outcome, 2, Text};
}

// A name as it can be shown on one line: valid UTF-8, control bytes as "?",
// cut short.
std::string Printable(std::string_view name) { return EchoedText(name, 40); }

// ---------------------------------------------------------------------------
// One run of the function
// ---------------------------------------------------------------------------

// Codes of the PC character set as UTF-8, appended to the answer.
void AppendCodes(std::string_view codes) {
  for (char c : codes) {
    auto code = static_cast<uint8_t>(c);
    if (code >= 32 && code < 127) {
      Text += c;
    } else {
      AppendCp437Glyph(Text, code);
    }
  }
}

// What a Number prompt reads from its line: the first token (the characters
// above the blank, up to the first blank; a longer one cut to the reader's
// buffer) scanned whole, the rest of the line dropped. A token that is not
// one number ends the program with 106 at the prompt's place.
void ReadPromptNumber(const Function& function, int prompt, const ShortText& line, Typed& typed) {
  const uint8_t* c = line.chars.data();
  int i = 0, n = line.length;
  while (i < n && c[i] <= ' ') ++i;
  int start = i;
  while (i < n && c[i] > ' ') ++i;
  int length = i - start;
  bool whole = function.prompts[prompt].reading == Reading::WholeNumber;
  bool number;
  if (whole) {
    WholeScan scan = ScanWhole(c + start, std::min(length, 32));
    number = !scan.failed && scan.left == 0;
    typed.whole = number ? scan.value : 0;
  } else {
    DecimalScan scan = ScanDecimal(c + start, std::min(length, 64));
    number = !scan.failed && scan.left == 0;
    typed.numbers[prompt] = number ? scan.value : Ext80(0);
  }
  if (!number) EndWithError(kErrorBadNumber, function.prompts[prompt].place);
}

// After a run that ended the program: the end gave the hooks back, which
// a fresh run time takes again, and left no fault flag raised; the
// floating-point unit's settings are the process's, set once. (The answers
// use no more of the console than its end.)
void AfterEnd() {
  RunTimeStartUp();
}

void Unseen(Stage, const Function&, const Typed&) {}

// `typed` holds each prompt's line as its text; a Number prompt's is read
// here, as the prompt reads it.
Answered Run(const Function& function, Typed& typed) {
  Answer answer;
  try {
    for (int i = 0; i < function.count; ++i) {
      if (function.prompts[i].reading != Reading::Text) ReadPromptNumber(function, i, typed.texts[i], typed);
    }
    answer = function.body(function, typed, Unseen);
  } catch (const LineEnded&) {
    AfterEnd();
    std::string_view message = Device.message;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
    Text.assign(message);
    return {Outcome::RunTimeError, Device.exitCode, Text};
  }
  Text.clear();
  switch (answer.verdict) {
    case Verdict::Value: {
      NumberText text = FormatScientific(answer.value, DigitsForWidth(23));
      std::string_view field = text.View();
      if (field.size() < 23) Text.assign(23 - field.size(), ' ');
      Text += field.substr(field.size() > 23 ? field.size() - 23 : 0);
      break;
    }
    case Verdict::NoDecimals:
      Text = "No decimals!";
      break;
    case Verdict::Prime:
    case Verdict::NotPrime:
      AppendCodes(typed.texts[0].View());
      Text += answer.verdict == Verdict::Prime ? " is Prime!" : " is not Prime!";
      break;
  }
  return {Outcome::Answer, 0, Text};
}

std::string CountReason(const Function& function, size_t given) {
  return std::string(function.name) + " takes " + std::to_string(function.count) +
         (function.count == 1 ? " argument, not " : " arguments, not ") + std::to_string(given);
}

}  // namespace

void AnswerSetUp() {
  FloatingPointSetUp();
  RunTimeStartUp();
  ConsoleSetUp(Device);
}

Answered AnswerOf(const GivenWork& work) {
  const GivenText& name = work.function;
  const Function* function = name.size <= kFieldKeep ? FindFunction(name.kept) : nullptr;
  if (function == nullptr) return Refuse(Outcome::Misused, "", "unknown function '" + Printable(name.kept) + "'");
  if (work.count != static_cast<size_t>(function->count)) {
    return Refuse(Outcome::Misused, "", CountReason(*function, work.count));
  }
  Typed typed;
  for (int i = 0; i < function->count; ++i) {
    const Prompt& argument = function->prompts[i];
    const GivenText& given = work.texts[i];
    int limit = std::min(argument.limit, kLineEditorLimit);
    auto refuse = [&](std::string_view why) {
      return Refuse(Outcome::Refused, function->name, std::string(argument.name).append(why));
    };
    auto tooLong = [&] { return refuse(" is longer than " + std::to_string(limit) + " characters"); };
    if (given.size > kFieldKeep) return tooLong();
    if (HoldsControl(given.kept)) return refuse(" holds a control character");
    ShortText& line = typed.texts[i];
    int typed = TypeText(given.kept, line.chars.data(), limit);
    if (typed > limit) return tooLong();
    line.length = static_cast<uint8_t>(typed);
    if (argument.reading != Reading::Text) {
      bool blank = true;
      for (int k = 0; k < typed; ++k) blank = blank && line.chars[k] == ' ';
      // The menu would pass the line over and wait for another.
      if (blank) return refuse(typed == 0 ? " is empty" : " is blank");
    }
  }
  return Run(*function, typed);
}
