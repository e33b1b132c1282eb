#!/usr/bin/env bash
# Start-up of the whole process: numerava answering one sine with its keys in
# a file, against bc -l working out the same sine and against an empty
# program linked statically (the cost of a process start alone), each
# started directly (no shell in between) with standard input from a file and
# output thrown away.
#
#   bench/startup.sh [NUMERAVA] [RUNS]     (defaults: build/numerava, 51)
#
# The three run in turn, A B C A B C ..., after a few warm-up runs, so that a drift
# in the machine's speed reaches both alike; what counts is the median of the
# pairwise ratios of wall times. The aims: at most 0.5 of bc's time, at most
# 1.15 times the empty program's, 2 MiB peak.
#
# Wall times come from a timer around spawn and wait (/usr/bin/time has only
# hundredths of a second). Peak memory comes from /usr/bin/time (GNU's -f %M,
# or the BSD one's -l): a child forked by a small process, because a child's
# peak counts the memory of the process it was spawned from, which for the
# timer would be the interpreter.
set -euo pipefail

numerava=${1:-build/numerava}
runs=${2:-51}
[[ -x $numerava ]] || { echo "no program at $numerava (build it first)" >&2; exit 2; }
for tool in bc python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A A: the sine; 0.5 and Enter; a blank for the key-wait prompt; Q quits.
printf 'aa0.5\r q' >"$work/keys"
printf 's(0.5)\n' >"$work/s"
# The empty program, static where the system can link one so (not macOS).
compiler=${CXX:-c++}
echo 'int main() { return 0; }' >"$work/empty.cpp"
if ! "$compiler" -O2 -static -o "$work/empty" "$work/empty.cpp" 2>/dev/null; then
  "$compiler" -O2 -o "$work/empty" "$work/empty.cpp"
  echo "(the empty program is linked dynamically here)"
fi

python3 - "$numerava" "$(command -v bc)" "$runs" "$work" <<'EOF'
import os, statistics, subprocess, sys, time

numerava, bc, runs, work = os.path.realpath(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
commands = {
    "numerava": ([numerava], f"{work}/keys"),
    "bc -l": ([bc, "-l"], f"{work}/s"),
    "empty": ([f"{work}/empty"], f"{work}/keys"),
}
warmup = 3

def wall_ms(argv, stdin_path):
    """One run, started directly: wall time in ms and the exit code."""
    stdin = os.open(stdin_path, os.O_RDONLY)
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, stdin, 0), (os.POSIX_SPAWN_DUP2, null, 1),
               (os.POSIX_SPAWN_DUP2, null, 2)]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, _ = os.wait4(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e6
    os.close(stdin)
    os.close(null)
    return elapsed, os.waitstatus_to_exitcode(status)

gnu_time = subprocess.run(["/usr/bin/time", "-f", "%M", "true"], capture_output=True).returncode == 0

def peak_kib(argv, stdin_path):
    """One run under /usr/bin/time: the largest resident size in KiB."""
    report = f"{work}/peak"
    with open(stdin_path, "rb") as stdin:
        if gnu_time:
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, *argv], stdin=stdin,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(report) as f:
                return int(f.read().split()[-1])
        # The BSD time's report on standard error: bytes on macOS, KiB elsewhere.
        run = subprocess.run(["/usr/bin/time", "-l", *argv], stdin=stdin, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
        line = next(l for l in run.stderr.splitlines() if "maximum resident set size" in l)
        return int(line.split()[0]) // (1024 if sys.platform == "darwin" else 1)

walls = {name: [] for name in commands}
peaks = {name: [] for name in commands}
codes = {name: set() for name in commands}
for i in range(warmup + runs):
    for name, (argv, stdin_path) in commands.items():
        elapsed, code = wall_ms(argv, stdin_path)
        if i >= warmup:
            walls[name].append(elapsed)
            codes[name].add(code)
for i in range(min(runs, 15)):
    for name, (argv, stdin_path) in commands.items():
        peaks[name].append(peak_kib(argv, stdin_path))

print(f"{runs} rounds, run in turn after {warmup} warm-up rounds")
print(f"{'':10} {'wall ms: min':>12} {'median':>8} {'max':>8}   {'peak KiB: median':>16} {'max':>6}   exit")
for name in commands:
    w, p = walls[name], peaks[name]
    print(f"{name:10} {min(w):12.3f} {statistics.median(w):8.3f} {max(w):8.3f}   "
          f"{statistics.median(p):16.0f} {max(p):6d}   {sorted(codes[name])}")
for other in ("bc -l", "empty"):
    ratios = [a / b for a, b in zip(walls["numerava"], walls[other])]
    print(f"numerava / {other}, wall, run by run: min {min(ratios):.3f}  "
          f"median {statistics.median(ratios):.3f}  max {max(ratios):.3f}")
EOF
