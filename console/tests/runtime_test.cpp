// The failure path: fault flags to error numbers, the message and its place,
// the two ends of the program.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "console/console.h"
#include "console/runtime.h"
#include "console/testing/scripted_device.h"
#include "ext80/tests/values.h"

namespace {

// Any of the program's places, for calls that are not expected to fault.
constexpr Place kTestPlace = Place::LnLog;

const Ext80 Zero = 0, One = 1, Huge = std::numeric_limits<Ext80>::max(),
            Infinity = std::numeric_limits<Ext80>::infinity();

TEST(RunTimeMessage, HasTheFixedForm) {
  EXPECT_EQ(RunTimeErrorMessage(207, {0x0003, 0x0042}), "Runtime error 207 at 0003:0042.\r\n");
  // The number is padded to three decimal digits and each half of the place to four uppercase hex
  // digits: 5 prints as 005, 0x00AB as 00AB.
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
    Ended end = RunToEnd([&] { Checked(c.step(), kTestPlace); });
    EXPECT_EQ(end.code, c.number) << c.what;
    EXPECT_TRUE(end.output.starts_with("Runtime error " + std::to_string(c.number) + " at "))
        << c.what << ": " << end.output;
  }
}

TEST(RunTimeFaults, OnTheAnswerRoadTheFirstIsKeptAndNothingEnds) {
  // The steps after the first error go on; their errors change nothing.
  AnswerRun run;
  RaiseDivisionByZero();
  CheckFpu(Place::LogQuotient);
  EXPECT_EQ(RaisedFaultFlags(), 0u);
  RaiseInvalidOperation();
  CheckFpu(Place::LogResult);
  RunTimeError(kErrorOverflow, Place::TangentResult);
  EXPECT_EQ(run.Report().number, kErrorDivisionByZero);
  EXPECT_EQ(run.Report().place, PlaceOf(Place::LogQuotient));
  EXPECT_EQ(RaisedFaultFlags(), 0u);
}

TEST(RunTimeFaults, InvalidIsReportedBeforeDivisionByZeroBeforeOverflow) {
  EXPECT_EQ(RunToEnd([] {
              RaiseOverflow();
              RaiseDivisionByZero();
              RaiseInvalidOperation();
              CheckFpu(kTestPlace);
            }).code,
            207);
  EXPECT_EQ(RunToEnd([] {
              RaiseOverflow();
              RaiseDivisionByZero();
              CheckFpu(kTestPlace);
            }).code,
            200);
  EXPECT_EQ(RunToEnd([] {
              RaiseOverflow();
              CheckFpu(kTestPlace);
            }).code,
            205);
}

TEST(RunTimeFaults, UnderflowInexactAndDenormalsPass) {
  Ended end = RunToEnd([] {
    Ext80 tiny = Opaque(std::numeric_limits<Ext80>::min());
    Checked(tiny * tiny, kTestPlace);                                             // underflow to zero
    Checked(tiny / 3, kTestPlace);                                                // a denormal, inexact
    Checked(Opaque(One) / 3, kTestPlace);                                         // inexact
    Checked(Opaque(std::numeric_limits<Ext80>::denorm_min()) * One, kTestPlace);  // denormal operand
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
    CheckFpu(kTestPlace);
    EndProgram(0);
  });
  EXPECT_EQ(end.code, 0);
}

// The places are data: each check reports the value its place names, and no
// two places share a value.
#if !defined(_WIN32)
#if defined(__x86_64__) || defined(__i386__)
// An integer division by zero, which the processor faults on here.
__attribute__((no_sanitize("undefined"))) int DivideByZero() {
  volatile int dividend = 7, zero = 0;  // no constant the compiler could divide by other means
  volatile int quotient = dividend / zero;
  return quotient;
}
#endif

void FoundHook(int) {}

// A fresh start forgets the last run's lost output; the divide-fault hook is
// taken once per process and kept to its end: neither an end nor a second
// start touches the handler in place (here a host's, put there meanwhile).
TEST(RunTimeStartUp, AFreshStateTakesTheHookOnce) {
  RunToEnd([] { EndProgram(0); });
  auto before = std::signal(SIGFPE, FoundHook);
  Ending.OutputLost = 1;
  Ended end = RunToEnd([] {
    EXPECT_EQ(Ending.OutputLost, 0);
    RunTimeStartUp();
    EndProgram(0);
  });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(std::signal(SIGFPE, before), FoundHook);
}

// The processor's divide fault is run-time error 200; SIGFPE sent from
// outside is no fault of the program's and ends it as that signal does.
// Before, an outside SIGFPE was "Runtime error 200 at 0000:0000".
// (WebAssembly has neither the fault nor a process to send a signal to.)
#ifndef __EMSCRIPTEN__
TEST(RunTimeFaultsDeathTest, DivideFaultIsAnErrorAnOutsideSigfpeTheSignal) {
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_EXIT(
      {
        Console.device = nullptr;
        RunTimeStartUp();
        DivideByZero();
      },
      testing::ExitedWithCode(200), "");
#endif
  EXPECT_EXIT(
      {
        Console.device = nullptr;
        RunTimeStartUp();
        kill(getpid(), SIGFPE);
      },
      testing::KilledBySignal(SIGFPE), "");
}
#endif
#endif

TEST(FaultPlaces, EachPlaceHasItsOwnValue) {
  constexpr size_t kCount = std::size(kPlaces);
  for (size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(static_cast<size_t>(kPlaces[i].place), i) << "the table is in the order of Place";
    EXPECT_FALSE(kPlaces[i].what.empty()) << i;
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(kPlaces[i].at, kPlaces[j].at) << kPlaces[i].what << " and " << kPlaces[j].what;
    }
  }
  // The values the program has always shown for a few of them.
  EXPECT_EQ(PlaceOf(Place::LnLog), (ErrorPlace{0x0005, 0x0039}));
  EXPECT_EQ(PlaceOf(Place::TrigArgument), (ErrorPlace{0x0004, 0x002C}));
  EXPECT_EQ(PlaceOf(Place::FactorialProduct), (ErrorPlace{0x000A, 0x0014}));
}

TEST(FaultPlaces, ChecksReportTheirPlace) {
  for (const PlaceEntry& entry : kPlaces) {
    Ended fault = RunToEnd([&] { Checked(Opaque(One) / Zero, entry.place); });
    EXPECT_EQ(fault.output, RunTimeErrorMessage(kErrorDivisionByZero, entry.at)) << entry.what;
    Ended io = RunToEnd([&] {
      RunTime.PendingIoError = kErrorBadNumber;
      CheckIo(entry.place);
    });
    EXPECT_EQ(io.output, RunTimeErrorMessage(kErrorBadNumber, entry.at)) << entry.what;
  }
}

TEST(RunTimeEnd, MessageGoesAtTheCursorAfterBufferedText) {
  Ended end = RunToEnd([] {
    ClearScreen();
    MoveCursor(23, 19);
    WriteText("Answer=");
    EndWithError(kErrorInvalidOperation, kTestPlace);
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
