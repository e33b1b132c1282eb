#include "console/runtime.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/standard_streams.h"

RunTimeState RunTime;
EndingState Ending;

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

// The process's divide-fault hook: taken once, never given back.
bool HooksTaken = false;

// The processor's divide fault. No code of this program divides integers by
// a typed value; the hook is there so that such a fault ends the program the
// way every other failure does.
void OnDivideFault(int) { EndWithError(kErrorDivisionByZero, Place::DivideFault); }

#ifndef _WIN32
void (*volatile OutsideSignalEnding)(int) = nullptr;

void OnFloatingPointSignal(int signal, siginfo_t* info, void*) {
  if (IsArithmeticFault(*info)) OnDivideFault(signal);
  if (OutsideSignalEnding != nullptr) OutsideSignalEnding(signal);
  RaiseByDefault(signal);
}
#endif

}  // namespace

#ifndef _WIN32
void EndOutsideSignalsBy(void (*ending)(int)) { OutsideSignalEnding = ending; }
#endif

void TakeRunTimeHooks() {
  if (HooksTaken) return;
  HooksTaken = true;
#ifdef _WIN32
  // The C run time's own signal, which it raises for the processor's fault.
  std::signal(SIGFPE, OnDivideFault);
#else
  struct sigaction action {};
  action.sa_sigaction = OnFloatingPointSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
#endif
}

void RunTimeStartUp() {
  RunTime = RunTimeState{};
  Ending = EndingState{};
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

enum class EndKind { Normal, RunTimeError, UnreadableInput };

[[noreturn]] void EndSequence(int code, EndKind how, ErrorPlace place = {}) {
  Ending.ExitCode = code;
  Ending.endsOnError = how == EndKind::RunTimeError;
  Ending.ErrorLocation = place;
  // Text still buffered goes onto the screen first.
  FlushOutput(false);
  // The device shows the end and is given back; then the process ends.
  std::string message = Ending.endsOnError ? RunTimeErrorMessage(static_cast<uint8_t>(code), place) : "";
  ClearFaultFlags();
  if (Console.device != nullptr) {
    Console.device->End({code, message, how == EndKind::UnreadableInput}, Console.View());
  } else {
    WriteAll(Stream::Output, message);
  }
  if (how == EndKind::UnreadableInput) ReportUnreadableInput();
  std::_Exit(code);
}

}  // namespace

void EndProgram(uint8_t code) { EndSequence(code, EndKind::Normal); }

void EndWithError(uint8_t number, Place place) { EndSequence(number, EndKind::RunTimeError, PlaceOf(place)); }

void EndForUnreadableInput() { EndSequence(1, EndKind::UnreadableInput); }

void CheckIo(Place place) {
  if (RunTime.PendingIoError != 0) EndWithError(static_cast<uint8_t>(RunTime.PendingIoError), place);
}
