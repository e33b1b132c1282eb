#include "python/values.h"

#include <bit>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// The Python side's helpers for a Decimal and a Fraction (numerava/_values.py).
PyObject* ExactText() {
  static PyObject* helper = [] {
    py::object function = py::module_::import("numerava._values").attr("exact_text");
    return function.release().ptr();  // kept for the process's life
  }();
  return helper;
}

PyObject* TypeOf(const char* module, const char* name) {
  return py::object(py::module_::import(module).attr(name)).release().ptr();
}

bool IsExact(PyObject* object) {
  static PyObject* decimal = TypeOf("decimal", "Decimal");
  static PyObject* fraction = TypeOf("fractions", "Fraction");
  return PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(decimal)) ||
         PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(fraction));
}

bool IsDate(PyObject* object) {
  std::string_view name = Py_TYPE(object)->tp_name;
  return name == "numpy.datetime64" || name == "numpy.timedelta64";
}

// pandas' missing values and numpy's NaT, known by their types' names so
// that neither need be imported.
bool IsMissingMarker(PyObject* object) {
  std::string_view name = Py_TYPE(object)->tp_name;
  if (name.ends_with("NAType") || name.ends_with("NaTType")) return true;
  if (IsDate(object)) {
    // Only NaT differs from itself (asked without the identity shortcut).
    py::object differs = py::reinterpret_steal<py::object>(PyObject_RichCompare(object, object, Py_NE));
    return differs && PyObject_IsTrue(differs.ptr()) == 1;
  }
  return false;
}

std::string_view Kept(TextPool& pool, std::string text) { return pool.emplace_back(std::move(text)); }

Value TextValue(std::string_view text) {
  Value value;
  value.type = ValueType::Text;
  value.text = text.data();
  value.size = static_cast<uint32_t>(text.size());
  return value;
}

// A str's UTF-8, which lives as long as the str; a NUL, which no command
// line can hold, stands as another control character, so that it is
// refused as one, as the batch refuses it.
Value StrValue(PyObject* object, TextPool& pool) {
  Py_ssize_t size = 0;
  const char* bytes = PyUnicode_AsUTF8AndSize(object, &size);
  if (bytes == nullptr) throw py::error_already_set();
  std::string_view text(bytes, static_cast<size_t>(size));
  if (text.find('\0') == std::string_view::npos) return TextValue(text);
  std::string kept(text);
  std::replace(kept.begin(), kept.end(), '\0', '\x01');
  return TextValue(Kept(pool, std::move(kept)));
}

Value WholeValue(PyObject* whole, TextPool& pool) {
  int overflow = 0;
  long long small = PyLong_AsLongLongAndOverflow(whole, &overflow);
  if (small == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow == 0) {
    Value value;
    value.type = ValueType::Signed;
    value.whole = small;
    return value;
  }
  py::str text = py::reinterpret_steal<py::str>(PyObject_Str(whole));
  if (!text) throw py::error_already_set();
  return TextValue(Kept(pool, std::string(text)));
}

Value MissingOr(PyObject* object, Given given) {
  if (given == Given::Argument) RaiseNotAValue(object);
  return Value();
}

[[noreturn]] void RaiseComplex(const char* type) {
  throw py::type_error(std::string("a complex number has no text the calculator reads (") + type +
                       "); pass its real part, x.real, if that is the value meant");
}

}  // namespace

void RaiseNotAValue(PyObject* object) {
  const char* type = Py_TYPE(object)->tp_name;
  if (object == Py_None || IsMissingMarker(object)) {
    throw py::type_error(std::string("an argument is missing (") + type +
                         "); answers() takes missing values in a column, answer() takes none");
  }
  throw py::type_error(std::string("an argument is a str, an int or a float (numpy's, a Decimal, a Fraction), not ") +
                       type);
}

// A buffer's elements of one known type as the column reads them; false
// for any other type. Complex numbers are refused.
bool TypedColumn(const Py_buffer& view, ValueColumn& column) {
  std::string_view format = view.format ? view.format : "B";
  // Only the machine's own byte order is read in place; another is read
  // element by element, as Python gives each.
  constexpr std::string_view kNative = std::endian::native == std::endian::little ? "@=<" : "@=>!";
  if (!format.empty() && std::string_view("@=<>!").find(format[0]) != std::string_view::npos) {
    if (kNative.find(format[0]) == std::string_view::npos) return false;
    format.remove_prefix(1);
  }
  if (format.starts_with("Z")) RaiseComplex(format.data());
  column.itemSize = static_cast<size_t>(view.itemsize);
  column.base = static_cast<const char*>(view.buf);
  column.stride = view.ndim == 0 ? 0 : view.strides[0];
  if (!format.empty() && format.back() == 'w') {
    column.type = ValueType::Ucs4;
    return true;
  }
  if (format.size() != 1) return false;
  switch (format[0]) {
    case 'd': column.type = ValueType::Double; return true;
    case 'f': column.type = ValueType::Float; return true;
    case 'e': column.type = ValueType::Half; return true;
    case 'g': column.type = ValueType::LongDouble; return sizeof(long double) == static_cast<size_t>(view.itemsize);
    case 'b': case 'h': case 'i': case 'l': case 'q':
      column.type = ValueType::Signed;
      return view.itemsize <= 8;
    case '?': case 'B': case 'H': case 'I': case 'L': case 'Q':
      column.type = ValueType::Unsigned;
      return view.itemsize <= 8;
    default:
      return false;
  }
}

Value ValueOf(PyObject* object, Given given, TextPool& pool) {
  if (PyUnicode_Check(object)) return StrValue(object, pool);
  if (PyFloat_Check(object)) {
    Value value;
    value.type = ValueType::Double;
    value.number = PyFloat_AS_DOUBLE(object);
    if (std::isnan(value.number) && given == Given::Element) return Value();
    return value;
  }
  if (PyLong_Check(object)) return WholeValue(object, pool);
  if (object == Py_None) return MissingOr(object, given);
  if (PyComplex_Check(object)) RaiseComplex(Py_TYPE(object)->tp_name);
  if (IsExact(object)) {
    // ("whole", digits), ("digits", an exact decimal) or ("float", nan or inf)
    py::tuple made = py::reinterpret_steal<py::tuple>(PyObject_CallOneArg(ExactText(), object));
    if (!made) throw py::error_already_set();
    std::string kind = py::str(made[0]);
    if (kind == "float") return ValueOf(made[1].ptr(), given, pool);
    Value value = TextValue(Kept(pool, std::string(py::str(made[1]))));
    if (kind == "digits") value.type = ValueType::Digits;
    return value;
  }
  // numpy's scalars and 0-dimensional arrays: their one element.
  if (PyObject_CheckBuffer(object) && !PyBytes_Check(object) && !PyByteArray_Check(object)) {
    Py_buffer view;
    if (PyObject_GetBuffer(object, &view, PyBUF_FORMAT | PyBUF_STRIDES) == 0) {
      ValueColumn column;
      bool known = false;
      try {
        known = view.ndim == 0 && TypedColumn(view, column);
      } catch (...) {
        PyBuffer_Release(&view);
        throw;
      }
      Value value;
      std::string scratch;
      if (known) {
        value = ValueAt(column, 0, scratch);
        if (value.type == ValueType::Text) value = TextValue(Kept(pool, scratch));
      }
      PyBuffer_Release(&view);
      if (known) return value.type == ValueType::Missing ? MissingOr(object, given) : value;
    } else {
      PyErr_Clear();
    }
  }
  if (IsMissingMarker(object)) return MissingOr(object, given);
  if (IsDate(object)) RaiseNotAValue(object);
  if (PyIndex_Check(object)) {
    py::object whole = py::reinterpret_steal<py::object>(PyNumber_Index(object));
    if (!whole) throw py::error_already_set();
    return WholeValue(whole.ptr(), pool);
  }
  if (Py_TYPE(object)->tp_as_number && Py_TYPE(object)->tp_as_number->nb_float) {
    Value value;
    value.type = ValueType::Double;
    value.number = PyFloat_AsDouble(object);
    if (value.number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    if (std::isnan(value.number) && given == Given::Element) return Value();
    return value;
  }
  RaiseNotAValue(object);
}

PyColumn::~PyColumn() {
  if (viewed) PyBuffer_Release(&view);
}

namespace {

// The error Python raised for element `row` of column `index`, raised again
// as itself with where it was before its message. An exception that is no
// error (KeyboardInterrupt, SystemExit) goes on as it came.
[[noreturn]] void RaiseAt(py::error_already_set& error, size_t index, size_t row) {
  if (!error.matches(PyExc_Exception)) throw error;
  std::string where = "column " + std::to_string(index + 1) + ", element " + std::to_string(row);
  py::object value = error.value();
  py::str message(where + ": " + std::string(py::str(value)));
  // The same type with the message before its own; for a type that cannot
  // be made from a message alone (UnicodeEncodeError), the error as it was,
  // with a note naming the place.
  PyObject* made = PyObject_CallOneArg(error.type().ptr(), message.ptr());
  if (made == nullptr) {
    PyErr_Clear();
    if (py::hasattr(value, "add_note")) value.attr("add_note")("in " + where);
    throw error;
  }
  PyException_SetCause(made, value.release().ptr());
  PyErr_SetObject(error.type().ptr(), made);
  Py_DECREF(made);
  throw py::error_already_set();
}

}  // namespace

void ColumnOf(const py::handle& values, size_t index, PyColumn& column) {
  PyObject* object = values.ptr();
  bool scalar = PyUnicode_Check(object) || PyBytes_Check(object) || PyLong_Check(object) || PyFloat_Check(object) ||
                !(PySequence_Check(object) || PyObject_CheckBuffer(object));
  // A buffer of one dimension: its elements read where they are.
  if (!scalar && PyObject_CheckBuffer(object) && !PyByteArray_Check(object)) {
    if (PyObject_GetBuffer(object, &column.view, PyBUF_FORMAT | PyBUF_STRIDES) != 0) throw py::error_already_set();
    column.viewed = true;
    if (column.view.ndim == 0) {
      scalar = true;
    } else if (column.view.ndim == 1 && TypedColumn(column.view, column.column)) {
      column.held = py::reinterpret_borrow<py::object>(object);
      column.rows = static_cast<size_t>(column.view.shape[0]);
      return;
    }
    PyBuffer_Release(&column.view);
    column.viewed = false;
  }
  column.column.mixed = true;
  column.column.stride = sizeof(Value);
  if (scalar) {
    column.single = true;
    column.column.stride = 0;
    column.held = py::reinterpret_borrow<py::object>(object);
    try {
      column.values.push_back(ValueOf(object, Given::Element, column.pool));
    } catch (py::error_already_set& error) {
      RaiseAt(error, index, 0);
    }
    column.column.base = reinterpret_cast<const char*>(column.values.data());
    return;
  }
  // The items held in a list of the column's own (a tuple is its own), so
  // that a caller's thread that changes the list frees none of them while
  // they are read.
  column.held =
      py::reinterpret_steal<py::object>(PyTuple_Check(object) ? PySequence_Fast(object, "") : PySequence_List(object));
  if (!column.held) throw py::error_already_set();
  column.items = PySequence_Fast_ITEMS(column.held.ptr());
  column.rows = static_cast<size_t>(PySequence_Fast_GET_SIZE(column.held.ptr()));
  column.values.resize(column.rows);
  column.column.base = reinterpret_cast<const char*>(column.values.data());
}

void MakeValues(PyColumn& column, size_t index, size_t begin, size_t end) {
  if (column.items == nullptr) return;
  size_t row = begin;
  try {
    for (; row < end; ++row) column.values[row] = ValueOf(column.items[row], Given::Element, column.pool);
  } catch (py::error_already_set& error) {
    RaiseAt(error, index, row);
  } catch (const py::builtin_exception& e) {
    e.set_error();
    py::error_already_set error;
    RaiseAt(error, index, row);
  }
}
