# The one install helper of CI's scripts, sourced by them.
#
# have CHECK PACKAGE...: runs the shell test CHECK; when it fails, installs
# the Debian packages and tries again, failing the run if they cannot be had.
# apt waits for a lock another install holds; a failed attempt is retried
# after a fresh package list (a mirror hiccup).
have() {
  local check=$1
  shift
  eval "$check" >/dev/null 2>&1 && return 0
  export DEBIAN_FRONTEND=noninteractive
  local install="apt-get install -y -q -o DPkg::Lock::Timeout=300 $*"
  $install >/dev/null 2>&1 || { apt-get update -q -o DPkg::Lock::Timeout=300 >/dev/null 2>&1; $install >/dev/null 2>&1; } ||
    { sleep 30; apt-get update -q >/dev/null 2>&1; $install >/dev/null 2>&1; } || true
  eval "$check" >/dev/null 2>&1 && return 0
  echo "cannot install $* (for: $check)"
  exit 1
}

# need COMMAND PACKAGE...: the same, for a command on PATH.
need() {
  local command=$1
  shift
  have "command -v $command" "$@"
}
