// The keyboard number readers: the next token typed, scanned as an Ext80 or a
// whole number. A bad token leaves run-time error 106 pending for CheckIo.
#include "numtext/number_text.h"

#include <algorithm>

namespace {

// Blanks, CR and LF are passed over, across lines; then the token is read
// up to the next code 32 or below. The first `capacity` characters go
// into `token`; the rest of a longer token is consumed and ignored.
int ReadToken(uint8_t* token, int capacity) {
  while (PeekInputChar() <= ' ') TakeInputChar();
  int length = 0;
  for (uint8_t c; (c = PeekInputChar()) > ' '; TakeInputChar()) {
    if (length < capacity) token[length++] = c;
  }
  return length;
}

// One token read into a buffer of `Capacity` characters and read as a number.
template <int Capacity, typename Value>
Value ReadScanned(bool (*read)(const uint8_t*, int, Value&)) {
  if (RunTime.PendingIoError != 0) return 0;
  uint8_t token[Capacity];
  Value value = 0;
  if (!read(token, ReadToken(token, Capacity), value)) RunTime.PendingIoError = kErrorBadNumber;
  // The rest of the line is discarded; nothing while an error is pending.
  FinishInputLine();
  return value;
}

// Only a scan that succeeds and uses the whole of what is kept is a number.
template <typename Scan, typename Value>
bool TokenScanned(Scan (*scan)(const uint8_t*, int), int keep, const uint8_t* token, int length, Value& value) {
  Scan scanned = scan(token, std::min(length, keep));
  bool number = !scanned.failed && scanned.left == 0;
  value = number ? scanned.value : Value(0);
  return number;
}

}  // namespace

bool TokenWholeNumber(const uint8_t* token, int length, int32_t& value) {
  return TokenScanned(ScanWhole, kWholeTokenKeep, token, length, value);
}

Ext80 ReadNumber() { return ReadScanned<kNumberTokenKeep>(TokenNumber); }

int32_t ReadWholeNumber() { return ReadScanned<kWholeTokenKeep>(TokenWholeNumber); }
