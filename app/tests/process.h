// Runs a program as a child process, for the tests of the real binary and of
// the installation. Two forms with one interface: fork and exec on Unix,
// CreateProcess with pipes on Windows (where the tests run under wine).
//   RunProcess: standard input empty, standard output and error caught apart.
//   RunPiped:   keys written into a pipe on standard input while standard
//               output is read from another; neither side is a terminal.
//   RunWithBrokenStream: one standard stream that fails (see BrokenStream).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ProcessResult {
  int status = -1;  // the exit code, or 128 + the signal that ended it
  std::string out, err;
};

enum class BrokenStream {
  ReaderGone,      // keys on standard input; standard output a pipe whose reader closed before the start
  InputWriteOnly,  // standard input the null device opened for writing only: every read fails
};

// The program under test, built by this tree.
inline std::string NumeravaBinary() {
  const char* path = std::getenv("NUMERAVA_BINARY");
  return path ? path : "";
}

// The emulator's words in a cross build whose tests run under it and start
// the program beside them (split at blanks), or nothing.
inline const char* Emulator() {
#ifdef NUMERAVA_EMULATOR
  return NUMERAVA_EMULATOR;
#else
  return nullptr;
#endif
}

// The command that starts `program`, the emulator's words first.
inline std::vector<std::string> ProgramCommand(const std::string& program = NumeravaBinary()) {
  std::vector<std::string> command;
  if (const char* emulator = Emulator()) {
    std::istringstream words(emulator);
    for (std::string word; words >> word;) command.push_back(word);
  }
  command.push_back(program);
  return command;
}

// The command that starts the program, as words for a shell's command line.
inline std::string ProgramCommandLine() {
  std::string line;
  for (const std::string& word : ProgramCommand()) line += (line.empty() ? "" : " ") + word;
  return line;
}

// A folder where the shell finds `numerava` as the program: the binary's
// own, or in a cross build one holding a script that starts it through the
// emulator.
inline std::string ProgramDirectoryForShell() {
  std::filesystem::path binary = NumeravaBinary();
  const char* emulator = Emulator();
  if (emulator == nullptr) return binary.parent_path().string();
    // One for each test process, which may run beside the others.
#ifdef _WIN32
  std::filesystem::path folder = binary.parent_path() / "shell-bin";
#else
  std::filesystem::path folder = binary.parent_path() / ("shell-bin-" + std::to_string(getpid()));
#endif
  std::filesystem::create_directories(folder);
  std::filesystem::path script = folder / "numerava";
  std::ofstream(script) << "#!/bin/sh\nexec " << emulator << " '" << binary.string() << "' \"$@\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
  return folder.string();
}

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// /dev/full, which refuses every write; Linux and FreeBSD have it, macOS not.
inline bool HaveFullDevice() {
#ifdef _WIN32
  return false;
#else
  return access("/dev/full", W_OK) == 0;
#endif
}

// The manual as the build made it from doc/numerava.1, its version filled in.
inline std::filesystem::path ManualSource() { return NUMERAVA_MANUAL; }

#ifdef _WIN32

namespace process_detail {

inline std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// One argument as the C run time's command-line parser reads it back:
// quoted, with backslashes doubled only where a quote follows them.
inline void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Reads `from` to its end on a thread of its own, so that no pipe fills up.
struct Drain {
  HANDLE from;
  std::string text;
  std::thread reader;
  explicit Drain(HANDLE pipe)
      : from(pipe), reader([this] {
          char buffer[65536];
          DWORD n;
          while (ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
        }) {}
  std::string Finish() {
    reader.join();
    CloseHandle(from);
    return std::move(text);
  }
};

// A pipe whose `childEnd` (0 read, 1 write) alone is inherited.
inline bool MakePipe(HANDLE ends[2], int childEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 1 << 16)) return false;
  SetHandleInformation(ends[1 - childEnd], HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Starts `args` with the three standard handles given; PATH is searched for
// args[0]. Returns the process, or nullptr.
inline HANDLE Start(const std::vector<std::string>& args, HANDLE in, HANDLE out, HANDLE err) {
  std::wstring line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, Wide(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    return nullptr;
  }
  CloseHandle(started.hThread);
  return started.hProcess;
}

inline int Wait(HANDLE process) {
  if (process == nullptr) return -1;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

}  // namespace process_detail

// `stdoutPath`, when given, takes standard output instead of the capture;
// `env` is set for the child only; `stdinPath` gives standard input in place
// of NUL.
inline ProcessResult RunProcess(const std::vector<std::string>& args, const char* stdoutPath = nullptr,
                                const std::vector<std::pair<std::string, std::string>>& env = {},
                                const char* stdinPath = nullptr) {
  using namespace process_detail;
  ProcessResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in = CreateFileW(stdinPath ? Wide(stdinPath).c_str() : L"NUL", GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE out[2] = {}, err[2] = {};
  if (!MakePipe(err, 1)) return result;
  if (stdoutPath) {
    out[1] = CreateFileW(Wide(stdoutPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
  } else if (!MakePipe(out, 1)) {
    return result;
  }
  // The child inherits the environment as it stands at its start.
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
  for (const auto& [name, value] : env) {
    std::wstring wideName = Wide(name), old(32768, L'\0');
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), old.data(), static_cast<DWORD>(old.size()));
    saved.emplace_back(wideName, length > 0 ? std::optional(old.substr(0, length)) : std::nullopt);
    SetEnvironmentVariableW(wideName.c_str(), Wide(value).c_str());
  }
  HANDLE process = Start(args, in, out[1], err[1]);
  for (const auto& [name, old] : saved) SetEnvironmentVariableW(name.c_str(), old ? old->c_str() : nullptr);
  CloseHandle(in);
  CloseHandle(out[1]);
  CloseHandle(err[1]);
  Drain errors(err[0]);
  if (out[0]) {
    Drain output(out[0]);
    result.out = output.Finish();
  }
  result.err = errors.Finish();
  result.status = Wait(process);
  return result;
}

inline ProcessResult RunPiped(const std::vector<std::string>& args, const std::string& keys) {
  using namespace process_detail;
  ProcessResult result;
  HANDLE in[2], out[2];
  if (!MakePipe(in, 0)) return result;
  if (!MakePipe(out, 1)) return result;
  HANDLE process = Start(args, in[0], out[1], GetStdHandle(STD_ERROR_HANDLE));
  CloseHandle(in[0]);
  CloseHandle(out[1]);
  // The keys go in while the screens come out, so neither pipe fills up.
  std::thread writer([&] {
    for (size_t at = 0; at < keys.size();) {
      DWORD n = 0;
      if (!WriteFile(in[1], keys.data() + at, static_cast<DWORD>(keys.size() - at), &n, nullptr) || n == 0) break;
      at += n;
    }
    CloseHandle(in[1]);
  });
  Drain output(out[0]);
  result.out = output.Finish();
  writer.join();
  result.status = Wait(process);
  return result;
}

inline ProcessResult RunWithBrokenStream(const std::vector<std::string>& args, const std::string& keys,
                                         BrokenStream broken) {
  using namespace process_detail;
  ProcessResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in[2] = {}, out[2] = {}, err[2] = {};
  if (!MakePipe(out, 1) || !MakePipe(err, 1)) return result;
  if (broken == BrokenStream::InputWriteOnly) {
    in[0] = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  } else if (!MakePipe(in, 0)) {
    return result;
  }
  if (broken == BrokenStream::ReaderGone) {
    CloseHandle(out[0]);
    out[0] = nullptr;
  }
  HANDLE process = Start(args, in[0], out[1], err[1]);
  CloseHandle(in[0]);
  CloseHandle(out[1]);
  CloseHandle(err[1]);
  std::thread writer;
  if (in[1]) {
    writer = std::thread([&] {
      DWORD n = 0;
      if (!keys.empty()) WriteFile(in[1], keys.data(), static_cast<DWORD>(keys.size()), &n, nullptr);
      CloseHandle(in[1]);
    });
  }
  Drain errors(err[0]);
  if (out[0]) {
    Drain output(out[0]);
    result.out = output.Finish();
  }
  result.err = errors.Finish();
  if (writer.joinable()) writer.join();
  result.status = Wait(process);
  return result;
}

#else

inline std::string ReadAll(FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  return text;
}

// A child's end as the shell's $? gives it: its exit code, or 128 + its signal.
inline int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The end of a run whose output and errors went to files: waits for the
// child (none when `child` is not positive), then takes both files and
// closes them.
inline void FinishRun(ProcessResult& result, pid_t child, FILE* out, FILE* err) {
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) result.status = ExitStatus(status);
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
}

// `args[0]` is looked up in PATH. `stdoutPath`, when given, takes standard
// output instead of the pipe-less capture; `env` is set in the child only;
// `stdinPath` gives standard input in place of /dev/null.
inline ProcessResult RunProcess(const std::vector<std::string>& args, const char* stdoutPath = nullptr,
                                const std::vector<std::pair<std::string, std::string>>& env = {},
                                const char* stdinPath = nullptr) {
  // Files rather than pipes: nothing can block however much either side writes.
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int in = open(stdinPath ? stdinPath : "/dev/null", O_RDONLY);
    int to = stdoutPath ? open(stdoutPath, O_WRONLY) : fileno(out);
    if (in < 0 || to < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(to, STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ProcessResult result;
  FinishRun(result, child, out, err);
  return result;
}

inline ProcessResult RunPiped(const std::vector<std::string>& args, const std::string& keys) {
  extern char** environ;
  ProcessResult result;
  std::signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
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
    result.status = ExitStatus(status);
  }
  return result;
}

inline ProcessResult RunWithBrokenStream(const std::vector<std::string>& args, const std::string& keys,
                                         BrokenStream broken) {
  ProcessResult result;
  std::signal(SIGPIPE, SIG_IGN);  // the pipe with no reader must not end the test
  FILE* in = std::tmpfile();
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  std::fputs(keys.c_str(), in);
  std::fflush(nullptr);
  std::rewind(in);
  int pipeEnds[2] = {-1, -1};
  if (broken == BrokenStream::ReaderGone) {
    if (pipe(pipeEnds) != 0) return result;
    close(pipeEnds[0]);
  }
  pid_t child = fork();
  if (child == 0) {
    int from = broken == BrokenStream::InputWriteOnly ? open("/dev/null", O_WRONLY) : fileno(in);
    int to = broken == BrokenStream::ReaderGone ? pipeEnds[1] : fileno(out);
    if (from < 0) _exit(126);
    dup2(from, STDIN_FILENO);
    dup2(to, STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  FinishRun(result, child, out, err);
  std::fclose(in);
  return result;
}

#endif
