// Answers without the menus: one function and the texts typed at its
// prompts, read as its prompts read them and answered by the function's own
// body from the table, formatted as the menu formats it. So the answer, and
// any run-time error with its place, are the menu's, without a screen or keys
// in between.
//
// A run-time error is a report handed back, never the end of anything: no
// hook, no console, no state shared between threads. Any number of threads
// may answer at once, each after its own AnswerSetUp.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/fault_places.h"

// The most bytes of one typed text that are kept. Every text the prompts keep
// is far shorter (126 characters at most, 3 bytes each in UTF-8); a longer
// one is refused as too long without being kept.
constexpr size_t kFieldKeep = 1024;

// One text as given: its first bytes (at most kFieldKeep) and its full size.
struct GivenText {
  std::string_view kept;
  size_t size = 0;
};

// A whole text as given: its first kFieldKeep bytes kept, its full size counted.
inline GivenText GivenTextOf(std::string_view whole) { return {whole.substr(0, kFieldKeep), whole.size()}; }

enum class Outcome : unsigned char {
  Answer,        // text: the answer field, or the prime test's verdict
  RunTimeError,  // text: "Runtime error 207 at 0005:0039."; status: its number
  Refused,       // a text the menu could not take as typed; status 2
  Misused,       // an unknown function or a wrong count of texts; status 2
};

struct Answered {
  Outcome outcome;
  int status;             // 0 for an answer
  std::string_view text;  // what AnswerOf appended, valid while its string stays as it is
  ErrorPlace place{};     // a run-time error's, as its message shows it
};

// One piece of work: a function's name and the texts for its prompts.
struct GivenWork {
  GivenText function;
  std::array<GivenText, 2> texts;  // the first two
  size_t count = 0;                // how many texts were given in all
};

// The floating-point set-up of the calling thread, before its first
// AnswerOf (the x87's control word is per thread; the software Ext80 needs
// none). Takes no hook and touches no console.
void AnswerSetUp();

// The function in any case, by its long or short name; the texts as typed
// at its prompts, in order. The text is appended to `out`, without a line
// end. Refusals name the text and the reason, for instance "sine: X is
// longer than 12 characters".
Answered AnswerOf(const GivenWork& work, std::string& out);

// What `numerava FUNCTION ARG...` writes for the work, appended to `out`
// (standard output) and `err` (standard error): the answer and a line end,
// or the run-time error's message (after 106, a line naming the text), or
// the refusal's reason. Returns the exit code.
int CommandLineLines(const GivenWork& work, std::string& out, std::string& err);
