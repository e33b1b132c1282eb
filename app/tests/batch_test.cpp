// The batch in-process: lines split into fields as they stream in, one line
// out for each line in, whatever the pieces the input comes in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/batch.h"

using namespace std::string_literals;

namespace {

struct BatchResult {
  std::string out;
  int status;
  InputStart start;
};

// The batch's output for `input`, read `piece` bytes at a time.
BatchResult RunBatchOn(std::string_view input, size_t piece = 65536) {
  AnswerSetUp();
  static Batch batch;
  batch = Batch{};
  std::string out;
  for (size_t at = 0; at < input.size(); at += piece) {
    std::string_view bytes = input.substr(at, piece);
    while (!bytes.empty()) bytes.remove_prefix(BatchBytes(batch, bytes, out, size_t{1} << 20));
  }
  BatchEnd(batch, out);
  return {out, batch.status, batch.start};
}

TEST(BatchSplit, FieldsAndLineEnds) {
  struct Case {
    std::string input;
    std::vector<std::string> fields;  // of the first line
  } cases[] = {
      {"sine 1\n", {"sine", "1"}},
      {"  power\t2 \t 10  \n", {"power", "2", "10"}},
      {"sine 1\r\n", {"sine", "1"}},      // the CR before the LF is dropped
      {"sine 1\r", {"sine", "1"}},        // and before the end of the input
      {"sine 1\r2\n", {"sine", "1\r2"}},  // elsewhere it is text
      {"sine 1 \r\n", {"sine", "1"}},
      {std::string("a\0b c\n", 6), {std::string("a\0b", 3), "c"}},
      {"\n", {}},
      {" \t \r\n", {}},
      {"a b c d e f\n", {"a", "b", "c"}},  // only three are kept
  };
  for (const Case& c : cases) {
    static BatchLine line;
    ClearLine(line);
    size_t used = SplitLine(line, c.input);
    // SplitLine stops after the first LF and counts it, so "sine 1\n" uses 7 bytes; without an LF
    // it uses everything and the line stays incomplete.
    EXPECT_EQ(used, c.input.find('\n') == std::string::npos ? c.input.size() : c.input.find('\n') + 1);
    EXPECT_EQ(line.complete, c.input.find('\n') != std::string::npos);
    line.cr = false;
    // `fields` counts beyond the three that are kept, so it is capped before Kept is called: "a b
    // c d e f" counts six.
    size_t kept = std::min<size_t>(line.fields, 3);
    ASSERT_EQ(kept, c.fields.size()) << c.input;
    for (size_t i = 0; i < kept; ++i) EXPECT_EQ(line.Kept(i), c.fields[i]) << c.input;
  }
  static BatchLine many;
  ClearLine(many);
  SplitLine(many, "a b c d e f\n");
  EXPECT_EQ(many.fields, 6u);
}

// Lines split whole, eight bytes at a time, and split byte by byte as they
// stream in: the same fields, whatever falls at a word's edge. Random lines
// of blanks, tabs, CRs, control bytes, UTF-8 and the bytes of a name and a
// number, of every length to past two words.
TEST(BatchSplit, WholeLinesAreSplitAsStreamedOnes) {
  const std::string alphabet = "sine 1.\t\r\x01\x7F\xC3\xA9 e5"s;
  std::string input;
  uint64_t state = 5;
  for (int i = 0; i < 20000; ++i) {
    size_t length = i % 26;
    for (size_t k = 0; k < length; ++k) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      input += alphabet[(state >> 33) % alphabet.size()];
    }
    input += '\n';
  }
  BatchResult whole = RunBatchOn(input);
  BatchResult streamed = RunBatchOn(input, 1);
  EXPECT_EQ(whole.out, streamed.out);
  EXPECT_EQ(whole.status, streamed.status);
}

// A text is typed as it is only where every byte is printable ASCII: a
// control byte anywhere in it is refused, an undecodable byte dropped, at
// every place of an argument of every length.
TEST(Batch, EveryByteOfAnArgumentIsLookedAt) {
  for (size_t length = 1; length <= 12; ++length) {
    for (size_t at = 0; at < length; ++at) {
      std::string digits(length, '1');
      digits[0] = '0';
      for (char odd : {'\x01', '\x1F', '\x7F'}) {
        std::string argument = digits;
        argument[at] = odd;
        EXPECT_EQ(RunBatchOn("sine " + argument + "\n").out, "Error: sine: X holds a control character\n")
            << length << " " << at;
      }
      std::string argument = digits.substr(0, at) + "\x80" + digits.substr(at);
      std::string dropped = RunBatchOn("sine " + digits + "\n").out;
      if (argument.size() <= 12) {
        EXPECT_EQ(RunBatchOn("sine " + argument + "\n").out, dropped) << length << " " << at;
      }
    }
  }
}

TEST(BatchSplit, AnOverLongFieldIsCountedNotKept) {
  static BatchLine line;
  ClearLine(line);
  std::string digits(100000, '7');
  SplitLine(line, "sine ");
  for (int i = 0; i < 30; ++i) SplitLine(line, digits);  // 3 MB in pieces
  SplitLine(line, "\n");
  // 30 pieces of 100,000 digits, counted in full although only kFieldKeep bytes are held. Index 0
  // is "sine".
  EXPECT_EQ(line.size[1], 3000000u);
  EXPECT_EQ(line.Kept(1).size(), kFieldKeep);
}

TEST(Batch, OneLineOutForEachLineIn) {
  // The s suffix keeps the NUL and what follows it in the string. Eleven lines go in, the last
  // without an LF, and eleven come out.
  BatchResult r = RunBatchOn("sin 0.5\n\nln 0\nfoo\npower 2\nprime 7\r\n  \t \nSINE\t1\nfact 5\nprime 1\0\nsine 1"s);
  EXPECT_EQ(r.out,
            " 4.79425538604203E-0001\n"
            "\n"
            "Runtime error 207 at 0005:0039.\n"
            "Error: unknown function 'foo'\n"
            "Error: power takes 2 arguments, not 1\n"
            "7 is Prime!\n"
            "\n"
            " 8.41470984807897E-0001\n"
            " 1.20000000000000E+0002\n"
            "Error: prime: N holds a control character\n"
            " 8.41470984807897E-0001\n");
  EXPECT_EQ(r.status, 207);
}

TEST(Batch, StatusOfTheFirstLineThatFailed) {
  const std::pair<std::string, int> cases[] = {
      {"sine 1\ncos 1\n", 0},
      {"", 0},
      {"\n\n", 0},
      {"sine 1\nln abc\nln 0\n", 106},
      {"sine 1\nsine 1 2\nln 0\n", 2},
      {"ln 0\nsine 1 2\n", 207},
      {"fact 1755", 205},
  };
  for (const auto& [input, status] : cases) EXPECT_EQ(RunBatchOn(input).status, status) << input;
}

TEST(Batch, ThePiecesTheInputComesInDoNotMatter) {
  std::string input = "sine 0.5\r\npower 2 10\nlog 2 8\nln 0\n\nprime 2147483647\nfact 20\nfoo bar\nsine " +
                      std::string(5000, '1') +
                      "\nln \xFF\xFE"
                      "2\nprime 7";
  BatchResult whole = RunBatchOn(input);
  for (size_t piece : {1, 2, 3, 7, 64}) {
    BatchResult cut = RunBatchOn(input, piece);
    EXPECT_EQ(cut.out, whole.out) << piece;
    EXPECT_EQ(cut.status, whole.status) << piece;
  }
  EXPECT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 11);
}

// Windows editors begin a UTF-8 file with a byte order mark; only the one at
// the very start is dropped, whatever the pieces it comes in.
TEST(Batch, AByteOrderMarkAtTheStart) {
  const std::string kMark = "\xEF\xBB\xBF";
  const std::string kSine = " 4.79425538604203E-0001\n";
  struct Case {
    std::string input, out;
  } cases[] = {
      {kMark + "sin 0.5\n", kSine},
      {kMark + "sin 0.5", kSine},
      {kMark + "\nsin 0.5\n", "\n" + kSine},
      {kMark, ""},
      {"sin 0.5\n" + kMark + "sin 0.5\n", kSine + "Error: unknown function '" + kMark + "sin'\n"},
      {kMark + kMark + "sin 0.5\n", "Error: unknown function '" + kMark + "sin'\n"},
      // A start of the mark that goes on otherwise is text.
      {"\xEF\xBBsin 0.5\n", "Error: unknown function '\\xEF\\xBBsin'\n"},
      {"\xEF\n", "Error: unknown function '\\xEF'\n"},
      {"\xEF", "Error: unknown function '\\xEF'\n"},
      {"\xFFsin 0.5\n", "Error: unknown function '\\xFFsin'\n"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 65536}) {
      BatchResult r = RunBatchOn(c.input, piece);
      EXPECT_EQ(r.out, c.out) << c.input << " in pieces of " << piece;
      EXPECT_EQ(r.start, InputStart::Text) << c.input << " in pieces of " << piece;
    }
  }
}

// UTF-16 input has a NUL in every other byte: no line of it could be read,
// so it is refused whole rather than answered line by garbled line.
TEST(Batch, UTF16InputIsRefusedWhole) {
  for (std::string input : {"\xFF\xFEs\0i\0n\0 \0\x31\0\n\0"s, "\xFE\xFF\0s\0i\0n\0 \0\x31\0\n"s, "\xFF\xFE"s}) {
    for (size_t piece : {1, 65536}) {
      BatchResult r = RunBatchOn(input, piece);
      EXPECT_EQ(r.start, InputStart::Utf16) << piece;
      EXPECT_EQ(r.out, "") << piece;
    }
  }
}

TEST(Batch, StopsAtTheOutputLimitAndGoesOn) {
  AnswerSetUp();
  static Batch batch;
  batch = Batch{};
  std::string out;
  std::string_view input = "sine 1\nsine 1\nsine 1\n";
  // With a limit of 1 the first answer already exceeds it. That answer is still written whole, and
  // the call returns after the 7 bytes of its line.
  size_t used = BatchBytes(batch, input, out, 1);
  EXPECT_EQ(used, 7u);
  EXPECT_EQ(out, " 8.41470984807897E-0001\n");
  used += BatchBytes(batch, input.substr(used), out, 1 << 20);
  EXPECT_EQ(used, input.size());
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
}

}  // namespace
