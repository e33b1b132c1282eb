// Inputs that make a batch cut into chunks hard: every kind of line, lines
// longer than a chunk, a chunk's end at a CR, a failure only in a late
// chunk, byte order marks and UTF-16. Shared by the tests of the batch on
// many jobs, in-process and as a program.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace batch_inputs {

using namespace std::string_literals;

// Many lines of every kind, of many lengths, so that chunks end everywhere:
// answers, run-time errors, refusals, empty lines, CR LF ends.
inline std::string ManyLines(int count) {
  const char* forms[] = {
      "sine %d.%d\n",     "cos -%d.%d\r\n",
      "tan %d.%d5\n",     "asin 0.%d%d\n",
      "acos %d.%d\n",     "atan %d%d\n",
      "power %d.5 -%d\n", "log10 %d%d\n",
      "ln %d.%d\n",       "ln -%d.%d\n",
      "log %d %d\n",      "fact %d%d\n",
      "prime %d%d7\n",    "\n",
      "foo %d %d\n",      "sine %d %d\n",
      "ln %dx%d\n",       " \t \r\n",
      "prime %d.%d\n",    "fact 17%d%d\n",
  };
  std::string lines;
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, forms[i % std::size(forms)], i % 97, i % 13);
    lines += line;
  }
  return lines;
}

struct Input {
  const char* what;
  std::string bytes;
};

// Every input the batch's tests use, and those the cut into chunks makes
// hard: lines longer than a chunk, a chunk's end at a CR, a failure only in
// a late chunk.
inline std::vector<Input> Inputs() {
  const std::string kMark = "\xEF\xBB\xBF";
  const std::string kLong(1 << 20, '7');
  return {
      {"nothing", ""},
      {"one line", "sine 0.5\n"},
      {"no final line end", "sine 1\nprime 7"},
      {"a last line of a CR alone", "sine 1\n\r"},
      {"mixed", "sin 0.5\n\nln 0\nfoo\npower 2\nprime 7\r\n  \t \nSINE\t1\nfact 5\nprime 1\0\nsine 1"s},
      {"NUL bytes", "sine \0\nsine 1\0\n\0\n"s},
      {"invalid UTF-8",
       "ln \xFF"
       "2\nprime \xC3\n\xFE\xFF\n"},
      {"a byte order mark", kMark + "sin 0.5\n" + kMark + "sin 0.5\n"},
      {"a byte order mark alone", kMark},
      {"the start of a mark alone", "\xEF\xBB"},
      {"the start of a mark, then text", "\xEF\nsine 1\n"},
      {"UTF-16, little end first", "\xFF\xFEs\0i\0n\0 \0\x31\0\n\0"s},
      {"UTF-16, big end first", "\xFE\xFF\0s\0i\0n\0 \0\x31\0\n"s},
      {"a long line", "sine " + kLong + "\nsine 1\n"},
      {"a long first line after a mark", kMark + "prime " + kLong + "\nprime 7\n"},
      {"a long line of blanks", "sine" + std::string(1 << 20, ' ') + "1\r\n" + "ln 0\n"},
      {"long fields, and more than three", "log " + kLong + " " + kLong + " 3 4\npower 2 3\n"},
      {"a long last line without its end", "sine 1\nsine 2 " + kLong},
      {"a long line ending in a CR", "sine 1" + std::string(300000, ' ') + "\r"},
      // A file is read in chunks of 128 KiB: the CR of a CR LF as the last
      // byte of one and its LF the first of the next, and a CR that is text.
      {"a CR LF across chunks", "sine 1" + std::string(131065, ' ') + "\r\nsine 2\r\n"},
      {"a CR of text across chunks", "sine" + std::string(131067, ' ') + "\r1\n"},
      {"many lines", ManyLines(300000)},
      {"the first failure in a late chunk",
       [] {
         std::string lines;
         for (int i = 0; i < 200000; ++i) lines += "sine " + std::to_string(i % 10) + "\n";
         return lines;
       }() +
           "ln abc\nln 0\n" + std::string(200000, '\n') + "fact 1755\nsine 1\n"},
  };
}

}  // namespace batch_inputs
