"""``python3 -m numerava``: the ``numerava`` command without its menus:
FUNCTION ARG..., --batch (with --jobs and FILEs), --help and --version, with the
command's output, byte for byte, and its exit codes."""

import errno
import os
import select
import signal
import stat
import sys

from numerava import _numerava, _jobs

# The most threads --jobs takes.
_MOST_JOBS = 1024
# Input is read, and output written, in blocks of about this size.
_BLOCK = 64 * 1024


def _write(stream, data):
    stream.buffer.write(data)
    stream.buffer.flush()


def _refuse(what, argument):
    shown = _numerava.echoed(os.fsencode(argument))
    _write(sys.stderr, b"numerava: " + what.encode() + b" '" + shown + b"'; try 'numerava --help'\n")
    return 2


def _usage():
    with open(os.path.join(os.path.dirname(__file__), "_usage.txt"), "rb") as file:
        return file.read()


def _jobs_of(text):
    """--jobs' count as the command takes it, or None to refuse it."""
    if not text or not all("0" <= c <= "9" for c in text) or int(text) > _MOST_JOBS:
        return None
    return min(_jobs(int(text)), _MOST_JOBS)


def _input_ready(stdin):
    try:
        return bool(select.select([stdin], [], [], 0)[0])
    except (OSError, ValueError):
        return True


def _standard_input():
    return sys.stdin.buffer.raw if hasattr(sys.stdin.buffer, "raw") else sys.stdin.buffer


def _open_files(names):
    """Every named file opened before anything is read, as (name, file) in
    order, "-" standing for standard input; None after naming on standard
    error each that cannot be opened, with the system's reason."""
    sources, failed = [], False
    for name in names:
        if name == "-":
            sources.append((None, _standard_input()))
            continue
        try:
            file = open(name, "rb", buffering=0)
            if os.path.isdir(name) or _is_folder(file):
                file.close()
                raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR))
            sources.append((name, file))
        except OSError as error:
            shown = _numerava.echoed(os.fsencode(name))
            _write(sys.stderr, b"numerava: " + shown + b": " + os.strerror(error.errno or errno.EIO).encode() + b"\n")
            failed = True
    return None if failed else sources


def _is_folder(file):
    return stat.S_ISDIR(os.fstat(file.fileno()).st_mode)


def _blocks(sources):
    """The sources' bytes as one stream, block by block, as cat joins them:
    (name, file, block), an empty block at the end of the last."""
    for name, file in sources:
        while True:
            try:
                block = file.read(_BLOCK)
            except InterruptedError:
                continue
            except OSError as error:
                yield name, file, error
                return
            if block is None:
                continue
            if not block:
                break
            yield name, file, block
    yield None, None, b""


def _batch(jobs, sources):
    """The lines of the sources answered, the answers out whenever no more
    input waits (so that a co-process gets its answers)."""
    status, start, rest, out = 0, True, b"", bytearray()
    stream = _blocks(sources)
    while True:
        name, file, block = next(stream)
        if isinstance(block, OSError):
            _write(sys.stdout, bytes(out))
            if name is None:
                _write(sys.stderr, b"numerava: cannot read standard input\n")
            else:
                shown = _numerava.echoed(os.fsencode(name))
                reason = os.strerror(block.errno or errno.EIO).encode()
                _write(sys.stderr, b"numerava: cannot read " + shown + b": " + reason + b"\n")
            return 1
        data = rest + block
        if start and len(data) < 3 and block:
            rest = data  # too little yet to know how the input starts
            continue
        end = len(data) if not block else data.rfind(b"\n") + 1
        lines, rest = data[:end], data[end:]
        if lines or (start and not block and data):
            try:
                # Past the start, a byte order mark is a line's own: a blank
                # line before it, whose answer is a lone line end, keeps it so.
                answered, line_status = _numerava.batch(lines if start else b"\n" + lines, jobs)
                answered = answered if start else answered[1:]
            except ValueError:
                _write(sys.stderr, b"numerava: standard input is UTF-16 text; the batch reads ASCII or UTF-8\n")
                return 2
            start = False
            out += answered
            status = status or line_status
        if out and (len(out) >= _BLOCK or not block or not _input_ready(file)):
            _write(sys.stdout, bytes(out))
            out.clear()
        if not block:
            return status


def _options(args):
    """--batch, its --jobs N and the files to read, in any order, the last
    --jobs counting; "-" is standard input, and after "--" every word is a
    file."""
    batch, jobs, i, options, files = False, 1, 0, True, []
    while i < len(args):
        arg = args[i]
        if not options or arg == "-" or not arg.startswith("-"):
            files.append(arg)
        elif arg == "--":
            options = False
        elif arg == "--batch" and not batch:
            batch = True
        elif arg in ("--jobs", "-j"):
            if i + 1 == len(args):
                return _refuse("a number of jobs must follow", arg)
            i += 1
            jobs = _jobs_of(args[i])
            if jobs is None:
                return _refuse("invalid number of jobs", args[i])
        elif arg.startswith("--jobs=") or arg.startswith("-j"):
            text = arg[7:] if arg.startswith("--jobs=") else arg[2:]
            jobs = _jobs_of(text)
            if jobs is None:
                return _refuse("invalid number of jobs", text)
        else:
            return _refuse("unknown argument" if i == 0 else "unexpected argument", arg)
        i += 1
    if not batch:
        return _refuse("--batch must go with", args[0])
    sources = _open_files(files) if files else [(None, _standard_input())]
    if sources is None:
        return 2
    return _batch(jobs, sources)


def main(args=None):
    """The command's exit code for its arguments (sys.argv's by default)."""
    args = sys.argv[1:] if args is None else list(args)
    if not args or args == ["--"]:
        _write(sys.stderr, b"numerava: the menus need the numerava program; run numerava without arguments\n")
        return 2
    first = args[0]
    if first == "--" or not first.startswith("-"):
        words = args[1:] if first == "--" else args
        code, out, err = _numerava.command_line([os.fsencode(word) for word in words])
        _write(sys.stdout, out)
        _write(sys.stderr, err)
        return code
    if first == "--batch" or first.startswith("--jobs") or first.startswith("-j"):
        return _options(args)
    if first not in ("--help", "-h", "--version", "-V"):
        return _refuse("unknown argument", first)
    if len(args) > 1:
        return _refuse("unexpected argument", args[1])
    if first in ("--help", "-h"):
        _write(sys.stdout, _usage())
    else:
        _write(sys.stdout, f"numerava {_numerava.__version__}\n".encode())
    return 0


if __name__ == "__main__":
    # A reader that goes away ends the command as it ends the program.
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
