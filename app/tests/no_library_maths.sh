#!/bin/sh
# The program evaluates its transcendental functions with kernels of its own:
# none of the C library's long double functions may be linked in.
#   no_library_maths.sh NM PROGRAM
found=$("$1" "$2" | awk '{print $NF}' |
  grep -xE '_?(sinl|cosl|tanl|asinl|acosl|atanl|atan2l|logl|log2l|log10l|log1pl|expl|exp2l|expm1l|powl)(@.*)?')
if [ -n "$found" ]; then
  echo "linked in: $found"
  exit 1
fi
echo "none of the C library's long double transcendental functions in $2"
