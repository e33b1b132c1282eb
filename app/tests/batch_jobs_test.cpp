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

#include "app/tests/process.h"
#include "console/testing/same_text.h"

using namespace std::string_literals;

namespace {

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

// Many lines of every kind, of many lengths, so that chunks end everywhere:
// answers, run-time errors, refusals, empty lines, CR LF ends.
std::string ManyLines(int count) {
  const char* forms[] = {
      "sine %d.%d\n",     "cos -%d.%d\r\n",
      "tan %d.%d5\n",     "asin 0.%d%d\n",
      "acos %d.%d\n",     "atan %d%d\n",
      "power %d.5 -%d\n", "log10 %d%d\n",
      "ln %d.%d\n",       "ln -%d.%d\n",
      "log %d %d\n",      "fact %d%d\n",
      "prime %d%d7\n",    "\n",
      "foo %d %d\n",      "sine %d %d\n",
      "ln %dx%d\n",       " \t \r\n",
      "prime %d.%d\n",    "fact 17%d%d\n",
  };
  std::string lines;
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, forms[i % std::size(forms)], i % 97, i % 13);
    lines += line;
  }
  return lines;
}

struct Input {
  const char* what;
  std::string bytes;
};

// Every input the batch's tests use, and those the cut into chunks makes
// hard: lines longer than a chunk, a chunk's end at a CR, a failure only in
// a late chunk.
std::vector<Input> Inputs() {
  const std::string kMark = "\xEF\xBB\xBF";
  const std::string kLong(1 << 20, '7');
  return {
      {"nothing", ""},
      {"one line", "sine 0.5\n"},
      {"no final line end", "sine 1\nprime 7"},
      {"a last line of a CR alone", "sine 1\n\r"},
      {"mixed", "sin 0.5\n\nln 0\nfoo\npower 2\nprime 7\r\n  \t \nSINE\t1\nfact 5\nprime 1\0\nsine 1"s},
      {"NUL bytes", "sine \0\nsine 1\0\n\0\n"s},
      {"invalid UTF-8",
       "ln \xFF"
       "2\nprime \xC3\n\xFE\xFF\n"},
      {"a byte order mark", kMark + "sin 0.5\n" + kMark + "sin 0.5\n"},
      {"a byte order mark alone", kMark},
      {"the start of a mark alone", "\xEF\xBB"},
      {"the start of a mark, then text", "\xEF\nsine 1\n"},
      {"UTF-16, little end first", "\xFF\xFEs\0i\0n\0 \0\x31\0\n\0"s},
      {"UTF-16, big end first", "\xFE\xFF\0s\0i\0n\0 \0\x31\0\n"s},
      {"a long line", "sine " + kLong + "\nsine 1\n"},
      {"a long first line after a mark", kMark + "prime " + kLong + "\nprime 7\n"},
      {"a long line of blanks", "sine" + std::string(1 << 20, ' ') + "1\r\n" + "ln 0\n"},
      {"long fields, and more than three", "log " + kLong + " " + kLong + " 3 4\npower 2 3\n"},
      {"a long last line without its end", "sine 1\nsine 2 " + kLong},
      {"a long line ending in a CR", "sine 1" + std::string(300000, ' ') + "\r"},
      // A file is read in chunks of 128 KiB: the CR of a CR LF as the last
      // byte of one and its LF the first of the next, and a CR that is text.
      {"a CR LF across chunks", "sine 1" + std::string(131065, ' ') + "\r\nsine 2\r\n"},
      {"a CR of text across chunks", "sine" + std::string(131067, ' ') + "\r1\n"},
      {"many lines", ManyLines(300000)},
      {"the first failure in a late chunk",
       [] {
         std::string lines;
         for (int i = 0; i < 200000; ++i) lines += "sine " + std::to_string(i % 10) + "\n";
         return lines;
       }() +
           "ln abc\nln 0\n" + std::string(200000, '\n') + "fact 1755\nsine 1\n"},
  };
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
      EXPECT_TRUE(SameText(many.out, one.out)) << input.what << ", " << jobs << " jobs";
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
        EXPECT_TRUE(SameText(many.out, one.out)) << shown;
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
