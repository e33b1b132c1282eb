#include "app/answer_modes.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/select.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/answers.h"
#include "app/batch.h"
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
  // The C run time's descriptor 0, which a named file may have replaced.
  auto in = reinterpret_cast<HANDLE>(_get_osfhandle(0));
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

int RunOneAnswer(int argc, char** argv) {
  AsAFilter();
  TakeRunTimeHooks();
  AnswerSetUp();
  GivenWork work;
  work.function = GivenTextOf(argv[1]);
  work.count = static_cast<size_t>(argc - 2);
  for (int i = 2; i < argc && i < 4; ++i) work.texts[i - 2] = GivenTextOf(argv[i]);
  std::string out, err;
  int status = CommandLineLines(work, out, err);
  WriteAll(Stream::Output, out);
  WriteAll(Stream::Error, err);
  return status;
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
