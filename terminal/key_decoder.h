// Terminal input bytes as PC key events: printable text, control keys, UTF-8
// characters in the PC character set, and the escape sequences that xterm,
// VT220, rxvt and the Linux console send for function, cursor and editing
// keys (with Shift, Ctrl and Alt), as character code 0 and the PC scan code.
// What the terminal sends of its own accord (replies to queries, OSC strings,
// mouse reports) is swallowed whole, never typed.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/device.h"

struct KeyDecoder {
  // Bytes from a terminal, where Esc and a key arriving together are one
  // Alt+key. Bytes from a pipe or a file have no timing: there an Esc is a
  // key of its own unless a sequence ("[" or "O") follows.
  bool timed = true;
  // The last byte was CR: an LF right after it is the same Enter.
  bool afterCr = false;
  // The Linux console sends ESC Tab for Shift+Tab (its terminfo kcbt); on
  // other terminals that is Esc, then Tab.
  bool escTabIsShiftTab = false;
  // The Esc at the front came on its own, longer ago than a key pressed with
  // Alt takes: a byte after it is a key of its own, unless it continues a
  // sequence ("[" or "O") that a slow link split. Cleared by the next key.
  bool escStoodAlone = false;
};

struct DecodedKey {
  size_t used = 0;      // bytes taken; 0: too few to tell yet
  bool hasKey = false;  // false: the bytes were swallowed (unknown or dropped)
  KeyEvent key;
};

// The first key of `bytes`. `complete`: nothing more follows soon (the Esc
// wait ran out, or the input ended), so a prefix of a sequence is decided
// now. With `complete` set and `bytes` not empty, `used` is never 0.
DecodedKey DecodeKey(KeyDecoder& decoder, std::string_view bytes, bool complete);

// Every key of `bytes`, taken as the whole of the input.
std::vector<KeyEvent> DecodeKeys(KeyDecoder& decoder, std::string_view bytes);
