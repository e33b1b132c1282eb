#include "terminal/tty.h"

#include <fcntl.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

TtyState Tty;

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void WakeKeyWait() {
  int saved = errno;
  if (Tty.wakeWrite >= 0) (void)!write(Tty.wakeWrite, "", 1);
  errno = saved;
}

void NoteInterrupt() {
  if (Tty.interrupted) return;
  Tty.interruptedAtNs = NowNs();
  Tty.interrupted = 1;
  // A write blocked on standard output itself returns once it is
  // non-blocking (the signal restarts it); the end gives its flags back.
  if (Tty.draws && Tty.out < 0 && Tty.outFlags >= 0) fcntl(STDOUT_FILENO, F_SETFL, Tty.outFlags | O_NONBLOCK);
  WakeKeyWait();
}

namespace {

// The deadline a write keeps: its own, and once Ctrl+Break's signal has come
// none later than the signal's own.
int64_t DeadlineOf(int64_t deadlineNs) {
  if (!Tty.interrupted) return deadlineNs;
  int64_t signalled = Tty.interruptedAtNs + kSignalWriteNs;
  return deadlineNs == 0 ? signalled : std::min(deadlineNs, signalled);
}

// Waits until `fd` takes bytes, the wake pipe is written (a signal: the
// deadline may have changed) or `deadlineNs` passes (0: no limit). The wake
// pipe is drained: whoever waits on it next looks at the flags first.
void WaitWritable(int fd, int64_t deadlineNs) {
  // select, not poll: macOS's poll takes a terminal for an invalid descriptor.
  fd_set writable, woken;
  FD_ZERO(&writable);
  FD_SET(fd, &writable);
  FD_ZERO(&woken);
  if (Tty.wakeRead >= 0) FD_SET(Tty.wakeRead, &woken);
  int64_t left = deadlineNs == 0 ? 0 : std::max<int64_t>(deadlineNs - NowNs(), 0);
  timeval limit{static_cast<time_t>(left / 1'000'000'000), static_cast<suseconds_t>(left % 1'000'000'000 / 1000)};
  int ready = select(std::max(fd, Tty.wakeRead) + 1, &woken, &writable, nullptr, deadlineNs == 0 ? nullptr : &limit);
  if (ready > 0 && Tty.wakeRead >= 0 && FD_ISSET(Tty.wakeRead, &woken)) {
    char drain[64];
    while (read(Tty.wakeRead, drain, sizeof drain) > 0) {
    }
  }
}

}  // namespace

Sent SendToTerminal(std::string_view bytes, int64_t deadlineNs) {
  int fd = Tty.out >= 0 ? Tty.out : STDOUT_FILENO;
  // Standard output itself is made non-blocking only for a write that may
  // give up: with no deadline and no Ctrl+Break, it blocks as it was found.
  bool madeNonBlocking = Tty.out < 0 && Tty.outFlags >= 0 && DeadlineOf(deadlineNs) != 0;
  if (madeNonBlocking) fcntl(fd, F_SETFL, Tty.outFlags | O_NONBLOCK);
  Sent result = Sent::All;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      int64_t deadline = DeadlineOf(deadlineNs);
      if (deadline != 0 && deadline <= NowNs()) {
        result = Sent::GaveUp;
        break;
      }
      WaitWritable(fd, deadline);
      continue;
    }
    result = n < 0 && errno == EIO ? Sent::HungUp : Sent::Failed;
    break;
  }
  if (madeNonBlocking && !Tty.interrupted) fcntl(fd, F_SETFL, Tty.outFlags);
  return result;
}

void TakeTerminal() {
  if (!Tty.inputIsTerminal) return;
  // Marked first: a signal that comes in between gives back modes that may
  // not have changed yet, never leaves raw ones.
  Tty.rawOn = 1;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Tty.raw);
}

void GiveTerminalBack(int64_t deadlineNs) {
  if (Tty.draws) SendToTerminal("\x1b[0m\x1b[?25h", deadlineNs);
  if (Tty.draws && Tty.out < 0 && Tty.outFlags >= 0) fcntl(STDOUT_FILENO, F_SETFL, Tty.outFlags);
  if (Tty.rawOn) {
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &Tty.found);
    Tty.rawOn = 0;
  }
}
