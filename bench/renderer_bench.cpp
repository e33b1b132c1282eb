// The terminal renderer against a naive full repaint: bytes sent (counter
// "bytes") and time, for the first main menu, a redraw of the same menu, and
// a whole session with one function run.
#include <benchmark/benchmark.h>

#include <string>

#include "app/menus.h"
#include "console/console.h"
#include "console/pc_characters.h"
#include "terminal/screen_renderer.h"
#include "console/testing/scripted_device.h"

namespace {

// Every cell, an absolute move per line and an attribute change wherever the
// attribute changes: what a device without a shadow sends.
std::string NaiveRepaint(const ScreenGrid& grid, int cursorColumn, int cursorLine) {
  std::string out;
  int last = -1;
  for (int line = 0; line < ScreenLines; ++line) {
    out += "\x1b[" + std::to_string(line + 1) + ";1H";
    for (const Cell& cell : grid[line]) {
      if (cell.attribute != last) {
        out += AttributeSequence(-1, cell.attribute, ColorMode::Palette);
        last = cell.attribute;
      }
      AppendCp437Glyph(out, cell.code);
    }
  }
  out += "\x1b[" + std::to_string(cursorLine) + ";" + std::to_string(cursorColumn) + "H";
  return out;
}

// Shows the grid at every key wait (no wait skipped) and at the end.
struct RenderingDevice : ScriptedDevice {
  using ScriptedDevice::ScriptedDevice;
  bool naive = false;
  TerminalShadow shadow;
  size_t bytes = 0;

  void Show(const ScreenView& screen) {
    bytes += naive ? NaiveRepaint(screen.grid, screen.column, screen.line).size()
                   : RenderUpdate(shadow, screen.grid, screen.column, screen.line, ColorMode::Palette).size();
  }
  KeyEvent WaitKey(KeyWait why, const ScreenView& screen) override {
    Show(screen);
    return ScriptedDevice::WaitKey(why, screen);
  }
  [[noreturn]] void End(const ProgramEnd& end, const ScreenView& screen) override {
    Show(screen);
    ScriptedDevice::End(end, screen);
  }
};

struct Shot {
  ScreenGrid grid;
  int column, line;
};

// The screen at the main menu's first key wait.
Shot MainMenuShot() {
  ScriptedDevice device;
  RunOnDevice(device, MainMenu);
  const auto& wait = device.waits.at(0);
  return {wait.screen, wait.column, wait.line};
}

void BM_MainMenuFirstDraw(benchmark::State& state) {
  Shot menu = MainMenuShot();
  size_t bytes = 0;
  for (auto _ : state) {
    TerminalShadow shadow;
    std::string out = RenderUpdate(shadow, menu.grid, menu.column, menu.line, ColorMode::Palette);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MainMenuFirstDraw);

void BM_MainMenuRedraw(benchmark::State& state) {
  Shot menu = MainMenuShot();
  TerminalShadow shadow;
  RenderUpdate(shadow, menu.grid, menu.column, menu.line, ColorMode::Palette);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = RenderUpdate(shadow, menu.grid, menu.column, menu.line, ColorMode::Palette);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MainMenuRedraw);

// The same for the first draw and every redraw.
void BM_MainMenuNaiveRepaint(benchmark::State& state) {
  Shot menu = MainMenuShot();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = NaiveRepaint(menu.grid, menu.column, menu.line);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MainMenuNaiveRepaint);

// Main menu, trigonometry menu, the sine of 0.5, its answer, the menu again,
// back to the main menu and Quit: all that is sent over the session.
void FunctionRun(benchmark::State& state, bool naive) {
  size_t bytes = 0;
  for (auto _ : state) {
    RenderingDevice device(Keys("aa0.5\r rq"));
    device.naive = naive;
    RunOnDevice(device, MainMenu);
    bytes = device.bytes;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
void BM_FunctionRun(benchmark::State& state) { FunctionRun(state, false); }
void BM_FunctionRunNaiveRepaint(benchmark::State& state) { FunctionRun(state, true); }
BENCHMARK(BM_FunctionRun);
BENCHMARK(BM_FunctionRunNaiveRepaint);

}  // namespace
