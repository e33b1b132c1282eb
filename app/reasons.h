// Why a run-time error came, in words, from the one table of places: "the
// logarithm of a number not above zero", or with the texts typed at the
// function's prompts "the logarithm of 0". The command line writes it after
// the message ("numerava: ln: the logarithm of 0"); the C library, the
// Python module and the page give it to their callers.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/answers.h"
#include "console/fault_places.h"

// The reason for run-time error `number` at `place`, without the function's
// name. With `texts` (the texts given for the prompts of `function`, by any
// of its names) the words name what was typed where that makes them
// specific: a number's prompt by the word it reads, 106 by the whole text.
// Empty when the place has no such error.
std::string ReasonFor(std::string_view function, int number, ErrorPlace place,
                      std::span<const std::string_view> texts = {});

// A refusal as the command line and the C library word it: the batch's
// reason (answer.text), but for a text longer than its prompt keeps, which
// is quoted and, when it is a number, given the fitted text of the same
// value to try instead: "sine: '3.14159265358979' is longer than the 12
// characters the prompt keeps; try 3.1415926536".
std::string RefusalFor(const GivenWork& work, const Answered& answer);

// The reason in words for an answered run-time error of the work, with its
// texts as given ("the logarithm of 0"); empty for an unknown function.
std::string ReasonFor(const GivenWork& work, const Answered& answer);

// A place as its message writes it, "0005:0039" (hexadecimal digits of
// either case); false for text of another form.
bool PlaceFromText(std::string_view text, ErrorPlace& place);
