#!/usr/bin/env bash
# The batch on many cores: lines per second of `numerava --batch --jobs N`
# for N = 1, 2, 4 and 8 on 10^7 lines of the twelve-function mix
# (bench/mix_lines.awk) from a file, each against one job; every output held
# byte for byte against one job's. Then the time and peak memory for N = 1
# and 8 on 10^7 lines from a pipe, and, where GNU parallel is there, the
# same work cut by `parallel --pipe -k` and by `split -n l/8`, for those
# without --jobs.
#
#   bench/batch_jobs.sh [-r RUNS] [-n LINES] [-j "1 2 4 8"] [NUMERAVA]
#
# Meant for a machine with the cores free: the figures are whole-process
# wall times, each the median of RUNS rounds (default 3), the counts of jobs
# taking turns round by round. The target: N jobs at least 0.75 N times one.
# Then short inputs (10^3, 10^4 and 10^5 lines of the mix), where the target
# is N jobs within 5% of one job or faster: each figure the median of RUNS
# rounds of many runs in a row.
set -euo pipefail

runs=3
lines=10000000
counts="1 2 4 8"
while getopts r:n:j: option; do
  case $option in
    r) runs=$OPTARG ;;
    n) lines=$OPTARG ;;
    j) counts=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
program=${1:-build/numerava}
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
command -v mawk >/dev/null || { echo "needs mawk" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mawk -v n="$lines" -f "$(dirname "$0")/mix_lines.awk" >"$work/mix"
echo "$lines lines of the mix, $(($(wc -c <"$work/mix") / 1048576)) MiB; $(nproc) cores may be used;" \
  "median of $runs rounds"

source "$(dirname "$0")/timing.sh"

jobs_run() { "$program" --batch --jobs "$1" <"$work/mix" >"$work/out.$1" || true; }
declare -A times
for ((round = 0; round < runs; round++)); do
  for n in $counts; do
    times[$n]+=" $(time_ms jobs_run "$n")"
  done
done
one=
first=${counts%% *}
for n in $counts; do
  ms=$(median ${times[$n]})
  rate=$(per_second "$lines" "$ms")
  [[ -n $one ]] || one=$rate
  same=$(cmp -s "$work/out.$first" "$work/out.$n" && echo "the same bytes" || echo "DIFFERENT BYTES")
  # The processor time of one more run: the work, which the jobs should not
  # add to, whatever else the machine is doing.
  cpu=?
  if /usr/bin/time -f '%U %S' true >/dev/null 2>&1; then
    /usr/bin/time -f '%U %S' -o "$work/cpu" "$program" --batch --jobs "$n" <"$work/mix" >/dev/null || true
    cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work/cpu")
  fi
  awk -v n="$n" -v ms="$ms" -v rate="$rate" -v one="$one" -v same="$same" -v cpu="$cpu" 'BEGIN {
    printf "  --jobs %-3s %7d ms %10d lines/s  %5.2f x one job (%.2f N)  %s s of CPU  %s\n", n, ms, rate, rate / one,
      rate / one / n, cpu, same
  }'
done

echo "short inputs, the mix, whole-process time against one job:"
for short in 1000 10000 100000; do
  mawk -v n="$short" -f "$(dirname "$0")/mix_lines.awk" >"$work/short"
  repeat=$((2000000 / short / 10))  # about 0.2 s of one job's work a round
  many_runs() { for ((k = 0; k < repeat; k++)); do "$program" --batch --jobs "$1" <"$work/short" >"$work/short.$1"; done; }
  declare -A short_times=()
  for ((round = 0; round < runs; round++)); do
    for n in $counts; do
      short_times[$n]+=" $(time_ms many_runs "$n")"
    done
  done
  line="  $short lines:"
  one_ms=
  for n in $counts; do
    ms=$(median ${short_times[$n]})
    [[ -n $one_ms ]] || one_ms=$ms
    same=$(cmp -s "$work/short.$first" "$work/short.$n" && echo "" || echo " DIFFERENT BYTES")
    line+=$(awk -v n="$n" -v ms="$ms" -v one="$one_ms" -v r="$repeat" -v same="$same" \
      'BEGIN { printf "  --jobs %s %.2f ms (%.2f x one job)%s", n, ms / r, ms / one, same }')
  done
  echo "$line"
done

# Seconds and peak resident memory in KiB of "$@" reading from a pipe fed
# from the file $1, by GNU time.
if /usr/bin/time -f '%M' true >/dev/null 2>&1; then
  from_pipe() {
    local input=$1
    shift
    { cat "$input" | /usr/bin/time -f '%e s, peak %M KiB' -o "$work/rss" "$@" >/dev/null; } || true
    tail -n 1 "$work/rss"
  }
  echo "10^7 lines from a pipe:"
  many=$work/mix
  if ((lines != 10000000)); then
    many=$work/many
    mawk -v n=10000000 -f "$(dirname "$0")/mix_lines.awk" >"$many"
  fi
  for n in 1 8; do
    echo "  --jobs $n: $(from_pipe "$many" "$program" --batch --jobs $n)"
  done
fi

if command -v parallel >/dev/null; then
  echo "without --jobs, 8 processes:"
  ms=$(time_ms sh -c "parallel --pipe -k -j8 --block 4M '$program --batch' <'$work/mix' >'$work/out.parallel'")
  echo "  parallel --pipe -k -j8: $ms ms, $(per_second "$lines" "$ms") lines/s," \
    "$(cmp -s "$work/out.$first" "$work/out.parallel" && echo "the same bytes" || echo "DIFFERENT BYTES")"
  ms=$(time_ms sh -c "cd '$work' && split -n l/8 mix part. && for p in part.??; do '$program' --batch <\$p >\$p.out & done; wait; cat part.??.out >out.split")
  echo "  split -n l/8, 8 at once: $ms ms, $(per_second "$lines" "$ms") lines/s," \
    "$(cmp -s "$work/out.$first" "$work/out.split" && echo "the same bytes" || echo "DIFFERENT BYTES")"
fi
