#!/usr/bin/env python3
"""Answers every file of a folder on a Dask cluster, as `numerava --batch` does.

    python3 examples/dask_batch.py IN_DIR OUT_DIR [--scheduler ADDRESS] [--workers N]
                                   [--part-size BYTES]

Each file of IN_DIR is cut into parts at line ends, so that one large file
spreads over the workers too; the workers answer the parts with the numerava
module, and OUT_DIR/NAME gets their answers in order: byte for byte what
`numerava --batch < IN_DIR/NAME` writes. For each file a line on standard
output gives the exit status that command would give (the first failing
line's, 0 when none failed).

With --scheduler the work goes to that cluster (tcp://HOST:8786), whose
workers must be able to import numerava; without it a LocalCluster of N
worker processes (--workers, by default one a core) is started on 127.0.0.1
for the run. The files are read here and their parts sent to the workers,
so the workers need no view of IN_DIR; at most a few parts a worker are on
their way at a time, so memory stays bounded whatever the files' sizes. A part
ends at the first line end after --part-size bytes (4 MiB): a single line
longer than that goes whole into one part.

Needs Dask's distributed scheduler (Debian: python3-dask, python3-distributed)
and the numerava module on the workers.
"""

import argparse
import collections
import os
import sys

import distributed

UTF16_MARKS = (b"\xff\xfe", b"\xfe\xff")


def answer_part(data, first):
    """The output and exit status of `numerava --batch` for one part of a file.

    A part after a file's first is the middle of its file: answered after an
    empty line, whose empty answer is then dropped, so that its first bytes are
    not taken for the start of an input (a byte order mark there is text, as
    it is to the batch).
    """
    import numerava

    try:
        output = numerava.batch(data if first else b"\n" + data)
    except ValueError:  # UTF-16, which the batch refuses whole
        return b"", 2
    if not first:
        output = output[1:]
    return output, status_of(output)


def status_of(output):
    """The batch's exit status for its output: the first failing line's, its
    run-time error's number or 2 for a refusal ("Error: ..."); no answer
    begins with either."""
    lines = b"\n" + output
    fault, refusal = lines.find(b"\nRuntime error "), lines.find(b"\nError: ")
    if fault < 0 and refusal < 0:
        return 0
    if refusal < 0 or 0 <= fault < refusal:
        return int(lines[fault:].split(maxsplit=3)[2])
    return 2


def parts(path, size):
    """The file's bytes in parts of about `size` bytes, each ending at a line
    end but the last. A file that begins as UTF-16 is refused whole by the
    batch: only its first part is given."""
    with open(path, "rb") as file:
        carry = b""
        first = True
        while True:
            block = file.read(size)
            if first and block.startswith(UTF16_MARKS):
                yield block
                return
            first = False
            if not block:
                if carry:
                    yield carry
                return
            data = carry + block
            end = data.rfind(b"\n") + 1
            if end > 0:
                yield data[:end]
            carry = data[end:]


def answer_files(client, in_dir, out_dir, part_size, window):
    """Answers every file; returns {name: exit status}."""
    names = sorted(n for n in os.listdir(in_dir) if os.path.isfile(os.path.join(in_dir, n)))
    os.makedirs(out_dir, exist_ok=True)
    statuses = {}
    waiting = collections.deque()  # (name, file, future), in the files' order

    def write_oldest():
        name, out, future = waiting.popleft()
        output, status = future.result()
        out.write(output)
        if statuses[name] == 0:
            statuses[name] = status

    outs = []
    try:
        for name in names:
            statuses[name] = 0
            out = open(os.path.join(out_dir, name), "wb")
            outs.append(out)
            for i, data in enumerate(parts(os.path.join(in_dir, name), part_size)):
                if len(waiting) >= window:
                    write_oldest()
                # The part straight to a worker, not through the scheduler.
                [part] = client.scatter([data], hash=False)
                waiting.append((name, out, client.submit(answer_part, part, i == 0, pure=False)))
        while waiting:
            write_oldest()
    finally:
        for out in outs:
            out.close()
    return statuses


def main():
    parser = argparse.ArgumentParser(description="Answer every file of IN_DIR as numerava --batch does, on Dask.")
    parser.add_argument("in_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler (default: a local cluster)")
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
    parser.add_argument("--workers", type=int, default=cores, metavar="N",
                        help="worker processes of the local cluster (default: one a core)")
    parser.add_argument("--part-size", type=int, default=4 << 20, metavar="BYTES",
                        help="bytes of a file in one part, before its next line end (default 4 MiB)")
    args = parser.parse_args()
    if args.workers < 1 or args.part_size < 1:
        parser.error("--workers and --part-size take a number above 0")

    if args.scheduler:
        client = distributed.Client(args.scheduler)
        cluster = None
    else:
        cluster = distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                                           host="127.0.0.1", dashboard_address=None)
        client = distributed.Client(cluster)
    try:
        threads = sum(client.nthreads().values()) or 1
        statuses = answer_files(client, args.in_dir, args.out_dir, args.part_size, 2 * threads)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for name, status in statuses.items():
        print(f"{name}: {status}")


if __name__ == "__main__":
    sys.exit(main())
