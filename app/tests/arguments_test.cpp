// The command line of the real binary: --help, --version, everything else
// refused, and no arguments at all starting the calculator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/functions.h"
#include "app/tests/process.h"

namespace {

ProcessResult Numerava(std::vector<std::string> args, const char* stdoutPath = nullptr) {
  EXPECT_FALSE(NumeravaBinary().empty()) << "NUMERAVA_BINARY is not set";
  std::vector<std::string> command = ProgramCommand();
  command.insert(command.end(), args.begin(), args.end());
  return RunProcess(command, stdoutPath);
}

TEST(Arguments, HelpPrintsTheUsageToStandardOutput) {
  ProcessResult run = Numerava({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("Usage: numerava [-h | --help | -V | --version]\n"
                          "       numerava [--] FUNCTION ARG...\n"
                          "       numerava --batch [--jobs N] [FILE...]\n",
                          0),
            0u)
      << run.out;
  EXPECT_NE(run.out.find("man numerava"), std::string::npos);
  // Plain text only: the calculator did not start and drew nothing.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

// Every function of the table, as the command line takes it, and with its
// short name; the lines fit 80 columns.
TEST(Arguments, HelpListsEveryFunctionOfTheTable) {
  std::string out = Numerava({"--help"}).out;
  std::string flat;  // the list's lines joined
  for (size_t i = 0; i < out.size(); ++i) {
    bool wrapped = out.compare(i, 3, "\n  ") == 0;
    flat += wrapped ? ' ' : out[i];
    if (wrapped) i += 2;
  }
  for (const Function& f : kFunctions) {
    std::string entry = " ";
    entry.append(f.name);
    for (int i = 0; i < f.count; ++i) entry.append(" ").append(f.prompts[i].name);
    if (!f.shortName.empty()) entry.append(" (").append(f.shortName).append(")");
    EXPECT_NE(flat.find(entry), std::string::npos) << entry << " in\n" << out;
  }
  for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << out.substr(start, end - start);
  }
}

TEST(Arguments, VersionIsTheProjectVersion) {
  ProcessResult run = Numerava({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "numerava " NUMERAVA_VERSION "\n");
}

// The short forms most tools know: the same text as the long ones.
TEST(Arguments, ShortFormsOfHelpAndVersion) {
  for (const auto& [short_form, long_form] : {std::pair{"-h", "--help"}, std::pair{"-V", "--version"}}) {
    ProcessResult a = Numerava({short_form}), b = Numerava({long_form});
    EXPECT_EQ(a.status, 0) << short_form;
    EXPECT_EQ(a.err, "") << short_form;
    EXPECT_EQ(a.out, b.out) << short_form;
  }
}

// "--" ends the options: a function's name follows, and after it every word
// is an argument; nothing after it starts the calculator as no arguments do.
TEST(Arguments, DoubleDashEndsTheOptions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--", "sine", "0.5"}, 0, " 4.79425538604203E-0001\n", ""},
      {{"--", "sine", "-1"}, 0, "-8.41470984807897E-0001\n", ""},
      {{"--", "power", "2", "--"},
       106,
       "",
       "Runtime error 106 at 0005:0024.\nnumerava: power: EXPONENT '--' is not a number\n"},
      {{"--", "--help"}, 2, "", "numerava: unknown function '--help'; try 'numerava --help'\n"},
      {{"--", "--", "sine", "1"}, 2, "", "numerava: unknown function '--'; try 'numerava --help'\n"},
      {{"--", "sine"}, 2, "", "numerava: sine takes 1 argument, not 0; try 'numerava --help'\n"},
  };
  for (const Case& c : cases) {
    ProcessResult run = Numerava(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1];
    EXPECT_EQ(run.out, c.out) << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[1];
  }
}

// (A first argument without "-" names a function; the answer modes' tests
// cover those.)
TEST(Arguments, AnythingElseIsRefusedWithOneLineAndStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-x"}, "numerava: unknown argument '-x'; try 'numerava --help'\n"},
      {{"--versio"}, "numerava: unknown argument '--versio'; try 'numerava --help'\n"},
      {{"-H"}, "numerava: unknown argument '-H'; try 'numerava --help'\n"},
      {{"-v"}, "numerava: unknown argument '-v'; try 'numerava --help'\n"},
      {{"-hV"}, "numerava: unknown argument '-hV'; try 'numerava --help'\n"},
      {{"--batc"}, "numerava: unknown argument '--batc'; try 'numerava --help'\n"},
      {{"---"}, "numerava: unknown argument '---'; try 'numerava --help'\n"},
      // The same bytes back on every system (Windows hands over UTF-16).
      {{"\xc3\xa9\xe2\x82\xac"}, "numerava: unknown function '\xc3\xa9\xe2\x82\xac'; try 'numerava --help'\n"},
      // An option followed by anything is refused too, the option not done.
      {{"--help", "extra"}, "numerava: unexpected argument 'extra'; try 'numerava --help'\n"},
      {{"--version", "--help"}, "numerava: unexpected argument '--help'; try 'numerava --help'\n"},
      {{"-x", "--help"}, "numerava: unknown argument '-x'; try 'numerava --help'\n"},
      {{"-h", "extra"}, "numerava: unexpected argument 'extra'; try 'numerava --help'\n"},
      {{"-V", "-h"}, "numerava: unexpected argument '-h'; try 'numerava --help'\n"},
  };
  for (const Case& c : cases) {
    ProcessResult run = Numerava(c.args);
    std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err, c.message) << shown;
    EXPECT_EQ(run.out, "") << shown;
  }
}

// Bytes no terminal should get raw: a byte that is no part of UTF-8 comes
// back as \xHH, a control character as "?", so the message is valid UTF-8
// and draws nothing. (Windows hands over UTF-16, which has no such bytes.)
#ifndef _WIN32
TEST(Arguments, EchoedArgumentsAreValidUtf8) {
  struct Case {
    std::string arg, message;
  } cases[] = {
      {"-\xff", "numerava: unknown argument '-\\xFF'; try 'numerava --help'\n"},
      {"\xfe"
       "x\xc3",
       "numerava: unknown function '\\xFEx\\xC3'; try 'numerava --help'\n"},
      {"--\x1b[2J", "numerava: unknown argument '--?[2J'; try 'numerava --help'\n"},
  };
  for (const Case& c : cases) {
    ProcessResult run = Numerava({c.arg});
    EXPECT_EQ(run.status, 2) << c.arg;
    EXPECT_EQ(run.err, c.message) << c.arg;
  }
}
#endif

// --jobs goes with --batch, in any order and in the usual forms; the last
// one counts.
TEST(Arguments, JobsOfTheBatch) {
  std::string path = (std::filesystem::temp_directory_path() / ("numerava-jobs-" + std::to_string(getpid()))).string();
  std::ofstream(path) << "sine 0.5\nln 0\n";
  const std::vector<std::string> accepted[] = {
      {"--batch", "--jobs", "2"}, {"--batch", "--jobs=3"},    {"--batch", "-j", "4"},    {"--batch", "-j5"},
      {"-j2", "--batch"},         {"--jobs", "0", "--batch"}, {"--batch", "-j", "1024"}, {"--batch", "-j007"},
  };
  for (const std::vector<std::string>& args : accepted) {
    std::vector<std::string> command = ProgramCommand();
    command.insert(command.end(), args.begin(), args.end());
    ProcessResult run = RunProcess(command, nullptr, {}, path.c_str());
    std::string shown = args[0] + " " + args[1];
    EXPECT_EQ(run.status, 207) << shown;
    EXPECT_EQ(run.out, " 4.79425538604203E-0001\nRuntime error 207 at 0005:0039.\n") << shown;
    EXPECT_EQ(run.err, "") << shown;
  }
  std::filesystem::remove(path);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case refused[] = {
      {{"--batch", "--jobs"}, "numerava: a number of jobs must follow '--jobs'; try 'numerava --help'\n"},
      {{"--batch", "-j"}, "numerava: a number of jobs must follow '-j'; try 'numerava --help'\n"},
      {{"--batch", "--jobs="}, "numerava: invalid number of jobs ''; try 'numerava --help'\n"},
      {{"--batch", "-jx"}, "numerava: invalid number of jobs 'x'; try 'numerava --help'\n"},
      {{"--batch", "-j", "-1"}, "numerava: invalid number of jobs '-1'; try 'numerava --help'\n"},
      {{"--batch", "-j", "+2"}, "numerava: invalid number of jobs '+2'; try 'numerava --help'\n"},
      {{"--batch", "-j", "x", "-j2"}, "numerava: invalid number of jobs 'x'; try 'numerava --help'\n"},
      {{"--batch", "-j", "2.5"}, "numerava: invalid number of jobs '2.5'; try 'numerava --help'\n"},
      {{"--batch", "-j", "1025"}, "numerava: invalid number of jobs '1025'; try 'numerava --help'\n"},
      {{"--batch", "-j", "99999999999999999999"},
       "numerava: invalid number of jobs '99999999999999999999'; try 'numerava --help'\n"},
      {{"--jobs", "2"}, "numerava: --batch must go with '--jobs'; try 'numerava --help'\n"},
      {{"-j2"}, "numerava: --batch must go with '-j2'; try 'numerava --help'\n"},
      {{"--jobsx"}, "numerava: unknown argument '--jobsx'; try 'numerava --help'\n"},
      {{"--batch", "--jobsx"}, "numerava: unexpected argument '--jobsx'; try 'numerava --help'\n"},
      {{"--batch", "--batch"}, "numerava: unexpected argument '--batch'; try 'numerava --help'\n"},
      // A word after --batch is a file to read: the batch's own tests cover those.
      {{"--batch", "-j2", "-sine"}, "numerava: unexpected argument '-sine'; try 'numerava --help'\n"},
      {{"sine.txt", "--batch"}, "numerava: unknown function 'sine.txt'; try 'numerava --help'\n"},
      {{"-j2", "--help"}, "numerava: unexpected argument '--help'; try 'numerava --help'\n"},
  };
  for (const Case& c : refused) {
    ProcessResult run = Numerava(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(run.err, c.message) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(run.out, "") << c.args[0] << " " << c.args.back();
  }
}

TEST(Arguments, NoArgumentsStartsTheCalculator) {
  // Standard input is /dev/null: the main menu is shown, and the end of input
  // ends the program as Ctrl+Break does. "--" and nothing after it is the same.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--"}}) {
    ProcessResult run = Numerava(args);
    EXPECT_EQ(run.status, 255) << args.size();
    EXPECT_EQ(run.err, "") << args.size();
    EXPECT_NE(run.out.find("Numerava:"), std::string::npos) << args.size();
  }
}

// Windows has no device that refuses every write.
#ifndef _WIN32
TEST(Arguments, AFailedWriteIsNotASuccess) {
  if (!HaveFullDevice()) GTEST_SKIP() << "no /dev/full";
  ProcessResult run = Numerava({"--version"}, "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "numerava: cannot write to standard output\n");
}
#endif

}  // namespace
