// Run time: the floating-point environment, the one failure path and the two
// ends of the program.
//
// All arithmetic is done in Ext80 with every x87 exception masked. A step that
// may fault is followed by a check of the status flags (`Checked`, `CheckFpu`),
// so the first failing operation is a run-time error at its own location:
// invalid operation 207, division by zero 200, overflow 205, tested in that
// order. Underflow, denormal and inexact pass silently.
//
// Invariant: between two checks no fault flag is raised, because a raised one
// is a run-time error at the next check. Code that computes with faults masked on
// purpose (the number conversions) runs inside an `QuietFaults` scope, which
// leaves no flag behind.
//
// Where a run-time error goes is kept per thread. On the menu program's
// thread, and anywhere outside an answer-road run, it ends the program. On
// the answer road (an AnswerRun, on any thread) it is a report handed back:
// the run's first error is kept, its flags cleared, and the check returns to
// its caller, which goes on with a stand-in value (a quiet NaN, a zero) that
// nothing shows. After it no kernel runs (the standard functions ask
// RunTimeErrorKept) and no loop runs long, so a run that faults costs about
// what one that answers costs; it takes no hook, ends nothing and touches no
// console.
#pragma once

#include <csignal>
#include <cstddef>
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

// The text input/output error waiting for `CheckIo`, made fresh by
// RunTimeStartUp; 0 = none. While it is set, every text read and write does
// nothing.
struct RunTimeState {
  uint16_t PendingIoError = 0;
};
extern RunTimeState RunTime;

// The end under way, made fresh by RunTimeStartUp: once the end sequence has
// begun, its exit code, and whether it ends on a run-time error at
// ErrorLocation. Output lost from then on keeps the error's number as the
// exit code.
struct EndingState {
  int ExitCode = 0;
  bool endsOnError = false;
  ErrorPlace ErrorLocation{};
  // Set once output is lost: what the ending writes itself (the terminal's
  // reset) is then let be.
  volatile std::sig_atomic_t OutputLost = 0;
};
extern EndingState Ending;

// The run time's part of the menu program's start: a fresh state and the
// hooks taken.
void RunTimeStartUp();

// The program's process-wide hook, the divide fault (SIGFPE, the one handler
// of that signal), taken once per process and kept to its end. Only the
// program takes it: the menus through RunTimeStartUp, the command line and
// the batch themselves.
void TakeRunTimeHooks();

#ifndef _WIN32
// A SIGFPE sent from outside (kill, sigqueue) is no fault of the program's:
// it ends the program as that signal does, through `ending` where a device
// has something to give back first (the terminal's modes), as its other
// ending signals do. `ending` is async-signal-safe and does not return.
void EndOutsideSignalsBy(void (*ending)(int signal));
#endif

// The end sequence: buffered text onto the screen, the device's last screen
// with the message (EndWithError only), the device given back, then the
// exit code. Neither returns.
[[noreturn]] void EndProgram(uint8_t code);
[[noreturn]] void EndWithError(uint8_t number, Place place);

// Standard input cannot be read (a directory, an I/O error, a closed
// descriptor): the end of input's last screen, without "^C", then
// "numerava: cannot read standard input" on standard error; exit code 1.
[[noreturn]] void EndForUnreadableInput();

// "Runtime error 207 at 0003:0042.\r\n"
std::string RunTimeErrorMessage(uint8_t number, ErrorPlace place);

// ---------------------------------------------------------------------------
// Run-time errors as reports
// ---------------------------------------------------------------------------

// A run-time error handed back: its number (0 for none) and its place.
struct RunTimeReport {
  uint8_t number = 0;
  ErrorPlace place{};
};

// "Runtime error 207 at 0005:0039." without a line end, made without the
// heap or the C library's formatting (a faulting line is as cheap as an
// answering one); the length is always kRunTimeErrorTextLength.
constexpr size_t kRunTimeErrorTextLength = 31;
void RunTimeErrorText(RunTimeReport report, char (&text)[kRunTimeErrorTextLength]);

// Where this thread's run-time errors go, and the first one of the answer
// road's run. Outside an AnswerRun they end the program, as they always did.
struct FaultRoad {
  bool endsProgram = true;
  RunTimeReport first;
};
inline thread_local FaultRoad ThisThreadFaults;

// Run-time error `number` at `place`: on the menu program's thread the end
// of the program (EndWithError); on the answer road kept as the run's
// report if it is the first, its flags cleared, and returns: the caller
// goes on with a stand-in value.
void RunTimeError(uint8_t number, Place place);

// Whether this thread's answer-road run has met its run-time error: the
// standard functions then run no kernel (they give a stand-in).
inline bool RunTimeErrorKept() { return ThisThreadFaults.first.number != 0; }

// One run on the answer road: while it lives, this thread's run-time errors
// are reports, none kept yet; at its end they end the program again, and no
// fault flag is left raised.
class AnswerRun {
 public:
  AnswerRun() { ThisThreadFaults = FaultRoad{false, {}}; }
  ~AnswerRun() {
    // Steps after a kept error may raise flags that no check reads.
    if (ThisThreadFaults.first.number != 0) ClearFaultFlags();
    ThisThreadFaults = FaultRoad{};
  }
  AnswerRun(const AnswerRun&) = delete;
  AnswerRun& operator=(const AnswerRun&) = delete;

  // The run's first run-time error; number 0 while there is none.
  RunTimeReport Report() const { return ThisThreadFaults.first; }
};

// After every text operation of the menus: ends the program with
// `PendingIoError`.
void CheckIo(Place place);

// A run-time error (RunTimeError) if the steps since the last check raised a
// fault.
void CheckFpu(Place place);

// The result of one step that may fault, checked at its place:
//   Ext80 q = Checked(n / d, Place::LogQuotient);
// The asm keeps the compiler from moving the step past the flag test.
inline Ext80 Checked(Ext80 value, Place place) {
  asm volatile("" : "+m"(value) : : "memory");
  CheckFpu(place);
  return value;
}
