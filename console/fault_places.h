// Every place that can end the program with a run-time error, and the value
// its message shows ("Runtime error 207 at 0005:0039."). The values are data,
// fixed once: moving or renaming code moves no message. A place is named where
// the check is made, and a standard function's fault is reported at the place
// of its call.
#pragma once

#include <cstddef>
#include <cstdint>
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

struct PlaceEntry {
  Place place;
  ErrorPlace at;
  std::string_view function;  // as the command line names it
  std::string_view what;      // the step the place stands for
};

// In the order of `Place`. Every value differs from every other.
inline constexpr PlaceEntry kPlaces[] = {
    {Place::DivideFault, {0x0000, 0x0000}, "", "the processor's divide fault"},
    {Place::TrigArgument, {0x0004, 0x002C}, "trigonometric", "text to number (106), six-byte real (205)"},
    {Place::SineOfArgument, {0x0004, 0x0018}, "sine", "the sine of the argument"},
    {Place::CosineOfArgument, {0x0004, 0x0019}, "cosine", "the cosine of the argument"},
    {Place::TangentCosine, {0x0009, 0x0012}, "tangent", "the cosine of the argument"},
    {Place::TangentSine, {0x0009, 0x0014}, "tangent", "the sine of the argument"},
    {Place::TangentResult, {0x0009, 0x0016}, "tangent", "the quotient to a six-byte real"},
    {Place::ArcSineRoot, {0x0009, 0x0023}, "arcsine", "the square root of 1 - x^2"},
    {Place::ArcSineResult, {0x0009, 0x0025}, "arcsine", "the arctangent to a six-byte real"},
    {Place::ArcCosineRoot, {0x0009, 0x002E}, "arccosine", "the square root of 1 - x^2"},
    {Place::ArcCosineResult, {0x0009, 0x0033}, "arccosine", "the angle to a six-byte real"},
    {Place::PowerBaseRead, {0x0005, 0x0020}, "power", "the base read as a number"},
    {Place::PowerExponentRead, {0x0005, 0x0024}, "power", "the exponent read as a number"},
    {Place::PowerLogOfBase, {0x0009, 0x0038}, "power", "the natural logarithm of the base"},
    {Place::PowerProduct, {0x0009, 0x003A}, "power", "the exponent times that logarithm"},
    {Place::PowerExponential, {0x0009, 0x003C}, "power", "the exponential of the product"},
    {Place::Log10Read, {0x0005, 0x002F}, "log10", "x read as a number"},
    {Place::Log10OfTen, {0x0009, 0x0041}, "log10", "the natural logarithm of 10"},
    {Place::Log10Log, {0x0009, 0x0043}, "log10", "the natural logarithm of x"},
    {Place::Log10Result, {0x0009, 0x0045}, "log10", "the quotient to a six-byte real"},
    {Place::LnRead, {0x0005, 0x0037}, "ln", "x read as a number"},
    {Place::LnLog, {0x0005, 0x0039}, "ln", "the natural logarithm of x"},
    {Place::LogNumberRead, {0x0005, 0x004B}, "log", "x read as a number"},
    {Place::LogBaseText, {0x0005, 0x004C}, "log", "the typed base to a number"},
    {Place::LogBaseLog, {0x0009, 0x004A}, "log", "the natural logarithm of the base"},
    {Place::LogNumberLog, {0x0009, 0x004C}, "log", "the natural logarithm of x"},
    {Place::LogQuotient, {0x0009, 0x004E}, "log", "the quotient of the two logarithms"},
    {Place::LogResult, {0x0009, 0x0050}, "log", "the quotient to a six-byte real"},
    {Place::FactorialRead, {0x0005, 0x0054}, "factorial", "N read as a whole number"},
    {Place::FactorialNegative, {0x000A, 0x000F}, "factorial", "a negative N"},
    {Place::FactorialProduct, {0x000A, 0x0014}, "factorial", "each product of the running factorial"},
    {Place::PrimeText, {0x0005, 0x005E}, "prime", "the typed N to a number"},
};

constexpr ErrorPlace PlaceOf(Place place) { return kPlaces[static_cast<size_t>(place)].at; }
