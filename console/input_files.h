// Standard input as the files a command line names, read one after another
// as one stream, the way cat joins them: the last line of one file and the
// first of the next are one line when the first file has no final line end.
// Each file in turn is moved onto descriptor 0, so every reader of standard
// input (ReadStandardInput, a check for waiting bytes) reads it unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Opens every named file ("-" is standard input itself, which may come
// more than once) before anything is read. A name that cannot be opened, or
// a folder, is reported on standard error as "numerava: NAME: the system's
// reason"; then false is returned, and nothing has been read. With true the
// first file is standard input now.
bool OpenInputFiles(const std::vector<std::string>& names);

// The next file onto standard input, once the one there has ended: 1 when
// there is one, 0 when the last has ended (or none was named), -1 with
// errno set when it could not be opened at its turn.
int NextInputFile();

// For a read that failed: its errno, kept for the message.
void NoteInputFailure(int error);

// The message for input that cannot be read: "cannot read standard input",
// or "cannot read NAME: reason" while a named file is standard input.
std::string UnreadableInputMessage();
