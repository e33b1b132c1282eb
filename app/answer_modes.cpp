#include "app/answer_modes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/select.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "app/answers.h"
#include "app/batch.h"
#include "app/functions.h"
#include "app/reasons.h"
#include "console/runtime.h"
#include "console/standard_streams.h"

namespace {

// Output goes out in blocks of about this size; input comes in the same.
constexpr size_t kBlock = 64 * 1024;

}  // namespace

#ifdef _WIN32
// Windows has no SIGPIPE: a write to a closed pipe fails, which WriteAll
// takes as the quiet end.
void AsAFilter() {}

// A pipe tells what waits in it; a file is always there to be read; a
// console's line is the user's, so the answers go out first.
bool InputReady() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  switch (GetFileType(in)) {
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      return PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0;
    }
    case FILE_TYPE_DISK:
      return true;
    default:
      return false;
  }
}
#else
// The way a filter takes a reader that goes away: SIGPIPE as it comes.
void AsAFilter() { std::signal(SIGPIPE, SIG_DFL); }

// select, not poll: macOS's poll takes a terminal for an invalid descriptor
// and says it is ready, and typed lines would wait for their answers.
bool InputReady() {
  fd_set in;
  FD_ZERO(&in);
  FD_SET(STDIN_FILENO, &in);
  timeval now{};
  return select(STDIN_FILENO + 1, &in, nullptr, nullptr, &now) > 0;
}
#endif

// The second line after a run-time error's message: why, in words, with the
// texts as typed ("numerava: ln: the logarithm of 0").
std::string ReasonLine(const GivenWork& work, const Answered& answer) {
  const Function* function = FindFunction(work.function.kept);
  if (function == nullptr) return "";
  std::string_view texts[] = {work.texts[0].kept, work.texts[1].kept};
  std::string reason = ReasonFor(function->name, answer.status, answer.place,
                                 std::span(texts, std::min(work.count, std::size(texts))));
  if (reason.empty()) return "";
  return "numerava: " + std::string(function->name) + ": " + reason + "\n";
}

int RunOneAnswer(int argc, char** argv) {
  AsAFilter();
  TakeRunTimeHooks();
  AnswerSetUp();
  GivenWork work;
  work.function = GivenTextOf(argv[1]);
  work.count = static_cast<size_t>(argc - 2);
  for (int i = 2; i < argc && i < 4; ++i) work.texts[i - 2] = GivenTextOf(argv[i]);
  std::string text, line;
  Answered answer = AnswerOf(work, text);
  switch (answer.outcome) {
    case Outcome::Answer:
      line.assign(answer.text).append("\n");
      WriteAll(Stream::Output, line);
      return 0;
    case Outcome::RunTimeError:
      line.assign(answer.text).append("\n").append(ReasonLine(work, answer));
      break;
    case Outcome::Refused:
      line.assign("numerava: ").append(RefusalFor(work, answer)).append("\n");
      break;
    case Outcome::Misused:
      line.assign("numerava: ").append(answer.text).append("; try 'numerava --help'\n");
      break;
  }
  WriteAll(Stream::Error, line);
  return answer.status;
}

int RunBatch() {
  AsAFilter();
  TakeRunTimeHooks();
  AnswerSetUp();
  static Batch batch;
  static char input[kBlock];
  std::string out;
  out.reserve(2 * kBlock);
  for (;;) {
    // A co-process waits for its answers: they go out whenever no more
    // input is there to be read at once.
    if (!out.empty() && (out.size() >= kBlock || !InputReady())) {
      WriteAll(Stream::Output, out);
      out.clear();
    }
    long n = ReadStandardInput(input, sizeof input);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      WriteAll(Stream::Output, out);
      ReportUnreadableInput();
      return 1;
    }
    if (n == 0) break;
    std::string_view bytes(input, static_cast<size_t>(n));
    while (!bytes.empty()) {
      bytes.remove_prefix(BatchBytes(batch, bytes, out, kBlock));
      if (batch.start == InputStart::Utf16) {
        WriteAll(Stream::Error, kUtf16Refused);
        return 2;
      }
      if (out.size() >= kBlock) {
        WriteAll(Stream::Output, out);
        out.clear();
      }
    }
  }
  BatchEnd(batch, out);
  WriteAll(Stream::Output, out);
  return batch.status;
}
