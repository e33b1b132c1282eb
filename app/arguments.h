// The command line. Without arguments the calculator starts; with a
// function's name, or --batch, it answers without the menus; --help and
// --version are there for people who install it, and anything else is
// refused so that a typo never passes silently.
#pragma once

// Called first thing in main, before the terminal is touched. Returns only
// when there are no arguments (the calculator starts). Every other command
// line ends here: --help and --version print to standard output and end
// with exit code 0; FUNCTION ARG... and --batch with the exit code of their
// answers; any other option with a one-line message on standard error and
// exit code 2.
void HandleArguments(int argc, char** argv);
