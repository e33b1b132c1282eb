// The answer modes and the menu side by side: a piece of work done by
// AnswerOf, and the same texts typed at the menu, in the same form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/answers.h"
#include "app/functions.h"
#include "app/tests/program_run.h"
#include "terminal/key_decoder.h"

namespace {

struct Result {
  Outcome outcome;
  int status;
  std::string text;
};

// `setUp`: afresh, as a process starts; else after whatever ran before.
inline Result Answer(std::string_view function, const std::vector<std::string>& texts, bool setUp = true) {
  if (setUp) AnswerSetUp();
  GivenWork work;
  work.function = GivenTextOf(function);
  work.count = texts.size();
  for (size_t i = 0; i < texts.size() && i < 2; ++i) work.texts[i] = GivenTextOf(texts[i]);
  std::string text;
  Answered answer = AnswerOf(work, text);
  return {answer.outcome, answer.status, text};
}

// The menu keys that open each function, from the table of functions.
inline std::string MenuKeys(std::string_view function) {
  const Function* f = FindFunction(function);
  if (f == nullptr) return "";
  char group = f->group == Group::Trigonometry ? 'a' : 'b';
  return {group, static_cast<char>(f->key - 'A' + 'a')};
}

inline std::string After(const std::string& line, std::string_view label) {
  size_t at = line.find(label);
  return at == std::string::npos ? "(no " + std::string(label) + ")" : line.substr(at + label.size(), 23);
}

// What the menu shows for the same typed texts: the answer as this mode
// writes it, or the run-time error's message without its line end.
inline Result Menu(std::string_view function, const std::vector<std::string>& texts) {
  std::vector<KeyEvent> keys = Keys(MenuKeys(function));
  for (const std::string& text : texts) {
    KeyDecoder decoder{false};
    for (KeyEvent key : DecodeKeys(decoder, text)) keys.push_back(key);
    keys.push_back({13, 0});
  }
  ProgramRun run(keys);
  if (run.exitCode != 255) {
    std::string message = run.device.output;
    if (message.ends_with("\r\n")) message.resize(message.size() - 2);
    return {Outcome::RunTimeError, run.exitCode, message};
  }
  std::string line16 = run.AnswerLine(16), line19 = run.AnswerLine(19);
  std::string text = function == "prime"            ? line19.substr(22)
                     : function == "factorial"      ? After(line19, "!=")
                     : MenuKeys(function)[0] == 'a' ? After(line16, ")=")
                                                    : After(line19, "Answer=");
  return {Outcome::Answer, 0, text};
}

}  // namespace
