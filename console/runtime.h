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

#include "console/fault_places.h"
#include "ext80/ext80.h"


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
[[noreturn]] void EndWithError(uint8_t number, Place place);

// Standard input cannot be read (a directory, an I/O error, a closed
// descriptor): the end of input's last screen, without "^C", then
// "numerava: cannot read standard input" on standard error; exit code 1.
[[noreturn]] void EndForUnreadableInput();

// "Runtime error 207 at 0003:0042.\r\n"
std::string RunTimeErrorMessage(uint8_t number, ErrorPlace place);

// After every text operation: ends the program with `PendingIoError`.
void CheckIo(Place place);

// Ends the program if the steps since the last check raised a fault.
void CheckFpu(Place place);

// The result of one step that may fault, checked at its place:
//   Ext80 q = Checked(n / d, Place::LogQuotient);
// The asm keeps the compiler from moving the step past the flag test.
inline Ext80 Checked(Ext80 value, Place place) {
  asm volatile("" : "+m"(value) : : "memory");
  CheckFpu(place);
  return value;
}
