#include "library/answer_columns.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "app/batch.h"
#include "ext80/ext80.h"

namespace {

// Fewer rows than this are not worth a thread of their own.
constexpr size_t kRowsPerThread = 2048;

// Rows [first, last) answered on the calling thread into `answers`, its ends
// counted from its own text.
void AnswerRows(std::string_view function, const std::vector<TextColumn>& columns, size_t first, size_t last,
                ColumnAnswers& answers) {
  OwnFloatingPoint arithmetic;
  GivenWork work;
  work.function = GivenTextOf(function);
  work.count = columns.size();
  answers.ends.reserve(last - first);
  answers.text.reserve((last - first) * 24);  // an answer's field and a little
  for (size_t row = first; row < last; ++row) {
    for (size_t i = 0; i < columns.size() && i < work.texts.size(); ++i) {
      work.texts[i] = GivenTextOf(columns[i][row]);
    }
    int status = AnswerAsBatchLine(work, answers.text);
    answers.ends.push_back(answers.text.size());
    if (answers.status == 0) answers.status = status;
  }
}

}  // namespace

ColumnAnswers AnswerColumns(std::string_view function, const std::vector<TextColumn>& columns, size_t rows, int jobs) {
  size_t threads = std::clamp<size_t>(rows / kRowsPerThread, 1, static_cast<size_t>(std::max(jobs, 1)));
  std::vector<ColumnAnswers> parts(threads);
  std::vector<std::exception_ptr> failures(threads);
  auto answerPart = [&](size_t part) {
    try {
      AnswerRows(function, columns, rows * part / threads, rows * (part + 1) / threads, parts[part]);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  auto joinAll = [&helpers] {
    for (std::thread& helper : helpers) helper.join();
  };
  try {
    for (size_t part = 1; part < threads; ++part) helpers.emplace_back(answerPart, part);
  } catch (...) {
    joinAll();  // a thread that could not be started: those that were, ended first
    throw;
  }
  answerPart(0);
  joinAll();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  // The parts in order, the ends counted from the whole text.
  ColumnAnswers all = std::move(parts[0]);
  for (size_t part = 1; part < threads; ++part) {
    size_t offset = all.text.size();
    all.text += parts[part].text;
    for (size_t end : parts[part].ends) all.ends.push_back(offset + end);
    if (all.status == 0) all.status = parts[part].status;
  }
  return all;
}
