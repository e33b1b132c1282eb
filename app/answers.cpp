#include "app/answers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "app/menus.h"
#include "console/console.h"
#include "console/runtime.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"

namespace {

// ---------------------------------------------------------------------------
// The functions and their prompts
// ---------------------------------------------------------------------------

// How a prompt reads what is typed at it.
enum class Prompt : uint8_t {
  Line12,  // ReadLine keeping 12 characters (trigonometric argument, log base)
  Line,    // ReadLine within the line editor's 126 (prime test)
  Number,  // ReadNumber or ReadWholeNumber: a blank line is passed over
};

struct Argument {
  std::string_view name;  // as the usage text shows it
  Prompt prompt;
};

// Where the answer stands once the function is done: the 23-character field
// just before the cursor, or the prime test's line from column 23 of line
// 19 up to the cursor.
enum class Shown : uint8_t { Field, Verdict };

struct Function {
  std::string_view name, shortName;
  void (*run)(int entry);
  int entry;
  int count;
  std::array<Argument, 2> arguments;
  Shown shown = Shown::Field;
};

constexpr Argument kX{"X", Prompt::Line12};
constexpr Argument kNumber{"X", Prompt::Number};

const Function kFunctions[] = {
    {"sine", "sin", RunTrigFunction, 0, 1, {kX}},
    {"cosine", "cos", RunTrigFunction, 1, 1, {kX}},
    {"tangent", "tan", RunTrigFunction, 2, 1, {kX}},
    {"arcsine", "asin", RunTrigFunction, 3, 1, {kX}},
    {"arccosine", "acos", RunTrigFunction, 4, 1, {kX}},
    {"arctangent", "atan", RunTrigFunction, 5, 1, {kX}},
    {"power", "pow", RunMiscFunction, 0, 2, {{{"BASE", Prompt::Number}, {"EXPONENT", Prompt::Number}}}},
    {"log10", "", RunMiscFunction, 1, 1, {kNumber}},
    {"ln", "", RunMiscFunction, 2, 1, {kNumber}},
    {"log", "", RunMiscFunction, 3, 2, {{{"BASE", Prompt::Line12}, kNumber}}},
    {"factorial", "fact", RunMiscFunction, 4, 1, {{{"N", Prompt::Number}}}},
    {"prime", "", RunMiscFunction, 5, 1, {{{"N", Prompt::Line}}}, Shown::Verdict},
};

constexpr int kLineEditorLimit = 126;

const Function* FindFunction(std::string_view name) {
  constexpr size_t kLongest = 10;  // "arctangent"
  if (name.empty() || name.size() > kLongest) return nullptr;
  char lower[kLongest];
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string_view given(lower, name.size());
  for (const Function& f : kFunctions) {
    if (given == f.name || given == f.shortName) return &f;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The device: the typed texts as keys, the end of the program unwound
// ---------------------------------------------------------------------------

struct LineEnded {};

class AnswerDevice final : public ConsoleDevice {
 public:
  // Each text as the keys that type it, then Enter.
  std::array<KeyEvent, 2 * (kLineEditorLimit + 1)> keys;
  size_t count = 0, next = 0;
  int exitCode = 0;
  std::string message;

  uint8_t Start() override {
    next = 0;
    return 0x07;
  }
  KeyEvent WaitKey(KeyWait, const ScreenView&) override {
    // Every text was checked to be one line the prompt takes, so a prompt
    // never waits for more; if one did, the run ends rather than hangs.
    if (next == count) {
      exitCode = -1;
      throw LineEnded{};
    }
    return keys[next++];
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
// never text; the caller has refused them.) Stores at most `room` keys and
// returns how many there were, or room + 1 for more.
int TypeText(std::string_view bytes, KeyEvent* out, int room) {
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
    out[count++] = key;
  }
  return count;
}

Answered Refuse(Outcome outcome, std::string_view function, std::string_view reason) {
  Text.assign(function).append(function.empty() ? "" : ": ").append(reason);
  return {outcome, 2, Text};
}

// A name as it can be shown on one line: control bytes as "?", cut short.
std::string Printable(std::string_view name) {
  constexpr size_t kShownLength = 40;
  std::string text;
  for (size_t i = 0; i < name.size() && i < kShownLength; ++i) {
    auto c = static_cast<uint8_t>(name[i]);
    text += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
  }
  if (name.size() > kShownLength) text += "...";
  return text;
}

// ---------------------------------------------------------------------------
// One run of the function
// ---------------------------------------------------------------------------

int CellIndex(int column, int line) { return (line - 1) * ScreenColumns + (column - 1); }

// The cells from index `from` up to `to` in reading order, as UTF-8.
void AppendCells(int from, int to) {
  // Built in place: the verdict has 140 cells at most, 3 bytes each.
  std::array<char, 3 * 2 * ScreenColumns> text;
  size_t length = 0;
  std::string glyph;
  while (from < to) {
    const auto& row = Console.Screen[from / ScreenColumns];
    int column = from % ScreenColumns;
    int stop = std::min(ScreenColumns, column + (to - from));
    from += stop - column;
    for (; column < stop; ++column) {
      uint8_t code = row[column].code;
      if (code >= 32 && code < 127) {
        text[length++] = static_cast<char>(code);
        continue;
      }
      glyph.clear();
      AppendCp437Glyph(glyph, code);
      for (char c : glyph) text[length++] = c;
    }
  }
  Text.assign(text.data(), length);
}

// Every run starts as the program does, on a fresh run time and console,
// and finds them as the menu leaves them for a function: the cursor and
// colours of the menu's key read. (A run that ends the program gives the
// hooks back, which the fresh start takes again, and leaves no fault flag
// raised; the floating-point unit's settings are the process's, set once.)
void ReadyForRun() {
  RunTimeStartUp();
  ConsoleSetUp(Device);
  SetBackColor(1);
  SetTextColor(15);
  MoveCursor(12, 16);
}

Answered Run(const Function& function) {
  ReadyForRun();
  try {
    function.run(function.entry);
  } catch (const LineEnded&) {
    RunTimeStartUp();  // the run's end is over; the process goes on
    if (Device.exitCode < 0) return Refuse(Outcome::Refused, function.name, "a prompt waits for another line");
    std::string_view message = Device.message;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
    Text.assign(message);
    return {Outcome::RunTimeError, Device.exitCode, Text};
  }
  int end = CellIndex(Console.CursorColumn, Console.CursorLine);
  int start = function.shown == Shown::Field ? end - 23 : CellIndex(23, 19);
  AppendCells(start, end);
  return {Outcome::Answer, 0, Text};
}

std::string CountReason(const Function& function, size_t given) {
  return std::string(function.name) + " takes " + std::to_string(function.count) +
         (function.count == 1 ? " argument, not " : " arguments, not ") + std::to_string(given);
}

}  // namespace

void AnswerSetUp() {
  FloatingPointSetUp();
  ReadyForRun();
}

Answered AnswerOf(const GivenWork& work) {
  const GivenText& name = work.function;
  const Function* function = name.size <= kFieldKeep ? FindFunction(name.kept) : nullptr;
  if (function == nullptr) return Refuse(Outcome::Misused, "", "unknown function '" + Printable(name.kept) + "'");
  if (work.count != static_cast<size_t>(function->count)) {
    return Refuse(Outcome::Misused, "", CountReason(*function, work.count));
  }
  Device.count = 0;
  for (int i = 0; i < function->count; ++i) {
    const Argument& argument = function->arguments[i];
    const GivenText& given = work.texts[i];
    int limit = argument.prompt == Prompt::Line12 ? 12 : kLineEditorLimit;
    auto refuse = [&](std::string_view why) {
      return Refuse(Outcome::Refused, function->name, std::string(argument.name).append(why));
    };
    auto tooLong = [&] { return refuse(" is longer than " + std::to_string(limit) + " characters"); };
    if (given.size > kFieldKeep) return tooLong();
    if (HoldsControl(given.kept)) return refuse(" holds a control character");
    KeyEvent* keys = Device.keys.data() + Device.count;
    int typed = TypeText(given.kept, keys, limit);
    if (typed > limit) return tooLong();
    if (argument.prompt == Prompt::Number) {
      bool blank = true;
      for (int k = 0; k < typed; ++k) blank = blank && keys[k].code == ' ';
      // The menu would pass the line over and wait for another.
      if (blank) return refuse(typed == 0 ? " is empty" : " is blank");
    }
    keys[typed] = {13, 0};
    Device.count += static_cast<size_t>(typed) + 1;
  }
  return Run(*function);
}
