/*
 * Keeps an in-memory text screen and turns program output and key presses into changes to it.
 * Written text collects in the output buffer, and FlushOutput moves it onto the grid, shows the
 * device the result and lets a waiting break take effect. Input runs the other way: GetKey asks
 * the device for a key, CollectLine edits keys into one line, and ReadLine takes characters from
 * that line. Both paths share the one Console object, so ConsoleSetUp must run before a key is
 * read.
 */
#include "console/console.h"

#include <algorithm>

#include "console/runtime.h"

ConsoleState Console;

namespace {

constexpr int kOutputBufferSize = static_cast<int>(OutputBuffer{}.bytes.size());

}  // namespace

void SignalBreak() { Console.BreakPending.raised = 1; }
bool BreakSignalled() { return Console.BreakPending.raised != 0; }

// The size is cut to 255 before it is narrowed to a byte; narrowed first, a text of 300 would come
// out with length 44.
ShortText ShortText::From(std::string_view text) {
  ShortText t;
  t.length = static_cast<uint8_t>(std::min<size_t>(text.size(), t.chars.size()));
  std::copy_n(text.begin(), t.length, t.chars.begin());
  return t;
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

void ConsoleSetUp(ConsoleDevice& device) {
  static const ConsoleState kFresh{};
  // Replacing the whole state also drops a break raised earlier. It comes before Start, so one
  // raised while the device starts is kept.
  Console = kFresh;
  Console.device = &device;
  // The screen is not cleared nor the cursor moved: the grid starts as the
  // device's blank screen in the attribute found there.
  Console.StartupAttribute = device.Start() & 0x7F;
  Console.ScreenAttribute = Console.StartupAttribute;
  // A fresh grid already holds blanks in the default attribute, so it is refilled only when the
  // device reported another.
  if (Console.StartupAttribute != Cell{}.attribute) {
    for (auto& row : Console.Screen) row.fill(Cell{' ', Console.StartupAttribute});
  }
}

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------

namespace {

// Rare next to the plain characters, and kept out of their way.
[[gnu::noinline, gnu::cold]] void ScrollUp() {
  std::copy(Console.Screen.begin() + 1, Console.Screen.end(), Console.Screen.begin());
  Console.Screen.back().fill(Cell{' ', Console.ScreenAttribute});
}

void LineFeed() {
  if (Console.CursorLine < ScreenLines) {
    ++Console.CursorLine;
    return;
  }
  ScrollUp();
}

}  // namespace

void PutConsoleChar(uint8_t c) {
  switch (c) {
    case 7:
      if (Console.device) Console.device->Bell();
      return;
    case 8:
      if (Console.CursorColumn > 1) --Console.CursorColumn;
      return;
    case 13:
      Console.CursorColumn = 1;
      return;
    case 10:
      LineFeed();
      return;
    default:
      Console.Screen[Console.CursorLine - 1][Console.CursorColumn - 1] = Cell{c, Console.ScreenAttribute};
      if (++Console.CursorColumn > ScreenColumns) {
        Console.CursorColumn = 1;
        LineFeed();
      }
  }
}

void ClearScreen() {
  for (auto& row : Console.Screen) row.fill(Cell{' ', Console.ScreenAttribute});
  Console.CursorColumn = 1;
  Console.CursorLine = 1;
}

// A position outside the grid is ignored whole; neither coordinate is clamped.
void MoveCursor(uint8_t column, uint8_t line) {
  if (column < 1 || column > ScreenColumns || line < 1 || line > ScreenLines) return;
  Console.CursorColumn = column;
  Console.CursorLine = line;
}

void SetTextColor(uint8_t color) {
  uint8_t keep = Console.ScreenAttribute & 0x70;
  // Colours from 16 up mean blink plus the low four bits, and a lower colour clears blink. On
  // attribute 0x17, colour 20 gives 0x94 and colour 4 gives 0x14.
  Console.ScreenAttribute = color < 16 ? (keep | color) : (keep | 0x80 | (color & 0x0F));
}

void SetBackColor(uint8_t color) {
  Console.ScreenAttribute = static_cast<uint8_t>((Console.ScreenAttribute & 0x8F) | ((color & 7) << 4));
}

uint8_t UpperCaseChar(uint8_t c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

std::string GridLine(const ScreenGrid& grid, int line) {
  std::string text;
  for (const Cell& cell : grid[line - 1]) text += static_cast<char>(cell.code);
  // For a blank line the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// ---------------------------------------------------------------------------
// Text output
// ---------------------------------------------------------------------------

void FlushOutput(bool withBreak) {
  for (int i = 0; i < Console.Output.count;) {
    // A run of characters that fill cells and stay on the cursor's line goes
    // straight into them; the others, and the one that wraps, go one by one.
    auto& row = Console.Screen[Console.CursorLine - 1];
    int column = Console.CursorColumn;
    // Stops short of column 80, because filling that cell moves the cursor to another line and may
    // scroll. From column 79, "abc" puts "a" here, "b" through PutConsoleChar, which wraps, and
    // "c" on the next pass with the row looked up again.
    for (uint8_t c; i < Console.Output.count && column < ScreenColumns; ++i, ++column) {
      c = Console.Output.bytes[i];
      if (c == 7 || c == 8 || c == 10 || c == 13) break;
      row[column - 1] = Cell{c, Console.ScreenAttribute};
    }
    Console.CursorColumn = column;
    if (i < Console.Output.count) PutConsoleChar(Console.Output.bytes[i++]);
  }
  Console.Output.count = 0;
  if (!withBreak) return;
  if (Console.device) Console.device->AfterWrite(Console.View());
  HandlePendingBreak();
}

void WriteText(std::string_view text) {
  if (RunTime.PendingIoError != 0) return;
  while (!text.empty()) {
    size_t room = std::min(text.size(), static_cast<size_t>(kOutputBufferSize - Console.Output.count));
    std::copy_n(text.begin(), room, Console.Output.bytes.begin() + Console.Output.count);
    Console.Output.count += static_cast<int>(room);
    text.remove_prefix(room);
    if (Console.Output.count == kOutputBufferSize) FlushOutput();
  }
  // Runs even for an empty text, so the device is still shown the screen and a waiting break is
  // still handled.
  FlushOutput();
}

void WriteLine(std::string_view text) {
  if (RunTime.PendingIoError != 0) return;
  WriteText(text);
  WriteText("\r\n");
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

uint8_t GetKey(KeyWait why) {
  uint8_t result;
  if (Console.PendingScanCode != 0) {
    result = Console.PendingScanCode;
    Console.PendingScanCode = 0;
  } else {
    KeyEvent key = Console.device->WaitKey(why, Console.View());
    result = key.code;
    if (result == 0) {
      Console.PendingScanCode = key.scan;
      // A key with neither code is returned as 3, and no scan code is left for the next call.
      if (key.scan == 0) result = 3;  // Ctrl+Break
    }
  }
  // Checked after the wait, so a break raised during it takes effect before the key reaches the
  // caller.
  HandlePendingBreak();
  return result;
}

void HandlePendingBreak() {
  // The exchange reads and clears the flag in one step, so one break is not acted on twice.
  if (Console.BreakPending.raised.exchange(0) == 0) return;
  if (Console.device) Console.device->DiscardKeys();
  for (uint8_t c : {'^', 'C', '\r', '\n'}) PutConsoleChar(c);
  EndProgram(255);
}

// ---------------------------------------------------------------------------
// Line editor
// ---------------------------------------------------------------------------

namespace {

// What a key does in the line editor; any other code from 32 up is typed.
enum class Edit : uint8_t { None, DeleteOne, DeleteAll, RecallOne, RecallAll, Enter };

struct EditingKey {
  uint8_t code;
  Edit edit;
  const char* name;  // as the keyboard says it
};

constexpr EditingKey kEditingKeys[] = {
    {8, Edit::DeleteOne, "Backspace"}, {19, Edit::DeleteOne, "Ctrl+S"}, {27, Edit::DeleteAll, "Esc"},
    {1, Edit::DeleteAll, "Ctrl+A"},    {4, Edit::RecallOne, "Ctrl+D"},  {6, Edit::RecallAll, "Ctrl+F"},
    {13, Edit::Enter, "Enter"},
};

// The editing keys by code: all below 32.
constexpr auto kEditOfCode = [] {
  std::array<Edit, 32> edits{};
  for (const EditingKey& key : kEditingKeys) {
    // A throw reached during constant evaluation stops compilation, so a bad or repeated code in
    // the table never gets into a build.
    if (key.code >= edits.size() || edits[key.code] != Edit::None) throw "an editing key below 32, each once";
    edits[key.code] = key.edit;
  }
  return edits;
}();

}  // namespace

void CollectLine() {
  auto& buf = Console.KeyboardLine.bytes;
  int typed = 0;                               // the characters typed so far
  int recallLimit = Console.KeyboardLine.end;  // the previous line is the template to recall from
  auto deleteOne = [&] {
    if (typed == 0) return false;
    for (uint8_t c : {'\b', ' ', '\b'}) PutConsoleChar(c);
    // Only the count drops; the byte stays in the buffer, so a recall key can bring the character
    // back.
    --typed;
    return true;
  };
  auto recallOne = [&] {
    // Stops at the CR of the earlier line. After "abc" the limit is 5, counting CR and LF, yet
    // recall ends after three characters.
    if (typed >= recallLimit || buf[typed] < 32) return false;
    PutConsoleChar(buf[typed]);
    ++typed;
    return true;
  };
  for (;;) {
    Console.PendingScanCode = 0;  // a key without a character code is dropped whole
    uint8_t c = GetKey(KeyWait::Line);
    switch (c < kEditOfCode.size() ? kEditOfCode[c] : Edit::None) {
      case Edit::DeleteOne:
        deleteOne();
        break;
      case Edit::DeleteAll:
        while (deleteOne()) {
        }
        break;
      case Edit::RecallOne:
        recallOne();
        break;
      case Edit::RecallAll:
        while (recallOne()) {
        }
        break;
      case Edit::Enter:
        PutConsoleChar(13);
        PutConsoleChar(10);
        // Always fits: typed is at most 126 and the buffer holds 128 bytes.
        buf[typed] = 13;
        buf[typed + 1] = 10;
        Console.KeyboardLine.read = 0;
        Console.KeyboardLine.end = typed + 2;
        return;
      case Edit::None:
        if (c < 32 || typed == kLineEditorLimit) break;
        buf[typed++] = c;
        PutConsoleChar(c);
        // Typing past the end of the earlier line raises the limit, so these characters can also
        // be recalled after a deletion.
        recallLimit = std::max(recallLimit, typed);
    }
  }
}

uint8_t PeekInputChar() {
  if (Console.KeyboardLine.read == Console.KeyboardLine.end) CollectLine();
  return Console.KeyboardLine.bytes[Console.KeyboardLine.read];
}

void TakeInputChar() { ++Console.KeyboardLine.read; }

void FinishInputLine() {
  if (RunTime.PendingIoError != 0) return;
  for (;;) {
    uint8_t c = PeekInputChar();
    TakeInputChar();
    if (c == 13) break;
  }
  // Looks at the buffer directly, since PeekInputChar on a used-up line would wait for the user to
  // type another.
  if (Console.KeyboardLine.read < Console.KeyboardLine.end &&
      Console.KeyboardLine.bytes[Console.KeyboardLine.read] == 10)
    TakeInputChar();
}

// The CR is left for FinishInputLine, which also drops what did not fit: with maxLength 3, "hello"
// gives "hel" and "lo" is lost.
ShortText ReadLine(int maxLength) {
  ShortText text;
  if (RunTime.PendingIoError != 0) return text;
  while (text.length < maxLength) {
    uint8_t c = PeekInputChar();
    if (c == 13) break;
    text.chars[text.length++] = c;
    TakeInputChar();
  }
  FinishInputLine();
  return text;
}
