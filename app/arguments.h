// The command line. The calculator itself takes no arguments; --help and
// --version are there for people who install it, and anything else is
// refused so that a typo never passes silently.
#pragma once

// Called first thing in main, before the terminal is touched. Returns only
// when there are no arguments (the calculator starts). --help and --version
// print to standard output and end with exit code 0; any other argument
// ends with a one-line message on standard error and exit code 2.
void HandleArguments(int argc, char** argv);
