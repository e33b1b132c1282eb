// The keyboard number readers: the next token typed, scanned as an Ext80 or a
// whole number. A bad token leaves run-time error 106 pending for CheckIo.
#include "numtext/number_text.h"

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

// One token read into a buffer of `Capacity` characters and scanned.
template <int Capacity, typename Scan>
auto ReadScanned(Scan (*scan)(const uint8_t*, int)) -> decltype(Scan::value) {
  if (RunTime.PendingIoError != 0) return 0;
  uint8_t token[Capacity];
  Scan scanned = scan(token, ReadToken(token, Capacity));
  // Only a scan that succeeds and uses the whole token is a number.
  decltype(Scan::value) value = 0;
  if (!scanned.failed && scanned.left == 0) {
    value = scanned.value;
  } else {
    RunTime.PendingIoError = kErrorBadNumber;
  }
  // The rest of the line is discarded; nothing while an error is pending.
  FinishInputLine();
  return value;
}

}  // namespace

Ext80 ReadNumber() { return ReadScanned<64>(ScanDecimal); }

int32_t ReadWholeNumber() { return ReadScanned<32>(ScanWhole); }
