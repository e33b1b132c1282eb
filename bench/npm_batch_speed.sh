#!/usr/bin/env bash
# The npm package's batch() under Node against a native `numerava --batch`
# (the 1.0.0 program, say), on one core, side by side in one run: 10^6 lines
# of "sine X" (X random in [-10, 10] with six decimals, as the page's
# benchmark) and 10^6 of the twelve-function mix. Two figures for each:
#   - the call: `await batch(text)` inside Node, from the text to the output
#     text, the best of REPEATS calls in one process (the module loaded);
#   - the whole process: `node` running a filter of four lines (read standard
#     input, batch(), write standard output) against the native program
#     reading and writing the same files, each the median of REPEATS runs.
# Each against the native program's whole process; the outputs must be the
# native ones byte for byte.
#
#   bench/npm_batch_speed.sh NATIVE [PACKAGE_DIR] [REPEATS] [CPU]
#     (defaults: build-web/npm, 5, cpu 2)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh

native=$(realpath "${1:?the native program to compare with, e.g. a build of 1.0.0}")
package=$(realpath "${2:-build-web/npm}")
repeats=${3:-5}
cpu=${4:-2}
[[ -x $native ]] || { echo "no program at $native" >&2; exit 2; }
[[ -f $package/index.js && -f $package/numerava.wasm ]] || { echo "no package at $package (build numerava_npm)" >&2; exit 2; }
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpu")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines=1000000
awk -v n=$lines 'BEGIN { srand(20261224); for (i = 0; i < n; i++) printf "sine %.6f\n", rand() * 20 - 10 }' >"$work/sine"
mawk -v n=$lines -f bench/mix_lines.awk >"$work/mix"

# The filter, as the package's README shows it.
cat >"$work/filter.mjs" <<EOF
import { readFileSync, writeSync } from 'node:fs';
import { batch } from '$package/index.js';

const { output, exitCode } = await batch(readFileSync(0));
writeSync(1, output);
process.exitCode = exitCode;
EOF
# The call, timed inside Node.
cat >"$work/call.mjs" <<EOF
import { readFileSync, writeFileSync } from 'node:fs';
import { batch, ready } from '$package/index.js';

const [input, output, repeats] = process.argv.slice(2);
await ready();
const text = readFileSync(input, 'utf8');
let best = Infinity;
let result;
for (let i = 0; i < Number(repeats); ++i) {
  const start = performance.now();
  result = await batch(text);
  result.output.charCodeAt(0);  // the text made whole, as its reader would have it
  best = Math.min(best, performance.now() - start);
}
writeFileSync(output, result.output);
console.log(best.toFixed(0));
EOF

printf '%-34s %9s %14s %10s\n' "10^6 lines, one core" "ms" "lines/s" "/ native"
verdict=0
for kind in sine mix; do
  in=$work/$kind
  "$native" --batch <"$in" >"$work/native.out" || true
  native_runs=() node_runs=()
  for ((i = 0; i < repeats; i++)); do
    # In turn, so that a busy machine slows both alike.
    native_runs+=("$(time_ms "${pin[@]}" sh -c 'exec "$0" --batch <"$1" >"$2"' "$native" "$in" "$work/batch.out")")
    node_runs+=("$(time_ms "${pin[@]}" sh -c 'exec node "$0" <"$1" >"$2"' "$work/filter.mjs" "$in" "$work/filter.out")")
  done
  cmp -s "$work/native.out" "$work/filter.out" || { echo "$kind: the filter's output differs from the native one" >&2; exit 1; }
  call_ms=$("${pin[@]}" node "$work/call.mjs" "$in" "$work/call.out" "$repeats")
  cmp -s "$work/native.out" "$work/call.out" || { echo "$kind: batch()'s output differs from the native one" >&2; exit 1; }
  native_ms=$(median "${native_runs[@]}")
  node_ms=$(median "${node_runs[@]}")
  awk -v n=$lines -v kind="$kind" -v a="$native_ms" -v b="$node_ms" -v c="$call_ms" 'BEGIN {
    printf "%-34s %9d %14.0f %10s\n", kind ": numerava --batch", a, n / (a / 1000), "1"
    printf "%-34s %9d %14.0f %10.2f\n", kind ": batch() in Node, the call", c, n / (c / 1000), a / c
    printf "%-34s %9d %14.0f %10.2f\n", kind ": node filter.mjs, the process", b, n / (b / 1000), a / b
  }'
  # The call on sine lines holds the mark, as the page's benchmark does.
  if [[ $kind == sine ]] && ! awk -v a="$native_ms" -v c="$call_ms" 'BEGIN { exit !(a / c >= 0.6) }'; then verdict=1; fi
done
echo "batch() on sine lines: at least 0.6 of the native lines per second ($([[ $verdict == 0 ]] && echo met || echo not met))"
exit $verdict
