// Python's values as the library's: each argument a Value (a text as typed,
// a number of its own precision, or missing), each column a ValueColumn
// over a buffer of numbers or a list's Values. Everything here runs with the
// GIL held; what it makes is read by threads that never take it.
#pragma once

#include <pybind11/pybind11.h>

#include <deque>
#include <string>
#include <vector>

#include "library/answer_columns.h"

namespace py = pybind11;

// Texts that a value becomes when it has none of its own to point at (an
// int's digits, a Decimal's, a str's with its NULs replaced), kept for as
// long as the Values that point into them.
using TextPool = std::deque<std::string>;

// What a value means for the call it is given to.
enum class Place : unsigned char {
  Argument,  // answer's: a missing value is no argument (TypeError)
  Element,   // answers': a missing value makes its row missing
};

// `object` as a Value, its text kept by the object or in `pool`. Raises as
// Python does: TypeError for what is no number nor text (complex too), and
// whatever Python raises reading it.
Value ValueOf(PyObject* object, Place place, TextPool& pool);

// A column of answers' rows: a single value for every row, a buffer of
// numbers or texts of one type (a numpy array), or a sequence's items made
// Values run by run.
struct PyColumn {
  ValueColumn column;
  py::object held;               // what the column reads from
  Py_buffer view{};              // for a buffer; released with the column
  bool viewed = false;
  PyObject** items = nullptr;    // a sequence's items still to be made Values
  std::vector<Value> values;     // their Values, one a row (one for all for a single value)
  TextPool pool;
  size_t rows = 0;
  bool single = false;

  PyColumn() = default;
  PyColumn(const PyColumn&) = delete;
  PyColumn& operator=(const PyColumn&) = delete;
  ~PyColumn();
};

// The column made ready, `index` its place among the arguments (for the
// messages). A sequence's items are made Values by MakeValues.
void ColumnOf(const py::handle& values, size_t index, PyColumn& column);

// Rows [begin, end) of a sequence's column made Values. What Python raises
// for one reaches the caller as itself, its message prefixed with the column
// and element.
void MakeValues(PyColumn& column, size_t index, size_t begin, size_t end);

// The reason a value cannot be an argument at all, raised as TypeError
// naming what to pass.
[[noreturn]] void RaiseNotAValue(PyObject* object);
