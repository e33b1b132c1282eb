// The compiled part of the Python module: the C library's calls, with
// Python's values made the texts the command line would be given, many
// answers at once without the GIL, and the answers made Python's again.
// The Python side (numerava/__init__.py) holds the run-time error's class.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "library/answer_columns.h"
#include "library/numerava.h"

namespace py = pybind11;

namespace {

// ---------------------------------------------------------------------------
// The library's calls, with room for whatever they write
// ---------------------------------------------------------------------------

// What a call gave: the exit code of the command line and its line.
struct Reply {
  int code;
  std::string text;
};

// A buffer of NUMERAVA_LINE_SIZE holds every line; -1 is then the library
// finding no memory.
template <typename Call>
Reply Ask(Call call) {
  std::array<char, NUMERAVA_LINE_SIZE> out;
  int code = call(out.data(), out.size());
  if (code == -1) throw std::bad_alloc();
  return {code, out.data()};
}

Reply AnswerOf(const char* function, const char* const* args, size_t count) {
  return Ask([&](char* out, size_t size) { return numerava_answer(function, args, count, out, size); });
}

Reply LineAnswer(std::string_view line) {
  return Ask([&](char* out, size_t size) { return numerava_answer_line(line.data(), line.size(), out, size); });
}

py::str Text(std::string_view bytes) {
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// ---------------------------------------------------------------------------
// Python's values as typed texts
// ---------------------------------------------------------------------------

// What a value became, for the message of a refusal.
enum class From : unsigned char { Text, Integer, Float };

// A float as repr writes it, which reads back as the same float.
std::string FloatText(double value) {
  if (!std::isfinite(value)) {
    throw py::value_error(std::string(std::isnan(value) ? "nan" : "inf") +
                          " has no text the calculator reads; pass a finite number");
  }
  char* text = PyOS_double_to_string(value, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
  if (text == nullptr) throw py::error_already_set();
  std::string kept(text);
  PyMem_Free(text);
  return kept;
}

// The text the command line would be given for a str, an int or a float
// (numpy's scalars among them), appended to `out` with its NUL. A NUL in a
// str, which no command line can hold, stands as another control character
// so that it is refused as one, as the batch refuses it.
From AppendText(PyObject* value, std::string& out) {
  From from;
  std::string_view text;
  std::string made;
  if (PyUnicode_Check(value)) {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(value, &size);
    if (bytes == nullptr) throw py::error_already_set();
    text = {bytes, static_cast<size_t>(size)};
    from = From::Text;
  } else if (PyIndex_Check(value)) {
    py::object whole = py::reinterpret_steal<py::object>(PyNumber_Index(value));
    if (!whole) throw py::error_already_set();
    made = py::str(whole);
    text = made;
    from = From::Integer;
  } else if (PyFloat_Check(value) || (Py_TYPE(value)->tp_as_number && Py_TYPE(value)->tp_as_number->nb_float)) {
    double number = PyFloat_AsDouble(value);
    if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    made = FloatText(number);
    text = made;
    from = From::Float;
  } else {
    throw py::type_error(std::string("an argument is a str, an int or a float, not ") + Py_TYPE(value)->tp_name);
  }
  size_t start = out.size();
  out.append(text);
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\0', '\x01');
  out.push_back('\0');
  return from;
}

std::string FunctionName(const py::handle& function) {
  if (!PyUnicode_Check(function.ptr())) {
    throw py::type_error(std::string("the function is named by a str, not ") + Py_TYPE(function.ptr())->tp_name);
  }
  std::string name;
  AppendText(function.ptr(), name);
  name.pop_back();
  return name;
}

// ---------------------------------------------------------------------------
// One answer
// ---------------------------------------------------------------------------

// "Runtime error 207 at 0005:0039." -> "0005:0039"
std::string PlaceOf(std::string_view message) {
  size_t at = message.rfind(" at ");
  if (at == std::string_view::npos) return "";
  std::string_view place = message.substr(at + 4);
  if (!place.empty() && place.back() == '.') place.remove_suffix(1);
  return std::string(place);
}

// The limit a "... is longer than N characters" refusal names, or 0.
size_t LimitIn(std::string_view reason) {
  constexpr std::string_view kLonger = " is longer than ";
  size_t at = reason.find(kLonger);
  if (at == std::string_view::npos) return 0;
  return std::strtoul(std::string(reason.substr(at + kLonger.size())).c_str(), nullptr, 10);
}

// A refusal for a text too long says how to pass a shorter one: for a float
// the shortest rounding of it that fits, as a str.
std::string RefusalMessage(const std::string& reason, const std::vector<From>& froms,
                           const std::vector<std::string>& texts, const py::args& args) {
  size_t limit = LimitIn(reason);
  if (limit == 0) return reason;
  std::string message = reason + "; pass a shorter text: a str of at most " + std::to_string(limit) + " characters";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (froms[i] != From::Float || texts[i].size() <= limit) continue;
    double value = PyFloat_AsDouble(args[i].ptr());
    for (int digits = 17; digits > 0; --digits) {
      char* shorter = PyOS_double_to_string(value, 'g', digits, 0, nullptr);
      std::string text(shorter);
      PyMem_Free(shorter);
      if (text.size() <= limit) {
        message += ", such as '" + text + "' for " + texts[i] + " (the float's repr)";
        break;
      }
    }
    break;
  }
  return message;
}

[[noreturn]] void RaiseRunTimeError(const Reply& reply) {
  py::object type = py::module_::import("numerava").attr("RunTimeError");
  py::object error = type(reply.text, reply.code, PlaceOf(reply.text));
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

py::str Answer(const py::object& function, const py::args& args) {
  std::string name = FunctionName(function);
  std::string pool;
  std::vector<From> froms;
  std::vector<size_t> starts;
  for (const py::handle& arg : args) {
    starts.push_back(pool.size());
    froms.push_back(AppendText(arg.ptr(), pool));
  }
  std::vector<const char*> texts;
  std::vector<std::string> shown;
  for (size_t start : starts) {
    texts.push_back(pool.data() + start);
    shown.emplace_back(pool.data() + start);
  }
  Reply reply = AnswerOf(name.c_str(), texts.data(), texts.size());
  if (reply.code == 0) return Text(reply.text);
  if (reply.code == 2) throw py::value_error(RefusalMessage(reply.text, froms, shown, args));
  RaiseRunTimeError(reply);
}

// ---------------------------------------------------------------------------
// Many answers
// ---------------------------------------------------------------------------

// A column's texts, NUL-terminated one after another in one pool; a value
// that is no sequence is one text for every element.
struct Column {
  std::string pool;
  std::vector<size_t> starts;
  bool broadcast = false;

  size_t Size() const { return starts.size(); }
  // The texts of `rows` rows, once the pool is complete.
  TextColumn Texts(size_t rows) const {
    TextColumn texts;
    texts.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
      size_t start = starts[broadcast ? 0 : i];
      texts.emplace_back(pool.data() + start);
    }
    return texts;
  }
};

[[noreturn]] void RaiseAt(size_t column, size_t element) {
  // The error of the conversion, its message prefixed with where it was.
  py::error_already_set error;
  std::string where = "column " + std::to_string(column + 1) + ", element " + std::to_string(element) + ": ";
  py::object value = error.value();
  py::object type = error.type();
  py::str message(where + std::string(py::str(value)));
  PyErr_SetObject(type.ptr(), message.ptr());
  throw py::error_already_set();
}

// A one-dimensional buffer of numbers (a numpy array, array.array) taken
// without a Python object per element; false for anything else.
bool NumbersColumn(PyObject* values, size_t index, Column& column) {
  if (!PyObject_CheckBuffer(values) || PyBytes_Check(values) || PyByteArray_Check(values)) return false;
  Py_buffer view;
  if (PyObject_GetBuffer(values, &view, PyBUF_FORMAT | PyBUF_STRIDES) != 0) {
    PyErr_Clear();
    return false;
  }
  std::string_view format = view.format ? view.format : "B";
  if (!format.empty() && (format[0] == '<' || format[0] == '=' || format[0] == '@')) format.remove_prefix(1);
  bool known = format.size() == 1 && std::string_view("dfbBhHiIlLqQ").find(format[0]) != std::string_view::npos;
  if (!known || view.ndim != 1) {
    PyBuffer_Release(&view);
    return false;
  }
  auto n = static_cast<size_t>(view.shape[0]);
  column.starts.reserve(n);
  column.pool.reserve(n * 20);
  const char* base = static_cast<const char*>(view.buf);
  try {
    for (size_t i = 0; i < n; ++i) {
      const char* item = base + static_cast<Py_ssize_t>(i) * view.strides[0];
      column.starts.push_back(column.pool.size());
      auto whole = [&](auto v) { column.pool.append(std::to_string(v)); };
      auto load = [&](auto v) {
        std::memcpy(&v, item, sizeof v);
        return v;
      };
      auto floating = [&](double v) {
        try {
          column.pool.append(FloatText(v));
        } catch (const py::value_error& e) {
          PyErr_SetString(PyExc_ValueError, e.what());
          RaiseAt(index, i);
        }
      };
      switch (format[0]) {
        case 'd': floating(load(0.0)); break;
        case 'f': floating(load(0.0f)); break;
        case 'b': whole(load(static_cast<signed char>(0))); break;
        case 'B': whole(load(static_cast<unsigned char>(0))); break;
        case 'h': whole(load(static_cast<short>(0))); break;
        case 'H': whole(load(static_cast<unsigned short>(0))); break;
        case 'i': whole(load(0)); break;
        case 'I': whole(load(0u)); break;
        case 'l': whole(load(0l)); break;
        case 'L': whole(load(0ul)); break;
        case 'q': whole(load(0ll)); break;
        case 'Q': whole(load(0ull)); break;
      }
      column.pool.push_back('\0');
    }
  } catch (...) {
    PyBuffer_Release(&view);
    throw;
  }
  PyBuffer_Release(&view);
  return true;
}

bool IsScalar(PyObject* value) {
  return PyUnicode_Check(value) || PyBytes_Check(value) || PyLong_Check(value) || PyFloat_Check(value) ||
         !(PySequence_Check(value) || PyIter_Check(value) || PyObject_HasAttrString(value, "__iter__"));
}

Column ColumnOf(const py::handle& values, size_t index) {
  Column column;
  PyObject* object = values.ptr();
  // A pandas Series or Index is taken as its array of values.
  py::object array;
  if (!PyObject_CheckBuffer(object) && PyObject_HasAttrString(object, "to_numpy")) {
    array = values.attr("to_numpy")();
    object = array.ptr();
  }
  // numpy's scalars and 0-dimensional arrays are single values too.
  if (PyObject_HasAttrString(object, "ndim") && py::int_(py::handle(object).attr("ndim")).cast<int>() == 0 &&
      !PyUnicode_Check(object)) {
    py::object item = py::handle(object).attr("item")();
    column.broadcast = true;
    column.starts.push_back(0);
    AppendText(item.ptr(), column.pool);
    return column;
  }
  if (IsScalar(object)) {
    column.broadcast = true;
    column.starts.push_back(0);
    AppendText(object, column.pool);
    return column;
  }
  if (NumbersColumn(object, index, column)) return column;
  py::object items = py::reinterpret_steal<py::object>(PySequence_Fast(object, "a column is a sequence of values"));
  if (!items) throw py::error_already_set();
  auto n = static_cast<size_t>(PySequence_Fast_GET_SIZE(items.ptr()));
  PyObject** item = PySequence_Fast_ITEMS(items.ptr());
  column.starts.reserve(n);
  column.pool.reserve(n * 24);
  for (size_t i = 0; i < n; ++i) {
    column.starts.push_back(column.pool.size());
    try {
      AppendText(item[i], column.pool);
    } catch (py::error_already_set&) {
      RaiseAt(index, i);
    } catch (const py::builtin_exception& e) {
      e.set_error();
      RaiseAt(index, i);
    }
  }
  return column;
}

// Runs work(begin, end, out) over `count` elements in `jobs` threads, each
// on its own run of elements with its own output, and gives the outputs in
// order. The calling thread takes the first run.
template <typename Work>
std::vector<std::string> InParts(size_t count, size_t jobs, Work work) {
  jobs = std::max<size_t>(1, std::min(jobs, count));
  std::vector<std::string> outs(jobs);
  std::vector<std::exception_ptr> failures(jobs);
  auto part = [&](size_t j) {
    try {
      work(count * j / jobs, count * (j + 1) / jobs, outs[j]);
    } catch (...) {
      failures[j] = std::current_exception();
    }
  };
  {
    std::vector<std::thread> threads;
    for (size_t j = 1; j < jobs; ++j) threads.emplace_back(part, j);
    part(0);
    for (std::thread& thread : threads) thread.join();
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return outs;
}

size_t Jobs(int jobs) {
  if (jobs < 1) throw py::value_error("jobs is the number of threads, at least 1, not " + std::to_string(jobs));
  return static_cast<size_t>(jobs);
}

py::list Answers(const py::object& function, const py::args& given, int jobs) {
  std::string name = FunctionName(function);
  size_t threads = Jobs(jobs);
  std::vector<Column> columns;
  size_t count = 0;
  bool sized = false;
  for (size_t c = 0; c < given.size(); ++c) {
    columns.push_back(ColumnOf(given[c], c));
    const Column& column = columns.back();
    if (column.broadcast) continue;
    if (sized && column.Size() != count) {
      throw py::value_error("the columns are of different lengths: " + std::to_string(count) + " and " +
                            std::to_string(column.Size()));
    }
    count = column.Size();
    sized = true;
  }
  if (!sized) throw py::value_error("answers takes at least one sequence of values; answer takes single ones");
  std::vector<TextColumn> texts;
  for (const Column& column : columns) texts.push_back(column.Texts(count));
  ColumnAnswers lines;
  {
    py::gil_scoped_release unlocked;
    lines = AnswerColumns(name, texts, count, static_cast<int>(threads));
  }
  py::list answers(count);
  for (size_t i = 0; i < count; ++i) {
    size_t start = i == 0 ? 0 : lines.ends[i - 1];
    PyList_SET_ITEM(answers.ptr(), static_cast<Py_ssize_t>(i),
                    Text({lines.text.data() + start, lines.ends[i] - start}).release().ptr());
  }
  return answers;
}

// ---------------------------------------------------------------------------
// A block of batch text
// ---------------------------------------------------------------------------

// The batch's output for `input` as `numerava --batch` writes it; lines are
// answered in `jobs` runs of lines at once.
std::string BatchOf(std::string_view input, size_t jobs) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) {
    throw py::value_error("the input is UTF-16 text; the batch reads ASCII or UTF-8 (pass it decoded, as a str)");
  }
  if (input.starts_with(kUtf8Mark)) input.remove_prefix(kUtf8Mark.size());
  std::vector<std::string_view> lines;
  while (!input.empty()) {
    size_t end = input.find('\n');
    if (end == std::string_view::npos) end = input.size();
    lines.push_back(input.substr(0, end));
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  std::vector<std::string> outs;
  {
    py::gil_scoped_release unlocked;
    outs = InParts(lines.size(), jobs, [&](size_t begin, size_t end, std::string& out) {
      out.reserve((end - begin) * 24);
      for (size_t i = begin; i < end; ++i) {
        out += LineAnswer(lines[i]).text;
        out += '\n';
      }
    });
  }
  std::string all;
  size_t size = 0;
  for (const std::string& out : outs) size += out.size();
  all.reserve(size);
  for (const std::string& out : outs) all += out;
  return all;
}

py::object Batch(const py::object& text, int jobs) {
  size_t threads = Jobs(jobs);
  if (PyUnicode_Check(text.ptr())) {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (bytes == nullptr) throw py::error_already_set();
    return Text(BatchOf({bytes, static_cast<size_t>(size)}, threads));
  }
  if (!PyBytes_Check(text.ptr())) {
    throw py::type_error(std::string("the batch's text is a str or bytes, not ") + Py_TYPE(text.ptr())->tp_name);
  }
  std::string_view bytes(PyBytes_AS_STRING(text.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(text.ptr())));
  std::string out = BatchOf(bytes, threads);
  return py::bytes(out);
}

}  // namespace

PYBIND11_MODULE(_numerava, module) {
  module.doc() = "The calls of numerava's C library; import numerava, not this.";
  module.attr("__version__") = numerava_version();
  module.def("answer", &Answer, py::arg("function"),
             R"(answer(function, *args) -> str

The answer that `numerava FUNCTION ARG...` writes on standard output,
without its line end: the 23-character field, "No decimals!" or the prime
test's verdict.

function: a function's long or short name, in any case ("sine", "sin").
args: the texts typed at its prompts, in order. A str is the text as typed;
an int is written in decimal; a float (numpy's scalars too) as repr(float(x)),
and inf or nan raise ValueError.

Raises numerava.RunTimeError for a run-time error (its .number, .place and
message), and ValueError with the command line's reason for a text the menu
could not take (too long, empty, a control character), an unknown function or
a wrong count of arguments. A text longer than its prompt keeps (12
characters for the trigonometric X and log's BASE) is refused, not cut: pass a
shorter str, such as fewer digits of a float.)");
  module.def("answers", &Answers, py::arg("function"), py::arg("jobs") = 1,
             R"(answers(function, *columns, jobs=1) -> list[str]

The answers element by element over columns of equal length (lists, tuples,
numpy arrays, pandas Series; a single value stands for every element), each
what `numerava --batch` writes for the line "FUNCTION A B": the answer, a
run-time error's message ("Runtime error 207 at 0005:0039."), or "Error: "
and the reason of a refusal. Nothing is raised for a fault of the calculator.

Each element is one argument, taken whole as answer() takes it (a text with
blanks in it is not split into fields as a batch line would be).
The values are made texts as answer() makes them; inf, nan or a value of
another type raise, naming the column and the element.

jobs: how many threads compute at once (the GIL is released while they do).)");
  module.def("batch", &Batch, py::arg("text"), py::kw_only(), py::arg("jobs") = 1,
             R"(batch(text, jobs=1) -> str | bytes

The output of `numerava --batch` for this input, all at once: a line out for
every line in (a last line without its line end is answered too; a CR before
a line end is dropped; a UTF-8 byte order mark at the start is dropped). bytes
in, bytes out, byte for byte those of `numerava --batch`; a str is taken as
its UTF-8 and the output given as a str (a byte the batch copied from an
unknown function's name that is no UTF-8 is given as U+FFFD).

Raises ValueError for input that starts with a UTF-16 byte order mark, which
the batch refuses whole.

jobs: how many threads answer at once, each a run of lines (the GIL is
released while they do).)");
}
