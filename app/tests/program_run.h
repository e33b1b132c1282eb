// Runs the whole program in-process on a scripted device.
#pragma once

#include <string>
#include <vector>

#include "app/menus.h"
#include "console/console.h"
#include "console/testing/scripted_device.h"

struct ProgramRun {
  ScriptedDevice device;
  int exitCode = -2;

  explicit ProgramRun(std::vector<KeyEvent> keys) : device(std::move(keys)) {
    exitCode = RunOnDevice(device, [this] { RunProgram(device); });
  }

  // The screen as it stood at the n-th key-wait prompt (from 0).
  const ScreenGrid& Answer(size_t n = 0) const { return device.AnswerWait(n).screen; }
  std::string AnswerLine(int line, size_t n = 0) const { return GridLine(Answer(n), line); }
  static std::string Line(int line) { return GridLine(Console.Screen, line); }
  // The run-time error message without its place: "Runtime error 207".
  std::string Error() const { return device.output.substr(0, 17); }
};
