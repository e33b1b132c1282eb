#include "console/runtime.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/standard_streams.h"

RunTimeState RunTime;

std::string RunTimeErrorMessage(uint8_t number, ErrorPlace place) {
  char text[kRunTimeErrorTextLength];
  RunTimeErrorText({number, place}, text);
  return std::string(text, sizeof text).append("\r\n");
}

void RunTimeErrorText(RunTimeReport report, char (&text)[kRunTimeErrorTextLength]) {
  constexpr std::string_view kStart = "Runtime error ";
  char* c = std::copy(kStart.begin(), kStart.end(), text);
  *c++ = static_cast<char>('0' + report.number / 100);
  *c++ = static_cast<char>('0' + report.number / 10 % 10);
  *c++ = static_cast<char>('0' + report.number % 10);
  auto hex = [&c](uint16_t value) {
    for (int shift = 12; shift >= 0; shift -= 4) *c++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
  };
  c = std::copy_n(" at ", 4, c);
  hex(report.place.segment);
  *c++ = ':';
  hex(report.place.offset);
  *c = '.';
}

// ---------------------------------------------------------------------------
// Start-up and hooks
// ---------------------------------------------------------------------------

namespace {

// The processor's divide fault. No code of this program divides integers by
// a typed value; the hook is there so that such a fault ends the program the
// way every other failure does.
void OnDivideFault(int) { EndWithError(kErrorDivisionByZero, Place::DivideFault); }

#ifndef _WIN32
// SIGFPE sent from outside (kill, sigqueue, tgkill) is no fault of the
// program's: it ends the program as that signal does.
void OnFloatingPointSignal(int signal, siginfo_t* info, void*) {
  if (IsArithmeticFault(*info)) OnDivideFault(signal);
  RaiseByDefault(signal);
}
#endif

#ifdef _WIN32
// The C run time's own signal, which it raises for the processor's fault.
void TakeHooks() { RunTime.hooks.savedDivideFault = std::signal(SIGFPE, OnDivideFault); }
void PutHooksBack() { std::signal(SIGFPE, RunTime.hooks.savedDivideFault); }
#else
void TakeHooks() {
  struct sigaction action {};
  action.sa_sigaction = OnFloatingPointSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &RunTime.hooks.savedDivideFault);
}
void PutHooksBack() { sigaction(SIGFPE, &RunTime.hooks.savedDivideFault, nullptr); }
#endif

void GiveHooksBack() {
  if (!RunTime.hooks.taken) return;
  PutHooksBack();
  RunTime.hooks.taken = false;
}

}  // namespace

void TakeRunTimeHooks() {
  if (RunTime.hooks.taken) return;
  TakeHooks();
  RunTime.hooks.taken = true;
}

void RunTimeStartUp() {
  RunTime = RunTimeState{.hooks = RunTime.hooks};
  ThisThreadFaults = FaultRoad{};
  TakeRunTimeHooks();
}

// ---------------------------------------------------------------------------
// Faults
// ---------------------------------------------------------------------------

void CheckFpu(Place place) {
  unsigned raised = RaisedFaultFlags();
  if (raised == 0) return;
  uint8_t number = (raised & kFlagInvalid)          ? kErrorInvalidOperation
                   : (raised & kFlagDivisionByZero) ? kErrorDivisionByZero
                                                    : kErrorOverflow;
  RunTimeError(number, place);
}

void RunTimeError(uint8_t number, Place place) {
  if (ThisThreadFaults.endsProgram) EndWithError(number, place);
  ClearFaultFlags();
  if (ThisThreadFaults.first.number == 0) ThisThreadFaults.first = {number, PlaceOf(place)};
}

// ---------------------------------------------------------------------------
// The two ends
// ---------------------------------------------------------------------------

namespace {

enum class Ending { Normal, RunTimeError, UnreadableInput };

[[noreturn]] void EndSequence(int code, Ending ending, ErrorPlace place = {}) {
  RunTime.ExitCode = code;
  RunTime.endsOnError = ending == Ending::RunTimeError;
  RunTime.ErrorLocation = place;
  // Text still buffered goes onto the screen first, then the hooks go back.
  FlushOutput(false);
  GiveHooksBack();
  // The device shows the end and is given back; then the process ends.
  std::string message = RunTime.endsOnError ? RunTimeErrorMessage(static_cast<uint8_t>(code), place) : "";
  ClearFaultFlags();
  if (Console.device != nullptr) {
    Console.device->End({code, message, ending == Ending::UnreadableInput}, Console.View());
  } else {
    WriteAll(Stream::Output, message);
  }
  if (ending == Ending::UnreadableInput) ReportUnreadableInput();
  std::_Exit(code);
}

}  // namespace

void EndProgram(uint8_t code) { EndSequence(code, Ending::Normal); }

void EndWithError(uint8_t number, Place place) { EndSequence(number, Ending::RunTimeError, PlaceOf(place)); }

void EndForUnreadableInput() { EndSequence(1, Ending::UnreadableInput); }

void CheckIo(Place place) {
  if (RunTime.PendingIoError != 0) EndWithError(static_cast<uint8_t>(RunTime.PendingIoError), place);
}
