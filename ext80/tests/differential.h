// One operation on one set of operands, in software and on the x87, and what
// differs: the core of the equivalence sweeps and of the differential fuzz
// target. The operands are any 80-bit patterns.
#pragma once

#include "ext80/parts.h"  // NUMERAVA_X87_LONG_DOUBLE
#if NUMERAVA_X87_LONG_DOUBLE

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "ext80/soft_ext80.h"
#include "ext80/tests/parts_text.h"
#include "ext80/tests/x87_reference.h"
#include "ext80/x87_ext80.h"

namespace differential {

// The value of each enumerator indexes kOperationNames, so a new one goes before kCount, with its
// name at the same position in the table and a case in Difference.
enum class Operation {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kSquareRoot,
  kTruncate,
  kRoundToIntegral,
  kScale,
  kToInt64Truncated,
  kToInt64Rounded,
  kSplit,
  kCompare,
  kToDouble,
  kRelations,  // the six operators of both types
  kNegate,
  kAbsolute,
  kCount,
};

inline constexpr const char* kOperationNames[] = {
    "Add",      "Subtract",        "Multiply",          "Divide",           "SquareRoot",
    "Truncate", "RoundToIntegral", "ScaleByPowerOfTwo", "ToInt64Truncated", "ToInt64Rounded",
    "Split",    "Compare",         "ToDouble",          "Relations",        "Negate",
    "Absolute",
};
// Catches a missing or surplus name, but not two names in the wrong order.
static_assert(std::size(kOperationNames) == static_cast<size_t>(Operation::kCount));

inline std::string Flags(unsigned flags) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", flags);
  return text;
}

inline std::string Of(const x87_reference::Hard& h) { return Hex(h.value) + " flags " + Flags(h.flags); }
inline std::string Of(const soft::Result& r) { return Hex(r.value) + " flags " + Flags(r.flags); }

// The empty string means agreement. A difference in the flags alone is reported even when the
// values match.
inline std::string ValueDifference(soft::Result s, x87_reference::Hard h) {
  if (Same(s.value, h.value) && s.flags == h.flags) return "";
  return "software " + Of(s) + ", x87 " + Of(h);
}

inline std::string IntegerDifference(soft::IntResult s, x87_reference::HardInt h) {
  if (s.value == h.value && s.flags == h.flags) return "";
  return "software " + std::to_string(s.value) + " flags " + Flags(s.flags) + ", x87 " + std::to_string(h.value) +
         " flags " + Flags(h.flags);
}

// Indexed by the numeric value of an order in the kCompare case, so the entries must follow the
// enumerators of soft::Order.
constexpr const char* kOrderNames[] = {"less", "equal", "greater", "unordered"};

// Tries the six operators in turn and returns at the first that differs, so later ones may differ
// too. It overwrites the thread's soft::raisedFlags, losing whatever flags had gathered there.
inline std::string RelationDifference(Ext80Parts a, Ext80Parts b) {
  struct Relation {
    const char* name;
    bool (*soft)(SoftExt80, SoftExt80);
    bool (*x87)(X87Ext80, X87Ext80);
  };
  // SoftExt80 declares no !=, so the language derives it by negating ==: with a NaN operand ==
  // gives false and != gives true.
  static constexpr Relation kRelations[] = {
      {"==", [](SoftExt80 x, SoftExt80 y) { return x == y; }, [](X87Ext80 x, X87Ext80 y) { return x == y; }},
      {"!=", [](SoftExt80 x, SoftExt80 y) { return x != y; }, [](X87Ext80 x, X87Ext80 y) { return x != y; }},
      {"<", [](SoftExt80 x, SoftExt80 y) { return x < y; }, [](X87Ext80 x, X87Ext80 y) { return x < y; }},
      {"<=", [](SoftExt80 x, SoftExt80 y) { return x <= y; }, [](X87Ext80 x, X87Ext80 y) { return x <= y; }},
      {">", [](SoftExt80 x, SoftExt80 y) { return x > y; }, [](X87Ext80 x, X87Ext80 y) { return x > y; }},
      {">=", [](SoftExt80 x, SoftExt80 y) { return x >= y; }, [](X87Ext80 x, X87Ext80 y) { return x >= y; }},
  };
  for (const Relation& relation : kRelations) {
    // The operators only OR into this word, so without the reset the flags of one relation would
    // be counted again for the next.
    soft::raisedFlags = 0;
    bool s = relation.soft(SoftExt80::FromParts(a), SoftExt80::FromParts(b));
    unsigned softFlags = soft::raisedFlags;
    soft::raisedFlags = 0;
    // Volatile operands keep the compiler from working out the comparison in advance, which would
    // leave no flags in the hardware to read.
    volatile long double x = FromParts(a), y = FromParts(b);
    x87_reference::ClearFlags();
    // Storing into a volatile makes the comparison happen between the clearing and the reading of
    // the flags.
    volatile bool h = relation.x87(X87Ext80(x), X87Ext80(y));
    unsigned x87Flags = x87_reference::ReadFlags();
    if (s != h || softFlags != x87Flags) {
      return std::string(relation.name) + ": software " + (s ? "true" : "false") + " flags " + Flags(softFlags) +
             ", x87 " + (h ? "true" : "false") + " flags " + Flags(x87Flags);
    }
  }
  return "";
}

// a op b (or op a, or a x 2^scale) in both; "" when they agree in every bit
// and flag.
inline std::string Difference(Operation op, Ext80Parts a, Ext80Parts b, int scale) {
  using namespace x87_reference;
  // Only kScale uses scale, and b matters only to the four arithmetic operations, kCompare and
  // kRelations.
  switch (op) {
    case Operation::kAdd:
      return ValueDifference(soft::Add(a, b), X87Add(a, b));
    case Operation::kSubtract:
      return ValueDifference(soft::Subtract(a, b), X87Subtract(a, b));
    case Operation::kMultiply:
      return ValueDifference(soft::Multiply(a, b), X87Multiply(a, b));
    case Operation::kDivide:
      return ValueDifference(soft::Divide(a, b), X87Divide(a, b));
    case Operation::kSquareRoot:
      return ValueDifference(soft::SquareRoot(a), X87SquareRoot(a));
    // The x87 side has one rounding routine for this case and the next; the mode passed to it
    // tells them apart.
    case Operation::kTruncate:
      return ValueDifference(soft::Truncate(a), X87RoundToIntegral(a, kTowardZero));
    case Operation::kRoundToIntegral:
      return ValueDifference(soft::RoundToIntegral(a), X87RoundToIntegral(a, kNearest));
    case Operation::kScale:
      return ValueDifference(soft::ScaleByPowerOfTwo(a, scale), X87Scale(a, scale));
    case Operation::kToInt64Truncated:
      return IntegerDifference(soft::ToInt64Truncated(a), X87ToInt64(a, false));
    case Operation::kToInt64Rounded:
      return IntegerDifference(soft::ToInt64Rounded(a), X87ToInt64(a, true));
    // Both halves must match, but there is a single set of flags for the whole split.
    case Operation::kSplit: {
      soft::SplitResult s = soft::Split(a);
      HardSplit h = X87SplitByInstructions(a);
      if (Same(s.whole, h.whole) && Same(s.fraction, h.fraction) && s.flags == h.flags) return "";
      return "software " + Hex(s.whole) + " + " + Hex(s.fraction) + " flags " + Flags(s.flags) + ", x87 " +
             Hex(h.whole) + " + " + Hex(h.fraction) + " flags " + Flags(h.flags);
    }
    // Checks the order itself, which tells unordered apart from the rest; kRelations sees only
    // true or false.
    case Operation::kCompare: {
      soft::Comparison s = soft::Compare(a, b);
      HardComparison h = X87Compare(a, b);
      if (s.order == h.order && s.flags == h.flags) return "";
      return std::string("software ") + kOrderNames[static_cast<int>(s.order)] + " flags " + Flags(s.flags) + ", x87 " +
             kOrderNames[static_cast<int>(h.order)] + " flags " + Flags(h.flags);
    }
    case Operation::kToDouble: {
      soft::DoubleResult s = soft::ToDouble(a);
      HardDouble h = X87ToDouble(a);
      uint64_t bits;
      // The doubles are compared as bits because == would take +0 and -0 for equal and a NaN for
      // different from itself.
      std::memcpy(&bits, &s.value, 8);
      if (bits == h.bits && s.flags == h.flags) return "";
      // The longest text is 77 characters, with 16 digits for each value and 8 for each set of
      // flags, plus the terminator.
      char text[96];
      std::snprintf(text, sizeof text, "software %016llX flags %X, x87 %016llX flags %X",
                    static_cast<unsigned long long>(bits), s.flags, static_cast<unsigned long long>(h.bits), h.flags);
      return text;
    }
    case Operation::kRelations:
      return RelationDifference(a, b);
    case Operation::kNegate:
    case Operation::kAbsolute: {
      volatile long double x = FromParts(a);
      // Cleared before v is built, so a flag raised by the conversion into X87Ext80 counts as well
      // as one from the operation.
      ClearFlags();
      X87Ext80 v(x);
      Hard h = Finish((op == Operation::kNegate ? -v : Abs(v)).Native());
      Ext80Parts s = op == Operation::kNegate ? soft::Negate(a) : soft::Absolute(a);
      // The software functions return bare parts without flags, so 0 stands for them and any flag
      // the x87 raises here shows up as a difference.
      return ValueDifference({s, 0}, h);
    }
    case Operation::kCount:
      break;
  }
  // Not empty, so a caller that passes kCount or a value outside the enumeration sees a failure
  // and not an agreement.
  return "no such operation";
}

// The operands and the difference, for a message.
inline std::string Describe(Operation op, Ext80Parts a, Ext80Parts b, int scale, const std::string& difference) {
  // op must be below kCount, since it indexes the name table unchecked. b and scale are printed
  // even for operations that ignore them.
  return std::string(kOperationNames[static_cast<int>(op)]) + " of " + Hex(a) + " and " + Hex(b) + " (scale " +
         std::to_string(scale) + "): " + difference;
}

}  // namespace differential

#endif  // NUMERAVA_X87_LONG_DOUBLE
