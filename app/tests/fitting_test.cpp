// A value fitted to a prompt, judged by the C library's own conversions
// (strtod, strtold and printf's correctly rounded digits): the text fits, it
// reads back as the value when it says it was not rounded, and is shortest
// then; otherwise it is the value correctly rounded, and one more digit
// would not fit in any form.
#include "app/fitting.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "app/answers.h"
#include "console/runtime.h"

namespace {

// ---------------------------------------------------------------------------
// Decimals as the tests see them: 0.digits x 10^point
// ---------------------------------------------------------------------------

struct Decimal {
  bool negative = false;
  std::string digits;  // no leading or trailing zero; empty for zero
  long point = 0;
  bool operator==(const Decimal&) const = default;
};

Decimal Normalized(bool negative, std::string digits, long point) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return {negative, "", 0};
  point -= static_cast<long>(first);
  digits.erase(0, first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return {negative, digits, point};
}

// A text in the reader's syntax ("-12.5e-3", ".5", "7"), or false.
bool ParseDecimal(const std::string& text, Decimal& d) {
  size_t i = 0;
  bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  std::string digits;
  long point = 0;
  bool seenPoint = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.' && !seenPoint) {
      seenPoint = true;
    } else if (text[i] >= '0' && text[i] <= '9') {
      digits += text[i];
      if (!seenPoint) ++point;
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  if (i < text.size()) {
    char* end = nullptr;
    long e = std::strtol(text.c_str() + i + 1, &end, 10);
    if (*end != '\0' || end == text.c_str() + i + 1) return false;
    point += e;
  }
  d = Normalized(negative, digits, point);
  return true;
}

// printf's "d.ddde+X" with `digits` significant digits: correctly rounded.
Decimal Printed(const char* text) {
  Decimal d;
  EXPECT_TRUE(ParseDecimal(text, d)) << text;
  return d;
}
Decimal RoundedDouble(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, v);
  return Printed(text);
}
Decimal RoundedLong(long double v, int digits) {
  char text[200];
  std::snprintf(text, sizeof text, "%.*Le", digits - 1, v);
  return Printed(text);
}

// The shortest text of a decimal in any form the reader takes: plain, with
// or without a leading zero, or with the point anywhere and an exponent.
size_t ShortestText(const Decimal& d) {
  long n = static_cast<long>(d.digits.size()), p = d.point;
  size_t best = p >= n ? static_cast<size_t>(p) : p > 0 ? n + 1 : 1 - p + n;
  for (long q = 0; q <= n; ++q) {
    best = std::min(best, static_cast<size_t>(n + (q < n) + 1) + std::to_string(p - q).size());
  }
  return best + d.negative;
}

std::string Shown(const Decimal& d) {
  return (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.point);
}

// ---------------------------------------------------------------------------
// The claims of one fitted text
// ---------------------------------------------------------------------------

// A rounded text fits and holds the most digits: no correct rounding of the
// value to more digits has a text that fits (`rounded(m)` gives it).
template <class Rounded>
void HoldsMost(const FittedText& t, int keeps, const Decimal& text, Rounded rounded, const std::string& what) {
  ASSERT_LE(t.length, keeps) << what << " -> " << t.chars;
  ASSERT_EQ(std::strlen(t.chars), static_cast<size_t>(t.length));
  for (int m = static_cast<int>(text.digits.size()) + 1; m <= keeps; ++m) {
    Decimal more = rounded(m);
    if (more == text) continue;  // the same value, a zero more
    ASSERT_GT(ShortestText(more), static_cast<size_t>(keeps))
        << what << " -> " << t.chars << ": " << m << " digits " << Shown(more) << " would fit";
    break;
  }
}

void ClaimsHoldForDouble(const char* function, double v) {
  FittedText t;
  ASSERT_EQ(FitDouble(function, 0, v, t), FitOutcome::Fitted);
  int keeps = PromptKeeps(function, 0);
  char what[64];
  std::snprintf(what, sizeof what, "%s %a (%.17g)", function, v, v);
  Decimal text;
  ASSERT_TRUE(ParseDecimal(t.chars, text)) << what << " -> " << t.chars;
  if (!t.rounded) {
    ASSERT_EQ(std::bit_cast<uint64_t>(std::strtod(t.chars, nullptr)), std::bit_cast<uint64_t>(v))
        << what << " -> " << t.chars;
    // Shortest: one digit fewer reads back as another value.
    int n = static_cast<int>(text.digits.size());
    if (n > 1) {
      char fewer[64];
      std::snprintf(fewer, sizeof fewer, "%.*e", n - 2, v);
      ASSERT_NE(std::strtod(fewer, nullptr), v) << what << " -> " << t.chars << ", yet " << fewer;
    }
  } else {
    ASSERT_EQ(text, RoundedDouble(v, static_cast<int>(text.digits.size()))) << what << " -> " << t.chars;
    HoldsMost(t, keeps, text, [&](int m) { return RoundedDouble(v, m); }, what);
  }
}

// ---------------------------------------------------------------------------
// Edge cases
// ---------------------------------------------------------------------------

struct Case {
  const char* function;
  double value;
  const char* text;
  bool rounded;
};

// A double uniform in [-10, 10) from 53 random bits, with no long double on
// the way: the standard distribution reckons with the C library's logl,
// which a build whose long double is a double cannot call rightly.
double SmallDouble(std::mt19937_64& random) { return std::ldexp(static_cast<double>(random() >> 11), -53) * 20 - 10; }

TEST(Fitting, DoublesAtTheEdges) {
  const Case cases[] = {
      {"sine", 0.5, "0.5", false},
      {"sine", 3.14159265358979, "3.1415926536", true},
      {"sin", 3.141592653589793, "3.1415926536", true},
      {"SINE", 0.1, "0.1", false},
      {"sine", -0.0, "-0", false},
      {"sine", 0.0, "0", false},
      {"sine", 1e-7, "1e-7", false},
      {"sine", 0.000123, "0.000123", false},
      {"sine", 1.0 / 3, ".33333333333", true},    // the leading zero left out for a digit more
      {"sine", -1.0 / 3, "-.3333333333", true},   // the sign costs one
      {"sine", 2.0 / 3, ".66666666667", true},
      {"sine", 9.99999999999999, "10", true},     // a carry through every digit
      {"sine", 0.999999999999999, "1", true},
      {"sine", 1e11, "100000000000", false},      // a whole number as one
      {"sine", 1e12, "1e12", false},              // too long as one
      {"sine", 123456789012345.0, "123456789e6", true},
      {"sine", 1e23, "1e23", false},
      {"sine", 0.125, "0.125", false},
      {"sine", 5e-324, "5e-324", false},          // the least denormal
      {"sine", 2.2250738585072014e-308, "2225074e-314", true},
      {"sine", DBL_MAX, "17976931e301", true},
      {"sine", -DBL_MAX, "-1797693e302", true},
      {"sine", 0.00001234567891234, "1.2345679e-5", true},
      {"ln", 3.141592653589793, "3.141592653589793", false},
      {"ln", 1e300, "1e300", false},
      {"ln", 1e23, "100000000000000000000000", false},
      {"ln", DBL_MAX, "1.7976931348623157e308", false},
      {"power", 0.1, "0.1", false},
      {"factorial", 5.0, "5", false},
      {"factorial", 170.0, "170", false},
      {"prime", 9007199254740992.0, "9007199254740992", false},
      {"log", 2.5, "2.5", false},
  };
  for (const Case& c : cases) {
    FittedText t;
    ASSERT_EQ(FitDouble(c.function, 0, c.value, t), FitOutcome::Fitted) << c.function;
    EXPECT_EQ(t.View(), c.text) << c.function << " " << c.value;
    EXPECT_EQ(t.rounded, c.rounded) << c.function << " " << c.value;
    ClaimsHoldForDouble(c.function, c.value);
  }
}

TEST(Fitting, TiesGoToTheEvenDigit) {
  // Exact values halfway between two texts of eleven digits.
  const Case ties[] = {
      {"sine", 2049.0 / 2048, "1.0004882812", true},   // 1.00048828125: 2 stays
      {"sine", 2051.0 / 2048, "1.0014648438", true},   // 1.00146484375: 7 goes up
      {"sine", -2049.0 / 2048, "-1.000488281", true},  // the sign's place: not a tie any more
  };
  for (const Case& c : ties) {
    FittedText t;
    ASSERT_EQ(FitDouble(c.function, 0, c.value, t), FitOutcome::Fitted);
    EXPECT_EQ(t.View(), c.text);
    ClaimsHoldForDouble(c.function, c.value);
  }
  struct DecimalTie {
    const char* digits;
    bool more;
    const char* text;
  };
  const DecimalTie decimals[] = {
      {"123456789015", false, ".12345678902"},  // 1 then 5: up to the even 2
      {"123456789025", false, ".12345678902"},  // 2 then 5: kept
      {"1234567890250", false, ".12345678902"},
      {"123456789025", true, ".12345678903"},  // more follows: above the tie
  };
  for (const DecimalTie& d : decimals) {
    FittedText t;
    ASSERT_EQ(FitDecimal("sine", 0, false, d.digits, -static_cast<int64_t>(std::strlen(d.digits)), d.more, t),
              FitOutcome::Fitted);
    EXPECT_EQ(t.View(), d.text) << d.digits << (d.more ? "..." : "");
    EXPECT_TRUE(t.rounded);
  }
}

TEST(Fitting, RefusesWhatIsNoFiniteValueOrNoPrompt) {
  FittedText t;
  EXPECT_EQ(FitDouble("sine", 0, std::numeric_limits<double>::infinity(), t), FitOutcome::NotFinite);
  EXPECT_EQ(FitDouble("sine", 0, -std::numeric_limits<double>::infinity(), t), FitOutcome::NotFinite);
  EXPECT_EQ(FitDouble("sine", 0, std::numeric_limits<double>::quiet_NaN(), t), FitOutcome::NotFinite);
  EXPECT_EQ(FitFloat("sine", 0, std::numeric_limits<float>::signaling_NaN(), t), FitOutcome::NotFinite);
  EXPECT_EQ(FitHalf("sine", 0, 0x7C00, t), FitOutcome::NotFinite);
  EXPECT_EQ(FitHalf("sine", 0, 0xFE00, t), FitOutcome::NotFinite);
  EXPECT_EQ(FitLongDouble("sine", 0, std::numeric_limits<long double>::infinity(), t), FitOutcome::NotFinite);
  EXPECT_EQ(FitLongDouble("sine", 0, std::numeric_limits<long double>::quiet_NaN(), t), FitOutcome::NotFinite);
  EXPECT_EQ(FitDouble("sqrt", 0, 1.0, t), FitOutcome::UnknownFunction);
  EXPECT_EQ(FitDouble("", 0, 1.0, t), FitOutcome::UnknownFunction);
  EXPECT_EQ(FitDouble("sine", 1, 1.0, t), FitOutcome::NoSuchPrompt);
  EXPECT_EQ(FitDouble("power", 2, 1.0, t), FitOutcome::NoSuchPrompt);
  EXPECT_EQ(FitDouble("power", -1, 1.0, t), FitOutcome::NoSuchPrompt);
  EXPECT_EQ(FitDecimal("sine", 0, false, "12a", 0, false, t), FitOutcome::NotDigits);
  EXPECT_EQ(FitDecimal("sine", 0, false, "-12", 0, false, t), FitOutcome::NotDigits);
  // No text of twelve characters holds 10^999999999999.
  EXPECT_EQ(FitDecimal("sine", 0, false, "1", 999999999999, false, t), FitOutcome::TooWide);
  EXPECT_EQ(FitDecimal("ln", 0, false, "1", 999999999999, false, t), FitOutcome::Fitted);
}

TEST(Fitting, EachPromptKeepsWhatItReadsWhole) {
  const std::pair<std::pair<const char*, int>, int> keeps[] = {
      {{"sine", 0}, 12},  {{"atan", 0}, 12},  {{"power", 0}, 64}, {{"power", 1}, 64}, {{"log10", 0}, 64},
      {{"ln", 0}, 64},    {{"log", 0}, 12},   {{"log", 1}, 64},   {{"fact", 0}, 32},  {{"prime", 0}, 126},
      {{"sine", 1}, -1},  {{"nope", 0}, -1},
  };
  for (const auto& [prompt, kept] : keeps) {
    EXPECT_EQ(PromptKeeps(prompt.first, prompt.second), kept) << prompt.first << " " << prompt.second;
  }
  // The second prompt has its own width: power's exponent keeps 64.
  FittedText t;
  ASSERT_EQ(FitDouble("power", 1, 1.0 / 3, t), FitOutcome::Fitted);
  EXPECT_EQ(t.View(), "0.3333333333333333");
  ASSERT_EQ(FitDouble("log", 0, 1.0 / 3, t), FitOutcome::Fitted);
  EXPECT_EQ(t.View(), ".33333333333");
}

// ---------------------------------------------------------------------------
// Sweeps
// ---------------------------------------------------------------------------

TEST(Fitting, RandomDoublesKeepTheirClaims) {
  std::mt19937_64 random(20270104);
  auto small = SmallDouble;
  for (int i = 0; i < 100000; ++i) ClaimsHoldForDouble("sine", small(random));
  for (int i = 0; i < 20000; ++i) {
    double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) {
      ClaimsHoldForDouble("sine", v);
      ClaimsHoldForDouble(i % 2 ? "ln" : "fact", v);
    }
  }
  // Near the powers of two, where the gap below is half the one above, and
  // the denormals.
  for (int e = -1074; e <= 1023; ++e) {
    double p = std::ldexp(1.0, e);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)}) {
      if (std::isfinite(v)) ClaimsHoldForDouble("sine", v);
    }
  }
}

TEST(Fitting, FloatsAreWrittenFromTheirOwnPrecision) {
  FittedText t;
  ASSERT_EQ(FitFloat("sine", 0, 0.1f, t), FitOutcome::Fitted);
  EXPECT_EQ(t.View(), "0.1");  // not the double 0.10000000149011612
  EXPECT_FALSE(t.rounded);
  std::mt19937 random(7);
  for (int i = 0; i < 50000; ++i) {
    float v = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (!std::isfinite(v)) continue;
    ASSERT_EQ(FitFloat("ln", 0, v, t), FitOutcome::Fitted);
    ASSERT_FALSE(t.rounded) << v;  // a float's shortest text is at most 9 digits
    ASSERT_EQ(std::bit_cast<uint32_t>(std::strtof(t.chars, nullptr)), std::bit_cast<uint32_t>(v)) << t.chars;
    Decimal text;
    ASSERT_TRUE(ParseDecimal(t.chars, text));
    int n = static_cast<int>(text.digits.size());
    if (n > 1) {
      char fewer[64];
      std::snprintf(fewer, sizeof fewer, "%.*e", n - 2, static_cast<double>(v));
      ASSERT_NE(std::strtof(fewer, nullptr), v) << t.chars << ", yet " << fewer;
    }
    ClaimsHoldForDouble("sine", v);  // exactly the double's value, as rounded
  }
}

// An IEEE half as a double, exactly.
double HalfValue(uint16_t bits) {
  int e = (bits >> 10) & 0x1F, f = bits & 0x3FF;
  double m = e == 0 ? std::ldexp(f, -24) : std::ldexp(f + 1024, e - 25);
  return bits >> 15 ? -m : m;
}

TEST(Fitting, EveryHalfReadsBackAsItself) {
  FittedText t;
  ASSERT_EQ(FitHalf("sine", 0, 0x2E66, t), FitOutcome::Fitted);  // the half nearest 0.1
  EXPECT_EQ(t.View(), "0.1");
  for (uint32_t bits = 0; bits < 0x10000; ++bits) {
    if (((bits >> 10) & 0x1F) == 0x1F) continue;
    ASSERT_EQ(FitHalf("sine", 0, static_cast<uint16_t>(bits), t), FitOutcome::Fitted);
    ASSERT_FALSE(t.rounded) << bits;
    // The nearest half to the text is this one: nearer than either neighbour.
    double v = HalfValue(static_cast<uint16_t>(bits)), read = std::strtod(t.chars, nullptr);
    if (std::isnan(read) || (bits & 0x7FFF) == 0) {
      ASSERT_EQ(t.View(), bits ? "-0" : "0");
      continue;
    }
    double gap = std::abs(HalfValue(static_cast<uint16_t>(bits ^ 1)) - v);
    bool even = (bits & 1) == 0;
    ASSERT_TRUE(even ? std::abs(read - v) <= gap / 2 : std::abs(read - v) < gap / 2) << std::hex << bits << " " << t.chars;
    // One digit fewer is outside: the half has no shorter text.
    Decimal text;
    ASSERT_TRUE(ParseDecimal(t.chars, text));
    int n = static_cast<int>(text.digits.size());
    for (int m = 1; m < n; ++m) {
      double fewer = std::strtod([&] {
        static char s[64];
        std::snprintf(s, sizeof s, "%.*e", m - 1, v);
        return s;
      }(), nullptr);
      ASSERT_GT(std::abs(fewer - v), gap / 4) << std::hex << bits << " " << t.chars;
    }
  }
}

TEST(Fitting, LongDoublesAreWrittenFromTheirOwnPrecision) {
  if (std::numeric_limits<long double>::digits == 53) GTEST_SKIP() << "long double is a double here";
  // A pair of doubles (ppc64el) has no fixed precision, and its texts are not
  // yet held to what strtold reads back there.
  if (std::numeric_limits<long double>::digits == 106) GTEST_SKIP() << "long double is a pair of doubles here";
  FittedText t;
  // 1 + 2^-60 is no double: through one it would be "1".
  long double near = 1.0L + std::ldexp(1.0L, -60);
  ASSERT_EQ(FitLongDouble("ln", 0, near, t), FitOutcome::Fitted);
  EXPECT_NE(t.View(), "1");
  EXPECT_EQ(strtold(t.chars, nullptr), near) << t.chars;
  // Where the long double reaches that far (not a pair of doubles).
  if (std::numeric_limits<long double>::min_exponent10 < -4000) {
    ASSERT_EQ(FitLongDouble("ln", 0, strtold("1e-4000", nullptr), t), FitOutcome::Fitted);
    EXPECT_EQ(t.View(), "1e-4000");
  }
  std::mt19937_64 random(11);
  std::uniform_real_distribution<long double> small(-10, 10);
  for (int i = 0; i < 4000; ++i) {
    long double v = i % 2 ? small(random) : std::ldexp(small(random), static_cast<int>(random() % 32000) - 16000);
    if (!std::isfinite(v)) continue;
    for (const char* function : {"sine", "ln"}) {
      ASSERT_EQ(FitLongDouble(function, 0, v, t), FitOutcome::Fitted);
      int keeps = PromptKeeps(function, 0);
      Decimal text;
      ASSERT_TRUE(ParseDecimal(t.chars, text)) << t.chars;
      if (!t.rounded) {
        ASSERT_EQ(strtold(t.chars, nullptr), v) << t.chars;
        int n = static_cast<int>(text.digits.size());
        if (n > 1) {
          char fewer[80];
          std::snprintf(fewer, sizeof fewer, "%.*Le", n - 2, v);
          ASSERT_NE(strtold(fewer, nullptr), v) << t.chars << ", yet " << fewer;
        }
      } else {
        ASSERT_EQ(text, RoundedLong(v, static_cast<int>(text.digits.size()))) << t.chars;
        HoldsMost(t, keeps, text, [&](int m) { return RoundedLong(v, m); }, t.chars);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Decimals
// ---------------------------------------------------------------------------

TEST(Fitting, DecimalsAreWrittenFromTheirDigits) {
  struct DecimalCase {
    const char* function;
    bool negative;
    const char* digits;
    int64_t exponent;
    bool more;
    const char* text;
    bool rounded;
  };
  const DecimalCase cases[] = {
      {"ln", false, "1", -4000, false, "1e-4000", false},  // far below a double
      {"prime", false, "9007199254740993", 0, false, "9007199254740993", false},  // above 2^53
      {"prime", false, "1", 20, false, "100000000000000000000", false},  // an integral value as its whole number
      {"sine", false, "5000", -3, false, "5", false},
      {"sine", false, "000000000000000000000000000005", -1, false, "0.5", false},
      {"sine", true, "0", 0, false, "-0", false},
      {"sine", false, "", 5, false, "0", false},
      {"sine", false, "314159265358979", -14, false, "3.1415926536", true},
      {"sine", false, "3", -1, true, "0.3", true},  // too few digits to round by: as given
      {"sine", false, "333333333333333", -15, true, ".33333333333", true},
      {"sine", false, "9999999999999", -13, false, "1", true},
      {"sine", false, "1", 99999999, false, "1e99999999", false},
      {"ln", true, "1", -999999999999, false, "-1e-999999999999", false},
  };
  for (const DecimalCase& c : cases) {
    FittedText t;
    ASSERT_EQ(FitDecimal(c.function, 0, c.negative, c.digits, c.exponent, c.more, t), FitOutcome::Fitted);
    EXPECT_EQ(t.View(), c.text) << c.digits << "e" << c.exponent;
    EXPECT_EQ(t.rounded, c.rounded) << c.digits << "e" << c.exponent;
  }
}

// A double's exact expansion given as a decimal is rounded as the double is.
TEST(Fitting, ADecimalRoundsAsTheBinaryOfTheSameValue) {
  std::mt19937_64 random(3);
  auto small = SmallDouble;
  for (int i = 0; i < 20000; ++i) {
    double v = i % 2 ? small(random) : std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    char exact[1200];
    std::snprintf(exact, sizeof exact, "%.767e", v);  // every double's digits, and more
    Decimal d = Printed(exact);
    for (const char* function : {"sine", "ln", "prime"}) {
      FittedText binary, decimal;
      ASSERT_EQ(FitDouble(function, 0, v, binary), FitOutcome::Fitted);
      if (!binary.rounded) continue;  // the decimal's own shortest text is its whole expansion
      ASSERT_EQ(FitDecimal(function, 0, d.negative, d.digits, d.point - static_cast<long>(d.digits.size()), false,
                           decimal),
                FitOutcome::Fitted);
      ASSERT_EQ(decimal.View(), binary.View()) << exact;
    }
  }
}

// ---------------------------------------------------------------------------
// The quick road against the exact one
// ---------------------------------------------------------------------------

// How many values of each kind the roads are compared on (about seven
// doubles and a float each): NUMERAVA_FITTING_SAMPLES for a longer look.
int RoadSamples() {
  const char* text = std::getenv("NUMERAVA_FITTING_SAMPLES");
  return text ? std::atoi(text) : 300'000;
}

// The same text and the same `rounded` from both roads, at a prompt of
// each width: the first value that differs, in hex.
template <class Float, class Quick, class Exact>
void RoadsAgree(Float v, Quick quick, Exact exact) {
  for (const char* function : {"sine", "fact", "ln"}) {
    FittedText fast, slow;
    FitOutcome a = quick(function, 0, v, fast), b = exact(function, 0, v, slow);
    ASSERT_EQ(a, b);
    ASSERT_TRUE(fast.View() == slow.View() && fast.rounded == slow.rounded)
        << function << " " << std::hexfloat << static_cast<double>(v) << ": quick " << fast.chars
        << (fast.rounded ? " (rounded)" : "") << ", exact " << slow.chars << (slow.rounded ? " (rounded)" : "");
    if (std::string_view(function) == "sine" && !slow.rounded) return;  // the wider prompts hold its shortest too
  }
}

void DoubleRoadsAgree(double v) { RoadsAgree(v, FitDouble, FitDoubleExactly); }

TEST(Fitting, TheQuickRoadWritesTheExactRoadsTexts) {
  std::mt19937_64 random(20270105);
  const int samples = RoadSamples();
  auto small = SmallDouble;
  for (int i = 0; i < samples; ++i) {
    // Every exponent, the denormals, inf and nan: the exact road is slow
    // for the widest exponents, and the quick one reads them as any other.
    if (i % 8 == 0) DoubleRoadsAgree(std::bit_cast<double>(random()));
    DoubleRoadsAgree(small(random));                    // as data often is
    // Near the midpoints where rounding twice could go wrong: decimals of
    // 2 to 17 digits ending in 5, at any exponent, read as the nearest
    // double (exactly the midpoint where the double holds it), and their
    // neighbours.
    char text[40];
    int digits = 2 + static_cast<int>(random() % 16);
    uint64_t mantissa = random() % 10'000'000'000'000'000ull;
    std::snprintf(text, sizeof text, "%017llu", static_cast<unsigned long long>(mantissa));
    text[digits - 1] = '5';
    text[0] = static_cast<char>('1' + random() % 9);
    std::snprintf(text + digits, sizeof text - static_cast<size_t>(digits), "e%d",
                  static_cast<int>(random() % 80) - 40 - digits);
    double near = std::strtod(text, nullptr);
    if (i % 2) near = -near;
    for (double v : {near, std::nextafter(near, 0.0), std::nextafter(near, INFINITY)}) DoubleRoadsAgree(v);
    // Whole numbers ending in 5 or in 5 and zeros, which a double holds exactly.
    uint64_t whole = (random() % 900'000'000'000'000ull) * 10 + 5;
    for (uint64_t scale = 1; whole * scale < (uint64_t{1} << 53); scale *= 10) {
      DoubleRoadsAgree(static_cast<double>(whole * scale));
    }
  }
  for (int e = -1074; e <= 1023; ++e) {
    double p = std::ldexp(1.0, e);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY), -p}) DoubleRoadsAgree(v);
  }
  for (double v : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                   std::numeric_limits<double>::min(), 0.0, -0.0}) {
    DoubleRoadsAgree(v);
  }
  std::mt19937 narrow(20270105);
  auto floatRoadsAgree = [](float v) { RoadsAgree(v, FitFloat, FitFloatExactly); };
  for (int i = 0; i < samples; ++i) {
    floatRoadsAgree(std::bit_cast<float>(static_cast<uint32_t>(narrow())));
    // Near the midpoints of 2 to 8 digits, as for the doubles.
    char text[40];
    int digits = 2 + static_cast<int>(narrow() % 7);
    std::snprintf(text, sizeof text, "%c%07u5e%d", static_cast<char>('1' + narrow() % 9),
                  static_cast<unsigned>(narrow() % 10'000'000), static_cast<int>(narrow() % 70) - 35 - digits);
    std::memmove(text + digits - 1, text + 8, std::strlen(text + 8) + 1);  // "d...d5eX" with `digits` digits
    float near = std::strtof(text, nullptr);
    for (float v : {near, std::nextafter(near, 0.0f), std::nextafter(near, INFINITY)}) floatRoadsAgree(v);
  }
}

// The fitted text, answered as typed, gives an answer: the same road as a
// text of the command line or the batch.
TEST(Fitting, TheTextAnswersAsTyped) {
  AnswerSetUp();
  std::mt19937_64 random(5);
  auto small = SmallDouble;
  for (int i = 0; i < 2000; ++i) {
    double v = small(random);
    for (const char* function : {"sine", "cosine", "arctangent", "ln", "power", "log", "prime"}) {
      FittedText t;
      ASSERT_EQ(FitDouble(function, 0, v, t), FitOutcome::Fitted);
      GivenWork work;
      work.function = GivenTextOf(function);
      work.count = std::string_view(function) == "power" || std::string_view(function) == "log" ? 2 : 1;
      work.texts = {GivenTextOf(t.View()), GivenTextOf("2")};
      std::string out;
      Answered a = AnswerOf(work, out);
      ASSERT_TRUE(a.outcome == Outcome::Answer || a.outcome == Outcome::RunTimeError) << function << " " << t.chars
                                                                                      << ": " << out;
      ASSERT_NE(a.status, kErrorBadNumber) << function << " " << t.chars << ": " << out;
    }
  }
}

}  // namespace
