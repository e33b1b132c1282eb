/*
 * Moves bytes to and from the standard descriptors and ends the program when output is lost or the
 * terminal hangs up. Writing is split in two: a sender retries and classifies the failure, and its
 * caller decides whether that failure ends the process. Reading loops over the named files, so
 * callers see one stream. The endings share `Ending.OutputLost`, which is set before the device is
 * given back, so that a further failed write does not start a second ending.
 */
#include "console/standard_streams.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/select.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "console/input_files.h"
#include "console/runtime.h"

namespace {

enum class Written { All, ClosedPipe, HungUp, Failed };

#ifdef _WIN32
Written Send(Stream to, std::string_view bytes) {
  HANDLE handle = GetStdHandle(to == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  while (!bytes.empty()) {
    DWORD n = 0;
    if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
      // A successful write of nothing would otherwise repeat forever.
      if (n == 0) return Written::Failed;
      bytes.remove_prefix(n);
      continue;
    }
    DWORD error = GetLastError();
    if (error == ERROR_OPERATION_ABORTED) continue;  // the control handler's cancel is meant for a read
    return ReaderGone(error) ? Written::ClosedPipe : Written::Failed;
  }
  return Written::All;
}

[[noreturn]] void EndByClosedPipe(int code) { std::_Exit(code); }
#else
// select, not poll: macOS's poll takes a terminal for an invalid descriptor.
// Returns what select returned: -1 with EINTR on a signal.
int WaitFor(int fd, bool write, int wake = -1) {
  // A readable `wake` is reported as an interrupted wait, even when `fd` is ready too, so callers
  // need to handle only EINTR. It joins the same set as `fd`, which is passed as the read set only
  // when `write` is false.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  if (wake >= 0) FD_SET(wake, &set);
  int top = wake > fd ? wake : fd;
  int ready = select(top + 1, write ? nullptr : &set, write ? &set : nullptr, nullptr, nullptr);
  if (ready > 0 && wake >= 0 && FD_ISSET(wake, &set)) {
    errno = EINTR;
    return -1;
  }
  return ready;
}

Written Send(Stream to, std::string_view bytes) {
  int fd = to == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // The result can be ignored: after a broken wait the write is tried again, and waits again
      // if the descriptor is still full.
      WaitFor(fd, true);
    } else if (n < 0 && errno == EPIPE) {
      return Written::ClosedPipe;
    } else {
      // A terminal gives EIO once it has hung up.
      return n < 0 && errno == EIO && isatty(fd) ? Written::HungUp : Written::Failed;
    }
  }
  return Written::All;
}

// The way a filter ends when its reader goes away, whatever the parent made
// of SIGPIPE.
[[noreturn]] void EndByClosedPipe(int code) {
  RaiseByDefault(SIGPIPE);
  // Reached only if the signal did not end the process; it keeps the promise not to return.
  std::_Exit(code);
}
#endif

[[noreturn]] void EndForLostOutput(Written how) {
  if (how == Written::HungUp) EndForHangUp();
  Ending.OutputLost = 1;
  // An ending on run-time error 207 still exits with 207; a normal ending whose output is lost
  // exits with 1, even if its own code was 0.
  int code = Ending.endsOnError ? Ending.ExitCode : 1;
  if (Console.device != nullptr) Console.device->GiveBack();
  if (how == Written::ClosedPipe) EndByClosedPipe(code);
  Send(Stream::Error, "numerava: cannot write to standard output\n");
  std::_Exit(code);
}

}  // namespace

void WriteAll(Stream to, std::string_view bytes) {
  Written how = Send(to, bytes);
  // Lost standard error is ignored, and so is standard output once an ending for lost output has
  // begun, which would otherwise call itself again.
  if (how != Written::All && to == Stream::Output && !Ending.OutputLost) EndForLostOutput(how);
}

#ifdef _WIN32
bool ReaderGone(unsigned long error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

namespace {

// The C run time's descriptor, binary since the start.
long ReadOnce(char* buffer, size_t size, int) {
  long n = _read(0, buffer, static_cast<unsigned>(size));
  if (n < 0) NoteInputFailure(errno);
  return n;
}

}  // namespace
#else
namespace {

long ReadOnce(char* buffer, size_t size, int wake) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, size);
    if (n >= 0) return n;
    if (errno != EAGAIN) {
      // EINTR asks the caller to read again, so it is not kept as the reason for a failure.
      if (errno != EINTR) NoteInputFailure(errno);
      return -1;
    }
    // Both a signal and a readable `wake` leave here with EINTR in errno; otherwise the read is
    // tried again.
    if (WaitFor(STDIN_FILENO, false, wake) < 0) return -1;
  }
}

}  // namespace
#endif

// The end of one named file is the start of the next.
long ReadStandardInput(char* buffer, size_t size, int wake) {
  for (;;) {
    long n = ReadOnce(buffer, size, wake);
    // A request for zero bytes also returns 0, which is not the end of a file and must not move on
    // to the next one.
    if (n != 0 || size == 0) return n;
    // Empty files are passed over by the loop. With no file left, 0 becomes the end of the input;
    // -1 passes on the errno of the failed open.
    if (int next = NextInputFile(); next <= 0) return next;
  }
}

void ReportUnreadableInput() { Send(Stream::Error, UnreadableInputMessage()); }

void EndForHangUp() {
  Ending.OutputLost = 1;
  if (Console.device != nullptr) Console.device->GiveBack();
#ifndef _WIN32
  RaiseByDefault(SIGHUP);
#endif
  std::_Exit(128 + 1);  // SIGHUP's number, where there are no signals
}

#ifndef _WIN32
void RaiseByDefault(int signal) {
  // The order matters: the default action is set first, because unblocking may deliver a pending
  // signal at once. Unblocking comes before the raise, since a signal is normally blocked while
  // its own handler runs and would then only stay pending.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

bool IsArithmeticFault(const siginfo_t& info) {
  // A signal sent by kill carries SI_USER and one sent by sigqueue SI_QUEUE, neither of which is
  // among these codes.
  for (int fault : {FPE_INTDIV, FPE_INTOVF, FPE_FLTDIV, FPE_FLTOVF, FPE_FLTUND, FPE_FLTRES, FPE_FLTINV, FPE_FLTSUB}) {
    if (info.si_code == fault) return true;
  }
  return false;
}
#endif
