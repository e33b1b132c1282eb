/*
 * Plays the console's device from memory: WaitKey feeds keys from the script and records each
 * wait, while End copies the outcome into the device's fields and throws ProgramEnded. RunOnDevice
 * sets up the run time and console, runs the body and catches that exception, so a test goes on
 * after the program has ended.
 */
#include "console/testing/scripted_device.h"

#include <stdexcept>

#include "console/runtime.h"

KeyEvent ScriptedDevice::WaitKey(KeyWait why, const ScreenView& screen) {
  waits.push_back({why, screen.column, screen.line, screen.grid});
  // A Break, or the end of the script, arrives as Ctrl+Break does.
  if (nextKey == breakBeforeKey || nextKey >= keys.size()) {
    // nextKey doesn't advance here, so a mark left set would break again at the same key.
    breakBeforeKey = kNever;
    SignalBreak();
    return {0, 0};
  }
  return keys[nextKey++];
}

const ScriptedDevice::Wait& ScriptedDevice::AnswerWait(size_t n) const {
  // n drops only at Answer waits: with waits of another kind, Answer, Answer, n = 1 gives the
  // third.
  for (const Wait& wait : waits) {
    if (wait.why == KeyWait::Answer && n-- == 0) return wait;
  }
  throw std::out_of_range("no such key-wait prompt");
}

void ScriptedDevice::AfterWrite(const ScreenView&) {
  // Equality, not >=, so the break is signalled at one write only.
  if (++writes == breakAfterWrites) SignalBreak();
}

void ScriptedDevice::End(const ProgramEnd& end, const ScreenView& screen) {
  ended = true;
  givenBack = true;
  exitCode = end.exitCode;
  endColumn = screen.column;
  endLine = screen.line;
  output += end.message;
  ClearFaultFlags();
  // The device may be a local of the caller, as in RunToEnd, so the console must not keep pointing
  // at it.
  Console.device = nullptr;
  throw ProgramEnded{end.exitCode};
}

std::vector<KeyEvent> Keys(std::string_view text) {
  std::vector<KeyEvent> keys;
  for (char c : text) keys.push_back({static_cast<uint8_t>(c), 0});
  return keys;
}

std::vector<KeyEvent> Script(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

int RunOnDevice(ScriptedDevice& device, const std::function<void()>& body) {
  RunTimeStartUp();
  FloatingPointSetUp();
  ConsoleSetUp(device);
  try {
    body();
  } catch (const ProgramEnded& end) {
    return end.exitCode;
  }
  // A body that returns never went through End, so the device is detached here.
  Console.device = nullptr;
  return -1;
}

Ended RunToEnd(const std::function<void()>& body) {
  ScriptedDevice device;
  int code = RunOnDevice(device, body);
  return {code, device.output, device.endColumn, device.endLine};
}
