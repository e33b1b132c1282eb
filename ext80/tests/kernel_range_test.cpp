// The kernels' range checks, which debug and sanitizer builds have: this test
// builds the kernels again with them, so that every build sees a caller's
// argument outside a kernel's range stop the program, naming the kernel and
// the range, just past either end; the ends themselves and what lies past
// every range are answered.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ext80/kernel_common.h"
#include "ext80/kernels.h"

namespace {

static_assert(kernel::kCheckRanges, "built with NUMERAVA_CHECKS");

constexpr uint64_t kOne = 0x8000000000000000;
constexpr uint64_t kPiSignificand = 0xC90FDAA22168C235;  // pi/4 held

Ext80Parts Parts(uint64_t significand, int biased, bool negative = false) {
  return {significand, static_cast<uint16_t>((negative ? 0x8000 : 0) | biased)};
}

TEST(KernelsDeathTest, AnArgumentOutsideItsRangeStops) {
#if GTEST_HAS_DEATH_TEST
  const Ext80Parts quarterPi = Parts(kPiSignificand, 16382), past = Parts(kPiSignificand + 1, 16382);
  const Ext80Parts infinity = Parts(kOne, 0x7FFF), nan = Parts(0xC000000000000000, 0x7FFF);
  struct Angle {
    const char* name;
    Ext80Parts (*kernel)(Ext80Parts);
  };
  for (auto [name, kernel] : {Angle{"SineKernel", SineKernel}, Angle{"CosineKernel", CosineKernel}}) {
    for (Ext80Parts fine : {quarterPi, Parts(0, 0, true), infinity, nan, Parts(5, 0)}) kernel(fine);
    std::string message = std::string(name) + " .0, pi/4.: argument outside its range";
    EXPECT_DEATH(kernel(past), message) << name;
    EXPECT_DEATH(kernel(Parts(kOne, 16383 + 62)), message) << name;
    EXPECT_DEATH(kernel(Parts(kOne, 16383 - 10, true)), message) << name;
  }
  const Ext80Parts below2048 = Parts(0xFFFFFFFFFFFFFFFF, 16383 + 10, true);
  for (Ext80Parts fine : {below2048, infinity, nan}) Exp2Kernel(fine);
  const char* message = "Exp2Kernel .-2048, 2048.: argument outside its range";
  EXPECT_DEATH(Exp2Kernel(Parts(kOne, 16383 + 11)), message);
  EXPECT_DEATH(Exp2Kernel(Parts(0xFFFFFFFFFFFFFFFF, 0x7FFE, true)), message);
#else
  GTEST_SKIP() << "no death tests here";
#endif
}

}  // namespace
