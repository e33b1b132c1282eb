// `numerava --batch FILE...`: the files read in turn as one stream, byte for
// byte what `cat FILE... | numerava --batch` gives, with one job or many; a
// file that cannot be opened named before anything is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/process.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

class BatchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
    folder = fs::temp_directory_path() / ("numerava-files-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }

  // A file of the folder holding `bytes`; its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path folder;
};

// `numerava --batch ARGS...`, standard input from `stdinPath` (the null
// device when empty).
ProcessResult Batch(const std::vector<std::string>& args, const std::string& stdinPath = "") {
  std::vector<std::string> command = ProgramCommand();
  command.push_back("--batch");
  command.insert(command.end(), args.begin(), args.end());
  return RunProcess(command, nullptr, {}, stdinPath.empty() ? nullptr : stdinPath.c_str());
}

const std::string kMark = "\xEF\xBB\xBF";

// Sets of files as users bring them, and those where the joins matter: a
// file without its final line end (its last line and the next file's first
// are one line, as cat makes them), a byte order mark at the start of the
// stream (dropped) and at the start of a later file (text), UTF-16 only
// where the stream starts, a line longer than a chunk across two files.
struct FileSet {
  const char* what;
  std::vector<std::string> files;
};

std::vector<FileSet> FileSets() {
  std::string many;
  for (int i = 0; i < 40000; ++i) many.append(i % 7 == 3 ? "ln -" : "sine ").append(std::to_string(i % 97)).append(".5\n");
  const std::string kLong(300000, '7');
  return {
      {"one file", {"sin 0.5\nln 0\nprime 7\n"}},
      {"two whole files", {"sin 0.5\n", "fact 5\nfoo\n"}},
      {"a file without its final line end", {"sin 0.5\nln", " 2\nfact 5"}},
      {"the last without its final line end", {"sin 0.5\n", "prime 7"}},
      {"a CR LF cut between two files", {"sine 1\r", "\nsine 2\r\n"}},
      {"empty files around", {"", "sine 1\n", "", "", "ln 0\n", ""}},
      {"only empty files", {"", ""}},
      {"a byte order mark on each", {kMark + "sin 0.5\n", kMark + "sin 0.5\n"}},
      {"UTF-16 first", {"\xFF\xFEs\0i\0n\0 \0\x31\0\n\0"s, "sine 1\n"}},
      {"UTF-16 later", {"sine 1\n", "\xFF\xFEs\0i\0n\0\n\0"s}},
      {"a long line across files", {"sine 1\nsine " + kLong, kLong + "\nsine 2\n"}},
      {"many lines in three", {many, many.substr(5), many}},
  };
}

// The claim itself: the output, errors and status of the files named are
// those of their bytes joined on standard input.
TEST_F(BatchFiles, TheFilesAreTheirJoinOnStandardInput) {
  for (const FileSet& set : FileSets()) {
    std::vector<std::string> paths;
    std::string joined;
    for (size_t i = 0; i < set.files.size(); ++i) {
      paths.push_back(Write(std::to_string(i), set.files[i]));
      joined += set.files[i];
    }
    std::string joinedPath = Write("joined", joined);
    for (unsigned jobs : {1u, 3u}) {
      std::vector<std::string> args;
      if (jobs != 1) args.push_back("--jobs=" + std::to_string(jobs));
      ProcessResult expected = Batch(args, joinedPath);
      args.insert(args.end(), paths.begin(), paths.end());
      ProcessResult named = Batch(args);
      EXPECT_EQ(named.status, expected.status) << set.what << ", " << jobs << " jobs";
      EXPECT_TRUE(named.out == expected.out) << set.what << ", " << jobs << " jobs: " << named.out.size()
                                             << " bytes out, from standard input " << expected.out.size();
      EXPECT_EQ(named.err, expected.err) << set.what << ", " << jobs << " jobs";
    }
  }
}

// "-" is standard input among the files, and more than once: read to its
// end the first time, empty after (as for cat); the options go anywhere,
// and after "--" a name that looks like one is a file.
TEST_F(BatchFiles, StandardInputAmongThemAndTheOptionsAnywhere) {
  std::string a = Write("a", "sin 0.5\nln"), b = Write("b", " 2\n"), in = Write("in", "prime 7\n");
  Write("-j", "fact 5\n");
  const std::string kSine = " 4.79425538604203E-0001\n", kLn2 = " 6.93147180559945E-0001\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{a, "-", b}, kSine + "Error: unknown function 'lnprime'\nError: unknown function '2'\n"},
      {{"-", a, "-", b}, "7 is Prime!\n" + kSine + kLn2},
      {{"-"}, "7 is Prime!\n"},
      {{a, "-j2", b}, kSine + kLn2},
      {{a, b, "--jobs", "2"}, kSine + kLn2},
      {{"--", (folder / "-j").string()}, " 1.20000000000000E+0002\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    ProcessResult run = Batch(c.args, in);
    EXPECT_EQ(run.out, c.out) << shown;
    EXPECT_EQ(run.err, "") << shown;
  }
  // A file before --batch is one of its files too.
  std::vector<std::string> command = ProgramCommand();
  command.insert(command.end(), {"-j2", a, "--batch", b});
  EXPECT_EQ(RunProcess(command).out, kSine + kLn2);
}

// More files than are kept open from the start to their turn: each opened
// again when it comes.
TEST_F(BatchFiles, AnyNumberOfFiles) {
  std::vector<std::string> paths;
  std::string joined;
  for (int i = 0; i < 100; ++i) {
    std::string text = "fact " + std::to_string(i % 10) + "\n", name = std::to_string(i);
    paths.push_back(Write(name, text));
    joined += text;
  }
  std::string expected = Batch({}, Write("joined", joined)).out;
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 100) << expected;
  for (const char* jobs : {"-j1", "-j4"}) {
    std::vector<std::string> args = paths;
    args.push_back(jobs);
    ProcessResult run = Batch(args);
    EXPECT_EQ(run.status, 0) << jobs;
    EXPECT_EQ(run.out, expected) << jobs;
    EXPECT_EQ(run.err, "") << jobs;
  }
}

// The line that names a file and why it cannot be opened.
std::string Named(const std::string& path, const std::string& reason) {
  return std::string("numerava: ").append(path).append(": ").append(reason).append("\n");
}

// A file that cannot be opened (missing, a folder, not readable) is named
// with the system's reason, every one of them, and nothing is answered:
// exit code 2 before any output, even where good files come first.
TEST_F(BatchFiles, AFileThatCannotBeOpenedIsNamedBeforeAnyOutput) {
  std::string good = Write("good", "sine 1\n");
  std::string missing = (folder / "missing").string(), other = (folder / "other").string();
  std::string folderName = folder.string();
  for (const char* jobs : {"-j1", "-j4"}) {
    ProcessResult run = Batch({jobs, good, missing, good, folderName, other});
    EXPECT_EQ(run.status, 2) << jobs;
    EXPECT_EQ(run.out, "") << jobs;
#ifdef _WIN32
    // Windows opens no folder as a file.
    const std::string kFolder = "Permission denied";
#else
    const std::string kFolder = "Is a directory";
#endif
    EXPECT_EQ(run.err, Named(missing, "No such file or directory") + Named(folderName, kFolder) +
                           Named(other, "No such file or directory"))
        << jobs;
  }
#ifndef _WIN32
  if (geteuid() != 0) {
    std::string locked = Write("locked", "sine 1\n");
    fs::permissions(locked, fs::perms::none);
    ProcessResult run = Batch({locked});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, Named(locked, "Permission denied"));
  }
#endif
}

#ifndef _WIN32
// A named file that cannot be read is named as standard input would be,
// the answers to its whole lines first.
TEST_F(BatchFiles, AFileThatCannotBeReadIsNamed) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  std::string good = Write("good", "sine 1\nln");
  for (const char* jobs : {"-j1", "-j4"}) {
    // /proc/self/mem opens, and its first page, never mapped, cannot be read.
    ProcessResult run = Batch({jobs, good, "/proc/self/mem"});
    EXPECT_EQ(run.status, 1) << jobs;
    EXPECT_EQ(run.out, " 8.41470984807897E-0001\n") << jobs;
    EXPECT_EQ(run.err, "numerava: cannot read /proc/self/mem: Input/output error\n") << jobs;
  }
}
#endif

}  // namespace
