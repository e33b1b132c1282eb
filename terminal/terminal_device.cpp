#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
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

#include "console/runtime.h"
#include "console/standard_streams.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_renderer.h"

namespace {

// A lone Esc is told from the start of a sequence by this long a silence.
constexpr int kEscWaitMs = 35;
// During a computation the screen is shown at most this often, and only once
// the computation has run this long.
constexpr int64_t kProgressIntervalNs = 40'000'000;

// ---------------------------------------------------------------------------
// The terminal's modes, shared with the signal handlers
// ---------------------------------------------------------------------------

// Only what a signal handler may touch: plain data, set up before the
// handlers go in.
struct TerminalModes {
  bool inputIsTerminal = false;
  termios found{};  // as the program found it
  termios raw{};
  volatile sig_atomic_t rawOn = 0;
  int wakeRead = -1, wakeWrite = -1;  // a signal wakes the key wait here
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t redraw = 0;  // the screen is not ours any more (after a stop)
  // Standard output is the terminal: the grid is drawn there. Otherwise
  // standard output is another's, and nothing at all is written to it.
  bool draws = true;
};
TerminalModes Modes;

// Async-signal-safe from here to the handlers.
void Wake() {
  int saved = errno;
  if (Modes.wakeWrite >= 0) (void)!write(Modes.wakeWrite, "", 1);
  errno = saved;
}

void TakeTerminal() {
  if (!Modes.inputIsTerminal) return;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Modes.raw);
  Modes.rawOn = 1;
}

// Modes as found, attributes reset, cursor shown. The screen stays as drawn.
void GiveTerminalBack() {
  if (Modes.draws) WriteAll(Stream::Output, "\x1b[0m\x1b[?25h");
  if (Modes.rawOn) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &Modes.found);
    Modes.rawOn = 0;
  }
}

// The signal's own default action, now: a shell sees the status it expects.
void RaiseByDefault(int signal) {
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

// The interrupt key stands for Ctrl+Break.
void OnInterrupt(int) {
  SignalBreak();
  Wake();
}

// SIGTERM, SIGHUP and the crashes: the terminal back, then the signal ends it.
void OnFatal(int signal) {
  GiveTerminalBack();
  RaiseByDefault(signal);
  _exit(128 + signal);
}

void OnSuspend(int);

void InstallSuspend() {
  struct sigaction action {};
  action.sa_handler = OnSuspend;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

// A stop from outside: the terminal back first; raw mode and a full redraw
// when the program goes on.
void OnSuspend(int) {
  int saved = errno;
  bool wasRaw = Modes.rawOn;
  GiveTerminalBack();
  RaiseByDefault(SIGTSTP);  // stops here
  InstallSuspend();
  if (wasRaw) TakeTerminal();
  Modes.redraw = 1;
  Wake();
  errno = saved;
}

// Also after a SIGSTOP, which no handler sees: whatever ran meanwhile drew on
// the screen.
void OnContinue(int) {
  Modes.redraw = 1;
  Wake();
}

void OnResize(int) {
  Modes.resized = 1;
  Wake();
}

// ---------------------------------------------------------------------------
// The hooks taken over, and given back at the end
// ---------------------------------------------------------------------------

struct Hook {
  int signal;
  void (*handler)(int);
  int flags;
};
const Hook kHooks[] = {
    {SIGINT, OnInterrupt, SA_RESTART},  {SIGTERM, OnFatal, 0},   {SIGHUP, OnFatal, 0},
    {SIGSEGV, OnFatal, 0},              {SIGABRT, OnFatal, 0},   {SIGBUS, OnFatal, 0},
    {SIGTSTP, OnSuspend, SA_RESTART},   {SIGCONT, OnContinue, SA_RESTART},
    {SIGWINCH, OnResize, SA_RESTART},
    // A closed pipe is then a failed write, whose end gives the terminal back
    // before SIGPIPE ends the program.
    {SIGPIPE, SIG_IGN, 0},
};
struct sigaction SavedHooks[std::size(kHooks)];
bool HooksTaken = false;

void TakeHooks() {
  for (size_t i = 0; i < std::size(kHooks); ++i) {
    struct sigaction action {};
    action.sa_handler = kHooks[i].handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = kHooks[i].flags;
    sigaction(kHooks[i].signal, &action, &SavedHooks[i]);
  }
  HooksTaken = true;
}

void GiveHooksBack() {
  if (!HooksTaken) return;
  HooksTaken = false;
  for (size_t i = 0; i < std::size(kHooks); ++i) sigaction(kHooks[i].signal, &SavedHooks[i], nullptr);
}

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

constexpr int kInputReady = 1, kWakeReady = 2;

// Waits until standard input or the wake pipe can be read, or `timeoutMs`
// has passed (-1: no limit). Returns which can (kInputReady, kWakeReady), 0
// when the time ran out, -1 on a signal.
int WaitReadable(int timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  if (Modes.wakeRead >= 0) FD_SET(Modes.wakeRead, &readable);
  timeval limit{timeoutMs / 1000, timeoutMs % 1000 * 1000};
  int n = select(std::max(STDIN_FILENO, Modes.wakeRead) + 1, &readable, nullptr, nullptr,
                 timeoutMs < 0 ? nullptr : &limit);
  if (n <= 0) return n;
  return (FD_ISSET(STDIN_FILENO, &readable) ? kInputReady : 0) |
         (Modes.wakeRead >= 0 && FD_ISSET(Modes.wakeRead, &readable) ? kWakeReady : 0);
}

bool InputWaiting() {
  int ready = WaitReadable(0);
  return ready > 0 && (ready & kInputReady);
}

// ---------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------

// A descriptor of the program's own moved above the standard three, so that
// a closed standard stream stays closed and is never taken for one of ours.
// -1 if it cannot be.
int AboveStandard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// A non-blocking pipe closed on exec; pipe and fcntl, since pipe2 is missing
// from macOS. The program starts no other thread, so nothing can exec between
// the two steps. None when select could not wait on it (a parent that left
// a thousand descriptors open): a signal then still ends the wait, with EINTR,
// unless it comes just before.
bool OpenWakePipe(int (&ends)[2]) {
  if (pipe(ends) != 0) return false;
  ends[0] = AboveStandard(ends[0]);
  ends[1] = AboveStandard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0 || std::max(ends[0], ends[1]) >= FD_SETSIZE) {
    for (int fd : ends) {
      if (fd >= 0) close(fd);
    }
    return false;
  }
  for (int fd : ends) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

class Terminal final : public ConsoleDevice {
 public:
  uint8_t Start() override {
    Modes.inputIsTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &Modes.found) == 0;
    decoder_.timed = Modes.inputIsTerminal;
    const char* term = std::getenv("TERM");
    decoder_.escTabIsShiftTab = Modes.inputIsTerminal && term && std::strcmp(term, "linux") == 0;
    const char* colorTerm = std::getenv("COLORTERM");
    if (colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
      mode_ = ColorMode::TrueColor;
    }
    shadow_.eraseKeepsBackground = std::getenv("STY") == nullptr;  // set inside GNU screen
    ReadSize();
    int wake[2];
    if (OpenWakePipe(wake)) {
      Modes.wakeRead = wake[0];
      Modes.wakeWrite = wake[1];
    }
    if (Modes.inputIsTerminal) {
      termios raw = Modes.found;
      raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);  // every key at once, no echo, no Ctrl+V
      raw.c_lflag |= ISIG | NOFLSH;              // the interrupt key stays; output in flight is kept
      raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);  // Ctrl+S, Ctrl+Q, CR and 8 bits as typed
      raw.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl+\ is code 28
      raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl+Z is code 26
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      Modes.raw = raw;
    }
    TakeHooks();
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
    if (Modes.inputIsTerminal) tcflush(STDIN_FILENO, TCIFLUSH);
  }

  void Bell() override {
    if (Modes.draws) WriteAll(Stream::Output, "\a");
  }

  void AfterWrite(const ScreenView& screen) override {
    int64_t now = NowNs();
    if (now - busySinceNs_ >= kProgressIntervalNs && now - lastUpdateNs_ >= kProgressIntervalNs) Update(screen);
  }

  void End(const ProgramEnd& end, const ScreenView& screen) override {
    Update(screen);
    if (Modes.draws && !end.message.empty()) {
      // Written like PC teletype output, in the colours of the cell it starts on.
      Cell under = screen.grid[screen.line - 1][screen.column - 1];
      std::string bytes = AttributeSequence(shadow_.attribute, under.attribute, mode_);
      bytes += end.message;
      WriteAll(Stream::Output, bytes);
    }
    GiveBack();
  }

  void GiveBack() override {
    GiveTerminalBack();
    GiveHooksBack();
  }

 private:
  void ReadSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      shadow_.columns = size.ws_col;
      shadow_.lines = size.ws_row;
    }
  }

  // The difference between the grid and the terminal, in one write.
  void Update(const ScreenView& screen) {
    if (!Modes.draws) return;
    if (Modes.resized) {
      Modes.resized = 0;
      ReadSize();
      shadow_.valid = false;
    }
    if (Modes.redraw) {
      Modes.redraw = 0;
      shadow_.valid = false;
    }
    std::string bytes = RenderUpdate(shadow_, screen.grid, screen.column, screen.line, mode_);
    WriteAll(Stream::Output, bytes);
    lastUpdateNs_ = NowNs();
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
      if (!shown || Modes.resized || Modes.redraw) {
        Update(screen);
        shown = true;
      }
      int ready = WaitReadable(partial && decoder_.timed ? kEscWaitMs : -1);
      if (ready == 0) {
        escWaited = true;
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
        while (read(Modes.wakeRead, drain, sizeof drain) > 0) {
        }
      }
      // Readable also at the end of the input or on a hang-up, where the read tells.
      if (ready & kInputReady) ReadInput();
    }
  }

  void ReadInput() {
    char bytes[4096];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
      input_.append(bytes, static_cast<size_t>(n));
    } else if (n == 0 || (errno == EIO && Modes.inputIsTerminal)) {
      inputEnded_ = true;  // the end of a pipe or a file; a terminal hung up
    } else if (errno != EINTR && errno != EAGAIN) {
      EndForUnreadableInput();
    }
  }

  KeyDecoder decoder_;
  std::string input_;  // bytes read, not yet keys
  bool inputEnded_ = false;
  TerminalShadow shadow_;
  ColorMode mode_ = ColorMode::Palette;
  int64_t busySinceNs_ = 0;  // when the program last stopped waiting for a key
  int64_t lastUpdateNs_ = 0;
};

}  // namespace

ConsoleDevice& TerminalDevice(bool drawsScreen) {
  static Terminal terminal;
  Modes.draws = drawsScreen;
  return terminal;
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO); }
