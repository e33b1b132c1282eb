// `numerava --batch --jobs N`: the batch of standard input on the worker
// pool, written to standard output, with the messages and exit codes of one
// job.
#include <cerrno>
#include <new>
#include <string_view>

#include "app/answer_modes.h"
#include "app/answers.h"
#include "app/batch_pool.h"
#include "console/runtime.h"
#include "console/standard_streams.h"

int RunBatchJobs(unsigned jobs) {
  AsAFilter();
  TakeRunTimeHooks();
  AnswerSetUp();
  BatchStream stream;
  stream.read = [](char* buffer, size_t size) { return ReadStandardInput(buffer, size); };
  stream.ready = InputReady;
  stream.write = [](std::string_view bytes) {
    WriteAll(Stream::Output, bytes);
    return true;
  };
  BatchRun run;
  try {
    run = BatchOfStream(jobs, stream);
  } catch (const std::bad_alloc&) {
    WriteAll(Stream::Error, "numerava: not enough memory for the batch's jobs\n");
    return 1;
  }
  if (run.utf16) {
    WriteAll(Stream::Error, kUtf16Refused);
    return 2;
  }
  if (run.unreadable) {
    ReportUnreadableInput();
    return 1;
  }
  return run.status;
}
