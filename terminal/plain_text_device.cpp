#include "terminal/plain_text_device.h"

#include "console/standard_streams.h"
#include "console/pc_characters.h"

uint8_t PlainTextDevice::Start() { return keys_.Start(); }

KeyEvent PlainTextDevice::WaitKey(KeyWait why, const ScreenView& screen) {
  // Only the answer's screen: a menu or a prompt is followed by another
  // screen before the user sees anything new.
  if (why == KeyWait::Answer) WriteAll(Stream::Output, PlainScreenText(screen.grid));
  return keys_.WaitKey(why, screen);
}

void PlainTextDevice::DiscardKeys() { keys_.DiscardKeys(); }

void PlainTextDevice::End(const ProgramEnd& end, const ScreenView& screen) {
  // A run-time error, Ctrl+Break or unreadable input leave their last screen.
  if (end.exitCode != 0) WriteAll(Stream::Output, PlainScreenText(screen.grid));
  WriteAll(Stream::Output, end.message);
  keys_.End({end.exitCode, {}}, screen);
}

void PlainTextDevice::GiveBack() { keys_.GiveBack(); }

std::string PlainScreenText(const ScreenGrid& grid) {
  std::string text;
  for (const auto& row : grid) {
    int end = ScreenColumns;
    while (end > 0 && (row[end - 1].code == ' ' || row[end - 1].code == 0)) --end;
    for (int column = 0; column < end; ++column) AppendCp437Glyph(text, row[column].code);
    text += '\n';
  }
  return text += '\n';
}
