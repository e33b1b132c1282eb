// The bash completion: the options, then the functions' names, and nothing
// for their arguments; the lists agree with the program's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/functions.h"
#include "app/tests/process.h"

namespace {

const std::string kCompletion = std::string(NUMERAVA_SOURCE_DIR) + "/doc/numerava.bash-completion";

// What bash offers for the command line `line`, the cursor at its end (a
// trailing blank starts a new, empty word), sorted.
std::vector<std::string> Offered(const std::string& line) {
  std::string script =
      "source \"$1\"; read -ra COMP_WORDS <<<\"$2\"; COMP_CWORD=${#COMP_WORDS[@]};"
      "[[ $2 == *' ' ]] && COMP_WORDS+=('') || COMP_CWORD=$((COMP_CWORD - 1));"
      "_numerava; printf '%s\\n' \"${COMPREPLY[@]}\"";
  ProcessResult run = RunProcess({"bash", "-c", script, "bash", kCompletion, line});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> words;
  std::istringstream out(run.out);
  for (std::string word; std::getline(out, word);) {
    if (!word.empty()) words.push_back(word);
  }
  std::sort(words.begin(), words.end());
  return words;
}

// The long option a line of the help's list names, as in "  --batch    answer
// ..." or "  -h, --help ...", or nothing.
std::string LongOption(const std::string& line) {
  size_t at = 2;
  if (line.compare(0, at, "  ") != 0) return "";
  if (line.size() > at + 4 && line[at] == '-' && line[at + 1] != '-' && line.compare(at + 2, 2, ", ") == 0) at += 4;
  if (line.compare(at, 2, "--") != 0) return "";
  size_t end = at + 2;
  while (end < line.size() && line[end] >= 'a' && line[end] <= 'z') ++end;
  if (end == at + 2 || (end < line.size() && line[end] != ' ')) return "";
  return line.substr(at, end - at);
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  return words;
}

TEST(Completion, OffersWhatTheCommandLineTakesWhereItTakesIt) {
  struct Case {
    const char* line;
    std::vector<std::string> offered;
  } cases[] = {
      {"numerava si", {"sine"}},
      {"numerava arc", {"arccosine", "arcsine", "arctangent"}},
      {"numerava lo", {"log", "log10"}},
      {"numerava -- si", {"sine"}},
      {"numerava --v", {"--version"}},
      {"numerava sine ", {}},
      {"numerava power 2 ", {}},
      {"numerava --batch ", {"--jobs"}},
      {"numerava --batch --j", {"--jobs"}},
      {"numerava --batch --jobs ", {}},
      {"numerava --help ", {}},
      {"numerava x", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Offered(c.line), Sorted(c.offered)) << c.line;
  }
}

TEST(Completion, NamesEveryFunction) {
  std::vector<std::string> names;
  for (const Function& f : kFunctions) names.emplace_back(f.name);
  EXPECT_EQ(Offered("numerava "), Sorted(names));
}

TEST(Completion, OffersEveryLongOptionTheHelpLists) {
  std::vector<std::string> command = ProgramCommand();
  command.push_back("--help");
  ProcessResult help = RunProcess(command);
  ASSERT_EQ(help.status, 0);
  std::vector<std::string> options;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    if (std::string option = LongOption(line); !option.empty()) options.push_back(option);
  }
  ASSERT_FALSE(options.empty()) << help.out;
  EXPECT_EQ(Offered("numerava --"), Sorted(options));
}

}  // namespace
