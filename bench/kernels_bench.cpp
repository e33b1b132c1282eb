// The transcendental kernels, ns per call, each beside the C library's long
// double function on the same arguments.
// The arguments are the x87 format of x86-64, as the C library takes them.
#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "bench/cycle.h"
#include "ext80/kernels.h"
#include "ext80/x87_ext80.h"

namespace {

// The x87 extended value, which the C library takes; PartsOf and FromParts
// give its fields and back.
using Long = long double;
static_assert(std::numeric_limits<Long>::digits == 64);

template <typename Pick>
std::vector<Long> Arguments(Pick pick) {
  std::mt19937_64 random(11);
  std::vector<Long> values(kArguments);
  for (Long& v : values) v = pick(random);
  return values;
}

std::vector<Long> Uniform(Long lo, Long hi) {
  return Arguments([=](std::mt19937_64& random) { return std::uniform_real_distribution<Long>(lo, hi)(random); });
}

// x = 2^u, u uniform: every binade between alike.
std::vector<Long> LogUniform(int lo, int hi) {
  return Arguments(
      [=](std::mt19937_64& random) { return exp2l(std::uniform_real_distribution<Long>(lo, hi)(random)); });
}

std::vector<Ext80Parts> AsParts(const std::vector<Long>& values) {
  std::vector<Ext80Parts> parts;
  for (Long v : values) parts.push_back(PartsOf(v));
  return parts;
}

const std::vector<Long> kReducedAngles = Uniform(0, 0xC90FDAA22168C235p-64L);
const std::vector<Long> kSlopes = Uniform(-4, 4);
const std::vector<Long> kWideSlopes = LogUniform(-30, 70);
const std::vector<Long> kPositive = LogUniform(-40, 40);
const std::vector<Long> kNearOne = Uniform(0.999L, 1.001L);
const std::vector<Long> kPowers = Uniform(-2047, 2047);

const std::vector<Ext80Parts> kReducedAnglesParts = AsParts(kReducedAngles);
const std::vector<Ext80Parts> kSlopesParts = AsParts(kSlopes);
const std::vector<Ext80Parts> kWideSlopesParts = AsParts(kWideSlopes);
const std::vector<Ext80Parts> kPositiveParts = AsParts(kPositive);
const std::vector<Ext80Parts> kNearOneParts = AsParts(kNearOne);
const std::vector<Ext80Parts> kPowersParts = AsParts(kPowers);

void BM_SineKernel(benchmark::State& s) { Run(s, kReducedAnglesParts, SineKernel); }
void BM_sinl_reduced(benchmark::State& s) {
  Run(s, kReducedAngles, [](Long x) { return sinl(x); });
}
void BM_CosineKernel(benchmark::State& s) { Run(s, kReducedAnglesParts, CosineKernel); }
void BM_cosl_reduced(benchmark::State& s) {
  Run(s, kReducedAngles, [](Long x) { return cosl(x); });
}
void BM_ArcTangentKernel(benchmark::State& s) { Run(s, kSlopesParts, ArcTangentKernel); }
void BM_atanl(benchmark::State& s) {
  Run(s, kSlopes, [](Long x) { return atanl(x); });
}
void BM_ArcTangentKernelWide(benchmark::State& s) { Run(s, kWideSlopesParts, ArcTangentKernel); }
void BM_atanlWide(benchmark::State& s) {
  Run(s, kWideSlopes, [](Long x) { return atanl(x); });
}
void BM_NaturalLogKernel(benchmark::State& s) { Run(s, kPositiveParts, NaturalLogKernel); }
void BM_logl(benchmark::State& s) {
  Run(s, kPositive, [](Long x) { return logl(x); });
}
void BM_NaturalLogKernelNearOne(benchmark::State& s) { Run(s, kNearOneParts, NaturalLogKernel); }
void BM_loglNearOne(benchmark::State& s) {
  Run(s, kNearOne, [](Long x) { return logl(x); });
}
void BM_Exp2Kernel(benchmark::State& s) { Run(s, kPowersParts, Exp2Kernel); }
void BM_exp2l(benchmark::State& s) {
  Run(s, kPowers, [](Long x) { return exp2l(x); });
}

// The accurate paths alone, which the kernels take for about one argument in
// 2^30 (and for ln x with x within a few thousand ulps of 1).
void BM_AccurateSine(benchmark::State& s) { Run(s, kReducedAnglesParts, AccurateSine); }
void BM_AccurateCosine(benchmark::State& s) { Run(s, kReducedAnglesParts, AccurateCosine); }
void BM_AccurateArcTangent(benchmark::State& s) { Run(s, kSlopesParts, AccurateArcTangent); }
void BM_AccurateNaturalLog(benchmark::State& s) { Run(s, kPositiveParts, AccurateNaturalLog); }
void BM_AccurateExp2(benchmark::State& s) { Run(s, kPowersParts, AccurateExp2); }

}  // namespace

BENCHMARK(BM_SineKernel);
BENCHMARK(BM_sinl_reduced);
BENCHMARK(BM_CosineKernel);
BENCHMARK(BM_cosl_reduced);
BENCHMARK(BM_ArcTangentKernel);
BENCHMARK(BM_atanl);
BENCHMARK(BM_ArcTangentKernelWide);
BENCHMARK(BM_atanlWide);
BENCHMARK(BM_NaturalLogKernel);
BENCHMARK(BM_logl);
BENCHMARK(BM_NaturalLogKernelNearOne);
BENCHMARK(BM_loglNearOne);
BENCHMARK(BM_Exp2Kernel);
BENCHMARK(BM_exp2l);
BENCHMARK(BM_AccurateSine);
BENCHMARK(BM_AccurateCosine);
BENCHMARK(BM_AccurateArcTangent);
BENCHMARK(BM_AccurateNaturalLog);
BENCHMARK(BM_AccurateExp2);

#endif
