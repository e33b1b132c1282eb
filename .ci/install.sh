# The one install helper of CI's scripts, sourced by them.
#
# have CHECK PACKAGE...: runs the shell test CHECK; when it fails, installs
# the Debian packages and tries again, failing the run with apt's own words
# if they cannot be had. apt waits for a lock another install holds; a failed
# attempt is tried again after a fresh package list (a mirror hiccup), the
# last one after a pause.
have() {
  local check=$1
  shift
  eval "$check" >/dev/null 2>&1 && return 0
  export DEBIAN_FRONTEND=noninteractive
  local log attempt
  log=$(mktemp)
  for attempt in 1 2 3; do
    if ((attempt > 1)); then
      ((attempt < 3)) || sleep 30
      if ! apt-get update -q -o DPkg::Lock::Timeout=300 >>"$log" 2>&1; then
        echo "(apt-get update failed)" >>"$log"
      fi
    fi
    if apt-get install -y -q -o DPkg::Lock::Timeout=300 "$@" >>"$log" 2>&1; then
      break
    fi
  done
  if eval "$check" >/dev/null 2>&1; then
    rm -f "$log"
    return 0
  fi
  echo "cannot install $* (for: $check):"
  tail -n 20 "$log"
  rm -f "$log"
  exit 1
}

# need COMMAND PACKAGE...: the same, for a command on PATH.
need() {
  local command=$1
  shift
  have "command -v $command" "$@"
}
