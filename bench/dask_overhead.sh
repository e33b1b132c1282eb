#!/usr/bin/env bash
# The Dask example against the batch on one machine: the whole command of
# examples/dask_batch.py with a local cluster of W workers (its start and end
# included) against `numerava --batch --jobs W`, on one file of LINES lines
# of the twelve-function mix; both outputs held byte for byte against each
# other. The target: the example within 1.5 times the batch's time.
#
#   bench/dask_overhead.sh [-r RUNS] [-n LINES] [-w WORKERS] [NUMERAVA [PYTHON]]
#
# PYTHON must import dask's distributed and the numerava module (PYTHONPATH
# as it is set). Each figure is the median of RUNS rounds (default 3), the
# two taking turns; meant for a machine with the cores free.
set -euo pipefail
runs=3 lines=30000000 workers=8
while getopts r:n:w: option; do
  case $option in
    r) runs=$OPTARG ;;
    n) lines=$OPTARG ;;
    w) workers=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
program=${1:-build/numerava} python=${2:-/usr/bin/python3}
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timing.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
mawk -v n="$lines" -f "$here/mix_lines.awk" >"$work/in/mix"
echo "$lines lines of the mix, $(($(wc -c <"$work/in/mix") / 1048576)) MiB, $workers workers and jobs;" \
  "$(nproc) cores; median of $runs rounds"

run_batch() { "$program" --batch --jobs "$workers" <"$work/in/mix" >"$work/expected" 2>/dev/null || true; }
run_dask() {
  rm -rf "$work/out"
  "$python" "$here/../examples/dask_batch.py" "$work/in" "$work/out" --workers "$workers" >/dev/null 2>&1
}
batch=() dask=()
for ((round = 0; round < runs; round++)); do
  batch+=("$(time_ms run_batch)")
  dask+=("$(time_ms run_dask)")
  cmp -s "$work/expected" "$work/out/mix" || { echo "the example's output differs from the batch's" >&2; exit 1; }
done
b=$(median "${batch[@]}") d=$(median "${dask[@]}")
echo "numerava --batch --jobs $workers: $b ms"
echo "dask_batch.py, $workers workers:   $d ms ($(awk -v d="$d" -v b="$b" 'BEGIN { printf "%.2f", d / b }') times)"
