# shellcheck shell=bash
# The checks that CI's scripts share, sourced by them; .ci/tests/ makes each
# fail once. Each prints "ok: ..." or says what went wrong and returns 1.

# readme_command N: the Nth command of the README's "Quick start" block;
# refused when there is none (a renamed heading or an emptied block must not
# leave an empty command, which every shell runs with success).
readme_command() {
  local command
  command=$(awk '/^#+ *Quick start/{q=1;next} q&&/^```/{if(f){exit}f=1;next} q&&f&&NF' "${README:-README.md}" |
    sed -n "$1p")
  [[ $command =~ [^[:space:]] ]] || { echo "the README's Quick start has no command $1" >&2; return 1; }
  printf '%s\n' "$command"
}

# expect WHAT STATUS EXPECTED COMMAND...: runs COMMAND; its standard output
# must be EXPECTED and its exit status STATUS.
expect() {
  local what=$1 status=$2 expected=$3 actual code=0
  shift 3
  actual=$("$@") || code=$?
  [ "$actual" = "$expected" ] || { echo "FAILED: $what: '$actual', expected '$expected'"; return 1; }
  [ "$code" = "$status" ] || { echo "FAILED: $what: exit status $code, expected $status"; return 1; }
  echo "ok: $what"
}

# lintian_clean FILE...: lintian's own verdict on the packages or .changes
# files, pedantic: an error or a warning that no override explains fails it,
# and so does lintian failing to judge at all. (Debian 12's lintian counts
# the overridden tags that --show-overrides shows as failures: the overrides
# are read in their files.)
lintian_clean() {
  local log code=0
  log=$(mktemp)
  lintian --pedantic --info --fail-on error,warning "$@" >"$log" 2>&1 || code=$?
  grep -v '^running with root' "$log" | grep -v '^N:' || true
  rm -f "$log"
  [ "$code" = 0 ] || { echo "FAILED: lintian (exit status $code) on $*"; return 1; }
  echo "ok: lintian on $*"
}

# file_system_listing [ROOT]: every path under ROOT's /etc, /usr and /var/lib
# with its type, sorted, but dpkg's and apt's own records, which an install
# and a purge rightly change: what a purge must give back as the install
# found it.
file_system_listing() {
  (cd "${1:-}/" && find etc usr var/lib \( -path var/lib/dpkg -o -path var/lib/apt \) -prune -o -printf '%y %p\n' |
    LC_ALL=C sort)
}

# same_file_system WHAT BEFORE AFTER: the two listings are the same.
same_file_system() {
  local changed
  changed=$(diff "$2" "$3" | grep '^[<>]') || true
  [ -z "$changed" ] || { echo "FAILED: $1 changed the file system:"; printf '%s\n' "$changed" | head -n 20; return 1; }
  echo "ok: $1 left the file system as it was ($(wc -l <"$2") paths)"
}
