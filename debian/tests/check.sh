# The tests' one check, sourced by each: check WHAT STATUS EXPECTED COMMAND...
# runs COMMAND, whose standard output must be EXPECTED and whose exit status
# must be STATUS.
fail() {
  echo "FAILED: $*"
  exit 1
}

check() {
  what=$1 status=$2 expected=$3
  shift 3
  code=0
  actual=$("$@") || code=$?
  [ "$actual" = "$expected" ] || fail "$what: '$actual', expected '$expected'"
  [ "$code" = "$status" ] || fail "$what: exit status $code, expected $status"
  echo "ok: $what"
}
