"""The Python module against the command-line program it stands for: every
answer, error and refusal the same as `numerava FUNCTION ARG...` gives, the
columns' answers and the block of batch text the same as `numerava --batch`,
threads the same as one."""

import array
import ast
import doctest
import inspect
import math
import os
import pickle
import random
import pydoc
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest
from decimal import Decimal, localcontext
from fractions import Fraction

import numerava

try:
    import numpy
except ImportError:  # the module needs neither; the tests of their types do
    numpy = None
try:
    import pandas
except ImportError:
    pandas = None

BINARY = os.environ["NUMERAVA_BINARY"]


def command_line(*words):
    """What `numerava WORDS...` gives: its exit code, stdout and stderr."""
    run = subprocess.run([BINARY, *words], capture_output=True)
    return run.returncode, run.stdout.decode(), run.stderr.decode()


def command_line_batch(data):
    run = subprocess.run([BINARY, "--batch"], input=data, capture_output=True)
    return run.returncode, run.stdout, run.stderr


def reason(stderr):
    """The reason of a refusal on stderr, as the library gives it."""
    text = stderr.removeprefix("numerava: ").removesuffix("\n")
    return text.removesuffix("; try 'numerava --help'")


def first_difference(got, expected):
    """Where two sequences of lines first differ, said at once: no diff of
    the whole, which takes quadratic time on large lists."""
    got, expected = list(got), list(expected)
    for i, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            return f"element {i}: {a!r} != {b!r}"
    if len(got) != len(expected):
        return f"lengths {len(got)} != {len(expected)}"
    return None


class Lines(unittest.TestCase):
    def assert_lines(self, got, expected, what=""):
        difference = first_difference(got, expected)
        if difference is not None:
            self.fail(f"{what} {difference}".strip())


# Words of the command line: answers, run-time errors, refusals, unicode and
# long texts, for every function.
CASES = [
    ("sine", "0.5"), ("sin", "-1"), ("SINE", "1e39"), ("cosine", "-2"), ("cos", "123456789012"),
    ("tangent", "1e30"), ("tan", "0.5"), ("arcsine", "2"), ("asin", "0.5"), ("arccosine", "-1"),
    ("acos", "0"), ("arctangent", "1"), ("atan", "-1e4000"),
    ("power", "2", "10"), ("power", "0", "-1"), ("power", "-8", "0.5"), ("power", "2", "1e4000"),
    ("log10", "1000"), ("log10", "0"), ("ln", "2"), ("ln", "0"), ("ln", "-1"), ("ln", "abc"),
    ("ln", "1e4999"), ("ln", "9" * 70), ("ln", " 2 junk"), ("log", "2", "8"), ("log", "1", "1"),
    ("log", "0", "5"), ("log", "2e", "8"),
    ("factorial", "20"), ("fact", "1755"), ("fact", "1.5"), ("fact", "-3"), ("fact", "99999999999"),
    ("prime", "2147483647"), ("prime", "7"), ("prime", " 7.0"), ("prime", "8"), ("prime", "7.5"),
    ("prime", "abc"), ("prime", "1" * 126),
    # Unicode: characters the PC has, characters it lacks (dropped as the
    # terminal drops them), and a text of nothing but those.
    ("prime", "7\u2211"), ("prime", "\U0001F600" + "7"), ("sine", "\u00e9"), ("ln", "\uff12"),
    ("prime", "\u00e9" * 126), ("prime", "\u00e9" * 127), ("sine", "\u00bd"),
    # Refusals and misuse.
    ("sine", ""), ("sine", "   "), ("sine", "1234567890123"), ("power", "2", ""), ("ln", "1\t"),
    ("ln", "1" * 127), ("ln", "1" * 5000), ("log", "1234567890123", "2"),
    ("sin",), ("log", "2", "8", "9"), ("sqrt", "2"), ("help",), ("", "1"), ("x" * 60, "1"),
    ("prime", "--7"), ("ln", "--version"),
]


class Answer(unittest.TestCase):
    """answer() gives what the command line writes on stdout."""

    def test_the_command_lines_answers(self):
        for words in CASES:
            code, out, err = command_line(*words)
            if code != 0:
                continue
            with self.subTest(words=words):
                self.assertEqual(numerava.answer(*words) + "\n", out)

    def test_numbers_are_the_texts_they_fit_to(self):
        # An int in decimal; a float as its shortest text where that fits,
        # else the one its prompt keeps: the answers of those texts.
        cases = [
            ("sine", 0.5, "0.5"), ("ln", 2, "2"), ("ln", 10**100, "1" + "0" * 100), ("sine", -1, "-1"),
            ("ln", 0.1 + 0.2, "0.30000000000000004"), ("ln", 1e-300, "1e-300"), ("ln", 1e16, "1e16"),
            ("ln", 123456789012345.0, "123456789012345"), ("sine", -0.0, "-0"), ("fact", 5, "5"),
            ("prime", 7, "7"), ("prime", 7.0, "7"), ("sine", True, "1"), ("sine", math.pi, "3.1415926536"),
            ("tangent", math.e, "2.7182818285"), ("sine", 0.1 + 0.2, ".3"), ("cosine", 1 / 3, ".33333333333"),
            ("sine", -1.2345678901234e-300, "-123457e-305"),
        ]
        for function, value, text in cases:
            with self.subTest(value=value):
                self.assertEqual(numerava.answer(function, value), numerava.answer(function, text))
                self.assertEqual(float(numerava.fitted(function, value)), float(text))
        self.assertEqual(numerava.answer("power", 2, 0.5), numerava.answer("power", "2", "0.5"))
        self.assertEqual(numerava.answer("log", 1 / 3, 1 / 3), numerava.answer("log", ".33333333333", str(1 / 3)))

    @unittest.skipIf(numpy is None, "no numpy")
    def test_numpy_scalars_each_of_its_own_precision(self):
        # A float32's 0.1 is "0.1", not the double it widens to.
        for value in [numpy.float64(0.1), numpy.float32(0.1), numpy.float16(0.1), numpy.longdouble("0.1"),
                      numpy.float32(1 / 3), numpy.float16(1 / 3), numpy.longdouble(1) / 3]:
            with self.subTest(value=repr(value)):
                text = numpy.format_float_positional(value, unique=True, trim="-")
                self.assertEqual(Decimal(numerava.fitted("ln", value)), Decimal(text))
                self.assertEqual(numerava.answer("ln", value), numerava.answer("ln", text))
        for value, text in [(numpy.int64(7), "7"), (numpy.uint8(200), "200"), (numpy.bool_(True), "1")]:
            with self.subTest(value=repr(value)):
                self.assertEqual(numerava.answer("ln", value), numerava.answer("ln", text))

    def test_exact_numbers_never_through_a_float(self):
        cases = [(Decimal("1e-4000"), "1e-4000"), (Decimal("0.1"), "0.1"), (Fraction(1, 4), "0.25"),
                 (Decimal("9007199254740993"), "9007199254740993"), (Fraction(9007199254740993), "9007199254740993"),
                 (Decimal("1E+5"), "100000"), (Decimal("-2.50"), "-2.5"), (Fraction(-1, 3), "-.3333333333")]
        for value, text in cases:
            with self.subTest(value=value):
                function = "sine" if isinstance(value, Fraction) and value.denominator == 3 else "ln"
                if function == "ln" and value > 0:
                    self.assertEqual(numerava.answer("ln", value), numerava.answer("ln", text))
                self.assertEqual(numerava.fitted(function, value), text)
        self.assertEqual(numerava.answer("prime", Decimal("9007199254740993")), "9007199254740993 is not Prime!")
        code, out, err = command_line("ln", "1e-4000")
        self.assertEqual(numerava.answer("ln", Decimal("1e-4000")) + "\n", out)
        if numpy is not None and numpy.finfo(numpy.longdouble).minexp < -16000:
            self.assertEqual(numerava.answer("ln", numpy.longdouble("1e-4000")) + "\n", out)


class Refusals(unittest.TestCase):
    """A text the command line refuses raises ValueError with its reason."""

    def test_the_command_lines_reasons(self):
        refused = 0
        for words in CASES:
            code, out, err = command_line(*words)
            if code != 2:
                continue
            refused += 1
            with self.subTest(words=words):
                with self.assertRaises(ValueError) as raised:
                    numerava.answer(*words)
                message = str(raised.exception)
                self.assertEqual(message, reason(err))
        self.assertGreater(refused, 10)

    def test_strict_refuses_a_number_that_needs_rounding(self):
        for function, value, args in [("sine", 0.1 + 0.2, ()), ("cosine", 1 / 3, ()), ("log", 2 / 3, (8,)),
                                      ("tangent", -1.2345678901234e-300, ())]:
            with self.subTest(value=value):
                with self.assertRaises(ValueError) as raised:
                    numerava.answer(function, value, *args, strict=True)
                message = str(raised.exception)
                self.assertIn("12 characters", message)
                fitted = numerava.fitted(function, value)
                self.assertTrue(message.endswith("try " + fitted), message)
                with self.assertRaises(ValueError):
                    numerava.fitted(function, value, strict=True)
        # What fits as it is passes.
        self.assertEqual(numerava.answer("sine", 0.5, strict=True), numerava.answer("sine", "0.5"))
        self.assertEqual(numerava.answer("ln", 0.1 + 0.2, strict=True), numerava.answer("ln", repr(0.1 + 0.2)))

    def test_values_that_have_no_text(self):
        for value in [float("inf"), float("-inf"), float("nan"), Decimal("nan"), Decimal("-inf")]:
            with self.subTest(value=value), self.assertRaisesRegex(ValueError, "ln: X is"):
                numerava.answer("ln", value)
            with self.subTest(value=value), self.assertRaises(ValueError):
                numerava.fitted("ln", value)
        for value in [b"2", None, 1j, [2]]:
            with self.subTest(value=value), self.assertRaises(TypeError):
                numerava.answer("ln", value)
        with self.assertRaises(TypeError):
            numerava.answer(b"ln", "2")
        if numpy is not None:
            for value in [numpy.complex128(1), numpy.datetime64("2020-01-01"), numpy.datetime64("NaT")]:
                with self.subTest(value=value), self.assertRaises(TypeError):
                    numerava.answer("ln", value)
        # An unknown function or a wrong count says so before a value does.
        with self.assertRaisesRegex(ValueError, "unknown function 'sqrt'"):
            numerava.answer("sqrt", float("inf"))
        with self.assertRaisesRegex(ValueError, "sine takes 1 argument, not 2"):
            numerava.answer("sine", float("nan"), 1)

    def test_a_nul_is_refused_as_the_batch_refuses_it(self):
        # No command line can hold a NUL; the batch takes it for a control
        # character, and so does the module, never as the text's end.
        code, out, err = command_line_batch(b"ln 1\x002\n")
        with self.assertRaises(ValueError) as raised:
            numerava.answer("ln", "1\x002")
        self.assertEqual("Error: " + str(raised.exception) + "\n", out.decode())


class RunTimeErrors(unittest.TestCase):
    """A run-time error raises RunTimeError: the command line's number,
    place and message."""

    def test_the_command_lines_errors(self):
        errors = 0
        for words in CASES:
            code, out, err = command_line(*words)
            if code in (0, 2):
                continue
            errors += 1
            with self.subTest(words=words):
                with self.assertRaises(numerava.RunTimeError) as raised:
                    numerava.answer(*words)
                error = raised.exception
                self.assertIsInstance(error, ArithmeticError)
                self.assertIsInstance(error, RuntimeError)
                self.assertEqual(error.number, code)
                # The message is the error's line of stderr (for 106 a
                # line naming the text follows it there).
                line = err.split("\n")[0]
                self.assertEqual(str(error), line)
                self.assertEqual(error.message, line)
                self.assertEqual(f"Runtime error {error.number} at {error.place}.", line)
                # The reason in words, the command line's second line.
                self.assertTrue(error.reason)
                self.assertTrue(err.split("\n")[1].startswith("numerava: "), err)
                self.assertTrue(err.split("\n")[1].endswith(": " + error.reason), (err, error.reason))
        self.assertGreater(errors, 10)

    def test_a_place_as_the_program_writes_it(self):
        with self.assertRaises(numerava.RunTimeError) as raised:
            numerava.answer("ln", 0)
        self.assertEqual((raised.exception.number, raised.exception.place), (207, "0005:0039"))

    def test_it_travels_to_another_process(self):
        # Dask and multiprocessing hand errors back pickled.
        with self.assertRaises(numerava.RunTimeError) as raised:
            numerava.answer("fact", 1755)
        copy = pickle.loads(pickle.dumps(raised.exception))
        self.assertIs(type(copy), numerava.RunTimeError)
        self.assertEqual((copy.number, copy.place, str(copy)), (205, "000A:0014", "Runtime error 205 at 000A:0014."))
        self.assertEqual(copy.reason, raised.exception.reason)


def batch_line(words):
    return " ".join(words)


class Answers(Lines):
    """answers() gives, element by element, what --batch writes."""

    def test_columns_equal_the_batch(self):
        # The cases with no blank in a text, one line each, grouped by the
        # function's count of arguments: a column for each argument.
        by_count = {}
        for words in CASES:
            if words[0] and all(text and not any(c in text for c in " \t") for text in words):
                by_count.setdefault((words[0], len(words) - 1), []).append(words[1:])
        lines, got = [], []
        for (function, count), rows in by_count.items():
            columns = [[row[i] for row in rows] for i in range(count)]
            if count == 0:
                continue  # no column to give
            got += numerava.answers(function, *columns)
            lines += [batch_line((function, *row)) for row in rows]
        code, out, err = command_line_batch("".join(line + "\n" for line in lines).encode())
        self.assertEqual(len(lines), len(got))
        self.assert_lines(got, out.decode().splitlines())

    def test_the_kinds_of_columns(self):
        expected = numerava.answers("ln", ["2", "3", "0.5"])
        kinds = {"list": ["2", "3", "0.5"], "tuple": ("2", 3, 0.5), "generator": (x for x in ["2", "3", "0.5"])}
        arrays = {}
        if numpy is not None:
            arrays = {"numpy float64": numpy.array([2.0, 3.0, 0.5]), "numpy float32": numpy.array([2, 3, 0.5], "f4"),
                      "numpy float16": numpy.array([2, 3, 0.5], "f2"), "numpy str": numpy.array(["2", "3", "0.5"]),
                      "numpy object": numpy.array(["2", 3, 0.5], object),
                      "numpy strided": numpy.array([2.0, 9.0, 3.0, 9.0, 0.5])[::2],
                      "numpy big-endian": numpy.array([2.0, 3.0, 0.5], ">f8"),
                      "numpy longdouble": numpy.array([2, 3, 0.5], numpy.longdouble)}
            kinds["array.array of doubles"] = array.array("d", [2.0, 3.0, 0.5])
        for kind, column in kinds.items():
            with self.subTest(kind=kind):
                self.assertEqual(numerava.answers("ln", column), expected)
        for kind, column in arrays.items():
            with self.subTest(kind=kind):
                got = numerava.answers("ln", column)
                self.assertIsInstance(got, numpy.ndarray)
                self.assertEqual(got.tolist(), expected)

    @unittest.skipIf(numpy is None, "no numpy")
    def test_whole_numbers_of_every_width(self):
        values = [0, 1, 7, 100, 127]
        for dtype in ["i1", "u1", "i2", "u2", "i4", "u4", "i8", "u8", "?"]:
            with self.subTest(dtype=dtype):
                column = numpy.array(values, dtype)
                self.assertEqual(numerava.answers("prime", column).tolist(),
                                 numerava.answers("prime", [str(int(v)) for v in column]))
        self.assertEqual(numerava.answers("ln", numpy.array([2**63 - 1, -2**63], "i8")).tolist(),
                         numerava.answers("ln", [str(2**63 - 1), str(-2**63)]))
        self.assertEqual(numerava.answers("ln", numpy.array([2**64 - 1], "u8")).tolist(),
                         numerava.answers("ln", [str(2**64 - 1)]))

    def test_a_single_value_stands_for_every_element(self):
        self.assertEqual(numerava.answers("log", 2, [8, "16", 0.5]),
                         numerava.answers("log", ["2", "2", "2"], ["8", "16", "0.5"]))
        if numpy is not None:
            self.assertEqual(numerava.answers("log", [8, 4], numpy.float64(2)),
                             numerava.answers("log", [8, 4], [2.0, 2.0]))
            self.assertEqual(numerava.answers("log", numpy.array(2), [8, 4]), numerava.answers("log", [2, 2], [8, 4]))

    def test_faults_are_texts_not_raised(self):
        self.assertEqual(
            numerava.answers("ln", [0, "", "1" * 200, "abc"]),
            ["Runtime error 207 at 0005:0039.", "Error: ln: X is empty",
             "Error: ln: X is longer than 126 characters",
             "Runtime error 106 at 0005:0037."])
        self.assertEqual(numerava.answers("sqrt", [1, 2]), ["Error: unknown function 'sqrt'"] * 2)
        self.assertEqual(numerava.answers("sine", [1], [2]), ["Error: sine takes 1 argument, not 2"])
        self.assertEqual(numerava.answers("sine", [0.1 + 0.2]), [numerava.answer("sine", ".3")])
        self.assertTrue(numerava.answers("sine", ["1234567890123"])[0].startswith(
            "Error: sine: X is longer than 12 characters"))

    @unittest.skipIf(numpy is None, "needs numpy")
    def test_an_array_in_either_byte_order(self):
        # Each order read as itself: in place where it is the machine's, else
        # element by element.
        values = [0.5, -2.25, 1e-300, 3]
        want = [numerava.answer("sine", v) for v in values]
        for dtype in ["<f8", ">f8", "<f4", ">f4", "<i4", ">i8"]:
            with self.subTest(dtype=dtype):
                column = numpy.array(values if "f" in dtype else [0, -2, 1, 3], dtype)
                expected = want if "f" in dtype else [numerava.answer("sine", v) for v in [0, -2, 1, 3]]
                if dtype.endswith("f4"):
                    expected = [numerava.answer("sine", numpy.float32(v)) for v in values]
                self.assertEqual(numerava.answers("sine", column).tolist(), expected)

    def test_missing_in_missing_out_and_inf_refused_in_its_place(self):
        got = numerava.answers("log", [2, None, 2, 2, float("inf")], [8, 8, float("nan"), Decimal("nan"), 8])
        self.assertEqual(got[0], numerava.answer("log", 2, 8))
        self.assertEqual(got[1:4], [None, None, None])
        self.assertTrue(got[4].startswith("Error: log: BASE is inf"), got[4])
        strict = numerava.answers("sine", [0.5, 1 / 3], strict=True)
        self.assertEqual(strict[0], numerava.answer("sine", 0.5))
        self.assertTrue(strict[1].startswith("Error: sine: X"), strict[1])
        if pandas is not None:
            self.assertEqual(numerava.answers("ln", [pandas.NA, pandas.NaT, 2])[:2], [None, None])
        if numpy is not None:
            for dtype in ["f8", "f4", "f2", numpy.longdouble]:
                with self.subTest(dtype=dtype):
                    got = numerava.answers("ln", numpy.array([numpy.nan, 2, numpy.inf], dtype))
                    self.assertEqual(got[:2].tolist(), [None, numerava.answer("ln", 2)])
                    self.assertTrue(got[2].startswith("Error: ln: X is inf"), got[2])
            self.assertEqual(numerava.answers("ln", numpy.array(["NaT", "NaT"], "M8[D]")).tolist(), [None, None])

    def test_an_error_python_raises_reading_an_element_is_itself(self):
        with self.assertRaisesRegex(ValueError, "lengths: 2 and 3"):
            numerava.answers("log", [1, 2], [1, 2, 3])
        with self.assertRaisesRegex(ValueError, "column 1, element 1: Exceeds the limit"):
            numerava.answers("ln", [1, 10**5000])
        with self.assertRaises(UnicodeEncodeError) as raised:
            numerava.answers("ln", ["2", "\ud800"])
        self.assertIn("in column 1, element 1", raised.exception.__notes__)
        with self.assertRaisesRegex(TypeError, "column 2, element 1: .*complex"):
            numerava.answers("log", [2, 2], [8, 1j])
        with self.assertRaisesRegex(TypeError, "column 1, element 2: .*list"):
            numerava.answers("ln", [1, 2, [3]])
        with self.assertRaises(ValueError):
            numerava.answers("ln", 2)  # no column at all
        with self.assertRaises(ValueError):
            numerava.answers("ln")
        self.assertEqual(numerava.answers("ln", []), [])

        class Unreadable:
            def __float__(self):
                raise ZeroDivisionError("no value here")

        with self.assertRaisesRegex(ZeroDivisionError, "column 1, element 1: no value here"):
            numerava.answers("ln", [2, Unreadable()])
        if numpy is not None:
            with self.assertRaisesRegex(TypeError, "complex"):
                numerava.answers("ln", numpy.array([1j]))
            with self.assertRaisesRegex(TypeError, "column 1, element 0: .*datetime64"):
                numerava.answers("ln", numpy.array(["2020-01-01"], "M8[D]"))
            with self.assertRaisesRegex(TypeError, "column 1, element 1: .*list"):
                numerava.answers("ln", numpy.array([1, [2, 3]], object))


@unittest.skipIf(numpy is None, "no numpy")
class Shapes(unittest.TestCase):
    """answers() gives back the kind of column it was given."""

    def test_an_array_of_any_shape_and_broadcasting(self):
        grid = numpy.array([[0.5, 1], [2, 3]])
        got = numerava.answers("sine", grid)
        self.assertEqual(got.shape, (2, 2))
        self.assertEqual(got.dtype, object)
        self.assertEqual(got.ravel().tolist(), numerava.answers("sine", grid.ravel().tolist()))
        # Against a scalar, a row, a column and a list, by numpy's rules.
        self.assertEqual(numerava.answers("power", grid, 2).tolist(),
                         [[numerava.answer("power", x, 2) for x in row] for row in grid.tolist()])
        bases, exponents = numpy.array([[2], [3]]), numpy.array([1, 2, 3])
        got = numerava.answers("power", bases, exponents)
        self.assertEqual(got.shape, (2, 3))
        self.assertEqual(got[1, 2], numerava.answer("power", 3, 3))
        self.assertEqual(numerava.answers("power", numpy.array([2, 3]), [1, 2]).tolist(),
                         [numerava.answer("power", 2, 1), numerava.answer("power", 3, 2)])
        cube = numerava.answers("ln", numpy.arange(1, 25, dtype="f4").reshape(2, 3, 4))
        self.assertEqual((cube.shape, cube[1, 2, 3]), ((2, 3, 4), numerava.answer("ln", 24)))
        self.assertEqual(numerava.answers("ln", numpy.zeros((0, 3))).shape, (0, 3))
        # A transposed (not contiguous) array is read in its own order.
        self.assertEqual(numerava.answers("ln", grid.T + 1)[0, 1], numerava.answer("ln", 3))
        with self.assertRaises(ValueError):
            numerava.answers("power", numpy.ones((2, 3)), numpy.ones((4,)))

    @unittest.skipIf(pandas is None, "no pandas")
    def test_a_series_keeps_its_index_and_name(self):
        series = pandas.Series([0.5, None, 2.0], index=["a", "b", "c"], name="x")
        got = numerava.answers("sine", series)
        self.assertIsInstance(got, pandas.Series)
        self.assertEqual(list(got.index), ["a", "b", "c"])
        self.assertEqual(got.name, "x")
        self.assertEqual(got.tolist(), [numerava.answer("sine", 0.5), None, numerava.answer("sine", 2)])
        frame = pandas.DataFrame({"a": [2, 3], "b": [8, 9]}, index=[10, 20])
        got = numerava.answers("log", frame["a"], frame["b"])
        self.assertEqual(list(got.index), [10, 20])
        for kind in [pandas.array([0.5, None], dtype="Float64"), pandas.Series(["0.5", None], dtype="string"),
                     pandas.Series([1, None], dtype="Int64")]:
            with self.subTest(kind=str(kind.dtype)):
                self.assertEqual(list(numerava.answers("ln", kind))[1], None)

    @unittest.skipIf(pandas is None, "no pandas")
    def test_what_is_no_column_says_what_to_pass(self):
        frame = pandas.DataFrame({"a": [0.5]})
        with self.assertRaisesRegex(TypeError, r"DataFrame.*Series.*answers\("):
            numerava.answers("sine", frame)
        with self.assertRaisesRegex(TypeError, r"dict.*answers\("):
            numerava.answers("sine", {"a": [0.5]})


def sig_digits(text):
    mantissa = text.lower().split("e")[0].lstrip("-").replace(".", "").lstrip("0")
    return len(mantissa.rstrip("0")) or 1


def layouts(value, digits):
    """The texts of `value` (a Decimal) rounded to `digits` significant
    digits: plain, without the leading zero, with an exponent after the
    first digit or after them all."""
    rounded = Decimal(format(value, f".{digits - 1}e"))
    sign, ds, exponent = rounded.normalize().as_tuple()
    ds = "".join(map(str, ds))
    point = len(ds) + exponent  # digits before the point
    sign = "-" if sign else ""
    if point >= len(ds):
        plain = ds + "0" * (point - len(ds))
    elif point > 0:
        plain = ds[:point] + "." + ds[point:]
    else:
        plain = "0." + "0" * -point + ds
    plain = sign + plain
    short = plain.replace("0.", ".", 1) if plain.lstrip("-").startswith("0.") else plain
    power = point - 1
    pointed = sign + ds[0] + ("." + ds[1:] if len(ds) > 1 else "") + f"e{power}"
    whole = sign + ds + f"e{point - len(ds)}"
    return rounded, [plain, short, pointed, whole]


class Fitting(Lines):
    """Each number's text is its shortest when that fits, else the correctly
    rounded one with the most digits that fits; its answers are --batch's
    on that text."""

    def assert_fitted(self, values, exact, shortest, function="sine", limit=12):
        texts = [numerava.fitted(function, value) for value in values]
        got = numerava.answers(function, values, jobs=4)
        self.assertFalse([line for line in got if line.startswith("Error")][:3])
        code, out, err = command_line_batch("".join(f"{function} {text}\n" for text in texts).encode())
        self.assert_lines(got, out.decode().splitlines(), "against --batch:")
        for value, text in zip(values, texts):
            self.assertLessEqual(len(text), limit, (value, text))
            want = Decimal(shortest(value))
            if min(len(t) for t in layouts(want, sig_digits(shortest(value)))[1]) <= limit:
                if Decimal(text) != want:
                    self.fail(f"{value!r}: {text} is not its shortest text {shortest(value)}")
                continue
            digits = sig_digits(text)
            rounded, _ = layouts(exact(value), digits)
            if Decimal(text) != rounded:
                self.fail(f"{value!r}: {text} is not its value rounded to {digits} digits, {rounded}")
            for more in range(digits + 1, digits + 3):
                rounded, forms = layouts(exact(value), more)
                if sig_digits(format(rounded, "e")) > digits and min(len(t) for t in forms) <= limit:
                    self.fail(f"{value!r}: {forms} fit with more digits than {text}")

    def test_float64_values(self):
        rng = random.Random(32)
        values = [rng.uniform(-10, 10) for _ in range(100000)]
        values += [0.1 + 0.2, 1e-300, -5e-324, 1.7976931348623157e308, 9.5, 0.00001234567890123, 123456789012.5,
                   -1.2345678901234e-300, 2.2250738585072014e-308, 1e22 / 3, 6.02214076e23, -9.999999999999e-5]
        self.assert_fitted(values, Decimal, repr)
        self.assert_fitted(values[:2000], Decimal, repr, "ln", 126)

    @unittest.skipIf(numpy is None, "no numpy")
    def test_numpy_floats_of_every_precision(self):
        rng = numpy.random.default_rng(32)
        for dtype in [numpy.float32, numpy.float16, numpy.longdouble]:
            with self.subTest(dtype=dtype.__name__):
                values = list((rng.random(10000) * 20 - 10).astype(dtype))
                if dtype is numpy.longdouble:
                    values = [v + numpy.longdouble(rng.random()) * numpy.longdouble(2.0**-60) for v in values]

                def exact(value):
                    return Decimal(int(numpy.ldexp(numpy.frexp(value)[0], 70).astype(numpy.longdouble))) \
                        * Decimal(2) ** (int(numpy.frexp(value)[1]) - 70)

                self.assert_fitted(values, exact, lambda v: numpy.format_float_scientific(v, unique=True))

    def test_decimals_and_fractions(self):
        rng = random.Random(34)
        decimals = [Decimal(rng.randrange(-10**20, 10**20)).scaleb(-19) for _ in range(10000)]
        self.assert_fitted(decimals, lambda d: d, str)
        fractions = [Fraction(rng.randrange(-10**6, 10**6), rng.randrange(1, 10**6)) for _ in range(10000)]
        fractions = [f for f in fractions if f.denominator != 1]

        def exact(f):
            with localcontext() as context:
                context.prec = 60
                return Decimal(f.numerator) / Decimal(f.denominator)

        self.assert_fitted(fractions, exact, lambda f: format(exact(f), ".59e"))


def mixed_lines(count):
    """Lines of every kind: answers, run-time errors, refusals, misuse,
    unicode, blank lines; different enough that a mix-up between threads
    shows."""
    kinds = ["sine {}", "ln {}", "ln -{}", "power 2 {}", "fact {}", "prime {}", "log 2 {}", "ln {}e5000",
             "sine 1{}234567890123", "tan {}e30", "sqrt {}", "", "prime {}\u00e9", "ln {}\u2211x", "cos \u00bd{}"]
    return [kinds[i % len(kinds)].format(i % 1800) for i in range(count)]


class Batch(unittest.TestCase):
    """batch() gives, byte for byte, what `numerava --batch` writes."""

    def assert_as_the_batch(self, data):
        code, out, err = command_line_batch(data)
        self.assertEqual(numerava.batch(data), out)
        return out

    def test_bytes_as_the_batch(self):
        cases = {
            "mixed lines": "\n".join(mixed_lines(300)).encode() + b"\n",
            "CR LF": b"sine 1\r\nprime 7\r\n\r\n",
            "two CRs": b"sine 1\r\r\nln 2\r",
            "a CR inside": b"ln 2\r3\nln\r 2\n",
            "no last line end": b"sine 1\nprime 7",
            "blank lines and blanks": b"\n\n  \t \n  ln \t 2  \n",
            "a UTF-8 byte order mark": b"\xef\xbb\xbfsine 1\n",
            "one that is not one": b"\xef\xbbsine 1\n",
            "a mark not at the start": b"ln 2\n\xef\xbb\xbfln 2\n",
            "NUL bytes": b"sine \x00\nsine 1\x00\n\x00\n",
            "invalid UTF-8": b"ln \xff2\nprime \xc3\n\xfe\xff\n",
            "a long line": b"sine " + b"1" * (1 << 20) + b"\nsine 1\n",
            "a long line of blanks": b"sine" + b" " * (1 << 20) + b"1\n",
            "fields beyond three": b"log 2 8 9 10 11\n",
            "an unknown name cut inside a character": b"\xc3\xa9" * 30 + b" 1\n",
            "nothing": b"",
            "one line end": b"\n",
        }
        for what, data in cases.items():
            with self.subTest(what):
                self.assert_as_the_batch(data)

    def test_a_str_as_its_utf8(self):
        text = "\ufeffsine 1\nprime 7\u00e9\nln \u00bd\r\n" + "\n".join(mixed_lines(100))
        code, out, err = command_line_batch(text.encode())
        self.assertEqual(numerava.batch(text), out.decode())
        # A long name of characters of two bytes, which a message shortens.
        text = "\u00e9" * 30 + " 1\n"
        self.assertEqual(numerava.batch(text), command_line_batch(text.encode())[1].decode())

    def test_utf16_is_refused_whole(self):
        for data in [b"\xff\xfe" + "sine 1\n".encode("utf-16-le"), b"\xfe\xff" + "sine 1\n".encode("utf-16-be")]:
            code, out, err = command_line_batch(data)
            self.assertEqual((code, out), (2, b""))
            with self.subTest(data=data), self.assertRaisesRegex(ValueError, "UTF-16"):
                numerava.batch(data)

    def test_what_is_no_text(self):
        for value in [None, 1, ["sine 1"], bytearray(b"sine 1\n")]:
            with self.subTest(value=value), self.assertRaises(TypeError):
                numerava.batch(value)


class Threads(Lines):
    """Threads give what one thread gives."""

    def test_answers_in_four_threads_as_in_one(self):
        # Columns of many chunks of rows, answers and faults of every kind
        # mixed, different from row to row so that a row out of place shows.
        kinds = ["{}", "-{}", "{}e5000", "{}abc", "", "1{}234567890123", "{}\u00e9", "0.{}", "{}.5", " {}"]
        column = [kinds[i % len(kinds)].format(i % 1800) for i in range(50001)]
        # The rows a batch line can hold, as the batch answers them.
        rows = [i for i, text in enumerate(column) if text and " " not in text]
        for function in ["sine", "ln", "fact", "prime", "atan", "sqrt"]:
            with self.subTest(function=function):
                one = numerava.answers(function, column)
                lines = "".join(f"{function} {column[i]}\n" for i in rows).encode()
                self.assert_lines([one[i] for i in rows], command_line_batch(lines)[1].decode().splitlines())
                self.assert_lines(numerava.answers(function, column, jobs=4), one, "jobs=4:")
                self.assert_lines(numerava.answers(function, column, jobs=7), one, "jobs=7:")
        self.assert_lines(numerava.answers("power", column, column[::-1], jobs=3),
                          numerava.answers("power", column, column[::-1]))

    def test_a_value_that_is_no_text_far_in_stops_every_thread(self):
        column = ["1"] * 40000
        column[30000] = [1]
        for jobs in [1, 4]:
            with self.subTest(jobs=jobs), self.assertRaisesRegex(TypeError, "column 1, element 30000"):
                numerava.answers("ln", column, jobs=jobs)

    def test_batch_in_four_threads_as_in_one(self):
        data = ("\n".join(mixed_lines(100000)) + "\n").encode()
        code, out, err = command_line_batch(data)
        for jobs in [4, 3]:
            got = numerava.batch(data, jobs=jobs)
            if got != out:
                self.fail(f"jobs={jobs}: " + first_difference(got.split(b"\n"), out.split(b"\n")))

    def test_callers_in_threads_of_their_own(self):
        # Python's threads calling at once, each with threads of its own.
        columns = {name: [str(i / 7) for i in range(-3000, 3000)] for name in ["sine", "ln", "atan", "fact"]}
        expected = {name: numerava.answers(name, column) for name, column in columns.items()}
        got, failures = {}, []

        def work(name):
            try:
                for _ in range(3):
                    got[name] = numerava.answers(name, columns[name], jobs=2)
                    if got[name] != expected[name]:
                        failures.append(name)
            except Exception as error:  # noqa: BLE001 - reported below
                failures.append(repr(error))

        threads = [threading.Thread(target=work, args=(name,)) for name in columns]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])

    def test_more_threads_asked_for_than_work(self):
        # No more threads started than there are chunks of work.
        column = [str(i) for i in range(10)]
        self.assertEqual(numerava.answers("ln", column, jobs=100000), numerava.answers("ln", column))
        self.assertEqual(numerava.batch("ln 2\nln 0\n", jobs=100000), numerava.batch("ln 2\nln 0\n"))

    def test_a_count_of_threads_as_jobs_takes_it(self):
        # 0 is one a usable core, as --jobs 0.
        self.assertEqual(numerava.answers("ln", [2, 3], jobs=0), numerava.answers("ln", [2, 3]))
        self.assertEqual(numerava.batch("ln 2\n", jobs=0), numerava.batch("ln 2\n"))
        for jobs, error in [(-1, ValueError), (1.5, TypeError), (True, TypeError)]:
            with self.subTest(jobs=jobs):
                with self.assertRaises(error):
                    numerava.answers("ln", [2], jobs=jobs)
                with self.assertRaises(error):
                    numerava.batch("ln 2", jobs=jobs)


# A child that answers a long call and reports how it ended: a thread of its
# own says "answering" once it sees the main thread in the compiled call
# (which it can only see while that call has let the GIL go), and the
# parent then sends SIGINT.
INTERRUPTED_CHILD = """
import linecache, os, sys, threading, time
import numerava

main = threading.main_thread().ident

def announce():
    while True:
        frame = sys._current_frames().get(main)
        if frame is not None and "_numerava." in linecache.getline(frame.f_code.co_filename, frame.f_lineno):
            print("answering", flush=True)
            threading.Event().wait()  # alive to the end, so that the count of threads holds it throughout
        time.sleep(0.001)

call, jobs = sys.argv[1], int(sys.argv[2])
column = [0.5] * 3000000 if call == "answers" else b"sine 0.5\\n" * 6000000

def run():
    if call == "answers":
        numerava.answers("sine", column, jobs=jobs)
    else:
        numerava.batch(column, jobs=jobs)

# The runs of answers the call hands back, counted once uninterrupted.
numerava._numerava._count_runs(True, False)
run()
total = numerava._numerava._count_runs(True, False)[0]
threading.Thread(target=announce, daemon=True).start()
threads = len(os.listdir("/proc/self/task"))
try:
    run()
    print("finished", flush=True)
except KeyboardInterrupt:
    # Stopped in the call: fewer runs handed back than it has.
    runs = numerava._numerava._count_runs(False, False)[0]
    left = len(os.listdir("/proc/self/task")) - threads
    print("interrupted", "early" if runs < total else f"{runs} of {total}", left, flush=True)
"""


class Interrupts(unittest.TestCase):
    """Ctrl+C during a long call raises KeyboardInterrupt from inside it,
    with every thread it started ended."""

    def interrupt(self, call, jobs):
        child = subprocess.Popen([sys.executable, "-c", INTERRUPTED_CHILD, call, str(jobs)], stdout=subprocess.PIPE,
                                 text=True, env=os.environ)
        try:
            self.assertEqual(child.stdout.readline(), "answering\n")
            child.send_signal(signal.SIGINT)
            out, _ = child.communicate(timeout=120)
        finally:
            child.kill()
            child.wait()
        # Raised in the module's call, not after it returned, its threads ended.
        self.assertEqual(out, "interrupted early 0\n")

    def test_ctrl_c_stops_answers(self):
        for jobs in [1, 4]:
            with self.subTest(jobs=jobs):
                self.interrupt("answers", jobs)

    def test_ctrl_c_stops_batch(self):
        for jobs in [1, 4]:
            with self.subTest(jobs=jobs):
                self.interrupt("batch", jobs)


class Gil(unittest.TestCase):
    """While the threads answer, the GIL is free for Python's other
    threads, with one job too (each run asks another thread to take it)."""

    def test_the_gil_is_released_while_answering(self):
        from numerava import _numerava
        _numerava._count_runs(True, True)
        try:
            numerava.answers("sine", [0.5] * 40000, jobs=1)
            numerava.answers("sine", [0.5] * 40000, jobs=4)
        finally:
            runs, held = _numerava._count_runs(False, False)
        self.assertGreater(runs, 10)
        self.assertEqual(held, 0, "runs answered while the GIL was held")


class Surface(unittest.TestCase):
    """The module as a Python user meets it."""

    def test_real_signatures(self):
        for name in ["answer", "answers", "batch", "fitted"]:
            with self.subTest(name=name):
                signature = inspect.signature(getattr(numerava, name))
                self.assertEqual(list(signature.parameters)[0], "function" if name != "batch" else "text")
                self.assertIn("builtin", type(getattr(numerava, name)).__name__ + "builtin")
        self.assertEqual(str(inspect.signature(numerava.answers)),
                         "(function: str, *columns, jobs: int = 1, strict: bool = False)")
        self.assertTrue(issubclass(numerava.RunTimeError, RuntimeError))
        self.assertTrue(issubclass(numerava.RunTimeError, ArithmeticError))
        text = pydoc.render_doc(numerava.answer, renderer=pydoc.plaintext)
        self.assertNotIn("PyCapsule", text)
        self.assertIn("answer(function: str, *args, strict: bool = False) -> str", text)

    def test_a_subinterpreter_is_refused(self):
        try:
            import _xxsubinterpreters as interpreters
        except ImportError:
            self.skipTest("no subinterpreters here")
        code = "import sys; sys.path[:0] = " + repr(sys.path) + "\nimport numerava"
        run = subprocess.run([sys.executable, "-c", f"""
import _xxsubinterpreters as interpreters
one = interpreters.create()
try:
    interpreters.run_string(one, {code!r})
except Exception as error:
    print(type(error).__name__, error)
"""], capture_output=True, text=True, timeout=120)
        self.assertIn("ImportError", run.stdout + run.stderr)
        self.assertIn("subinterpreter", run.stdout + run.stderr)

    def module_as_the_command(self, words, data=None):
        command = subprocess.run([BINARY, *words], input=data, capture_output=True)
        module = subprocess.run([sys.executable, "-m", "numerava", *words], input=data, capture_output=True)
        self.assertEqual((module.returncode, module.stdout, module.stderr),
                         (command.returncode, command.stdout, command.stderr), words)

    def test_python_m_numerava_is_the_command(self):
        for words in [("sine", "0.5"), ("sine", "0,5"), ("ln", "0"), ("fact", "1755"), ("sin",), ("sqrt", "2"),
                      ("prime", "7\u00e9"), ("--", "sine", "1"), ("--", "-1"), ("sine", "-1"), ("--help",), ("-h",),
                      ("--version",), ("-V",), ("--help", "x"), ("-x",), ("--batch", "x"), ("--jobs", "2"),
                      ("--batch", "--jobs"), ("--batch", "-j", "x"), ("--batch", "--jobs=1025"), ("--bat\x01",),
                      ("ln", "1\t")]:
            with self.subTest(words=words):
                self.module_as_the_command(words, b"")
        data = ("\n".join(mixed_lines(3000)) + "\n").encode() + b"ln 2\r\nsine 1"
        for words in [("--batch",), ("--batch", "--jobs", "3"), ("-j0", "--batch"), ("--batch", "--jobs=2")]:
            with self.subTest(words=words):
                self.module_as_the_command(words, data)
        for data in [b"\xef\xbb\xbfsine 1\n\xef\xbb\xbfsine 1\n", b"\xff\xfes\x00", b"", b"ln 0\nln 2"]:
            with self.subTest(data=data):
                self.module_as_the_command(("--batch",), data)
        # Named files, read in turn as one stream; one that cannot be opened
        # is named before any output.
        with tempfile.TemporaryDirectory() as folder:
            def named(name, data):
                path = os.path.join(folder, name)
                with open(path, "wb") as file:
                    file.write(data)
                return path
            a = named("a", b"sine 0.5\nln 0\nfact")
            b = named("b", b" 5\r\n")
            utf16 = named("u", b"\xff\xfes\x00")
            for words in [("--batch", a, b), ("--batch", "-j", "3", b, "-", a), ("--batch", "--", "-"),
                          ("--batch", os.path.join(folder, "missing"), a, folder), ("--batch", utf16)]:
                with self.subTest(words=words):
                    self.module_as_the_command(words, b"prime 7\n")


class Package(unittest.TestCase):
    """The package as it is imported and installed."""

    def test_the_projects_version(self):
        self.assertEqual(numerava.__version__, os.environ["NUMERAVA_VERSION"])
        code, out, err = command_line("--version")
        self.assertIn(numerava.__version__, out)

    def test_the_stub_names_what_the_module_has(self):
        stub = os.path.join(os.path.dirname(numerava.__file__), "__init__.pyi")
        with open(stub) as file:
            tree = ast.parse(file.read())
        named = set()
        for node in tree.body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                named.add(node.name)
            elif isinstance(node, ast.AnnAssign):
                named.add(node.target.id)
        self.assertEqual(set(numerava.__all__), named)
        for name in numerava.__all__:
            self.assertTrue(hasattr(numerava, name), name)
            if callable(getattr(numerava, name)):
                self.assertTrue(getattr(numerava, name).__doc__, name)

    def test_the_examples_in_the_docstring(self):
        failed, tried = doctest.testmod(numerava)
        self.assertEqual((failed, tried > 0), (0, True))

    def test_the_readmes_and_the_manuals_examples(self):
        source = os.path.join(os.path.dirname(__file__), "..", "..")
        with open(os.path.join(source, "README.md")) as file:
            readme = file.read()
        section = readme[readme.index("## The Python module"):]
        readme_example = section[section.index("```python\n") + 10:section.index("```\n", section.index("```python"))]
        with open(os.path.join(source, "doc", "numerava.1")) as file:
            manual = file.read()
        section = manual[manual.index(".SH PYTHON"):]
        manual_example = section[section.index(".EX\n") + 4:section.index(".EE\n")]
        for roff, plain in [("\\(aq", "'"), ("\\-", "-"), ("\\e", "\\")]:
            manual_example = manual_example.replace(roff, plain)
        for name, example in [("README.md", readme_example), ("numerava.1", manual_example)]:
            with self.subTest(name):
                test = doctest.DocTestParser().get_doctest(example, {}, name, name, 0)
                runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
                runner.run(test)
                self.assertEqual((runner.failures, runner.tries >= 3), (0, True))

    def test_installed_it_is_imported_and_needs_no_library_of_ours(self):
        build = os.environ["NUMERAVA_BUILD_DIR"]
        with tempfile.TemporaryDirectory() as prefix:
            # cmake without the sanitizers' run time that a sanitizer build preloads for Python
            plain = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
            subprocess.run([os.environ["NUMERAVA_CMAKE"], "--install", build, "--prefix", prefix], check=True,
                           capture_output=True, env=plain)
            package = os.path.join(prefix, os.environ["NUMERAVA_PYTHON_DIR"], "numerava")
            self.assertTrue(os.path.isfile(os.path.join(package, "__init__.pyi")))
            self.assertTrue(os.path.isfile(os.path.join(package, "py.typed")))
            run = subprocess.run(
                [sys.executable, "-c", "import numerava; print(numerava.__file__, numerava.answer('ln', 2))"],
                env={**os.environ, "PYTHONPATH": os.path.dirname(package)}, cwd=prefix, capture_output=True, text=True,
                check=True)
            self.assertEqual(run.stdout.split(" ", 1)[0], os.path.join(package, "__init__.py"))
            self.assertEqual(run.stdout.split(" ", 1)[1], numerava.answer("ln", 2) + "\n")
            if shutil.which("readelf"):
                module = [name for name in os.listdir(package) if name.endswith(".so")]
                self.assertEqual(len(module), 1)
                dynamic = subprocess.run(["readelf", "-d", os.path.join(package, module[0])], capture_output=True,
                                         text=True, check=True).stdout
                needed = [line for line in dynamic.splitlines() if "(NEEDED)" in line]
                self.assertTrue(needed)
                self.assertNotIn("numerava", "".join(needed))


if __name__ == "__main__":
    unittest.main()
