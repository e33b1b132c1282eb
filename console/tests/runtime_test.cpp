// The failure path: fault flags to error numbers, the message and its place,
// the two ends of the program.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "console/console.h"
#include "console/runtime.h"
#include "console/testing/scripted_device.h"
#include "ext80/tests/values.h"

namespace {

const Ext80 Zero = 0, One = 1, Huge = std::numeric_limits<Ext80>::max(),
            Infinity = std::numeric_limits<Ext80>::infinity();

TEST(RunTimeMessage, HasTheFixedForm) {
  EXPECT_EQ(RunTimeErrorMessage(207, {0x0003, 0x0042}), "Runtime error 207 at 0003:0042.\r\n");
  EXPECT_EQ(RunTimeErrorMessage(5, {0xBEEF, 0x00AB}), "Runtime error 005 at BEEF:00AB.\r\n");
}

TEST(RunTimeFaults, EachConditionHasItsNumber) {
  struct {
    const char* what;
    std::function<Ext80()> step;
    int number;
  } cases[] = {
      {"1 / 0", [] { return Opaque(One) / Zero; }, 200},
      {"0 / 0", [] { return Opaque(Zero) / Zero; }, 207},
      {"max * 2", [] { return Opaque(Huge) * 2; }, 205},
      {"sqrt(-1)", [] { return Sqrt(-Opaque(One)); }, 207},
      {"inf - inf", [] { return Opaque(Infinity) - Infinity; }, 207},
  };
  for (const auto& c : cases) {
    Ended end = RunToEnd([&] { Checked(c.step()); });
    EXPECT_EQ(end.code, c.number) << c.what;
    EXPECT_TRUE(end.output.starts_with("Runtime error " + std::to_string(c.number) + " at "))
        << c.what << ": " << end.output;
  }
}

TEST(RunTimeFaults, InvalidIsReportedBeforeDivisionByZeroBeforeOverflow) {
  EXPECT_EQ(RunToEnd([] { RaiseOverflow(); RaiseDivisionByZero(); RaiseInvalidOperation(); CheckFpu(); }).code,
            207);
  EXPECT_EQ(RunToEnd([] { RaiseOverflow(); RaiseDivisionByZero(); CheckFpu(); }).code, 200);
  EXPECT_EQ(RunToEnd([] { RaiseOverflow(); CheckFpu(); }).code, 205);
}

TEST(RunTimeFaults, UnderflowInexactAndDenormalsPass) {
  Ended end = RunToEnd([] {
    Ext80 tiny = Opaque(std::numeric_limits<Ext80>::min());
    Checked(tiny * tiny);            // underflow to zero
    Checked(tiny / 3);               // a denormal, inexact
    Checked(Opaque(One) / 3);                // inexact
    Checked(Opaque(std::numeric_limits<Ext80>::denorm_min()) * One);  // denormal operand
    EndProgram(0);
  });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.output, "");
}

TEST(RunTimeFaults, QuietScopeLeavesNoFlag) {
  Ended end = RunToEnd([] {
    {
      QuietFaults quiet;
      Opaque(Opaque(One) / Zero);
    }
    CheckFpu();
    EndProgram(0);
  });
  EXPECT_EQ(end.code, 0);
}

TEST(RunTimeFaults, EachPlaceHasItsOwnStableLocation) {
  auto place = [](int which) {
    return RunToEnd([which] {
      if (which == 0) Checked(Opaque(One) / Zero);
      if (which == 1) Checked(Opaque(One) / Zero);
    }).output;
  };
  std::string first = place(0), second = place(1);
  EXPECT_NE(first, second);
  EXPECT_EQ(first, place(0));
  // This file is not in the program's list of units: its segment is a hash
  // with bit 15 set; the offset is the line.
  ErrorPlace p = PlaceOf(Here::current());
  EXPECT_GE(p.segment, 0x8000);
  EXPECT_EQ(p.offset, __LINE__ - 2);
}

TEST(RunTimeEnd, MessageGoesAtTheCursorAfterBufferedText) {
  Ended end = RunToEnd([] {
    ClearScreen();
    MoveCursor(23, 19);
    WriteText("Answer=");
    EndWithError(kErrorInvalidOperation);
  });
  EXPECT_EQ(end.code, 207);
  EXPECT_EQ(GridLine(Console.Screen, 19), std::string(22, ' ') + "Answer=");
  EXPECT_EQ(end.column, 30);
  EXPECT_EQ(end.line, 19);
  EXPECT_TRUE(end.output.ends_with(".\r\n"));
}

TEST(RunTimeEnd, EndProgramWritesNoMessage) {
  Ended end = RunToEnd([] { EndProgram(0); });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.output, "");
}

}  // namespace
