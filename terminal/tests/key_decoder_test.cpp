#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// K is a key with a character code, S one known by its scan code alone, marked by code 0. That is
// why the NUL byte of Ctrl+@ is expected as S(0x03): a code of 0 with no scan code would name no
// key.
KeyEvent K(uint8_t code) { return {code, 0}; }
KeyEvent S(uint8_t scan) { return {0, scan}; }

struct Case {
  const char* what;
  std::string bytes;
  std::vector<KeyEvent> keys;
};

std::string Show(const std::vector<KeyEvent>& keys) {
  std::string text;
  char one[16];
  for (KeyEvent k : keys) {
    // One event takes eight characters, as "{0D,00} " for Enter, so 16 bytes leave room for the
    // terminating zero.
    std::snprintf(one, sizeof one, "{%02X,%02X} ", k.code, k.scan);
    text += one;
  }
  return text;
}

void CheckAll(const std::vector<Case>& cases, bool timed) {
  for (const Case& c : cases) {
    // Each case gets a new decoder, because a decoder carries state from one call to the next:
    // after a case that ends in CR, a leading LF in the next one would be swallowed.
    KeyDecoder whole{timed};
    EXPECT_EQ(Show(DecodeKeys(whole, c.bytes)), Show(c.keys)) << c.what;
  }
}

// The same keys whatever the input's timing: sequences that start with
// "ESC [" or "ESC O" and no Esc of their own.
const std::vector<Case> kSequences = {
    {"printable", "aZ 9~", {K('a'), K('Z'), K(' '), K('9'), K('~')}},
    {"Enter as CR, LF, CR LF", "\r\n\n\r", {K(13), K(13), K(13)}},
    {"CR LF LF is two Enters", "\r\n\n", {K(13), K(13)}},
    {"Backspace as DEL and BS", "\x7f\x08", {K(8), K(8)}},
    {"Tab and Shift+Tab", "\t\x1b[Z", {K(9), S(0x0F)}},
    {"control bytes as themselves", "\x01\x03\x06\x1a\x1c", {K(1), K(3), K(6), K(26), K(28)}},
    {"Ctrl+@ as the PC's Ctrl+2", std::string("\0", 1), {S(0x03)}},
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {S(0x3B), S(0x3C), S(0x3D), S(0x3E)}},
    {"VT220 F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {S(0x3B), S(0x3C), S(0x3D), S(0x3E), S(0x3F)}},
    {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {S(0x3B), S(0x3C), S(0x3D), S(0x3E), S(0x3F)}},
    {"F5-F12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {S(0x3F), S(0x40), S(0x41), S(0x42), S(0x43), S(0x44), S(0x85), S(0x86)}},
    {"Shift, Ctrl, Alt F1 (xterm)", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {S(0x54), S(0x5E), S(0x68)}},
    {"Shift, Ctrl, Alt F7", "\x1b[18;2~\x1b[18;5~\x1b[18;3~", {S(0x5A), S(0x64), S(0x6E)}},
    {"Alt wins over Ctrl and Shift", "\x1b[18;8~\x1b[18;6~", {S(0x6E), S(0x64)}},
    {"Shift, Ctrl, Alt F11 and F12",
     "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
     {S(0x87), S(0x88), S(0x89), S(0x8A), S(0x8B), S(0x8C)}},
    {"old xterm modifier in SS3", "\x1bO2P\x1bO5S", {S(0x54), S(0x61)}},
    {"Shift+F3.. as VT220 F13..",
     "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
     {S(0x56), S(0x57), S(0x58), S(0x59), S(0x5A), S(0x5B), S(0x5C), S(0x5D)}},
    {"rxvt modifier finals", "\x1b[11^\x1b[2$\x1b[5^\x1b[24$", {S(0x5E), S(0x52), S(0x84), S(0x88)}},
    {"cursor keys CSI", "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F", {S(0x48), S(0x50), S(0x4D), S(0x4B), S(0x47), S(0x4F)}},
    {"cursor keys SS3", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF", {S(0x48), S(0x50), S(0x4D), S(0x4B), S(0x47), S(0x4F)}},
    {"editing keys VT220",
     "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
     {S(0x47), S(0x52), S(0x53), S(0x4F), S(0x49), S(0x51), S(0x47), S(0x4F)}},
    {"Ctrl+cursor xterm",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~\x1b[1;5A\x1b[1;5B",
     {S(0x73), S(0x74), S(0x75), S(0x76), S(0x77), S(0x84), S(0x8D), S(0x91)}},
    {"Ctrl+cursor rxvt",
     "\x1bOa\x1bOb\x1bOc\x1bOd\x1b[7^\x1b[8^",
     {S(0x8D), S(0x91), S(0x74), S(0x73), S(0x77), S(0x75)}},
    {"Shift+cursor as plain", "\x1b[1;2A\x1b[a\x1b[d", {S(0x48), S(0x48), S(0x4B)}},
    {"keypad Enter", "\x1bOM", {K(13)}},
    {"UTF-8 in the PC set", "\xc3\xa9\xe2\x96\x91\xc2\xa0\xcf\x80", {K(0x82), K(0xB0), K(0xFF), K(0xE3)}},
    {"UTF-8 outside the PC set dropped",
     "a\xe2\x82\xac"
     "b\xf0\x9f\x98\x80"
     "c",
     {K('a'), K('b'), K('c')}},
    {"ASCII spelt long and a smiley dropped", "\xc0\xa1\xe2\x98\xba!", {K('!')}},
    {"broken UTF-8 dropped byte by byte", "\xc3x\x80\xff\xe2\x96y", {K('x'), K('y')}},
    {"unknown CSI swallowed whole",
     "\x1b[99~a\x1b[1;5Xb\x1b[?1;2cc\x1b[200~d\x1b[<0;1;2Me",
     {K('a'), K('b'), K('c'), K('d'), K('e')}},
    {"Alt and cursor with no PC code swallowed", "\x1b[1;3A\x1b[2;5~x", {K('x')}},
    {"a control byte breaks a sequence off", "\x1b[12\r", {K(13)}},
    {"a cut sequence at the end swallowed", "a\x1b[1;5", {K('a')}},
    // What the terminal sends of its own: a colour query's reply (ended by
    // ST or BEL), a mouse report of the first form and of the SGR form.
    {"terminal replies swallowed whole",
     "\x1b]11;rgb:0000/0000/0000\x1b\\a\x1b]10;rgb:ffff/ffff/ffff\ab\x1b[M !!c\x1b[M#\xe0\xe0"
     "d\x1b[<0;5;9m",
     {K('a'), K('b'), K('c'), K('d')}},
    {"a string broken off by CAN or by a sequence", "\x1b]0;title\x18x\x1b]0;t\x1b[A", {K('x'), S(0x48)}},
};

TEST(KeyDecoder, SequencesAndBytes) {
  CheckAll(kSequences, true);
  CheckAll(kSequences, false);
}

// On a terminal an Esc that arrives with a key is Alt and that key.
TEST(KeyDecoder, EscapeOnATerminal) {
  CheckAll(
      {
          {"lone Esc at the end", "\x1b", {K(27)}},
          {"Alt+letters by key rows",
           "\x1bq\x1bp\x1b"
           "a\x1bl\x1bz\x1bm\x1bQ",
           {S(0x10), S(0x19), S(0x1E), S(0x26), S(0x2C), S(0x32), S(0x10)}},
          {"Alt+digits, minus, equals",
           "\x1b"
           "1\x1b"
           "9\x1b"
           "0\x1b-\x1b=",
           {S(0x78), S(0x80), S(0x81), S(0x82), S(0x83)}},
          {"Alt+O when nothing follows", "\x1bO", {S(0x18)}},
          {"Alt+other swallowed", "\x1b!x", {K('x')}},
          {"Esc Esc", "\x1b\x1b", {K(27), K(27)}},
          {"rxvt Alt+F1", "\x1b\x1b[11~", {S(0x68)}},
          {"Esc then a control key", "\x1b\r", {K(27), K(13)}},
      },
      true);
}

// An Esc that came alone, longer ago than Alt and a key take, is Esc
// whatever follows, unless a sequence it starts follows late; only the key
// after it is read so.
TEST(KeyDecoder, AnEscThatStoodAloneIsNoAlt) {
  Case cases[] = {
      {"then a letter", "\x1bx", {K(27), K('x')}},
      {"then a digit",
       "\x1b"
       "1",
       {K(27), K('1')}},
      {"then O alone", "\x1bO", {K(27), K('O')}},
      {"then another Esc and a sequence", "\x1b\x1b[A", {K(27), S(0x48)}},
      {"then the rest of F1", "\x1b[11~", {S(0x3B)}},
      {"then the rest of xterm's F1", "\x1bOP", {S(0x3B)}},
      {"then a letter, then Alt and one", "\x1bx\x1by", {K(27), K('x'), S(0x15)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder{true};
    decoder.escStoodAlone = true;
    EXPECT_EQ(Show(DecodeKeys(decoder, c.bytes)), Show(c.keys)) << c.what;
  }
}

// From a pipe there is no timing: Esc and a byte that starts no sequence
// are two keys.
TEST(KeyDecoder, EscapeFromAPipe) {
  CheckAll(
      {
          {"lone Esc at the end", "\x1b", {K(27)}},
          {"Esc then text",
           "\x1b"
           "12\x1bq",
           {K(27), K('1'), K('2'), K(27), K('q')}},
          {"Esc Esc then a sequence", "\x1b\x1b[A", {K(27), S(0x48)}},
          {"Esc then UTF-8", "\x1b\xc3\xa9", {K(27), K(0x82)}},
      },
      false);
}

// Keys split anywhere arrive the same once the rest comes; a prefix asks
// for more instead of deciding.
TEST(KeyDecoder, SplitByteByByte) {
  for (const Case& c : kSequences) {
    KeyDecoder decoder{true};
    std::string pending;
    std::vector<KeyEvent> keys;
    for (char byte : c.bytes) {
      pending += byte;
      for (;;) {
        // With false as the last argument the decoder may ask for more by using 0 bytes. For
        // "\x1bOP" it does so after ESC and after ESC O; P then completes F1, S(0x3B). Bytes can
        // also be used up without giving a key, so hasKey is tested apart from used.
        DecodedKey next = DecodeKey(decoder, pending, false);
        if (next.used == 0) break;
        if (next.hasKey) keys.push_back(next.key);
        pending.erase(0, next.used);
        if (pending.empty()) break;
      }
    }
    // What is still pending is now decoded as the end of the input. The copy keeps the decoder's
    // state, so a CR already seen still counts. In "a\x1b[1;5" the unfinished sequence is left
    // over here and must give no key.
    KeyDecoder rest = decoder;
    for (KeyEvent k : DecodeKeys(rest, pending)) keys.push_back(k);
    EXPECT_EQ(Show(keys), Show(c.keys)) << c.what;
  }
}

TEST(KeyDecoder, PrefixesWaitUnlessComplete) {
  for (std::string prefix : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b[[", "\xe2\x96", "\x1b\x1b", "\x1b]11;rgb",
                             "\x1b]0;t\x1b", "\x1b[M", "\x1b[M#!"}) {
    KeyDecoder decoder{true};
    EXPECT_EQ(DecodeKey(decoder, prefix, false).used, 0u) << prefix.size();
    EXPECT_GT(DecodeKey(decoder, prefix, true).used, 0u) << prefix.size();
  }
}

// The Linux console's Shift+Tab is ESC Tab; elsewhere ESC Tab is Esc, then
// Tab, whatever the input.
TEST(KeyDecoder, EscTabIsShiftTabOnTheLinuxConsoleOnly) {
  // Terminal::Start sets the Linux console flag only when the input is a terminal, so the flag
  // without timing is a pair it does not produce.
  struct {
    bool timed, linuxConsole;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {true, true, {S(0x0F), K('x')}},
      {true, false, {K(27), K(9), K('x')}},
      {false, false, {K(27), K(9), K('x')}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder{c.timed};
    decoder.escTabIsShiftTab = c.linuxConsole;
    EXPECT_EQ(Show(DecodeKeys(decoder, "\x1b\tx")), Show(c.keys)) << c.timed << c.linuxConsole;
  }
}

// An LF split from its CR is still the same Enter.
TEST(KeyDecoder, CrLfAcrossReads) {
  // One decoder serves both calls, since it has to remember the CR between them. The CR gives
  // Enter at once and the LF that opens the second call gives nothing; a new decoder would report
  // a second Enter before the 2.
  KeyDecoder decoder{false};
  EXPECT_EQ(Show(DecodeKeys(decoder, "1\r")), Show({K('1'), K(13)}));
  EXPECT_EQ(Show(DecodeKeys(decoder, "\n2")), Show({K('2')}));
}

}  // namespace
