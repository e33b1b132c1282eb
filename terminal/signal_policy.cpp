#include "terminal/signal_policy.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "console/device.h"
#include "console/runtime.h"
#include "console/standard_streams.h"
#include "terminal/tty.h"

namespace {

// ---------------------------------------------------------------------------
// The handlers: async-signal-safe
// ---------------------------------------------------------------------------

// The interrupt key stands for Ctrl+Break.
void OnInterrupt(int) {
  SignalBreak();
  NoteInterrupt();
}

// Every signal whose default ends the program: the terminal back, then the
// signal ends it as it would have (the same status, the core dump).
void OnEnding(int signal) {
  GiveTerminalBack(NowNs() + kSignalWriteNs);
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
  bool wasRaw = Tty.rawOn;
  GiveTerminalBack(NowNs() + kSignalWriteNs);
  RaiseByDefault(SIGTSTP);  // stops here
  InstallSuspend();
  if (wasRaw) TakeTerminal();
  Tty.redraw = 1;
  WakeKeyWait();
  errno = saved;
}

// Also after a SIGSTOP, which no handler sees: whatever ran meanwhile drew on
// the screen.
void OnContinue(int) {
  Tty.redraw = 1;
  WakeKeyWait();
}

void OnResize(int) {
  Tty.resized = 1;
  WakeKeyWait();
}

// ---------------------------------------------------------------------------
// Taking them
// ---------------------------------------------------------------------------

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which no handler sees, SIGINT and SIGPIPE, which have hooks of
// their own, and SIGFPE, which is the run time's; the real-time signals are
// added at the start.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGSEGV, SIGUSR1,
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

void TakeEndingStack() {
  if (kOnEndingStack == 0) return;
  stack_t found{};
  if (sigaltstack(nullptr, &found) != 0 || !(found.ss_flags & SS_DISABLE)) return;
  stack_t own{};
  own.ss_sp = EndingStack;
  own.ss_size = sizeof EndingStack;
  sigaltstack(&own, nullptr);
}

void Take(int signal, void (*handler)(int), int flags, const sigset_t& mask, bool unlessIgnored) {
  struct sigaction action {
  }, found{};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  if (sigaction(signal, &action, &found) != 0) return;
  // One that the parent ignored stays ignored, so that nohup and the like
  // keep their meaning.
  if (unlessIgnored && !(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_IGN) {
    sigaction(signal, &found, nullptr);
  }
}

bool Taken = false;

}  // namespace

void TakeSignals() {
  if (Taken) return;
  Taken = true;
  sigset_t none;
  sigemptyset(&none);
  Take(SIGINT, OnInterrupt, SA_RESTART, none, false);
  Take(SIGPIPE, SIG_IGN, 0, none, false);
  if (!HoldsTerminal()) return;
  // The ending signals one at a time: the handler of one ends the program
  // before another starts.
  sigset_t endings;
  sigemptyset(&endings);
  for (int signal : kEndingSignals) sigaddset(&endings, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&endings, signal);
#endif
  sigaddset(&endings, SIGFPE);
  TakeEndingStack();
  for (int signal : kEndingSignals) Take(signal, OnEnding, kOnEndingStack, endings, true);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Take(signal, OnEnding, kOnEndingStack, endings, true);
#endif
  EndOutsideSignalsBy(OnEnding);
  Take(SIGTSTP, OnSuspend, SA_RESTART, none, false);
  if (!Tty.draws) return;
  Take(SIGCONT, OnContinue, SA_RESTART, none, false);
  Take(SIGWINCH, OnResize, SA_RESTART, none, false);
}
