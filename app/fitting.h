// A value fitted to a prompt: the decimal text with the most significant
// digits that the prompt keeps. Its shortest text that reads back as the
// same value when that fits; else the correctly rounded one (ties to even)
// with the most digits that fits, in whichever form keeps most: plain
// ("0.25", ".25" without its leading zero), or with an exponent without
// padding ("1.5e-7", "15e-8"). Of the forms that keep as many digits, the
// plain one with its leading zero between 1e-4 and 1e16 and "d.ddde-X"
// beyond are taken first, and an integral value is written as its whole
// number where that fits.
//
// Each value is written from its own precision: a long double never passes
// through a double, a decimal never through a binary value. No call touches
// the floating-point environment (the digits are made in integers, or by
// the standard library's to_chars, which reads none), keeps state or
// allocates: any thread may fit at any time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The most characters any prompt keeps: the prime test's line.
constexpr int kMostKept = 126;

struct FittedText {
  char chars[kMostKept + 1] = {};  // NUL-terminated
  int length = 0;
  bool rounded = false;  // no text that fits reads back as the value itself
  std::string_view View() const { return {chars, static_cast<size_t>(length)}; }
};

enum class FitOutcome : uint8_t {
  Fitted,
  UnknownFunction,  // no function of that name, long or short, in any case
  NoSuchPrompt,     // the function has no prompt of that index
  NotFinite,        // an infinity or a NaN: the caller says what it becomes
  NotDigits,        // a decimal's digits hold something else than 0 to 9
  TooWide,          // no text of the prompt's width holds it (a decimal's exponent of 12 digits)
};

// How many characters prompt `prompt` (0 for the first) of `function` keeps,
// so that the whole text is read as typed: 12 for the trigonometric
// arguments and the logarithm's base, 64 for a number read at a prompt (the
// reader's token), 32 for the factorial's whole number, 126 for the prime
// test's line. -1 for no such function or prompt.
int PromptKeeps(std::string_view function, int prompt);

// The fitted text of a binary value.
FitOutcome FitDouble(std::string_view function, int prompt, double value, FittedText& out);
FitOutcome FitFloat(std::string_view function, int prompt, float value, FittedText& out);
// The same texts made with big integers alone, digit by digit: the road
// the quick one (the standard library's shortest digits, rounded where
// they do not fit) is checked against, and takes at a tie.
FitOutcome FitDoubleExactly(std::string_view function, int prompt, double value, FittedText& out);
FitOutcome FitFloatExactly(std::string_view function, int prompt, float value, FittedText& out);
// An IEEE half-precision value, by its 16 bits.
FitOutcome FitHalf(std::string_view function, int prompt, uint16_t bits, FittedText& out);
// The host's long double in its own format (x87 extended, binary128, a
// double, or a pair of doubles).
FitOutcome FitLongDouble(std::string_view function, int prompt, long double value, FittedText& out);

// An exact decimal: (-1)^negative * digits * 10^exponent, `digits` the ASCII
// digits 0 to 9 (leading and trailing zeros allowed, none for zero). With
// `moreFollow` nonzero digits follow the ones given (a fraction's endless
// expansion cut short), and the text is always rounded; to round correctly
// to every width, give at least kMostKept + 1 significant digits then.
FitOutcome FitDecimal(std::string_view function, int prompt, bool negative, std::string_view digits, int64_t exponent,
                      bool moreFollow, FittedText& out);

// A text of the decimal syntax the prompts read ("-3.25", ".5e-7", "1E+3"),
// blanks around it allowed, fitted as the exact decimal it writes;
// NotDigits for any other text.
FitOutcome FitText(std::string_view function, int prompt, std::string_view text, FittedText& out);

// The refusal of a value that is no finite number, worded as the command
// line words its refusals: "sine: X is inf, not a finite number" ("-inf",
// "nan"). The function by its long name, as FindFunction knows it.
std::string NotFiniteRefusal(std::string_view function, int prompt, bool negative, bool nan);
