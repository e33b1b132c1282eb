// The C library's calls as its header promises them, on the shared library
// (numerava.dll under wine): each return code with its line, the out buffer
// at and around the line's size, the batch line's ends, and the caller's
// floating-point environment left as it was.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "library/numerava.h"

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
      {"sine", {"1234567890123"}, NUMERAVA_REFUSED, "sine: X is longer than 12 characters"},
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

TEST(Library, TheVersionIsTheProjects) { EXPECT_STREQ(numerava_version(), NUMERAVA_VERSION); }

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

}  // namespace
