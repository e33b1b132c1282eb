#include "app/arguments.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#ifndef NUMERAVA_VERSION
#error "NUMERAVA_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: numerava [--help | --version]\n"
    "\n"
    "A menu-driven scientific calculator for an 80 x 25 colour text screen.\n"
    "Started without arguments it shows its main menu: A opens the trigonometric\n"
    "functions, B the miscellaneous ones, Q quits. In a function menu a letter\n"
    "from A to F runs a function and R returns to the main menu; type the\n"
    "argument, press Enter, and any key after the answer.\n"
    "\n"
    "Keys may come from a pipe; the screens then come out as plain text:\n"
    "  printf 'aa0.5\\r q' | numerava\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "The manual: man numerava\n";

constexpr std::string_view kVersion = "numerava " NUMERAVA_VERSION "\n";

// write() straight away: nothing of the console or of stdio is set up yet.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

[[noreturn]] void Print(std::string_view text) {
  if (WriteAll(STDOUT_FILENO, text)) std::exit(0);
  WriteAll(STDERR_FILENO, "numerava: cannot write to standard output\n");
  std::exit(1);
}

[[noreturn]] void Refuse(std::string_view what, std::string_view argument) {
  std::string line = "numerava: ";
  line.append(what).append(" '").append(argument).append("'; try 'numerava --help'\n");
  WriteAll(STDERR_FILENO, line);
  std::exit(2);
}

}  // namespace

void HandleArguments(int argc, char** argv) {
  if (argc < 2) return;
  std::string_view option = argv[1];
  if (option != "--help" && option != "--version") Refuse("unknown argument", option);
  // Only one option at a time, so that "--help --typo" is no more silent than "--typo".
  if (argc > 2) Refuse("unexpected argument", argv[2]);
  Print(option == "--help" ? kUsage : kVersion);
}
