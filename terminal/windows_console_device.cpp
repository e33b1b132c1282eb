// The Windows console: itself a grid of character-and-attribute cells whose
// key events carry the PC's codes, so the model maps onto it one to one.
// Input and output are decided apart, as on Unix: a console is drawn with
// WriteConsoleOutputW and read with ReadConsoleInputW; keys from a pipe or a
// file are decoded from bytes as on Unix, and where standard output is no
// console the plain-text device writes the screens (this one then writes
// nothing). Every end gives the console back as it was found.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "console/runtime.h"
#include "console/standard_streams.h"
#include "console/pc_characters.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_renderer.h"
#include "terminal/terminal_device.h"
#include "terminal/windows_keys.h"

namespace {

// Blink as the PC's CGA shows it: 16 frames of 60 Hz shown, 16 hidden.
constexpr ULONGLONG kBlinkPhaseMs = 267;
// During a computation the screen is shown at most this often, and only once
// the computation has run this long.
constexpr ULONGLONG kProgressIntervalMs = 40;
// Windows ends the process this long after the window closes at the latest;
// the program's own end usually comes well before.
constexpr DWORD kCloseGraceMs = 4000;

// ---------------------------------------------------------------------------
// The console as found, given back at every end
// ---------------------------------------------------------------------------

// Plain data: the control handler's thread and the crash filter read it too.
struct FoundConsole {
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  bool inputIsConsole = false, outputIsConsole = false;
  bool draws = true;  // standard output is this device's to draw on
  DWORD inputMode = 0, outputMode = 0;
  UINT inputCodePage = 0, outputCodePage = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
  volatile LONG taken = 0;
};
FoundConsole Found;

HANDLE WakeEvent = nullptr;   // the control handler wakes the key wait
HANDLE MainThread = nullptr;  // and cancels its read of a pipe
LPTOP_LEVEL_EXCEPTION_FILTER PreviousCrashFilter = nullptr;

// Modes, code pages, cursor size and visibility and colours as found. The
// cells stay as drawn. Once only, whoever comes first.
void GiveConsoleBack() {
  if (InterlockedExchange(&Found.taken, 0) == 0) return;
  if (Found.inputIsConsole) {
    SetConsoleMode(Found.in, Found.inputMode);
    SetConsoleCP(Found.inputCodePage);
  }
  if (Found.outputIsConsole) {
    SetConsoleMode(Found.out, Found.outputMode);
    SetConsoleOutputCP(Found.outputCodePage);
    SetConsoleCursorInfo(Found.out, &Found.cursor);
    SetConsoleTextAttribute(Found.out, Found.attributes);
  }
}

// Ctrl+Break and Ctrl+C stand for the PC's Ctrl+Break, as the interrupt key
// does on Unix; a closed window ends the program the same way. Runs on a
// thread of its own, so it only sets the flag and wakes the key wait.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  SignalBreak();
  SetEvent(WakeEvent);
  CancelSynchronousIo(MainThread);
  // Returning from a close lets Windows end the process: first the program's own end.
  if (event == CTRL_CLOSE_EVENT) Sleep(kCloseGraceMs);
  return TRUE;
}

// A crash: the console back, then whatever Windows would have done. The
// divide fault is the run-time's (through the C run time's filter, next in
// the chain): it ends the program the ordinary way, which gives the console
// back after the message.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_INT_DIVIDE_BY_ZERO) GiveConsoleBack();
  return PreviousCrashFilter ? PreviousCrashFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// ---------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------

class WindowsConsole final : public ConsoleDevice {
 public:
  uint8_t Start() override {
    Found.in = GetStdHandle(STD_INPUT_HANDLE);
    Found.out = GetStdHandle(STD_OUTPUT_HANDLE);
    Found.inputIsConsole = GetConsoleMode(Found.in, &Found.inputMode);
    // A console that is not drawn on is left as it is.
    Found.outputIsConsole = Found.draws && GetConsoleMode(Found.out, &Found.outputMode);
    WakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &MainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    // Without a console the attribute cannot be read: light grey on black.
    uint8_t startup = 0x07;
    if (Found.inputIsConsole) Found.inputCodePage = GetConsoleCP();
    if (Found.outputIsConsole) {
      Found.outputCodePage = GetConsoleOutputCP();
      GetConsoleCursorInfo(Found.out, &Found.cursor);
      CONSOLE_SCREEN_BUFFER_INFO info;
      if (GetConsoleScreenBufferInfo(Found.out, &info)) {
        Found.attributes = info.wAttributes;
        WORD under = 0;
        DWORD read = 0;
        if (ReadConsoleOutputAttribute(Found.out, &under, 1, info.dwCursorPosition, &read) && read == 1) {
          startup = static_cast<uint8_t>(under & 0x7F);
        }
      }
    }
    Found.taken = 1;
    PreviousCrashFilter = SetUnhandledExceptionFilter(OnCrash);
    SetConsoleCtrlHandler(OnControl, TRUE);
    // Ctrl+C is Ctrl+Break here even when the parent ignored it (as start /b
    // does), which its children inherit.
    SetConsoleCtrlHandler(nullptr, FALSE);
    if (Found.inputIsConsole) {
      // Every key as an event, no echo, no mouse; the system still turns
      // Ctrl+C into the control event; buffer size changes wake the wait.
      DWORD mode = Found.inputMode;
      mode &= ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
      mode |= ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
      SetConsoleMode(Found.in, mode);
    }
    if (Found.outputIsConsole) {
      // The cells go in by WriteConsoleOutputW, which no mode touches; the
      // end's message is teletype text, whose CR and LF must move the cursor.
      SetConsoleMode(Found.out, Found.outputMode | ENABLE_PROCESSED_OUTPUT);
      CONSOLE_CURSOR_INFO shown = Found.cursor;
      shown.bVisible = TRUE;
      SetConsoleCursorInfo(Found.out, &shown);
    }
    busySinceMs_ = GetTickCount64();
    return startup;
  }

  KeyEvent WaitKey(KeyWait why, const ScreenView& screen) override {
    bool shown = false;
    if (why == KeyWait::Answer) {
      Update(screen);
      shown = true;
    }
    KeyEvent key = NextKey(shown, screen);
    busySinceMs_ = GetTickCount64();
    return key;
  }

  void DiscardKeys() override {
    keys_.clear();
    bytes_.clear();
    if (Found.inputIsConsole) FlushConsoleInputBuffer(Found.in);
  }

  void Bell() override {
    if (Found.outputIsConsole) WriteAll(Stream::Output, "\a");
  }

  void AfterWrite(const ScreenView& screen) override {
    ULONGLONG now = GetTickCount64();
    // Blink is timed in the key wait alone: progress shows blinking cells.
    if (now - busySinceMs_ >= kProgressIntervalMs && now - lastUpdateMs_ >= kProgressIntervalMs) Update(screen, true);
  }

  void End(const ProgramEnd& end, const ScreenView& screen) override {
    // Nothing blinks once the program has ended: blinking cells stay shown.
    Update(screen, /*blinkShown=*/true);
    if (Found.outputIsConsole && !end.message.empty()) {
      // Written like PC teletype output, in the colours of the cell it starts on.
      Cell under = screen.grid[screen.line - 1][screen.column - 1];
      SetConsoleTextAttribute(Found.out, under.attribute & 0x7F);
      WriteAll(Stream::Output, end.message);
    }
    GiveBack();
  }

  void GiveBack() override {
    GiveConsoleBack();
    SetConsoleCtrlHandler(OnControl, FALSE);
    SetUnhandledExceptionFilter(PreviousCrashFilter);
  }

 private:
  // -------------------------------------------------------------------------
  // Output
  // -------------------------------------------------------------------------

  static bool BlinkHiddenNow() { return (GetTickCount64() / kBlinkPhaseMs) % 2 == 1; }

  // The rows of the grid that differ from what the console shows, one
  // WriteConsoleOutputW each, at the top left of the window; then the cursor.
  // The console shows bit 7 as a bright background: blinking cells are drawn
  // as their character or as a blank in their colours, by the blink phase.
  void Update(const ScreenView& screen, bool blinkShown = false) {
    if (!Found.outputIsConsole) return;
    lastUpdateMs_ = GetTickCount64();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(Found.out, &info)) return;
    const SMALL_RECT& window = info.srWindow;
    if (!shownValid_ || std::memcmp(&window, &shownWindow_, sizeof window) != 0) {
      shownValid_ = false;
      shownWindow_ = window;
    }
    int columns = std::min<int>(ScreenColumns, window.Right - window.Left + 1);
    int lines = std::min<int>(ScreenLines, window.Bottom - window.Top + 1);
    bool hide = !blinkShown && BlinkHiddenNow();
    hasBlink_ = false;
    for (int line = 0; line < ScreenLines; ++line) {
      CHAR_INFO row[ScreenColumns];
      for (int column = 0; column < ScreenColumns; ++column) {
        Cell cell = screen.grid[line][column];
        bool blinks = cell.attribute & 0x80;
        hasBlink_ |= blinks;
        row[column].Char.UnicodeChar = hide && blinks ? L' ' : static_cast<WCHAR>(Cp437ToUnicode(cell.code));
        row[column].Attributes = cell.attribute & 0x7F;
      }
      if (line >= lines || columns <= 0) continue;
      bool same = shownValid_;
      for (int column = 0; same && column < columns; ++column) {
        same = row[column].Char.UnicodeChar == shown_[line][column].Char.UnicodeChar &&
               row[column].Attributes == shown_[line][column].Attributes;
      }
      if (same) continue;
      SMALL_RECT region{window.Left, static_cast<SHORT>(window.Top + line),
                        static_cast<SHORT>(window.Left + columns - 1), static_cast<SHORT>(window.Top + line)};
      WriteConsoleOutputW(Found.out, row, COORD{static_cast<SHORT>(columns), 1}, COORD{0, 0}, &region);
      std::memcpy(shown_[line], row, sizeof row);
    }
    shownValid_ = true;
    // The cursor where the model has it, if the window shows that cell.
    if (screen.column <= columns && screen.line <= lines) {
      COORD cursor{static_cast<SHORT>(window.Left + screen.column - 1),
                   static_cast<SHORT>(window.Top + screen.line - 1)};
      if (cursor.X != info.dwCursorPosition.X || cursor.Y != info.dwCursorPosition.Y) {
        SetConsoleCursorPosition(Found.out, cursor);
      }
    }
  }

  // -------------------------------------------------------------------------
  // Input
  // -------------------------------------------------------------------------

  KeyEvent NextKey(bool shown, const ScreenView& screen) {
    for (;;) {
      if (BreakSignalled()) return {0, 0};
      DecodeBytes();
      if (!keys_.empty()) {
        KeyEvent key = keys_.front();
        keys_.pop_front();
        return key;
      }
      if (inputEnded_) {
        // The end of the input ends the program as Ctrl+Break does.
        SignalBreak();
        return {0, 0};
      }
      // About to wait: the user sees the screen first, unless a key is
      // already on its way.
      if (!shown) {
        if (ReadReadyInput(screen)) continue;
        Update(screen);
        shown = true;
      }
      if (Found.inputIsConsole) {
        WaitForConsole(screen);
      } else {
        ReadBytes();
      }
    }
  }

  // Waits for console input, waking for the blink phases while a blinking
  // cell is on the screen, and for nothing else in between.
  void WaitForConsole(const ScreenView& screen) {
    DWORD timeout = INFINITE;
    if (Found.outputIsConsole && hasBlink_) {
      ULONGLONG now = GetTickCount64();
      timeout = static_cast<DWORD>(kBlinkPhaseMs - now % kBlinkPhaseMs);
    }
    HANDLE handles[2] = {WakeEvent, Found.in};
    DWORD ready = WaitForMultipleObjects(2, handles, FALSE, timeout);
    if (ready == WAIT_OBJECT_0 + 1) {
      ReadConsoleEvents(screen);
    } else if (ready == WAIT_TIMEOUT) {
      Update(screen);
    } else if (ready == WAIT_FAILED) {
      EndForUnreadableInput();
    }
  }

  // Input that is there now, read without waiting. True if it gave keys.
  bool ReadReadyInput(const ScreenView& screen) {
    if (Found.inputIsConsole) {
      DWORD events = 0;
      if (!GetNumberOfConsoleInputEvents(Found.in, &events) || events == 0) return false;
      ReadConsoleEvents(screen);
    } else {
      DWORD available = 0;
      // A pipe tells what waits in it; a file is always ready.
      bool pipe = GetFileType(Found.in) == FILE_TYPE_PIPE;
      if (pipe && (!PeekNamedPipe(Found.in, nullptr, 0, nullptr, &available, nullptr) || available == 0)) {
        return false;
      }
      ReadBytes();
    }
    DecodeBytes();
    return !keys_.empty() || inputEnded_;
  }

  void ReadConsoleEvents(const ScreenView& screen) {
    INPUT_RECORD records[128];
    DWORD count = 0;
    if (!ReadConsoleInputW(Found.in, records, static_cast<DWORD>(std::size(records)), &count)) {
      EndForUnreadableInput();
    }
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        shownValid_ = false;
        Update(screen);
      }
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      PcKeyFromConsole pc =
          TranslateConsoleKey({event.bKeyDown != FALSE, event.wVirtualKeyCode,
                               static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState});
      if (pc.meaning == KeyMeaning::Break) SignalBreak();
      if (pc.meaning != KeyMeaning::Key) continue;
      // A held key repeats as the console repeats it.
      for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) keys_.push_back(pc.key);
    }
  }

  // Standard input that is no console: bytes, decoded as on Unix from a pipe.
  void ReadBytes() {
    char buffer[4096];
    DWORD n = 0;
    if (ReadFile(Found.in, buffer, sizeof buffer, &n, nullptr)) {
      if (n > 0) {
        bytes_.append(buffer, n);
      } else {
        inputEnded_ = true;  // the end of a file
      }
      return;
    }
    switch (GetLastError()) {
      case ERROR_OPERATION_ABORTED:  // the control handler broke the read off: Break is signalled
        return;
      case ERROR_BROKEN_PIPE:  // the end of a pipe: its writer has gone
      case ERROR_PIPE_NOT_CONNECTED:
      case ERROR_HANDLE_EOF:
        inputEnded_ = true;
        return;
      default:  // no input at all, or one that fails
        EndForUnreadableInput();
    }
  }

  void DecodeBytes() {
    while (!bytes_.empty()) {
      DecodedKey next = DecodeKey(decoder_, bytes_, inputEnded_);
      if (next.used == 0) break;
      bytes_.erase(0, next.used);
      if (next.hasKey) keys_.push_back(next.key);
    }
  }

  std::deque<KeyEvent> keys_;  // keys read, not yet taken
  std::string bytes_;          // bytes read, not yet keys
  KeyDecoder decoder_{.timed = false};
  bool inputEnded_ = false;
  CHAR_INFO shown_[ScreenLines][ScreenColumns]{};  // what the console shows, as far as known
  SMALL_RECT shownWindow_{};
  bool shownValid_ = false;
  bool hasBlink_ = false;
  ULONGLONG busySinceMs_ = 0;  // when the program last stopped waiting for a key
  ULONGLONG lastUpdateMs_ = 0;
};

}  // namespace

ConsoleDevice& TerminalDevice(bool drawsScreen) {
  static WindowsConsole console;
  Found.draws = drawsScreen;
  return console;
}

bool OutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}
