#include <string_view>

#include "app/menus.h"
#include "app/typed_number.h"
#include "console/console.h"
#include "numeric/real6.h"
#include "numeric/routines.h"
#include "numeric/standard.h"
#include "numtext/number_text.h"

namespace {

ShortText ArgumentText;
Real6 TrigArgument;

struct TrigFunction {
  std::string_view prompt;
  Ext80 (*answer)(Real6 x);
};

// Sine, cosine and arctangent are the Ext80 functions of the widened
// argument; the other three are Real6 results, widened for writing.
const TrigFunction kTrigFunctions[] = {
    {"Sine(", [](Real6 x) { return Sine(Real6ToExt80(x), Place::SineOfArgument); }},
    {"Cosine(", [](Real6 x) { return Cosine(Real6ToExt80(x), Place::CosineOfArgument); }},
    {"Tangent(", [](Real6 x) { return Real6ToExt80(TangentOf(x)); }},
    {"Arcsine(", [](Real6 x) { return Real6ToExt80(ArcSineOf(x)); }},
    {"Arccosine(", [](Real6 x) { return Real6ToExt80(ArcCosineOf(x)); }},
    {"Arctangent(", [](Real6 x) { return ArcTangent(Real6ToExt80(x)); }},
};

const FunctionMenuLines kTrigMenuLines = {
    "Enter Function:",     "   A.  Sine",      "   B.  Cosine",
    "   C.  Tangent",      "   D.  Arcsine",   "   E.  Arccosine",
    "   F.  Arctangent",   "   R.  Return to Main Menu", "   Q.  Quit",
};

// The cursor stands at column 12 of line 16.
void RunFunction(const TrigFunction& function) {
  // Step 1: the prompt; step 2: at most 12 typed characters, echoed after it.
  WriteText(function.prompt);
  ArgumentText = ReadLine(12);
  // Step 3: the argument, always held as a Real6.
  TrigArgument = Ext80ToReal6(TypedNumber(ArgumentText, Place::TrigArgument), Place::TrigArgument);
  // Steps 4 and 5: back on line 16 right after the kept text.
  int p = static_cast<int>(function.prompt.size()), n = ArgumentText.length;
  MoveCursor(static_cast<uint8_t>(12 + p + n), 16);
  WriteText(")=");
  // Steps 6 and 7: the answer in 23 characters; step 8 is the caller's.
  WriteScientific(function.answer(TrigArgument), 23);
}

}  // namespace

void RunTrigFunction(int entry) { RunFunction(kTrigFunctions[entry]); }

void TrigMenu() {
  for (;;) {
    uint8_t key = FunctionMenuKey(kTrigMenuLines);
    if (key >= 'A' && key <= 'F') {
      RunTrigFunction(key - 'A');
      WaitForKey();
    } else if (key == 'R') {
      return;
    } else if (key == 'Q') {
      QuitProgram();
    }
  }
}
