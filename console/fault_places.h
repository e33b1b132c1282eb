// Every place that can end the program with a run-time error, and the value
// its message shows ("Runtime error 207 at 0005:0039."). The values are data,
// fixed once: moving or renaming code moves no message. A place is named where
// the check is made, and a standard function's fault is reported at the place
// of its call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

// The location of a failure as the message shows it: segment, then offset,
// each as four hexadecimal digits.
struct ErrorPlace {
  uint16_t segment = 0;
  uint16_t offset = 0;
  friend constexpr bool operator==(ErrorPlace, ErrorPlace) = default;
};

enum class Place : uint8_t {
  DivideFault,  // the processor's integer divide fault, which no code of ours raises

  // The trigonometric functions
  TrigArgument,  // the typed argument to a number (106), then to a six-byte real (205)
  SineOfArgument,
  CosineOfArgument,
  TangentCosine,
  TangentSine,
  TangentResult,
  ArcSineRoot,
  ArcSineResult,
  ArcCosineRoot,
  ArcCosineResult,

  // The miscellaneous functions
  PowerBaseRead,
  PowerExponentRead,
  PowerLogOfBase,
  PowerProduct,
  PowerExponential,
  Log10Read,
  Log10OfTen,
  Log10Log,
  Log10Result,
  LnRead,
  LnLog,
  LogNumberRead,
  LogBaseText,
  LogBaseLog,
  LogNumberLog,
  LogQuotient,
  LogResult,
  FactorialRead,
  FactorialNegative,
  FactorialProduct,
  PrimeText,
};

// Why a run-time error came, in words: in general, and with the texts typed
// at the function's prompts where they make it specific, "{0}" standing for
// the first prompt's and "{1}" for the second's (empty: the general words
// serve). Neither names the function; the command line writes it before.
struct Reason {
  uint8_t number = 0;  // the run-time error; 0 for none
  std::string_view words;
  std::string_view withTexts;
};

struct PlaceEntry {
  Place place;
  ErrorPlace at;
  std::string_view function;  // as the command line names it
  std::string_view what;      // the step the place stands for
  Reason reasons[2];          // each run-time error the place can end with
};

// The words the reasons share.
#define NUMERAVA_SIX_BYTE_RANGE "beyond the six-byte real's range (about -1.7e38 to 1.7e38)"
#define NUMERAVA_ANGLE_LIMIT "2^63 or more in size (about 9.2e18)"

// In the order of `Place`. Every value differs from every other.
// clang-format off
inline constexpr PlaceEntry kPlaces[] = {
    {Place::DivideFault, {0x0000, 0x0000}, "", "the processor's divide fault",
     {{200, "an integer division by zero", ""}}},
    {Place::TrigArgument, {0x0004, 0x002C}, "trigonometric", "text to number (106), six-byte real (205)",
     {{106, "X is not a number", "X '{0}' is not a number"},
      {205, "an argument " NUMERAVA_SIX_BYTE_RANGE, "{0} is " NUMERAVA_SIX_BYTE_RANGE}}},
    {Place::SineOfArgument, {0x0004, 0x0018}, "sine", "the sine of the argument",
     {{207, "the sine of an angle of " NUMERAVA_ANGLE_LIMIT, "the sine of {0}, " NUMERAVA_ANGLE_LIMIT}}},
    {Place::CosineOfArgument, {0x0004, 0x0019}, "cosine", "the cosine of the argument",
     {{207, "the cosine of an angle of " NUMERAVA_ANGLE_LIMIT, "the cosine of {0}, " NUMERAVA_ANGLE_LIMIT}}},
    {Place::TangentCosine, {0x0009, 0x0012}, "tangent", "the cosine of the argument",
     {{207, "the tangent of an angle of " NUMERAVA_ANGLE_LIMIT, "the tangent of {0}, " NUMERAVA_ANGLE_LIMIT}}},
    {Place::TangentSine, {0x0009, 0x0014}, "tangent", "the sine of the argument",
     {{207, "the tangent of an angle of " NUMERAVA_ANGLE_LIMIT, "the tangent of {0}, " NUMERAVA_ANGLE_LIMIT}}},
    {Place::TangentResult, {0x0009, 0x0016}, "tangent", "the quotient to a six-byte real",
     {{205, "a tangent " NUMERAVA_SIX_BYTE_RANGE, "the tangent of {0}, " NUMERAVA_SIX_BYTE_RANGE}}},
    {Place::ArcSineRoot, {0x0009, 0x0023}, "arcsine", "the square root of 1 - x^2",
     {{207, "the arcsine of a number beyond -1 to 1", "the arcsine of {0}, beyond -1 to 1"}}},
    {Place::ArcSineResult, {0x0009, 0x0025}, "arcsine", "the arctangent to a six-byte real",
     {{205, "an arcsine " NUMERAVA_SIX_BYTE_RANGE, ""}}},
    {Place::ArcCosineRoot, {0x0009, 0x002E}, "arccosine", "the square root of 1 - x^2",
     {{207, "the arccosine of a number beyond -1 to 1", "the arccosine of {0}, beyond -1 to 1"}}},
    {Place::ArcCosineResult, {0x0009, 0x0033}, "arccosine", "the angle to a six-byte real",
     {{205, "an arccosine " NUMERAVA_SIX_BYTE_RANGE, ""}}},
    {Place::PowerBaseRead, {0x0005, 0x0020}, "power", "the base read as a number",
     {{106, "BASE is not a number", "BASE '{0}' is not a number"}}},
    {Place::PowerExponentRead, {0x0005, 0x0024}, "power", "the exponent read as a number",
     {{106, "EXPONENT is not a number", "EXPONENT '{1}' is not a number"}}},
    {Place::PowerLogOfBase, {0x0009, 0x0038}, "power", "the natural logarithm of the base",
     {{207, "a power of a base not above zero", "a power of {0}, a base not above zero"}}},
    {Place::PowerProduct, {0x0009, 0x003A}, "power", "the exponent times that logarithm",
     {{205, "a power far beyond the largest number (about 1.19e4932)",
       "{0} to the power {1}, far beyond the largest number (about 1.19e4932)"}}},
    {Place::PowerExponential, {0x0009, 0x003C}, "power", "the exponential of the product",
     {{207, "a power beyond 2^2048 or below 2^-2048 (about 3.2e616 and 3.1e-617)",
       "{0} to the power {1}, beyond 2^2048 or below 2^-2048 (about 3.2e616 and 3.1e-617)"},
      {205, "a power far beyond the largest number (about 1.19e4932)",
       "{0} to the power {1}, far beyond the largest number (about 1.19e4932)"}}},
    {Place::Log10Read, {0x0005, 0x002F}, "log10", "x read as a number",
     {{106, "X is not a number", "X '{0}' is not a number"}}},
    {Place::Log10OfTen, {0x0009, 0x0041}, "log10", "the natural logarithm of 10",
     {{207, "the natural logarithm of 10", ""}}},
    {Place::Log10Log, {0x0009, 0x0043}, "log10", "the natural logarithm of x",
     {{207, "the logarithm of a number not above zero", "the logarithm of {0}"}}},
    {Place::Log10Result, {0x0009, 0x0045}, "log10", "the quotient to a six-byte real",
     {{205, "a logarithm " NUMERAVA_SIX_BYTE_RANGE, ""}}},
    {Place::LnRead, {0x0005, 0x0037}, "ln", "x read as a number",
     {{106, "X is not a number", "X '{0}' is not a number"}}},
    {Place::LnLog, {0x0005, 0x0039}, "ln", "the natural logarithm of x",
     {{207, "the logarithm of a number not above zero", "the logarithm of {0}"}}},
    {Place::LogNumberRead, {0x0005, 0x004B}, "log", "x read as a number",
     {{106, "X is not a number", "X '{1}' is not a number"}}},
    {Place::LogBaseText, {0x0005, 0x004C}, "log", "the typed base to a number",
     {{106, "BASE is not a number", "BASE '{0}' is not a number"}}},
    {Place::LogBaseLog, {0x0009, 0x004A}, "log", "the natural logarithm of the base",
     {{207, "a logarithm to a base not above zero", "a logarithm to the base {0}"}}},
    {Place::LogNumberLog, {0x0009, 0x004C}, "log", "the natural logarithm of x",
     {{207, "the logarithm of a number not above zero", "the logarithm of {1}"}}},
    {Place::LogQuotient, {0x0009, 0x004E}, "log", "the quotient of the two logarithms",
     {{200, "a logarithm to the base 1, whose logarithm is 0", "a logarithm to the base {0}, whose logarithm is 0"},
      {207, "the logarithm of 1 to the base 1, 0 divided by 0", "the logarithm of {1} to the base {0}, 0 divided by 0"}}},
    {Place::LogResult, {0x0009, 0x0050}, "log", "the quotient to a six-byte real",
     {{205, "a logarithm " NUMERAVA_SIX_BYTE_RANGE, "the logarithm of {1} to the base {0}, " NUMERAVA_SIX_BYTE_RANGE}}},
    {Place::FactorialRead, {0x0005, 0x0054}, "factorial", "N read as a whole number",
     {{106, "N is not a 32-bit whole number", "N '{0}' is not a 32-bit whole number"}}},
    {Place::FactorialNegative, {0x000A, 0x000F}, "factorial", "a negative N",
     {{207, "the factorial of a negative number", "the factorial of {0}, a negative number"}}},
    {Place::FactorialProduct, {0x000A, 0x0014}, "factorial", "each product of the running factorial",
     {{205, "a factorial above 1754!", "the factorial of {0}, above 1754!"}}},
    {Place::PrimeText, {0x0005, 0x005E}, "prime", "the typed N to a number",
     {{106, "N is not a number", "N '{0}' is not a number"}}},
};
// clang-format on
#undef NUMERAVA_SIX_BYTE_RANGE
#undef NUMERAVA_ANGLE_LIMIT

constexpr ErrorPlace PlaceOf(Place place) { return kPlaces[static_cast<size_t>(place)].at; }

// The table as its readers rely on it: in the order of `Place`, every place
// with a reason in words, each "{" of the specific words a slot "{0}" or
// "{1}".
constexpr bool PlacesHoldTheirReasons() {
  for (size_t i = 0; i < std::size(kPlaces); ++i) {
    const PlaceEntry& entry = kPlaces[i];
    if (static_cast<size_t>(entry.place) != i || entry.reasons[0].number == 0) return false;
    for (const Reason& reason : entry.reasons) {
      if (reason.number != 0 && reason.words.empty()) return false;
      std::string_view words = reason.withTexts;
      for (size_t at = words.find('{'); at != std::string_view::npos; at = words.find('{', at + 1)) {
        if (at + 2 >= words.size() || (words[at + 1] != '0' && words[at + 1] != '1') || words[at + 2] != '}') return false;
      }
    }
  }
  return true;
}
static_assert(PlacesHoldTheirReasons(), "the table of places: in order, each with its reasons in words");

// The reason for run-time error `number` at `at`: null for none (no such
// place, or not that error there).
constexpr const Reason* ReasonAt(int number, ErrorPlace at) {
  for (const PlaceEntry& entry : kPlaces) {
    if (entry.at != at) continue;
    for (const Reason& reason : entry.reasons) {
      if (reason.number != 0 && reason.number == number) return &reason;
    }
  }
  return nullptr;
}
