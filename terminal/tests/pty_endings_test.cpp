// The real program on a pseudo-terminal of the test's own, which is the
// program's controlling terminal in a session of its own. The test is the
// parent that does not mend the terminal: it reads the terminal's modes before
// the program starts and after it has ended, and compares every field; it
// sends the signals, hangs the terminal up, stops its output and types keys
// with the delays of a slow link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif

#include <atomic>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal/terminal_device.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program's command: the emulator's words first in a cross build.
std::vector<std::string> Command(const char* binary) {
  std::vector<std::string> words;
#ifdef NUMERAVA_EMULATOR
  std::istringstream emulator(NUMERAVA_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
#endif
  words.push_back(binary);
  return words;
}

// Under an emulator the program's end is the emulator's: the signal is the
// same, but the emulator makes no core dump of its own program's.
bool Emulated() {
#ifdef NUMERAVA_EMULATOR
  return true;
#else
  return false;
#endif
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

std::string Describe(const termios& t) {
  std::ostringstream text;
  text << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag << " lflag "
       << t.c_lflag << " cc";
  for (cc_t c : t.c_cc) text << ' ' << unsigned{c};
  return text.str();
}

// How the program is started.
struct Launch {
  bool inputFromPipe = false;   // keys from a pipe (Type), the screen on the terminal
  bool inputClosed = false;     // no standard input at all
  int sighup = 0;               // 0 as inherited, 1 blocked, 2 ignored
  bool errorsToFile = false;    // standard error into a file (Errors), not onto the terminal
  void (*instead)() = nullptr;  // run in the child in place of the program
};

// A folder of the test's own: the program's working folder, where its core
// dumps land and go.
struct Folder {
  fs::path path;
  Folder() {
    static int count = 0;
    path = fs::temp_directory_path() / ("numerava-pty-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Core dumps as far as the hard limit allows, in the child.
void AllowCoreDumps() {
  rlimit limit{};
  getrlimit(RLIMIT_CORE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_CORE, &limit);
}

// Polls until `done` holds, for a few seconds at most: a guard, never a
// measure.
bool Eventually(const std::function<bool()>& done) {
  auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return done();
}

// Waits until process `pid` sleeps in its key wait, which the program
// reaches only once all it drew is written, or in a write that the terminal
// does not take. Linux shows the system call a process sleeps in
// (/proc/PID/syscall): the key wait's select has a read set and no write
// set; a write waiting for the terminal has a write set (select's) or a
// count (write's). Where the system shows nothing, the program is taken to
// be there. False if it was not within a few seconds.
enum class Sleep { KeyWait, Write };
bool AwaitSleepOf(pid_t pid, Sleep where) {
  std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  if (access(path.c_str(), R_OK) != 0) return true;
  return Eventually([&] {
    std::ifstream in(path);
    std::string number, first, second, third;
    if (!(in >> number >> first >> second >> third) || number == "running") return false;
    return where == Sleep::KeyWait ? second != "0x0" && third == "0x0" : third != "0x0";
  });
}

class PtyProgram {
 public:
  explicit PtyProgram(const Launch& launch = {}) : launch_(launch) {
    const char* binary = std::getenv("NUMERAVA_BINARY");
    if (!launch.instead && (!binary || !fs::exists(binary))) return;
    installed_ = true;
    std::signal(SIGPIPE, SIG_IGN);  // keys typed after the program ended must not end the test
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &before_);
    int keys[2] = {-1, -1};
    if (launch.inputFromPipe && pipe(keys) != 0) return;
    std::string errors = (folder_.path / "stderr").string();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, STDOUT_FILENO);
      if (launch.inputClosed) {
        close(STDIN_FILENO);
      } else {
        dup2(launch.inputFromPipe ? keys[0] : slave_, STDIN_FILENO);
      }
      int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(launch.errorsToFile ? err : slave_, STDERR_FILENO);
      for (int fd : {err, slave_, master_, keys[0], keys[1]}) {
        if (fd > STDERR_FILENO) close(fd);
      }
      if (chdir(folder_.path.c_str()) != 0) _exit(126);
      AllowCoreDumps();
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGHUP);
      sigprocmask(launch.sighup == 1 ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
      std::signal(SIGHUP, launch.sighup == 2 ? SIG_IGN : SIG_DFL);
      setenv("TERM", "xterm", 1);
      unsetenv("COLORTERM");
      if (launch.instead) {
        launch.instead();
        _exit(0);
      }
      std::vector<std::string> words = Command(binary);
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (launch.inputFromPipe) {
      close(keys[0]);
      keys_ = keys[1];
    }
    reader_ = std::thread([this] { Drain(); });
  }

  ~PtyProgram() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    for (int fd : {master_, slave_, keys_}) {
      if (fd >= 0) close(fd);
    }
  }

  bool installed() const { return installed_; }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int slave() const { return slave_; }
  const termios& before() const { return before_; }

  termios Modes() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }

  // The program has the terminal in raw mode, or has at least drawn its
  // first screen where its input is no terminal.
  bool Ready() {
    return Eventually([&] {
      return launch_.inputFromPipe || launch_.inputClosed ? Output().find("Numerava:") != std::string::npos
                                                          : !SameModes(Modes(), before_);
    });
  }

  // Keys, as one write.
  void Type(const std::string& bytes) {
    int to = keys_ >= 0 ? keys_ : master_;
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = write(to, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
  }

  // Keys typed on the terminal, then the wait until the program has read
  // them all (nothing left in the terminal's input queue), which it does
  // only in its key wait: what it drew before is then written. False if it
  // had not within a few seconds.
  bool TypeAndAwaitRead(const std::string& bytes) {
    Type(bytes);
    return Eventually([&] {
      int waiting = -1;
      return ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0;
    });
  }

  bool AwaitSleep(Sleep where) { return AwaitSleepOf(pid_, where); }

  // The terminal's output stopped (as a stalled link or a frozen window stops
  // it) and its buffer filled up to the brim: any write of the program's now
  // waits. False if the buffer could not be filled.
  bool StallOutput() {
    tcflow(slave_, TCOOFF);
    char path[256];
    if (ttyname_r(slave_, path, sizeof path) != 0) return false;
    int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    std::string filler(4096, '.');
    size_t written = 0;
    for (ssize_t n; written < (64u << 20) && (n = write(fd, filler.data(), filler.size())) > 0;) written += n;
    bool full = errno == EAGAIN;
    close(fd);
    return full;
  }

  // The other side goes away: the terminal hangs up.
  void HangUp() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(master_);
    master_ = -1;
  }

  // The wait status once the program has ended, within `limit`; -1 if it
  // had not (it is then killed).
  int Wait(milliseconds limit = milliseconds(15000)) {
    auto until = Clock::now() + limit;
    int status = 0;
    for (;;) {
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (Clock::now() >= until) return -1;
      std::this_thread::sleep_for(milliseconds(2));
    }
    ended_ = true;
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    // What the program wrote last, still waiting to be read.
    for (pollfd ready{master_, POLLIN, 0}; master_ >= 0 && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);) {
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return status;
  }

  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  std::string Errors() const {
    std::ifstream in(folder_.path / "stderr");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const fs::path& folder() const { return folder_.path; }

 private:
  void Drain() {
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        std::this_thread::sleep_for(milliseconds(5));
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<size_t>(n));
    }
  }

  Launch launch_;
  Folder folder_;
  bool installed_ = false;
  int master_ = -1, slave_ = -1, keys_ = -1;
  termios before_{};
  pid_t pid_ = -1;
  bool ended_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

#define START_PROGRAM(name, ...)                                       \
  PtyProgram name{__VA_ARGS__};                                        \
  if (!name.installed()) GTEST_SKIP() << "needs NUMERAVA_BINARY";      \
  ASSERT_TRUE(name.started()) << "the program did not start on a pty"; \
  ASSERT_TRUE(name.Ready()) << "the program did not take the terminal"

// How `signal` ends a process that leaves it at its default, core dump and
// all, under the limits and in the folder the program has.
int StatusByDefault(int signal, const fs::path& folder) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    AllowCoreDumps();
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(125);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

std::string StatusText(int status) {
  if (status == -1) return "still running";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return std::string("signal ") + std::to_string(WTERMSIG(status)) + (WCOREDUMP(status) ? " (core dumped)" : "");
  }
  return "status " + std::to_string(status);
}

bool Sanitized() {
#ifdef NUMERAVA_SANITIZED
  return true;  // the sanitizers' run time turns core dumps off
#else
  return false;
#endif
}

// Every signal whose default ends the process, sent from outside at the
// main menu: the terminal's modes as before, and the end that signal gives
// (its number, and a core dump wherever its default makes one and the limit
// allows it). Before, the signals without a handler of the program's left
// the terminal raw, and SIGFPE was "Runtime error 200".
TEST(PtyEndings, EverySignalThatEndsGivesTheTerminalBackAndEndsAsItself) {
  std::vector<int> signals = {SIGHUP,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef __linux__
  signals.push_back(SIGIO);
#endif
#ifdef SIGRTMIN
  // An emulator keeps some of the host's real-time signals for itself.
  if (!Emulated()) {
    signals.push_back(SIGRTMIN);
    signals.push_back(SIGRTMIN + 5);
    signals.push_back(SIGRTMAX);
  }
#endif
  bool someCore = false;
  for (int signal : signals) {
    START_PROGRAM(program);
    kill(program.pid(), signal);
    int status = program.Wait();
    int expected = StatusByDefault(signal, program.folder());
    ASSERT_TRUE(WIFSIGNALED(expected)) << signal;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal) << ": " << StatusText(status);
    if (!Sanitized() && !Emulated()) {
      EXPECT_EQ(StatusText(status), StatusText(expected)) << strsignal(signal);
    }
    someCore = someCore || WCOREDUMP(expected);
    termios after = program.Modes();
    EXPECT_TRUE(SameModes(after, program.before()))
        << strsignal(signal) << "\nbefore " << Describe(program.before()) << "\nafter  " << Describe(after);
  }
  rlimit limit{};
  getrlimit(RLIMIT_CORE, &limit);
  if (limit.rlim_max == 0) std::printf("no core dumps allowed here: their part went unchecked\n");
  if (limit.rlim_max != 0 && !someCore) std::printf("no core dump was written by the default action here\n");
}

// Deeper until the stack runs out: each frame's room is read after the call
// below it, so that no frame can be folded away.
volatile bool GoDeeper = true;

int Deeper(volatile char* above) {
  volatile char room[4096];
  room[0] = above[0];
  int below = GoDeeper ? Deeper(room) : 0;
  return below + room[0];
}

// A stack that runs out ends as SIGSEGV ends a process, and its handler,
// which has no stack left of the program's, still gives the terminal back.
// The device is the test's own here, in a child on a pty, since the program
// never goes so deep. Before, the handler could not run: the terminal stayed raw.
TEST(PtyEndings, AStackThatRunsOutGivesTheTerminalBack) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' builds keep the handlers on the thread's own stack";
  Launch launch;
  launch.instead = [] {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    rlimit small{1 << 20, 1 << 20};
    setrlimit(RLIMIT_STACK, &small);
    TerminalDevice(true).Start();
    volatile char top[1] = {1};
    _exit(Deeper(top) & 1);
  };
  PtyProgram child(launch);
  ASSERT_TRUE(child.started());
  int status = child.Wait(milliseconds(10000));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << StatusText(status);
  termios after = child.Modes();
  EXPECT_TRUE(SameModes(after, child.before()))
      << "before " << Describe(child.before()) << "\nafter  " << Describe(after);
}

// The signals a process catches and ignores, as Linux shows them
// (/proc/PID/status); false where it does not.
bool SignalMasks(pid_t pid, uint64_t& caught, uint64_t& ignored) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  int found = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("SigCgt:")) caught = std::stoull(line.substr(7), nullptr, 16), ++found;
    if (line.starts_with("SigIgn:")) ignored = std::stoull(line.substr(7), nullptr, 16), ++found;
  }
  return found == 2;
}

uint64_t Bit(int signal) { return uint64_t{1} << (signal - 1); }

// A handler only where the program holds something to give back: with
// neither input nor output a terminal (the pipe form), Ctrl+Break, the
// closed pipe and the divide fault alone; on a terminal, the endings, the
// stop and the resize too. Before, every ending signal was taken (and given
// back) in the pipe form as well: 220 of its 250 system calls.
TEST(PtyEndings, SignalsAreTakenOnlyWhereTheTerminalIsHeld) {
  const char* binary = std::getenv("NUMERAVA_BINARY");
  if (!binary || !fs::exists(binary)) GTEST_SKIP() << "needs NUMERAVA_BINARY";
  if (Emulated() || !fs::exists("/proc/self/status")) GTEST_SKIP() << "needs the host's /proc";
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(keys[0], STDIN_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(keys[0]);
    close(keys[1]);
    std::signal(SIGPIPE, SIG_DFL);
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  ASSERT_TRUE(AwaitSleepOf(child, Sleep::KeyWait));
  uint64_t caught = 0, ignored = 0;
  bool read = SignalMasks(child, caught, ignored);
  close(keys[1]);  // the end of the keys: Ctrl+Break
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(read);
  EXPECT_EQ(caught, Bit(SIGINT) | Bit(SIGFPE)) << std::hex << caught;
  EXPECT_EQ(ignored & Bit(SIGPIPE), Bit(SIGPIPE)) << std::hex << ignored;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << StatusText(status);

  START_PROGRAM(program);
  ASSERT_TRUE(program.AwaitSleep(Sleep::KeyWait));
  ASSERT_TRUE(SignalMasks(program.pid(), caught, ignored));
  for (int signal : {SIGINT, SIGFPE, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGUSR1, SIGTSTP, SIGCONT, SIGWINCH}) {
    EXPECT_TRUE(caught & Bit(signal)) << strsignal(signal);
  }
}

// The terminal goes away (the window closes) at the main menu: the program
// ends quietly as SIGHUP ends it, whether that signal reaches it (as the
// session's leader it does), is blocked, or was ignored: then the input's
// end or the failed write tells. With the keys from a pipe the hang-up shows
// only in the screen's next write. Before, exit 1 and "cannot write to
// standard output".
TEST(PtyEndings, AHangUpEndsBySighupQuietly) {
  struct Case {
    const char* name;
    Launch launch;
  } cases[] = {
      {"SIGHUP as found", {.errorsToFile = true}},
      {"SIGHUP blocked", {.sighup = 1, .errorsToFile = true}},
      {"SIGHUP ignored", {.sighup = 2, .errorsToFile = true}},
      {"keys from a pipe, SIGHUP blocked", {.inputFromPipe = true, .sighup = 1, .errorsToFile = true}},
      {"keys from a pipe, SIGHUP ignored", {.inputFromPipe = true, .sighup = 2, .errorsToFile = true}},
  };
  for (const Case& c : cases) {
    START_PROGRAM(program, c.launch);
    program.HangUp();                               // at once: the terminal is hung up when close returns
    if (c.launch.inputFromPipe) program.Type("a");  // the trigonometry menu, drawn on a terminal that is gone
    int status = program.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << c.name << ": " << StatusText(status);
    EXPECT_EQ(program.Errors(), "") << c.name;
  }
}

// A terminal that takes nothing more (its output stopped and its buffer
// full, as a stalled link or a frozen window leaves it): a signal that ends the program while it is
// blocked in a write of the screen ends it, with the terminal given back,
// and Quit's last screen is given up after a short wait. Ctrl+Break's
// interrupt key ends it as Ctrl+Break (255) even so. The test waits long,
// as a guard: the program gives up its writes a quarter of a second after
// the signal, half a second after Quit; the time taken is printed. Before,
// SIGTERM and SIGHUP, and later SIGINT, left the program blocked until the
// other side read again.
TEST(PtyEndings, ATerminalThatReadsNothingNeverHoldsTheEnd) {
  struct Case {
    const char* name;
    int signal;    // 0: Quit
    int exitCode;  // -1: ended by the signal
  } cases[] = {{"SIGTERM", SIGTERM, -1},
               {"SIGHUP", SIGHUP, -1},
               {"SIGQUIT", SIGQUIT, -1},
               {"SIGINT", SIGINT, 255},
               {"Quit", 0, 0}};
  for (const Case& c : cases) {
    START_PROGRAM(program);
    // The menu written, then the output stops.
    ASSERT_TRUE(program.AwaitSleep(Sleep::KeyWait)) << c.name;
    ASSERT_TRUE(program.StallOutput()) << c.name;
    // Quit, or the trigonometry menu, whose screen cannot be written: the
    // signal comes while the program waits in that write.
    ASSERT_TRUE(program.TypeAndAwaitRead(c.signal == 0 ? "q" : "a")) << c.name;
    if (c.signal != 0) {
      ASSERT_TRUE(program.AwaitSleep(Sleep::Write)) << c.name;
    }
    auto sent = Clock::now();
    if (c.signal != 0) kill(program.pid(), c.signal);
    int status = program.Wait(milliseconds(10000));
    auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
    termios after = program.Modes();
    tcflow(program.slave(), TCOON);
    std::printf("%s with the output stopped: ended in %lld ms\n", c.name, static_cast<long long>(took.count()));
    ASSERT_NE(status, -1) << c.name << " left the program blocked";
    if (c.exitCode < 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": " << StatusText(status);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << c.name << ": " << StatusText(status);
    }
    EXPECT_TRUE(SameModes(after, program.before()))
        << c.name << "\nbefore " << Describe(program.before()) << "\nafter  " << Describe(after);
  }
}

// No standard input, the screen on the terminal: the message follows the
// last screen at the start of a line of its own, not at the cursor inside it.
TEST(PtyEndings, UnreadableInputIsSaidOnALineOfItsOwn) {
  START_PROGRAM(program, Launch{.inputClosed = true});
  int status = program.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << StatusText(status);
  // What the terminal was sent, without the control sequences that leave
  // the cursor where it is (colours, modes): the message comes last, after
  // a line's end, not after the last screen's cursor position.
  std::string output = program.Output(), text;
  for (size_t i = 0; i < output.size(); ++i) {
    size_t end = i + 2;
    while (output[i] == '\x1b' && end < output.size() && !(output[end] >= '@' && output[end] <= '~')) ++end;
    if (output[i] == '\x1b' && end < output.size() && std::strchr("mhl", output[end])) {
      i = end;
    } else {
      text += output[i];
    }
  }
  EXPECT_TRUE(text.ends_with("\r\nnumerava: cannot read standard input\r\n"))
      << text.substr(text.size() > 80 ? text.size() - 80 : 0);
  EXPECT_TRUE(SameModes(program.Modes(), program.before()));
}

// Keys as a slow or busy link brings them: in parts, with pauses, and with
// what the terminal sends of its own. At the sine's prompt after "0.5", the
// line is still "0.5" at Enter only if nothing of these was typed or taken
// for Esc (which empties it); else the argument is no number, error 106.
// The pauses are the link's, part of each case; each case is a test of its
// own, so that they run side by side.
struct SlowLinkPart {
  std::string bytes;
  int pauseMs;  // before the next part
};
struct SlowLinkCase {
  const char* name;
  std::vector<SlowLinkPart> parts;
  int status;
};

const SlowLinkCase kSlowLinkCases[] = {
    {"F1SplitAfterItsEscBy120ms", {{"\x1b", 120}, {"[11~", 0}}, 0},
    {"F1SplitInsideBy120ms", {{"\x1b[1", 120}, {"1~", 0}}, 0},
    {"TheTerminalsColourReply", {{"\x1b]11;rgb:0000/0000/0000\x1b\\", 0}}, 0},
    {"TheColourReplyEndedByBel", {{"\x1b]10;rgb:ffff/ffff/ffff\a", 0}}, 0},
    {"AMouseReport", {{"\x1b[M#!!", 0}}, 0},
    {"AMouseReportInTheOtherForm", {{"\x1b[<0;1;1M", 0}}, 0},
    // A lone Esc is still Esc, however late the next key: the line goes,
    // and "1" makes it a number again, "x" not.
    {"EscThen1300msLater", {{"\x1b", 300}, {"1", 0}}, 0},
    {"EscThenX300msLater", {{"\x1b", 300}, {"x", 0}}, 106},
    {"EscThenX150msLater", {{"\x1b", 150}, {"x", 0}}, 106},
    // Esc and a key together are Alt and the key, which a line ignores.
    {"AltX", {{"\x1bx", 0}}, 0},
    {"XTypedAfterTheNumber", {{"x", 0}}, 106},
};

void PrintTo(const SlowLinkCase& c, std::ostream* out) { *out << c.name; }

class KeysFromASlowLink : public testing::TestWithParam<SlowLinkCase> {};

TEST_P(KeysFromASlowLink, EndsAsTheKeysSay) {
  const SlowLinkCase& c = GetParam();
  START_PROGRAM(program);
  ASSERT_TRUE(program.TypeAndAwaitRead("aa0.5"));
  for (const SlowLinkPart& part : c.parts) {
    program.Type(part.bytes);
    if (part.pauseMs > 0) std::this_thread::sleep_for(milliseconds(part.pauseMs));
  }
  // Enter once the link's last part is read; an escape sequence still open
  // then would be the case's own.
  ASSERT_TRUE(program.TypeAndAwaitRead(""));
  program.Type(c.status == 0 ? "\r q" : "\r");
  int status = program.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.name << ": " << StatusText(status);
}

INSTANTIATE_TEST_SUITE_P(PtyEndings, KeysFromASlowLink, testing::ValuesIn(kSlowLinkCases),
                         [](const testing::TestParamInfo<SlowLinkCase>& info) { return info.param.name; });

}  // namespace
