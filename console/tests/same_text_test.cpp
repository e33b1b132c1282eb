// The tests' comparison of large texts: where they first differ, at once.
#include "console/testing/same_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each line is 24 bytes with its newline, so 20000 lines make the 480000 bytes named in the
// expected message.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " 4.79425538604203E-0001\n";
  return text;
}

TEST(SameText, TheFirstDifferenceWithBothLines) {
  std::string expected = Lines(20000), actual = expected;
  actual[100000] = '9';  // line 4167, its last digit before the exponent
  EXPECT_TRUE(SameText(expected, expected));
  testing::AssertionResult differ = SameText(actual, expected);
  ASSERT_FALSE(differ);
  EXPECT_STREQ(differ.message(),
               "the texts first differ at byte 100000 (line 4167): 57 against 51\n"
               "  actual line:   \" 4.79425538604209E-0001\"\n"
               "  expected line: \" 4.79425538604203E-0001\"\n"
               "  sizes 480000 and 480000");
}

TEST(SameText, ATextThatStopsShortAndBytesShownEscaped) {
  testing::AssertionResult shorter = SameText("ab\n", "ab\ncd\n");
  ASSERT_FALSE(shorter);
  EXPECT_STREQ(shorter.message(),
               "the texts first differ at byte 3 (line 2): none against 99\n"
               "  actual line:   (the text ends here)\n"
               "  expected line: \"cd\"\n"
               "  sizes 3 and 6");
  // The carriage return belongs to the shown line and is escaped, while the newline only ends it.
  testing::AssertionResult escaped = SameText("\x1b[0m\r\n", "\x1b[1m\r\n");
  ASSERT_FALSE(escaped);
  EXPECT_NE(std::string(escaped.message()).find("\"\\x1B[0m\\x0D\""), std::string::npos) << escaped.message();
}

}  // namespace
