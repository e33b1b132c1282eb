#include "terminal/web_device.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/pc_characters.h"
#include "terminal/plain_text_device.h"
#include "terminal/windows_keys.h"

// ---------------------------------------------------------------------------
// The page's side, reached through the `page` object the page hands the module
// ---------------------------------------------------------------------------

// A key crosses as one number: the character code, the scan code times 256.
constexpr int kNoKey = -2;
constexpr int kBreakKey = -1;

// clang-format off
EM_JS(void, PageShow, (const void* cells, int column, int line, const char* text, int wait), {
  Module["page"]["show"](cells, column, line, UTF8ToString(text), wait);
});
EM_JS(int, PageTakeKey, (), { return Module["page"]["takeKey"](); });
EM_ASYNC_JS(int, PageWaitKey, (), { return await Module["page"]["waitKey"](); });
EM_JS(void, PageDiscardKeys, (), { Module["page"]["discardKeys"](); });
EM_JS(int, PageTakeBreak, (), { return Module["page"]["takeBreak"]() ? 1 : 0; });
EM_JS(void, PageBell, (), { Module["page"]["bell"](); });
EM_ASYNC_JS(void, PageYield, (), { await Module["page"]["yield"](); });
EM_JS(void, PageEnded, (int code, const char* message), {
  Module["page"]["ended"](code, message ? UTF8ToString(message) : null);
});
EM_ASYNC_JS(void, PageWaitRestart, (), { await Module["page"]["waitRestart"](); });
// clang-format on

namespace {

// During a computation the page is shown, and given the chance to take its
// events, at most this often, once the computation has run this long.
constexpr double kProgressIntervalMs = 40;

// The end of one run of the program, unwound back to RunInPage.
struct PageEnd {};

// The grid as the page draws it: each cell's glyph (every one of code page
// 437 is in the Basic Multilingual Plane) and attribute.
struct PageCell {
  uint16_t glyph;
  uint16_t attribute;
};
PageCell Cells[ScreenLines][ScreenColumns];

// The message of an end, written as PC teletype output at the cursor in the
// colours of the cell it starts on, as a terminal shows it under the screen
// left.
ScreenGrid WithMessage(ScreenGrid grid, std::string_view message, int& column, int& line) {
  uint8_t attribute = grid[line - 1][column - 1].attribute & 0x7F;
  auto lineFeed = [&] {
    if (line < ScreenLines) {
      ++line;
      return;
    }
    std::copy(grid.begin() + 1, grid.end(), grid.begin());
    grid.back().fill(Cell{' ', attribute});
  };
  for (char c : message) {
    if (c == '\r') {
      column = 1;
    } else if (c == '\n') {
      lineFeed();
    } else {
      grid[line - 1][column - 1] = Cell{static_cast<uint8_t>(c), attribute};
      if (++column > ScreenColumns) {
        column = 1;
        lineFeed();
      }
    }
  }
  return grid;
}

// What the program waits for on a screen it shows, as the page hears it:
// kNoWait for a screen shown during work or at an end.
constexpr int kNoWait = -1;
int WaitNumber(KeyWait why) {
  switch (why) {
    case KeyWait::Menu:
      return 0;
    case KeyWait::Line:
      return 1;
    case KeyWait::Answer:
      return 2;
  }
  return kNoWait;
}

void Show(const ScreenGrid& grid, int column, int line, int wait) {
  for (int l = 0; l < ScreenLines; ++l) {
    for (int c = 0; c < ScreenColumns; ++c) {
      Cells[l][c] = {static_cast<uint16_t>(Cp437ToUnicode(grid[l][c].code)), grid[l][c].attribute};
    }
  }
  std::string text = PlainScreenText(grid);
  PageShow(Cells, column, line, text.c_str(), wait);
}

KeyEvent AsKey(int key) {
  if (key == kBreakKey) {
    SignalBreak();
    return {0, 0};
  }
  return {static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8)};
}

class WebPage final : public ConsoleDevice {
 public:
  uint8_t Start() override {
    busySinceMs_ = emscripten_get_now();
    return 0x07;  // a page starts as a PC screen does: light grey on black
  }

  KeyEvent WaitKey(KeyWait why, const ScreenView& screen) override {
    // The answer is always shown; any other screen only when no key is there
    // to change it at once.
    if (why == KeyWait::Answer) Show(screen.grid, screen.column, screen.line, WaitNumber(why));
    int key = PageTakeKey();
    if (key == kNoKey) {
      if (why != KeyWait::Answer) Show(screen.grid, screen.column, screen.line, WaitNumber(why));
      key = PageWaitKey();
    }
    busySinceMs_ = lastShownMs_ = emscripten_get_now();
    return AsKey(key);
  }

  void DiscardKeys() override { PageDiscardKeys(); }

  void Bell() override { PageBell(); }

  void AfterWrite(const ScreenView& screen) override {
    if (PageTakeBreak()) SignalBreak();
    double now = emscripten_get_now();
    if (now - busySinceMs_ < kProgressIntervalMs || now - lastShownMs_ < kProgressIntervalMs) return;
    Show(screen.grid, screen.column, screen.line, kNoWait);
    PageYield();
    lastShownMs_ = emscripten_get_now();
    if (PageTakeBreak()) SignalBreak();
  }

  // The page stays: the end unwinds to RunInPage, which waits for the key
  // that starts the program again.
  [[noreturn]] void End(const ProgramEnd& end, const ScreenView& screen) override {
    int column = screen.column, line = screen.line;
    Show(WithMessage(screen.grid, end.message, column, line), column, line, kNoWait);
    std::string firstLine(end.message.substr(0, end.message.find_first_of("\r\n")));
    PageEnded(end.exitCode, end.message.empty() ? nullptr : firstLine.c_str());
    throw PageEnd{};
  }

  void GiveBack() override {}

 private:
  double busySinceMs_ = 0;  // when the program last stopped waiting for a key
  double lastShownMs_ = 0;
};

}  // namespace

void RunInPage(void (*program)(ConsoleDevice&)) {
  static WebPage page;
  for (;;) {
    try {
      program(page);
    } catch (const PageEnd&) {
    }
    PageWaitRestart();
  }
}

// The page's key events as PC keys, by the Windows console's table: the page
// names each key by the virtual key Windows gives it. kNoKey for none.
extern "C" EMSCRIPTEN_KEEPALIVE int numerava_pc_key(int virtualKey, int character, int state) {
  PcKeyFromConsole pc = TranslateConsoleKey(
      {true, static_cast<uint16_t>(virtualKey), static_cast<char16_t>(character), static_cast<uint32_t>(state)});
  switch (pc.meaning) {
    case KeyMeaning::Break:
      return kBreakKey;
    case KeyMeaning::Key:
      return pc.key.code | pc.key.scan << 8;
    case KeyMeaning::None:
      break;
  }
  return kNoKey;
}
