#include "app/arguments.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/answer_modes.h"
#include "app/functions.h"
#include "app/worker_pool.h"
#include "console/echoed_text.h"
#include "console/input_files.h"
#include "console/standard_streams.h"

#ifndef NUMERAVA_VERSION
#error "NUMERAVA_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace {

// The usage, on either side of the list of functions, which the table makes.
constexpr std::string_view kUsageHead =
    "Usage: numerava [-h | --help | -V | --version]\n"
    "       numerava [--] FUNCTION ARG...\n"
    "       numerava --batch [--jobs N] [FILE...]\n"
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
    "With a FUNCTION it writes the answer the menu shows and a line end; each ARG\n"
    "is the text typed at one of the function's prompts (the angles in radians):\n";
constexpr std::string_view kUsageTail =
    "After FUNCTION every word is an argument, \"-1\" too. A run-time error goes to\n"
    "standard error, and its number is the exit code; a second line says why.\n"
    "  $ numerava sine 0.5\n"
    "   4.79425538604203E-0001\n"
    "  $ numerava power 2 10\n"
    "   1.02400000000000E+0003\n"
    "  $ numerava prime 7\n"
    "  7 is Prime!\n"
    "  $ numerava ln 0; echo \"exit $?\"\n"
    "  Runtime error 207 at 0005:0039.\n"
    "  numerava: ln: the logarithm of 0\n"
    "  exit 207\n"
    "  $ numerava sine 0,5\n"
    "  Runtime error 106 at 0004:002C.\n"
    "  numerava: sine: X '0,5' is not a number\n"
    "\n"
    "With --batch it reads lines \"FUNCTION ARG...\" and writes a line for each: the\n"
    "answer, the run-time error, or \"Error: \" and why the line was refused. The\n"
    "exit code is that of the first line that failed. The lines come from the FILEs\n"
    "in turn, joined as cat joins them, or from standard input without a FILE (and\n"
    "where a FILE is \"-\"); a FILE that cannot be opened is named, with exit code 2.\n"
    "  $ printf 'sin 0.5\\nfact 5\\nln 0\\n' | numerava --batch\n"
    "   4.79425538604203E-0001\n"
    "   1.20000000000000E+0002\n"
    "  Runtime error 207 at 0005:0039.\n"
    "\n"
    "  --batch        answer the lines of the FILEs, or of standard input\n"
    "  -j, --jobs N   with --batch: on N threads, 0 for one a core (default 1);\n"
    "                 the same output, in the same order (also --jobs=N)\n"
    "  -h, --help     print this text and exit\n"
    "  -V, --version  print the version and exit\n"
    "  --             the end of the options: FUNCTION follows, as in scripts that\n"
    "                 always write it (numerava -- \"$@\"); after --batch, FILEs\n"
    "\n"
    "The manual: man numerava\n";

// Each function as the command line takes it, from the table: its name, its
// prompts and its short name, in lines of up to 78 columns.
std::string Usage() {
  std::string usage(kUsageHead), line = " ";
  for (const Function& f : kFunctions) {
    std::string entry(f.name);
    for (int i = 0; i < f.count; ++i) entry.append(" ").append(f.prompts[i].name);
    if (!f.shortName.empty()) entry.append(" (").append(f.shortName).append(")");
    if (&f != &kFunctions.back()) entry += ',';
    if (line.size() + 1 + entry.size() > 78) {
      usage.append(line).append("\n");
      line.erase(1);  // the indent kept
    }
    line.append(" ").append(entry);
  }
  return usage.append(line).append("\n").append(kUsageTail);
}

constexpr std::string_view kVersion = "numerava " NUMERAVA_VERSION "\n";

[[noreturn]] void Print(std::string_view text) {
  WriteAll(Stream::Output, text);
  std::exit(0);
}

[[noreturn]] void Refuse(std::string_view what, std::string_view argument) {
  std::string line = "numerava: ";
  line.append(what).append(" '").append(EchoedText(argument)).append("'; try 'numerava --help'\n");
  WriteAll(Stream::Error, line);
  std::exit(2);
}

// The most threads --jobs takes.
constexpr unsigned kMostJobs = 1024;

// A number of jobs as given: digits alone, up to kMostJobs; 0 for one a core.
unsigned JobsOf(std::string_view text) {
  unsigned jobs = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || (jobs = jobs * 10 + unsigned(c - '0')) > kMostJobs) jobs = kMostJobs + 1;
  }
  if (text.empty() || jobs > kMostJobs) Refuse("invalid number of jobs", text);
  return jobs > 0 ? jobs : std::min(CoresToUse(), kMostJobs);
}

// --batch, its one option, --jobs N (--jobs=N, -j N, -jN), and the files to
// read, in any order; the last --jobs counts. "-" is standard input, and
// after "--" every word is a file.
[[noreturn]] void Batch(int argc, char** argv) {
  bool batch = false, options = true;
  unsigned jobs = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!options || arg == "-" || !arg.starts_with("-")) {
      files.emplace_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--batch" && !batch) {
      batch = true;
    } else if (arg == "--jobs" || arg == "-j") {
      if (i + 1 == argc) Refuse("a number of jobs must follow", arg);
      jobs = JobsOf(argv[++i]);
    } else if (arg.starts_with("--jobs=")) {
      jobs = JobsOf(arg.substr(7));
    } else if (arg.starts_with("-j")) {
      jobs = JobsOf(arg.substr(2));
    } else {
      Refuse(i == 1 ? "unknown argument" : "unexpected argument", arg);
    }
  }
  if (!batch) Refuse("--batch must go with", argv[1]);
  // Every file is opened before anything is read or written.
  if (!files.empty() && !OpenInputFiles(files)) std::exit(2);
  std::exit(jobs == 1 ? RunBatch() : RunBatchJobs(jobs));
}

}  // namespace

void HandleArguments(int argc, char** argv) {
  if (argc < 2) return;
  std::string_view first = argv[1];
  // "--" ends the options: a function's name follows, or nothing, and then
  // the calculator starts as without arguments.
  if (first == "--") {
    if (argc == 2) return;
    std::exit(RunOneAnswer(argc - 1, argv + 1));
  }
  // A function's name comes first, and after it nothing is an option:
  // "numerava sine -1" is the sine of -1.
  if (!first.starts_with("-")) std::exit(RunOneAnswer(argc, argv));
  if (first == "--batch" || first.starts_with("--jobs") || first.starts_with("-j")) Batch(argc, argv);
  bool help = first == "--help" || first == "-h", version = first == "--version" || first == "-V";
  if (!help && !version) Refuse("unknown argument", first);
  // Only one option at a time, so that "--help --typo" is no more silent than "--typo".
  if (argc > 2) Refuse("unexpected argument", argv[2]);
  Print(help ? Usage() : std::string(kVersion));
}
