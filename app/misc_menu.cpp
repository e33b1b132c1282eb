#include <string_view>

#include "app/menus.h"
#include "app/typed_number.h"
#include "console/console.h"
#include "numeric/factorial_prime.h"
#include "numeric/real6.h"
#include "numeric/routines.h"
#include "numeric/standard.h"
#include "numtext/number_text.h"

namespace {

ShortText ArgumentText;
ShortText PrimeText;

const FunctionMenuLines kMiscMenuLines = {
    "Enter Function:",        "   A.  Exponentiation", "   B.  Base 10 Logarithm",
    "   C.  Natural Logarithm", "   D.  AnyBase Logarithm", "   E.  Factorial",
    "   F.  Prime Test",      "   R.  Return to Main Menu", "   Q.  Quit",
};

// Every result is written from column 23 of line 19.
void AnswerLabel() {
  MoveCursor(23, 19);
  WriteText("Answer=");
}

void Exponentiation() {
  WriteText("Base:");
  Ext80 base = ReadNumber();
  CheckIo(Place::PowerBaseRead);
  MoveCursor(12, 17);
  WriteText("Exponent:");
  Ext80 exponent = ReadNumber();
  CheckIo(Place::PowerExponentRead);
  AnswerLabel();
  WriteScientific(PowerOf(base, exponent), 23);
}

void Base10Logarithm() {
  WriteText("log   of:");
  // The three blanks in the prompt leave room for this subscript one line lower; the cursor then
  // goes back up for the number.
  MoveCursor(15, 17);
  WriteText("10");
  MoveCursor(22, 16);
  Ext80 x = ReadNumber();
  CheckIo(Place::Log10Read);
  AnswerLabel();
  WriteScientific(Real6ToExt80(Log10Of(x)), 23);
}

void NaturalLogarithm() {
  WriteText("Natural log of:");
  Ext80 x = ReadNumber();
  CheckIo(Place::LnRead);
  AnswerLabel();
  WriteScientific(NaturalLog(x, Place::LnLog), 23);
}

void AnyBaseLogarithm() {
  // Steps 1 to 5: the base as typed, then "log" with the base as a subscript
  // in the n columns left free after it.
  WriteText("Base of log:");
  ArgumentText = ReadLine(12);
  int n = ArgumentText.length;
  MoveCursor(12, 17);
  WriteText("log");
  // For the base "10", n is 2: " of:" fills columns 17 to 20, the subscript columns 15 and 16 of
  // the line below, and x is read from column 21, which is 19 + n.
  MoveCursor(static_cast<uint8_t>(15 + n), 17);
  WriteText(" of:");
  MoveCursor(15, 18);
  WriteText(ArgumentText.View());
  // Steps 6 and 7: x first; the base is worked out only after it.
  MoveCursor(static_cast<uint8_t>(19 + n), 17);
  Ext80 x = ReadNumber();
  CheckIo(Place::LogNumberRead);
  Ext80 base = TypedNumber(ArgumentText, Place::LogBaseText);
  AnswerLabel();
  WriteScientific(Real6ToExt80(LogBaseOf(base, x)), 23);
}

void Factorial() {
  WriteText("Number:");
  int32_t n = ReadWholeNumber();
  CheckIo(Place::FactorialRead);
  MoveCursor(23, 19);
  WriteWholeNumber(n, 0);
  WriteText("!=");
  WriteScientific(FactorialOf(n), 23);
}

void PrimeTest() {
  WriteText("Enter Integer to Test:");
  PrimeText = ReadLine(255);
  Ext80 x = TypedNumber(PrimeText, Place::PrimeText);
  MoveCursor(23, 19);
  if (FractionalPart(x) != 0) {
    WriteText("No decimals!");
    return;
  }
  SetTextColor(143);
  WriteText("[Processing]");
  SetTextColor(15);
  bool prime = IsPrime(x);
  MoveCursor(23, 19);
  // Twelve blanks, the length of "[Processing]". Without them a shorter answer would leave its
  // tail: "7 is Prime!" has 11 characters, so the "]" would stay.
  WriteText("            ");
  MoveCursor(23, 19);
  WriteText(PrimeText.View());
  WriteText(prime ? " is Prime!" : " is not Prime!");
}

void (*const kMiscFunctions[])() = {
    Exponentiation, Base10Logarithm, NaturalLogarithm, AnyBaseLogarithm, Factorial, PrimeTest,
};

}  // namespace

// `entry` must be 0 to 5, as it indexes the table directly; 'D' - 'A' is 3, AnyBaseLogarithm.
void RunMiscFunction(int entry) { kMiscFunctions[entry](); }

void MiscMenu() {
  for (;;) {
    uint8_t key = FunctionMenuKey(kMiscMenuLines);
    if (key >= 'A' && key <= 'F') {
      RunMiscFunction(key - 'A');
      WaitForKey();
    } else if (key == 'R') {
      return;
    } else if (key == 'Q') {
      QuitProgram();
    }
  }
}
