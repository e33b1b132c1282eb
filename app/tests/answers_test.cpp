// Answers without the menus, in-process: every function's answer, error
// and place checked against the menu run on the same typed text, the
// refusals, and the state one piece of work leaves for the next.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/functions.h"
#include "app/tests/menu_answer.h"

namespace {

TEST(Answers, SameAsTheMenuForTheSameTypedText) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      // Answers.
      {"sine", {"0.5"}},
      {"sine", {"-1"}},
      {"sine", {" 0.5"}},
      {"sine", {"0.5 "}},
      {"sine", {"1.2345678901"}},
      {"cosine", {"2"}},
      {"tangent", {"-1"}},
      {"arcsine", {"1"}},
      {"arccosine", {"-1"}},
      {"arctangent", {"1"}},
      {"sine", {"1e-0"}},
      {"cosine", {"."}},
      {"power", {"2", "10"}},
      {"power", {"2", "0.5"}},
      {"power", {"3 4", "2"}},
      {"power", {"  -0", "1"}},
      {"log10", {"1000"}},
      {"ln", {"2"}},
      {"ln", {"  7  "}},
      {"ln", {std::string(70, '1')}},
      {"ln", {std::string(126, '1')}},
      {"log", {"2", "8"}},
      {"log", {" 2", "8"}},
      {"log", {"0.5", "1e300"}},
      {"factorial", {"5"}},
      {"factorial", {"+005"}},
      {"factorial", {"$ff"}},
      {"factorial", {"1754"}},
      {"factorial", {"0"}},
      {"factorial", {std::string(40, '0') + "5"}},
      {"prime", {"7"}},
      {"prime", {"8"}},
      {"prime", {"7.5"}},
      {"prime", {"  7"}},
      {"prime", {"7.0"}},
      {"prime", {"2147483647"}},
      {"prime", {"1e3"}},
      // Run-time errors, with their places.
      {"ln", {"0"}},
      {"ln", {"-1"}},
      {"log10", {"0"}},
      {"sine", {"1e39"}},
      {"arcsine", {"2"}},
      {"tangent", {"1e30"}},
      {"power", {"0", "-1"}},
      {"power", {"-8", "0.5"}},
      {"power", {"10", "5000"}},
      {"factorial", {"1755"}},
      {"factorial", {"-5"}},
      {"factorial", {"2147483648"}},
      {"factorial", {"1.5"}},
      {"ln", {"abc"}},
      {"ln", {"1e4999"}},
      {"power", {"2", "x"}},
      {"sine", {""}},
      {"sine", {"   "}},
      {"sine", {"abc"}},
      {"log", {"", "8"}},
      {"log", {"1", "1"}},
      {"log", {"2", "0"}},
      {"prime", {""}},
      {"prime", {"abc"}},
      {"prime", {"7 "}},
      {"prime", {"1e4998"}},
      // UTF-8 as the terminal takes it: the PC's é (code 82h) counts as one.
      {"sine", {"\xC3\xA9"}},
      {"prime", {"\xC3\xA9"}},
      {"ln",
       {"\xFF"
        "2"}},
      {"sine", {[] {
         std::string s;
         for (int i = 0; i < 12; ++i) s += "\xC3\xA9";
         return s;
       }()}},
  };
  for (const auto& [function, texts] : cases) {
    std::string shown = function;
    for (const std::string& t : texts) shown += " '" + t + "'";
    Result menu = Menu(function, texts);
    Result answer = Answer(function, texts);
    EXPECT_EQ(answer.outcome, menu.outcome) << shown;
    EXPECT_EQ(answer.status, menu.status) << shown;
    EXPECT_EQ(answer.text, menu.text) << shown;
  }
}

// Random texts for every function, built from the characters numbers are
// made of and a few that break them: the answer modes and the menu agree on
// each answer, error and place.
TEST(Answers, SameAsTheMenuOverRandomTexts) {
  std::mt19937 random(19);
  const std::string_view pieces[] = {"0", "1", "2", "5", "7", "9",  ".",   "e",   "E",       "-",
                                     "+", " ", "$", "f", "x", "e9", "e-9", "e99", "\xC3\xA9"};
  auto text = [&](size_t most) {
    std::string t;
    for (size_t n = 1 + random() % most; n > 0; --n) t += pieces[random() % std::size(pieces)];
    return t;
  };
  int compared = 0;
  for (const Function& function : kFunctions) {
    for (int i = 0; i < 150; ++i) {
      std::vector<std::string> texts;
      for (int k = 0; k < function.count; ++k) texts.push_back(text(function.prompts[k].limit == 12 ? 8 : 24));
      std::string shown(function.name);
      for (const std::string& t : texts) shown += " '" + t + "'";
      Result answer = Answer(function.name, texts);
      if (answer.outcome == Outcome::Refused) continue;  // the menu would wait for another line
      ++compared;
      Result menu = Menu(function.name, texts);
      EXPECT_EQ(answer.outcome, menu.outcome) << shown;
      EXPECT_EQ(answer.status, menu.status) << shown;
      EXPECT_EQ(answer.text, menu.text) << shown;
    }
  }
  EXPECT_GT(compared, 1500);
}

TEST(Answers, ExactTexts) {
  // A few pinned, so that an error in both paths at once shows too.
  struct Case {
    // Here the text is fixed in the table instead of taken from the menu. The leading blank of a
    // positive number belongs to it, and so does the blank typed before 7, which the prime answer
    // repeats.
    std::string function;
    std::vector<std::string> texts;
    std::string text;
  } cases[] = {
      {"sine", {"0.5"}, " 4.79425538604203E-0001"},
      {"cosine", {"2"}, "-4.16146836547142E-0001"},
      {"factorial", {"5"}, " 1.20000000000000E+0002"},
      {"prime", {" 7"}, " 7 is Prime!"},
      {"prime", {"8"}, "8 is not Prime!"},
      {"prime", {"7.5"}, "No decimals!"},
      {"ln", {"0"}, "Runtime error 207 at 0005:0039."},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(c.function, c.texts).text, c.text) << c.function;
}

TEST(Answers, NamesInAnyCaseAndShortForms) {
  const std::pair<const char*, const char*> names[] = {
      {"SINE", "sine"},    {"Sin", "sine"},       {"cos", "cosine"},      {"TAN", "tangent"},
      {"asin", "arcsine"}, {"acos", "arccosine"}, {"ATan", "arctangent"}, {"pow", "power"},
      {"Log10", "log10"},  {"LN", "ln"},          {"fact", "factorial"},  {"PRIME", "prime"},
  };
  for (const auto& [given, name] : names) {
    std::vector<std::string> texts = std::string(name) == "power" ? std::vector<std::string>{"2", "3"}
                                     : std::string(name) == "log" ? std::vector<std::string>{"2", "8"}
                                                                  : std::vector<std::string>{"1"};
    Result a = Answer(given, texts), b = Answer(name, texts);
    EXPECT_EQ(a.outcome, Outcome::Answer) << given << ": " << a.text;
    EXPECT_EQ(a.text, b.text) << given;
  }
}

// The lookup takes only 'A' to 'Z' as upper case: the bytes next to them,
// and those with the top bit set whose low bits are letters, are other
// names; so are a name cut short, one with a byte more, and one too long.
TEST(Answers, NoNameButTheTablesIsFound) {
  for (const Function& f : kFunctions) {
    for (std::string_view name : {f.name, f.shortName}) {
      if (name.empty()) continue;
      std::string upper(name);
      for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      EXPECT_EQ(FindFunction(name), &f) << name;
      EXPECT_EQ(FindFunction(upper), &f) << upper;
      for (size_t at = 0; at < name.size(); ++at) {
        for (int offset : {-33, -31, 0x60, 0x80, 0xA0}) {
          std::string other(name);
          other[at] = static_cast<char>(other[at] + offset);
          if (FindFunction(other) == &f) ADD_FAILURE() << name << " found as byte " << at << " + " << offset;
        }
      }
      std::string_view cut = name.substr(0, name.size() - 1);
      if (cut != f.shortName) {
        EXPECT_NE(FindFunction(cut), &f) << name;
      }
      EXPECT_EQ(FindFunction(std::string(name) + '\0'), nullptr) << name;
      EXPECT_EQ(FindFunction(std::string(name) + "s"), nullptr) << name;
    }
  }
  EXPECT_EQ(FindFunction("arctangents"), nullptr);
  EXPECT_EQ(FindFunction(""), nullptr);
}

TEST(Answers, RefusalsNameTheTextAndTheReason) {
  struct Case {
    std::string function;
    std::vector<std::string> texts;
    Outcome outcome;
    std::string reason;
  } cases[] = {
      {"sine", {"1234567890123"}, Outcome::Refused, "sine: X is longer than 12 characters"},
      {"log", {"1234567890123", "8"}, Outcome::Refused, "log: BASE is longer than 12 characters"},
      {"ln", {std::string(127, '1')}, Outcome::Refused, "ln: X is longer than 126 characters"},
      {"prime", {std::string(127, '1')}, Outcome::Refused, "prime: N is longer than 126 characters"},
      {"factorial", {std::string(10000, '1')}, Outcome::Refused, "factorial: N is longer than 126 characters"},
      {"arctangent", {"0.50000000000"}, Outcome::Refused, "arctangent: X is longer than 12 characters"},
      // Thirteen PC characters in UTF-8 are too many; bytes the terminal
      // drops do not count, but a text of more than kFieldKeep bytes is too long.
      {"sine",
       {[] {
         std::string s;
         for (int i = 0; i < 13; ++i) s += "\xC3\xA9";
         return s;
       }()},
       Outcome::Refused,
       "sine: X is longer than 12 characters"},
      {"ln", {std::string(kFieldKeep + 1, '\xFF')}, Outcome::Refused, "ln: X is longer than 126 characters"},
      {"power", {"", "2"}, Outcome::Refused, "power: BASE is empty"},
      {"power", {"2", "  "}, Outcome::Refused, "power: EXPONENT is blank"},
      {"ln", {""}, Outcome::Refused, "ln: X is empty"},
      {"log10", {"\xFF"}, Outcome::Refused, "log10: X is empty"},
      {"factorial", {" "}, Outcome::Refused, "factorial: N is blank"},
      {"log", {"2", ""}, Outcome::Refused, "log: X is empty"},
      {"sine", {"1\t"}, Outcome::Refused, "sine: X holds a control character"},
      {"ln", {"1\x7F"}, Outcome::Refused, "ln: X holds a control character"},
      {"prime", {std::string("7\0", 2)}, Outcome::Refused, "prime: N holds a control character"},
      {"power", {"2", "\x1B[A"}, Outcome::Refused, "power: EXPONENT holds a control character"},
      {"foo", {"1"}, Outcome::Misused, "unknown function 'foo'"},
      {"", {}, Outcome::Misused, "unknown function ''"},
      {"sine", {}, Outcome::Misused, "sine takes 1 argument, not 0"},
      {"sine", {"1", "2"}, Outcome::Misused, "sine takes 1 argument, not 2"},
      {"power", {"2"}, Outcome::Misused, "power takes 2 arguments, not 1"},
      {"sinee", {"1"}, Outcome::Misused, "unknown function 'sinee'"},
      {std::string(50, 'x'), {"1"}, Outcome::Misused, "unknown function '" + std::string(40, 'x') + "...'"},
      {std::string("si\nne", 5), {"1"}, Outcome::Misused, "unknown function 'si?ne'"},
  };
  for (const Case& c : cases) {
    Result r = Answer(c.function, c.texts);
    EXPECT_EQ(r.outcome, c.outcome) << c.reason;
    EXPECT_EQ(r.status, 2) << c.reason;
    EXPECT_EQ(r.text, c.reason);
  }
  // Up to the limits, the texts are taken.
  EXPECT_EQ(Answer("sine", {"0.5000000000"}).outcome, Outcome::Answer);
  EXPECT_EQ(Answer("prime", {std::string(125, ' ') + "7"}).text, std::string(125, ' ') + "7 is Prime!");
}

TEST(Answers, NothingIsLeftForTheNextPieceOfWork) {
  // An error pending, fault flags raised, a line half read, a refusal: the
  // next answer is as if it came first.
  const std::vector<std::pair<std::string, std::vector<std::string>>> before[] = {
      {{"ln", {"abc"}}},         {{"ln", {"0"}}},      {{"power", {"0", "-1"}}}, {{"factorial", {"1755"}}},
      {{"power", {"3 4", "2"}}}, {{"sine", {"1e39"}}}, {{"power", {"", "1"}}},   {{"prime", {"abc"}}},
  };
  // A line read whole and numbers read as tokens, each after each.
  const std::pair<std::string, std::vector<std::string>> next[] = {{"sine", {"0.5"}}, {"power", {"2", "10"}}};
  for (const auto& [function, texts] : next) {
    std::string first = Answer(function, texts).text;
    for (const auto& work : before) {
      Answer(work[0].first, work[0].second);
      Result again = Answer(function, texts, false);
      EXPECT_EQ(again.outcome, Outcome::Answer) << work[0].first << ", then " << function;
      EXPECT_EQ(again.text, first) << work[0].first << ", then " << function;
    }
  }
}

}  // namespace
