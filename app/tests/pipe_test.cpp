// The real program with a pipe on both sides: keys in, plain text out.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

struct Finished {
  int exitCode = -1;
  std::string out;
};

// Runs the built program with `keys` written into a pipe on its standard
// input and its standard output read from another pipe; neither is a terminal.
Finished RunPiped(const std::string& keys) {
  const char* binary = std::getenv("NUMERAVA_BINARY");
  if (binary == nullptr) return {};
  std::signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  char* argv[] = {const_cast<char*>(binary), nullptr};
  pid_t pid;
  Finished result;
  bool started = posix_spawn(&pid, binary, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  // The keys go in while the screens come out, so neither pipe fills up.
  std::thread writer([&] {
    for (size_t at = 0; at < keys.size();) {
      ssize_t n = write(in[1], keys.data() + at, keys.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(in[1]);
  });
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  writer.join();
  if (started) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return result;
}

std::string At(int column, std::string_view text) { return std::string(column - 1, ' ') + std::string(text); }

// The plain screen: 25 lines without trailing blanks, then an empty line.
std::string PlainScreen(std::initializer_list<std::pair<int, std::string>> lines) {
  std::string rows[25];
  for (const auto& [line, text] : lines) rows[line - 1] = text;
  std::string screen;
  for (const std::string& row : rows) screen += row + "\n";
  return screen + "\n";
}

const std::string kPrompt = At(25, "Press any key when ready");

std::vector<std::string> ScreenLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class Piped : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("NUMERAVA_BINARY") == nullptr) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  }
};

TEST_F(Piped, AnswerScreenAsPlainText) {
  Finished run = RunPiped("ba2\r10\r q");
  EXPECT_EQ(run.exitCode, 0);
  std::string menu[] = {"Enter Function:", "   A.  Exponentiation", "   B.  Base 10 Logarithm",
                        "   C.  Natural Logarithm", "   D.  AnyBase Logarithm", "   E.  Factorial",
                        "   F.  Prime Test", "   R.  Return to Main Menu", "   Q.  Quit"};
  EXPECT_EQ(run.out, PlainScreen({{4, At(12, menu[0])}, {5, menu[1]}, {6, menu[2]}, {7, menu[3]}, {8, menu[4]},
                                  {9, menu[5]}, {10, menu[6]}, {11, menu[7]}, {12, menu[8]},
                                  {16, At(12, "Base:2")}, {17, At(12, "Exponent:10")},
                                  {19, At(23, "Answer= 1.02400000000000E+0003")}, {24, kPrompt}}));
}

TEST_F(Piped, EveryFunctionGivesItsAnswerLine) {
  struct {
    const char* keys;
    int line;
    std::string text;
  } cases[] = {
      {"aa0.5\r", 16, At(12, "Sine(0.5)= 4.79425538604203E-0001")},
      {"ab0.5\r", 16, At(12, "Cosine(0.5)= 8.77582561890373E-0001")},
      {"ac0.5\r", 16, At(12, "Tangent(0.5)= 5.46302489843583E-0001")},
      {"ad0.5\r", 16, At(12, "Arcsine(0.5)= 5.23598775598657E-0001")},
      {"ae0.5\r", 16, At(12, "Arccosine(0.5)= 1.04719755119731E+0000")},
      {"af1\r", 16, At(12, "Arctangent(1)= 7.85398163397448E-0001")},
      {"ba2\r10\r", 19, At(23, "Answer= 1.02400000000000E+0003")},
      {"bb1000\r", 19, At(23, "Answer= 3.00000000000000E+0000")},
      {"bc2\r", 19, At(23, "Answer= 6.93147180559945E-0001")},
      {"bd2\r8\r", 19, At(23, "Answer= 3.00000000000000E+0000")},
      {"be5\r", 19, At(23, "5!= 1.20000000000000E+0002")},
      {"bf7\r", 19, At(23, "7 is Prime!")},
  };
  for (const auto& c : cases) {
    Finished run = RunPiped(std::string(c.keys) + " q");
    EXPECT_EQ(run.exitCode, 0) << c.keys;
    std::vector<std::string> lines = ScreenLines(run.out);
    ASSERT_EQ(lines.size(), 26u) << c.keys;
    EXPECT_EQ(lines[c.line - 1], c.text) << c.keys;
  }
}

TEST_F(Piped, ErrorRunGivesItsLastScreenThenTheMessage) {
  Finished run = RunPiped("bc0\r");
  EXPECT_EQ(run.exitCode, 207);
  std::vector<std::string> lines = ScreenLines(run.out);
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[15], At(12, "Natural log of:0"));
  EXPECT_EQ(lines[18], At(23, "Answer="));
  EXPECT_EQ(lines[25], "");
  EXPECT_TRUE(lines[26].starts_with("Runtime error 207 at ")) << lines[26];
  EXPECT_TRUE(run.out.ends_with(".\r\n"));
}

TEST_F(Piped, EndOfInputEndsAsCtrlBreak) {
  Finished run = RunPiped("aa0.5\r");
  EXPECT_EQ(run.exitCode, 255);
  std::vector<std::string> lines = ScreenLines(run.out);
  // The answer screen at the key-wait prompt, then the last screen with ^C.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[26 + 23], kPrompt + "^C");
}

TEST_F(Piped, QuitWritesNothingMore) {
  Finished run = RunPiped("q");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
}

TEST_F(Piped, TenThousandRunsInOneProcessInOrder) {
  std::string keys;
  for (int i = 0; i < 10000; ++i) keys += "be" + std::to_string(i % 1755) + "\r r";
  keys += "q";
  Finished run = RunPiped(keys);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> lines = ScreenLines(run.out);
  ASSERT_EQ(lines.size(), 26u * 10000);
  for (int i = 0; i < 10000; ++i) {
    std::string want = At(23, std::to_string(i % 1755) + "!=");
    ASSERT_TRUE(lines[26 * i + 18].starts_with(want)) << i << ": " << lines[26 * i + 18];
  }
}

}  // namespace
