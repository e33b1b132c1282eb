// The C library's calls as its header promises them, on the shared library
// (numerava.dll under wine): each return code with its line, the out buffer
// at and around the line's size, the batch line's ends, and the caller's
// floating-point environment left as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <thread>
#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif
#include <cstring>
#include <string>
#include <vector>

#include "library/numerava.h"

#ifndef _WIN32
// The allocator, failing on purpose on a thread that asks it to, and its
// deletes, which give back to free what malloc gave (the sanitizers hold the
// two to each other). (The DLL holds its own C++ run time, which a program
// cannot stand in for.)
thread_local bool NoMemory = false;

void* operator new(size_t size) {
  void* p = NoMemory ? nullptr : std::malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
// GCC sees free meet what its operator new gave, which here is malloc's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {

struct Call {
  int code;
  std::string line;
};

Call Answer(const char* function, std::vector<const char*> args) {
  char out[NUMERAVA_LINE_SIZE];
  int code = numerava_answer(function, args.data(), args.size(), out, sizeof out);
  return {code, out};
}

Call AnswerLine(std::string_view line) {
  char out[NUMERAVA_LINE_SIZE];
  int code = numerava_answer_line(line.data(), line.size(), out, sizeof out);
  return {code, out};
}

// A double uniform in [-10, 10) from 53 random bits, with no long double on
// the way: the standard distribution reckons with the C library's logl,
// which a build whose long double is a double cannot call rightly.
double SmallDouble(std::mt19937_64& random) { return std::ldexp(static_cast<double>(random() >> 11), -53) * 20 - 10; }

TEST(Library, EachCodeWithItsLine) {
  struct Case {
    const char* function;
    std::vector<const char*> args;
    int code;
    const char* line;
  } cases[] = {
      {"sine", {"0.5"}, 0, " 4.79425538604203E-0001"},
      {"POW", {"2", "10"}, 0, " 1.02400000000000E+0003"},
      {"prime", {" 7"}, 0, " 7 is Prime!"},
      {"prime", {"7.5"}, 0, "No decimals!"},
      {"ln", {"abc"}, NUMERAVA_NOT_A_NUMBER, "Runtime error 106 at 0005:0037."},
      {"log", {"1", "2"}, NUMERAVA_DIVISION_BY_ZERO, "Runtime error 200 at 0009:004E."},
      {"fact", {"1755"}, NUMERAVA_OVERFLOW, "Runtime error 205 at 000A:0014."},
      {"ln", {"0"}, NUMERAVA_INVALID_OPERATION, "Runtime error 207 at 0005:0039."},
      {"sine", {"1234567890123"}, NUMERAVA_REFUSED,
       "sine: '1234567890123' is longer than the 12 characters the prompt keeps; try 123456789e4"},
      {"sqrt", {"2"}, NUMERAVA_REFUSED, "unknown function 'sqrt'"},
      {"sine", {}, NUMERAVA_REFUSED, "sine takes 1 argument, not 0"},
      {"sine", {"1", "2", "3"}, NUMERAVA_REFUSED, "sine takes 1 argument, not 3"},
  };
  for (const Case& c : cases) {
    Call call = Answer(c.function, c.args);
    EXPECT_EQ(call.code, c.code) << c.function;
    EXPECT_EQ(call.line, c.line) << c.function;
  }
  // No arguments need no array; a null text is an empty one.
  char out[NUMERAVA_LINE_SIZE];
  EXPECT_EQ(numerava_answer("ln", nullptr, 0, out, sizeof out), NUMERAVA_REFUSED);
  EXPECT_STREQ(out, "ln takes 1 argument, not 0");
  const char* none[] = {nullptr};
  EXPECT_EQ(numerava_answer(nullptr, none, 1, out, sizeof out), NUMERAVA_REFUSED);
  EXPECT_STREQ(out, "unknown function ''");
  EXPECT_EQ(numerava_answer("ln", none, 1, out, sizeof out), NUMERAVA_REFUSED);
  EXPECT_STREQ(out, "ln: X is empty");
}

TEST(Library, TheOutBufferAtAndAroundTheLinesSize) {
  // " 4.79425538604203E-0001": 23 bytes and the NUL.
  const std::string line = " 4.79425538604203E-0001";
  const char* args[] = {"0.5"};
  for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{23}, size_t{24}, size_t{25}}) {
    char out[32];
    std::memset(out, '#', sizeof out);
    int code = numerava_answer("sine", args, 1, out, size);
    EXPECT_EQ(code, size >= 24 ? 0 : -1) << size;
    if (size > 0) {
      size_t kept = std::min(size - 1, line.size());
      EXPECT_EQ(std::string(out, kept), line.substr(0, kept)) << size;
      EXPECT_EQ(out[kept], '\0') << size;
    }
    // Nothing past `size`.
    for (size_t i = size; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << size << " at " << i;
  }
  // A run-time error's message and a batch line the same way.
  char out[8];
  EXPECT_EQ(numerava_answer("ln", std::vector<const char*>{"0"}.data(), 1, out, sizeof out), -1);
  EXPECT_STREQ(out, "Runtime");
  EXPECT_EQ(numerava_answer_line("foo", 3, out, sizeof out), -1);
  EXPECT_STREQ(out, "Error: ");
}

TEST(Library, ABatchLineAsTheBatchWritesIt) {
  struct Case {
    std::string_view line;
    int code;
    const char* out;
  } cases[] = {
      {"sine 0.5", 0, " 4.79425538604203E-0001"},
      {"  sin\t0.5  ", 0, " 4.79425538604203E-0001"},
      {"sine 0.5\r\n", 0, " 4.79425538604203E-0001"},
      {"sine 0.5\r", 0, " 4.79425538604203E-0001"},
      // The line ends at its first LF.
      {"sine 0.5\nln 0\n", 0, " 4.79425538604203E-0001"},
      {"ln 0", 207, "Runtime error 207 at 0005:0039."},
      {"power 2", 2, "Error: power takes 2 arguments, not 1"},
      {"sine 1234567890123", 2, "Error: sine: X is longer than 12 characters"},
      {"", 0, ""},
      {"   \t ", 0, ""},
      {{"sine 0.5\0", 9}, 2, "Error: sine: X holds a control character"},
  };
  for (const Case& c : cases) {
    Call call = AnswerLine(c.line);
    EXPECT_EQ(call.code, c.code) << c.line;
    EXPECT_EQ(call.line, c.out) << c.line;
  }
  char out[4] = "###";
  EXPECT_EQ(numerava_answer_line(nullptr, 0, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST(Library, AValueFittedToTheFirstPrompt) {
  struct Case {
    const char* function;
    double value;
    int code;
    const char* text;
  } cases[] = {
      {"sine", 0.5, 0, "0.5"},
      {"SIN", 3.141592653589793, NUMERAVA_ROUNDED, "3.1415926536"},
      {"ln", 3.141592653589793, 0, "3.141592653589793"},
      {"power", 1.0 / 3, 0, "0.3333333333333333"},  // the base, 64 characters
      {"fact", 5.0, 0, "5"},
      {"sine", -0.0, 0, "-0"},
      {"sine", 1.0 / 0.0, NUMERAVA_REFUSED, "sine: X is inf, not a finite number"},
      {"atan", -1.0 / 0.0, NUMERAVA_REFUSED, "arctangent: X is -inf, not a finite number"},
      {"ln", std::nan(""), NUMERAVA_REFUSED, "ln: X is nan, not a finite number"},
      {"sqrt", 2.0, NUMERAVA_REFUSED, "unknown function 'sqrt'"},
      {nullptr, 2.0, NUMERAVA_REFUSED, "unknown function ''"},
  };
  for (const Case& c : cases) {
    char out[128];
    EXPECT_EQ(numerava_fitted(c.function, c.value, out, sizeof out), c.code) << c.text;
    EXPECT_STREQ(out, c.text);
  }
  char small[4];
  EXPECT_EQ(numerava_fitted("sine", 0.125, small, sizeof small), NUMERAVA_TOO_LONG);
  EXPECT_STREQ(small, "0.1");
}

TEST(Library, TheReasonOfARunTimeError) {
  struct Case {
    int number;
    const char* place;
    int code;
    const char* words;
  } cases[] = {
      {207, "0005:0039", 0, "the logarithm of a number not above zero"},
      {205, "000A:0014", 0, "a factorial above 1754!"},
      {205, "000a:0014", 0, "a factorial above 1754!"},
      {106, "0004:002C", 0, "X is not a number"},
      {200, "0009:004E", 0, "a logarithm to the base 1, whose logarithm is 0"},
      {207, "0009:004E", 0, "the logarithm of 1 to the base 1, 0 divided by 0"},
      {200, "0005:0039", NUMERAVA_REFUSED, ""},  // ln's log faults with 207 alone
      {207, "0005:0040", NUMERAVA_REFUSED, ""},
      {207, "Runtime error 207 at 0005:0039.", NUMERAVA_REFUSED, ""},
      {207, nullptr, NUMERAVA_REFUSED, ""},
  };
  for (const Case& c : cases) {
    char out[NUMERAVA_LINE_SIZE];
    EXPECT_EQ(numerava_reason(c.number, c.place, out, sizeof out), c.code) << c.words;
    EXPECT_STREQ(out, c.words);
  }
  char small[8];
  EXPECT_EQ(numerava_reason(207, "0005:0039", small, sizeof small), NUMERAVA_TOO_LONG);
  EXPECT_STREQ(small, "the log");
}

TEST(Library, TheVersionIsTheProjects) {
  EXPECT_STREQ(numerava_version(), NUMERAVA_VERSION);
  EXPECT_STREQ(NUMERAVA_VERSION_TEXT, NUMERAVA_VERSION);
  std::string made = std::to_string(NUMERAVA_VERSION_MAJOR) + "." + std::to_string(NUMERAVA_VERSION_MINOR) + "." +
                     std::to_string(NUMERAVA_VERSION_PATCH);
  EXPECT_EQ(made, NUMERAVA_VERSION);
  EXPECT_EQ(NUMERAVA_VERSION_NUMBER, NUMERAVA_VERSION_MAJOR * 10000 + NUMERAVA_VERSION_MINOR * 100 + NUMERAVA_VERSION_PATCH);
#if NUMERAVA_VERSION_NUMBER < 10100
#error "the header's version is a number for #if"
#endif
}

TEST(Library, DoublesAnsweredAsTheirFittedTexts) {
  struct Case {
    const char* function;
    std::vector<double> args;
    int code;
    const char* line;
  } cases[] = {
      {"sine", {0.5}, 0, " 4.79425538604203E-0001"},
      {"sin", {3.141592653589793}, 0, "-9.42522687501224E-0012"},  // as "3.1415926536"
      {"power", {2, 0.5}, 0, " 1.41421356237310E+0000"},
      {"log", {2, 8}, 0, " 3.00000000000000E+0000"},
      {"fact", {5}, 0, " 1.20000000000000E+0002"},
      {"prime", {7}, 0, "7 is Prime!"},
      {"prime", {9007199254740992.0}, 0, "9007199254740992 is not Prime!"},
      {"ln", {0}, NUMERAVA_INVALID_OPERATION, "Runtime error 207 at 0005:0039."},
      {"fact", {2.5}, NUMERAVA_NOT_A_NUMBER, "Runtime error 106 at 0005:0054."},
      {"ln", {1.0 / 0.0}, NUMERAVA_REFUSED, "ln: X is inf, not a finite number"},
      {"power", {2, std::nan("")}, NUMERAVA_REFUSED, "power: EXPONENT is nan, not a finite number"},
      {"power", {1.0 / 0.0}, NUMERAVA_REFUSED, "power takes 2 arguments, not 1"},  // the count first
      {"sqrt", {2}, NUMERAVA_REFUSED, "unknown function 'sqrt'"},
  };
  for (const Case& c : cases) {
    char out[NUMERAVA_LINE_SIZE];
    EXPECT_EQ(numerava_answer_values(c.function, c.args.data(), c.args.size(), out, sizeof out), c.code) << c.line;
    EXPECT_STREQ(out, c.line);
  }
  char out[NUMERAVA_LINE_SIZE];
  EXPECT_EQ(numerava_answer_values("sine", nullptr, 0, out, sizeof out), NUMERAVA_REFUSED);
  EXPECT_STREQ(out, "sine takes 1 argument, not 0");
}

// Each double answers as the text numerava_fitted makes of it, given to
// numerava_answer: the road of the command line and the batch.
TEST(Library, ADoubleAnswersAsItsFittedText) {
  std::mt19937_64 random(9);
  auto small = SmallDouble;
  for (int i = 0; i < 3000; ++i) {
    double v = i % 3 ? small(random) : std::ldexp(small(random), static_cast<int>(random() % 200) - 100);
    for (const char* function : {"sine", "cosine", "tangent", "arctangent", "ln", "log10", "prime"}) {
      char text[128], byText[NUMERAVA_LINE_SIZE], byValue[NUMERAVA_LINE_SIZE];
      ASSERT_GE(numerava_fitted(function, v, text, sizeof text), 0);
      const char* args[] = {text};
      int code = numerava_answer(function, args, 1, byText, sizeof byText);
      ASSERT_EQ(numerava_answer_values(function, &v, 1, byValue, sizeof byValue), code) << function << " " << text;
      ASSERT_STREQ(byValue, byText) << function << " " << text;
      ASSERT_NE(code, NUMERAVA_REFUSED) << function << " " << text << ": " << byText;
      ASSERT_NE(code, NUMERAVA_NOT_A_NUMBER) << function << " " << text << ": " << byText;
    }
  }
}

TEST(Library, TheCallersFloatingPointEnvironmentStaysAsItWas) {
  // Rounding down and a raised invalid flag of the caller's: the answers are
  // the usual ones, with no false run-time error, and both are still there
  // after the calls.
  ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INVALID);
#if defined(__x86_64__) || defined(__i386__)
  // The x87's precision cut to a double's, as some hosts run it, rounding
  // down as fesetround set it.
  uint16_t callers = 0x067F, control = 0;
  asm volatile("fldcw %0" : : "m"(callers));
#endif
  Call sine = Answer("sine", {"0.5"}), ln = Answer("ln", {"0"}), power = Answer("power", {"2", "0.5"});
  int rounding = std::fegetround();
  int invalid = std::fetestexcept(FE_INVALID);
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("fnstcw %0" : "=m"(control));
  EXPECT_EQ(control, callers);
#endif
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  uint16_t usual = 0x037F;
  asm volatile("fldcw %0" : : "m"(usual));
#endif
  EXPECT_EQ(rounding, FE_DOWNWARD);
  EXPECT_NE(invalid, 0);
  EXPECT_EQ(sine.line, " 4.79425538604203E-0001");
  EXPECT_EQ(ln.line, "Runtime error 207 at 0005:0039.");
  EXPECT_EQ(power.line, " 1.41421356237310E+0000");
}

#if defined(__GLIBC__)
// A caller that unmasks the exceptions (inexact aside): a run-time error is
// still a code and a message, no SIGFPE, and the caller's masks stay.
TEST(Library, ACallersUnmaskedExceptionsTurnNoFaultIntoASignal) {
  if (feenableexcept(FE_ALL_EXCEPT & ~FE_INEXACT) < 0) GTEST_SKIP() << "no floating-point traps here";
  Call ln = Answer("ln", {"0"}), log = Answer("log", {"1", "2"}), fact = Answer("fact", {"1755"}),
       sine = Answer("sine", {"0.5"}), line = AnswerLine("ln 0");
  char out[NUMERAVA_LINE_SIZE];
  double inf = std::numeric_limits<double>::infinity();
  int values = numerava_answer_values("ln", &inf, 1, out, sizeof out);
  int enabled = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(enabled, FE_ALL_EXCEPT & ~FE_INEXACT);
  EXPECT_EQ(ln.code, 207);
  EXPECT_EQ(ln.line, "Runtime error 207 at 0005:0039.");
  EXPECT_EQ(log.code, 200);
  EXPECT_EQ(fact.code, 205);
  EXPECT_EQ(sine.line, " 4.79425538604203E-0001");
  EXPECT_EQ(line.code, 207);
  EXPECT_EQ(values, NUMERAVA_REFUSED);
}
#endif

#ifndef _WIN32
// Without the memory for its line the call says so, with an empty line:
// apart from "did not fit".
TEST(Library, NoMemoryIsACodeOfItsOwn) {
  int code = 0, fitted = 0;
  std::string line = "#";
  std::thread fresh([&] {
    const char* args[] = {"0.5"};
    char out[NUMERAVA_LINE_SIZE] = "#";
    NoMemory = true;
    code = numerava_answer("sine", args, 1, out, sizeof out);
    fitted = numerava_fitted("sine", 0.5, out + 100, 8);  // needs none
    NoMemory = false;
    line = out;
  });
  fresh.join();
  EXPECT_EQ(code, NUMERAVA_NO_MEMORY);
  EXPECT_EQ(line, "");
  EXPECT_EQ(fitted, 0);
  EXPECT_EQ(Answer("sine", {"0.5"}).code, 0);  // and on this thread, with memory, as ever
}

// A signal handler that calls while a call of the same thread is under way
// is turned away; the interrupted call's answer is its own.
std::atomic<int> Nested{0}, Busy{0}, Wrong{0};  // lock-free: a handler's to count

void CallAgain(int) {
  const char* args[] = {"2"};
  char out[NUMERAVA_LINE_SIZE];
  int code = numerava_answer("ln", args, 1, out, sizeof out);
  ++Nested;
  if (code == NUMERAVA_BUSY) {
    ++Busy;
    if (out[0] != '\0') ++Wrong;
  } else if (code != 0 || std::strcmp(out, " 6.93147180559945E-0001") != 0) {
    ++Wrong;
  }
}

TEST(Library, ACallFromAHandlerInsideACallIsTurnedAway) {
  struct sigaction action {}, before {};
  action.sa_handler = CallAgain;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
  Call first = Answer("sine", {"0.5"});  // the thread's line made before any handler runs
  pthread_t caller = pthread_self();
  std::atomic<bool> done{false};
  std::thread sender([&] {
    while (!done) pthread_kill(caller, SIGUSR1);
  });
  // Until a signal has come inside a call, within a generous guard.
  int calls = 0;
  for (; calls < 1000000 && (Busy == 0 || calls < 1000); ++calls) {
    Call call = Answer(calls % 2 ? "fact" : "sine", {calls % 2 ? "5" : "0.5"});
    ASSERT_EQ(call.line, calls % 2 ? " 1.20000000000000E+0002" : " 4.79425538604203E-0001") << calls;
  }
  done = true;
  sender.join();
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_EQ(first.code, 0);
  EXPECT_GT(Busy.load(), 0) << Nested.load() << " calls from the handler, none inside a call";
  EXPECT_EQ(Wrong.load(), 0);
}
#endif

}  // namespace

