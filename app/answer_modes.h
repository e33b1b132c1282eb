// The two ways to get answers without the menus: one answer from the
// command line, and a file of work from standard input. Neither touches the
// terminal. Both return the exit code.
#pragma once

// `numerava FUNCTION ARG...`: the answer and a line end on standard output;
// a run-time error's message on standard error and its number; a refusal on
// standard error and 2.
int RunOneAnswer(int argc, char** argv);

// `numerava --batch`: a line out for every line in. The exit code is that of
// the first line that failed, 0 when none did.
int RunBatch();
