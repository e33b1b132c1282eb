# The one install helper of CI's scripts, sourced by them.
#
# have CHECK PACKAGE...: runs the shell test CHECK; when it fails, installs
# the Debian packages and tries again, failing the run with apt's own words
# if they cannot be had. apt waits for a lock another install holds; a failed
# attempt is tried again after a fresh package list (a mirror hiccup), the
# last one after a pause. CHECK runs in a subshell: a `cd` in it stays there.
have() {
  local check=$1
  shift
  (eval "$check") >/dev/null 2>&1 && return 0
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
  if (eval "$check") >/dev/null 2>&1; then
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

# build_deps FOLDER [DPKG-BUILDPACKAGE-ARGS...]: installs what the Debian
# source in FOLDER lacks to build with those arguments: dpkg-checkbuilddeps
# is asked with the ones that choose what is built (-a host architecture,
# -P profiles, -B, -A), and every package it names unmet is installed (the
# first of alternatives, without versions or architecture qualifiers).
build_deps() {
  local folder=$1 arg
  shift
  local args=()
  for arg in "$@"; do
    case $arg in -a?* | -P?* | -B | -A) args+=("$arg") ;; esac
  done
  local check="cd $(printf '%q' "$folder") && dpkg-checkbuilddeps"
  ((${#args[@]} == 0)) || check+=$(printf ' %q' "${args[@]}")
  local missing
  missing=$( (eval "$check") 2>&1 | sed -n 's/.*Unmet build dependencies: //p' |
    sed 's/([^)]*)//g; s/\[[^]]*\]//g; s/<[^>]*>//g; s/ *| *[^ ]*//g' | tr ' ' '\n' |
    sed 's/:[a-z0-9]*$//' | grep -v '^$' | sort -u) || true
  [ -z "$missing" ] || have "$check" $missing
}
