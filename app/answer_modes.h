// The two ways to get answers without the menus: one answer from the
// command line, and a file of work from standard input. Neither touches the
// terminal. Both return the exit code.
#pragma once

#include <string_view>

// `numerava FUNCTION ARG...`: the answer and a line end on standard output;
// a run-time error's message on standard error and its number; a refusal on
// standard error and 2.
int RunOneAnswer(int argc, char** argv);

// `numerava --batch`: a line out for every line in. The exit code is that of
// the first line that failed, 0 when none did.
int RunBatch();

// `numerava --batch --jobs N`: the same on `jobs` threads (more than one),
// with the bytes, the order and the exit code that one job gives.
int RunBatchJobs(unsigned jobs);

// Shared by the two batches.
// Why input that starts as UTF-16 is refused whole.
constexpr std::string_view kUtf16Refused = "numerava: standard input is UTF-16 text; the batch reads ASCII or UTF-8\n";
// The way a filter takes a reader that goes away: SIGPIPE as it comes.
void AsAFilter();
// Whether standard input has bytes waiting, or its end, so that a read
// would not wait.
bool InputReady();
