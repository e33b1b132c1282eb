// Runs a program as a child process, for the tests of the real binary and of
// the installation: standard input from /dev/null, standard output and
// standard error caught apart.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
  int status = -1;  // the exit code, or 128 + the signal that ended it
  std::string out, err;
};

inline std::string ReadAll(FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  return text;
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
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The manual in the source tree.
inline std::filesystem::path ManualSource() {
  return std::filesystem::path(NUMERAVA_SOURCE_DIR) / "doc" / "numerava.1";
}

// The program under test, built by this tree.
inline std::string NumeravaBinary() {
  const char* path = std::getenv("NUMERAVA_BINARY");
  return path ? path : "";
}
