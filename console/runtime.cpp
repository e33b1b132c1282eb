#include "console/runtime.h"

#include <csignal>
#include <cstdio>
#include <string_view>

#include "console/console.h"

int ProcessExitCode = 0;
ErrorPlace ErrorLocation;
uint16_t PendingIoError = 0;

std::string RunTimeErrorMessage(uint8_t number, ErrorPlace place) {
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", unsigned{number},
                unsigned{place.segment}, unsigned{place.offset});
  return text;
}

// ---------------------------------------------------------------------------
// Start-up and hooks
// ---------------------------------------------------------------------------

namespace {

// The processor's divide fault. No code of this program divides integers by
// a typed value; the hook is there so that such a fault ends the program the
// way every other failure does.
void OnDivideFault(int) {
  EndWithError(kErrorDivisionByZero, Place::DivideFault);
}

bool HooksTaken = false;

#ifdef _WIN32
// The C run time's own signal, which it raises for the processor's fault.
void (*SavedDivideFault)(int) = SIG_DFL;

void TakeHooks() { SavedDivideFault = std::signal(SIGFPE, OnDivideFault); }
void PutHooksBack() { std::signal(SIGFPE, SavedDivideFault); }
#else
struct sigaction SavedDivideFault;

void TakeHooks() {
  struct sigaction action {};
  action.sa_handler = OnDivideFault;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &SavedDivideFault);
}
void PutHooksBack() { sigaction(SIGFPE, &SavedDivideFault, nullptr); }
#endif

void GiveHooksBack() {
  if (!HooksTaken) return;
  PutHooksBack();
  HooksTaken = false;
}

}  // namespace

void RunTimeStartUp() {
  ProcessExitCode = 0;
  ErrorLocation = {};
  PendingIoError = 0;
  TakeHooks();
  HooksTaken = true;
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
  EndWithError(number, place);
}

// ---------------------------------------------------------------------------
// The two ends
// ---------------------------------------------------------------------------

namespace {

[[noreturn]] void EndSequence(int code, const ErrorPlace* place) {
  // Step 1: the code and the place.
  ProcessExitCode = code;
  ErrorLocation = place ? *place : ErrorPlace{};
  // Step 2: text still buffered goes onto the screen first.
  FlushOutput(false);
  // Step 3: the hooks go back.
  GiveHooksBack();
  // Steps 4 and 5: the message, then the exit code.
  std::string message = place ? RunTimeErrorMessage(static_cast<uint8_t>(code), *place) : "";
  ClearFaultFlags();
  if (ActiveDevice != nullptr) ActiveDevice->End(code, message);
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fflush(stdout);
  std::_Exit(code);
}

}  // namespace

void EndProgram(uint8_t code) { EndSequence(code, nullptr); }

void EndWithError(uint8_t number, Place place) {
  ErrorPlace at = PlaceOf(place);
  EndSequence(number, &at);
}

void CheckIo(Place place) {
  if (PendingIoError != 0) EndWithError(static_cast<uint8_t>(PendingIoError), place);
}
