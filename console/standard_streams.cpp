#include "console/standard_streams.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <csignal>
#include <cstdlib>

#include "console/console.h"
#include "console/runtime.h"

namespace {

enum class Written { All, ClosedPipe, Failed };

#ifdef _WIN32
Written Send(Stream to, std::string_view bytes) {
  HANDLE handle = GetStdHandle(to == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  while (!bytes.empty()) {
    DWORD n = 0;
    if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
      if (n == 0) return Written::Failed;
      bytes.remove_prefix(n);
      continue;
    }
    DWORD error = GetLastError();
    if (error == ERROR_OPERATION_ABORTED) continue;  // the control handler's cancel is meant for a read
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? Written::ClosedPipe : Written::Failed;
  }
  return Written::All;
}

[[noreturn]] void EndByClosedPipe(int code) { std::_Exit(code); }
#else
// select, not poll: macOS's poll takes a terminal for an invalid descriptor.
void WaitWritable(int fd) {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(fd, &writable);
  select(fd + 1, nullptr, &writable, nullptr, nullptr);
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
      WaitWritable(fd);
    } else {
      return n < 0 && errno == EPIPE ? Written::ClosedPipe : Written::Failed;
    }
  }
  return Written::All;
}

// The way a filter ends when its reader goes away, whatever the parent made
// of SIGPIPE.
[[noreturn]] void EndByClosedPipe(int code) {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGPIPE);
  std::_Exit(code);
}
#endif

// Set once output is lost: what the ending writes itself (the terminal's
// reset) is then let be.
volatile std::sig_atomic_t OutputLost = 0;

[[noreturn]] void EndForLostOutput(Written how) {
  OutputLost = 1;
  int code = RunTime.endsOnError ? RunTime.ExitCode : 1;
  if (Console.device != nullptr) Console.device->GiveBack();
  if (how == Written::ClosedPipe) EndByClosedPipe(code);
  Send(Stream::Error, "numerava: cannot write to standard output\n");
  std::_Exit(code);
}

}  // namespace

void WriteAll(Stream to, std::string_view bytes) {
  Written how = Send(to, bytes);
  if (how != Written::All && to == Stream::Output && !OutputLost) EndForLostOutput(how);
}

void ReportUnreadableInput() { Send(Stream::Error, "numerava: cannot read standard input\n"); }
