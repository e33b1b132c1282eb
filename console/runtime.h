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
// purpose (the number conversions) runs inside an `QuietFaults` scope, which
// leaves no flag behind.
#pragma once

#include <cstdint>
#include <string>

#include "ext80/ext80.h"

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

// Everything the run time keeps, made fresh by RunTimeStartUp.
struct RunTimeState {
  // The text input/output error waiting for `CheckIo`; 0 = none. While it is
  // set, every text read and write does nothing.
  uint16_t PendingIoError = 0;
  // Once the end sequence has begun: its exit code, and whether it ends on a
  // run-time error at ErrorLocation. Output lost from then on keeps the
  // error's number as the exit code.
  int ExitCode = 0;
  bool endsOnError = false;
  ErrorPlace ErrorLocation{};
};
extern RunTimeState RunTime;

// The run time's part of the program start: a fresh state, the divide fault
// taken over (once per process; the end gives it back).
void RunTimeStartUp();

// The end sequence: buffered text onto the screen, hooks given back, the
// device's last screen with the message (EndWithError only), the device
// given back, then the exit code. Neither returns.
[[noreturn]] void EndProgram(uint8_t code);
[[noreturn]] void EndWithError(uint8_t number, ErrorPlace place);
// The same, with the place of the caller: EndWithError(kErrorOverflow, where).
[[noreturn]] void EndWithError(uint8_t number, const Here& where = Here::current());

// Standard input cannot be read (a directory, an I/O error, a closed
// descriptor): the end of input's last screen, without "^C", then
// "numerava: cannot read standard input" on standard error; exit code 1.
[[noreturn]] void EndForUnreadableInput();

// "Runtime error 207 at 0003:0042.\r\n"
std::string RunTimeErrorMessage(uint8_t number, ErrorPlace place);

// After every text operation: ends the program with `PendingIoError`.
void CheckIo(const Here& where = Here::current());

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
