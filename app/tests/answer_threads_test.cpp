// The answer road from many threads at once, and what a run-time error on it
// leaves behind: nothing. Many threads over the same mixed work (answers,
// every run-time error, refusals) give exactly what one thread gives, and a
// faulting answer changes no signal hook and no console state.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "app/batch.h"
#include "console/console.h"
#include "console/runtime.h"

namespace {

struct Work {
  std::string function;
  std::vector<std::string> texts;
};

// Every outcome and every run-time error number, and the steps that take
// longest (a prime by trial division, a long factorial).
const std::vector<Work> kMixed = {
    {"sine", {"0.5"}},
    {"ln", {"0"}},
    {"cosine", {"2"}},
    {"log", {"2", "8"}},
    {"ln", {"abc"}},
    {"power", {"0", "-1"}},
    {"factorial", {"1755"}},
    {"tangent", {"1e30"}},
    {"arcsine", {"2"}},
    {"log", {"1", "1"}},
    {"log", {"1", "2"}},
    {"prime", {"1073676287"}},
    {"factorial", {"1754"}},
    {"sine", {"1e39"}},
    {"power", {"10", "5000"}},
    {"prime", {"abc"}},
    {"arctangent", {"1"}},
    {"log10", {"1000"}},
    {"sine", {"1234567890123"}},
    {"foo", {"1"}},
    {"power", {"2", "x"}},
    {"prime", {"18446744073709551557"}},
    {"arccosine", {"-0.5"}},
    {"log10", {"0"}},
    {"factorial", {"-5"}},
};

struct Given {
  Outcome outcome;
  int status;
  std::string text;
  friend bool operator==(const Given&, const Given&) = default;
};

Given AnswerTo(const Work& work) {
  GivenWork given;
  given.function = {work.function, work.function.size()};
  given.count = work.texts.size();
  for (size_t i = 0; i < work.texts.size() && i < 2; ++i) given.texts[i] = {work.texts[i], work.texts[i].size()};
  std::string text;
  Answered answer = AnswerOf(given, text);
  return {answer.outcome, answer.status, text};
}

std::string BatchInput() {
  std::string input;
  for (const Work& work : kMixed) {
    input += work.function;
    for (const std::string& text : work.texts) input += " " + text;
    input += "\n";
  }
  return input;
}

TEST(AnswerThreads, ManyAtOnceGiveWhatOneGives) {
  AnswerSetUp();
  std::vector<Given> expected;
  for (const Work& work : kMixed) expected.push_back(AnswerTo(work));
  std::string input = BatchInput(), expectedBatch;
  int expectedStatus = BatchOfText(input, expectedBatch);
  // Each kind of outcome is there to be mixed.
  ASSERT_EQ(expectedStatus, 207);
  ASSERT_NE(expectedBatch.find("Runtime error 106"), std::string::npos);
  ASSERT_NE(expectedBatch.find("Runtime error 200"), std::string::npos);
  ASSERT_NE(expectedBatch.find("Runtime error 205"), std::string::npos);
  ASSERT_NE(expectedBatch.find("Error: "), std::string::npos);

  // Every thread starts at another piece of work, so that at any moment
  // different ones run side by side; half of them answer whole batches.
  constexpr int kThreads = 16, kRounds = 2000;
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      AnswerSetUp();
      for (int round = 0; round < kRounds; ++round) {
        if (t % 2 == 0) {
          for (size_t i = 0; i < kMixed.size(); ++i) {
            size_t k = (i + static_cast<size_t>(t) * 5 + static_cast<size_t>(round)) % kMixed.size();
            if (!(AnswerTo(kMixed[k]) == expected[k])) ++differing;
          }
        } else {
          std::string out;
          int status = BatchOfText(input, out);
          if (out != expectedBatch || status != expectedStatus) ++differing;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0);
}

#ifndef _WIN32
// A marker where the divide-fault hook would go: the answer road must leave
// the process's hooks as it found them.
void Marker(int) {}

TEST(AnswerThreads, AFaultTakesNoHookAndTouchesNoConsole) {
  struct sigaction marker {};
  marker.sa_handler = Marker;
  sigemptyset(&marker.sa_mask);
  ASSERT_EQ(sigaction(SIGFPE, &marker, nullptr), 0);
  Console.device = nullptr;
  Console.CursorColumn = 7;
  AnswerSetUp();
  for (const char* line : {"ln 0\n", "power 0 -1\n", "factorial 1755\n", "ln x\n"}) {
    std::string out;
    EXPECT_NE(BatchOfText(line, out), 0) << line;
    EXPECT_TRUE(out.starts_with("Runtime error ")) << line;
  }
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGFPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, Marker);
  EXPECT_EQ(Console.device, nullptr);
  EXPECT_EQ(Console.CursorColumn, 7);
  // And the thread's run-time errors end the program again outside a run.
  EXPECT_TRUE(ThisThreadFaults.endsProgram);
  EXPECT_EQ(RaisedFaultFlags(), 0u);
}
#endif

}  // namespace
