#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "platform/Clock.h"
#include "solver/Calc.h"
#include "support/DocRunner.h"
#include "support/TestRunCmps.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace calc_errors_test {

namespace {

TEST(CalcErrors, SetAddAndClear) {
    CDoc doc;
    CCalc calc(&doc);
    calc.SetError("Zero resistance");
    calc.error_kind = 1;
    calc.AddError("Short circuit");
    EXPECT_EQ(calc.GetError(), "Zero resistance\nShort circuit");
    EXPECT_EQ(calc.error_kind, 1);
    calc.SetError("Infinite or invalid solution");
    EXPECT_EQ(calc.GetError(), "Infinite or invalid solution");
    calc.ClearError();
    EXPECT_EQ(calc.GetError(), "");
    EXPECT_EQ(calc.error_kind, 0);
}

TEST(CalcErrors, AddErrorOnEmptyTextStartsWithANewline) {
    CDoc doc;
    CCalc calc(&doc);
    calc.AddError("x");
    EXPECT_EQ(calc.GetError(), "\nx");
}

TEST(CalcErrors, UnknownErrorOnlyWhenNothingWasWritten) {
    CDoc doc;
    CCalc calc(&doc);
    calc.error_kind = 1;
    calc.SetUnknownError("1009");
    EXPECT_EQ(calc.GetError(), "Unknown error 1009");
    EXPECT_EQ(calc.error_kind, 0);
    // A model's message hides every outer stage code.
    calc.SetError("R1 : Zero resistance\n");
    calc.SetUnknownError("1005");
    EXPECT_EQ(calc.GetError(), "R1 : Zero resistance\n");
    // A stage stopped on request leaves the text empty: the stop is no error.
    calc.ClearError();
    calc.terminate = true;
    calc.SetUnknownError("1027");
    EXPECT_EQ(calc.GetError(), "");
}

struct TimeoutCase {
    int to;
    std::int64_t elapsed_ms;
    bool expected;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << "to=" << c.to << " elapsed=" << c.elapsed_ms << "ms";
}

class CalcTimeout : public testing::TestWithParam<TimeoutCase> {};

TEST_P(CalcTimeout, WholeSecondsMustExceedTheSetting) {
    const TimeoutCase& c = GetParam();
    CDoc doc;
    doc.timeout = c.to;
    CCalc calc(&doc);
    std::int64_t now = 123456;
    calc.timeout_clock = [&now] { return now; };
    calc.ResetTimeout();
    now += c.elapsed_ms;
    EXPECT_EQ(calc.IsTimeout(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, CalcTimeout,
                         testing::Values(TimeoutCase{0, 1000000, false},
                                         TimeoutCase{-3, 1000000, false}, TimeoutCase{1, 0, false},
                                         TimeoutCase{1, 1999, false}, TimeoutCase{1, 2000, true},
                                         TimeoutCase{5, 5999, false}, TimeoutCase{5, 6000, true}));

TEST(CalcErrors, ResetTimeoutTakesTheWallClock) {
    CDoc doc;
    CCalc calc(&doc);
    const std::int64_t before = kx9::CoarseClockMs();
    calc.ResetTimeout();
    EXPECT_GE(calc.clock_stamp, before);
    EXPECT_LE(calc.clock_stamp, kx9::CoarseClockMs());
}

TEST(CalcErrors, ARunsTimeOutCountsFromItsInitialisation) {
    // A solver made at the program's start (its stamp 0) and initialised for a run a minute
    // later by a caller that never stamps the clock itself.
    for (const bool transient : {true, false}) {
        CDoc doc;
        doc.timeout = 5;
        CCalc calc(&doc);
        std::int64_t now = 0;
        calc.timeout_clock = [&now] { return now; };
        now = 60000;
        calc.InitCalc(transient);
        EXPECT_FALSE(calc.IsTimeout()) << transient;
        now += 5999;
        EXPECT_FALSE(calc.IsTimeout()) << transient;
        now += 1;
        EXPECT_TRUE(calc.IsTimeout()) << transient;
    }
}

TEST(CalcErrors, AnACStartWithoutItsOwnClockStampSearchesItsStates) {
    // The operating point of an AC run, a minute after the program's start, by a caller that
    // initialises the solver and searches without ever calling ResetTimeout.
    CDoc doc;
    CCalc& calc = *doc.calc;
    const std::int64_t now = 60000;
    calc.timeout_clock = [now] { return now; };
    kx9test::AddCmp<kx9test::CTestV>(*doc.cmps, "V1", 0, 1, 1.0);
    kx9test::AddCmp<kx9test::CTestR>(*doc.cmps, "R1", 1, 2, 1000.0);
    kx9test::AddCmp<kx9test::CTestC>(*doc.cmps, "C1", 2, 0, 1e-6);
    calc.InitCalc(false);
    ASSERT_TRUE(calc.InitCmps(doc.cmps.get())) << calc.GetError();
    calc.NodeChange();
    ASSERT_TRUE(calc.CreateMatr());
    EXPECT_EQ(calc.calc_steady_state(), 0) << calc.GetError();
    EXPECT_EQ(calc.GetError(), "");
}

TEST(CalcErrors, SwitchingSearchTimesOutOnWholeSecondsPastTheStepsStamp) {
    // A diode circuit at its initial-condition search, its step stamped 3 s ago with a
    // 1 s limit: the search stops at its first pass; 1.5 s ago is 1 whole second, no
    // time-out, and the search finds its states. The clock stands still meanwhile, so the
    // search's own duration counts for nothing.
    std::string error;
    std::unique_ptr<CDoc> doc =
        kx9test::LoadDocument(std::string(KX9_TEST_DATA_DIR) + "/RectifiedLadder.kx9", error);
    ASSERT_TRUE(doc) << error;
    CCalc& calc = *doc->calc;
    const std::int64_t now = 600000;
    calc.timeout_clock = [now] { return now; };
    calc.sim_start();
    ASSERT_TRUE(calc.sim_execute()) << calc.GetError();
    ASSERT_EQ(calc.run_state, 1);
    doc->timeout = 1;
    calc.clock_stamp = now - 3000;
    EXPECT_EQ(calc.calc_ic(false), 4);
    EXPECT_EQ(calc.GetError(), "Time-out while calculating switching : reason unknown");
    calc.ClearError();
    calc.clock_stamp = now - 1500;
    EXPECT_EQ(calc.calc_ic(false), 0) << calc.GetError();
    calc.sim_stop();
}

TEST(CalcErrors, TraceErrorsNameTheTraceByItsDisplayName) {
    CDoc doc;
    CCalc calc(&doc);
    CTrace trace(doc.freq->traces.get());
    trace.expr = "V(R1)*2";
    trace.ac_out = 2;
    calc.error_kind = 1;
    calc.SetTraceError(&trace, "Unknown name x");
    EXPECT_EQ(calc.GetError(), "Trace Im of V(R1)*2 : Unknown name x\n");
    EXPECT_EQ(calc.error_kind, 0);
    trace.name = "out";
    trace.ac_out = 0;
    calc.SetTraceError(&trace, "Wrong AC source location for open loop trace");
    EXPECT_EQ(calc.GetError(), "Trace Im of V(R1)*2 : Unknown name x\n"
                               "Trace out : Wrong AC source location for open loop trace\n");
    // Without a message the trace's name goes before the text already there.
    calc.SetError("Division by zero");
    calc.error_kind = 1;
    calc.SetTraceError(&trace, nullptr);
    EXPECT_EQ(calc.GetError(), "Trace out : Division by zero");
    EXPECT_EQ(calc.error_kind, 0);
}

} // namespace

} // namespace calc_errors_test
