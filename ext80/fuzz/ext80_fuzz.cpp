// The software Ext80 against the x87 on random 80-bit patterns and operation
// codes: the value and the flags of every operation must be the hardware's.
// Byte 0 chooses the operation, the next ten are the first operand (the
// significand, then sign and exponent, little-endian), the next ten the
// second, the next four the power of two to scale by; missing bytes are 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ext80/tests/differential.h"

namespace {

Ext80Parts OperandAt(const uint8_t* bytes) {
  Ext80Parts parts;
  std::memcpy(&parts.significand, bytes, 8);
  std::memcpy(&parts.signAndExponent, bytes + 8, 2);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[25] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  auto op = static_cast<differential::Operation>(bytes[0] % static_cast<int>(differential::Operation::kCount));
  Ext80Parts a = OperandAt(bytes + 1), b = OperandAt(bytes + 11);
  int32_t scale;
  std::memcpy(&scale, bytes + 21, 4);
  std::string difference = differential::Difference(op, a, b, scale);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", differential::Describe(op, a, b, scale, difference).c_str());
    std::abort();
  }
  return 0;
}
