/*
 * Plays a script of keys to the console model and brings the program's end back to the caller as
 * an exception. RunOnDevice starts run time, floating point and console before the body; each wait
 * then records the cursor and grid, and End throws ProgramEnded, caught there for its exit code.
 * Both endings null ActiveDevice, since the device may be destroyed next.
 */
#include "console/scripted_device.h"

#include <stdexcept>

#include "console/runtime.h"

KeyEvent ScriptedDevice::WaitKey(KeyWait why) {
  waits.push_back({why, CursorColumn, CursorLine, Screen});
  // A Break, or the end of the script, arrives as Ctrl+Break does.
  if (nextKey == breakBeforeKey || nextKey >= keys.size()) {
    // Disarmed, so this Break comes once; an exhausted script gives one at each further wait.
    breakBeforeKey = kNever;
    BreakPending = 1;
    return {0, 0};
  }
  return keys[nextKey++];
}

const ScriptedDevice::Wait& ScriptedDevice::AnswerWait(size_t n) const {
  // n drops only at Answer waits, because && skips the decrement for the others.
  for (const Wait& wait : waits) {
    if (wait.why == KeyWait::Answer && n-- == 0) return wait;
  }
  throw std::out_of_range("no such key-wait prompt");
}

void ScriptedDevice::AfterWrite() {
  if (++writes == breakAfterWrites) BreakPending = 1;
}

void ScriptedDevice::End(int code, std::string_view message) {
  ended = true;
  exitCode = code;
  endColumn = CursorColumn;
  endLine = CursorLine;
  output += message;
  ClearFaultFlags();
  ActiveDevice = nullptr;
  throw ProgramEnded{code};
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
  ActiveDevice = nullptr;
  return -1;
}

Ended RunToEnd(const std::function<void()>& body) {
  ScriptedDevice device;
  int code = RunOnDevice(device, body);
  return {code, device.output, device.endColumn, device.endLine};
}
