// Standard input and output as bytes, with the one rule for output that
// cannot be written, the one message for input that cannot be read, the one
// read of standard input and the quiet ends of a reader or a terminal that
// went away.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

enum class Stream { Output, Error };

// Writes every byte, through interruptions and the waits of a non-blocking
// descriptor. Standard output that cannot take them ends the program, once
// the console's device is given back:
//   a closed pipe: quietly, by SIGPIPE (where there are no signals, by the
//     exit code alone);
//   a terminal that hung up: quietly, by SIGHUP (EndForHangUp);
//   any other failure (a full disk, a closed descriptor): "numerava: cannot
//     write to standard output" on standard error;
// with exit code 1, or the run-time error's number when the program is
// already ending on one. On standard error a failure is let be: there is
// nowhere left to report it.
void WriteAll(Stream to, std::string_view bytes);

// The one read of standard input, for every reader of it (the batch, the
// menu program's keys): up to `size` bytes into `buffer`, as read() gives
// them; where files were named for it (input_files.h), their bytes in turn,
// the end coming after the last. A non-blocking descriptor with nothing in it is waited on until it
// can be read, never taken for a failure. Returns the count, 0 at the end of
// the input, or -1 with errno set: EINTR when a signal broke the wait or the
// read (read again), or when `wake` (a descriptor of the caller's, -1 for
// none) became readable during the wait; any other errno is a real failure.
long ReadStandardInput(char* buffer, size_t size, int wake = -1);

// "numerava: cannot read standard input" on standard error, or "numerava:
// cannot read NAME: reason" when it was a named file.
void ReportUnreadableInput();

// The terminal the program runs on went away (a hang-up: the window closed,
// the line dropped): the console's device is given back, nothing more is
// drawn or said, and the program ends as SIGHUP ends it (exit status 129 in
// a shell; on Windows, exit code 129).
[[noreturn]] void EndForHangUp();

#ifdef _WIN32
// A failed write's error that means the reader has gone: the pipe's other
// end closed (ERROR_BROKEN_PIPE 109, ERROR_NO_DATA 232) or no longer
// connected (ERROR_PIPE_NOT_CONNECTED 233, as wine gives it). Each is the
// quiet end of a closed pipe.
bool ReaderGone(unsigned long error);
#else
// `signal`'s default action, now, whatever the process made of it before:
// the process ends as the signal ends it (with the core dump its default
// makes), or stops and returns once continued. Async-signal-safe.
void RaiseByDefault(int signal);

// A SIGFPE that the processor raised for an operation of the program's, not
// one sent from outside (kill, sigqueue, tgkill). Async-signal-safe.
bool IsArithmeticFault(const siginfo_t& info);
#endif
