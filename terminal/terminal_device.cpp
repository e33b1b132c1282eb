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
// up: the last screen and message of the program's own end, the reset of a
// signal's. A terminal that reads nothing never keeps the program from
// ending.
constexpr int64_t kEndWriteNs = 500'000'000;
constexpr int64_t kSignalWriteNs = 250'000'000;

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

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
  // The terminal of standard output opened again, non-blocking: a write of
  // the program's own that the terminal does not take can be given up, while
  // standard output, shared with the shell, stays as it was. -1 where it
  // cannot be opened: then standard output is made non-blocking for the
  // bounded writes alone.
  int out = -1;
};
TerminalModes Modes;

// Async-signal-safe from here to the handlers.
void Wake() {
  int saved = errno;
  if (Modes.wakeWrite >= 0) (void)!write(Modes.wakeWrite, "", 1);
  errno = saved;
}

enum class Sent { All, GaveUp, HungUp, Failed };

// `bytes` to the terminal, waiting while it takes nothing, until
// `deadlineNs` at most (0: for as long as it takes).
Sent SendToTerminal(std::string_view bytes, int64_t deadlineNs) {
  int fd = Modes.out >= 0 ? Modes.out : STDOUT_FILENO;
  int flags = -1;
  if (Modes.out < 0 && deadlineNs != 0) {
    flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  Sent result = Sent::All;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // select, not poll: macOS's poll takes a terminal for an invalid descriptor.
      int64_t left = deadlineNs == 0 ? 0 : deadlineNs - NowNs();
      if (deadlineNs != 0 && left <= 0) {
        result = Sent::GaveUp;
        break;
      }
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(fd, &writable);
      timeval limit{static_cast<time_t>(left / 1'000'000'000), static_cast<suseconds_t>(left % 1'000'000'000 / 1000)};
      select(fd + 1, nullptr, &writable, nullptr, deadlineNs == 0 ? nullptr : &limit);
      continue;
    }
    result = n < 0 && errno == EIO ? Sent::HungUp : Sent::Failed;
    break;
  }
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
  return result;
}

void TakeTerminal() {
  if (!Modes.inputIsTerminal) return;
  // Marked first: a signal that comes in between gives back modes that may
  // not have changed yet, never leaves raw ones.
  Modes.rawOn = 1;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Modes.raw);
}

// Modes as found, attributes reset, cursor shown; keys typed ahead thrown
// away. The screen stays as drawn. Nothing here waits on the terminal beyond
// `deadlineNs`: the modes change at once, not once the output has drained.
void GiveTerminalBack(int64_t deadlineNs) {
  if (Modes.draws) SendToTerminal("\x1b[0m\x1b[?25h", deadlineNs);
  if (Modes.rawOn) {
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &Modes.found);
    Modes.rawOn = 0;
  }
}

// The interrupt key stands for Ctrl+Break.
void OnInterrupt(int) {
  SignalBreak();
  Wake();
}

// Every signal whose default ends the program: the terminal back, then the
// signal ends it as it would have (the same status, the core dump).
void OnEnding(int signal) {
  GiveTerminalBack(NowNs() + kSignalWriteNs);
  RaiseByDefault(signal);
  _exit(128 + signal);
}

// The processor's faults are the run time's (a divide fault is error 200);
// SIGFPE sent from outside (kill, sigqueue, tgkill) ends the program as
// that signal. The run time's handler, found at the start, takes the faults.
struct sigaction RunTimeFault;

void OnFloatingPointSignal(int signal, siginfo_t* info, void* context) {
  if (!IsArithmeticFault(*info)) OnEnding(signal);
  if (RunTimeFault.sa_flags & SA_SIGINFO) {
    RunTimeFault.sa_sigaction(signal, info, context);
  } else if (RunTimeFault.sa_handler != SIG_DFL && RunTimeFault.sa_handler != SIG_IGN) {
    RunTimeFault.sa_handler(signal);
  } else {
    OnEnding(signal);
  }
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
  GiveTerminalBack(NowNs() + kSignalWriteNs);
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

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which no handler sees, and SIGINT and SIGPIPE, which have hooks
// of their own; the real-time signals are added at the start.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef __linux__
    SIGIO,  // ignored by default elsewhere
#endif
};

struct Hook {
  int signal;
  void (*handler)(int);
  int flags;
};
const Hook kHooks[] = {
    {SIGINT, OnInterrupt, SA_RESTART},
    {SIGTSTP, OnSuspend, SA_RESTART},
    {SIGCONT, OnContinue, SA_RESTART},
    {SIGWINCH, OnResize, SA_RESTART},
    // A closed pipe is then a failed write, whose end gives the terminal back
    // before SIGPIPE ends the program.
    {SIGPIPE, SIG_IGN, 0},
};

// The handlers found, by signal number, and which of them are the program's now.
struct sigaction SavedHooks[NSIG];
bool Taken[NSIG];
bool HooksTaken = false;

// A stack of its own for the ending handlers, so that a stack that has run
// out (SIGSEGV) still gives the terminal back; taken only where the thread
// has none already (a host's). Not under AddressSanitizer: on an alternate
// stack its check before a call that does not return reads the stack's
// bounds with malloc, which waits for ever in a handler that interrupted
// malloc.
#if defined(__SANITIZE_ADDRESS__)
#define NUMERAVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NUMERAVA_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef NUMERAVA_ADDRESS_SANITIZER
constexpr int kOnEndingStack = 0;
#else
constexpr int kOnEndingStack = SA_ONSTACK;
#endif
alignas(16) char EndingStack[64 * 1024];
bool EndingStackTaken = false;

void TakeEndingStack() {
  if (kOnEndingStack == 0) return;
  stack_t found{};
  if (sigaltstack(nullptr, &found) != 0 || !(found.ss_flags & SS_DISABLE)) return;
  stack_t own{};
  own.ss_sp = EndingStack;
  own.ss_size = sizeof EndingStack;
  EndingStackTaken = sigaltstack(&own, nullptr) == 0;
}

void GiveEndingStackBack() {
  if (!EndingStackTaken) return;
  EndingStackTaken = false;
  stack_t none{};
  none.ss_flags = SS_DISABLE;
  sigaltstack(&none, nullptr);
}

void Take(int signal, const struct sigaction& action) {
  if (signal <= 0 || signal >= NSIG || Taken[signal]) return;
  if (sigaction(signal, &action, &SavedHooks[signal]) == 0) Taken[signal] = true;
}

// The ending signals: one at a time (the handler of one ends the program
// before another starts), and none that the parent ignored, so that nohup
// and the like keep their meaning.
void TakeEndingSignal(int signal, const sigset_t& endings) {
  struct sigaction found {};
  if (sigaction(signal, nullptr, &found) != 0 || (!(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_IGN))
    return;
  struct sigaction action {};
  action.sa_mask = endings;
  action.sa_flags = kOnEndingStack;
  if (signal == SIGFPE) {
    RunTimeFault = found;
    action.sa_sigaction = OnFloatingPointSignal;
    action.sa_flags |= SA_SIGINFO;
  } else {
    action.sa_handler = OnEnding;
  }
  Take(signal, action);
}

void TakeHooks() {
  std::vector<int> endings(std::begin(kEndingSignals), std::end(kEndingSignals));
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) endings.push_back(signal);
#endif
  TakeEndingStack();
  sigset_t endingSet;
  sigemptyset(&endingSet);
  for (int signal : endings) sigaddset(&endingSet, signal);
  for (int signal : endings) TakeEndingSignal(signal, endingSet);
  for (const Hook& hook : kHooks) {
    struct sigaction action {};
    action.sa_handler = hook.handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = hook.flags;
    Take(hook.signal, action);
  }
  HooksTaken = true;
}

// Each hook still the program's gets its handler back; one that another has
// changed since (the run time giving its own back first) is left as it is.
void GiveHooksBack() {
  if (!HooksTaken) return;
  HooksTaken = false;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!Taken[signal]) continue;
    Taken[signal] = false;
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    bool ours = (now.sa_flags & SA_SIGINFO)
                    ? now.sa_sigaction == OnFloatingPointSignal
                    : now.sa_handler == OnEnding || now.sa_handler == OnInterrupt || now.sa_handler == OnSuspend ||
                          now.sa_handler == OnContinue || now.sa_handler == OnResize ||
                          (signal == SIGPIPE && now.sa_handler == SIG_IGN);
    if (ours) sigaction(signal, &SavedHooks[signal], nullptr);
  }
  GiveEndingStackBack();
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
  int n =
      select(std::max(STDIN_FILENO, Modes.wakeRead) + 1, &readable, nullptr, nullptr, timeoutMs < 0 ? nullptr : &limit);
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
    if (Modes.draws) Modes.out = OpenTerminalAgain();
    int wake[2];
    if (OpenWakePipe(wake)) {
      Modes.wakeRead = wake[0];
      Modes.wakeWrite = wake[1];
    }
    if (Modes.inputIsTerminal) {
      termios raw = Modes.found;
      raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);                 // every key at once, no echo, no Ctrl+V
      raw.c_lflag |= ISIG | NOFLSH;                             // the interrupt key stays; output in flight is kept
      raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);  // Ctrl+S, Ctrl+Q, CR and 8 bits as typed
      raw.c_cc[VQUIT] = _POSIX_VDISABLE;                        // Ctrl+\ is code 28
      raw.c_cc[VSUSP] = _POSIX_VDISABLE;                        // Ctrl+Z is code 26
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
    if (Modes.draws) Send("\a");
  }

  void AfterWrite(const ScreenView& screen) override {
    int64_t now = NowNs();
    if (now - busySinceNs_ >= kProgressIntervalNs && now - lastUpdateNs_ >= kProgressIntervalNs) Update(screen);
  }

  void End(const ProgramEnd& end, const ScreenView& screen) override {
    deadlineNs_ = NowNs() + kEndWriteNs;
    Update(screen);
    if (Modes.draws && !end.message.empty()) {
      // Written like PC teletype output, in the colours of the cell it starts on.
      Cell under = screen.grid[screen.line - 1][screen.column - 1];
      std::string bytes = AttributeSequence(shadow_.attribute, under.attribute, mode_);
      bytes += end.message;
      Send(bytes);
    }
    // A line on standard error follows: it starts a line of its own.
    if (Modes.draws && end.reportFollows && screen.column != 1) Send("\r\n");
    GiveBack();
  }

  void GiveBack() override {
    GiveTerminalBack(deadlineNs_ != 0 ? deadlineNs_ : NowNs() + kEndWriteNs);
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
      if (!shown || Modes.resized || Modes.redraw) {
        Update(screen);
        shown = true;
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
        while (read(Modes.wakeRead, drain, sizeof drain) > 0) {
        }
      }
      // Readable also at the end of the input or on a hang-up, where the read tells.
      if (ready & kInputReady) ReadInput();
    }
  }

  void ReadInput() {
    char bytes[4096];
    long n = ReadStandardInput(bytes, sizeof bytes, Modes.wakeRead);
    if (n > 0) {
      input_.append(bytes, static_cast<size_t>(n));
    } else if (Modes.inputIsTerminal && (n == 0 || errno == EIO)) {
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
  ColorMode mode_ = ColorMode::Palette;
  int64_t busySinceNs_ = 0;  // when the program last stopped waiting for a key
  int64_t lastUpdateNs_ = 0;
  int64_t deadlineNs_ = 0;  // the end's writes give up then; 0 while the program runs
};

}  // namespace

ConsoleDevice& TerminalDevice(bool drawsScreen) {
  static Terminal terminal;
  Modes.draws = drawsScreen;
  return terminal;
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO); }
