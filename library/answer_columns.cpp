#include "library/answer_columns.h"

#include <algorithm>
#include <array>
#include <atomic>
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

#include "app/batch.h"
#include "app/functions.h"
#include "console/echoed_text.h"
#include "ext80/ext80.h"
#include "library/fitted.h"

void (*AnsweringHook)() = nullptr;

namespace {

// Rows a run: enough to make a thread's hand-over cheap, few enough that
// the last runs leave no thread idle for long and that Ctrl+C is seen soon.
constexpr size_t kRowsARun = 8192;

// Bytes of batch input a run, cut at a line's end.
constexpr size_t kBatchRunBytes = 256 * 1024;

// How long the calling thread waits for a run before it looks up.
constexpr std::chrono::milliseconds kLookUp{20};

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
  size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) d.negative = text[at++] == '-';
  for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
    if (text[at] == '.') {
      d.exponent = 0;  // counted below from the digits after the point
      for (size_t after = at + 1; after < text.size() && text[after] >= '0' && text[after] <= '9'; ++after) --d.exponent;
    } else {
      d.digits += text[at];
    }
  }
  if (at < text.size()) {
    int64_t power = 0;
    std::string_view rest = text.substr(at + 1);
    if (rest.starts_with('+')) rest.remove_prefix(1);
    std::from_chars(rest.data(), rest.data() + rest.size(), power);
    d.exponent += power;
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

void AnswerRun(const Work& work, size_t begin, size_t end, AnsweredRows& rows) {
  if (AnsweringHook != nullptr) AnsweringHook();
  OwnFloatingPoint arithmetic;
  RowRoom room;
  rows.text.reserve((end - begin) * 24);  // an answer's field and a little
  rows.ends.reserve(end - begin);
  rows.missing.reserve(end - begin);
  for (size_t row = begin; row < end; ++row) AnswerRow(work, row, room, rows);
}

// ---------------------------------------------------------------------------
// Runs of rows in order on many threads
// ---------------------------------------------------------------------------

// What is answered: run k's lines into `rows`.
using RunWork = std::function<void(size_t k, AnsweredRows& rows)>;

// Runs 0 to count - 1, answered in order. The calling thread prepares runs a
// window ahead of the one it takes; the threads answer prepared runs in
// order, each the next no one has begun; the calling thread answers a run
// itself when it comes to one no thread has begun. So at most `window` runs'
// answers are held at once, whatever the number of runs.
class Runs {
 public:
  Runs(RunWork work, size_t count, size_t threads)
      : work_(std::move(work)), count_(count), window_(2 * threads + 2), slots_(window_) {
    try {
      for (size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked: the calling thread answers what they do not.
    }
  }
  ~Runs() { Stop(); }
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;

  // `prepare(k)` before run k is answered, `take(k, rows)` after, in order;
  // `waiting()` while the calling thread waits. Each may stop it all.
  template <typename Prepare, typename Take, typename Waiting>
  ColumnsEnd Go(Prepare prepare, Take take, Waiting waiting) {
    for (size_t k = 0; k < count_; ++k) {
      while (prepared_ < count_ && prepared_ < k + window_) {
        if (!prepare(prepared_)) return ColumnsEnd::Stopped;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++prepared_;
        }
        changed_.notify_all();
      }
      AnsweredRows rows;
      if (!Await(k, waiting, rows)) return ColumnsEnd::Stopped;
      if (!take(k, rows)) return ColumnsEnd::Stopped;
    }
    return ColumnsEnd::Done;
  }

 private:
  static constexpr size_t kNone = ~size_t(0);
  struct Slot {
    size_t run = kNone;  // whose answers these are, kNone for none
    bool done = false;
    std::exception_ptr failure;
    AnsweredRows rows;
  };

  // Run k's answers: the calling thread's own when no thread has begun it.
  template <typename Waiting>
  bool Await(size_t k, Waiting& waiting, AnsweredRows& rows) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[k % window_];
    if (next_ == k) {
      ++next_;
      lock.unlock();
      work_(k, rows);
      return true;
    }
    while (!(slot.run == k && slot.done)) {
      if (changed_.wait_for(lock, kLookUp) == std::cv_status::timeout) {
        lock.unlock();
        if (!waiting()) return false;
        lock.lock();
      }
    }
    std::exception_ptr failure = slot.failure;
    rows = std::move(slot.rows);
    slot = Slot();
    lock.unlock();
    changed_.notify_all();  // the slot is free for run k + window
    if (failure) std::rethrow_exception(failure);
    return true;
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || (next_ < prepared_ && slots_[next_ % window_].run == kNone); });
      if (stopping_) return;
      size_t k = next_++;
      Slot& slot = slots_[k % window_];
      slot.run = k;
      lock.unlock();
      AnsweredRows rows;
      std::exception_ptr failure;
      try {
        work_(k, rows);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      slot.rows = std::move(rows);
      slot.failure = failure;
      slot.done = true;
      changed_.notify_all();
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  RunWork work_;
  size_t count_, window_;
  std::vector<Slot> slots_;  // run k's in slots_[k % window_], under mutex_
  size_t prepared_ = 0;      // runs below it may be answered, under mutex_
  size_t next_ = 0;          // the first run no one has begun, under mutex_
  bool stopping_ = false;    // under mutex_
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
};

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

// One job is the calling thread's alone; more are threads of their own,
// never more than there are runs.
size_t ThreadsFor(int jobs, size_t runs) { return jobs <= 1 ? 0 : std::min(static_cast<size_t>(jobs), runs); }

}  // namespace

ColumnsEnd AnswerColumns(std::string_view function, const std::vector<ValueColumn>& columns, size_t rows, int jobs,
                         bool strict, const ColumnsCaller& caller) {
  Work work{function, FindFunction(function), columns, strict};
  size_t count = (rows + kRowsARun - 1) / kRowsARun;
  auto begin = [rows](size_t k) { return std::min(rows, k * kRowsARun); };
  Runs runs([&](size_t k, AnsweredRows& answered) { AnswerRun(work, begin(k), begin(k + 1), answered); }, count,
            ThreadsFor(jobs, count));
  return runs.Go([&](size_t k) { return caller.prepare(begin(k), begin(k + 1)); },
                 [&](size_t k, AnsweredRows& answered) { return caller.take(begin(k), answered); }, caller.waiting);
}

ColumnsEnd AnswerBatchText(std::string_view input, int jobs, const BatchCaller& caller) {
  // Run k is input[starts[k], starts[k + 1]), each but the last ending in an LF.
  std::vector<size_t> starts{0};
  while (starts.back() < input.size()) {
    size_t end = input.find('\n', std::min(input.size(), starts.back() + kBatchRunBytes));
    starts.push_back(end == std::string_view::npos ? input.size() : end + 1);
  }
  size_t count = starts.size() - 1;
  Runs runs(
      [&](size_t k, AnsweredRows& answered) {
        if (AnsweringHook != nullptr) AnsweringHook();
        OwnFloatingPoint arithmetic;
        std::string_view run = input.substr(starts[k], starts[k + 1] - starts[k]);
        answered.text.reserve(run.size() * 2);
        while (!run.empty()) {
          size_t end = std::min(run.find('\n'), run.size());
          int status = AnswerBatchLine(run.substr(0, end), answered.text);
          answered.text += '\n';
          if (answered.status == 0) answered.status = status;
          run.remove_prefix(std::min(end + 1, run.size()));
        }
      },
      count, ThreadsFor(jobs, count));
  return runs.Go([](size_t) { return true; }, [&](size_t, AnsweredRows& answered) { return caller.take(answered); },
                 caller.waiting);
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
