#!/usr/bin/env bash
# Scripted use as a whole process: 10,000 function runs in one session, keys
# from a file, the plain-text screens to a file; runs per second.
#
#   bench/scripted_runs.sh [NUMERAVA] [REPEATS]    (defaults: build/numerava, 5)
#
# The runs cycle through all twelve functions; each ends at the key-wait
# prompt with a blank and goes back to the main menu with R.
set -euo pipefail

numerava=${1:-build/numerava}
repeats=${2:-5}
[[ -x $numerava ]] || { echo "no program at $numerava (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=(aa0.5 ab0.5 ac0.5 ad0.5 ae-0.5 af1 $'ba2\r10' bb1000 bc2 $'bd2\r8' be20 bf2147483647)
for ((i = 0; i < 10000; i++)); do printf '%s\r r' "${runs[i % 12]}"; done >"$work/keys"
printf 'q' >>"$work/keys"

# Milliseconds of one run, by the shell's own clock (date +%N is GNU's alone).
run_ms() {
  local TIMEFORMAT=%3R seconds
  { seconds=$( { time "$numerava" <"$work/keys" >"$work/out" 2>&4; } 2>&1 ); } 4>&2
  seconds=${seconds//[.,]/}
  echo $((10#$seconds))
}

best=
for ((r = 0; r < repeats; r++)); do
  ms=$(run_ms)
  [[ -z $best || $ms -lt $best ]] && best=$ms
done
screens=$(grep -c 'Press any key when ready' "$work/out")
echo "10000 runs, $screens answer screens, $(($(wc -c <"$work/out"))) bytes of output"
echo "best of $repeats: $best ms, $((10000 * 1000 / (best > 0 ? best : 1))) runs per second"
