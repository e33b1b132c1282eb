#include "app/batch.h"

#include <algorithm>
#include <bit>

#include "numtext/char_words.h"

namespace {

// The bytes of a word of text at or below the blank, as the top bit of each.
// Exact for the lowest one, which is all the scan uses: a byte above a
// flagged one may be flagged by the borrow, none below it.
constexpr uint64_t AtOrBelowBlank(uint64_t chars) { return (chars - kEachByte * 0x21) & ~chars & kTopBits; }

// The first byte at or below the blank from c on in [begin, end), or end;
// eight at a time, and the last few as the top of the word that ends at
// `end`, whose bytes shifted in are zeros and stand for the end.
const char* NextAtOrBelowBlank(const char* c, const char* begin, const char* end) {
  for (; end - c >= 8; c += 8) {
    uint64_t flagged = AtOrBelowBlank(LoadEightChars(c));
    if (flagged != 0) return c + (std::countr_zero(flagged) >> 3);
  }
  if (c == end) return end;
  if (end - begin >= 8) {
    uint64_t chars = LoadEightChars(end - 8) >> (8 * (8 - (end - c)));  // 1 to 7 bytes left
    return c + (std::countr_zero(AtOrBelowBlank(chars)) >> 3);
  }
  while (c < end && static_cast<unsigned char>(*c) > ' ') ++c;
  return c;
}

// Bytes of a field: the first kFieldKeep are kept, the rest only counted.
void Put(BatchLine& line, std::string_view bytes) {
  if (!line.inField) {
    line.inField = true;
    if (++line.fields <= line.size.size()) line.size[line.fields - 1] = 0;
  }
  if (line.fields > line.size.size()) return;
  size_t& size = line.size[line.fields - 1];
  // With 1020 bytes kept and 10 more coming, 4 are copied and the size becomes 1030, by which
  // AnswerOf knows the text was cut.
  if (size < kFieldKeep) {
    size_t room = std::min(bytes.size(), kFieldKeep - size);
    std::copy_n(bytes.begin(), room, line.kept[line.fields - 1].begin() + size);
  }
  size += bytes.size();
}

bool EndsAField(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The answer to one line of `fields` fields, the first three given, as its
// line of output without the line end; returns the line's status.
int AnswerFields(const std::array<GivenText, 3>& given, size_t fields, std::string& out) {
  if (fields == 0) return 0;
  GivenWork work;
  work.function = given[0];
  work.count = fields - 1;
  for (size_t i = 1; i < fields && i < 3; ++i) work.texts[i - 1] = given[i];
  return AnswerAsBatchLine(work, out);
}

// A line's output and its line end; the first line that fails gives the
// batch its status.
void EndLine(Batch& batch, int status, std::string& out) {
  out += '\n';
  if (batch.status == 0) batch.status = status;
}

// The line gathered across pieces of input.
void AnswerLine(Batch& batch, std::string& out) {
  const BatchLine& line = batch.line;
  std::array<GivenText, 3> given;
  for (size_t i = 0; i < line.fields && i < 3; ++i) given[i] = {line.Kept(i), line.size[i]};
  EndLine(batch, AnswerFields(given, line.fields, out), out);
}

}  // namespace

int AnswerAsBatchLine(const GivenWork& work, std::string& out) {
  size_t start = out.size();
  Answered answer = AnswerOf(work, out);
  if (answer.outcome == Outcome::Refused || answer.outcome == Outcome::Misused) out.insert(start, "Error: ");
  return answer.status;
}

// Split in place; a CR right before the line's end is dropped, any other is
// a byte of its field.
int AnswerBatchLine(std::string_view text, std::string& out) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  // Each field goes straight where the work keeps it: gathered apart and
  // copied over, it would be read back whole right after its parts were
  // stored.
  GivenWork work;
  size_t fields = 0;
  const char* c = text.data();
  const char* end = c + text.size();
  for (;;) {
    while (c < end && (*c == ' ' || *c == '\t')) ++c;
    if (c == end) break;
    const char* start = c;
    // Bytes above the blank are a field's, and nearly all there are; a
    // control byte is one too.
    for (;;) {
      c = NextAtOrBelowBlank(c, text.data(), end);
      if (c == end || *c == ' ' || *c == '\t') break;
      ++c;
    }
    size_t size = static_cast<size_t>(c - start);
    GivenText& field = fields == 0 ? work.function : work.texts[fields < 3 ? fields - 1 : 0];
    if (fields < 3) field = {std::string_view(start, std::min(size, kFieldKeep)), size};
    ++fields;
  }
  if (fields == 0) return 0;
  work.count = fields - 1;
  return AnswerAsBatchLine(work, out);
}

namespace {

// A whole line found in one piece of input, without its LF.
void AnswerWholeLine(Batch& batch, std::string_view text, std::string& out) {
  EndLine(batch, AnswerBatchLine(text, out), out);
}

}  // namespace

// The old sizes may stay: Put zeroes a size when its field opens.
void ClearLine(BatchLine& line) {
  line.fields = 0;
  line.inField = line.cr = line.started = line.complete = false;
}

size_t SplitLine(BatchLine& line, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    line.started = true;
    if (c == '\n') {
      line.cr = false;  // a CR before the LF is dropped
      line.complete = true;
      return i + 1;
    }
    // A CR waits for the next byte, perhaps in another call: "7\r\n" gives the field "7", "7\r8"
    // one of three bytes.
    if (line.cr) {
      // Not at the line's end: a CR is a byte of the text like any other.
      line.cr = false;
      Put(line, "\r");
    }
    if (c == '\r') {
      line.cr = true;
    } else if (c == ' ' || c == '\t') {
      line.inField = false;
    } else {
      size_t end = i + 1;
      while (end < bytes.size() && !EndsAField(bytes[end])) ++end;
      Put(line, bytes.substr(i, end - i));
      i = end - 1;
    }
  }
  return bytes.size();
}

InputStart StartOf(std::string_view head) {
  for (std::string_view mark : {kUtf16Little, kUtf16Big}) {
    if (head.starts_with(mark)) return InputStart::Utf16;
  }
  for (std::string_view mark : {kUtf8Mark, kUtf16Little, kUtf16Big}) {
    if (head.size() < mark.size() && mark.starts_with(head)) return InputStart::NotYetKnown;
  }
  return InputStart::Text;
}

namespace {

size_t AnswerLines(Batch& batch, std::string_view bytes, std::string& out, size_t outLimit) {
  size_t taken = 0;
  while (taken < bytes.size() && out.size() < outLimit) {
    // Most lines lie whole in one piece of input: no copy of their fields.
    if (!batch.line.started) {
      size_t end = bytes.find('\n', taken);
      if (end != std::string_view::npos) {
        AnswerWholeLine(batch, bytes.substr(taken, end - taken), out);
        taken = end + 1;
        continue;
      }
    }
    taken += SplitLine(batch.line, bytes.substr(taken));
    if (!batch.line.complete) break;
    AnswerLine(batch, out);
    ClearLine(batch.line);
  }
  return taken;
}

// Takes the input's first bytes into `batch.head` until they tell what the
// input starts with; returns the bytes taken.
size_t ReadStart(Batch& batch, std::string_view bytes) {
  size_t taken = 0;
  while (batch.start == InputStart::NotYetKnown && taken < bytes.size()) {
    batch.head[batch.headSize++] = bytes[taken++];
    std::string_view head(batch.head.data(), batch.headSize);
    batch.start = StartOf(head);
    if (head == kUtf8Mark) batch.headSize = 0;
  }
  return taken;
}

// The head's bytes, which began no byte order mark, as the input's first.
void AnswerHead(Batch& batch, std::string& out) {
  AnswerLines(batch, {batch.head.data(), batch.headSize}, out, static_cast<size_t>(-1));
  batch.headSize = 0;
}

}  // namespace

size_t BatchBytes(Batch& batch, std::string_view bytes, std::string& out, size_t outLimit) {
  size_t taken = 0;
  if (batch.start == InputStart::NotYetKnown) {
    taken = ReadStart(batch, bytes);
    if (batch.start == InputStart::Text) AnswerHead(batch, out);
  }
  if (batch.start != InputStart::Text) return bytes.size();
  return taken + AnswerLines(batch, bytes.substr(taken), out, outLimit);
}

void BatchEnd(Batch& batch, std::string& out) {
  if (batch.start == InputStart::Utf16) return;
  if (batch.start == InputStart::NotYetKnown) {
    batch.start = InputStart::Text;
    AnswerHead(batch, out);
  }
  if (!batch.line.started) return;
  batch.line.cr = false;
  AnswerLine(batch, out);
  ClearLine(batch.line);
}

int BatchOfText(std::string_view bytes, std::string& out) {
  Batch batch;
  while (!bytes.empty()) bytes.remove_prefix(BatchBytes(batch, bytes, out, static_cast<size_t>(-1)));
  BatchEnd(batch, out);
  return batch.status;
}
