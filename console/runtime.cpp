#include "console/runtime.h"

#include <csignal>
#include <cstdio>
#include <string_view>

#include "console/console.h"
#include "console/standard_streams.h"

RunTimeState RunTime;

// ---------------------------------------------------------------------------
// Error places
// ---------------------------------------------------------------------------

namespace {

// The program's source files, numbered as code segments are counted from the
// first: a file's place in this list is the segment of its failures, the line
// the offset. A file not listed gets a hash with bit 15 set.
constexpr std::string_view kUnits[] = {
    "app/main.cpp",           "app/program.cpp",          "app/main_menu.cpp",
    "app/trig_menu.cpp",      "app/misc_menu.cpp",        "app/wait_for_key.cpp",
    "numeric/real6.cpp",      "numeric/standard.cpp",     "numeric/routines.cpp",
    "numeric/factorial_prime.cpp", "numeric/text_to_number.cpp", "numtext/format.cpp",
    "numtext/scan.cpp",       "numtext/read_number.cpp",  "console/runtime.cpp",
    "console/console.cpp",    "app/typed_number.cpp",
};

std::string_view UnitName(std::string_view path) {
  for (std::string_view folder : {"/app/", "/numeric/", "/numtext/", "/terminal/", "/console/", "/ext80/"}) {
    size_t at = path.rfind(folder);
    if (at != std::string_view::npos) return path.substr(at + 1);
  }
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

ErrorPlace PlaceOf(const Here& where) {
  std::string_view unit = UnitName(where.file_name());
  uint16_t segment = 0;
  for (size_t i = 0; i < std::size(kUnits); ++i) {
    if (kUnits[i] == unit) segment = static_cast<uint16_t>(i + 1);
  }
  if (segment == 0) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : unit) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    segment = static_cast<uint16_t>(0x8000 | ((h ^ (h >> 16)) & 0x7FFF));
  }
  return {segment, static_cast<uint16_t>(where.line())};
}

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
  EndWithError(kErrorDivisionByZero, ErrorPlace{0, 0});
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
  RunTime = RunTimeState{};
  if (HooksTaken) return;
  TakeHooks();
  HooksTaken = true;
}

// ---------------------------------------------------------------------------
// Faults
// ---------------------------------------------------------------------------

void CheckFpu(const Here& where) {
  unsigned raised = RaisedFaultFlags();
  if (raised == 0) return;
  uint8_t number = (raised & kFlagInvalid)          ? kErrorInvalidOperation
                   : (raised & kFlagDivisionByZero) ? kErrorDivisionByZero
                                                    : kErrorOverflow;
  EndWithError(number, PlaceOf(where));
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
    Console.device->End({code, message}, Console.View());
  } else {
    WriteAll(Stream::Output, message);
  }
  if (ending == Ending::UnreadableInput) ReportUnreadableInput();
  std::_Exit(code);
}

}  // namespace

void EndProgram(uint8_t code) { EndSequence(code, Ending::Normal); }

void EndWithError(uint8_t number, ErrorPlace place) { EndSequence(number, Ending::RunTimeError, place); }

void EndWithError(uint8_t number, const Here& where) {
  ErrorPlace place = PlaceOf(where);
  EndSequence(number, Ending::RunTimeError, place);
}

void EndForUnreadableInput() { EndSequence(1, Ending::UnreadableInput); }

void CheckIo(const Here& where) {
  if (RunTime.PendingIoError != 0) EndWithError(static_cast<uint8_t>(RunTime.PendingIoError), PlaceOf(where));
}
