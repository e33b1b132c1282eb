#!/usr/bin/python3
"""The Python module's speed against the batch's: 10^6 sines of float64
values X uniform in [-10, 10], as

- `numerava --batch` on the lines "sine T", T the text numerava.fitted says
  X becomes, on one core (the program named by --batch-program, the build's
  own by default: the one to beat is an earlier release's);
- numerava.answers("sine", X) on a float64 array, on one core, and with
  jobs=4 on four;
- numerava.answers("sine", T) on the texts as a list of str, the same;
- numerava.batch(lines) of the same lines as bytes, on one core and on four;
- for the reading of these: the answers' text made 10^6 fresh strs
  (str.splitlines), on one core. Every call that gives 10^6 answers makes as
  many strs on the calling thread, whatever its jobs: where fresh memory is
  dear (a page fault a few thousand strs, as on some virtual machines), this
  bounds answers() on any number of cores.

Each figure is the median of RUNS rounds, the contenders taking turns; lines
per second, and each one's ratio to the batch's on one core. The answers are
checked to be the batch's first.

    bench/python_speed.py [--build DIR] [--batch-program PATH] [--runs RUNS] [--lines N]

The module is imported from DIR/python (default build/). Pins to the CPUs
this process may use (the last one, and the last four), so give it free
cores.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--batch-program", default=None)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--lines", type=int, default=10**6)
    options = parser.parse_args()
    sys.path.insert(0, os.path.join(options.build, "python"))
    import numpy
    import numerava

    binary = options.batch_program or os.path.join(options.build, "numerava")
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 4:
        sys.exit(f"needs four CPUs, has {len(cpus)}")
    one, four = {cpus[-1]}, set(cpus[-4:])

    values = numpy.random.default_rng(1).uniform(-10, 10, options.lines)
    texts = [numerava.fitted("sine", x) for x in values.tolist()]
    lines = "".join(f"sine {text}\n" for text in texts).encode()
    with tempfile.NamedTemporaryFile(suffix=".txt") as file:
        file.write(lines)
        file.flush()
        pin = ["taskset", "-c", str(cpus[-1])]

        def batch_run():
            with open(file.name, "rb") as input:
                subprocess.run(pin + [binary, "--batch"], stdin=input, stdout=subprocess.DEVNULL, check=True)

        expected = subprocess.run([binary, "--batch"], input=lines, capture_output=True, check=True).stdout
        answered = expected.decode()
        for what, got in [("answers() of the values", numerava.answers("sine", values, jobs=4)),
                          ("answers() of the texts", numerava.answers("sine", texts, jobs=4))]:
            if "".join(a + "\n" for a in got).encode() != expected:
                sys.exit(f"{what} differs from --batch")
        if numerava.batch(lines, jobs=4) != expected:
            sys.exit("batch() differs from --batch")

        def in_process(cpus, call):
            def run():
                os.sched_setaffinity(0, cpus)
                try:
                    return call()
                finally:
                    os.sched_setaffinity(0, set(cpus_all))
            return run

        cpus_all = cpus
        contenders = {
            "--batch, one core": batch_run,
            "answers(float64), one core": in_process(one, lambda: numerava.answers("sine", values)),
            "answers(float64, jobs=4), 4": in_process(four, lambda: numerava.answers("sine", values, jobs=4)),
            "answers(str), one core": in_process(one, lambda: numerava.answers("sine", texts)),
            "answers(str, jobs=4), 4": in_process(four, lambda: numerava.answers("sine", texts, jobs=4)),
            "batch(), one core": in_process(one, lambda: numerava.batch(lines)),
            "batch(jobs=4), four cores": in_process(four, lambda: numerava.batch(lines, jobs=4)),
            "the answers as fresh strs, 1": in_process(one, answered.splitlines),
        }
        # A call's time, its answers freed after it.
        times = {name: [] for name in contenders}
        for _ in range(options.runs):
            for name, run in contenders.items():
                start = time.perf_counter()
                answers = run()
                times[name].append(time.perf_counter() - start)
                del answers

    base = options.lines / statistics.median(times["--batch, one core"])
    print(f"{options.lines} sine lines, median of {options.runs} rounds; --batch is {binary}")
    for name, seconds in times.items():
        rate = options.lines / statistics.median(seconds)
        print(f"  {name:30} {rate / 1e6:6.2f} M lines/s  {rate / base:5.2f} x --batch")


if __name__ == "__main__":
    main()
