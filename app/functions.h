// The twelve functions, in one table that the menus, the command line, the
// batch and the benchmarks all read: names, menu and key, prompts with their
// limits, and the body that turns what the prompts read into the answer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/console.h"
#include "console/fault_places.h"
#include "ext80/ext80.h"

enum class Group : uint8_t { Trigonometry, Miscellaneous };

// How a prompt reads what is typed at it.
enum class Reading : uint8_t {
  Text,         // ReadLine: the text as typed, up to the prompt's limit, worked out later
  Number,       // ReadNumber: one number, a blank line passed over
  WholeNumber,  // ReadWholeNumber: the same for a 32-bit whole number
};

struct Prompt {
  std::string_view name;  // as the command line's messages name it: "X", "BASE"
  Reading reading;
  int limit;    // characters kept: 12 for the short texts, else the line editor's
  Place place;  // where a text that is no number ends the program with 106
};

// What the prompts read, before the body works on it.
struct Typed {
  std::array<ShortText, 2> texts;  // a Text prompt's
  std::array<Ext80, 2> numbers{};  // a Number prompt's
  int32_t whole = 0;               // the factorial's
};

// The answer: a value written as the 23-character field, or the prime
// test's verdict on its typed text.
enum class Verdict : uint8_t { Value, NoDecimals, Prime, NotPrime };
struct Answer {
  Ext80 value = 0;
  Verdict verdict = Verdict::Value;
};

// Where a body stands. The menu writes its label between the arguments and
// the computation, and the prime test's "[Processing]" before the trial
// divisions; a fault is then shown behind what is on the screen.
enum class Stage : uint8_t { Computing, Testing };
struct Function;
using Shown = void (*)(Stage, const Function&, const Typed&);

struct Function {
  std::string_view name, shortName;  // the command line's, in lower case
  Group group;
  uint8_t key;                // 'A' to 'F' in its menu
  std::string_view menuLine;  // "   A.  Sine"
  std::string_view label;     // the first prompt's text on the screen
  int count;                  // prompts
  std::array<Prompt, 2> prompts;
  // The menu's run: from the prompt at column 12 of line 16 to the answer,
  // which ends where the cursor is left.
  void (*run)(const Function&);
  // The answer from what the prompts read, each fault at its own place.
  Answer (*body)(const Function&, const Typed&, Shown shown);
};

extern const std::array<Function, 12> kFunctions;

// By the long or the short name, in any case; null for no function.
const Function* FindFunction(std::string_view name);
// The function a menu key opens (upper case), or null.
const Function* MenuFunction(Group group, uint8_t key);
