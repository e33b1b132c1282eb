// The keyboard number readers: the next token typed, scanned as an Ext80 or a
// whole number. A bad token leaves run-time error 106 pending for CheckIo.
#include "numtext/number_text.h"

namespace {

// Steps 1 and 2: blanks, CR and LF are passed over, across lines; then the
// token up to the next code 32 or below. The first `capacity` characters go
// into `token`; the rest of a longer token is consumed and ignored.
int ReadToken(uint8_t* token, int capacity) {
  while (PeekInputChar() <= ' ') TakeInputChar();
  int length = 0;
  for (uint8_t c; (c = PeekInputChar()) > ' '; TakeInputChar()) {
    if (length < capacity) token[length++] = c;
  }
  return length;
}

// Step 3: only a scan that succeeds and uses the whole token is a number.
template <typename Scan>
bool Accepted(const Scan& scan) {
  if (!scan.failed && scan.left == 0) return true;
  PendingIoError = kErrorBadNumber;
  return false;
}

}  // namespace

Ext80 ReadNumber() {
  if (PendingIoError != 0) return 0;
  uint8_t token[64];
  DecimalScan scan = ScanDecimal(token, ReadToken(token, sizeof token));
  Ext80 value = Accepted(scan) ? scan.value : 0;
  // Step 4; it consumes nothing while an error is pending.
  FinishInputLine();
  return value;
}

int32_t ReadWholeNumber() {
  if (PendingIoError != 0) return 0;
  uint8_t token[32];
  WholeScan scan = ScanWhole(token, ReadToken(token, sizeof token));
  int32_t value = Accepted(scan) ? scan.value : 0;
  FinishInputLine();
  return value;
}
