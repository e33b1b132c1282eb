#include "ext80/x87_ext80.h"

#if NUMERAVA_X87_LONG_DOUBLE

#include <fenv.h>
#include <xmmintrin.h>

static_assert(FE_INVALID == kFlagInvalid && FE_DIVBYZERO == kFlagDivisionByZero && FE_OVERFLOW == kFlagOverflow,
              "the flags are read at their bits in the status words");

namespace x87 {

void ClearFaultFlags() {
  asm volatile("fnclex" ::: "memory");
  _mm_setcsr(_mm_getcsr() & ~0x3Fu);
}

void RaiseFaultFlags(unsigned flags) { feraiseexcept(static_cast<int>(flags & kFaultFlags)); }

void SetUp() {
  // 64-bit precision (bits 8-9), round to nearest even (10-11), every
  // exception masked (0-5): faults are found by testing the flags after
  // each step.
  uint16_t control = 0x037F;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
  fesetround(FE_TONEAREST);
  ClearFaultFlags();
}

void SetUpAside(std::fenv_t& callers) {
  fegetenv(&callers);
  SetUp();
}

void PutBack(const std::fenv_t& callers) { fesetenv(&callers); }

}  // namespace x87

#endif
