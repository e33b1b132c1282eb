// The screen as plain text, for standard output that is no terminal: a pipe
// or a file. No control sequence at all: the screen goes out as its 25 lines,
// each without trailing blanks and in UTF-8, then an empty line, at every
// key-wait prompt; at the end, the last screen before the message, except
// after a normal end, which leaves nothing. Keys come from another device,
// which writes nothing itself.
#pragma once

#include <string>

#include "console/device.h"

class PlainTextDevice final : public ConsoleDevice {
 public:
  explicit PlainTextDevice(ConsoleDevice& keys) : keys_(keys) {}

  uint8_t Start() override;
  KeyEvent WaitKey(KeyWait why, const ScreenView& screen) override;
  void DiscardKeys() override;
  void Bell() override {}
  void AfterWrite(const ScreenView&) override {}
  void End(const ProgramEnd& end, const ScreenView& screen) override;
  void GiveBack() override;

 private:
  ConsoleDevice& keys_;
};

// The grid as plain text: the 25 lines, each without its trailing blanks, the
// PC characters as UTF-8, then one empty line.
std::string PlainScreenText(const ScreenGrid& grid);
