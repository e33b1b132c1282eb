// The batch panel's module: lines in, answers out, exactly as --batch gives
// them, fed piece by piece by the page's batch worker. It has no screen and
// no key wait, so it is built without the menus' ASYNCIFY, and its memory
// holds one piece and that piece's answers, whatever the input's size.
#include <emscripten.h>

#include <cstddef>
#include <string>

#include "app/answer_modes.h"
#include "app/answers.h"
#include "app/batch.h"

namespace {

Batch Work;           // the batch under way
std::string Piece;    // the input's next bytes, written by the worker
std::string Answers;  // the last piece's answers

}  // namespace

int main() { AnswerSetUp(); }

extern "C" {

// A new batch; returns where its pieces of up to `pieceSize` bytes go.
EMSCRIPTEN_KEEPALIVE char* numerava_batch_begin(size_t pieceSize) {
  Work = Batch{};
  Piece.assign(pieceSize, '\0');
  Answers.clear();
  Answers.shrink_to_fit();
  return Piece.data();
}

// Answers the `size` bytes written at the piece, and with `last` the line
// left without its LF; returns the answers' size (read at
// numerava_batch_answers), or -1 once the input is known to be UTF-16.
EMSCRIPTEN_KEEPALIVE int numerava_batch_piece(size_t size, int last) {
  Answers.clear();
  std::string_view bytes(Piece.data(), size);
  while (!bytes.empty()) bytes.remove_prefix(BatchBytes(Work, bytes, Answers, static_cast<size_t>(-1)));
  if (Work.start == InputStart::Utf16) return -1;
  if (last) BatchEnd(Work, Answers);
  return static_cast<int>(Answers.size());
}

EMSCRIPTEN_KEEPALIVE const char* numerava_batch_answers() { return Answers.data(); }

// The exit status so far: that of the first line that failed.
EMSCRIPTEN_KEEPALIVE int numerava_batch_status() { return Work.status; }

// A new chunk of a batch cut at line ends, as numerava_batch_begin begins
// one; only the `first` chunk is the input's start, whose first bytes may be
// a byte order mark. The others are text from their first byte.
EMSCRIPTEN_KEEPALIVE char* numerava_batch_begin_chunk(size_t pieceSize, int first) {
  char* piece = numerava_batch_begin(pieceSize);
  if (!first) Work.start = InputStart::Text;
  return piece;
}

// The command's refusal of UTF-16 input, with its line end.
EMSCRIPTEN_KEEPALIVE const char* numerava_batch_utf16_refusal() { return kUtf16Refused.data(); }
}
