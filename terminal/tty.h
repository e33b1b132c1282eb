// The Unix terminal as the device and the signal handlers share it: what
// the program found and changed of it, the descriptors they both use, the
// write that gives up in time, and the giving back. Unix only; everything
// here but TakeTerminal is async-signal-safe.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstdint>
#include <string_view>

// Only what a signal handler may touch: plain data, set up before the
// handlers go in.
struct TtyState {
  bool inputIsTerminal = false;
  termios found{};  // as the program found it
  termios raw{};
  volatile std::sig_atomic_t rawOn = 0;
  int wakeRead = -1, wakeWrite = -1;  // a signal wakes the key wait here
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t redraw = 0;  // the screen is not ours any more (after a stop)
  // When Ctrl+Break's signal came (CLOCK_MONOTONIC), 0 before: from then on
  // no write waits past kSignalWriteNs after it.
  volatile std::sig_atomic_t interrupted = 0;
  volatile int64_t interruptedAtNs = 0;
  // Standard output is the terminal: the grid is drawn there. Otherwise
  // standard output is another's, and nothing at all is written to it.
  bool draws = true;
  // The terminal of standard output opened again, non-blocking: a write of
  // the program's own that the terminal does not take can be given up, while
  // standard output, shared with the shell, stays as it was. -1 where it
  // cannot be opened: then standard output is made non-blocking for the
  // bounded writes alone, and given back with `outFlags`, its flags as found.
  int out = -1;
  int outFlags = -1;
};
extern TtyState Tty;

// What the terminal has not taken this long after a signal came is given
// up: a terminal that reads nothing never keeps a signal from ending the
// program.
constexpr int64_t kSignalWriteNs = 250'000'000;

int64_t NowNs();

// Wakes the key wait (the wake pipe), errno kept.
void WakeKeyWait();

// Ctrl+Break's signal: from now on no write waits long, and one under way
// stops waiting.
void NoteInterrupt();

enum class Sent { All, GaveUp, HungUp, Failed };

// `bytes` to the terminal, waiting while it takes nothing, until
// `deadlineNs` at most (0: for as long as it takes), and after Ctrl+Break's
// signal never past kSignalWriteNs from it.
Sent SendToTerminal(std::string_view bytes, int64_t deadlineNs);

// Raw mode, where the input is a terminal.
void TakeTerminal();

// Modes as found, attributes reset, cursor shown; keys typed ahead thrown
// away. The screen stays as drawn. Nothing here waits on the terminal beyond
// `deadlineNs`: the modes change at once, not once the output has drained.
void GiveTerminalBack(int64_t deadlineNs);

// Something of the terminal is the program's to give back: its modes, or
// the attributes and cursor of the screen it draws.
inline bool HoldsTerminal() { return Tty.inputIsTerminal || Tty.draws; }
