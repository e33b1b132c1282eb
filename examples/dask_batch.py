#!/usr/bin/env python3
"""Answers every file of a folder on a Dask cluster, as `numerava --batch` does.

    python3 examples/dask_batch.py IN_DIR OUT_DIR [--scheduler ADDRESS [--shared]]
                                   [--workers N] [--part-size BYTES]

Each file of IN_DIR is cut into parts at line ends, so that one large file
spreads over the workers too; the workers answer the parts with the numerava
module, and OUT_DIR/NAME gets their answers in order: byte for byte what
`numerava --batch < IN_DIR/NAME` writes. For each file a line on standard
output gives the exit status that command would give (the first failing
line's, 0 when none failed).

With --scheduler the work goes to that cluster (tcp://HOST:8786), whose
workers must be able to import numerava; without it a LocalCluster of N
worker processes (--workers, by default one a core) is started on 127.0.0.1
for the run. A part ends at the first line end after --part-size bytes
(4 MiB): a single line longer than that goes whole into one part.

The local cluster's workers see the files where this program does: each
reads its part of IN_DIR and writes its answers into a folder in OUT_DIR, and
only the exit statuses come back, to join the answers in order. So do a
cluster's with --shared, when IN_DIR and OUT_DIR are on storage its workers
share at the same paths. Otherwise the parts are read here and sent, and
their answers sent back. Either way only a few parts a worker are on their
way at a time, so memory stays bounded whatever the files' sizes.

Needs Dask's distributed scheduler (Debian: python3-dask, python3-distributed)
and the numerava module on the workers.
"""

import argparse
import collections
import os
import shutil
import sys
import tempfile

import distributed

UTF16_MARKS = (b"\xff\xfe", b"\xfe\xff")


def answer_text(data, first):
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


def answer_range(in_path, start, end, out_path):
    """A part answered where the files are: bytes `start` to `end` of
    `in_path`, the answers into `out_path`; returns the exit status."""
    output, status = answer_text(read_range(in_path, start, end), start == 0)
    with open(out_path, "wb") as out:
        out.write(output)
    return status


def read_range(path, start, end):
    with open(path, "rb") as file:
        file.seek(start)
        return file.read(end - start)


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


def ranges(path, size):
    """The file as parts (start, end) of at least `size` bytes each, each
    ending at a line end but the last; found by seeking, without reading the
    file through. A file that begins as UTF-16 is refused whole by the batch:
    its first bytes are part enough."""
    with open(path, "rb") as file:
        total = os.fstat(file.fileno()).st_size
        if file.read(2) in UTF16_MARKS:
            yield 0, 2
            return
        start = 0
        while start < total:
            end = start + size
            file.seek(end - 1)
            while end < total:
                block = file.read(1 << 16)
                at = block.find(b"\n")
                if at >= 0:
                    end = file.tell() - len(block) + at + 1
                    break
                end = file.tell()
            end = min(end, total)
            yield start, end
            start = end


def append(part, out):
    """All of the file `part` onto the end of `out`: in the kernel
    (sendfile) where it can be, the bytes never passing through Python,
    else copied."""
    out.flush()
    left = os.fstat(part.fileno()).st_size
    try:
        while left > 0:
            sent = os.sendfile(out.fileno(), part.fileno(), None, left)
            if sent == 0:
                break
            left -= sent
    except (AttributeError, OSError):
        shutil.copyfileobj(part, out, 1 << 20)


def answer_files(client, in_dir, out_dir, part_size, window, shared):
    """Answers every file, `window` parts at most on their way at a time;
    `shared`: in the workers' view of the files. Returns {name: exit status}."""
    in_dir, out_dir = os.path.abspath(in_dir), os.path.abspath(out_dir)
    names = sorted(n for n in os.listdir(in_dir) if os.path.isfile(os.path.join(in_dir, n)))
    os.makedirs(out_dir, exist_ok=True)
    # The parts' answers, before they are joined: in a folder of their own,
    # which no name of IN_DIR can meet.
    part_dir = tempfile.mkdtemp(prefix=".parts-", dir=out_dir) if shared else None
    statuses = {}
    waiting = collections.deque()  # [name, out, future, part's path, last of its file], in order

    def join_oldest():
        name, out, future, part_path, last = waiting.popleft()
        if shared:
            status = future.result()
            with open(part_path, "rb") as part:
                append(part, out)
            os.remove(part_path)
        else:
            output, status = future.result()
            out.write(output)
        if statuses[name] == 0:
            statuses[name] = status
        if last:
            out.close()

    try:
        for name in names:
            statuses[name] = 0
            in_path, out_path = os.path.join(in_dir, name), os.path.join(out_dir, name)
            out = open(out_path, "wb")
            if shared:
                tasks = ((answer_range, in_path, start, end, os.path.join(part_dir, f"{len(statuses)}.{i}"))
                         for i, (start, end) in enumerate(ranges(in_path, part_size)))
            else:
                # Each part straight to a worker, not through the scheduler.
                tasks = ((answer_text, client.scatter([read_range(in_path, start, end)], hash=False)[0], start == 0)
                         for start, end in ranges(in_path, part_size))
            given = None
            for task in tasks:
                if len(waiting) >= window:
                    join_oldest()
                given = [name, out, client.submit(*task, pure=False), task[-1] if shared else None, False]
                waiting.append(given)
            if given is None:
                out.close()  # an empty file
            else:
                given[4] = True
        while waiting:
            join_oldest()
    finally:
        for entry in waiting:
            entry[1].close()
        if part_dir:
            shutil.rmtree(part_dir, ignore_errors=True)
    return statuses


def main():
    parser = argparse.ArgumentParser(description="Answer every file of IN_DIR as numerava --batch does, on Dask.")
    parser.add_argument("in_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler (default: a local cluster)")
    parser.add_argument("--shared", action="store_true",
                        help="the scheduler's workers see IN_DIR and OUT_DIR at the same paths")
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
        shared = args.shared or cluster is not None
        statuses = answer_files(client, args.in_dir, args.out_dir, args.part_size, 2 * threads, shared)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for name, status in statuses.items():
        print(f"{name}: {status}")


if __name__ == "__main__":
    sys.exit(main())
