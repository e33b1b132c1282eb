"""numerava's answers from Python: the calculator's twelve functions, each
answer the text that ``numerava FUNCTION ARG...`` writes, bit for bit.

    >>> import numerava
    >>> numerava.answer("sine", "0.5")
    ' 4.79425538604203E-0001'
    >>> numerava.answers("ln", [2, 0, None])
    [' 6.93147180559945E-0001', 'Runtime error 207 at 0005:0039.', None]
    >>> numerava.fitted("sine", 3.141592653589793)
    '3.1415926536'

answer() gives one answer and raises for a fault; answers() answers whole
columns (lists, numpy arrays of any shape, pandas Series) in threads of its
own and gives back the same kind of column; batch() answers a block of
``numerava --batch`` input at once; fitted() tells the text a number
becomes.

A number is written as the decimal text with the most significant digits
its prompt keeps: the prompts keep 12 characters for the trigonometric
functions' X and log's BASE (64 for another number, 32 for the factorial,
126 for the prime test), so a float's shortest
text (its repr) is taken when it fits, else the correctly rounded text with
the most digits that fits. Nothing is lost by it for the trigonometric
functions: their argument passes through the calculator's six-byte real of
about 12 significant digits anyway. Each number is written from its own
precision (a float32's shortest text is its own, a longdouble, a Decimal or
a Fraction never goes through a float). A str is the text as typed, taken
whole: one too long for its prompt is refused, not cut.
"""

import os as _os
import sys as _sys


def _refuse_a_subinterpreter():
    # The compiled part holds the GIL's state of the main interpreter alone.
    for name in ("_interpreters", "_xxsubinterpreters"):
        try:
            interpreters = __import__(name)
        except ImportError:
            continue
        if interpreters.get_current() != interpreters.get_main():
            raise ImportError("numerava cannot be imported in a subinterpreter; import it in the main one")
        return


_refuse_a_subinterpreter()

__all__ = ["RunTimeError", "answer", "answers", "batch", "fitted", "__version__"]


class RunTimeError(ArithmeticError, RuntimeError):
    """A run-time error of the calculator, as the program reports it:
    ``number`` (106, 200, 205 or 207), ``place`` (``"0005:0039"``), the
    message (``"Runtime error 207 at 0005:0039."``), which str() gives, and
    ``reason``, the same in words.

    Both an ArithmeticError and a RuntimeError, so that either catches it."""

    def __init__(self, message: str, number: int, place: str, reason: str = "") -> None:
        super().__init__(message, number, place, reason)
        self.message = message
        self.number = number
        self.place = place
        self.reason = reason

    def __str__(self) -> str:
        return self.message


from numerava import _numerava  # noqa: E402

__version__ = _numerava.__version__


def _jobs(jobs):
    """A count of threads as --jobs takes it: 0 for one a usable core."""
    if isinstance(jobs, bool) or not isinstance(jobs, int):
        raise TypeError(f"jobs is a count of threads, an int, not {type(jobs).__name__}")
    if jobs < 0:
        raise ValueError(f"jobs is the number of threads, 0 for one a core, not {jobs}")
    if jobs == 0:
        try:
            return max(1, len(_os.sched_getaffinity(0)))
        except AttributeError:
            return _os.cpu_count() or 1
    return jobs


def answer(function: str, *args, strict: bool = False) -> str:
    """The answer that ``numerava FUNCTION ARG...`` writes on standard
    output, without its line end: the 23-character field, "No decimals!" or
    the prime test's verdict.

    function: a function's long or short name, in any case ("sine", "sin").
    args: one for each of its prompts, in order: a str is the text as typed;
    an int is written in decimal; a float, a numpy float of any precision, a
    Decimal or a Fraction is written as the text its prompt keeps (see
    fitted()); an integral Decimal or Fraction as its whole number.

    strict: refuse a number that would need rounding to fit its prompt
    (ValueError), as numerava 1.0 refused every float too long.

    Raises numerava.RunTimeError for a run-time error, ValueError with the
    command line's reason for what the menu could not take (a text too
    long, empty or with a control character; an unknown function; a wrong
    count of arguments; inf or nan), TypeError for a value that is no
    number nor text (None, complex).
    """
    return _numerava.answer(function, args, strict)


def fitted(function: str, value, *, argument: int = 0, strict: bool = False) -> str:
    """The text that ``value`` becomes at the prompt of ``function``'s
    argument number ``argument`` (0 for the first), as answer() and
    answers() write it.

    A number's shortest text when that fits the prompt (12 characters for
    the trigonometric functions' X and log's BASE, 64 for another number, 32
    for the factorial, 126 for the prime test), else
    the correctly rounded text with the most significant digits that fits,
    plain (``0.5``), without a leading zero (``.33333333333``) or with an
    exponent without padding (``33333333e-38``), whichever keeps most. A
    str, an int and an integral Decimal or Fraction are taken as they are.

    Raises ValueError for inf and nan, and with ``strict`` for a number that
    needs rounding (the message names the text that fits).

        >>> fitted("sine", 1 / 3)
        '.33333333333'
        >>> fitted("ln", 1 / 3)
        '0.3333333333333333'
    """
    if isinstance(argument, bool) or not isinstance(argument, int) or argument < 0:
        raise ValueError(f"argument is the number of a function's argument, 0 or more, not {argument!r}")
    return _numerava.fitted(function, value, argument, strict)


def _kind(values):
    """What a column is: "series", "array", "scalar" or "sequence"."""
    module = type(values).__module__ or ""
    name = type(values).__name__
    if module.startswith("pandas"):
        if name == "DataFrame":
            raise TypeError("answers takes columns, not a DataFrame: pass its columns one by one, as Series, "
                            'e.g. answers("power", df["a"], df["b"])')
        if name in ("Series", "Index"):
            return "series"
    if isinstance(values, dict) or type(values).__name__ in ("dict_keys", "dict_values", "dict_items"):
        raise TypeError("answers takes columns, not a dict: pass its columns one by one, "
                        'e.g. answers("power", d["a"], d["b"])')
    if module == "numpy" and name == "ndarray":
        return "scalar" if values.ndim == 0 else "array"
    if isinstance(values, (str, bytes, bytearray, int, float, complex)) or values is None:
        return "scalar"
    if isinstance(values, (list, tuple)):
        return "sequence"
    if hasattr(values, "__iter__") or hasattr(values, "__len__"):
        if hasattr(values, "dtype") and getattr(values, "ndim", 1) == 0:
            return "scalar"
        return "sequence"
    return "scalar"


def _flat(array):
    """A numpy array's elements in order, as the compiled part reads them:
    numbers and texts in place, in the machine's byte order; any other
    element (an object, a date) one by one."""
    if array.dtype.kind in "OMmSVc":
        if array.dtype.kind == "c":
            raise TypeError(f"a complex number has no text the calculator reads ({array.dtype}); "
                            "pass its real part, x.real, if that is the value meant")
        return list(array.reshape(-1))
    if not array.dtype.isnative:
        array = array.astype(array.dtype.newbyteorder("="))
    return array.reshape(-1)


def answers(function: str, *columns, jobs: int = 1, strict: bool = False):
    """Answers element by element over columns, each what ``numerava
    --batch`` writes for the line "FUNCTION A B": the answer, a run-time
    error's message ("Runtime error 207 at 0005:0039."), or "Error: " and
    the reason of a refusal. Nothing is raised for a fault of the
    calculator.

    The answers come as the columns came: a list for lists and tuples (and
    other iterables), a numpy array of the broadcast shape when one is a
    numpy array (any number of dimensions; the columns and single values
    broadcast by numpy's rules), a pandas Series with the first Series'
    index and name when one is a Series. A single value stands for every
    element. A missing element (None, NaN, pandas.NA, NaT) gives None in its
    place; inf gives its refusal.

    Each element is one argument, taken as answer() takes it (a text with
    blanks in it is not split into fields as a batch line would be), and
    written by the threads that answer it. An error Python raises reading
    an element is raised as itself, naming the column and the element.
    A DataFrame or a dict raises TypeError: pass their columns one by one.

    jobs: how many threads answer at once, 0 for one a usable core; the GIL
    is released while they do, with one too. Ctrl+C stops them all.
    strict: as for answer(), each number that needs rounding refused in its
    place.
    """
    jobs = _jobs(jobs)
    kinds = [_kind(column) for column in columns]
    series = next((column for column, kind in zip(columns, kinds) if kind == "series"), None)
    if "array" in kinds:
        import numpy
        made = [numpy.asarray(column) if kind == "array" else column for column, kind in zip(columns, kinds)]
        # Lists beside arrays are columns of objects, as numpy would see them.
        for i, kind in enumerate(kinds):
            if kind in ("sequence", "series"):
                values = list(made[i]) if kind == "sequence" else made[i].to_numpy()
                if kind == "sequence":
                    array = numpy.empty(len(values), dtype=object)
                    array[:] = values
                    values = array
                made[i] = values
        shape = numpy.broadcast_shapes(*(column.shape for column, kind in zip(made, kinds) if kind != "scalar"))
        flat = [column if kind == "scalar" else _flat(numpy.broadcast_to(column, shape)) for column, kind in
                zip(made, kinds)]
        if not any(kind != "scalar" for kind in kinds):
            flat = [numpy.broadcast_to(flat[0], shape)] + flat[1:]
        out = numpy.empty(int(numpy.prod(shape, dtype=numpy.int64)), dtype=object)
        if out.size:
            _numerava.answers(function, flat, jobs, strict, out)
        out = out.reshape(shape)
        return _as_series(out, series) if series is not None and out.ndim == 1 else out
    flat = []
    for column, kind in zip(columns, kinds):
        if kind == "series":
            values = column.to_numpy()
            flat.append(_flat(values) if hasattr(values, "dtype") else list(values))
        else:
            flat.append(column if kind != "sequence" or isinstance(column, (list, tuple)) else list(column))
    if series is None:
        return _numerava.answers(function, flat, jobs, strict, None)
    import numpy
    out = numpy.empty(len(series), dtype=object)
    _numerava.answers(function, flat, jobs, strict, out)
    return _as_series(out, series)


def _as_series(answers, series):
    """The answers as a Series with the index and name of the one given."""
    import pandas
    index = series.index if type(series).__name__ == "Series" else None
    return pandas.Series(answers, index=index, name=series.name, dtype=object)


def batch(text, *, jobs: int = 1):
    """The output of ``numerava --batch`` for this input, all at once: a
    line out for every line in (a last line without its line end is
    answered too; a CR before a line end is dropped; a UTF-8 byte order mark
    at the start is dropped). bytes in, bytes out, byte for byte those of
    ``numerava --batch``; a str is taken as its UTF-8 and the output, UTF-8
    too, given as a str.

    Raises ValueError for input that starts with a UTF-16 byte order mark,
    which the batch refuses whole.

    jobs: how many threads answer at once, each a run of lines, 0 for one a
    usable core; the GIL is released while they do. Ctrl+C stops them all.
    """
    out, status = _numerava.batch(text, _jobs(jobs))
    return out.decode("utf-8", "replace") if isinstance(text, str) else out
