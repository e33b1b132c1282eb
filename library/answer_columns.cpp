#include "library/answer_columns.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>

#include "app/batch.h"
#include "app/batch_pool.h"
#include "app/worker_pool.h"
#include "app/functions.h"
#include "console/echoed_text.h"
#include "ext80/ext80.h"
#include "library/fitted.h"

void (*AnsweringHook)() = nullptr;

namespace {

// ---------------------------------------------------------------------------
// An element's value
// ---------------------------------------------------------------------------

template <typename T>
T Load(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// A whole number's decimal text.
template <typename T>
std::string_view WholeText(T value, std::array<char, 24>& room) {
  auto [end, error] = std::to_chars(room.data(), room.data() + room.size(), value);
  return {room.data(), static_cast<size_t>(end - room.data())};
}

// The code points' UTF-8, up to the first 0.
void Utf8Of(const char* at, size_t bytes, std::string& out) {
  out.clear();
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    auto c = Load<uint32_t>(at + i);
    if (c == 0) break;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// ---------------------------------------------------------------------------
// A number fitted to its prompt
// ---------------------------------------------------------------------------

// A number's exact decimal text ("-1.25", "1E-4000", "333...331e-130") as
// its sign, digits and power of ten; a trailing "+" says that nonzero
// digits follow those given.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
  bool moreFollow = false;
};

DecimalDigits DigitsOf(std::string_view text) {
  DecimalDigits d;
  if (text.ends_with('+')) {
    d.moreFollow = true;
    text.remove_suffix(1);
  }
  size_t end = std::min(text.find_first_of("eE"), text.size());
  if (end < text.size()) {
    std::string_view power = text.substr(end + 1);
    if (power.starts_with('+')) power.remove_prefix(1);
    std::from_chars(power.data(), power.data() + power.size(), d.exponent);
  }
  std::string_view mantissa = text.substr(0, end);
  if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) {
    d.negative = mantissa[0] == '-';
    mantissa.remove_prefix(1);
  }
  size_t point = mantissa.find('.');
  if (point == std::string_view::npos) {
    d.digits.assign(mantissa);
  } else {
    d.digits.reserve(mantissa.size());
    d.digits.assign(mantissa.substr(0, point)).append(mantissa.substr(point + 1));
    d.exponent -= static_cast<int64_t>(mantissa.size() - point - 1);
  }
  size_t last = d.digits.find_last_not_of('0');
  if (last != std::string::npos && !d.moreFollow) {
    d.exponent += static_cast<int64_t>(d.digits.size() - last - 1);
    d.digits.erase(last + 1);
  }
  return d;
}

// The text the library's fitting gives `value` at `prompt`, or false and
// the reason it has none.
FitOutcome Fit(std::string_view function, int prompt, const Value& value, FittedText& out) {
  switch (value.type) {
    case ValueType::Double: return FitDouble(function, prompt, value.number, out);
    case ValueType::Float: return FitFloat(function, prompt, static_cast<float>(value.number), out);
    case ValueType::Half: return FitHalf(function, prompt, static_cast<uint16_t>(value.uwhole), out);
    case ValueType::LongDouble: return FitLongDouble(function, prompt, value.wide, out);
    default: {
      DecimalDigits d = DigitsOf({value.text, value.size});
      return FitDecimal(function, prompt, d.negative, d.digits, d.exponent, d.moreFollow, out);
    }
  }
}

bool IsNan(const Value& value) {
  switch (value.type) {
    case ValueType::Double:
    case ValueType::Float: return std::isnan(value.number);
    case ValueType::Half: return (value.uwhole & 0x7C00) == 0x7C00 && (value.uwhole & 0x3FF) != 0;
    case ValueType::LongDouble: return std::isnan(value.wide);
    default: return false;
  }
}

bool IsNegative(const Value& value) {
  switch (value.type) {
    case ValueType::Double:
    case ValueType::Float: return std::signbit(value.number);
    case ValueType::Half: return (value.uwhole & 0x8000) != 0;
    case ValueType::LongDouble: return std::signbit(value.wide);
    default: return value.size > 0 && value.text[0] == '-';
  }
}

// ---------------------------------------------------------------------------
// A row answered
// ---------------------------------------------------------------------------

// The work of one call: the function, its prompts' limits, the columns.
struct Work {
  std::string_view function;
  const Function* known;
  const std::vector<ValueColumn>& columns;
  bool strict;
};

// What one thread keeps from row to row: the texts made of numbers.
struct RowRoom {
  std::array<std::string, 2> texts;
  std::array<std::string, 2> scratch;
  std::string refusal;
};

// Row `row`'s line appended to `rows`.
void AnswerRow(const Work& work, size_t row, RowRoom& room, AnsweredRows& rows) {
  GivenWork given;
  given.function = GivenTextOf(work.function);
  given.count = work.columns.size();
  bool missing = false, refused = false;
  for (size_t c = 0; c < work.columns.size() && c < given.texts.size(); ++c) {
    Value value = ValueAt(work.columns[c], row, room.scratch[c]);
    if (value.type == ValueType::Missing) {
      missing = true;
    } else if (value.type == ValueType::Text) {
      given.texts[c] = GivenTextOf({value.text, value.size});
    } else if (!missing && !refused) {
      if (ValueText(work.function, c, value, work.strict, room.texts[c])) {
        given.texts[c] = GivenTextOf(room.texts[c]);
      } else {
        refused = true;
        room.refusal = room.texts[c];
      }
    }
  }
  // A row without a value of every column is missing, refused or not.
  if (missing) {
    rows.missing.push_back(1);
  } else if (refused && work.known != nullptr && work.columns.size() == static_cast<size_t>(work.known->count)) {
    rows.missing.push_back(0);
    rows.text.append("Error: ").append(room.refusal);
    if (rows.status == 0) rows.status = 2;
  } else {
    rows.missing.push_back(0);
    int status = AnswerAsBatchLine(given, rows.text);
    if (rows.status == 0) rows.status = status;
  }
  rows.ends.push_back(rows.text.size());
}

void AnswerRun(const Work& work, size_t begin, size_t end, AnsweredRows& rows, const PoolStop& stop) {
  if (AnsweringHook != nullptr) AnsweringHook();
  OwnFloatingPoint arithmetic;
  RowRoom room;
  rows = AnsweredRows();
  rows.text.reserve((end - begin) * 24);  // an answer's field and a little
  rows.ends.reserve(end - begin);
  rows.missing.reserve(end - begin);
  for (size_t row = begin; row < end && !stop.Stopping(); ++row) AnswerRow(work, row, room, rows);
}

}  // namespace

namespace {
Value ValueIn(const ValueColumn& column, const char* at, std::string& scratch);
}  // namespace

Value ValueAt(const ValueColumn& column, size_t row, std::string& scratch) {
  const char* at = column.base + static_cast<std::ptrdiff_t>(row) * column.stride;
  if (column.mixed) return Load<Value>(at);
  Value value = ValueIn(column, at, scratch);
  // A NaN in a column is a missing value, as numpy and pandas mark one.
  return IsNan(value) ? Value() : value;
}

namespace {

Value ValueIn(const ValueColumn& column, const char* at, std::string& scratch) {
  Value value;
  value.type = column.type;
  switch (column.type) {
    case ValueType::Text:
      value.text = at;
      value.size = static_cast<uint32_t>(column.itemSize != 0 ? strnlen(at, column.itemSize) : std::strlen(at));
      break;
    case ValueType::Double:
      value.number = Load<double>(at);
      break;
    case ValueType::Float:
      value.number = Load<float>(at);
      break;
    case ValueType::Half:
      value.uwhole = Load<uint16_t>(at);
      break;
    case ValueType::LongDouble:
      value.wide = Load<long double>(at);
      break;
    case ValueType::Signed:
      switch (column.itemSize) {
        case 1: value.whole = Load<int8_t>(at); break;
        case 2: value.whole = Load<int16_t>(at); break;
        case 4: value.whole = Load<int32_t>(at); break;
        default: value.whole = Load<int64_t>(at); break;
      }
      break;
    case ValueType::Unsigned:
      switch (column.itemSize) {
        case 1: value.uwhole = Load<uint8_t>(at); break;
        case 2: value.uwhole = Load<uint16_t>(at); break;
        case 4: value.uwhole = Load<uint32_t>(at); break;
        default: value.uwhole = Load<uint64_t>(at); break;
      }
      break;
    case ValueType::Ucs4:
      Utf8Of(at, column.itemSize, scratch);
      value.type = ValueType::Text;
      value.text = scratch.c_str();
      value.size = static_cast<uint32_t>(scratch.size());
      break;
    case ValueType::Digits:
    case ValueType::Missing:
      break;
  }
  return value;
}

}  // namespace

bool ValueText(std::string_view function, size_t prompt, const Value& value, bool strict, std::string& text) {
  text.clear();
  std::array<char, 24> room;
  switch (value.type) {
    case ValueType::Missing:
      return false;
    case ValueType::Text:
      text.assign(value.text, value.size);
      return true;
    case ValueType::Signed:
      text.assign(WholeText(value.whole, room));
      return true;
    case ValueType::Unsigned:
      text.assign(WholeText(value.uwhole, room));
      return true;
    default:
      break;
  }
  int index = static_cast<int>(prompt);
  FittedText fitted;
  switch (Fit(function, index, value, fitted)) {
    case FitOutcome::Fitted:
      break;
    case FitOutcome::NotFinite:
      text = NotFiniteRefusal(function, index, IsNegative(value), IsNan(value));
      return false;
    default:
      // No such function or prompt (the answer says so), or a decimal no
      // prompt could hold: its shortest text, for the answer to refuse.
      if (Fit("prime", 0, value, fitted) != FitOutcome::Fitted) {
        text.assign(value.type == ValueType::Digits ? std::string_view(value.text, value.size) : "0");
        return true;
      }
      break;
  }
  text.assign(fitted.View());
  if (!strict || !fitted.rounded) return true;
  // strict: the value as it is does not fit; its text with the most digits is the hint.
  const Function* known = FindFunction(function);
  FittedText whole;
  Fit("prime", 0, value, whole);
  std::string hint = text;
  text.assign(known->name).append(": ").append(known->prompts[prompt].name).append(" ").append(whole.View());
  text.append(" is longer than the ").append(std::to_string(PromptKeeps(function, index)));
  text.append(" characters the prompt keeps; try ").append(hint);
  return false;
}

namespace {

// How often the calling thread asks its caller whether to go on while it
// waits or answers: Ctrl+C is seen within this.
constexpr std::chrono::milliseconds kLookUp{50};

}  // namespace

ColumnsEnd AnswerColumns(std::string_view function, const std::vector<ValueColumn>& columns, size_t rows, int jobs,
                         bool strict, const ColumnsCaller& caller) {
  Work work{function, FindFunction(function), columns, strict};
  struct Slot {
    size_t begin = 0, end = 0;
    AnsweredRows answered;
  };
  std::vector<Slot> slots(PoolSlots(static_cast<unsigned>(std::max(jobs, 1))));
  size_t next = 0;
  bool stopped = false;
  PoolWork pool;
  pool.jobs = static_cast<unsigned>(std::max(jobs, 1));
  pool.make = [&](size_t slot, size_t lines, bool) {
    if (next == rows || stopped) return Made::End;
    Slot& chunk = slots[slot];
    chunk.begin = next;
    chunk.end = next = std::min(rows, next + lines);
    if (!caller.prepare(chunk.begin, chunk.end)) {
      stopped = true;
      return Made::End;
    }
    return Made::Chunk;
  };
  pool.answer = [&](size_t slot, const PoolStop& stop) {
    Slot& chunk = slots[slot];
    AnswerRun(work, chunk.begin, chunk.end, chunk.answered, stop);
  };
  pool.deliver = [&](size_t slot) {
    Slot& chunk = slots[slot];
    bool going = caller.take(chunk.begin, chunk.answered);
    chunk.answered = AnsweredRows();
    return going;
  };
  pool.poll = [&] { return !caller.waiting(); };
  pool.pollEvery = kLookUp;
  return RunPool(pool).end == PoolEnd::Stopped || stopped ? ColumnsEnd::Stopped : ColumnsEnd::Done;
}

ColumnsEnd AnswerBatchText(std::string_view input, int jobs, const BatchCaller& caller, int& status) {
  BatchRun run = BatchOfTextJobs(
      input, static_cast<unsigned>(std::max(jobs, 1)),
      [&](std::string_view lines) { return caller.take(lines); }, [&] { return !caller.waiting(); });
  status = run.status;
  if (run.utf16) return ColumnsEnd::Utf16;
  return run.stopped ? ColumnsEnd::Stopped : ColumnsEnd::Done;
}

int CommandLineAnswer(const std::vector<std::string_view>& words, std::string& out, std::string& err) {
  OwnFloatingPoint arithmetic;
  GivenWork work;
  work.function = GivenTextOf(words.empty() ? "" : words[0]);
  work.count = words.empty() ? 0 : words.size() - 1;
  for (size_t i = 1; i < words.size() && i <= work.texts.size(); ++i) work.texts[i - 1] = GivenTextOf(words[i]);
  return CommandLineLines(work, out, err);
}

std::string EchoedArgument(std::string_view argument) { return EchoedText(argument); }
