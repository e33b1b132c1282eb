// The compiled part of the Python module: the C library's calls, with
// Python's values made the texts the command line would be given, many
// answers at once without the GIL, and the answers made Python's again.
// The Python side (numerava/__init__.py) holds the run-time error's class.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// Most lines are ASCII, made a str by a copy; the others decoded.
py::str Text(std::string_view bytes) {
  unsigned char high = 0;
  for (char c : bytes) high |= static_cast<unsigned char>(c);
  PyObject* text;
  if (high < 0x80) {
    text = PyUnicode_New(static_cast<Py_ssize_t>(bytes.size()), 0x7F);
    if (text != nullptr) std::copy(bytes.begin(), bytes.end(), static_cast<char*>(PyUnicode_DATA(text)));
  } else {
    text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
  }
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
// (numpy's scalars among them): a str's own UTF-8, which lives as long as
// the str, or the text made of a number into `made`.
From TextOf(PyObject* value, std::string_view& text, std::string& made) {
  if (PyUnicode_Check(value)) {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(value, &size);
    if (bytes == nullptr) throw py::error_already_set();
    text = {bytes, static_cast<size_t>(size)};
    return From::Text;
  }
  if (PyIndex_Check(value)) {
    py::object whole = py::reinterpret_steal<py::object>(PyNumber_Index(value));
    if (!whole) throw py::error_already_set();
    made = py::str(whole);
    text = made;
    return From::Integer;
  }
  if (PyFloat_Check(value) || (Py_TYPE(value)->tp_as_number && Py_TYPE(value)->tp_as_number->nb_float)) {
    double number = PyFloat_AsDouble(value);
    if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    made = FloatText(number);
    text = made;
    return From::Float;
  }
  throw py::type_error(std::string("an argument is a str, an int or a float, not ") + Py_TYPE(value)->tp_name);
}

// A value's text as a C string for the library's calls. A NUL, which no
// command line can hold, stands as another control character, so that it
// is refused as one, as the batch refuses it.
std::string CText(PyObject* value, From* from = nullptr) {
  std::string_view text;
  std::string made;
  From kind = TextOf(value, text, made);
  if (from) *from = kind;
  std::string kept(text);
  std::replace(kept.begin(), kept.end(), '\0', '\x01');
  return kept;
}

std::string FunctionName(const py::handle& function) {
  if (!PyUnicode_Check(function.ptr())) {
    throw py::type_error(std::string("the function is named by a str, not ") + Py_TYPE(function.ptr())->tp_name);
  }
  return CText(function.ptr());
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
  std::vector<From> froms(args.size());
  std::vector<std::string> texts;
  for (size_t i = 0; i < args.size(); ++i) texts.push_back(CText(args[i].ptr(), &froms[i]));
  std::vector<const char*> words;
  for (const std::string& text : texts) words.push_back(text.c_str());
  Reply reply = AnswerOf(name.c_str(), words.data(), words.size());
  if (reply.code == 0) return Text(reply.text);
  if (reply.code == 2) throw py::value_error(RefusalMessage(reply.text, froms, texts, args));
  RaiseRunTimeError(reply);
}

// ---------------------------------------------------------------------------
// Many answers
// ---------------------------------------------------------------------------

// A column's texts as C strings for the library, row by row: a str's own
// UTF-8 (Python ends it in a NUL; the strs are held for as long as the
// column), or a text in a pool of the column's own: a number's, or a str's
// with its NULs made control characters as CText makes them. A value that is
// no sequence is one text for every row.
struct Column {
  size_t index = 0;                // the column's place among the arguments
  py::object held;                 // the items, or the one value
  PyObject** items = nullptr;      // the items still to be made texts
  std::vector<const char*> texts;  // one a row; one for all when broadcast
  std::vector<std::string> pools;  // the pool of each run of rows made texts at once
  bool broadcast = false;

  size_t Size() const { return texts.size(); }
  const char* At(size_t row) const { return texts[broadcast ? 0 : row]; }

  // The texts of rows [begin, end): the items' own, or the numbers'
  // made by `text(row, made)` (which gives the row's value's text or null
  // for a text of Python's own), into a pool for these rows alone.
  template <typename TextOfRow>
  void Make(size_t begin, size_t end, TextOfRow text, size_t room = 0) {
    std::string& pool = pools.emplace_back();
    pool.reserve(room);
    std::vector<std::pair<size_t, size_t>> made;  // a row and where its text starts in the pool
    std::string scratch;
    for (size_t row = begin; row < end; ++row) {
      std::string_view own = text(row, scratch);
      if (own.data() != nullptr && own.find('\0') == std::string_view::npos) {
        texts[row] = own.data();
        continue;
      }
      if (own.data() != nullptr) scratch.assign(own);
      std::replace(scratch.begin(), scratch.end(), '\0', '\x01');
      made.emplace_back(row, pool.size());
      pool.append(scratch).push_back('\0');
    }
    for (auto [row, start] : made) texts[row] = pool.data() + start;
  }

  // The items of rows [begin, end) made texts; a value that is none raises,
  // naming its column and row.
  void MakeItems(size_t begin, size_t end);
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

// A value's text for Make: a str's own (its view), else the text made in `made`.
std::string_view RowText(PyObject* value, std::string& made, size_t column, size_t row) {
  std::string_view text;
  try {
    if (TextOf(value, text, made) == From::Text) return text;
    return {};
  } catch (py::error_already_set&) {
    RaiseAt(column, row);
  } catch (const py::builtin_exception& e) {
    e.set_error();
    RaiseAt(column, row);
  }
}

void Column::MakeItems(size_t begin, size_t end) {
  Make(begin, end, [&](size_t row, std::string& made) { return RowText(items[row], made, index, row); });
}

// A one-dimensional buffer of numbers (a numpy array, array.array), its
// texts made at once without a Python object for each; false for anything
// else.
bool NumbersColumn(PyObject* values, Column& column) {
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
  auto rows = static_cast<size_t>(view.shape[0]);
  column.texts.resize(rows);
  const char* base = static_cast<const char*>(view.buf);
  auto text = [&](size_t row, std::string& made) -> std::string_view {
    const char* item = base + static_cast<Py_ssize_t>(row) * view.strides[0];
    auto load = [&](auto v) {
      std::memcpy(&v, item, sizeof v);
      return v;
    };
    auto floating = [&](double v) {
      try {
        made = FloatText(v);
      } catch (const py::value_error& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
        RaiseAt(column.index, row);
      }
    };
    switch (format[0]) {
      case 'd':
        floating(load(0.0));
        break;
      case 'f':
        floating(load(0.0f));
        break;
      case 'b':
        made = std::to_string(load(static_cast<signed char>(0)));
        break;
      case 'B':
        made = std::to_string(load(static_cast<unsigned char>(0)));
        break;
      case 'h':
        made = std::to_string(load(static_cast<short>(0)));
        break;
      case 'H':
        made = std::to_string(load(static_cast<unsigned short>(0)));
        break;
      case 'i':
        made = std::to_string(load(0));
        break;
      case 'I':
        made = std::to_string(load(0u));
        break;
      case 'l':
        made = std::to_string(load(0l));
        break;
      case 'L':
        made = std::to_string(load(0ul));
        break;
      case 'q':
        made = std::to_string(load(0ll));
        break;
      case 'Q':
        made = std::to_string(load(0ull));
        break;
    }
    return {};
  };
  try {
    column.Make(0, rows, text, rows * 21);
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

// The column made ready: a single value or a buffer of numbers made texts
// now, the items of any other sequence held, to be made texts run by run.
Column ColumnOf(const py::handle& values, size_t index) {
  Column column;
  column.index = index;
  PyObject* object = values.ptr();
  // A pandas Series or Index is taken as its array of values.
  py::object array;
  if (!PyObject_CheckBuffer(object) && PyObject_HasAttrString(object, "to_numpy")) {
    array = values.attr("to_numpy")();
    object = array.ptr();
  }
  // numpy's scalars and 0-dimensional arrays are single values too.
  bool scalar = IsScalar(object);
  if (!PyUnicode_Check(object) && PyObject_HasAttrString(object, "ndim") &&
      py::int_(py::handle(object).attr("ndim")).cast<int>() == 0) {
    column.held = py::handle(object).attr("item")();
    scalar = true;
  } else if (scalar) {
    column.held = py::reinterpret_borrow<py::object>(object);
  }
  if (scalar) {
    column.broadcast = true;
    column.texts.resize(1);
    column.Make(0, 1, [&](size_t, std::string& made) {
      std::string_view text;
      return TextOf(column.held.ptr(), text, made) == From::Text ? text : std::string_view();
    });
    return column;
  }
  if (NumbersColumn(object, column)) return column;
  // The items held in a list of the column's own (a tuple is its own), so
  // that a caller's thread that changes the list frees none of them while
  // their texts are read.
  column.held =
      py::reinterpret_steal<py::object>(PyTuple_Check(object) ? PySequence_Fast(object, "") : PySequence_List(object));
  if (!column.held) throw py::error_already_set();
  column.items = PySequence_Fast_ITEMS(column.held.ptr());
  column.texts.resize(static_cast<size_t>(PySequence_Fast_GET_SIZE(column.held.ptr())));
  return column;
}

// Work cut into chunks, done in the order of their numbers by threads of
// its own and by the calling thread, which also makes the chunks' inputs
// and takes their outputs, in order (for the answers: their Python
// objects). A chunk may be done once the calling thread has let it be (Let);
// the calling thread, asking for a chunk no thread has begun, does it
// itself. The GIL is released while a chunk is done or awaited, never held
// by the threads, which touch nothing of Python's.
template <typename Out>
class Chunked {
 public:
  template <typename Work>
  Chunked(size_t chunks, size_t threads, Work work)
      : work_(std::move(work)), outs_(chunks), taken_(chunks), done_(chunks, 0), failures_(chunks) {
    try {
      for (size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Run(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~Chunked() { Stop(); }
  Chunked(const Chunked&) = delete;
  Chunked& operator=(const Chunked&) = delete;

  size_t Size() const { return outs_.size(); }

  // The chunks below `k` may be done.
  void Let(size_t k) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      let_ = k;
    }
    changed_.notify_all();
  }

  // Chunk k's output, once it is done; what its work threw is thrown here.
  Out& Wait(size_t k) {
    {
      py::gil_scoped_release unlocked;
      if (!taken_[k].exchange(true)) {
        Do(k);
      } else {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_[k] != 0; });
      }
    }
    if (failures_[k]) std::rethrow_exception(failures_[k]);
    return outs_[k];
  }

 private:
  void Run() {
    for (size_t k = 0; k < outs_.size(); ++k) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return k < let_ || stopping_; });
        if (stopping_) return;
      }
      if (taken_[k].exchange(true)) continue;
      Do(k);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[k] = 1;
      }
      changed_.notify_all();
    }
  }
  // The output made in the thread's own, not beside its neighbours' in
  // outs_, whose cache lines the threads would fight over.
  void Do(size_t k) {
    try {
      Out out;
      work_(k, out);
      outs_[k] = std::move(out);
    } catch (...) {
      failures_[k] = std::current_exception();
    }
  }
  // No chunk more begun: the threads end once their own are done.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  std::function<void(size_t, Out&)> work_;
  std::vector<Out> outs_;
  std::vector<std::atomic<bool>> taken_;
  std::vector<char> done_;  // under mutex_
  std::vector<std::exception_ptr> failures_;
  size_t let_ = 0;         // under mutex_
  bool stopping_ = false;  // under mutex_
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
};

// A chunk's lines one after another, and where each ends.
struct Lines {
  std::string text;
  std::vector<size_t> ends;
};

// Rows of answers a chunk: enough to make a thread's hand-over cheap, few
// enough that the last chunks leave no thread idle for long.
constexpr size_t kChunkRows = 8192;
// Bytes of batch input a chunk, cut at a line's end.
constexpr size_t kChunkBytes = 256 * 1024;

// For jobs=1 the calling thread computes alone; for more, that many threads
// compute while it makes the inputs and takes the outputs, but never more
// threads than chunks.
size_t ThreadsFor(size_t jobs, size_t chunks) { return jobs == 1 ? 0 : std::min(jobs, chunks); }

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
  size_t chunks = (count + kChunkRows - 1) / kChunkRows;
  Chunked<Lines> answered(chunks, ThreadsFor(threads, chunks), [&](size_t k, Lines& lines) {
    size_t begin = k * kChunkRows, end = std::min(count, begin + kChunkRows);
    lines.text.reserve((end - begin) * 24);
    lines.ends.reserve(end - begin);
    std::vector<const char*> words(columns.size());
    std::array<char, NUMERAVA_LINE_SIZE> line;
    for (size_t row = begin; row < end; ++row) {
      for (size_t c = 0; c < columns.size(); ++c) words[c] = columns[c].At(row);
      int code = numerava_answer(name.c_str(), words.data(), words.size(), line.data(), line.size());
      if (code == -1) throw std::bad_alloc();
      // As the batch writes it: a refusal after "Error: ".
      if (code == NUMERAVA_REFUSED) lines.text += "Error: ";
      lines.text += line.data();
      lines.ends.push_back(lines.text.size());
    }
  });
  // The texts made chunk by chunk, each answered as soon as it is made.
  for (Column& column : columns) column.pools.reserve(chunks);
  for (size_t k = 0; k < chunks; ++k) {
    for (Column& column : columns) {
      if (column.items) column.MakeItems(k * kChunkRows, std::min(count, (k + 1) * kChunkRows));
    }
    answered.Let(k + 1);
  }
  py::list answers(count);
  size_t row = 0;
  for (size_t k = 0; k < chunks; ++k) {
    Lines& lines = answered.Wait(k);
    size_t start = 0;
    for (size_t end : lines.ends) {
      PyList_SET_ITEM(answers.ptr(), static_cast<Py_ssize_t>(row++),
                      Text({lines.text.data() + start, end - start}).release().ptr());
      start = end;
    }
    lines = Lines();
  }
  return answers;
}

// ---------------------------------------------------------------------------
// A block of batch text
// ---------------------------------------------------------------------------

// The batch's output for `input` as `numerava --batch` writes it, the
// chunks' outputs in order; the lines answered by `jobs` threads.
std::vector<std::string> BatchOf(std::string_view input, size_t jobs) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) {
    throw py::value_error("the input is UTF-16 text; the batch reads ASCII or UTF-8 (pass it decoded, as a str)");
  }
  if (input.starts_with(kUtf8Mark)) input.remove_prefix(kUtf8Mark.size());
  // Chunk k is input[starts[k], starts[k + 1]), each but the last ending in an LF.
  std::vector<size_t> starts{0};
  while (starts.back() < input.size()) {
    size_t end = input.find('\n', std::min(input.size(), starts.back() + kChunkBytes));
    starts.push_back(end == std::string_view::npos ? input.size() : end + 1);
  }
  Chunked<std::string> chunks(starts.size() - 1, ThreadsFor(jobs, starts.size() - 1), [&](size_t k, std::string& out) {
    std::string_view chunk = input.substr(starts[k], starts[k + 1] - starts[k]);
    out.reserve(chunk.size() * 2);
    std::array<char, NUMERAVA_LINE_SIZE> line;
    while (!chunk.empty()) {
      size_t end = std::min(chunk.find('\n'), chunk.size());
      if (numerava_answer_line(chunk.data(), end, line.data(), line.size()) == -1) throw std::bad_alloc();
      out += line.data();
      out += '\n';
      chunk.remove_prefix(std::min(end + 1, chunk.size()));
    }
  });
  chunks.Let(chunks.Size());
  std::vector<std::string> outs;
  for (size_t k = 0; k < chunks.Size(); ++k) outs.push_back(std::move(chunks.Wait(k)));
  return outs;
}

size_t TotalSize(const std::vector<std::string>& parts) {
  size_t size = 0;
  for (const std::string& part : parts) size += part.size();
  return size;
}

py::object Batch(const py::object& text, int jobs) {
  size_t threads = Jobs(jobs);
  if (PyUnicode_Check(text.ptr())) {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (bytes == nullptr) throw py::error_already_set();
    std::vector<std::string> parts = BatchOf({bytes, static_cast<size_t>(size)}, threads);
    std::string all;
    all.reserve(TotalSize(parts));
    for (const std::string& part : parts) all += part;
    return Text(all);
  }
  if (!PyBytes_Check(text.ptr())) {
    throw py::type_error(std::string("the batch's text is a str or bytes, not ") + Py_TYPE(text.ptr())->tp_name);
  }
  std::string_view input(PyBytes_AS_STRING(text.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(text.ptr())));
  std::vector<std::string> parts = BatchOf(input, threads);
  // The parts copied once, into the bytes object itself.
  PyObject* out = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(TotalSize(parts)));
  if (out == nullptr) throw py::error_already_set();
  char* at = PyBytes_AS_STRING(out);
  for (const std::string& part : parts) at = std::copy(part.begin(), part.end(), at);
  return py::reinterpret_steal<py::object>(out);
}

}  // namespace

PYBIND11_MODULE(_numerava, module) {
  module.doc() = "The calls of numerava's C library; import numerava, not this.";
  // Each docstring's first line is the call's signature as Python writes it.
  py::options options;
  options.disable_function_signatures();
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
             R"(batch(text, *, jobs=1) -> str | bytes

The output of `numerava --batch` for this input, all at once: a line out for
every line in (a last line without its line end is answered too; a CR before
a line end is dropped; a UTF-8 byte order mark at the start is dropped). bytes
in, bytes out, byte for byte those of `numerava --batch`; a str is taken as
its UTF-8 and the output, UTF-8 too, given as a str.

Raises ValueError for input that starts with a UTF-16 byte order mark, which
the batch refuses whole.

jobs: how many threads answer at once, each a run of lines (the GIL is
released while they do).)");
}
