#!/bin/sh
# The floor check passes on this tree and fails on a copy of a folder with an
# include of a higher floor planted in it.
set -eu
cmake=$1 root=$2
"$cmake" -DROOT="$root" -P "$root/cmake/floors.cmake"
planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
mkdir -p "$planted/numeric" "$planted/app"
printf '#include "numeric/routines.h"\n' > "$planted/app/menus.h"
printf '#include "console/console.h"\n#include "app/menus.h"\n' > "$planted/numeric/routines.cpp"
if "$cmake" -DROOT="$planted" -P "$root/cmake/floors.cmake" 2>"$planted/err"; then
  echo "an include of app/ in numeric/ passed the check"
  exit 1
fi
grep -q 'numeric/routines.cpp includes "app/menus.h"' "$planted/err"
