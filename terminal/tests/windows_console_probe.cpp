// For the end-to-end test of numerava.exe: runs a program on this console and
// writes the console's settings before and after it, one line each, so that
// the test can see every one given back. Settings unlike any default are set
// first, so that "as found" is not met by chance.
//
// Usage: windows_console_probe OUT_FILE PROGRAM
// Exits with the program's exit code.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Settings(HANDLE in, HANDLE out) {
  DWORD inputMode = 0, outputMode = 0;
  GetConsoleMode(in, &inputMode);
  GetConsoleMode(out, &outputMode);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(out, &cursor);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out, &info);
  char line[160];
  std::snprintf(line, sizeof line, "input mode %lx, output mode %lx, code pages %u %u, cursor %lu %d, colours %x\n",
                inputMode, outputMode, GetConsoleCP(), GetConsoleOutputCP(), cursor.dwSize, cursor.bVisible,
                info.wAttributes);
  return line;
}

// Ctrl+C and Ctrl+Break reach every process on the console: they are the
// program's, not the probe's. (A handler, unlike ignoring them outright, is
// not inherited.)
BOOL WINAPI StayOnControl(DWORD) { return TRUE; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetConsoleCtrlHandler(StayOnControl, TRUE);
  SetConsoleTextAttribute(out, 0x1E);
  CONSOLE_CURSOR_INFO cursor{57, FALSE};
  SetConsoleCursorInfo(out, &cursor);
  SetConsoleOutputCP(850);
  SetConsoleCP(850);
  std::string text = Settings(in, out);

  std::wstring command = std::wstring(L"\"") + argv[2] + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  DWORD code = 254;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    WaitForSingleObject(started.hProcess, INFINITE);
    GetExitCodeProcess(started.hProcess, &code);
  }
  text += Settings(in, out);
  if (FILE* file = _wfopen(argv[1], L"wb")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
  return static_cast<int>(code);
}
