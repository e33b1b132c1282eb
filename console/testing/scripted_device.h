// A device for tests and fuzz targets: keys from a script, the screen as the
// console shows it, and the end of the program unwound back to the test as
// ProgramEnded.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/device.h"

struct ProgramEnded {
  int exitCode;
};

class ScriptedDevice : public ConsoleDevice {
 public:
  static constexpr size_t kNever = static_cast<size_t>(-1);

  explicit ScriptedDevice(std::vector<KeyEvent> script = {}) : keys(std::move(script)) {}

  // The script.
  std::vector<KeyEvent> keys;
  size_t breakBeforeKey = kNever;    // Ctrl+Break instead of keys[breakBeforeKey]
  size_t breakAfterWrites = kNever;  // Ctrl+Break during the write that ends this many
  uint8_t startupAttribute = 0x07;

  // What the test observes.
  size_t nextKey = 0;
  size_t writes = 0;
  int bells = 0;
  bool ended = false;
  bool givenBack = false;
  int exitCode = -1;
  std::string output;              // what went to standard output
  int endColumn = 0, endLine = 0;  // the cursor when the message was written
  struct Wait {
    KeyWait why;
    int column, line;   // the cursor while waiting
    ScreenGrid screen;  // the grid while waiting
  };
  std::vector<Wait> waits;
  // The n-th wait (from 0) at the key-wait prompt.
  const Wait& AnswerWait(size_t n) const;

  uint8_t Start() override { return startupAttribute; }
  KeyEvent WaitKey(KeyWait why, const ScreenView& screen) override;
  void DiscardKeys() override { nextKey = keys.size(); }
  void Bell() override { ++bells; }
  void AfterWrite(const ScreenView& screen) override;
  [[noreturn]] void End(const ProgramEnd& end, const ScreenView& screen) override;
  void GiveBack() override { givenBack = true; }
};

// Each byte of `text` as a key with that character code ("\r" is Enter).
std::vector<KeyEvent> Keys(std::string_view text);
// A key without a character code: 0 and the PC scan code.
inline KeyEvent ScanKey(uint8_t scan) { return {0, scan}; }
// Joins scripts: Script(Keys("aa"), {ScanKey(0x41)}, Keys("1\r")).
std::vector<KeyEvent> Script(std::initializer_list<std::vector<KeyEvent>> parts);

// Starts the run time and the console on `device` and runs `body` until the
// program ends; returns the exit code (-1 if `body` returned).
int RunOnDevice(ScriptedDevice& device, const std::function<void()>& body);

// How a run of `body` on a device without keys ended.
struct Ended {
  int code;            // the exit code; -1 when the body returned
  std::string output;  // the run-time error message, if any
  int column, line;    // the cursor when the message was written
};
Ended RunToEnd(const std::function<void()>& body);
