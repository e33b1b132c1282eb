// The Ext80 bits of every answer, for holding one build against another (the
// x87 and the software Ext80): each function's body from the table on the
// same random typed arguments, an answer's ten bytes (a prime verdict as a
// small number) or a run-time error's number and place per argument.
//
//   numerava_answer_bits write [COUNT]    records to standard output
//   numerava_answer_bits compare [COUNT]  against the records on standard input
//
// compare prints, per function, how many answers were alike and how many
// differed, and exits 1 if any did.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/runtime.h"
#include "app/functions.h"
#include "console/testing/scripted_device.h"
#include "numtext/number_text.h"

namespace {

// One answer: the value's fields, or the run-time error that ended it.
struct Record {
  uint64_t significand = 0;
  uint16_t signAndExponent = 0;
  uint16_t error = 0;  // 0 for an answer
  uint16_t segment = 0, offset = 0;
  friend bool operator==(const Record&, const Record&) = default;
};

// A typed number as a user might type it: a sign, up to 15 digits with a
// point among them, and now and then an exponent.
std::string TypedText(std::mt19937_64& random, int maxExponent, int maxDigits = 15) {
  std::string text = random() % 4 == 0 ? "-" : "";
  int digits = 1 + static_cast<int>(random() % maxDigits);
  int point = static_cast<int>(random() % (digits + 1));
  for (int i = 0; i < digits; ++i) {
    if (i == point && i > 0) text += '.';
    text += static_cast<char>('0' + random() % 10);
  }
  if (maxExponent > 0 && random() % 3 == 0) {
    text += 'E' + std::to_string(static_cast<int>(random() % (2 * maxExponent + 1)) - maxExponent);
  }
  return text;
}

// A number in (-1, 1), now and then exactly -1, 0 or 1.
std::string UnitText(std::mt19937_64& random) {
  if (random() % 50 == 0) return std::to_string(static_cast<int>(random() % 3) - 1);
  std::string text = random() % 2 ? "-0." : "0.";
  for (int digits = 1 + static_cast<int>(random() % 14); digits > 0; --digits)
    text += static_cast<char>('0' + random() % 10);
  return text;
}

// A text the way a prompt hands it over.
ShortText Typed(const std::string& text) { return ShortText::From(text); }
// A number read at a prompt that reads one (the tool's texts are all readable).
Ext80 Read(const std::string& text) { return ParseNumberText(Typed(text)).value; }

// Each function's typed arguments, drawn as a user might type them; the
// answer is the function's own body from the table.
using Draw = void (*)(std::mt19937_64&, ::Typed&);
struct Drawn {
  const char* name;
  Draw draw;
};
const Drawn kDraws[] = {
    {"sine", [](std::mt19937_64& r, ::Typed& t) { t.texts[0] = Typed(TypedText(r, 20, 11)); }},
    {"cosine", [](std::mt19937_64& r, ::Typed& t) { t.texts[0] = Typed(TypedText(r, 20, 11)); }},
    {"tangent", [](std::mt19937_64& r, ::Typed& t) { t.texts[0] = Typed(TypedText(r, 20, 11)); }},
    {"arcsine", [](std::mt19937_64& r, ::Typed& t) { t.texts[0] = Typed(UnitText(r).substr(0, 12)); }},
    {"arccosine", [](std::mt19937_64& r, ::Typed& t) { t.texts[0] = Typed(UnitText(r).substr(0, 12)); }},
    {"arctangent", [](std::mt19937_64& r, ::Typed& t) { t.texts[0] = Typed(TypedText(r, 30, 11)); }},
    {"power",
     [](std::mt19937_64& r, ::Typed& t) {
       std::string base = TypedText(r, 2);
       if (base[0] == '-' && r() % 8 != 0) base.erase(0, 1);  // a negative base now and then
       t.numbers[0] = Read(base);
       t.numbers[1] = Read(TypedText(r, 1, 4));
     }},
    {"log10", [](std::mt19937_64& r, ::Typed& t) { t.numbers[0] = Read(TypedText(r, 300)); }},
    {"ln", [](std::mt19937_64& r, ::Typed& t) { t.numbers[0] = Read(TypedText(r, 4000)); }},
    {"log",
     [](std::mt19937_64& r, ::Typed& t) {
       t.texts[0] = Typed(TypedText(r, 10, 8));
       t.numbers[1] = Read(TypedText(r, 300));
     }},
    {"factorial", [](std::mt19937_64& r, ::Typed& t) { t.whole = static_cast<int32_t>(r() % 1800) - 5; }},
    {"prime", [](std::mt19937_64& r, ::Typed& t) { t.texts[0] = Typed(std::to_string(r() >> (r() % 64))); }},
};

void Unseen(Stage, const Function&, const ::Typed&) {}

Record AnswerRecord(const Function& function, Draw draw, std::mt19937_64& random) {
  Record record;
  ::Typed typed;
  draw(random, typed);
  Ended end = RunToEnd([&] {
    ::Answer answer = function.body(function, typed, Unseen);
    Ext80 value = answer.verdict == Verdict::Value ? answer.value : Ext80(static_cast<int>(answer.verdict));
    Ext80Parts parts = value.Parts();
    record.significand = parts.significand;
    record.signAndExponent = parts.signAndExponent;
  });
  if (end.code >= 0) {
    record.error = static_cast<uint16_t>(end.code);
    record.segment = Ending.ErrorLocation.segment;
    record.offset = Ending.ErrorLocation.offset;
  }
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  bool compare = argc > 1 && std::strcmp(argv[1], "compare") == 0;
  if (argc < 2 || (!compare && std::strcmp(argv[1], "write") != 0)) {
    std::fprintf(stderr, "usage: %s write|compare [COUNT]\n", argv[0]);
    return 2;
  }
  long count = argc > 2 ? std::atol(argv[2]) : 1000000;
  int differing = 0;
  std::vector<Record> block(4096);
  for (const Drawn& drawn : kDraws) {
    const Function& function = *FindFunction(drawn.name);
    std::mt19937_64 random(std::hash<std::string>{}(drawn.name));
    long alike = 0, different = 0, faults = 0;
    for (long done = 0; done < count;) {
      size_t n = static_cast<size_t>(std::min<long>(count - done, static_cast<long>(block.size())));
      for (size_t i = 0; i < n; ++i) block[i] = AnswerRecord(function, drawn.draw, random);
      if (!compare) {
        std::fwrite(block.data(), sizeof(Record), n, stdout);
      } else {
        std::vector<Record> theirs(n);
        if (std::fread(theirs.data(), sizeof(Record), n, stdin) != n) {
          std::fprintf(stderr, "the other build's records ran out\n");
          return 2;
        }
        for (size_t i = 0; i < n; ++i) {
          if (block[i] == theirs[i]) {
            ++alike;
            faults += block[i].error != 0;
          } else if (different++ == 0) {
            std::printf("  %s, answer %ld: %04X:%016" PRIX64 " error %u against %04X:%016" PRIX64 " error %u\n",
                        drawn.name, done + static_cast<long>(i), block[i].signAndExponent, block[i].significand,
                        block[i].error, theirs[i].signAndExponent, theirs[i].significand, theirs[i].error);
          }
        }
      }
      done += static_cast<long>(n);
    }
    if (compare) {
      std::printf("%-10s %9ld alike (%ld of them run-time errors), %ld different\n", drawn.name, alike, faults,
                  different);
      differing += different != 0;
    }
  }
  return differing ? 1 : 0;
}
