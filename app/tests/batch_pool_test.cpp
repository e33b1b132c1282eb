// The batch on the worker pool, in-process: a text in memory and a stream
// given in pieces of every size give the bytes and status of the batch on
// one thread; a stream's reader that waits has had every answer first.
#include "app/batch_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/batch.h"
#include "app/tests/batch_inputs.h"
#include "app/worker_pool.h"

using namespace std::string_literals;

namespace {

using namespace batch_inputs;

struct Expected {
  std::string out;
  int status;
};

Expected OneThread(std::string_view bytes) {
  AnswerSetUp();
  Expected one;
  one.status = BatchOfText(bytes, one.out);
  return one;
}

TEST(BatchPool, ATextStopsWhenItsSinkSaysNo) {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "sine 0.5\n";
  size_t pieces = 0;
  BatchRun run = BatchOfTextJobs(input, 4, [&](std::string_view) { return ++pieces < 3; });
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(pieces, 3u);
}

// A stream given in pieces of random sizes, sometimes not ready; a read
// after one that was not is one that would wait, and by then every answer
// to the whole lines given must have been written.
struct FakeStream {
  std::string_view input;
  size_t at = 0;
  std::mt19937 random{};
  std::string out{};
  size_t linesGiven = 0, linesOut = 0;
  bool wasReady = true;
  bool answeredBeforeWait = true;

  BatchStream Stream() {
    BatchStream stream;
    stream.read = [this](char* buffer, size_t size) -> long {
      if (!wasReady) {
        // The reader may wait here: the answers so far must be out.
        if (linesOut < linesGiven) answeredBeforeWait = false;
      }
      size_t n = std::min({size, input.size() - at, size_t{1} + random() % 20000});
      std::copy_n(input.data() + at, n, buffer);
      linesGiven += static_cast<size_t>(std::count(input.data() + at, input.data() + at + n, '\n'));
      at += n;
      wasReady = true;
      return static_cast<long>(n);
    };
    stream.ready = [this] {
      wasReady = at == input.size() || random() % 4 != 0;
      return wasReady;
    };
    stream.write = [this](std::string_view bytes) {
      out += bytes;
      linesOut += static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
      return true;
    };
    return stream;
  }
};

TEST(BatchPool, ATextOrAStreamAsOneThreadGivesIt) {
  for (const Input& input : Inputs()) {
    Expected one = OneThread(input.bytes);
    bool utf16 = input.bytes.starts_with("\xFF\xFE") || input.bytes.starts_with("\xFE\xFF");
    for (unsigned jobs : {1u, 3u, 8u}) {
      std::string text;
      BatchRun fromText = BatchOfTextJobs(input.bytes, jobs, [&](std::string_view piece) {
        text += piece;
        return true;
      });
      FakeStream fake{input.bytes};
      fake.random.seed(jobs);
      BatchRun fromStream = BatchOfStream(jobs, fake.Stream());
      for (auto [run, out, kind] : {std::tuple{fromText, text, "text"}, std::tuple{fromStream, fake.out, "stream"}}) {
        SCOPED_TRACE(testing::Message() << input.what << ", " << jobs << " jobs, a " << kind);
        EXPECT_EQ(run.utf16, utf16);
        if (utf16) continue;
        EXPECT_EQ(run.status, one.status);
        EXPECT_TRUE(out == one.out) << out.size() << " bytes, one thread " << one.out.size();
        EXPECT_FALSE(run.stopped);
      }
      EXPECT_TRUE(fake.answeredBeforeWait);
    }
  }
}

// A read that fails: the answers to the whole lines read, then the end.
TEST(BatchPool, AStreamThatCannotBeReadEndsAfterItsWholeLines) {
  BatchStream stream;
  int reads = 0;
  stream.read = [&](char* buffer, size_t) -> long {
    if (reads++ > 0) {
      errno = EIO;
      return -1;
    }
    std::string_view first = "sine 0.5\nsine";
    std::copy(first.begin(), first.end(), buffer);
    return static_cast<long>(first.size());
  };
  stream.ready = [] { return true; };
  std::string out;
  stream.write = [&](std::string_view bytes) {
    out += bytes;
    return true;
  };
  BatchRun run = BatchOfStream(4, stream);
  EXPECT_TRUE(run.unreadable);
  EXPECT_EQ(out, " 4.79425538604203E-0001\n");
}

}  // namespace
