// Text a message echoes: valid UTF-8 out whatever came in.
#include <gtest/gtest.h>

#include <string>

#include "console/echoed_text.h"

namespace {

TEST(EchoedText, ValidUtf8WhateverCameIn) {
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"ASCII as it is", "sinee", "sinee"},
      {"UTF-8 as it is, up to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbb\xbf",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbb\xbf"},
      {"control characters as ?", std::string("a\tb\x1b[2J\x7f\0c", 10), "a?b?[2J??c"},
      {"C1 controls as ?",
       "\xc2\x9b"
       "2J\xc2\x85\xc2\xa0",
       "?2J?\xc2\xa0"},
      {"stray bytes as \\xHH",
       "\xfe\xff"
       "a\x80",
       "\\xFE\\xFFa\\x80"},
      {"a character cut short", "ab\xe2\x82", "ab\\xE2\\x82"},
      {"a lead before a non-continuation", "\xc3x", "\\xC3x"},
      {"overlong forms", "\xc0\xaf\xe0\x80\xaf", "\\xC0\\xAF\\xE0\\x80\\xAF"},
      {"surrogates and past U+10FFFF", "\xed\xa0\x80\xf4\x90\x80\x80", "\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},
      {"the last of each range kept", "\xed\x9f\xbf\xf4\x8f\xbf\xbf", "\xed\x9f\xbf\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(EchoedText(c.in), c.out) << c.what;
}

// The limit counts what is shown, a character or a stray byte each, and is
// never met inside a character.
TEST(EchoedText, CutAfterTheLimit) {
  EXPECT_EQ(EchoedText("abcdef", 4), "abcd...");
  EXPECT_EQ(EchoedText("abcd", 4), "abcd");
  EXPECT_EQ(EchoedText("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9...");
  EXPECT_EQ(EchoedText("\xff\xff\xff", 2), "\\xFF\\xFF...");
}

}  // namespace
