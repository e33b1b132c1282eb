#!/usr/bin/env bash
# The batch mode's speed and memory, side by side in one run with mawk (double
# precision, the C library's functions and printf) and bc -l on the same
# arguments, for each numerava build given (by default the default build in
# build/ and the x87 one in build-x87/, as the README builds them, where they
# are built):
#
# - sine: LINES lines "sine X", X uniform in [-10, 10] with six decimals;
# - mix7: LINES lines of the seven functions mawk computes too (sine,
#   cosine, tangent, arctangent, ln, log10, power) in turn;
# - mix: LINES lines of the twelve functions in turn, arguments in their
#   domains; mawk and bc answer the same with their own functions.
#
# Then each build's peak memory for the sine lines, for one line of 10 MB and
# for 10^7 lines from a pipe.
#
#   bench/batch_speed.sh [-r RUNS] [-c CPU] [-n LINES] [NUMERAVA...]
#
# LINES is 10^7 by default; the targets are numerava at 2.5 times mawk's
# lines per second on the sine lines and 3 times on mix7.
#
# Every program runs on one core (CPU, by default the last one this shell may
# use) where taskset is there; the programs take turns, round by round, so
# that a busy machine slows them alike, and each figure is the median of RUNS
# rounds (default 5). bc runs on the first 10^5 sine lines and 10^4 mix lines,
# its rate scaled to lines per second like the others'.
set -euo pipefail

runs=5
cpu=
lines=10000000
while getopts r:c:n: option; do
  case $option in
    r) runs=$OPTARG ;;
    c) cpu=$OPTARG ;;
    n) lines=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
programs=("$@")
if ((${#programs[@]} == 0)); then
  for candidate in build/numerava build-x87/numerava; do
    [[ -x $candidate ]] && programs+=("$candidate")
  done
fi
((${#programs[@]} > 0)) || { echo "no numerava given and none in build/ or build-x87/ (build it first)" >&2; exit 2; }
for program in "${programs[@]}"; do
  [[ -x $program ]] || { echo "no program at $program" >&2; exit 2; }
done
for tool in mawk bc; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }; done

# One core for every program: taskset where there is one (Linux).
pin=()
if command -v taskset >/dev/null; then
  if [[ -z $cpu ]]; then
    cpu=$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')
  fi
  pin=(taskset -c "$cpu")
  echo "each program on CPU $cpu; median of $runs rounds"
else
  echo "no taskset: programs not pinned; median of $runs rounds"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bc_sine_lines=100000
bc_mix_lines=10000

# The arguments, drawn once.
mawk -v n=$lines 'BEGIN { srand(20261223); for (i = 0; i < n; i++) printf "%.6f\n", rand() * 20 - 10 }' >"$work/x"
sed 's/^/sine /' "$work/x" >"$work/sine"
head -n $bc_sine_lines "$work/x" | sed 's/^/s(/; s/$/)/' >"$work/sine.bc"
mawk -v n=$lines -f "$(dirname "$0")/mix_lines.awk" >"$work/mix"
mawk -v n=$lines -v seven=1 -f "$(dirname "$0")/mix_lines.awk" >"$work/mix7"
# The mix for bc: its own functions, and the same answers defined in them.
{
  cat <<'EOF'
define t(x) { return s(x) / c(x); }
define as(x) { if (x == 1) return 2 * a(1); if (x == -1) return -2 * a(1); return a(x / sqrt(1 - x * x)); }
define ac(x) { return 2 * a(1) - as(x); }
define p(b, e) { return e(e * l(b)); }
define f(n) { auto r; r = 1; while (n > 1) { r = r * n; n = n - 1; }; return r; }
define q(n) { auto d; if (n < 2) return 0; for (d = 2; d * d <= n; d++) if (n % d == 0) return 0; return 1; }
EOF
  head -n $bc_mix_lines "$work/mix" | mawk '{
    if ($1 == "sine") print "s(" $2 ")"
    else if ($1 == "cosine") print "c(" $2 ")"
    else if ($1 == "tangent") print "t(" $2 ")"
    else if ($1 == "arcsine") print "as(" $2 ")"
    else if ($1 == "arccosine") print "ac(" $2 ")"
    else if ($1 == "arctangent") print "a(" $2 ")"
    else if ($1 == "power") print "p(" $2 ", " $3 ")"
    else if ($1 == "log10") print "l(" $2 ") / l(10)"
    else if ($1 == "ln") print "l(" $2 ")"
    else if ($1 == "log") print "l(" $3 ") / l(" $2 ")"
    else if ($1 == "factorial") print "f(" $2 ")"
    else print "scale = 0; q(" $2 "); scale = 20"
  }'
} >"$work/mix.bc"
# The mix for mawk, in double precision.
cat >"$work/mix.awk" <<'EOF'
function asin(x) { return atan2(x, sqrt(1 - x * x)) }
$1 == "sine" { printf "% .14E\n", sin($2); next }
$1 == "cosine" { printf "% .14E\n", cos($2); next }
$1 == "tangent" { printf "% .14E\n", sin($2) / cos($2); next }
$1 == "arcsine" { printf "% .14E\n", asin($2); next }
$1 == "arccosine" { printf "% .14E\n", atan2(sqrt(1 - $2 * $2), $2); next }
$1 == "arctangent" { printf "% .14E\n", atan2($2, 1); next }
$1 == "power" { printf "% .14E\n", exp($3 * log($2)); next }
$1 == "log10" { printf "% .14E\n", log($2) / log(10); next }
$1 == "ln" { printf "% .14E\n", log($2); next }
$1 == "log" { printf "% .14E\n", log($3) / log($2); next }
$1 == "factorial" { r = 1; for (n = $2; n > 1; n--) r *= n; printf "% .14E\n", r; next }
{ n = $2; v = n >= 2; for (d = 2; v && d * d <= n; d++) if (n % d == 0) v = 0; print n (v ? " is Prime!" : " is not Prime!") }
EOF

source "$(dirname "$0")/timing.sh"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# One run of a contender (numerava:PATH, mawk or bc) on an input file, on
# the chosen core. mawk's program is the workload's.
pinned() { ${pin[@]+"${pin[@]}"} "$@"; }
answer() {
  case $1 in
    numerava:*) pinned "${1#numerava:}" --batch <"$2" >"$3" ;;
    mawk) pinned mawk "${mawk_args[@]}" <"$2" >"$3" ;;
    bc) pinned bc -l <"$2" >"$3" ;;
  esac
}
label() {
  case $1 in
    numerava:*) echo "numerava ${1#numerava:}" ;;
    bc) echo "bc -l" ;;
    *) echo "$1" ;;
  esac
}

# workload NAME INPUT MAWK_INPUT [BC_INPUT BC_LINES]: every contender RUNS
# times in turn, then the medians, the ratios and the checks of the answers.
workload() {
  local name=$1 input=$2 mawk_input=$3 bc_input=${4-} bc_lines=${5-}
  local -a kinds=() inputs=() counts=() times=() rates=()
  local i round program ms
  for program in "${programs[@]}"; do
    kinds+=("numerava:$program") inputs+=("$input") counts+=($lines)
  done
  kinds+=(mawk) inputs+=("$mawk_input") counts+=($lines)
  if [[ -n $bc_input ]]; then
    kinds+=(bc) inputs+=("$bc_input") counts+=("$bc_lines")
  fi
  for ((round = 0; round < runs; round++)); do
    for ((i = 0; i < ${#kinds[@]}; i++)); do
      times+=("$i $(time_ms answer "${kinds[i]}" "${inputs[i]}" "$work/$name.$i.out")")
    done
  done
  echo
  echo "$name: $lines lines${bc_input:+ (bc -l: $bc_lines)}, median of $runs"
  for ((i = 0; i < ${#kinds[@]}; i++)); do
    ms=$(median $(printf '%s\n' "${times[@]}" | awk -v i=$i '$1 == i { print $2 }'))
    rates+=("$(per_second "${counts[i]}" "$ms")")
    printf '  %-40s %8s ms %10s lines/s\n' "$(label "${kinds[i]}")" "$ms" "${rates[i]}"
  done
  local mawk_rate=${rates[${#programs[@]}]} bc_rate=${rates[${#programs[@]} + 1]-}
  for ((i = 0; i < ${#programs[@]}; i++)); do
    printf '  %-40s %s x mawk%s\n' "numerava ${programs[i]}" "$(ratio "${rates[i]}" "$mawk_rate")" \
      "${bc_rate:+, $(ratio "${rates[i]}" "$bc_rate") x bc -l}"
  done
  # Every answer there, as an answer, and the same from every build.
  local answer='^[ -][0-9]\.[0-9]\{14\}E[-+][0-9]\{4\}$' verdict='^[0-9]* is \(not \)\{0,1\}Prime!$'
  for ((i = 0; i < ${#programs[@]}; i++)); do
    [[ $(wc -l <"$work/$name.$i.out") -eq $lines ]] || { echo "${programs[i]} gave a wrong count of lines" >&2; exit 1; }
    if grep -qv -e "$answer" -e "$verdict" "$work/$name.$i.out"; then
      echo "${programs[i]} gave lines that are no answers, such as:" >&2
      grep -v -m 3 -e "$answer" -e "$verdict" "$work/$name.$i.out" >&2
      exit 1
    fi
    if ((i > 0)); then
      if cmp -s "$work/$name.0.out" "$work/$name.$i.out"; then
        echo "  ${programs[i]} answers as ${programs[0]} does, byte for byte"
      else
        echo "  ${programs[i]} and ${programs[0]} differ on" \
          "$(diff "$work/$name.0.out" "$work/$name.$i.out" | grep -c '^<') lines"
      fi
    fi
  done
}

mawk_args=('{ printf "% .14E\n", sin($1) }')
workload sine "$work/sine" "$work/x" "$work/sine.bc" $bc_sine_lines
mawk_args=(-f "$work/mix.awk")
workload mix7 "$work/mix7" "$work/mix7"
workload mix "$work/mix" "$work/mix" "$work/mix.bc" $bc_mix_lines

# Peak resident memory in KiB of "$@" on standard input $1: GNU time's %M,
# or the BSD time's -l report (in bytes on macOS).
peak_kib() {
  local input=$1
  shift
  if /usr/bin/time -f '%M' true >/dev/null 2>&1; then
    pinned /usr/bin/time -f '%M' -o "$work/rss" "$@" <"$input" >/dev/null || true
    tail -n 1 "$work/rss"
  elif /usr/bin/time -l true >/dev/null 2>&1; then
    { pinned /usr/bin/time -l "$@" <"$input" >/dev/null || true; } 2>"$work/rss"
    awk -v unit="$([[ $(uname -s) == Darwin ]] && echo 1024 || echo 1)" \
      '/maximum resident set size/ { printf "%d\n", $1 / unit }' "$work/rss"
  else
    echo "?"
  fi
}
{ printf 'sine '; head -c 10000000 /dev/zero | tr '\0' '7'; printf '\nsine 0.5\n'; } >"$work/long"
expected=$'Error: sine: X is longer than 12 characters\n 4.79425538604203E-0001'
echo
echo "peak memory, KiB"
for program in "${programs[@]}"; do
  [[ $("$program" --batch <"$work/long") == "$expected" ]] || { echo "$program did not refuse the 10 MB line" >&2; exit 1; }
  long_kib=$(peak_kib "$work/long" "$program" --batch)
  sine_kib=$(peak_kib "$work/sine" "$program" --batch)
  mkfifo "$work/many"
  { yes 'sine 0.5' || true; } | head -n 10000000 >"$work/many" &
  many_ms=$(time_ms eval 'peak_kib "$work/many" "$program" --batch >"$work/many_kib"')
  wait
  rm "$work/many"
  printf '  %-40s %6s for the sine lines, %6s for a 10 MB line, %6s for 10^7 lines from a pipe (%s ms)\n' \
    "numerava $program" "$sine_kib" "$long_kib" "$(cat "$work/many_kib")" "$many_ms"
done
printf '  %-40s %6s for the sine lines\n' "mawk" "$(peak_kib "$work/x" mawk '{ printf "% .14E\n", sin($1) }')"
printf '  %-40s %6s for 10^5 sine lines\n' "bc -l" "$(peak_kib "$work/sine.bc" bc -l)"
