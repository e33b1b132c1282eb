// The completions of bash, fish and zsh, each driven in its own shell: the
// options, then the functions' names, nothing for their arguments, and the
// files after --batch; the names and options agree with the program's own
// (the table of functions, --help).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/functions.h"
#include "app/tests/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kDoc = std::string(NUMERAVA_SOURCE_DIR) + "/doc/";

enum class Shell { Bash, Fish, Zsh };
const Shell kShells[] = {Shell::Bash, Shell::Fish, Shell::Zsh};

const char* NameOf(Shell shell) { return shell == Shell::Bash ? "bash" : shell == Shell::Fish ? "fish" : "zsh"; }

bool Installed(const std::string& command) { return RunProcess({"sh", "-c", "command -v " + command}).status == 0; }

// A word offered, and how the shell describes it (bash describes none).
struct Offer {
  std::string word, description;
  bool operator<(const Offer& other) const { return word < other.word; }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// bash: the completion function called as bash calls it, for the command
// line `line` with the cursor at its end (a trailing blank starts a new,
// empty word).
std::vector<Offer> OfferedByBash(const std::string& line, const fs::path& folder) {
  std::string script =
      "cd \"$3\" && source \"$1\"; read -ra COMP_WORDS <<<\"$2\"; COMP_CWORD=${#COMP_WORDS[@]};"
      "[[ $2 == *' ' ]] && COMP_WORDS+=('') || COMP_CWORD=$((COMP_CWORD - 1));"
      "_numerava; printf '%s\\n' \"${COMPREPLY[@]}\"";
  ProcessResult run =
      RunProcess({"bash", "-c", script, "bash", kDoc + "numerava.bash-completion", line, folder.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<Offer> offers;
  for (const std::string& word : Lines(run.out)) {
    if (!word.empty()) offers.push_back({word, ""});
  }
  return offers;
}

// fish: its own way to ask, complete -C; a line a word, a tab before its
// description.
std::vector<Offer> OfferedByFish(const std::string& line, const fs::path& folder) {
  ProcessResult run = RunProcess({"fish", "--no-config", "-c", "cd $argv[2]; source $argv[1]; complete -C $argv[3]",
                                  kDoc + "numerava.fish", folder.string(), line});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<Offer> offers;
  for (const std::string& text : Lines(run.out)) {
    size_t tab = text.find('\t');
    offers.push_back({text.substr(0, tab), tab == std::string::npos ? "" : text.substr(tab + 1)});
  }
  return offers;
}

// An interactive fish or zsh in a tmux window of its own, in `folder`, with
// the completion file loaded, a prompt of ">" and nothing else of the
// user's; one window for all the lines asked of that shell.
class Window {
 public:
  Window(Shell shell, const fs::path& folder) : socket_("numerava-completion-" + std::to_string(getpid()) + NameOf(shell)) {
    std::string start = shell == Shell::Zsh ? "export ZDOTDIR=\"$1\"; exec zsh -i"
                                            : "exec fish --no-config -C \"set -g fish_greeting; "
                                              "set -g fish_autosuggestion_enabled 0; function fish_prompt; echo -n '> '; "
                                              "end; source '" + kDoc + "numerava.fish'\"";
    home_ = folder.parent_path() / (folder.filename().string() + "-" + NameOf(shell));
    fs::create_directories(home_);
    std::ofstream(home_ / ".zshrc") << "fpath=(" << kDoc << " $fpath)\nautoload -Uz compinit && compinit -u -D\n"
                                    << "PS1='> '\n";
    Tmux({"new-session", "-d", "-x", "200", "-y", "50", "-c", folder.string(), "sh", "-c", start, "sh",
          home_.string()});
    started_ = WaitFor(">");
  }
  ~Window() {
    Tmux({"kill-server"});
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  // `line` typed on a cleared screen, then `key` (tmux's name), then a mark
  // of its own: the shell reads its keys in order, so once the mark shows,
  // the key has done its work. Returns the screen from the line of the mark
  // down, the mark taken out.
  std::string AfterKey(const std::string& line, const char* key) {
    if (!started_) return "";
    std::string mark = "@" + std::to_string(++marks_) + "@";
    Tmux({"send-keys", "C-u", "C-l"});
    Tmux({"send-keys", "-l", line});
    Tmux({"send-keys", key});
    Tmux({"send-keys", "-l", mark});
    if (!WaitFor(mark)) return "";
    std::string screen = Tmux({"capture-pane", "-p"});
    size_t at = screen.find(mark), start = screen.rfind('\n', at);
    screen.erase(at, mark.size());
    return screen.substr(start == std::string::npos ? 0 : start + 1);
  }

 private:
  std::string Tmux(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"sh", "-c", "exec env -u TMUX tmux -L \"$0\" -f /dev/null \"$@\"", socket_};
    command.insert(command.end(), args.begin(), args.end());
    return RunProcess(command).out;
  }
  // Until the screen shows `text`, with a guard of a minute for a busy
  // machine.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 1200; ++i) {
      if (Tmux({"capture-pane", "-p"}).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "never shown: " << text << "\n" << Tmux({"capture-pane", "-p"});
    return false;
  }
  std::string socket_;
  fs::path home_;
  bool started_ = false;
  int marks_ = 0;
};

// zsh: the completions listed (Ctrl+D) under the line, a row of names, " -- "
// and their description, or names in columns.
std::vector<Offer> OfferedByZsh(Window& window, const std::string& line) {
  std::vector<std::string> lines = Lines(window.AfterKey(line, "C-d"));
  std::vector<Offer> offers;
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t dashes = lines[i].find(" -- ");
    std::istringstream names(lines[i].substr(0, dashes));
    std::string description = dashes == std::string::npos ? "" : lines[i].substr(dashes + 4);
    while (!description.empty() && description.back() == ' ') description.pop_back();
    for (std::string word; names >> word;) offers.push_back({word, description});
  }
  return offers;
}

// The files every test completes, and a window for each shell, made once.
struct Shared {
  fs::path folder;
  std::unique_ptr<Window> windows[3];
};
Shared& Suite() {
  static Shared shared;
  return shared;
}

Window& WindowOf(Shell shell) {
  std::unique_ptr<Window>& window = Suite().windows[static_cast<int>(shell)];
  if (!window) window = std::make_unique<Window>(shell, Suite().folder);
  return *window;
}

std::vector<Offer> Offered(Shell shell, const std::string& line) {
  std::vector<Offer> offers = shell == Shell::Bash   ? OfferedByBash(line, Suite().folder)
                              : shell == Shell::Fish ? OfferedByFish(line, Suite().folder)
                                                     : OfferedByZsh(WindowOf(shell), line);
  std::sort(offers.begin(), offers.end());
  return offers;
}

std::vector<std::string> Words(const std::vector<Offer>& offers) {
  std::vector<std::string> words;
  for (const Offer& offer : offers) words.push_back(offer.word);
  return words;
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  return words;
}

class Completion : public ::testing::TestWithParam<Shell> {
 protected:
  static void SetUpTestSuite() {
    fs::path& folder = Suite().folder;
    folder = fs::temp_directory_path() / ("numerava-completion-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* name : {"in-1.txt", "in-2.txt", "-x.txt"}) std::ofstream(folder / name) << "sine 1\n";
  }
  static void TearDownTestSuite() {
    for (std::unique_ptr<Window>& window : Suite().windows) window.reset();
    std::error_code ignored;
    fs::remove_all(Suite().folder, ignored);
  }
  void SetUp() override {
    const char* shell = NameOf(GetParam());
    if (!Installed(shell)) GTEST_SKIP() << shell << " is not installed (.ci/run installs it)";
    if (GetParam() != Shell::Bash && !Installed("tmux")) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  }
};

TEST_P(Completion, OffersWhatTheCommandLineTakesWhereItTakesIt) {
  const std::vector<std::string> kFiles = {"-x.txt", "in-1.txt", "in-2.txt"};
  struct Case {
    const char* line;
    std::vector<std::string> offered;
  } cases[] = {
      {"numerava si", {"sine"}},
      {"numerava arc", {"arccosine", "arcsine", "arctangent"}},
      {"numerava lo", {"log", "log10"}},
      {"numerava fa", {"factorial"}},
      {"numerava -- si", {"sine"}},
      {"numerava --v", {"--version"}},
      {"numerava sine ", {}},
      {"numerava power 2 ", {}},
      {"numerava --batch ", kFiles},
      {"numerava --batch in", {"in-1.txt", "in-2.txt"}},
      {"numerava --batch in-1.txt ", kFiles},
      {"numerava -j2 --batch ", kFiles},
      {"numerava --batch --j", {"--jobs"}},
      {"numerava --batch -- -", {"-x.txt"}},
      {"numerava --help ", {}},
      {"numerava x", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Words(Offered(GetParam(), c.line)), Sorted(c.offered)) << c.line;
  }
}

// The names at the start, from the table: every long name, and in fish and
// zsh each described as --help lists it, with the short names that do not
// begin their long one (a short name that does is left to it, so that "si"
// completes to "sine").
TEST_P(Completion, NamesEveryFunctionOfTheTable) {
  std::vector<Offer> expected;
  for (const Function& f : kFunctions) {
    std::string entry(f.name);
    for (int i = 0; i < f.count; ++i) entry.append(" ").append(f.prompts[i].name);
    if (!f.shortName.empty()) entry.append(" (").append(f.shortName).append(")");
    if (GetParam() == Shell::Bash) entry.clear();
    expected.push_back({std::string(f.name), entry});
    if (GetParam() != Shell::Bash && !f.shortName.empty() && !f.name.starts_with(f.shortName)) {
      expected.push_back({std::string(f.shortName), entry});
    }
  }
  std::sort(expected.begin(), expected.end());
  std::vector<Offer> offered = Offered(GetParam(), "numerava ");
  ASSERT_EQ(Words(offered), Words(expected));
  for (size_t i = 0; i < offered.size(); ++i) {
    EXPECT_EQ(offered[i].description, expected[i].description) << offered[i].word;
  }
}

TEST_P(Completion, OffersEveryLongOptionTheHelpLists) {
  std::vector<std::string> command = ProgramCommand();
  command.push_back("--help");
  ProcessResult help = RunProcess(command);
  ASSERT_EQ(help.status, 0);
  std::vector<std::string> options;
  for (const std::string& line : Lines(help.out)) {
    // "  --batch    answer ..." or "  -h, --help ...": the long option.
    size_t at = line.rfind("  -", 0) == 0 && line.compare(4, 2, ", ") == 0 ? 6 : 2;
    if (line.compare(0, 2, "  ") != 0 || line.compare(at, 2, "--") != 0) continue;
    size_t end = at + 2;
    while (end < line.size() && line[end] >= 'a' && line[end] <= 'z') ++end;
    if (end > at + 2 && (end == line.size() || line[end] == ' ')) options.push_back(line.substr(at, end - at));
  }
  ASSERT_FALSE(options.empty()) << help.out;
  EXPECT_EQ(Words(Offered(GetParam(), "numerava --")), Sorted(options));
}

INSTANTIATE_TEST_SUITE_P(Shells, Completion, ::testing::ValuesIn(kShells),
                         [](const ::testing::TestParamInfo<Shell>& info) { return std::string(NameOf(info.param)); });

// The claim as the user meets it, the key pressed: Tab in zsh and fish
// completes "numerava si" to "numerava sine ".
TEST_P(Completion, TabCompletesTheNameInAWindow) {
  if (GetParam() == Shell::Bash) GTEST_SKIP() << "bash's completion is asked for above as bash asks";
  std::string screen = WindowOf(GetParam()).AfterKey("numerava si", "Tab");
  EXPECT_EQ(screen.substr(0, screen.find('\n')), "> numerava sine ") << screen;
}

}  // namespace
