#include "app/arguments.h"
#include "app/menus.h"
#ifndef __EMSCRIPTEN__
#include "terminal/terminal_device.h"
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

// The command line as Windows keeps it, in UTF-16, taken as UTF-8 as on
// Unix, so that an argument means the same on both. Standard input and
// output in binary mode: LF stays LF, as on Unix.
int wmain(int argc, wchar_t** wideArgv) {
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wideArgv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wideArgv[i], -1, arg.data(), size, nullptr, nullptr);
    args.push_back(std::move(arg));
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  HandleArguments(argc, argv.data());
  RunProgram(StandardDevice());
  return 0;
}
#elif defined(__EMSCRIPTEN__)
#include "terminal/web_device.h"

// In the page: the menus, again after every end. The batch panel has a
// module of its own (web/batch_module.cpp).
int main() { RunInPage(RunProgram); }
#else
int main(int argc, char** argv) {
  HandleArguments(argc, argv);
  RunProgram(StandardDevice());
  return 0;
}
#endif
