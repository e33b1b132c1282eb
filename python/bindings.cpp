// The compiled part of the Python module: the library's calls with Python's
// values (python/values.h makes them the library's) and the lines made
// Python's again. The public functions, their signatures and documents are
// the Python side's (numerava/__init__.py); these are its private calls.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "library/answer_columns.h"
#include "library/numerava.h"
#include "library/reasons.h"
#include "python/values.h"

namespace {

// Most lines are ASCII, made a str by a copy; the others decoded.
PyObject* NewText(std::string_view bytes) {
  unsigned char high = 0;
  for (char c : bytes) high |= static_cast<unsigned char>(c);
  if (high >= 0x80) return PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
  PyObject* text = PyUnicode_New(static_cast<Py_ssize_t>(bytes.size()), 0x7F);
  if (text != nullptr) std::copy(bytes.begin(), bytes.end(), static_cast<char*>(PyUnicode_DATA(text)));
  return text;
}

py::str Text(std::string_view bytes) {
  PyObject* text = NewText(bytes);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

std::string FunctionName(const py::handle& function) {
  if (!PyUnicode_Check(function.ptr())) {
    throw py::type_error(std::string("the function is named by a str, not ") + Py_TYPE(function.ptr())->tp_name);
  }
  TextPool pool;
  Value name = ValueOf(function.ptr(), Given::Argument, pool);
  return {name.text, name.size};
}

// For the tests: runs of answers taken while counting (see CountRuns).
extern std::atomic<int> RunsTaken;
extern std::atomic<bool> Counting;

// ---------------------------------------------------------------------------
// The calling thread without the GIL
// ---------------------------------------------------------------------------

// The GIL released for a library call, taken again for each of the caller's
// calls it makes; what one of those raises is kept, to be raised once the
// library's call is over.
class WithoutGil {
 public:
  WithoutGil() : state_(PyEval_SaveThread()) {}
  ~WithoutGil() { PyEval_RestoreThread(state_); }
  WithoutGil(const WithoutGil&) = delete;
  WithoutGil& operator=(const WithoutGil&) = delete;

  // `body` with the GIL; false, its error kept, when it raises; false too
  // when Ctrl+C (or any signal handler's exception) is waiting.
  template <typename Body>
  bool Holding(Body body) {
    PyEval_RestoreThread(state_);
    bool going = false;
    try {
      body();
      going = PyErr_CheckSignals() == 0;
      if (!going) throw py::error_already_set();
    } catch (...) {
      failure_ = std::current_exception();
    }
    state_ = PyEval_SaveThread();
    return going;
  }

  // Raises what stopped the call; with the GIL, after this is gone.
  std::exception_ptr Failure() const { return failure_; }

 private:
  PyThreadState* state_;
  std::exception_ptr failure_;
};

// A library call without the GIL: `call(gil)` gives whether it stopped.
template <typename Call>
void WithoutTheGil(Call call) {
  std::exception_ptr failure;
  {
    WithoutGil gil;
    try {
      if (call(gil) == ColumnsEnd::Stopped) failure = gil.Failure();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------
// The calls
// ---------------------------------------------------------------------------

[[noreturn]] void RaiseRefusal(const std::string& reason) { throw py::value_error(reason); }

// "Runtime error 207 at 0005:0039." -> "0005:0039"
std::string PlaceOf(std::string_view message) {
  size_t at = message.rfind(" at ");
  if (at == std::string_view::npos) return "";
  std::string_view place = message.substr(at + 4);
  if (!place.empty() && place.back() == '.') place.remove_suffix(1);
  return std::string(place);
}

// The error with its reason in words, the texts named as they were given.
[[noreturn]] void RaiseRunTimeError(const std::string& function, int code, const std::string& message,
                                    const std::vector<std::string>& texts) {
  std::string place = PlaceOf(message);
  ErrorPlace at{};
  std::string reason;
  if (PlaceFromText(place, at)) {
    std::vector<std::string_view> given(texts.begin(), texts.end());
    reason = ReasonFor(function, code, at, given);
  }
  py::object type = py::module_::import("numerava").attr("RunTimeError");
  py::object error = type(message, code, place, reason);
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

// The texts of answer's arguments: each value's fitted text, or the reason
// the first that has none was refused.
struct Arguments {
  std::vector<std::string> texts;
  std::string refusal;
};

Arguments ArgumentsOf(const std::string& function, const py::tuple& args, bool strict) {
  Arguments made;
  TextPool pool;
  for (size_t i = 0; i < args.size(); ++i) {
    Value value = ValueOf(args[i].ptr(), Given::Argument, pool);
    std::string& text = made.texts.emplace_back();
    if (!ValueText(function, i, value, strict, text)) {
      if (made.refusal.empty()) made.refusal = text;
      text.clear();
    }
  }
  return made;
}

py::str Answer(const py::handle& function, const py::tuple& args, bool strict) {
  std::string name = FunctionName(function);
  Arguments arguments = ArgumentsOf(name, args, strict);
  std::vector<const char*> words;
  for (const std::string& text : arguments.texts) words.push_back(text.c_str());
  std::array<char, NUMERAVA_LINE_SIZE> line;
  int code = numerava_answer(name.c_str(), words.data(), words.size(), line.data(), line.size());
  if (code == -1) throw std::bad_alloc();
  // An unknown function or a wrong count says so first; else a value with
  // no text is the refusal.
  bool misused = code == NUMERAVA_REFUSED && std::string_view(line.data()).find(": ") == std::string_view::npos;
  if (!arguments.refusal.empty() && !misused) RaiseRefusal(arguments.refusal);
  if (code == 0) return Text(line.data());
  if (code == NUMERAVA_REFUSED) RaiseRefusal(line.data());
  RaiseRunTimeError(name, code, line.data(), arguments.texts);
}

py::str Fitted(const py::handle& function, const py::handle& value, size_t argument, bool strict) {
  std::string name = FunctionName(function);
  TextPool pool;
  Value given = ValueOf(value.ptr(), Given::Argument, pool);
  std::string text;
  if (!ValueText(name, argument, given, strict, text)) RaiseRefusal(text);
  return Text(text);
}

// Where answers' strs go: a list of the rows' length, or a numpy array of
// objects given by the caller (written in place, so that no list is made
// only to be copied into it).
class AnswerSlots {
 public:
  AnswerSlots(const py::handle& into, size_t rows) {
    if (into.is_none()) {
      list_ = py::list(rows);
      slots_ = PySequence_Fast_ITEMS(list_.ptr());
      return;
    }
    if (PyObject_GetBuffer(into.ptr(), &view_, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS | PyBUF_WRITABLE) != 0) {
      throw py::error_already_set();
    }
    viewed_ = true;
    if (std::string_view(view_.format ? view_.format : "") != "O" || view_.itemsize != sizeof(PyObject*) ||
        static_cast<size_t>(view_.len) != rows * sizeof(PyObject*)) {
      throw py::value_error("the answers go into a contiguous array of objects of the rows' length");
    }
    slots_ = static_cast<PyObject**>(view_.buf);
  }
  ~AnswerSlots() {
    if (viewed_) PyBuffer_Release(&view_);
  }
  AnswerSlots(const AnswerSlots&) = delete;
  AnswerSlots& operator=(const AnswerSlots&) = delete;

  // Row `row`'s str, taken over; what the slot held (None) let go.
  void Set(size_t row, PyObject* answer) {
    PyObject* old = slots_[row];
    slots_[row] = answer;
    Py_XDECREF(old);
  }

  py::object Result() { return viewed_ ? py::none() : py::object(std::move(list_)); }

 private:
  py::list list_;
  Py_buffer view_{};
  bool viewed_ = false;
  PyObject** slots_ = nullptr;
};

py::object Answers(const py::handle& function, const py::list& given, int jobs, bool strict, const py::handle& into) {
  std::string name = FunctionName(function);
  std::vector<std::unique_ptr<PyColumn>> columns;
  size_t rows = 0;
  bool sized = false;
  for (size_t c = 0; c < given.size(); ++c) {
    PyColumn& column = *columns.emplace_back(std::make_unique<PyColumn>());
    ColumnOf(given[c], c, column);
    if (column.single) continue;
    if (sized && column.rows != rows) {
      throw py::value_error("the columns are of different lengths: " + std::to_string(rows) + " and " +
                            std::to_string(column.rows));
    }
    rows = column.rows;
    sized = true;
  }
  if (!sized) throw py::value_error("answers takes at least one sequence of values; answer takes single ones");
  std::vector<ValueColumn> read;
  for (const auto& column : columns) read.push_back(column->column);
  AnswerSlots answers(into, rows);
  WithoutTheGil([&](WithoutGil& gil) {
    ColumnsCaller caller;
    caller.prepare = [&](size_t begin, size_t end) {
      return gil.Holding([&] {
        for (size_t c = 0; c < columns.size(); ++c) MakeValues(*columns[c], c, begin, end);
      });
    };
    caller.take = [&](size_t begin, AnsweredRows& lines) {
      if (Counting) ++RunsTaken;
      return gil.Holding([&] {
        size_t start = 0;
        for (size_t i = 0; i < lines.ends.size(); ++i) {
          PyObject* answer = Py_None;
          if (lines.missing[i]) {
            Py_INCREF(answer);
          } else {
            answer = NewText({lines.text.data() + start, lines.ends[i] - start});
            if (answer == nullptr) throw py::error_already_set();
          }
          answers.Set(begin + i, answer);
          start = lines.ends[i];
        }
      });
    };
    caller.waiting = [&] { return gil.Holding([] {}); };
    return AnswerColumns(name, read, rows, jobs, strict, caller);
  });
  return answers.Result();
}

// The batch's output for `input` as bytes, and its exit status.
py::tuple Batch(const py::handle& text, int jobs) {
  std::string_view input;
  if (PyUnicode_Check(text.ptr())) {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (bytes == nullptr) throw py::error_already_set();
    input = {bytes, static_cast<size_t>(size)};
  } else if (PyBytes_Check(text.ptr())) {
    input = {PyBytes_AS_STRING(text.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(text.ptr()))};
  } else {
    throw py::type_error(std::string("the batch's text is a str or bytes, not ") + Py_TYPE(text.ptr())->tp_name);
  }
  // The output written once, into a bytes object that grows as it fills.
  PyObject* out = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(input.size() * 5 / 2 + 64));
  if (out == nullptr) throw py::error_already_set();
  size_t size = 0;
  int status = 0;
  bool utf16 = false;
  try {
    WithoutTheGil([&](WithoutGil& gil) {
      BatchCaller caller;
      caller.take = [&](std::string_view lines) {
        if (Counting) ++RunsTaken;
        return gil.Holding([&] {
          auto room = static_cast<size_t>(PyBytes_GET_SIZE(out));
          if (size + lines.size() > room) {
            if (_PyBytes_Resize(&out, static_cast<Py_ssize_t>(std::max(2 * room, size + lines.size()))) != 0) {
              throw py::error_already_set();
            }
          }
          std::copy(lines.begin(), lines.end(), PyBytes_AS_STRING(out) + size);
          size += lines.size();
        });
      };
      caller.waiting = [&] { return gil.Holding([] {}); };
      ColumnsEnd end = AnswerBatchText(input, jobs, caller, status);
      utf16 = end == ColumnsEnd::Utf16;
      return end;
    });
  } catch (...) {
    Py_XDECREF(out);
    throw;
  }
  if (utf16) {
    Py_DECREF(out);
    throw py::value_error("the input is UTF-16 text; the batch reads ASCII or UTF-8 (pass it decoded, as a str)");
  }
  if (_PyBytes_Resize(&out, static_cast<Py_ssize_t>(size)) != 0) throw py::error_already_set();
  return py::make_tuple(py::reinterpret_steal<py::bytes>(out), status);
}

// `numerava FUNCTION ARG...` as bytes: (exit code, stdout, stderr).
py::tuple CommandLine(const std::vector<py::bytes>& given) {
  std::vector<std::string> kept(given.begin(), given.end());
  std::vector<std::string_view> words(kept.begin(), kept.end());
  std::string out, err;
  int code = CommandLineAnswer(words, out, err);
  return py::make_tuple(code, py::bytes(out), py::bytes(err));
}

// ---------------------------------------------------------------------------
// For the tests: runs answered, and whether the GIL is free meanwhile
// ---------------------------------------------------------------------------

std::atomic<int> RunsTaken{0}, HeldRuns{0};
std::atomic<bool> Counting{false};

// The run's thread asks another thread to take the GIL and waits for it to,
// with a generous guard: a GIL held by the caller through the answers keeps
// it from ever getting it, and the run counts as answered under it.
void ProbeGil() {
  if (HeldRuns > 0) return;  // once is enough to fail, and each costs the guard's wait
  struct Probe {
    std::mutex mutex;
    std::condition_variable taken;
    bool done = false;
  };
  auto probe = std::make_shared<Probe>();
  std::thread([probe] {
    PyGILState_STATE state = PyGILState_Ensure();
    PyGILState_Release(state);
    std::lock_guard<std::mutex> lock(probe->mutex);
    probe->done = true;
    probe->taken.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(probe->mutex);
  if (!probe->taken.wait_for(lock, std::chrono::seconds(20), [&] { return probe->done; })) ++HeldRuns;
}

// Counts the runs of answers taken from now on (and with `probe` asks, on
// the thread that answers each run of a column, whether the GIL is free);
// gives the counts since the last call: (runs taken, runs answered under a
// held GIL).
py::tuple CountRuns(bool on, bool probe) {
  Counting = on;
  AnsweringHook = on && probe ? &ProbeGil : nullptr;
  return py::make_tuple(RunsTaken.exchange(0), HeldRuns.exchange(0));
}

}  // namespace

PYBIND11_MODULE(_numerava, module) {
  module.doc() = "The compiled calls under numerava; import numerava, not this.";
  module.attr("__version__") = numerava_version();
  module.def("answer", &Answer);
  module.def("fitted", &Fitted);
  module.def("answers", &Answers);
  module.def("batch", &Batch);
  module.def("command_line", &CommandLine);
  module.def("echoed", [](const py::bytes& argument) { return py::bytes(EchoedArgument(std::string(argument))); });
  module.def("_count_runs", &CountRuns);
}
