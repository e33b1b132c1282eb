// The examples of the answer modes in --help, the manual and the README:
// each command is run by the shell with the built program first in PATH,
// and what it writes (standard output and standard error together) must be
// the lines shown under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/process.h"

namespace {

struct Example {
  std::string command;
  std::string output;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// Only the answer modes' examples: a function's name or --batch after
// "numerava" (the menus' examples are checked against the screens).
bool AnswerModeCommand(const std::string& command) {
  size_t at = command.find("numerava ");
  if (at == std::string::npos || command.find("numerava |") != std::string::npos) return false;
  char next = command[at + 9];
  return (next >= 'a' && next <= 'z') || command.find("numerava --batch") != std::string::npos;
}

// The examples in `lines` from `start` to `end`: a line "$ command", with
// `indent` blanks before it, and the lines under it up to the next command
// or the end, without the indent.
bool IsCommand(const std::string& line, size_t indent) {
  return line.size() >= indent + 2 && line.compare(indent, 2, "$ ") == 0;
}

void Collect(const std::vector<std::string>& lines, size_t start, size_t end, size_t indent,
             std::vector<Example>& examples) {
  for (size_t i = start; i < end; ++i) {
    if (!IsCommand(lines[i], indent)) continue;
    Example example{lines[i].substr(indent + 2), ""};
    for (size_t j = i + 1; j < end && !IsCommand(lines[j], indent); ++j) {
      example.output += (lines[j].size() >= indent ? lines[j].substr(indent) : "") + "\n";
    }
    if (AnswerModeCommand(example.command)) examples.push_back(example);
  }
}

// Between two fence lines, as whole lines.
std::vector<Example> Blocks(const std::string& text, const std::string& open, const std::string& close) {
  std::vector<std::string> lines = SplitLines(text);
  std::vector<Example> examples;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != open) continue;
    size_t end = i + 1;
    while (end < lines.size() && lines[end] != close) ++end;
    Collect(lines, i + 1, end, 0, examples);
    i = end;
  }
  return examples;
}

// The manual's text with the roff escapes it uses in examples undone.
std::string Unescaped(std::string text) {
  const std::pair<std::string, std::string> escapes[] = {{"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}};
  for (const auto& [roff, plain] : escapes) {
    for (size_t at = 0; (at = text.find(roff, at)) != std::string::npos; at += plain.size()) {
      text.replace(at, roff.size(), plain);
    }
  }
  return text;
}

// Each command as written, `numerava` found in `programs` first.
void ExpectExamplesHold(const std::vector<Example>& examples, size_t atLeast, const char* where,
                        const std::string& programs = ProgramDirectoryForShell()) {
  EXPECT_GE(examples.size(), atLeast) << where;
  std::string path = programs + ":" + std::getenv("PATH");
  for (const Example& example : examples) {
    ProcessResult run = RunProcess({"sh", "-c", "exec 2>&1; " + example.command}, nullptr, {{"PATH", path}});
    EXPECT_EQ(run.out, example.output) << where << ": $ " << example.command;
  }
}

// The shell blocks' examples: a command, then its output as comment lines
// ("# " before each); a command without them is not an example.
std::vector<Example> CommentedBlocks(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  std::vector<Example> examples;
  bool inBlock = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("```")) {
      inBlock = !inBlock && lines[i] == "```sh";
      continue;
    }
    if (!inBlock || lines[i].starts_with("#") || i + 1 == lines.size() || !lines[i + 1].starts_with("#")) continue;
    Example example{lines[i], ""};
    for (size_t j = i + 1; j < lines.size() && lines[j].starts_with("#"); ++j) {
      example.output += (lines[j].size() > 2 ? lines[j].substr(2) : "") + "\n";
    }
    if (AnswerModeCommand(example.command) || example.command.find("| numerava |") != std::string::npos) {
      examples.push_back(example);
    }
  }
  return examples;
}

// An installation into a fresh prefix, as a user makes it, taken away after.
struct Installed {
  std::filesystem::path prefix;
  Installed() {
    std::string pattern = (std::filesystem::temp_directory_path() / "numerava-examples-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    prefix = pattern;
    ProcessResult install = RunProcess({NUMERAVA_CMAKE, "--install", NUMERAVA_BUILD_DIR, "--prefix", pattern});
    EXPECT_EQ(install.status, 0) << install.out << install.err;
  }
  ~Installed() {
    std::error_code ignored;
    if (!prefix.empty()) std::filesystem::remove_all(prefix, ignored);
  }
};

class Examples : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  }
};

TEST_F(Examples, InTheHelpText) {
  std::vector<std::string> command = ProgramCommand();
  command.push_back("--help");
  std::string help = RunProcess(command).out;
  std::vector<std::string> lines = SplitLines(help);
  std::vector<Example> examples;
  // Each example block is indented by two and ends at the first line that is not.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("  $ ")) continue;
    size_t end = i;
    while (end < lines.size() && lines[end].starts_with("  ")) ++end;
    Collect(lines, i, end, 2, examples);
    i = end;
  }
  ExpectExamplesHold(examples, 5, "--help");
}

TEST_F(Examples, InTheManual) {
  ExpectExamplesHold(Blocks(Unescaped(FileText(ManualSource())), ".EX", ".EE"), 10, "manual");
}

// As written, for anyone who installed it: after cmake --install, with the
// prefix's bin/ on PATH and the build's program nowhere on it (where an
// emulator runs the program, through it).
TEST_F(Examples, InTheReadmeOnceInstalled) {
  std::string readme = FileText(std::filesystem::path(NUMERAVA_SOURCE_DIR) / "README.md");
  std::string usage = readme.substr(0, readme.find("\n## Building from the source\n"));
  std::vector<Example> examples = Blocks(usage, "```console", "```"), commented = CommentedBlocks(usage);
  EXPECT_GE(commented.size(), 2u);
  examples.insert(examples.end(), commented.begin(), commented.end());
  if (Emulator() != nullptr) {
    ExpectExamplesHold(examples, 9, "README");
    return;
  }
  Installed installed;
  ASSERT_FALSE(installed.prefix.empty());
  ExpectExamplesHold(examples, 9, "README", (installed.prefix / "bin").string());
}

}  // namespace
