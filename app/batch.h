// The batch: lines "FUNCTION ARG..." in, one line out for each, in order.
// The input is split as it streams in; of a line only its first three fields
// are kept, each cut at kFieldKeep bytes, so memory stays bounded whatever
// comes in.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/answers.h"

// The line being read: fields are separated by blanks and tabs; a CR right
// before the line's end is dropped.
struct BatchLine {
  std::array<std::array<char, kFieldKeep>, 3> kept;
  std::array<size_t, 3> size{};  // each field's full size
  size_t fields = 0;             // how many on the line, however many
  bool inField = false;
  bool cr = false;        // the last byte was a CR
  bool started = false;   // a byte of this line was read
  bool complete = false;  // its LF was read

  std::string_view Kept(size_t field) const { return {kept[field].data(), std::min(size[field], kFieldKeep)}; }
};

// Reads `bytes` into `line` up to and including the first LF; returns the
// bytes taken. `line.complete` tells whether the line ended.
size_t SplitLine(BatchLine& line, std::string_view bytes);

// A fresh line.
void ClearLine(BatchLine& line);

// What the input starts with. A UTF-8 byte order mark (as Windows editors
// write it) is dropped; a UTF-16 one (FF FE or FE FF) refuses the whole
// input, which holds no line the batch could read.
enum class InputStart : unsigned char { NotYetKnown, Text, Utf16 };
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF", kUtf16Little = "\xFF\xFE", kUtf16Big = "\xFE\xFF";

// What input whose first bytes are `head` starts with; Text begins with
// kUtf8Mark when there is one to drop.
InputStart StartOf(std::string_view head);

struct Batch {
  BatchLine line;
  int status = 0;  // of the first line that failed
  InputStart start = InputStart::NotYetKnown;
  // The input's first bytes while they may still be a byte order mark.
  std::array<char, 3> head{};
  size_t headSize = 0;
};

// Answers the complete lines of `bytes`, appending one line each to `out`,
// and keeps the start of an unfinished line for the next call. Stops once
// `out` holds `outLimit` bytes or more; returns the bytes taken. Input that
// starts as UTF-16 is taken whole and answered not at all (`start` tells).
size_t BatchBytes(Batch& batch, std::string_view bytes, std::string& out, size_t outLimit);

// A piece of work's line as the batch writes it, without the line end,
// appended to `out`: the answer, the run-time error's message, or "Error: "
// and the reason of a refusal. Returns the line's status.
int AnswerAsBatchLine(const GivenWork& work, std::string& out);

// One line, without its LF, as the batch answers it: its output line,
// without the line end, appended to `out`; returns the line's status (0 for
// an answer and for an empty line, else the error's number, or 2). A CR at
// its end is dropped.
int AnswerBatchLine(std::string_view line, std::string& out);

// The end of the input: a last line without its LF is answered too.
void BatchEnd(Batch& batch, std::string& out);

// The whole input at once, held in memory: the answers to `bytes` appended to
// `out` as BatchBytes and BatchEnd give them. Returns the exit status.
int BatchOfText(std::string_view bytes, std::string& out);
