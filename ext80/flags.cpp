/*
 * Keeps the x87 and SSE floating-point state in step: both are set up and cleared together, and
 * FpuQuiet saves both control words, masks the x87 exceptions for its lifetime, then restores the
 * settings with the flags cleared.
 */
#include <fenv.h>
#include <xmmintrin.h>

#include "ext80/ext80.h"

static_assert(FE_INVALID == kFlagInvalid && FE_DIVBYZERO == kFlagDivisionByZero &&
                  FE_OVERFLOW == kFlagOverflow,
              "RaisedFaultFlags reads the flags at their bits in the status words");

void ClearFpuFlags() {
  asm volatile("fnclex" ::: "memory");
  _mm_setcsr(_mm_getcsr() & ~0x3Fu);
}

void FloatingPointSetUp() {
  uint16_t control = 0x037F;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
  // fninit resets only the x87; this also sets the rounding bits in MXCSR.
  fesetround(FE_TONEAREST);
  ClearFpuFlags();
}

void RaiseInvalidOperation() { feraiseexcept(FE_INVALID); }
void RaiseDivisionByZero() { feraiseexcept(FE_DIVBYZERO); }
void RaiseOverflow() { feraiseexcept(FE_OVERFLOW); }

FpuQuiet::FpuQuiet() {
  asm volatile("fnstcw %0" : "=m"(savedControl_));
  savedMxcsr_ = _mm_getcsr();
  uint16_t quiet = static_cast<uint16_t>((savedControl_ & ~0x0F3Fu) | 0x033F);
  asm volatile("fnclex\n\tfldcw %0" : : "m"(quiet) : "memory");
}

FpuQuiet::~FpuQuiet() {
  // Flags are cleared before the control word returns: one left set that savedControl_ unmasks
  // would trap at a later x87 instruction.
  asm volatile("fnclex\n\tfldcw %0" : : "m"(savedControl_) : "memory");
  _mm_setcsr(savedMxcsr_ & ~0x3Fu);
}
