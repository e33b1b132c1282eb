// Run time: the floating-point environment, the one failure path and the two
// ends of the program.
//
// All arithmetic is done in Ext80 with every x87 exception masked. A step that
// may fault is followed by a check of the status flags (`Checked`, `CheckFpu`),
// so the first failing operation ends the program with its own location:
// invalid operation 207, division by zero 200, overflow 205, tested in that
// order. Underflow, denormal and inexact pass silently.
//
// Invariant: between two checks no fault flag is raised, because a raised one
// ends the program at the next check. Code that computes with faults masked on
// purpose (the number conversions) runs inside an `FpuQuiet` scope, which
// leaves no flag behind.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

using Ext80 = long double;
static_assert(std::numeric_limits<Ext80>::digits == 64,
              "Ext80 is the x87 80-bit extended format: 64-bit significand");
static_assert(std::numeric_limits<Ext80>::max_exponent == 16384);

// An Ext80's fields as x86-64 keeps them: the 64-bit significand with its
// explicit leading bit, then the sign bit and the 15-bit biased exponent.
struct Ext80Parts {
  uint64_t significand;
  uint16_t signAndExponent;
};

constexpr Ext80Parts PartsOf(Ext80 value) {
  struct Bytes {
    unsigned char b[sizeof(Ext80)];
  };
  auto bytes = std::bit_cast<Bytes>(value);
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = significand << 8 | bytes.b[i];
  return {significand, static_cast<uint16_t>(bytes.b[9] << 8 | bytes.b[8])};
}

inline Ext80 FromParts(Ext80Parts parts) {
  Ext80 value = 0;
  std::memcpy(&value, &parts.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &parts.signAndExponent, 2);
  return value;
}

// Where a failure happened: a number for the source file and the line in it.
// Stable from build to build of the same source.
struct ErrorPlace {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
// The place of a call, taken as a defaulted argument: `const Here& where =
// Here::current()` names the caller's file and line.
struct Here {
  static constexpr Here current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return Here{file, line};
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

  const char* file_;
  unsigned line_;
};
ErrorPlace PlaceOf(const Here& where);

// Run-time error numbers.
enum : uint8_t {
  kErrorBadNumber = 106,
  kErrorDivisionByZero = 200,
  kErrorOverflow = 205,
  kErrorInvalidOperation = 207,
};

extern int ProcessExitCode;
extern ErrorPlace ErrorLocation;
// The text input/output error waiting for `CheckIo`; 0 = none. While it is
// set, every text read and write does nothing.
extern uint16_t PendingIoError;

// Program start, steps 1 and 2.
void RunTimeStartUp();
void FloatingPointSetUp();

// The end sequence: buffered text onto the screen, hooks given back, the
// message (EndWithError only), then the exit code. Neither returns.
[[noreturn]] void EndProgram(uint8_t code);
[[noreturn]] void EndWithError(uint8_t number, ErrorPlace place);
// The same, with the place of the caller: EndWithError(kErrorOverflow, where).
[[noreturn]] void EndWithError(uint8_t number, const Here& where = Here::current());

// "Runtime error 207 at 0003:0042.\r\n"
std::string RunTimeErrorMessage(uint8_t number, ErrorPlace place);

// After every text operation: ends the program with `PendingIoError`.
void CheckIo(const Here& where = Here::current());

// The fault flags raised in either unit, as FE_INVALID | FE_DIVBYZERO |
// FE_OVERFLOW bits (the x87 status word and MXCSR keep them at the same
// bits: invalid 0, division by zero 2, overflow 3). Read in place, this costs
// a few cycles where fetestexcept is a call.
inline unsigned RaisedFaultFlags() {
  uint16_t status;
  uint32_t mxcsr;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return (status | mxcsr) & 0x0D;
}

// Ends the program if the steps since the last check raised a fault.
void CheckFpu(const Here& where = Here::current());

// The result of one step that may fault, checked at the caller's place:
//   Ext80 q = Checked(n / d);
// The asm keeps the compiler from moving the step past the flag test.
inline Ext80 Checked(Ext80 value, const Here& where = Here::current()) {
  asm volatile("" : "+m"(value) : : "memory");
  CheckFpu(where);
  return value;
}

// Raises a fault flag, as the failing operation would; the next check reports it.
void RaiseInvalidOperation();
void RaiseDivisionByZero();
void RaiseOverflow();

// Faults masked and every flag cleared on entry; the flags cleared again and
// the caller's control settings restored on exit.
class FpuQuiet {
 public:
  FpuQuiet();
  ~FpuQuiet();
  FpuQuiet(const FpuQuiet&) = delete;
  FpuQuiet& operator=(const FpuQuiet&) = delete;

 private:
  uint16_t savedControl_;
  uint32_t savedMxcsr_;
};

// Clears every floating-point status flag (used at start-up and by test ends).
void ClearFpuFlags();
