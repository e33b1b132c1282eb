#!/bin/sh
# The C library holds no code of the terminal's: no global name that the
# terminal's own library defines (its key decoder, renderer, devices) is
# defined in the static library, whose inner names are local. Weak names
# (inline functions, the C++ run time's templates) may stand in both.
#
#   no_terminal_test.sh NM LIBRARY TERMINAL_LIBRARY
set -eu
nm=$1 library=$2 terminal=$3
names=${TMPDIR:-/tmp}/terminal-names.$$
trap 'rm -f "$names"' EXIT
"$nm" -g --defined-only "$terminal" | awk 'NF == 3 && $2 !~ /^[VWvwu]$/ {print $3}' | sort -u >"$names"
both=$("$nm" --defined-only "$library" | awk 'NF == 3 && $2 !~ /^[VWvwu]$/ {print $3}' | sort -u | comm -12 - "$names")
if [ -n "$both" ]; then
  echo "the library holds the terminal's code:"
  echo "$both"
  exit 1
fi
