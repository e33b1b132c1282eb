// Numeric routines live in the files beside this one.
