#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/runtime.h"
#include "console/standard_streams.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_renderer.h"
#include "terminal/signal_policy.h"
#include "terminal/tty.h"

namespace {

// During a computation the screen is shown at most this often, and only once
// the computation has run this long.
constexpr int64_t kProgressIntervalNs = 40'000'000;
// An Esc and a key that come within this long of each other are one key
// pressed with Alt.
constexpr int kAltWindowMs = 35;
// The rest of an escape sequence is awaited this long after each of its
// bytes, and a lone Esc is taken for itself after this long. A slow or busy
// link (a mobile or satellite line, a congested tunnel, a serial line below
// 300 baud) can part a sequence's bytes by a packet's delay, 100 ms and more;
// a longer wait makes only a lone Esc late, since a key after it ends the
// wait at once, and past about 200 ms the delay of Esc's effect shows.
constexpr int kSequenceWaitMs = 200;
// What the terminal has not taken this long after the end began is given
// up: the last screen and message of the program's own end (a signal's
// reset has kSignalWriteNs). A terminal that reads nothing never keeps the
// program from ending.
constexpr int64_t kEndWriteNs = 500'000'000;

constexpr int kInputReady = 1, kWakeReady = 2;

// Waits until standard input or the wake pipe can be read, or `timeoutMs`
// has passed (-1: no limit). Returns which can (kInputReady, kWakeReady), 0
// when the time ran out, -1 on a signal.
int WaitReadable(int timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  if (Tty.wakeRead >= 0) FD_SET(Tty.wakeRead, &readable);
  timeval limit{timeoutMs / 1000, timeoutMs % 1000 * 1000};
  int n =
      select(std::max(STDIN_FILENO, Tty.wakeRead) + 1, &readable, nullptr, nullptr, timeoutMs < 0 ? nullptr : &limit);
  if (n <= 0) return n;
  return (FD_ISSET(STDIN_FILENO, &readable) ? kInputReady : 0) |
         (Tty.wakeRead >= 0 && FD_ISSET(Tty.wakeRead, &readable) ? kWakeReady : 0);
}

bool InputWaiting() {
  int ready = WaitReadable(0);
  return ready > 0 && (ready & kInputReady);
}

// ---------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------

// A descriptor of the program's own moved above the standard three, so that
// a closed standard stream stays closed and is never taken for one of ours;
// closed on exec. -1 if it cannot be.
int AboveStandard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// A non-blocking pipe closed on exec: pipe2 where there is one, else (macOS)
// pipe and fcntl; the program starts no other thread, so nothing can exec
// between the two steps. None when select could not wait on it (a parent
// that left a thousand descriptors open): a signal then still ends the wait,
// with EINTR, unless it comes just before.
bool OpenWakePipe(int (&ends)[2]) {
#ifdef __linux__
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
#else
  if (pipe(ends) != 0) return false;
#endif
  ends[0] = AboveStandard(ends[0]);
  ends[1] = AboveStandard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0 || std::max(ends[0], ends[1]) >= FD_SETSIZE) {
    for (int fd : ends) {
      if (fd >= 0) close(fd);
    }
    return false;
  }
#ifndef __linux__
  for (int fd : ends) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
#endif
  return true;
}

// Standard output's terminal opened again, non-blocking and closed on exec:
// the same device, but a file description of the program's own. -1 if it
// cannot be.
int OpenTerminalAgain() {
  char path[256];
  if (ttyname_r(STDOUT_FILENO, path, sizeof path) != 0) return -1;
  int fd = AboveStandard(open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK));
  struct stat opened {
  }, standard{};
  if (fd >= 0 && (fd >= FD_SETSIZE || fstat(fd, &opened) != 0 || fstat(STDOUT_FILENO, &standard) != 0 ||
                  opened.st_rdev != standard.st_rdev)) {
    close(fd);
    fd = -1;
  }
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

class Terminal final : public ConsoleDevice {
 public:
  uint8_t Start() override {
    Tty.inputIsTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &Tty.found) == 0;
    decoder_.timed = Tty.inputIsTerminal;
    const char* term = std::getenv("TERM");
    decoder_.escTabIsShiftTab = Tty.inputIsTerminal && term && std::strcmp(term, "linux") == 0;
    const char* colorTerm = std::getenv("COLORTERM");
    if (colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
      mode_ = ColorMode::TrueColor;
    }
    shadow_.eraseKeepsBackground = std::getenv("STY") == nullptr;  // set inside GNU screen
    if (Tty.draws) {
      ReadSize();
      Tty.out = OpenTerminalAgain();
    }
    int wake[2];
    if (OpenWakePipe(wake)) {
      Tty.wakeRead = wake[0];
      Tty.wakeWrite = wake[1];
    }
    if (Tty.inputIsTerminal) {
      termios raw = Tty.found;
      raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);                 // every key at once, no echo, no Ctrl+V
      raw.c_lflag |= ISIG | NOFLSH;                             // the interrupt key stays; output in flight is kept
      raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);  // Ctrl+S, Ctrl+Q, CR and 8 bits as typed
      raw.c_cc[VQUIT] = _POSIX_VDISABLE;                        // Ctrl+\ is code 28
      raw.c_cc[VSUSP] = _POSIX_VDISABLE;                        // Ctrl+Z is code 26
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      Tty.raw = raw;
    }
    if (Tty.draws && Tty.out < 0) Tty.outFlags = fcntl(STDOUT_FILENO, F_GETFL);
    TakeSignals();
    TakeTerminal();
    busySinceNs_ = NowNs();
    // A terminal cannot tell the attribute under its cursor: light grey on black.
    return 0x07;
  }

  KeyEvent WaitKey(KeyWait why, const ScreenView& screen) override {
    bool shown = false;
    if (why == KeyWait::Answer) {
      Update(screen);
      shown = true;
    }
    KeyEvent key = NextKey(shown, screen);
    busySinceNs_ = NowNs();
    return key;
  }

  void DiscardKeys() override {
    input_.clear();
    if (Tty.inputIsTerminal) tcflush(STDIN_FILENO, TCIFLUSH);
  }

  void Bell() override {
    if (Tty.draws) Send("\a");
  }

  void AfterWrite(const ScreenView& screen) override {
    int64_t now = NowNs();
    if (now - busySinceNs_ >= kProgressIntervalNs && now - lastUpdateNs_ >= kProgressIntervalNs) Update(screen);
  }

  void End(const ProgramEnd& end, const ScreenView& screen) override {
    deadlineNs_ = NowNs() + kEndWriteNs;
    Update(screen, true);
    if (Tty.draws && !end.message.empty()) {
      // Written like PC teletype output, in the colours of the cell it starts on.
      Cell under = screen.grid[screen.line - 1][screen.column - 1];
      std::string bytes = AttributeSequence(shadow_.attribute, under.attribute, mode_);
      bytes += end.message;
      Send(bytes);
    }
    // A line on standard error follows: it starts a line of its own.
    if (Tty.draws && end.reportFollows && screen.column != 1) Send("\r\n");
    GiveBack();
  }

  // The signals stay taken: the process ends next.
  void GiveBack() override { GiveTerminalBack(deadlineNs_ != 0 ? deadlineNs_ : NowNs() + kEndWriteNs); }

 private:
  void ReadSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      shadow_.columns = size.ws_col;
      shadow_.lines = size.ws_row;
    }
  }

  // The difference between the grid and the terminal, in one write. A
  // terminal too small for the screen is told so instead, until it grows
  // (the keys go on meanwhile); the end draws what fits, as the last screen.
  void Update(const ScreenView& screen, bool atEnd = false) {
    if (!Tty.draws) return;
    if (Tty.resized) {
      Tty.resized = 0;
      ReadSize();
      shadow_.valid = false;
      noticeShown_ = false;
    }
    if (Tty.redraw) {
      Tty.redraw = 0;
      shadow_.valid = false;
      noticeShown_ = false;
    }
    if (TooSmall(shadow_) && !atEnd) {
      if (!noticeShown_) Send(RenderSizeNotice(shadow_));
      noticeShown_ = true;
      lastUpdateNs_ = NowNs();
      return;
    }
    noticeShown_ = false;
    std::string bytes = RenderUpdate(shadow_, screen.grid, screen.column, screen.line, mode_);
    Send(bytes);
    lastUpdateNs_ = NowNs();
  }

  // The terminal's own writes. A terminal that hung up ends the program as
  // a hang-up; any other failure is standard output's, which the standard
  // rule reports.
  void Send(std::string_view bytes) {
    switch (SendToTerminal(bytes, deadlineNs_)) {
      case Sent::All:
      case Sent::GaveUp:
        return;
      case Sent::HungUp:
        EndForHangUp();
      case Sent::Failed:
        WriteAll(Stream::Output, bytes);
    }
  }

  KeyEvent NextKey(bool shown, const ScreenView& screen) {
    bool escWaited = false;  // the bytes so far are all there is for now
    for (;;) {
      if (BreakSignalled()) return {0, 0};
      while (!input_.empty()) {
        DecodedKey next = DecodeKey(decoder_, input_, escWaited || inputEnded_);
        if (next.used == 0) break;
        input_.erase(0, next.used);
        escWaited = false;
        if (next.hasKey) return next.key;
      }
      if (inputEnded_) {
        // The end of the input ends the program as Ctrl+Break does.
        SignalBreak();
        return {0, 0};
      }
      bool partial = !input_.empty();
      // About to wait: the user sees the screen first, unless a key is
      // already on its way.
      if (!shown && !partial && InputWaiting()) {
        ReadInput();
        continue;
      }
      // A signal during the update's write may have drained the wake pipe:
      // its flags are looked at again before the wait.
      if (!shown || Tty.resized || Tty.redraw) {
        Update(screen);
        shown = true;
        continue;
      }
      // A lone Esc waits first for a key pressed with it, then for the rest
      // of a sequence; any other beginning of a sequence for its rest.
      bool altWindow = input_ == "\x1b" && !decoder_.escStoodAlone;
      int timeoutMs = !partial || !decoder_.timed ? -1
                      : altWindow                 ? kAltWindowMs
                      : input_ == "\x1b"          ? kSequenceWaitMs - kAltWindowMs
                                                  : kSequenceWaitMs;
      int ready = WaitReadable(timeoutMs);
      if (ready == 0) {
        if (altWindow) {
          decoder_.escStoodAlone = true;
        } else {
          escWaited = true;
        }
        continue;
      }
      if (ready < 0) {
        // A signal: its flag is seen above. Anything else is the input's
        // own fault (a closed descriptor), which the read tells.
        if (errno != EINTR) ReadInput();
        continue;
      }
      if (ready & kWakeReady) {
        char drain[64];
        while (read(Tty.wakeRead, drain, sizeof drain) > 0) {
        }
      }
      // Readable also at the end of the input or on a hang-up, where the read tells.
      if (ready & kInputReady) ReadInput();
    }
  }

  void ReadInput() {
    char bytes[4096];
    long n = ReadStandardInput(bytes, sizeof bytes, Tty.wakeRead);
    if (n > 0) {
      input_.append(bytes, static_cast<size_t>(n));
    } else if (Tty.inputIsTerminal && (n == 0 || errno == EIO)) {
      EndForHangUp();  // a terminal ends its input only by hanging up
    } else if (n == 0) {
      inputEnded_ = true;  // the end of a pipe or a file
    } else if (errno != EINTR) {
      EndForUnreadableInput();
    }
  }

  KeyDecoder decoder_;
  std::string input_;  // bytes read, not yet keys
  bool inputEnded_ = false;
  TerminalShadow shadow_;
  bool noticeShown_ = false;  // the terminal shows that it is too small
  ColorMode mode_ = ColorMode::Palette;
  int64_t busySinceNs_ = 0;  // when the program last stopped waiting for a key
  int64_t lastUpdateNs_ = 0;
  int64_t deadlineNs_ = 0;  // the end's writes give up then; 0 while the program runs
};

}  // namespace

ConsoleDevice& TerminalDevice(bool drawsScreen) {
  static Terminal terminal;
  Tty.draws = drawsScreen;
  return terminal;
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO); }
