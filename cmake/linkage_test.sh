#!/bin/sh
# The program is linked as NUMERAVA_STATIC says: a static ELF file asks for
# no program interpreter and needs no shared library.
# Usage: linkage_test.sh READELF PROGRAM ON|OFF
readelf=$1
program=$2
static=$3
headers=$("$readelf" -l -d "$program") || exit 1
if echo "$headers" | grep -q -e 'INTERP' -e '(NEEDED)'; then linked=OFF; else linked=ON; fi
if [ "$linked" != "$static" ]; then
  echo "NUMERAVA_STATIC is $static but the program is linked $( [ "$linked" = ON ] && echo statically || echo dynamically):"
  echo "$headers" | grep -e 'INTERP' -e '(NEEDED)'
  exit 1
fi
