#!/usr/bin/env python3
"""Answers a file on MPI ranks, as `numerava --batch` does.

    mpirun -np N python3 examples/mpi_batch.py IN OUT

Each rank answers its own byte range of IN, cut at line ends, with the
numerava module's `batch`; rank 0 writes the answers into OUT in the file's
order, byte for byte what `numerava --batch < IN > OUT` writes, and every
rank exits with the status that command exits with (the first failing
line's, 0 when none failed), so mpirun does too.

Every rank reads IN itself: on several machines, IN must be where each
finds it (shared storage). A rank holds its range's answers until rank 0
takes them, in pieces of at most 64 MiB.

Needs mpi4py (Debian: python3-mpi4py, with openmpi-bin) and the numerava
module on every rank.
"""

import os
import re
import sys

from mpi4py import MPI

import numerava

UTF16_MARKS = (b"\xff\xfe", b"\xfe\xff")
PIECE = 64 << 20  # bytes of answers in one message
SEARCH = 1 << 16  # bytes read at a time while looking for a line end
FAILED = re.compile(rb"^(?:Runtime error (\d+)|Error: )", re.MULTILINE)


def line_start_after(file, offset, total):
    """The offset of the first line that starts at or after `offset`: just
    after the first line end before it, or 0 for 0, or `total`."""
    if offset <= 0:
        return 0
    file.seek(offset - 1)
    while offset - 1 < total:
        block = file.read(SEARCH)
        if not block:
            break
        at = block.find(b"\n")
        if at >= 0:
            return offset + at
        offset += len(block)
    return total


def status_of(output):
    """The batch's exit status for its output: the first failing line's, its
    run-time error's number or 2 for a refusal ("Error: ..."); no answer
    begins with either."""
    first = FAILED.search(output)
    if first is None:
        return 0
    return int(first.group(1)) if first.group(1) else 2


def answers(path, rank, ranks):
    """This rank's answers and their exit status. A range after the file's
    first is the middle of the input: answered after an empty line, whose
    empty answer is dropped, so that its first bytes are not taken for the
    start of an input (a byte order mark there is text, as to the batch)."""
    with open(path, "rb") as file:
        total = os.fstat(file.fileno()).st_size
        # Input that starts as UTF-16 is refused whole, by rank 0.
        if file.read(2) in UTF16_MARKS:
            return (b"", 2) if rank == 0 else (b"", 0)
        start = line_start_after(file, total * rank // ranks, total)
        end = line_start_after(file, total * (rank + 1) // ranks, total)
        file.seek(start)
        data = file.read(end - start)
    if start == 0:
        output = numerava.batch(data)
    elif data:
        output = numerava.batch(b"\n" + data)[1:]
    else:
        output = b""
    return output, status_of(output)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: mpirun -np N python3 mpi_batch.py IN OUT\n")
        return 2
    in_path, out_path = sys.argv[1], sys.argv[2]
    comm = MPI.COMM_WORLD
    rank, ranks = comm.Get_rank(), comm.Get_size()
    try:
        output, status = answers(in_path, rank, ranks)
    except OSError as error:
        sys.stderr.write(f"mpi_batch: {in_path}: {error.strerror}\n")
        output, status = b"", -1
    # Whether every rank could read its range, known to all.
    statuses = comm.gather(status, root=0)
    failed = comm.bcast(-1 in statuses if rank == 0 else None, root=0)
    if failed:
        return 2

    # Rank 0 writes its own answers, then each other rank's in turn.
    if rank == 0:
        with open(out_path, "wb") as out:
            out.write(output)
            for other in range(1, ranks):
                while piece := comm.recv(source=other, tag=1):
                    out.write(piece)
        status = next((s for s in statuses if s != 0), 0)
    else:
        for at in range(0, len(output), PIECE):
            comm.send(output[at:at + PIECE], dest=0, tag=1)
        comm.send(b"", dest=0, tag=1)
    return comm.bcast(status if rank == 0 else None, root=0)


if __name__ == "__main__":
    sys.exit(main())
