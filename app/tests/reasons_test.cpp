// Reasons in words: every run-time error the answer road gives has its
// reason at its place, general without texts and specific with them.
#include "app/reasons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/answers.h"
#include "app/functions.h"

namespace {

// Runs a function on typed texts through AnswerOf and checks the words ReasonFor gives for the
// run-time error that results. AnswerTo builds the work and keeps the answer with its output;
// Reason hands the status and place of that answer, with the same texts, to ReasonFor. One test
// compares exact sentences, one sweeps a list of awkward texts over every entry of kFunctions, and
// one skips the computation and looks up places parsed from text.
struct Answering {
  Answered answer;
  std::string out;
};

// The count is that of all the texts, while at most the first two are stored, so the loop's bound
// keeps the index within the two places used here.
Answering AnswerTo(const std::string& function, const std::vector<std::string>& texts) {
  GivenWork work;
  work.function = GivenTextOf(function);
  work.count = texts.size();
  for (size_t i = 0; i < texts.size() && i < 2; ++i) work.texts[i] = GivenTextOf(texts[i]);
  Answering run;
  run.answer = AnswerOf(work, run.out);
  return run;
}

std::string Reason(const std::string& function, const std::vector<std::string>& texts) {
  Answering run = AnswerTo(function, texts);
  // EXPECT rather than ASSERT, since a function that returns a value can't use ASSERT; after a
  // failure the reason is still asked for, and the comparison in the caller is made too.
  EXPECT_EQ(run.answer.outcome, Outcome::RunTimeError) << function << ": " << run.out;
  // The views point into the caller's strings and copy nothing, so `texts` must outlive the call
  // below.
  std::vector<std::string_view> views(texts.begin(), texts.end());
  return ReasonFor(function, run.answer.status, run.answer.place, views);
}

TEST(Reasons, EachErrorSaysWhyWithWhatWasTyped) {
  const std::pair<std::pair<std::string, std::vector<std::string>>, std::string> cases[] = {
      {{"ln", {"0"}}, "the logarithm of 0"},
      {{"ln", {"  -1  7"}}, "the logarithm of -1"},  // the word the prompt read
      {{"log10", {"-5"}}, "the logarithm of -5"},
      {{"ln", {"abc"}}, "X 'abc' is not a number"},
      {{"sin", {" 0.5x"}}, "X ' 0.5x' is not a number"},  // the whole text, as typed
      {{"fact", {"1.5"}}, "N '1.5' is not a 32-bit whole number"},
      {{"fact", {"1755"}}, "the factorial of 1755, above 1754!"},
      {{"fact", {"-1"}}, "the factorial of -1, a negative number"},
      {{"pow", {"-2", "2"}}, "a power of -2, a base not above zero"},
      {{"pow", {"2", "1e5000"}}, "EXPONENT '1e5000' is not a number"},
      {{"pow", {"10", "617"}}, "10 to the power 617, beyond 2^2048 or below 2^-2048 (about 3.2e616 and 3.1e-617)"},
      {{"pow", {"1e4000", "1e4932"}}, "1e4000 to the power 1e4932, far beyond the largest number (about 1.19e4932)"},
      {{"pow", {"2.7", "1.1e4932"}}, "2.7 to the power 1.1e4932, far beyond the largest number (about 1.19e4932)"},
      {{"sine", {"1e39"}}, "1e39 is beyond the six-byte real's range (about -1.7e38 to 1.7e38)"},
      {{"tan", {"-1e19"}}, "the tangent of -1e19, 2^63 or more in size (about 9.2e18)"},
      {{"asin", {"1.5"}}, "the arcsine of 1.5, beyond -1 to 1"},
      {{"acos", {"-2"}}, "the arccosine of -2, beyond -1 to 1"},
      {{"log", {"1", "8"}}, "a logarithm to the base 1, whose logarithm is 0"},
      {{"log", {"1", "1"}}, "the logarithm of 1 to the base 1, 0 divided by 0"},
      {{"log", {"-3", "8"}}, "a logarithm to the base -3"},
      {{"log", {"2", "0"}}, "the logarithm of 0"},
      {{"log", {"x", "8"}}, "BASE 'x' is not a number"},
      {{"prime", {"7 x"}}, "N '7 x' is not a number"},
  };
  for (const auto& [work, words] : cases) {
    EXPECT_EQ(Reason(work.first, work.second), words) << work.first << " " << work.second[0];
  }
}

// Whatever the texts, a run-time error has its reason: no place or number
// of the road is missing from the table.
TEST(Reasons, NoRunTimeErrorIsWithoutOne) {
  const char* texts[] = {"0",     "-0",     "1",      "-1",     "2",      "0.5",   "1e39",  "-1e39", "1e19",
                         "1e4932", "1e-4940", "1755",  "-3",     "1754",   "abc",   "",      "1e4999", "$FF",
                         "3e38",  "-1.5",   "617",    "-617",   "1e4000", "1.0000000000000000001", "1e-4000"};
  const size_t n = std::size(texts);
  int errors = 0;
  // With two arguments, i counts through n * n pairs: the remainder picks the first text and the
  // quotient the second. With the 25 texts above, i = 27 gives "1" (27 % 25 = 2) and "-0" (27 / 25
  // = 1).
  for (const Function& f : kFunctions) {
    // Every text, or every pair of them.
    for (size_t i = 0; i < (f.count == 1 ? n : n * n); ++i) {
      std::vector<std::string> given = {texts[i % n]};
      if (f.count == 2) given.push_back(texts[i / n]);
      Answering run = AnswerTo(std::string(f.name), given);
      // Only run-time errors need a reason; any other outcome is passed over and not counted.
      if (run.answer.outcome != Outcome::RunTimeError) continue;
      ++errors;
      std::vector<std::string_view> views(given.begin(), given.end());
      // Asked without texts and then with them, as a reason could be present in one form and empty
      // in the other.
      ASSERT_NE(ReasonFor(f.name, run.answer.status, run.answer.place), "") << run.out;
      ASSERT_NE(ReasonFor(f.name, run.answer.status, run.answer.place, views), "") << run.out;
    }
  }
  // Keeps the sweep from passing emptily: if hardly any work ended in a run-time error, the
  // assertions above would have checked almost nothing.
  EXPECT_GT(errors, 500);
}

TEST(Reasons, WithoutTextsTheWordsAreGeneral) {
  ErrorPlace ln;
  ASSERT_TRUE(PlaceFromText("0005:0039", ln));
  EXPECT_EQ(ReasonFor("", 207, ln), "the logarithm of a number not above zero");
  EXPECT_EQ(ReasonFor("ln", 207, ln), "the logarithm of a number not above zero");
  EXPECT_EQ(ReasonFor("ln", 200, ln), "");  // not an error of that place
  ErrorPlace fact;
  ASSERT_TRUE(PlaceFromText("000a:0014", fact));
  EXPECT_EQ(ReasonFor("", 205, fact), "a factorial above 1754!");
  ErrorPlace none;
  // A well-formed place parses even if no reason belongs to it; the lookup then gives an empty
  // string.
  ASSERT_TRUE(PlaceFromText("0005:0040", none));
  EXPECT_EQ(ReasonFor("", 207, none), "");
  // In turn: empty, a digit short, a wrong separator, a letter that is no hex digit, a digit too
  // many, and a leading blank.
  for (const char* bad : {"", "0005:039", "0005-0039", "0005:003G", "00005:0039", " 0005:0039"}) {
    EXPECT_FALSE(PlaceFromText(bad, none)) << bad;
  }
}

}  // namespace
