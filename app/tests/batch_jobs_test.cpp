// `numerava --batch --jobs N` against one job: the same bytes on standard
// output and error, and the same exit code, for every kind of input and
// every way it comes in (a file, a pipe written at once, a slow pipe, a
// non-blocking one); answers that come while the next line is awaited.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/batch_inputs.h"
#include "app/tests/process.h"

using namespace std::string_literals;

namespace {

using namespace batch_inputs;

class BatchJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  }
};

std::vector<std::string> BatchCommand(unsigned jobs) {
  std::vector<std::string> command = ProgramCommand();
  command.push_back("--batch");
  if (jobs != 1) command.push_back("--jobs=" + std::to_string(jobs));
  return command;
}

struct TempFile {
  std::filesystem::path path;
  explicit TempFile(const std::string& text) {
    path = std::filesystem::temp_directory_path() /
           ("numerava-jobs-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::filesystem::remove(path); }
  static inline int counter = 0;
};

ProcessResult FromFile(const std::string& input, unsigned jobs) {
  TempFile in(input);
  return RunProcess(BatchCommand(jobs), nullptr, {}, in.path.string().c_str());
}

// Counts of jobs to hold against one: fewer where every start of the program
// goes through an emulator.
std::vector<unsigned> JobCounts() {
  if (Emulator() != nullptr) return {3};
  return {2, 3, 8};
}

TEST_F(BatchJobs, FromAFileTheSameAsOneJob) {
  for (const Input& input : Inputs()) {
    ProcessResult one = FromFile(input.bytes, 1);
    for (unsigned jobs : JobCounts()) {
      ProcessResult many = FromFile(input.bytes, jobs);
      EXPECT_EQ(many.status, one.status) << input.what << ", " << jobs << " jobs";
      EXPECT_TRUE(many.out == one.out) << input.what << ", " << jobs << " jobs: " << many.out.size()
                                       << " bytes out, one job " << one.out.size();
      EXPECT_EQ(many.err, one.err) << input.what << ", " << jobs << " jobs";
    }
  }
}

// Inputs drawn at random from the pieces lines are made of, good and bad, a
// few of them long enough to cross chunks: the same as one job, every one.
TEST_F(BatchJobs, RandomInputsTheSameAsOneJob) {
  const std::string pieces[] = {
      "sine",  "cos",  "tan", "asin",         "power",    "log",      "ln",   "fact",
      "prime", "foo",  "0.5", "-2",           "1e30",     "0",        "abc",  "7",
      "1755",  "2.5",  " ",   "\t",           "\n",       "\n",       "\n",   "\r\n",
      "\r",    "\n\n", "\0"s, "\xEF\xBB\xBF", "\xFF\xFE", "\xC3\xA9", "\xFF", "1234567890123",
  };
  std::mt19937 draw(25);
  int runs = Emulator() != nullptr ? 6 : 40;
  for (int run = 0; run < runs; ++run) {
    std::string input;
    size_t size = std::uniform_int_distribution<size_t>(0, run % 4 == 3 ? 600000 : 20000)(draw);
    while (input.size() < size) {
      if (draw() % 5000 == 0) {
        input.append(std::uniform_int_distribution<size_t>(1, 300000)(draw), draw() % 2 ? '7' : ' ');
      } else {
        input += pieces[draw() % std::size(pieces)];
        if (draw() % 3 != 0) input += ' ';
      }
    }
    ProcessResult one = FromFile(input, 1);
    for (unsigned jobs : JobCounts()) {
      ProcessResult many = FromFile(input, jobs);
      ASSERT_EQ(many.status, one.status) << "input " << run << ", " << jobs << " jobs";
      ASSERT_TRUE(many.out == one.out) << "input " << run << ", " << jobs << " jobs";
      ASSERT_EQ(many.err, one.err) << "input " << run << ", " << jobs << " jobs";
    }
  }
}

// What the tests lean on: one job's own answers.
TEST_F(BatchJobs, TheInputsAreHard) {
  auto input = [](std::string_view what) {
    for (const Input& input : Inputs()) {
      if (input.what == what) return input.bytes;
    }
    return std::string();
  };
  EXPECT_EQ(FromFile(input("UTF-16, little end first"), 1).status, 2);
  EXPECT_EQ(FromFile(input("the first failure in a late chunk"), 1).status, 106);
  EXPECT_EQ(FromFile(input("a CR LF across chunks"), 1).out, " 8.41470984807897E-0001\n 9.09297426825682E-0001\n");
  EXPECT_EQ(FromFile("sine 1\nsine 2 " + std::string(1 << 20, '7'), 1).out,
            " 8.41470984807897E-0001\nError: sine takes 1 argument, not 2\n");
}

#ifndef _WIN32
extern "C" char** environ;

enum class Pipe { AtOnce, Slowly, NonBlocking, SlowlyNonBlocking };

// Starts the batch with `jobs` on the standard input `in` and output `out`,
// and the standard error `err` (-1: the test's); the descriptors in
// `others` (the other ends of its pipes) are not the child's to keep.
// Returns its pid, or -1.
pid_t StartBatch(unsigned jobs, int in, int out, int err, std::initializer_list<int> others) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  for (int fd : {in, out}) posix_spawn_file_actions_addclose(&actions, fd);
  for (int fd : others) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> command = BatchCommand(jobs);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid;
  bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started ? pid : -1;
}

// The batch with a pipe on standard input, fed as `how` says; standard
// output and error to files.
ProcessResult FromPipe(const std::string& input, unsigned jobs, Pipe how) {
  std::signal(SIGPIPE, SIG_IGN);  // a batch that ends early must not end the test
  ProcessResult result;
  int ends[2];
  if (pipe(ends) != 0) return result;
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  // Non-blocking: holding the whole input and its end before the start, or
  // written slowly, so that reads find it empty and wait.
  if (how == Pipe::SlowlyNonBlocking) fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  if (how == Pipe::NonBlocking) {
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    if (write(ends[1], input.data(), input.size()) != ssize_t(input.size())) return result;
    close(ends[1]);
    ends[1] = -1;
  }
  pid_t pid = StartBatch(jobs, ends[0], fileno(out), fileno(err), {ends[1]});
  close(ends[0]);
  if (ends[1] >= 0) {
    // Slowly: pieces of 1 to 4,000 bytes, now and then a pause.
    unsigned seed = 1;
    for (size_t at = 0; at < input.size();) {
      bool slowly = how == Pipe::Slowly || how == Pipe::SlowlyNonBlocking;
      size_t piece = slowly ? 1 + (seed = seed * 1103515245 + 12345) % 4000 : input.size();
      piece = std::min(piece, input.size() - at);
      ssize_t n = write(ends[1], input.data() + at, piece);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
      if (slowly && seed % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(ends[1]);
  }
  FinishRun(result, pid, out, err);
  return result;
}

TEST_F(BatchJobs, FromAPipeTheSameAsOneJob) {
  for (const Input& input : Inputs()) {
    // A slow pipe of megabytes takes its time: the shorter inputs go slowly.
    bool small = input.bytes.size() < 200000;
    ProcessResult one = FromFile(input.bytes, 1);
    for (Pipe how : {Pipe::AtOnce, Pipe::Slowly, Pipe::NonBlocking, Pipe::SlowlyNonBlocking}) {
      if ((how == Pipe::Slowly || how == Pipe::SlowlyNonBlocking) && !small) continue;
      if (how == Pipe::NonBlocking && input.bytes.size() > (1 << 20)) continue;
      std::vector<unsigned> counts = JobCounts();
      counts.insert(counts.begin(), 1);  // one job itself, through the same pipe
      for (unsigned jobs : counts) {
        ProcessResult many = FromPipe(input.bytes, jobs, how);
        std::string shown = std::string(input.what) + ", " + std::to_string(jobs) + " jobs, pipe " +
                            std::to_string(static_cast<int>(how));
        EXPECT_EQ(many.status, one.status) << shown;
        EXPECT_TRUE(many.out == one.out) << shown << ": " << many.out.size() << " bytes out, one job "
                                         << one.out.size();
        EXPECT_EQ(many.err, one.err) << shown;
      }
    }
  }
}

// The batch as a co-process: each answer comes while the program waits for
// the next line.
TEST_F(BatchJobs, AnswersEachLineWhileTheNextIsAwaited) {
  int to[2], from[2];
  ASSERT_EQ(pipe(to), 0);
  ASSERT_EQ(pipe(from), 0);
  pid_t pid = StartBatch(4, to[0], from[1], -1, {to[1], from[0]});
  ASSERT_GT(pid, 0);
  close(to[0]);
  close(from[1]);
  auto send = [&](std::string_view text) { ASSERT_EQ(write(to[1], text.data(), text.size()), ssize_t(text.size())); };
  auto readLine = [&] {
    std::string line;
    pollfd p{from[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(from[0], &c, 1) == 1) {
      line += c;
      if (c == '\n') break;
    }
    return line;
  };
  send("sine 0.5\n");
  EXPECT_EQ(readLine(), " 4.79425538604203E-0001\n");
  send("ln 0\npower 2 10\nprime");
  EXPECT_EQ(readLine(), "Runtime error 207 at 0005:0039.\n");
  EXPECT_EQ(readLine(), " 1.02400000000000E+0003\n");
  send(" 7\n");
  EXPECT_EQ(readLine(), "7 is Prime!\n");
  close(to[1]);
  EXPECT_EQ(readLine(), "");
  int status = 0;
  waitpid(pid, &status, 0);
  close(from[0]);
  EXPECT_EQ(WEXITSTATUS(status), 207);
}

#ifdef __linux__
// --jobs 0 is one job a core the program may run on, as its affinity says,
// not as many as the machine has.
TEST_F(BatchJobs, NoughtJobsAreOneACoreItMayUse) {
  if (Emulator() != nullptr) GTEST_SKIP() << "the emulator's threads would be counted";
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 3; ++cpu) {
    if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
  }
  // The threads of the batch with `jobs` on the first `count` of this
  // process's cores, once it has answered a line.
  auto threads = [&](unsigned jobs, size_t count) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &some);
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return std::string("no pipe");
    sched_setaffinity(0, sizeof some, &some);  // the child's, inherited
    pid_t pid = StartBatch(jobs, to[0], from[1], -1, {to[1], from[0]});
    sched_setaffinity(0, sizeof mine, &mine);
    close(to[0]);
    close(from[1]);
    std::string counted;
    char answer[24];
    pollfd p{from[0], POLLIN, 0};
    if (pid > 0 && write(to[1], "sine 1\n", 7) == 7 && poll(&p, 1, 10000) > 0 &&
        read(from[0], answer, sizeof answer) == ssize_t(sizeof answer)) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Threads:")) counted = line.substr(line.find_first_not_of(" \t", 8));
      }
    }
    close(to[1]);
    close(from[0]);
    int end = 0;
    if (pid > 0) waitpid(pid, &end, 0);
    return counted;
  };
  // As many as `--jobs K` makes, K the cores it may use, whatever threads a
  // sanitizer adds.
  for (size_t count = 1; count <= cpus.size(); ++count) {
    std::string jobs = threads(static_cast<unsigned>(count), cpus.size());
    EXPECT_FALSE(jobs.empty());
    EXPECT_EQ(threads(0, count), jobs) << count << " cores";
  }
  EXPECT_EQ(threads(1, 1), "1") << "one job";
}
#endif

// Output that cannot be written ends the program from the writer's thread
// as it ends one job.
TEST_F(BatchJobs, LostOutputAsOneJob) {
  std::string lines = ManyLines(100000);
  for (unsigned jobs : {1, 4}) {
    ProcessResult gone = RunWithBrokenStream(BatchCommand(jobs), lines, BrokenStream::ReaderGone);
    EXPECT_EQ(gone.status, 128 + SIGPIPE) << jobs;
    EXPECT_EQ(gone.err, "") << jobs;
    if (!HaveFullDevice()) continue;
    TempFile in(lines);
    ProcessResult full = RunProcess(BatchCommand(jobs), "/dev/full", {}, in.path.string().c_str());
    EXPECT_EQ(full.status, 1) << jobs;
    EXPECT_EQ(full.err, "numerava: cannot write to standard output\n") << jobs;
  }
}

// A sanitizer's run time keeps its own large reservations of address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NUMERAVA_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NUMERAVA_TEST_SANITIZED 1
#endif
#endif
#if defined(__linux__) && !defined(NUMERAVA_TEST_SANITIZED)
// Many jobs in little address space: each thread's stack and memory take
// their share; those that cannot start or find no memory leave their work
// to the others, and the output is one job's.
TEST_F(BatchJobs, ManyJobsInLittleMemoryAsOneJob) {
  if (Emulator() != nullptr) GTEST_SKIP() << "the emulator needs the address space itself";
  TempFile in(ManyLines(300000));
  ProcessResult one = RunProcess(BatchCommand(1), nullptr, {}, in.path.string().c_str());
  std::string command = "ulimit -v 400000 && exec";
  for (const std::string& word : BatchCommand(1024)) command += " '" + word + "'";
  ProcessResult many = RunProcess({"sh", "-c", command}, nullptr, {}, in.path.string().c_str());
  EXPECT_EQ(many.status, one.status);
  EXPECT_EQ(many.err, one.err);
  EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes out, one job " << one.out.size();
}
#endif

TEST_F(BatchJobs, UnreadableInputAsOneJob) {
  for (unsigned jobs : {1, 4}) {
    ProcessResult run = RunWithBrokenStream(BatchCommand(jobs), "", BrokenStream::InputWriteOnly);
    EXPECT_EQ(run.status, 1) << jobs;
    EXPECT_EQ(run.out, "") << jobs;
    EXPECT_EQ(run.err, "numerava: cannot read standard input\n") << jobs;
  }
}
#endif  // _WIN32

}  // namespace
