#!/usr/bin/python3
"""The Python module's speed against the batch's: 10^6 sines of texts "X", X
uniform in [-10, 10] with six decimals, as

- `numerava --batch` on their lines ("sine X"), on one core;
- numerava.answers("sine", texts) on one core, and with jobs=4 on four;
- numerava.batch(lines) of the same lines as bytes, on one core and on four.

Each figure is the median of RUNS rounds, the programs taking turns; lines
per second, and each one's ratio to the batch's on one core. The answers are
checked to be the batch's first.

    bench/python_speed.py [--build DIR] [--runs RUNS] [--lines N]

The module is imported from DIR/python (default build/), the batch is
DIR/numerava. Pins to the CPUs this process may use (the last one, and the
last four), so give it free cores.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--lines", type=int, default=10**6)
    options = parser.parse_args()
    sys.path.insert(0, os.path.join(options.build, "python"))
    import numerava

    binary = os.path.join(options.build, "numerava")
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 4:
        sys.exit(f"needs four CPUs, has {len(cpus)}")
    one, four = {cpus[-1]}, set(cpus[-4:])

    rng = random.Random(1)
    texts = [f"{rng.uniform(-10, 10):.6f}" for _ in range(options.lines)]
    lines = "".join(f"sine {text}\n" for text in texts).encode()
    with tempfile.NamedTemporaryFile(suffix=".txt") as file:
        file.write(lines)
        file.flush()
        pin = ["taskset", "-c", str(cpus[-1])]

        def batch_run():
            with open(file.name, "rb") as input:
                subprocess.run(pin + [binary, "--batch"], stdin=input, stdout=subprocess.DEVNULL, check=True)

        expected = subprocess.run([binary, "--batch"], input=lines, capture_output=True, check=True).stdout
        if "".join(a + "\n" for a in numerava.answers("sine", texts, jobs=4)).encode() != expected:
            sys.exit("answers() differs from --batch")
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
            "answers(), one core": in_process(one, lambda: numerava.answers("sine", texts)),
            "answers(jobs=4), four cores": in_process(four, lambda: numerava.answers("sine", texts, jobs=4)),
            "batch(), one core": in_process(one, lambda: numerava.batch(lines)),
            "batch(jobs=4), four cores": in_process(four, lambda: numerava.batch(lines, jobs=4)),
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
    print(f"{options.lines} sine lines, median of {options.runs} rounds")
    for name, seconds in times.items():
        rate = options.lines / statistics.median(seconds)
        print(f"  {name:28} {rate / 1e6:6.2f} M lines/s  {rate / base:5.2f} x --batch")


if __name__ == "__main__":
    main()
