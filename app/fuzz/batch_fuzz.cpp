// Random bytes as a batch's standard input, cut into reads where the data
// says: every line gets exactly one line of output, whatever the cuts, and
// nothing crashes or hangs. (Input that starts as UTF-16 gets none at all.)
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/answers.h"
#include "app/batch.h"

namespace {

// The batch's output for `input` read in pieces of `piece` bytes; a small
// output limit makes the batch stop and go on mid-read as well.
std::string BatchOutput(std::string_view input, size_t piece, size_t outLimit, int& status, InputStart& start) {
  static Batch batch;
  batch = Batch{};
  std::string out, all;
  for (size_t at = 0; at < input.size(); at += piece) {
    std::string_view bytes = input.substr(at, piece);
    while (!bytes.empty()) {
      bytes.remove_prefix(BatchBytes(batch, bytes, out, outLimit));
      all += out;
      out.clear();
    }
  }
  BatchEnd(batch, out);
  status = batch.status;
  start = batch.start;
  return all + out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool setUp = (AnswerSetUp(), true);
  (void)setUp;
  if (size == 0) return 0;
  // Byte 0: the size of each read.
  size_t piece = data[0] % 17 + 1;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  int wholeStatus = 0, piecesStatus = 0;
  InputStart wholeStart, piecesStart;
  std::string whole = BatchOutput(input, input.size() + 1, size_t{1} << 20, wholeStatus, wholeStart);
  std::string pieces = BatchOutput(input, piece, 1, piecesStatus, piecesStart);
  if (whole != pieces || wholeStatus != piecesStatus || wholeStart != piecesStart) std::abort();
  if (wholeStart == InputStart::Utf16) {
    if (!whole.empty()) std::abort();
    return 0;
  }

  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);  // a byte order mark, skipped
  size_t linesIn = 0;
  for (char c : input) linesIn += c == '\n';
  if (!input.empty() && input.back() != '\n') ++linesIn;
  size_t linesOut = 0;
  for (char c : whole) linesOut += c == '\n';
  if (linesOut != linesIn || (!whole.empty() && whole.back() != '\n')) std::abort();
  // The status is that of the first line that failed. No answer starts as a
  // failure does: fields start with a blank or "-", a verdict with a number.
  int firstFailure = 0;
  for (size_t at = 0; at < whole.size() && firstFailure == 0; at = whole.find('\n', at) + 1) {
    std::string_view line(whole.data() + at, whole.find('\n', at) - at);
    if (line.starts_with("Error: ")) firstFailure = 2;
    if (line.starts_with("Runtime error ")) firstFailure = std::atoi(std::string(line.substr(14, 3)).c_str());
  }
  if (firstFailure != wholeStatus) std::abort();
  return 0;
}
