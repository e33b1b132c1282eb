// The manual: it renders cleanly, carries the version, and the screens and
// answers it shows are the ones the program shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/process.h"
#include "app/tests/program_run.h"
#include "console/fault_places.h"

namespace {

// The manual's text with the roff escapes it uses in examples undone.
std::string ManualText() {
  std::string text = FileText(ManualSource());
  struct Escape {
    std::string roff, plain;
  };
  for (const Escape& e : {Escape{"\\-", "-"}, Escape{"\\(aq", "'"}, Escape{"\\e", "\\"}}) {
    for (size_t at = 0; (at = text.find(e.roff, at)) != std::string::npos; at += e.plain.size()) {
      text.replace(at, e.roff.size(), e.plain);
    }
  }
  return text;
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::string Trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? "" : line.substr(first);
}

TEST(Manual, TitleCarriesTheProjectVersion) {
  std::string text = FileText(ManualSource());
  size_t title = text.find("\n.TH NUMERAVA 1 ");
  ASSERT_NE(title, std::string::npos);
  std::string line = text.substr(title + 1, text.find('\n', title + 1) - title - 1);
  EXPECT_NE(line.find("\"numerava " NUMERAVA_VERSION "\""), std::string::npos) << line;
}

TEST(Manual, RendersWithoutWarnings) {
  // -l and --warnings are man-db's; the BSDs' and macOS's man have neither.
  if (RunProcess({"sh", "-c", "man --version 2>/dev/null | grep -q '^man '"}).status != 0) {
    GTEST_SKIP() << "no man-db man";
  }
  // man runs tbl for the page's tables (its first line asks for it) and
  // passes --warnings on to groff; every warning goes to standard error.
  ProcessResult run = RunProcess({"man", "--warnings", "-l", ManualSource().string()}, nullptr,
                                 {{"MANROFFSEQ", ""}, {"MANWIDTH", "80"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The tables came out as tables, not as their source rows.
  EXPECT_NE(run.out.find("Function menus"), std::string::npos);
  EXPECT_EQ(run.out.find("F7|A|A"), std::string::npos);
}

TEST(Manual, MenusAreTheProgramsMenus) {
  std::string manual = ManualText();
  // The main menu, then each function menu as it waits for its key.
  for (const char* keys : {"", "a", "b"}) {
    ProgramRun run(Keys(keys));
    const ScreenGrid& menu = run.device.waits.back().screen;
    for (int line = 1; line <= ScreenLines; ++line) {
      std::string text = GridLine(menu, line);
      if (!text.empty()) {
        EXPECT_TRUE(HasLine(manual, text)) << "menu \"" << keys << "\": " << text;
      }
    }
  }
}

TEST(Manual, ExampleAnswersAreTheProgramsAnswers) {
  // Each example as the manual shows it: the screen lines from the prompt to
  // the answer stand in the manual as whole lines, and the answer line, with
  // its leading blanks cut, stands in the manual too (the tables show it so).
  struct Example {
    const char* keys;
    int prompt, answer;
  };
  const Example examples[] = {
      {"aa0.5\r", 16, 16},  {"ab0.5\r", 16, 16}, {"ac0.5\r", 16, 16},  {"ad0.5\r", 16, 16}, {"ae0.5\r", 16, 16},
      {"ae-0.5\r", 16, 16}, {"af1\r", 16, 16},   {"aa1\r", 16, 16},    {"aa2\r", 16, 16},   {"ba2\r10\r", 16, 19},
      {"bb1000\r", 16, 19}, {"bc2\r", 16, 19},   {"bd2\r8\r", 16, 19}, {"be5\r", 16, 19},   {"bf2147483647\r", 16, 19},
  };
  std::string manual = ManualText();
  for (const Example& example : examples) {
    ProgramRun run(Keys(example.keys));
    ASSERT_FALSE(run.device.waits.empty());
    ASSERT_EQ(run.device.waits.back().why, KeyWait::Answer) << example.keys;
    std::string answer = Trimmed(run.AnswerLine(example.answer));
    EXPECT_NE(manual.find(answer), std::string::npos) << "not in the manual: " << answer;
    for (int line = example.prompt; line <= example.answer; ++line) {
      std::string text = run.AnswerLine(line);
      if (!text.empty() && example.prompt != example.answer) {
        EXPECT_TRUE(HasLine(manual, text)) << "not in the manual: \"" << text << "\"";
      }
    }
  }
  // Arccosine(-1) is pi to 12 digits, as the manual says.
  ProgramRun pi(Keys("ae-1\r"));
  EXPECT_NE(manual.find(Trimmed(pi.AnswerLine(16)).substr(14)), std::string::npos) << pi.AnswerLine(16);
}

// The manual's table of error places is the program's: every place, its
// value, its function and its step, in order.
TEST(Manual, ErrorPlacesAreTheProgramsPlaces) {
  std::string text = ManualText();
  size_t at = text.find(".SH ERROR PLACES");
  ASSERT_NE(at, std::string::npos);
  std::string section = text.substr(at, text.find("\n.SH ", at + 1) - at);
  std::vector<std::string> rows;
  for (size_t start = 0, end; start < section.size(); start = end + 1) {
    end = section.find('\n', start);
    if (end == std::string::npos) end = section.size();
    std::string line = section.substr(start, end - start);
    if (line.size() > 10 && line[4] == ':' && line[9] == '|') rows.push_back(line);
  }
  std::vector<std::string> expected;
  for (const PlaceEntry& entry : kPlaces) {
    if (entry.place == Place::DivideFault) continue;
    char value[16];
    std::snprintf(value, sizeof value, "%04X:%04X", unsigned{entry.at.segment}, unsigned{entry.at.offset});
    expected.push_back(std::string(value) + "|" + std::string(entry.function) + "|" + std::string(entry.what));
  }
  EXPECT_EQ(rows, expected);
}

}  // namespace

// The answers the section on accuracy measures are the program's answers,
// each shown there with the command that gives it.
TEST(Manual, AccuracyExamplesAreTheProgramsAnswers) {
  if (NumeravaBinary().empty()) GTEST_SKIP() << "NUMERAVA_BINARY not set";
  std::string text = ManualText();
  size_t at = text.find(".SH ACCURACY");
  ASSERT_NE(at, std::string::npos);
  std::string section = text.substr(at, text.find("\n.SH ", at + 1) - at);
  const std::vector<std::string> examples[] = {
      {"sine", "0.1"},          {"sine", "1e8"},           {"sine", "1e18"},
      {"sine", "9.2233720e18"}, {"sine", "3.1415926536"},  {"cosine", "1.5707963268"},
      {"acos", "0.9999999997"}, {"prime", "9.9999999999999999996300000e-1"},
  };
  for (const std::vector<std::string>& args : examples) {
    std::vector<std::string> command = ProgramCommand();
    command.insert(command.end(), args.begin(), args.end());
    ProcessResult run = RunProcess(command);
    ASSERT_EQ(run.status, 0) << args[0] << " " << args[1] << ": " << run.err;
    std::string answer = Trimmed(run.out.substr(0, run.out.find('\n')));
    if (args[0] == "prime") answer = answer.substr(args[1].size() + 1);
    EXPECT_NE(section.find(answer), std::string::npos) << args[0] << " " << args[1] << " gives " << answer;
    EXPECT_NE(section.find(args[1]), std::string::npos) << args[1];
  }
}
