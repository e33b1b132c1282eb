// The answer modes of the real program: `numerava FUNCTION ARG...` and
// `numerava --batch`, their outputs, exit statuses and bad inputs, the ends
// of a filter (a full disk, a closed pipe, the interrupt key) and the batch
// as a co-process.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <spawn.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/menu_answer.h"
#include "app/tests/process.h"

namespace {

// A skip in SetUp keeps the test's body from running, so the tests below can take it that there is
// a program to start.
class AnswerModes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  }
};

// The arguments go to the program as separate words, without a shell, so blanks, empty texts and a
// leading "-" arrive as they stand in the test.
ProcessResult Numerava(const std::vector<std::string>& args, const char* stdoutPath = nullptr) {
  std::vector<std::string> command = ProgramCommand();
  command.insert(command.end(), args.begin(), args.end());
  return RunProcess(command, stdoutPath);
}

std::vector<std::string> BatchCommand() {
  std::vector<std::string> command = ProgramCommand();
  command.push_back("--batch");
  return command;
}

// A file holding `text`, removed with the object.
struct TempFile {
  std::filesystem::path path;
  explicit TempFile(const std::string& text) {
    // The process id keeps test processes running side by side apart, and the counter keeps apart
    // the files of one process, such as several batches in one test.
    path = std::filesystem::temp_directory_path() /
           ("numerava-batch-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Binary mode, so that NUL, CR and LF reach the batch unchanged. The stream is a temporary: it
    // is flushed and closed at the end of this statement, before a child opens the file.
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::filesystem::remove(path); }
  static inline int counter = 0;
};

ProcessResult Batch(const std::string& input, const char* stdoutPath = nullptr) {
  // The file has to outlive the run; it is removed only when this function returns.
  TempFile in(input);
  return RunProcess(BatchCommand(), stdoutPath, {}, in.path.string().c_str());
}

// Empty lines are kept, as a blank batch line has a blank answer. A line end at the very end adds
// no further line: "a\n\n" gives "a" and "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Splits at white space, so a blank line has no fields and "power 2 10" has three.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; stream >> field;) fields.push_back(field);
  return fields;
}

// ---------------------------------------------------------------------------
// One answer
// ---------------------------------------------------------------------------

TEST_F(AnswerModes, OneAnswerForEveryFunction) {
  // The names come in several spellings and cases. An answer not below zero has a blank where the
  // minus would stand. The prime test repeats its text as typed, so " 7.0" keeps both its leading
  // blank and its ".0".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"sine", "0.5"}, " 4.79425538604203E-0001"},
      {{"cos", "0.5"}, " 8.77582561890373E-0001"},
      {{"TANGENT", "0.5"}, " 5.46302489843583E-0001"},
      {{"asin", "0.5"}, " 5.23598775598657E-0001"},
      {{"arccosine", "-1"}, " 3.14159265358830E+0000"},
      {{"atan", "1"}, " 7.85398163397448E-0001"},
      {{"power", "2", "10"}, " 1.02400000000000E+0003"},
      {{"log10", "1000"}, " 3.00000000000000E+0000"},
      {{"ln", "2"}, " 6.93147180559945E-0001"},
      {{"log", "2", "8"}, " 3.00000000000000E+0000"},
      {{"fact", "5"}, " 1.20000000000000E+0002"},
      {{"prime", "7"}, "7 is Prime!"},
      {{"prime", " 7.0"}, " 7.0 is Prime!"},
      {{"prime", "8"}, "8 is not Prime!"},
      {{"prime", "7.5"}, "No decimals!"},
      // After the function nothing is an option.
      {{"sine", "-1"}, "-8.41470984807897E-0001"},
      {{"power", "2", "-1"}, " 5.00000000000000E-0001"},
  };
  for (const auto& [args, out] : cases) {
    ProcessResult run = Numerava(args);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.out, out + "\n") << args[0];
    EXPECT_EQ(run.err, "") << args[0];
  }
}

TEST_F(AnswerModes, OneAnswerFailures) {
  // A run-time error's number is also the exit status; refused texts and misuse give 2. In "  -0
  // 5" only the first word is read as the number, so the reason names "-0", while the prime test
  // takes its whole text and refuses "7 x".
  const std::pair<std::vector<std::string>, std::pair<int, std::string>> cases[] = {
      // Run-time errors: the menu's message and number, then why in words.
      {{"ln", "0"}, {207, "Runtime error 207 at 0005:0039.\nnumerava: ln: the logarithm of 0\n"}},
      {{"ln", "  -0 5"}, {207, "Runtime error 207 at 0005:0039.\nnumerava: ln: the logarithm of -0\n"}},
      {{"fact", "1755"}, {205, "Runtime error 205 at 000A:0014.\nnumerava: factorial: the factorial of 1755, above 1754!\n"}},
      {{"log", "1", "2"},
       {200, "Runtime error 200 at 0009:004E.\nnumerava: log: a logarithm to the base 1, whose logarithm is 0\n"}},
      {{"POW", "-2", "2"},
       {207, "Runtime error 207 at 0009:0038.\nnumerava: power: a power of -2, a base not above zero\n"}},
      {{"cos", " 1e19"},
       {207, "Runtime error 207 at 0004:0019.\nnumerava: cosine: the cosine of 1e19, 2^63 or more in size (about 9.2e18)\n"}},
      // After 106 the second line names the text that is no number.
      {{"ln", "abc"}, {106, "Runtime error 106 at 0005:0037.\nnumerava: ln: X 'abc' is not a number\n"}},
      {{"sine", ""}, {106, "Runtime error 106 at 0004:002C.\nnumerava: sine: X '' is not a number\n"}},
      {{"ln", "--version"}, {106, "Runtime error 106 at 0005:0037.\nnumerava: ln: X '--version' is not a number\n"}},
      {{"sin", "0,5"}, {106, "Runtime error 106 at 0004:002C.\nnumerava: sine: X '0,5' is not a number\n"}},
      {{"pow", "2", "1e"}, {106, "Runtime error 106 at 0005:0024.\nnumerava: power: EXPONENT '1e' is not a number\n"}},
      {{"log", "x", "8"}, {106, "Runtime error 106 at 0005:004C.\nnumerava: log: BASE 'x' is not a number\n"}},
      {{"log", "2", "x"}, {106, "Runtime error 106 at 0005:004B.\nnumerava: log: X 'x' is not a number\n"}},
      {{"fact", "1.5"},
       {106, "Runtime error 106 at 0005:0054.\nnumerava: factorial: N '1.5' is not a 32-bit whole number\n"}},
      {{"prime", "7 x"}, {106, "Runtime error 106 at 0005:005E.\nnumerava: prime: N '7 x' is not a number\n"}},
      // Texts the menu could not take as typed.
      {{"sine", "1234567890123"}, {2, "numerava: sine: X is longer than 12 characters\n"}},
      {{"power", "2", ""}, {2, "numerava: power: EXPONENT is empty\n"}},
      {{"ln", "1\t"}, {2, "numerava: ln: X holds a control character\n"}},
      // Misuse, with the hint.
      {{"sin"}, {2, "numerava: sine takes 1 argument, not 0; try 'numerava --help'\n"}},
      {{"log", "2", "8", "9"}, {2, "numerava: log takes 2 arguments, not 3; try 'numerava --help'\n"}},
      {{"sqrt", "2"}, {2, "numerava: unknown function 'sqrt'; try 'numerava --help'\n"}},
      {{"help"}, {2, "numerava: unknown function 'help'; try 'numerava --help'\n"}},
  };
  // Failures go to standard error alone: a caller that reads standard output must find nothing
  // there.
  for (const auto& [args, expected] : cases) {
    ProcessResult run = Numerava(args);
    EXPECT_EQ(run.status, expected.first) << args[0];
    EXPECT_EQ(run.err, expected.second) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
  }
}

// ---------------------------------------------------------------------------
// The batch
// ---------------------------------------------------------------------------

TEST_F(AnswerModes, BatchLinesAreTheOneAnswersAndTheMenus) {
  // The lines mix answers, run-time errors, refusals, misuse and a blank line, so that the
  // comparison below takes each of its branches. No text here may hold a blank, since Fields
  // splits the lines again for the command line.
  const std::vector<std::string> lines = {
      "sine 0.5",
      "cosine -2",
      "tangent 1e30",
      "arcsine 2",
      "arccosine 0",
      "arctangent 1",
      "power 2 10",
      "power 0 -1",
      "log10 1000",
      "log10 0",
      "ln 2",
      "ln abc",
      "log 2 8",
      "log 1 1",
      "factorial 20",
      "factorial 1755",
      "factorial 1.5",
      "prime 2147483647",
      "prime 7.5",
      "prime abc",
      "sine 1e39",
      "sine 1234567890123",
      "power 2",
      "foo 1",
      "",
      "ln 1e4999",
      "ln " + std::string(70, '9'),
  };
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  ProcessResult batch = Batch(input);
  EXPECT_EQ(batch.status, 207);  // tangent 1e30, the first to fail
  EXPECT_EQ(batch.err, "");
  std::vector<std::string> out = Lines(batch.out);
  // Checked before the loop, which uses one index for both lists.
  ASSERT_EQ(out.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> fields = Fields(lines[i]);
    if (fields.empty()) {
      EXPECT_EQ(out[i], "");
      continue;
    }
    // The same work done one answer at a time.
    ProcessResult one = Numerava(fields);
    if (one.status == 0) {
      EXPECT_EQ(out[i] + "\n", one.out) << lines[i];
    } else if (one.status == 2) {
      // Cuts the reason out of the command line's message. The prefix "numerava: " has 10
      // characters. With a hint, the reason ends where "; try" begins; without one, it ends before
      // the line end, so its length is the size less 11. "numerava: unknown function 'foo'; try
      // 'numerava --help'" thus leaves "unknown function 'foo'", which the batch writes after
      // "Error: ".
      std::string reason = one.err.substr(
          10, one.err.find("; try") == std::string::npos ? one.err.size() - 11 : one.err.find("; try") - 10);
      EXPECT_EQ(out[i], "Error: " + reason) << lines[i];
    } else {
      // The message; after 106 the command line names the text on a line of its own.
      EXPECT_EQ(out[i] + "\n", one.err.substr(0, one.err.find('\n') + 1)) << lines[i];
    }
    // And at the menu, where the menu can take the texts at all.
    if (one.status == 2) continue;
    // The first field is the function and the rest are its texts. Blank lines have gone on to the
    // next line by now, so there is a first field.
    std::vector<std::string> texts(fields.begin() + 1, fields.end());
    Result menu = Menu(fields[0], texts);
    EXPECT_EQ(out[i], menu.text) << lines[i];
  }
}

TEST_F(AnswerModes, BatchExitStatus) {
  // The first line that fails decides, not the last or the largest number: "ln 0" before "fact
  // 1755" gives 207, not 205, and a refused line before "ln 0" gives 2. Empty input is a success.
  const std::pair<std::string, int> cases[] = {
      {"sine 1\nprime 7\n", 0}, {"", 0}, {"ln 0\nfact 1755\n", 207}, {"ln abc\nln 0\n", 106}, {"sine\nln 0\n", 2},
  };
  for (const auto& [input, status] : cases) EXPECT_EQ(Batch(input).status, status) << input;
}

// Bad lines must each get their one line of output and leave the lines after them unharmed. The
// long lines are 1,048,576 characters, yet the one made of blanks is still "sine 1". A last line
// without a line end is answered with one.
TEST_F(AnswerModes, BatchBadInput) {
  struct Case {
    const char* what;
    // The input with NUL bytes is built with its length, 7 + 8 + 2 = 17, because a string made
    // from the bare literal would end at the first NUL. The "\xFF" stands in a literal of its own,
    // as a hexadecimal escape would otherwise take in the "2" after it.
    std::string input, out;
  } cases[] = {
      {"a long line", "sine " + std::string(1 << 20, '1') + "\nsine 1\n",
       "Error: sine: X is longer than 12 characters\n 8.41470984807897E-0001\n"},
      {"a long line of blanks", "sine" + std::string(1 << 20, ' ') + "1\n", " 8.41470984807897E-0001\n"},
      {"NUL bytes", std::string("sine \0\nsine 1\0\n\0\n", 17),
       "Error: sine: X holds a control character\nError: sine: X holds a control character\n"
       "Error: unknown function '?'\n"},
      {"invalid UTF-8",
       "ln \xFF"
       "2\nprime \xC3\n\xFE\xFF\n",
       " 6.93147180559945E-0001\nRuntime error 106 at 0005:005E.\nError: unknown function '\\xFE\\xFF'\n"},
      {"CR LF line ends", "sine 1\r\nprime 7\r\n\r\n", " 8.41470984807897E-0001\n7 is Prime!\n\n"},
      {"a last line without its line end", "sine 1\nprime 7", " 8.41470984807897E-0001\n7 is Prime!\n"},
      {"a number of 10,000 digits", "ln " + std::string(10000, '7') + "\nprime " + std::string(10000, '7') + "\n",
       "Error: ln: X is longer than 126 characters\nError: prime: N is longer than 126 characters\n"},
  };
  for (const Case& c : cases) {
    ProcessResult run = Batch(c.input);
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
  }
}

// The rest needs /dev/full, signals and posix_spawn: Unix only.
#ifndef _WIN32
extern "C" char** environ;

// Opening /dev/full succeeds and writing to it fails as on a full disk, so this checks that a
// failed write is noticed in both modes, even when the answer itself was right.
TEST_F(AnswerModes, AFullDiskIsAFailure) {
  if (!HaveFullDevice()) GTEST_SKIP() << "no /dev/full";
  ProcessResult one = Numerava({"sine", "1"}, "/dev/full");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err, "numerava: cannot write to standard output\n");
  TempFile in("sine 1\n");
  ProcessResult batch = RunProcess(BatchCommand(), "/dev/full", {}, in.path.string().c_str());
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.err, "numerava: cannot write to standard output\n");
}

TEST_F(AnswerModes, OnATerminalNothingIsDrawn) {
  // util-linux's script, whose -c takes the command (the BSDs' takes it last).
  if (RunProcess({"sh", "-c", "script -V 2>&1 | grep -q util-linux"}).status != 0) {
    GTEST_SKIP() << "no util-linux script";
  }
  // Standard output a terminal (script's pseudo-terminal): the answers come
  // as plain lines, and the terminal's settings are as before.
  TempFile in("sine 1\nln 0\n");
  std::string program = ProgramCommandLine();
  // The commands are joined with ";" so that the batch's failing status does not keep the last
  // stty from running. The two "stty -g" print the terminal's settings before and after.
  std::string commands =
      "stty -g; " + program + " sine 0.5; " + program + " --batch <" + in.path.string() + "; stty -g";
  ProcessResult run = RunProcess({"script", "-qec", commands, "/dev/null"});
  std::vector<std::string> lines = Lines(run.out);
  // One line from each stty, one from the single answer and two from the batch.
  ASSERT_EQ(lines.size(), 5u) << run.out;
  // The terminal writes each LF as CR LF, and Lines splits at the LF, so the CR is left at the
  // end.
  EXPECT_EQ(lines[1], " 4.79425538604203E-0001\r");
  EXPECT_EQ(lines[2], " 8.41470984807897E-0001\r");
  EXPECT_EQ(lines[3], "Runtime error 207 at 0005:0039.\r");
  EXPECT_EQ(lines[4], lines[0]);
  // An escape character would mean that the screen or the colours had been touched.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

// ---------------------------------------------------------------------------
// The batch on pipes
// ---------------------------------------------------------------------------

// numerava --batch with a pipe on standard input and on standard output;
// standard error to a file.
struct PipedBatch {
  // A pid of -1 means that nothing was started, which the tests check first; a descriptor of -1 is
  // not open.
  pid_t pid = -1;
  int in = -1, out = -1;
  FILE* err = std::tmpfile();

  PipedBatch() {
    // `to` carries the child's input and `from` its output; in each pair, index 0 is the end read
    // from and index 1 the end written to.
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
    // File actions run in the order they were added, so the ends are already copied to 0, 1 and 2
    // here. The child must not keep to[1]: as a writer to its own input it would never see that
    // input end.
    for (int fd : {to[0], to[1], from[0], from[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    // The interrupt as a user's shell leaves it, whatever runs the tests.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec. Without this, tests run where SIGINT is ignored
    // would start a batch that their kill could not end. SIGPIPE is not in the set and is
    // inherited as it is.
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> command = BatchCommand();
    std::vector<char*> argv;
    // These pointers lead into the strings of `command`, which must stay unchanged until the
    // spawn.
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent gives up the child's ends. If it kept from[1], reading would not come to an end
    // when the child exits; if it kept to[0], the input pipe would still have a reader.
    close(to[0]);
    close(from[1]);
    in = to[1];
    out = from[0];
  }
  // A test that closes an end itself sets it to -1, so that it is not closed a second time here,
  // when the number may belong to another file.
  ~PipedBatch() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    std::fclose(err);
  }
  // One write has to take the whole text; a short write fails the test.
  void Send(std::string_view text) const { ASSERT_EQ(write(in, text.data(), text.size()), ssize_t(text.size())); }
  // What comes out within `ms` milliseconds, up to and including a line end.
  std::string ReadLine(int ms = 10000) const {
    std::string line;
    pollfd p{out, POLLIN, 0};
    char c;
    // Reads one byte at a time, so that nothing past the line end is taken from the next call. The
    // wait of `ms` starts anew for each byte. An empty result means that the output ended or that
    // nothing came in time.
    while (poll(&p, 1, ms) > 0 && read(out, &c, 1) == 1) {
      line += c;
      if (c == '\n') break;
    }
    return line;
  }
  int Wait() const {
    int status = 0;
    // Blocks until the child ends, so a test first closes the input or sends a signal.
    waitpid(pid, &status, 0);
    return ExitStatus(status);
  }
  // Complete only after Wait, when the child can write no more.
  std::string Err() const { return ReadAll(err); }
};

TEST_F(AnswerModes, BatchAnswersEachLineWhileTheNextIsAwaited) {
  PipedBatch batch;
  ASSERT_GT(batch.pid, 0);
  batch.Send("sine 0.5\n");
  // The input is still open here, so an answer held back until more input or its end would run
  // into the time limit.
  EXPECT_EQ(batch.ReadLine(), " 4.79425538604203E-0001\n");
  batch.Send("ln 0\npower 2 10\n");
  // Two lines sent in one write must still give two answers, in their order.
  EXPECT_EQ(batch.ReadLine(), "Runtime error 207 at 0005:0039.\n");
  EXPECT_EQ(batch.ReadLine(), " 1.02400000000000E+0003\n");
  // The end of the input ends the batch. Its output then ends too, hence the empty line, and the
  // status is that of "ln 0", although a good line followed it.
  close(batch.in);
  batch.in = -1;
  EXPECT_EQ(batch.ReadLine(), "");
  EXPECT_EQ(batch.Wait(), 207);
}

TEST_F(AnswerModes, InterruptEndsTheBatchAsAnyFilter) {
  PipedBatch batch;
  ASSERT_GT(batch.pid, 0);
  batch.Send("sine 1\n");
  // Waiting for an answer first makes sure that the program is up and reading when the signal
  // comes.
  EXPECT_EQ(batch.ReadLine(), " 8.41470984807897E-0001\n");
  kill(batch.pid, SIGINT);
  // The status a shell reports for a program ended by a signal: 128 + 2 = 130 for SIGINT.
  EXPECT_EQ(batch.Wait(), 128 + SIGINT);
  EXPECT_EQ(batch.ReadLine(100), "");  // no "^C"
  EXPECT_EQ(batch.Err(), "");
}

TEST_F(AnswerModes, AClosedPipeEndsTheBatchQuietly) {
  // The child inherits this, as only SIGINT is reset for it. The status expected below must
  // therefore come about even when the batch starts with SIGPIPE ignored.
  std::signal(SIGPIPE, SIG_IGN);  // the test must not end with the program
  PipedBatch batch;
  ASSERT_GT(batch.pid, 0);
  // The only reader goes before any input is sent, so already the first answer meets a closed
  // pipe.
  close(batch.out);
  batch.out = -1;
  std::string lines;
  // 7,000 bytes in all, enough for many answers but little enough for a usual pipe to hold should
  // the batch end before reading them.
  for (int i = 0; i < 1000; ++i) lines += "sine 1\n";
  batch.Send(lines);
  close(batch.in);
  batch.in = -1;
  EXPECT_EQ(batch.Wait(), 128 + SIGPIPE);
  EXPECT_EQ(batch.Err(), "");
}

#endif  // _WIN32

}  // namespace
