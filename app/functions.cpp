#include "app/functions.h"

#include "app/typed_number.h"
#include "console/runtime.h"
#include "numeric/factorial_prime.h"
#include "numeric/real6.h"
#include "numeric/routines.h"
#include "numeric/standard.h"
#include "numtext/char_words.h"
#include "numtext/number_text.h"

namespace {

// ---------------------------------------------------------------------------
// The bodies
// ---------------------------------------------------------------------------

Answer Value(Ext80 value) { return {value, Verdict::Value}; }

// The typed argument of a trigonometric function, always held as a Real6.
Real6 TrigArgument(const Typed& typed) {
  return Ext80ToReal6(TypedNumber(typed.texts[0], Place::TrigArgument), Place::TrigArgument);
}

// A trigonometric function: the argument first, the answer after ")=".
template <Ext80 (*Of)(Real6)>
Answer TrigBody(const Function& self, const Typed& typed, Shown shown) {
  Real6 x = TrigArgument(typed);
  shown(Stage::Computing, self, typed);
  return Value(Of(x));
}

// Sine, cosine and arctangent are the Ext80 functions of the widened
// argument; the other three are Real6 results, widened for writing.
Ext80 SineOf(Real6 x) { return Sine(Real6ToExt80(x), Place::SineOfArgument); }
Ext80 CosineOf(Real6 x) { return Cosine(Real6ToExt80(x), Place::CosineOfArgument); }
Ext80 TangentAnswer(Real6 x) { return Real6ToExt80(TangentOf(x)); }
Ext80 ArcSineAnswer(Real6 x) { return Real6ToExt80(ArcSineOf(x)); }
Ext80 ArcCosineAnswer(Real6 x) { return Real6ToExt80(ArcCosineOf(x)); }
Ext80 ArcTangentOf(Real6 x) { return ArcTangent(Real6ToExt80(x)); }

Answer PowerBody(const Function& self, const Typed& typed, Shown shown) {
  shown(Stage::Computing, self, typed);
  return Value(PowerOf(typed.numbers[0], typed.numbers[1]));
}

Answer Log10Body(const Function& self, const Typed& typed, Shown shown) {
  shown(Stage::Computing, self, typed);
  return Value(Real6ToExt80(Log10Of(typed.numbers[0])));
}

Answer LnBody(const Function& self, const Typed& typed, Shown shown) {
  shown(Stage::Computing, self, typed);
  return Value(NaturalLog(typed.numbers[0], Place::LnLog));
}

// x is read first; the base is worked out from its typed text only after it.
Answer LogBody(const Function& self, const Typed& typed, Shown shown) {
  Ext80 base = TypedNumber(typed.texts[0], self.prompts[0].place);
  shown(Stage::Computing, self, typed);
  return Value(Real6ToExt80(LogBaseOf(base, typed.numbers[1])));
}

Answer FactorialBody(const Function& self, const Typed& typed, Shown shown) {
  shown(Stage::Computing, self, typed);
  return Value(FactorialOf(typed.whole));
}

Answer PrimeBody(const Function& self, const Typed& typed, Shown shown) {
  Ext80 x = TypedNumber(typed.texts[0], self.prompts[0].place);
  shown(Stage::Computing, self, typed);
  if (FractionalPart(x) != 0) return {0, Verdict::NoDecimals};
  shown(Stage::Testing, self, typed);
  return {0, IsPrime(x) ? Verdict::Prime : Verdict::NotPrime};
}

// ---------------------------------------------------------------------------
// The menus' runs: prompts, echo and answer on the screen
// ---------------------------------------------------------------------------

// The answer as the menu writes it where the cursor stands.
void WriteAnswer(const Answer& answer, const Typed& typed) {
  switch (answer.verdict) {
    case Verdict::Value:
      WriteScientific(answer.value, kAnswerWidth);
      return;
    case Verdict::NoDecimals:
      WriteText("No decimals!");
      return;
    case Verdict::Prime:
    case Verdict::NotPrime:
      MoveCursor(23, 19);
      WriteText("            ");
      MoveCursor(23, 19);
      WriteText(typed.texts[0].View());
      WriteText(answer.verdict == Verdict::Prime ? " is Prime!" : " is not Prime!");
      return;
  }
}

// A trigonometric function: the prompt and at most 12 typed characters on
// line 16, then ")=" right after the kept text and the answer.
void RunTrig(const Function& function) {
  WriteText(function.label);
  Typed typed;
  typed.texts[0] = ReadLine(function.prompts[0].limit);
  Answer answer = function.body(function, typed, [](Stage, const Function& function, const Typed& typed) {
    int p = static_cast<int>(function.label.size()), n = typed.texts[0].length;
    MoveCursor(static_cast<uint8_t>(12 + p + n), 16);
    WriteText(")=");
  });
  WriteAnswer(answer, typed);
}

// Every miscellaneous result is written from column 23 of line 19.
void AnswerLabel(Stage, const Function&, const Typed&) {
  MoveCursor(23, 19);
  WriteText("Answer=");
}

Ext80 NumberRead(const Prompt& prompt) {
  Ext80 x = ReadNumber();
  CheckIo(prompt.place);
  return x;
}

void RunPower(const Function& function) {
  WriteText(function.label);
  Typed typed;
  typed.numbers[0] = NumberRead(function.prompts[0]);
  MoveCursor(12, 17);
  WriteText("Exponent:");
  typed.numbers[1] = NumberRead(function.prompts[1]);
  WriteAnswer(function.body(function, typed, AnswerLabel), typed);
}

// "log" with 10 as its subscript on the line below, x read after "of:".
void RunLog10(const Function& function) {
  WriteText(function.label);
  MoveCursor(15, 17);
  WriteText("10");
  MoveCursor(22, 16);
  Typed typed;
  typed.numbers[0] = NumberRead(function.prompts[0]);
  WriteAnswer(function.body(function, typed, AnswerLabel), typed);
}

void RunLn(const Function& function) {
  WriteText(function.label);
  Typed typed;
  typed.numbers[0] = NumberRead(function.prompts[0]);
  WriteAnswer(function.body(function, typed, AnswerLabel), typed);
}

// The base as typed, then "log" with the base as a subscript in the n
// columns left free after it, and x read after "of:".
void RunLog(const Function& function) {
  WriteText(function.label);
  Typed typed;
  typed.texts[0] = ReadLine(function.prompts[0].limit);
  int n = typed.texts[0].length;
  MoveCursor(12, 17);
  WriteText("log");
  MoveCursor(static_cast<uint8_t>(15 + n), 17);
  WriteText(" of:");
  MoveCursor(15, 18);
  WriteText(typed.texts[0].View());
  MoveCursor(static_cast<uint8_t>(19 + n), 17);
  typed.numbers[1] = NumberRead(function.prompts[1]);
  WriteAnswer(function.body(function, typed, AnswerLabel), typed);
}

void RunFactorial(const Function& function) {
  WriteText(function.label);
  Typed typed;
  typed.whole = ReadWholeNumber();
  CheckIo(function.prompts[0].place);
  WriteAnswer(function.body(function, typed,
                            [](Stage, const Function&, const Typed& typed) {
                              MoveCursor(23, 19);
                              WriteWholeNumber(typed.whole, 0);
                              WriteText("!=");
                            }),
              typed);
}

// The verdict replaces a blinking "[Processing]" that stands while the
// trial divisions run.
void RunPrime(const Function& function) {
  WriteText(function.label);
  Typed typed;
  typed.texts[0] = ReadLine(function.prompts[0].limit);
  WriteAnswer(function.body(function, typed,
                            [](Stage stage, const Function&, const Typed&) {
                              if (stage == Stage::Computing) {
                                MoveCursor(23, 19);
                              } else {
                                SetTextColor(143);
                                WriteText("[Processing]");
                                SetTextColor(15);
                              }
                            }),
              typed);
}

constexpr Prompt kX{"X", Reading::Text, 12, Place::TrigArgument};

}  // namespace

// One function a row, as the menus list them; the formatter would put each field on a line of its own.
// clang-format off
constexpr std::array<Function, 12> kFunctions = {{
    {"sine", "sin", Group::Trigonometry, 'A', "   A.  Sine", "Sine(", 1, {kX}, RunTrig, TrigBody<SineOf>},
    {"cosine", "cos", Group::Trigonometry, 'B', "   B.  Cosine", "Cosine(", 1, {kX}, RunTrig, TrigBody<CosineOf>},
    {"tangent", "tan", Group::Trigonometry, 'C', "   C.  Tangent", "Tangent(", 1, {kX}, RunTrig,
     TrigBody<TangentAnswer>},
    {"arcsine", "asin", Group::Trigonometry, 'D', "   D.  Arcsine", "Arcsine(", 1, {kX}, RunTrig,
     TrigBody<ArcSineAnswer>},
    {"arccosine", "acos", Group::Trigonometry, 'E', "   E.  Arccosine", "Arccosine(", 1, {kX}, RunTrig,
     TrigBody<ArcCosineAnswer>},
    {"arctangent", "atan", Group::Trigonometry, 'F', "   F.  Arctangent", "Arctangent(", 1, {kX}, RunTrig,
     TrigBody<ArcTangentOf>},
    {"power", "pow", Group::Miscellaneous, 'A', "   A.  Exponentiation", "Base:", 2,
     {{{"BASE", Reading::Number, kLineEditorLimit, Place::PowerBaseRead},
      {"EXPONENT", Reading::Number, kLineEditorLimit, Place::PowerExponentRead}}}, RunPower,
     PowerBody},
    {"log10", "", Group::Miscellaneous, 'B', "   B.  Base 10 Logarithm", "log   of:", 1,
     {{{"X", Reading::Number, kLineEditorLimit, Place::Log10Read}}}, RunLog10,
     Log10Body},
    {"ln", "", Group::Miscellaneous, 'C', "   C.  Natural Logarithm", "Natural log of:", 1,
     {{{"X", Reading::Number, kLineEditorLimit, Place::LnRead}}}, RunLn,
     LnBody},
    {"log", "", Group::Miscellaneous, 'D', "   D.  AnyBase Logarithm", "Base of log:", 2,
     {{{"BASE", Reading::Text, 12, Place::LogBaseText},
       {"X", Reading::Number, kLineEditorLimit, Place::LogNumberRead}}},
     RunLog, LogBody},
    {"factorial", "fact", Group::Miscellaneous, 'E', "   E.  Factorial", "Number:", 1,
     {{{"N", Reading::WholeNumber, kLineEditorLimit, Place::FactorialRead}}}, RunFactorial, FactorialBody},
    // The typed text is kept whole (255) but the line editor takes 126.
    {"prime", "", Group::Miscellaneous, 'F', "   F.  Prime Test", "Enter Integer to Test:", 1,
     {{{"N", Reading::Text, 255, Place::PrimeText}}}, RunPrime, PrimeBody},
}};
// clang-format on

namespace {

// The longest name FindFunction takes.
constexpr size_t kLongest = 10;  // "arctangent"

constexpr bool LowerCaseName(std::string_view name) {
  if (name.size() > kLongest) return false;
  for (char c : name) {
    if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The table as the menus and the command line rely on it: each group's
// functions together and in the order of their keys A, B, C ... (the menu's
// lines); every name, long or short, lower case, within kLongest and the
// table's only one; each prompt counted.
constexpr bool TableHolds() {
  for (size_t i = 0; i < kFunctions.size(); ++i) {
    const Function& f = kFunctions[i];
    bool first = i == 0 || kFunctions[i - 1].group != f.group;
    if (first ? f.key != 'A' : f.group < kFunctions[i - 1].group || f.key != kFunctions[i - 1].key + 1) return false;
    if (f.name.empty() || !LowerCaseName(f.name) || !LowerCaseName(f.shortName)) return false;
    if (f.count < 1 || f.count > static_cast<int>(f.prompts.size())) return false;
    for (size_t j = 0; j < i; ++j) {
      const Function& g = kFunctions[j];
      for (std::string_view a : {f.name, f.shortName}) {
        if (!a.empty() && (a == g.name || a == g.shortName)) return false;
      }
      if (g.group == f.group && g.key == f.key) return false;
    }
  }
  return true;
}
static_assert(TableHolds(), "the table of functions: groups in order, keys A, B, C ..., unique names");

}  // namespace

namespace {

// A name of up to 16 bytes as two words, the first byte lowest, zeros past
// its end, and its size: names compare as three integers, with no bytes
// stored and read back.
struct NameWords {
  uint64_t low = 0, high = 0;
  size_t size = 0;
  friend constexpr bool operator==(const NameWords&, const NameWords&) = default;
};

constexpr NameWords WordsOf(std::string_view name) {
  NameWords words;
  words.size = name.size();
  for (size_t i = 0; i < name.size(); ++i) {
    (i < 8 ? words.low : words.high) |= uint64_t{static_cast<uint8_t>(name[i])} << (8 * (i % 8));
  }
  return words;
}

// Each byte from 'A' to 'Z' in lower case, the others as they are: the top
// bit of a byte's low seven bits plus 0x3F is set from 'A' on, plus 0x25
// above 'Z'; neither sum carries into the next byte.
constexpr uint64_t LowerCase(uint64_t word) {
  uint64_t seven = word & ~kTopBits;
  uint64_t upper = (seven + kEachByte * 0x3F) & ~(seven + kEachByte * 0x25) & ~word & kTopBits;
  return word | upper >> 2;
}

// Every function's long and short name as words, in the table's order.
constexpr auto kNameWords = [] {
  std::array<std::array<NameWords, 2>, kFunctions.size()> names{};
  for (size_t i = 0; i < kFunctions.size(); ++i) names[i] = {WordsOf(kFunctions[i].name), WordsOf(kFunctions[i].shortName)};
  return names;
}();
static_assert(kLongest <= 16, "a name is two words");
static_assert(LowerCase(WordsOf("@AZ[`az{").low) == WordsOf("@az[`az{").low && LowerCase(0xC1DA) == 0xC1DA);

}  // namespace

const Function* FindFunction(std::string_view name) {
  if (name.empty() || name.size() > kLongest) return nullptr;
  NameWords given = WordsOf(name);
  given.low = LowerCase(given.low);
  given.high = LowerCase(given.high);
  for (size_t i = 0; i < kFunctions.size(); ++i) {
    // A short name that is empty has size 0, which no given name has.
    if (given == kNameWords[i][0] || given == kNameWords[i][1]) return &kFunctions[i];
  }
  return nullptr;
}

const Function* MenuFunction(Group group, uint8_t key) {
  for (const Function& f : kFunctions) {
    if (f.group == group && f.key == key) return &f;
  }
  return nullptr;
}
