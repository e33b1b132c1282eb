"""The Python module against the command-line program it stands for: every
answer, error and refusal the same as `numerava FUNCTION ARG...` gives, the
columns' answers and the block of batch text the same as `numerava --batch`,
threads the same as one."""

import array
import ast
import doctest
import os
import pickle
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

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

    def test_numbers_are_the_texts_python_writes(self):
        # An int in decimal, a float as its repr: the answers of those texts.
        cases = [
            ("sine", 0.5, "0.5"), ("ln", 2, "2"), ("ln", 10**100, "1" + "0" * 100), ("sine", -1, "-1"),
            ("ln", 0.1 + 0.2, "0.30000000000000004"), ("ln", 1e-300, "1e-300"), ("ln", 1e16, "1e+16"),
            ("ln", 123456789012345.0, "123456789012345.0"), ("sine", -0.0, "-0.0"), ("fact", 5, "5"),
            ("prime", 7, "7"), ("prime", 7.0, "7.0"), ("sine", True, "1"),
        ]
        for function, value, text in cases:
            with self.subTest(value=value):
                self.assertEqual(repr(value) if isinstance(value, float) else str(int(value)), text)
                self.assertEqual(numerava.answer(function, value), numerava.answer(function, text))
        self.assertEqual(numerava.answer("power", 2, 0.5), numerava.answer("power", "2", "0.5"))

    @unittest.skipIf(numpy is None, "no numpy")
    def test_numpy_scalars_as_their_python_numbers(self):
        for value in [numpy.float64(0.1), numpy.float32(0.1), numpy.float16(0.1), numpy.int64(7),
                      numpy.uint8(200), numpy.longdouble(0.1)]:
            with self.subTest(value=repr(value)):
                python = float(value) if isinstance(value, numpy.floating) else int(value)
                self.assertEqual(numerava.answer("ln", value), numerava.answer("ln", python))
                self.assertEqual(numerava.answer("ln", value), numerava.answer("ln", repr(python)))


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

    def test_a_float_too_long_for_its_prompt_says_what_fits(self):
        for function, value, args in [("sine", 0.1 + 0.2, ()), ("cosine", 1 / 3, ()), ("log", 2 / 3, (8,)),
                                      ("tangent", -1.2345678901234e-300, ())]:
            with self.subTest(value=value):
                with self.assertRaises(ValueError) as raised:
                    numerava.answer(function, value, *args)
                message = str(raised.exception)
                self.assertIn("longer than the 12 characters", message)
                self.assertIn(repr(value), message)
                shorter = message.split("; try ")[1]
                self.assertLessEqual(len(shorter), 12)
                self.assertAlmostEqual(float(shorter), value, delta=abs(value) * 1e-4)
                numerava.answer(function, shorter, *args)  # taken

    def test_values_that_have_no_text(self):
        for value in [float("inf"), float("-inf"), float("nan")]:
            with self.subTest(value=value), self.assertRaises(ValueError):
                numerava.answer("ln", value)
        for value in [b"2", None, 1j, [2]]:
            with self.subTest(value=value), self.assertRaises(TypeError):
                numerava.answer("ln", value)
        with self.assertRaises(TypeError):
            numerava.answer(b"ln", "2")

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
                self.assertNotIsInstance(error, RuntimeError)
                self.assertEqual(error.number, code)
                # The message is the error's line of stderr (for 106 a
                # line naming the text follows it there).
                line = err.split("\n")[0]
                self.assertEqual(str(error), line)
                self.assertEqual(error.message, line)
                self.assertEqual(f"Runtime error {error.number} at {error.place}.", line)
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


def batch_line(words):
    return " ".join(words)


def too_long_alike(lines):
    """A text too long is refused with the library's hint, which the batch's
    line leaves out: each such refusal as its function's name alone."""
    return [line.split(":")[0] + ": too long" if " is longer than " in line else line for line in lines]


class Answers(unittest.TestCase):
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
        self.assertEqual(too_long_alike(out.decode().splitlines()), too_long_alike(got))

    def test_the_kinds_of_columns(self):
        expected = numerava.answers("ln", ["2", "3", "0.5"])
        kinds = {"list": ["2", "3", "0.5"], "tuple": ("2", 3, 0.5), "generator": (x for x in ["2", "3", "0.5"])}
        if numpy is not None:
            kinds.update(
                {"numpy float64": numpy.array([2.0, 3.0, 0.5]), "numpy float32": numpy.array([2, 3, 0.5], "f4"),
                 "numpy str": numpy.array(["2", "3", "0.5"]), "numpy object": numpy.array(["2", 3, 0.5], object),
                 "numpy strided": numpy.array([2.0, 9.0, 3.0, 9.0, 0.5])[::2]})
            kinds["array.array of doubles"] = array.array("d", [2.0, 3.0, 0.5])
        if pandas is not None:
            # By position, whatever the index.
            kinds["pandas Series"] = pandas.Series([2.0, 3.0, 0.5], index=[9, 1, 5])
            kinds["pandas str Series"] = pandas.Series(["2", "3", "0.5"], index=[2, 1, 0])
        for kind, column in kinds.items():
            with self.subTest(kind=kind):
                self.assertEqual(numerava.answers("ln", column), expected)

    @unittest.skipIf(numpy is None, "no numpy")
    def test_whole_numbers_of_every_width(self):
        values = [0, 1, 7, 100, 127]
        for dtype in ["i1", "u1", "i2", "u2", "i4", "u4", "i8", "u8"]:
            with self.subTest(dtype=dtype):
                self.assertEqual(numerava.answers("prime", numpy.array(values, dtype)),
                                 numerava.answers("prime", [str(v) for v in values]))
        self.assertEqual(numerava.answers("ln", numpy.array([2**63 - 1, -2**63], "i8")),
                         numerava.answers("ln", [str(2**63 - 1), str(-2**63)]))
        self.assertEqual(numerava.answers("ln", numpy.array([2**64 - 1], "u8")),
                         numerava.answers("ln", [str(2**64 - 1)]))

    @unittest.skipIf(numpy is None, "no numpy")
    def test_floats_of_an_array_as_python_writes_them(self):
        values = [0.1, 1 / 3, 1e-310, 5e-324, 1e22, 1.7976931348623157e308, -0.0, 2.5e-5, 123456.789]
        self.assertEqual(numerava.answers("ln", numpy.array(values)), numerava.answers("ln", [repr(v) for v in values]))
        single = numpy.array(values[:3] + [0.1], "f4")
        self.assertEqual(numerava.answers("ln", single), numerava.answers("ln", [repr(float(v)) for v in single]))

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
             "Error: ln: '" + "1" * 40 + "...' is longer than the 126 characters the prompt keeps; try " + "1" * 60 + "e140",
             "Runtime error 106 at 0005:0037."])
        self.assertEqual(numerava.answers("sqrt", [1, 2]), ["Error: unknown function 'sqrt'"] * 2)
        self.assertEqual(numerava.answers("sine", [1], [2]), ["Error: sine takes 1 argument, not 2"])
        self.assertEqual(numerava.answers("sine", [0.1 + 0.2]),
                         ["Error: sine: '0.30000000000000004' is longer than the 12 characters the prompt keeps; try 0.3"])

    def test_columns_that_cannot_be_answered(self):
        with self.assertRaisesRegex(ValueError, "lengths: 2 and 3"):
            numerava.answers("log", [1, 2], [1, 2, 3])
        with self.assertRaisesRegex(ValueError, "column 2, element 1: nan"):
            numerava.answers("log", [1, 2], [1, float("nan")])
        with self.assertRaisesRegex(TypeError, "column 1, element 2: .*NoneType"):
            numerava.answers("ln", [1, 2, None])
        with self.assertRaises(ValueError):
            numerava.answers("ln", 2)  # no column at all
        with self.assertRaises(ValueError):
            numerava.answers("ln")
        if numpy is not None:
            with self.assertRaisesRegex(ValueError, "column 1, element 1: inf"):
                numerava.answers("ln", numpy.array([1.0, numpy.inf]))
            with self.assertRaisesRegex(ValueError, "column 1, element 0: nan"):
                numerava.answers("ln", numpy.array([numpy.nan], "f4"))
        self.assertEqual(numerava.answers("ln", []), [])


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


class Threads(unittest.TestCase):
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
                self.assertEqual(too_long_alike([one[i] for i in rows]),
                                 too_long_alike(command_line_batch(lines)[1].decode().splitlines()))
                self.assertEqual(numerava.answers(function, column, jobs=4), one)
                self.assertEqual(numerava.answers(function, column, jobs=7), one)
        self.assertEqual(numerava.answers("power", column, column[::-1], jobs=3),
                         numerava.answers("power", column, column[::-1]))

    def test_a_value_that_is_no_text_far_in_stops_every_thread(self):
        column = ["1"] * 40000
        column[30000] = None
        for jobs in [1, 4]:
            with self.subTest(jobs=jobs), self.assertRaisesRegex(TypeError, "column 1, element 30000"):
                numerava.answers("ln", column, jobs=jobs)

    def test_batch_in_four_threads_as_in_one(self):
        data = ("\n".join(mixed_lines(100000)) + "\n").encode()
        code, out, err = command_line_batch(data)
        self.assertEqual(numerava.batch(data, jobs=4), out)
        self.assertEqual(numerava.batch(data, jobs=3), out)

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

    def test_a_count_of_threads_is_at_least_one(self):
        for jobs in [0, -1]:
            with self.subTest(jobs=jobs):
                with self.assertRaises(ValueError):
                    numerava.answers("ln", [2], jobs=jobs)
                with self.assertRaises(ValueError):
                    numerava.batch("ln 2", jobs=jobs)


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
