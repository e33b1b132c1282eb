// The process-wide signals of the program on a Unix terminal: Ctrl+Break's
// interrupt key, and, where the program holds something of the terminal
// (its modes, the attributes of the screen it draws), every signal that
// would end or stop the program without giving it back. Unix only.
#pragma once

// Takes the program's signals, once per process, after the terminal's state
// (Tty) is set up:
//   always: SIGINT as Ctrl+Break; SIGPIPE ignored, so that a closed pipe is
//     a failed write, whose end gives the terminal back before SIGPIPE ends
//     the program;
//   where the terminal is held (HoldsTerminal): every signal whose default
//     ends the process, on a stack of its own, gives the terminal back and
//     then ends the program as that signal would (SIGFPE through the run
//     time's one handler, whose divide fault is run-time error 200); a stop
//     gives it back and takes it again on going on; and where the screen is
//     drawn, a resize or a continue draws it again.
// None of them is given back at the end: the process ends with them.
void TakeSignals();
