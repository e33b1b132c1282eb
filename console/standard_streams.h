// Standard output and standard error as bytes, with the one rule for output
// that cannot be written and the one message for input that cannot be read.
#pragma once

#include <string_view>

enum class Stream { Output, Error };

// Writes every byte, through interruptions and the waits of a non-blocking
// descriptor. Standard output that cannot take them ends the program, once
// the console's device is given back:
//   a closed pipe: quietly, by SIGPIPE (where there are no signals, by the
//     exit code alone);
//   any other failure (a full disk, a closed descriptor): "numerava: cannot
//     write to standard output" on standard error;
// with exit code 1, or the run-time error's number when the program is
// already ending on one. On standard error a failure is let be: there is
// nowhere left to report it.
void WriteAll(Stream to, std::string_view bytes);

// "numerava: cannot read standard input" on standard error.
void ReportUnreadableInput();
