#!/bin/sh
# The shared library's exported names are numerava.h's calls and no other:
# the dynamic symbols of an ELF library (nm -D), or the export table of a
# DLL (objdump -p); and the global names an ELF static library defines for a
# program linked with it, but for the C++ run time's own weak ones (std:: and
# __gnu_cxx::, their type information and tables among them, as libc++ gives
# them, and the type information of function types, which clang's
# sanitizers add).
#
#   exports_test.sh nm|objdump|archive TOOL LIBRARY
set -eu
kind=$1 tool=$2 library=$3
if [ "$kind" = nm ]; then
  # Defined dynamic symbols, without their version and the version's own name.
  names=$("$tool" -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' | grep -v '^NUMERAVA_1\(\.[0-9]*\)*$')
elif [ "$kind" = archive ]; then
  names=$("$tool" -g --defined-only "$library" |
          awk 'NF == 3 && !($2 ~ /^[VWu]$/ && $3 ~ /^(_Z(Z|T[ISV])?N?K?St|_ZN9__gnu_cxx|_ZT[IS]F)/) {print $3}')
else
  # The rows of the name table: "[   0] numerava_answer".
  names=$("$tool" -p "$library" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
fi
expected="numerava_answer
numerava_answer_line
numerava_answer_values
numerava_fitted
numerava_reason
numerava_version"
if [ "$(echo "$names" | sort)" != "$expected" ]; then
  echo "exported: $names"
  echo "expected: $expected"
  exit 1
fi
