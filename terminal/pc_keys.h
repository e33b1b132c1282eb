// The PC keys without a character code that the devices can name, and the
// scan codes the PC keyboard gives them plain and with Shift, Ctrl or Alt.
// Shared by the terminal's key decoder and the Windows console's key table.
#pragma once

#include <cstdint>

enum PcKey : uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kPcKeyCount
};

// 0 = the PC keyboard delivers nothing for that combination, and the key is
// swallowed.
struct PcScanCodes {
  uint8_t plain, shift, ctrl, alt;
};
inline constexpr PcScanCodes kPcScan[kPcKeyCount] = {
    {0x48, 0x48, 0x8D, 0},    {0x50, 0x50, 0x91, 0},    {0x4D, 0x4D, 0x74, 0},    {0x4B, 0x4B, 0x73, 0},
    {0x47, 0x47, 0x77, 0},    {0x4F, 0x4F, 0x75, 0},    {0x49, 0x49, 0x84, 0},    {0x51, 0x51, 0x76, 0},
    {0x52, 0x52, 0, 0},       {0x53, 0x53, 0, 0},       {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71},
    {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

// Alt takes precedence over Ctrl, Ctrl over Shift, as on the PC keyboard.
constexpr uint8_t PcScanCode(PcKey key, bool shift, bool ctrl, bool alt) {
  const PcScanCodes& s = kPcScan[key];
  return alt ? s.alt : ctrl ? s.ctrl : shift ? s.shift : s.plain;
}

// The scan code of Alt with a letter, a digit, "-" or "="; 0 for any other
// character. Letters by the PC's key rows, in either case.
constexpr uint8_t PcAltScanCode(char c) {
  constexpr struct {
    const char* keys;
    uint8_t firstScan;
  } kRows[] = {
      {"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}, {"1234567890", 0x78}, {"-=", 0x82},
  };
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& row : kRows) {
    for (int i = 0; row.keys[i] != 0; ++i) {
      if (row.keys[i] == c) return static_cast<uint8_t>(row.firstScan + i);
    }
  }
  return 0;
}

// Shift+Tab on the PC: no character code, scan code 0Fh.
inline constexpr uint8_t kPcShiftTabScan = 0x0F;
