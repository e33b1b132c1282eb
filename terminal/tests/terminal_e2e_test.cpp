// The real program in a real pseudo-terminal: tmux runs it, sends it keys and
// signals, and reads the screen back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls until `done` holds, for a few seconds at most.
bool Eventually(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// The program's command line for the shell: the emulator first in a cross
// build (its words, known when the tests are built).
std::string Command(const std::string& binary) {
#ifdef NUMERAVA_EMULATOR
  return std::string(NUMERAVA_EMULATOR) + " " + binary;
#else
  return binary;
#endif
}

// One tmux server of its own (a socket per test), one 80 x 25 window running
// the program under a shell that notes the terminal's modes before and after
// and the exit status.
class Session {
 public:
  // `input`: what stands before the program on its command line (a pipe
  // into it; or colorterm=VALUE; for the program's COLORTERM, otherwise
  // unset); `gated`: it starts only on Go(); `output`: what stands after it
  // (a pipe out of it, whose status is then the program's).
  explicit Session(const std::string& input = "", bool gated = false, const std::string& output = "") {
    const char* binary = std::getenv("NUMERAVA_BINARY");
    if (!binary || !fs::exists(binary) || Shell("command -v tmux").empty()) return;
    installed_ = true;
    static int count = 0;
    socket_ = "numerava-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    dir_ = fs::temp_directory_path() / socket_;
    fs::create_directories(dir_);
    std::string d = dir_.string();
    // Job control (set -m), as in an interactive shell: the program runs in
    // a process group of its own, which the interrupt key and a stop reach
    // alone. A stopped program is continued (fg) once the test says so.
    std::ofstream(dir_ / "run.sh") << "set -m\nulimit -c 0\nstty -g > " << d << "/before\n"
                                   << (gated ? "while [ ! -e " + d + "/go ]; do sleep 0.02; done\n" : "") << "{ "
                                   << input << "env -u COLORTERM ${colorterm:+COLORTERM=$colorterm} sh -c 'echo $$ > "
                                   << d << "/pid; exec \"$@\"' sh " << Command(binary) << "; echo $? > " << d
                                   << "/ended; } " << output << "\n"
                                   << "status=$(cat " << d << "/ended)\n"
                                   << "while [ $status -eq " << 128 + SIGTSTP << " ]; do\n"
                                   << "  while [ ! -e " << d << "/resume ]; do sleep 0.02; done\n"
                                   << "  fg >/dev/null; status=$?\n"
                                   << "done\n"
                                   << "stty -g > " << d << "/after\n"
                                   << "echo $status > " << d << "/status\n"
                                   << "exec sleep 600\n";
    Tmux("new-session -d -x 80 -y 25 'sh " + d + "/run.sh'");
    ready_ = Eventually([&] { return !ReadFile(dir_ / (gated ? "before" : "pid")).empty(); });
  }
  ~Session() {
    if (socket_.empty()) return;
    Tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  bool installed() const { return installed_; }
  bool ready() const { return ready_; }
  void Go() { std::ofstream(dir_ / "go") << "\n"; }
  // A server of its own even when the tests run inside tmux. The window's
  // command runs under SHELL, else the account's login shell, which for a
  // system account such as nobody is nologin: name a real one.
  std::string Tmux(const std::string& args) {
    return Shell("env -u TMUX SHELL=/bin/sh tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }
  std::string Screen() { return Tmux("capture-pane -p"); }
  std::string Colours() { return Tmux("capture-pane -p -e"); }
  bool Shows(const std::string& text) {
    return Eventually([&] { return Screen().find(text) != std::string::npos; });
  }
  int Pid() { return std::atoi(ReadFile(dir_ / "pid").c_str()); }
  std::string PaneTerminal() {
    std::string tty = Tmux("display-message -p '#{pane_tty}'");
    return tty.substr(0, tty.find('\n'));
  }
  // The exit status as the shell saw it; -1 if the program did not end.
  int Status() {
    if (!Eventually([&] { return !ReadFile(dir_ / "status").empty(); })) return -1;
    return std::atoi(ReadFile(dir_ / "status").c_str());
  }
  std::string ModesBefore() { return ReadFile(dir_ / "before"); }
  fs::path File(const std::string& name) const { return dir_ / name; }
  std::string ModesAfter() { return ReadFile(dir_ / "after"); }

 private:
  std::string socket_;
  fs::path dir_;
  bool installed_ = false;  // tmux and the program are there
  bool ready_ = false;      // and the session started
};

// Skips where tmux or the program is missing; a session that does not start
// where both are there is a failure.
#define START_SESSION(name, ...)                                           \
  Session name{__VA_ARGS__};                                               \
  if (!name.installed()) GTEST_SKIP() << "needs tmux and NUMERAVA_BINARY"; \
  ASSERT_TRUE(name.ready()) << "the tmux session did not start"

std::string Line(const std::string& screen, int line) {
  std::istringstream in(screen);
  std::string text;
  for (int i = 0; i < line && std::getline(in, text); ++i) {
  }
  return text;
}

// Some SGR sequence in `text` has the parameter 5.
bool SetsBlink(const std::string& text) {
  for (size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at + 1)) {
    size_t end = text.find('m', at);
    if (end == std::string::npos) break;
    std::istringstream params(text.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(params, p, ';');) {
      if (p == "5") return true;
    }
  }
  return false;
}

TEST(TerminalE2e, MainMenuInItsColoursAndQuit) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  std::string screen = s.Screen();
  EXPECT_EQ(Line(screen, 5), std::string(17, ' ') + "Numerava:");
  EXPECT_EQ(Line(screen, 7), "     A.   Trigonometry");
  EXPECT_EQ(Line(screen, 9), "     Q.   Quit");
  // Bright white (97) on blue (44) for the text; the rest of line 5 blue.
  std::string colours = Line(s.Colours(), 5);
  size_t text = colours.find("Numerava:");
  ASSERT_NE(text, std::string::npos);
  std::string before = colours.substr(0, text);
  EXPECT_NE(before.find("44"), std::string::npos) << before;
  EXPECT_NE(before.find("97"), std::string::npos) << before;
  EXPECT_EQ(s.Tmux("display-message -p '#{cursor_x},#{cursor_y}'"), "54,16\n");
  s.Keys("q");
  EXPECT_EQ(s.Status(), 0);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
  // Quit leaves a blank screen.
  EXPECT_EQ(s.Screen().find("Numerava:"), std::string::npos);
}

// F7 is 0 and 41h: two presses, the second "A", which opens the trigonometry
// menu; PgDn's 51h is "Q".
TEST(TerminalE2e, FunctionKeysAtTheMainMenu) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  s.Keys("F7");
  EXPECT_TRUE(s.Shows("Arctangent"));
  s.Keys("r");
  ASSERT_TRUE(s.Shows("Numerava:"));
  s.Keys("PgDn");
  EXPECT_EQ(s.Status(), 0);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

TEST(TerminalE2e, InterruptKeyIsCtrlBreak) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
  EXPECT_EQ(Line(s.Screen(), 17), std::string(54, ' ') + "^C");
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

// Ctrl+\ and Ctrl+Z are keys, not signals: the menu simply draws again.
TEST(TerminalE2e, QuitAndSuspendCharactersAreKeys) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  s.Keys("'C-\\' C-z");
  s.Keys("q");
  EXPECT_EQ(s.Status(), 0);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

TEST(TerminalE2e, RunTimeErrorMessageAtTheCursor) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  s.Keys("b c 0 Enter");
  EXPECT_EQ(s.Status(), 207);
  EXPECT_NE(s.Screen().find("Answer=Runtime error 207 at "), std::string::npos) << s.Screen();
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

// Keys from a pipe, the screen on the terminal; the end of the input is
// Ctrl+Break.
TEST(TerminalE2e, EndOfPipedInput) {
  START_SESSION(s, "printf 'ab' | ");
  EXPECT_EQ(s.Status(), 255);
  EXPECT_NE(s.Screen().find("^C"), std::string::npos);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

// Keys piped ahead may skip the updates at the menus, but the answer reaches
// the terminal before the next key is taken.
TEST(TerminalE2e, AnswerShownEvenWithKeysAhead) {
  START_SESSION(s, "printf 'aa0.5\\r q' | ", true);
  s.Tmux("pipe-pane -o 'cat > " + s.File("sent").string() + "'");
  s.Go();
  EXPECT_EQ(s.Status(), 0);
  std::string sent;
  ASSERT_TRUE(Eventually([&] {
    sent = ReadFile(s.File("sent"));
    return sent.find("Press any key when ready") != std::string::npos;
  })) << sent;
  EXPECT_NE(sent.find("Sine(0.5)="), std::string::npos);
  EXPECT_EQ(s.Screen().find("Sine"), std::string::npos);  // Quit's blank screen at the end
  std::printf("bytes sent for a piped sine run: %zu\n", sent.size());
}

// Keys from the terminal, screens into `output`, which refuses them: the
// answer's screen is the first write. Returns the session, ended.
void AnswerIntoRefusingOutput(Session& s) {
  // The keys once the program has the terminal in raw mode, where Enter is
  // CR as the line editor wants it.
  std::string tty = s.PaneTerminal();
  ASSERT_TRUE(Eventually([&] { return Shell("stty -g < " + tty) != s.ModesBefore(); }));
  s.Keys("aa0.5 Enter");
}

TEST(TerminalE2e, ClosedPipeGivesTheTerminalBackThenEndsBySigpipe) {
  START_SESSION(s, "", false, "| true");
  AnswerIntoRefusingOutput(s);
  EXPECT_EQ(s.Status(), 128 + SIGPIPE);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
  EXPECT_EQ(s.Screen().find("numerava:"), std::string::npos) << s.Screen();  // quietly
}

TEST(TerminalE2e, FullDiskGivesTheTerminalBackAndSaysSo) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  START_SESSION(s, "", false, "> /dev/full");
  AnswerIntoRefusingOutput(s);
  EXPECT_EQ(s.Status(), 1);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
  EXPECT_TRUE(s.Shows("numerava: cannot write to standard output")) << s.Screen();
}

TEST(TerminalE2e, EndingSignalsGiveTheTerminalBack) {
  for (int signal : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS}) {
    START_SESSION(s);
    ASSERT_TRUE(s.Shows("Numerava:"));
    kill(s.Pid(), signal);
    EXPECT_EQ(s.Status(), 128 + signal) << signal;  // ended by that signal
    EXPECT_EQ(s.ModesAfter(), s.ModesBefore()) << signal;
    EXPECT_NE(s.Screen().find("Numerava:"), std::string::npos) << signal;
  }
}

// ps rather than /proc, which only Linux has.
bool Stopped(int pid) {
  std::string state = Shell("ps -o stat= -p " + std::to_string(pid));
  size_t first = state.find_first_not_of(' ');
  return first != std::string::npos && state[first] == 'T';
}

// Stopped from outside: the terminal is the shell's while stopped; on going on,
// raw mode again and the screen drawn again in full.
TEST(TerminalE2e, StopAndContinue) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  int pid = s.Pid();
  kill(pid, SIGTSTP);
  ASSERT_TRUE(Eventually([&] { return Stopped(pid); }));
  std::string tty = s.PaneTerminal();
  EXPECT_EQ(Shell("stty -g < " + tty), s.ModesBefore());
  // Something else writes on the screen meanwhile.
  std::ofstream(tty) << "\x1b[H\x1b[2JSCRIBBLE";
  ASSERT_TRUE(s.Shows("SCRIBBLE"));
  std::ofstream(s.File("resume")) << "\n";
  EXPECT_TRUE(Eventually([&] {
    std::string screen = s.Screen();
    return screen.find("SCRIBBLE") == std::string::npos && screen.find("Numerava:") != std::string::npos;
  })) << s.Screen();
  EXPECT_NE(Shell("stty -g < " + tty), s.ModesBefore());
  s.Keys("q");
  EXPECT_EQ(s.Status(), 0);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

// A window smaller than the screen says how large it must be and how large
// it is, and shows nothing of the screen; keys typed meanwhile count; grown
// again, the screen comes back whole. Before, it showed what fitted, the
// key-wait prompt off the window and nothing said why.
TEST(TerminalE2e, AWindowTooSmallSaysSoAndComesBackWhole) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  s.Tmux("resize-window -x 60 -y 20");
  ASSERT_TRUE(s.Shows("this window is 60 x 20."));
  std::string screen = s.Screen();
  EXPECT_EQ(Line(screen, 1), "numerava needs 80 x 25;");
  EXPECT_EQ(screen.find("Numerava:"), std::string::npos) << screen;
  // The sine of 0.5, typed where nothing of it shows.
  s.Keys("a a 0 . 5 Enter");
  s.Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(s.Shows("Press any key when ready")) << s.Screen();
  EXPECT_EQ(Line(s.Screen(), 16), "           Sine(0.5)= 4.79425538604203E-0001");
  EXPECT_EQ(s.Screen().find("numerava needs"), std::string::npos);
  // Smaller again, another size: the notice follows it.
  s.Tmux("resize-window -x 30 -y 6");
  ASSERT_TRUE(s.Shows("this window is 30 x 6."));
  s.Tmux("resize-window -x 80 -y 25");
  EXPECT_TRUE(s.Shows("Press any key when ready"));
  s.Keys("Space");
  ASSERT_TRUE(s.Shows("Enter Function:"));
  s.Keys("q");
  EXPECT_EQ(s.Status(), 0);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

// The line editor on the real terminal: the sine reads its argument as a line.
TEST(TerminalE2e, LineEditing) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  s.Keys("a a");
  ASSERT_TRUE(s.Shows("Sine("));
  s.Keys("1 2 3");
  ASSERT_TRUE(s.Shows("Sine(123"));
  s.Keys("BSpace");
  EXPECT_TRUE(Eventually([&] { return Line(s.Screen(), 16) == "           Sine(12"; })) << Line(s.Screen(), 16);
  s.Keys("Escape");
  EXPECT_TRUE(Eventually([&] { return Line(s.Screen(), 16) == "           Sine("; })) << Line(s.Screen(), 16);
  // Ctrl+F brings back all of the longest text typed: 3 too.
  s.Keys("C-f");
  EXPECT_TRUE(Eventually([&] { return Line(s.Screen(), 16) == "           Sine(123"; })) << Line(s.Screen(), 16);
  s.Keys("BSpace BSpace BSpace 0 . 5 Enter");
  EXPECT_TRUE(s.Shows("Sine(0.5)="));
  EXPECT_TRUE(s.Shows("Press any key when ready"));
  // The key-wait prompt blinks (SGR 5).
  std::string prompt = Line(s.Colours(), 24);
  prompt = prompt.substr(0, prompt.find("Press"));
  EXPECT_TRUE(SetsBlink(prompt)) << prompt;
  s.Keys("q");
  ASSERT_TRUE(s.Shows("Enter Function:"));
  s.Keys("q");
  EXPECT_EQ(s.Status(), 0);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

// Ctrl+S and Ctrl+Q reach the line editor, not the terminal's flow control:
// Ctrl+S deletes a character, Ctrl+Q is no key of its editing and is left.
TEST(TerminalE2e, CtrlSAndCtrlQAreKeys) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  s.Keys("a a 1 2 3");
  ASSERT_TRUE(s.Shows("Sine(123"));
  s.Keys("C-s");
  EXPECT_TRUE(Eventually([&] { return Line(s.Screen(), 16) == "           Sine(12"; })) << Line(s.Screen(), 16);
  s.Keys("C-q 4");
  EXPECT_TRUE(Eventually([&] { return Line(s.Screen(), 16) == "           Sine(124"; })) << Line(s.Screen(), 16);
  s.Keys("Enter q q");
  EXPECT_EQ(s.Status(), 0);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

// The colours as COLORTERM asks: the PC's exact RGB for the two values that
// say the terminal has them, its 16 colours for any other.
TEST(TerminalE2e, ColourModeByColorterm) {
  struct {
    const char* value;
    const char* blue;  // the main menu's background
  } cases[] = {{"truecolor", "48;2;0;0;170"}, {"24bit", "48;2;0;0;170"}, {"yes", "44"}, {"TrueColor", "44"}};
  for (const auto& c : cases) {
    START_SESSION(s, std::string("colorterm=") + c.value + "; ");
    ASSERT_TRUE(s.Shows("Numerava:"));
    std::string colours = Line(s.Colours(), 5);
    std::string before = colours.substr(0, colours.find("Numerava:"));
    bool trueColour = before.find("48;2;") != std::string::npos;
    EXPECT_NE(before.find(c.blue), std::string::npos) << c.value << ": " << before;
    EXPECT_EQ(trueColour, std::string(c.blue) != "44") << c.value << ": " << before;
    s.Keys("q");
    EXPECT_EQ(s.Status(), 0);
  }
}

// ESC Tab, as one write: Shift+Tab on the Linux console, which line input
// ignores; elsewhere Esc, which empties the line, and Tab.
TEST(TerminalE2e, LinuxConsoleShiftTab) {
  for (bool linuxConsole : {true, false}) {
    START_SESSION(s, linuxConsole ? "export TERM=linux; " : "export TERM=xterm; ");
    ASSERT_TRUE(s.Shows("Numerava:"));
    s.Keys("a a 1 2");
    ASSERT_TRUE(s.Shows("Sine(12"));
    s.Keys("-H 1b 09");
    s.Keys("3");
    std::string want = linuxConsole ? "           Sine(123" : "           Sine(3";
    EXPECT_TRUE(Eventually([&] { return Line(s.Screen(), 16) == want; })) << Line(s.Screen(), 16);
    s.Keys("Enter q q");
    EXPECT_EQ(s.Status(), 0);
  }
}

// A whole session on the real terminal: the twelve functions one after the
// other, each answer read off the screen, then Quit.
TEST(TerminalE2e, AllTwelveFunctions) {
  START_SESSION(s);
  ASSERT_TRUE(s.Shows("Numerava:"));
  struct {
    const char* menu;  // the key at the main menu
    const char* keys;  // tmux send-keys -l text; each line ends with Enter
    int line;
    const char* answer;
  } runs[] = {
      {"a", "a0.5\n", 16, "           Sine(0.5)= 4.79425538604203E-0001"},
      {"a", "b0.5\n", 16, "           Cosine(0.5)= 8.77582561890373E-0001"},
      {"a", "c0.5\n", 16, "           Tangent(0.5)= 5.46302489843583E-0001"},
      {"a", "d0.5\n", 16, "           Arcsine(0.5)= 5.23598775598657E-0001"},
      {"a", "e-0.5\n", 16, "           Arccosine(-0.5)= 2.09439510239463E+0000"},
      {"a", "f1\n", 16, "           Arctangent(1)= 7.85398163397448E-0001"},
      {"b", "a2\n10\n", 19, "                      Answer= 1.02400000000000E+0003"},
      {"b", "b1000\n", 19, "                      Answer= 3.00000000000000E+0000"},
      {"b", "c2\n", 19, "                      Answer= 6.93147180559945E-0001"},
      {"b", "d2\n8\n", 19, "                      Answer= 3.00000000000000E+0000"},
      {"b", "e20\n", 19, "                      20!= 2.43290200817664E+0018"},
      {"b", "f2147483647\n", 19, "                      2147483647 is Prime!"},
  };
  for (const auto& run : runs) {
    s.Keys(std::string("-l ") + run.menu);
    ASSERT_TRUE(s.Shows("Enter Function:"));
    std::string keys = run.keys;
    for (size_t at; (at = keys.find('\n')) != std::string::npos; keys.erase(0, at + 1)) {
      s.Keys("-l '" + keys.substr(0, at) + "'");
      s.Keys("Enter");
    }
    ASSERT_TRUE(s.Shows("Press any key when ready")) << run.answer;
    EXPECT_EQ(Line(s.Screen(), run.line), run.answer);
    s.Keys("Space");
    ASSERT_TRUE(Eventually([&] { return s.Screen().find("Press any key") == std::string::npos; }));
    s.Keys("r");
    ASSERT_TRUE(s.Shows("Numerava:"));
  }
  s.Keys("q");
  EXPECT_EQ(s.Status(), 0);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore());
}

}  // namespace
