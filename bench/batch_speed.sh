#!/usr/bin/env bash
# The batch mode's speed and memory, side by side in one run with mawk (double
# precision, the C library's sine and printf) and bc -l on the same arguments:
# 10^6 lines "sine X", X random in [-10, 10] with six decimals, from a file.
# Then the peak memory for those lines, for one line of 10 MB and for 10^7
# lines.
#
#   bench/batch_speed.sh [NUMERAVA] [REPEATS]    (defaults: build/numerava, 3)
#
# Times are the best of REPEATS runs (bc runs once, on 10^5 of the lines).
set -euo pipefail

numerava=${1:-build/numerava}
repeats=${2:-3}
[[ -x $numerava ]] || { echo "no program at $numerava (build it first)" >&2; exit 2; }
for tool in mawk bc; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines=1000000
bc_lines=100000
mawk -v n=$lines 'BEGIN { srand(20261223); for (i = 0; i < n; i++) printf "%.6f\n", rand() * 20 - 10 }' >"$work/x"
sed 's/^/sine /' "$work/x" >"$work/sine"
head -n $bc_lines "$work/x" | sed 's/^/s(/; s/$/)/' >"$work/bc"

# Milliseconds of one run of "$@", by the shell's own clock (date +%N is
# GNU's alone). Its output and errors go where they went.
time_ms() {
  local TIMEFORMAT=%3R seconds
  { seconds=$( { time "$@" >&3 2>&4; } 2>&1 ); } 3>&1 4>&2
  seconds=${seconds//[.,]/}
  echo $((10#$seconds))
}
run_numerava() { "$numerava" --batch <"$work/sine" >"$work/numerava.out"; }
run_mawk() { mawk '{ printf "% .14E\n", sin($1) }' "$work/x" >"$work/mawk.out"; }
run_bc() { bc -l <"$work/bc" >"$work/bc.out"; }

# The two fast ones in turn, so that a busy machine slows both alike; the
# best run of each counts.
numerava_ms= mawk_ms=
for ((r = 0; r < repeats; r++)); do
  ms=$(time_ms run_numerava)
  [[ -z $numerava_ms || $ms -lt $numerava_ms ]] && numerava_ms=$ms
  ms=$(time_ms run_mawk)
  [[ -z $mawk_ms || $ms -lt $mawk_ms ]] && mawk_ms=$ms
done
bc_ms=$(time_ms run_bc)

[[ $(wc -l <"$work/numerava.out") -eq $lines ]] || { echo "numerava gave a wrong count of lines" >&2; exit 1; }
if grep -qv '^[ -][0-9]\.[0-9]\{14\}E[-+][0-9]\{4\}$' "$work/numerava.out"; then
  echo "numerava gave a line that is not an answer" >&2
  exit 1
fi

per_second() { echo $(($1 * 1000 / ($2 > 0 ? $2 : 1))); }
numerava_rate=$(per_second $lines "$numerava_ms")
mawk_rate=$(per_second $lines "$mawk_ms")
bc_rate=$(per_second $bc_lines "$bc_ms")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-28s %8s ms %10s lines/s\n' "numerava --batch, 10^6" "$numerava_ms" "$numerava_rate"
printf '%-28s %8s ms %10s lines/s\n' "mawk, 10^6" "$mawk_ms" "$mawk_rate"
printf '%-28s %8s ms %10s lines/s\n' "bc -l, 10^5" "$bc_ms" "$bc_rate"
echo "numerava / mawk: $(ratio "$numerava_rate" "$mawk_rate"), numerava / bc -l: $(ratio "$numerava_rate" "$bc_rate")"

# Peak resident memory in KiB of numerava --batch on standard input $1: GNU
# time's %M, or the BSD time's -l report (in bytes on macOS).
peak_kib() {
  if /usr/bin/time -f '%M' true >/dev/null 2>&1; then
    /usr/bin/time -f '%M' -o "$work/rss" "$numerava" --batch <"$1" >/dev/null || true
    tail -n 1 "$work/rss"
  elif /usr/bin/time -l true >/dev/null 2>&1; then
    { /usr/bin/time -l "$numerava" --batch <"$1" >/dev/null || true; } 2>"$work/rss"
    awk -v unit="$([[ $(uname -s) == Darwin ]] && echo 1024 || echo 1)" \
      '/maximum resident set size/ { printf "%d\n", $1 / unit }' "$work/rss"
  else
    echo "?"
  fi
}
{ printf 'sine '; head -c 10000000 /dev/zero | tr '\0' '7'; printf '\nsine 0.5\n'; } >"$work/long"
expected=$'Error: sine: X is longer than 12 characters\n 4.79425538604203E-0001'
[[ $("$numerava" --batch <"$work/long") == "$expected" ]] || { echo "the 10 MB line was not refused" >&2; exit 1; }
long_kib=$(peak_kib "$work/long")
mkfifo "$work/many"
yes 'sine 0.5' | head -n 10000000 >"$work/many" &
start=$(now)
many_kib=$(peak_kib "$work/many")
many_ms=$((($(now) - start) / 1000000))
wait
echo "10^7 lines from a pipe: $many_ms ms"
echo "peak memory: $(peak_kib "$work/sine") KiB for 10^6 lines, $long_kib KiB for a 10 MB line," \
  "$many_kib KiB for 10^7 lines"
