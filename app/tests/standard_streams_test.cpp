// The real program with standard streams that fail: output that cannot be
// written, input that cannot be read, descriptors closed before the start.
// Each mode ends with its message on standard error and an exit code that
// says so, and never hangs. Shell redirections, so Unix only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "app/tests/process.h"
#include "console/testing/process_waits.h"

namespace {

constexpr std::string_view kCannotWrite = "numerava: cannot write to standard output\n";
constexpr std::string_view kCannotRead = "numerava: cannot read standard input\n";

// `script` run by sh, where $N is the program's command.
ProcessResult Shell(const std::string& script) {
  return RunProcess({"sh", "-c", script}, nullptr, {{"N", ProgramCommandLine()}});
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class StandardStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  }
};

// Before, the menu program reported lost screens as success (exit 0).
TEST_F(StandardStreams, OutputThatCannotBeWrittenIsNeverSuccess) {
  struct Case {
    const char* script;
    int status;
  } cases[] = {
      {"printf 'aa0.5\\r q' | $N >&-", 1},   // the menu program, closed
      {"printf 'q' | $N >&-", 0},            // Quit writes nothing
      {"printf 'aa0.5\\r' | $N >&-", 1},     // the end of input's last screen
      {"echo 'sin 1' | $N --batch >&-", 1},  // the batch
      {"$N sin 1 >&-", 1},                   // one answer
      {"$N --version >&-", 1},
  };
  for (const Case& c : cases) {
    ProcessResult run = Shell(c.script);
    EXPECT_EQ(run.status, c.status) << c.script;
    EXPECT_EQ(run.err, c.status == 0 ? "" : kCannotWrite) << c.script;
  }
}

TEST_F(StandardStreams, AFullDiskIsAFailedWrite) {
  if (!HaveFullDevice()) GTEST_SKIP() << "no /dev/full on this system";
  struct Case {
    const char* script;
    int status;
  } cases[] = {
      {"printf 'aa0.5\\r q' | $N >/dev/full", 1},
      // A run-time error keeps its number when its screen and message are lost.
      {"printf 'bc0\\r' | $N >/dev/full", 207},
      {"printf 'bfx\\r' | $N >/dev/full", 106},
      {"echo 'sin 1' | $N --batch >/dev/full", 1},
      {"echo 'ln 0' | $N --batch >/dev/full", 1},
  };
  for (const Case& c : cases) {
    ProcessResult run = Shell(c.script);
    EXPECT_EQ(run.status, c.status) << c.script;
    EXPECT_EQ(run.err, kCannotWrite) << c.script;
  }
}

// Before, a closed standard input hung the menu program: its own pipe took
// descriptor 0, and it waited there for keys.
TEST_F(StandardStreams, InputThatCannotBeReadEndsEveryMode) {
  struct Case {
    const char* script;
    size_t screenLines;  // the menu program's last screen, without "^C"
  } cases[] = {
      {"$N <&-", 26},
      {"$N < .", 26},
      {"$N --batch <&-", 0},
      {"$N --batch < .", 0},
  };
  for (const Case& c : cases) {
    ProcessResult run = Shell(c.script);
    EXPECT_EQ(run.status, 1) << c.script;
    EXPECT_EQ(run.err, kCannotRead) << c.script;
    EXPECT_EQ(LineCount(run.out), c.screenLines) << c.script;
    EXPECT_EQ(run.out.find("^C"), std::string::npos) << c.script;
    if (c.screenLines > 0) {
      EXPECT_NE(run.out.find("Numerava:"), std::string::npos) << c.script;
    }
  }
}

// Both closed: the input fails first, and the last screen then cannot be
// written; exit 1 either way, and no descriptor of the program's own is
// taken for a standard one.
TEST_F(StandardStreams, BothClosed) {
  ProcessResult run = Shell("$N <&- >&-");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kCannotWrite);
}

// Standard input a pipe with O_NONBLOCK set (its file description shared
// with the writer), still empty at the start: both modes wait for what is
// written later and answer it. Before, the batch took the first EAGAIN for
// a failure: "cannot read standard input", exit 1.
TEST_F(StandardStreams, ANonBlockingInputIsWaitedFor) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {{{"--batch"}, "sin 0.5\n"}, {{"--batch", "--jobs", "2"}, "sin 0.5\n"}, {{}, "aa0.5\r q"}};
  std::signal(SIGPIPE, SIG_IGN);  // a program that ended early must not end the test
  for (const Case& c : cases) {
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    fcntl(keys[0], F_SETFL, fcntl(keys[0], F_GETFL) | O_NONBLOCK);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    std::vector<std::string> command = ProgramCommand();
    command.insert(command.end(), c.args.begin(), c.args.end());
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      dup2(keys[0], STDIN_FILENO);
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(err), STDERR_FILENO);
      close(keys[0]);
      close(keys[1]);
      std::vector<char*> argv;
      for (std::string& arg : command) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(keys[0]);
    // Written once the program waits on the empty input, not before.
    EXPECT_TRUE(AwaitSleep(child, Sleep::Read)) << c.input;
    (void)!write(keys[1], c.input.data(), c.input.size());
    close(keys[1]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.input << ": " << status;
    EXPECT_NE(ReadAll(out).find("4.79425538604203E-0001"), std::string::npos) << c.input;
    EXPECT_EQ(ReadAll(err), "") << c.input;
    std::fclose(out);
    std::fclose(err);
  }
}

TEST_F(StandardStreams, TheBatchRefusesUTF16Input) {
  ProcessResult run = Shell("printf '\\377\\376s\\000i\\000n\\000 \\000\\061\\000\\n\\000' | $N --batch");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "numerava: standard input is UTF-16 text; the batch reads ASCII or UTF-8\n");
  ProcessResult marked = Shell("printf '\\357\\273\\277sin 0.5\\n' | $N --batch");
  EXPECT_EQ(marked.status, 0);
  EXPECT_EQ(marked.out, " 4.79425538604203E-0001\n");
}

}  // namespace
