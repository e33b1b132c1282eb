// The keyboard number readers, fed through the console's line editor by a
// scripted keyboard: tokens, blank lines, the token buffers, the end of the
// line, and run-time error 106 at the CheckIo after a bad token.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/testing/scripted_device.h"
#include "numtext/number_text.h"

namespace {

// Any of the program's places, for calls that are not expected to fault.
constexpr Place kTestPlace = Place::LnLog;

// One read of `typed` (keys, "\r" for Enter) followed by CheckIo, as a menu
// does it.
template <typename Number>
struct Read {
  Number value{};
  int exitCode = 0;  // -1 when the read and CheckIo returned
  std::string message;
  int cursorLine = 0;
  int readPosition = 0;  // in Console.KeyboardLine after the read, before CheckIo
};

template <typename Number>
Read<Number> ReadTyped(std::string_view typed, Number (*reader)()) {
  ScriptedDevice device(Keys(typed));
  Read<Number> read;
  read.exitCode = RunOnDevice(device, [&] {
    ClearScreen();
    read.value = reader();
    read.readPosition = Console.KeyboardLine.read;
    read.cursorLine = Console.CursorLine;
    CheckIo(kTestPlace);
  });
  read.message = device.output;
  return read;
}

std::string Text23(Ext80 value) { return std::string(FormatScientific(value, 15).View()); }

TEST(ReadNumber, TypedTokens) {
  struct Case {
    const char* typed;
    const char* text;  // the value written at width 23
  };
  const Case cases[] = {
      {"5", " 5.00000000000000E+0000"},
      {"5.", " 5.00000000000000E+0000"},
      {"+5", " 5.00000000000000E+0000"},
      {".5", " 5.00000000000000E-0001"},
      {".", " 0.00000000000000E+0000"},
      {"-0", "-0.00000000000000E+0000"},
      {"-.", "-0.00000000000000E+0000"},
      {"-.5e1", "-5.00000000000000E+0000"},
      {"+1E+2", " 1.00000000000000E+0002"},
      {"1e-0", " 1.00000000000000E+0000"},
      {"1e$A", " 1.00000000000000E+0010"},
      {"1e4932", " 1.00000000000000E+4932"},
      {"1.18e4932", " 1.18000000000000E+4932"},
      {"1e-4940", " 0.00000000000000E+0000"},
      {"1e-4998", " 0.00000000000000E+0000"},
      {"  7  ", " 7.00000000000000E+0000"},
      {"3 4", " 3.00000000000000E+0000"},
      {"1111111111111111111111111111111111111111111111111111111111111111111111",
       " 1.11111111111111E+0063"},  // 70 ones: only the first 64 count
  };
  for (const auto& c : cases) {
    auto read = ReadTyped(std::string(c.typed) + "\r", ReadNumber);
    EXPECT_EQ(read.exitCode, -1) << c.typed << ": " << read.message;
    EXPECT_EQ(Text23(read.value), c.text) << c.typed;
    // The whole line is used up: the next read starts on a fresh line.
    EXPECT_EQ(read.readPosition, Console.KeyboardLine.end) << c.typed;
  }
  EXPECT_EQ(ReadTyped("+1E+2\r", ReadNumber).value, 100);
  EXPECT_EQ(ReadTyped("1e$A\r", ReadNumber).value, 1e10L);
  EXPECT_GT(ReadTyped("1e-4940\r", ReadNumber).value, 0);  // a denormal
}

TEST(ReadNumber, BadTokensEndWithError106) {
  for (const char* typed : {"1.2e4932", "1e4998", "1e4999", "1e70000", "1e99999999999", "1,5", "12abc", "$10", "E5",
                            "-", "1e", "1e+", "1.5.2"}) {
    auto read = ReadTyped(std::string(typed) + "\r", ReadNumber);
    EXPECT_EQ(read.exitCode, 106) << typed;
    EXPECT_EQ(read.message.substr(0, 21), "Runtime error 106 at ") << typed;
    EXPECT_EQ(read.value, 0) << typed;
    EXPECT_FALSE(SignBit(read.value)) << typed;
  }
}

TEST(ReadNumber, BadTokenLeavesTheRestOfTheLine) {
  auto read = ReadTyped("12abc 7\r", ReadNumber);
  EXPECT_EQ(read.exitCode, 106);
  EXPECT_EQ(read.readPosition, 5);  // the blank after the token
}

TEST(ReadNumber, BlankLinesArePassedOver) {
  auto read = ReadTyped("\r   \r\t\r 2.5\r", ReadNumber);
  EXPECT_EQ(read.exitCode, -1);
  EXPECT_EQ(read.value, 2.5L);
  EXPECT_EQ(read.cursorLine, 5);  // every Enter moved down a line
}

TEST(ReadNumber, EachReadDiscardsTheRestOfItsLine) {
  ScriptedDevice device(Keys("3 4\r5\r"));
  Ext80 first = 0, second = 0;
  int exitCode = RunOnDevice(device, [&] {
    first = ReadNumber();
    CheckIo(kTestPlace);
    second = ReadNumber();
    CheckIo(kTestPlace);
  });
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 5);
}

TEST(ReadNumber, DoesNothingWhileAnErrorIsPending) {
  ScriptedDevice device(Keys("5\r"));
  Ext80 value = 1;
  RunOnDevice(device, [&] {
    RunTime.PendingIoError = kErrorBadNumber;
    value = ReadNumber();
    RunTime.PendingIoError = 0;
  });
  EXPECT_EQ(value, 0);
  EXPECT_EQ(device.nextKey, 0u);  // no key was read
}

TEST(ReadWholeNumber, TypedTokens) {
  const std::pair<std::string, int32_t> cases[] = {
      {"123", 123},
      {"+123", 123},
      {"00123", 123},
      {"-2147483647", -2147483647},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"-$80000000", -2147483647 - 1},
      {"$ff", 255},
      {"$000000001", 1},
      {"  42 43", 42},
      {std::string(31, '0') + "1", 1},  // 32 characters: all in the buffer
      {std::string(32, '0') + "1", 0},  // 33: the last one is ignored
  };
  for (const auto& [typed, value] : cases) {
    auto read = ReadTyped(typed + "\r", ReadWholeNumber);
    EXPECT_EQ(read.exitCode, -1) << typed << ": " << read.message;
    EXPECT_EQ(read.value, value) << typed;
    EXPECT_EQ(read.readPosition, Console.KeyboardLine.end) << typed;
  }
}

TEST(ReadWholeNumber, BadTokensEndWithError106) {
  for (const char* typed : {"2147483648", "-2147483648", "$100000000", "12.5", "1e3", "+", "-$", "$", "0x10", "+x"}) {
    auto read = ReadTyped(std::string(typed) + "\r", ReadWholeNumber);
    EXPECT_EQ(read.exitCode, 106) << typed;
    EXPECT_EQ(read.value, 0) << typed;
  }
}

}  // namespace
