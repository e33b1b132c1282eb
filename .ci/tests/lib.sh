# shellcheck shell=bash
# What the tests of CI's scripts share, sourced by each: a folder of
# stand-in tools put first on PATH, and the two verdicts. Each test plants
# one fault (a stand-in that fails, a README without its heading) and sees
# the check fail, then the sound case and sees it pass.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
PATH=$scratch/bin:$PATH
failures=0

# standin NAME BODY: a shell script NAME on PATH whose body is BODY.
standin() {
  printf '#!/bin/sh\n%s\n' "$2" >"$scratch/bin/$1"
  chmod +x "$scratch/bin/$1"
}

# must_fail WHAT COMMAND... / must_pass WHAT COMMAND...: COMMAND, in a
# subshell, fails or succeeds; its output is shown only when it does not.
verdict() {
  local want=$1 what=$2 log=$scratch/log code=0
  shift 2
  # Not under `||`, which would turn set -e off inside.
  set +e
  (
    set -e
    "$@"
  ) >"$log" 2>&1
  code=$?
  set -e
  if { [ "$want" = fail ] && [ "$code" != 0 ]; } || { [ "$want" = pass ] && [ "$code" = 0 ]; }; then
    echo "ok: $what"
  else
    echo "FAILED: $what (exit status $code):"
    sed 's/^/    /' "$log"
    failures=$((failures + 1))
  fi
}
must_fail() { verdict fail "$@"; }
must_pass() { verdict pass "$@"; }

finish() { exit $((failures > 0)); }
