/*
 * Shows the grid on an ANSI terminal and reads keys as single bytes from standard input. Start
 * saves the terminal settings before changing them, and End puts them back after the last paint.
 * Between the two the grid is sent only when WaitKey repaints it, so output from a computation
 * appears at the next wait.
 */
#include "console/terminal_device.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"

namespace {

// A first, plain terminal: full repaint before every key wait.
class Terminal final : public ConsoleDevice {
 public:
  uint8_t Start() override {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios raw = saved_;
      raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);  // keys at once, no echo
      raw.c_iflag &= ~(IXON | ICRNL);            // Ctrl+S, Ctrl+Q and CR as keys
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
      // Stays false when input is no terminal, so End does not restore settings that were never
      // saved.
      raw_ = true;
    }
    return 0x07;
  }

  KeyEvent WaitKey(KeyWait) override {
    Paint();
    unsigned char byte;
    if (read(STDIN_FILENO, &byte, 1) != 1) {
      BreakPending = 1;
      return {0, 0};
    }
    // With ICRNL off Enter already sends CR; a line feed, as from piped text, must become the 13
    // that ends a line.
    if (byte == '\n') byte = 13;
    if (byte == 0x7F) byte = 8;
    return {byte, 0};
  }

  void DiscardKeys() override {}
  void Bell() override { Send("\a"); }
  void AfterWrite() override {}

  [[noreturn]] void End(int code, std::string_view message) override {
    Paint();
    Send(message);
    Send("\x1b[0m");
    if (raw_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    std::_Exit(code);
  }

 private:
  static void Send(std::string_view bytes) {
    if (!bytes.empty()) (void)!write(STDOUT_FILENO, bytes.data(), bytes.size());
  }

  void Paint() {
    // PC colours hold blue in bit 0 and red in bit 2, ANSI the reverse, so 1 maps to 4: attribute
    // 0x17 gives 37;44.
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string out = "\x1b[H";
    int last = -1;
    for (int line = 0; line < ScreenLines; ++line) {
      out += "\x1b[" + std::to_string(line + 1) + ";1H";
      for (const Cell& cell : Screen[line]) {
        if (cell.attribute != last) {
          last = cell.attribute;
          int fg = kAnsi[last & 7] + ((last & 8) ? 90 : 30);
          int bg = kAnsi[(last >> 4) & 7] + 40;
          out += "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + ((last & 0x80) ? ";5m" : "m");
        }
        out += cell.code >= 32 && cell.code < 127 ? static_cast<char>(cell.code) : '?';
      }
    }
    out += "\x1b[" + std::to_string(CursorLine) + ";" + std::to_string(CursorColumn) + "H";
    Send(out);
  }

  termios saved_{};
  bool raw_ = false;
};

}  // namespace

ConsoleDevice& TerminalDevice() {
  static Terminal terminal;
  return terminal;
}
