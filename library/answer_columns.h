// Many answers in one call, for C++ callers such as the Python module: one
// function over columns of texts, row by row, on as many threads as asked.
// Link the CMake target numerava_answers (a static, position-independent
// library of the whole answer road; numerava.h's calls are in it too).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The texts of one argument, row by row.
using TextColumn = std::vector<std::string_view>;

struct ColumnAnswers {
  std::string text;          // every row's line, one after another, without line ends
  std::vector<size_t> ends;  // row i is text[ends[i - 1], ends[i]), row 0 from 0
  int status = 0;            // as the batch's exit code: the first failing row's, else 0
};

// Row i is the work `function columns[0][i] columns[1][i] ...`, each text
// taken whole as typed at its prompt (blanks and all), as numerava_answer
// takes its args; its line is what the batch writes for such work: the
// answer, the run-time error's message, or "Error: " and the reason of a
// refusal (a wrong count of columns refuses every row). Every column holds
// at least `rows` texts, which must stay as they are until the call returns.
//
// With `jobs` above 1 the rows are shared out in order among that many
// threads (fewer for few rows), each answering its own; the lines are the
// same as on one. It touches nothing of the caller's but `columns`, so
// Python's GIL may be released around it. Throws only what the standard
// library throws for want of memory or of threads.
ColumnAnswers AnswerColumns(std::string_view function, const std::vector<TextColumn>& columns, size_t rows,
                            int jobs = 1);
