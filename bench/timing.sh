# The whole-process benchmarks' clock and arithmetic, sourced by them.

# Milliseconds of one run of "$@", by the shell's own clock (date +%N is
# GNU's alone). Its output and errors go where they went.
time_ms() {
  local TIMEFORMAT=%3R seconds
  { seconds=$( { time "$@" >&3 2>&4; } 2>&1 ); } 3>&1 4>&2
  seconds=${seconds//[.,]/}
  echo $((10#$seconds))
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
per_second() { echo $(($1 * 1000 / ($2 > 0 ? $2 : 1))); }
