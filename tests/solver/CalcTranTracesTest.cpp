// Transient runs read through their traces: the solver sets the traces up when the run is
// built and hands every stored point to them.

#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "models/ElemC.h"
#include "models/ElemR.h"
#include "models/ElemTestSupport.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TestRunCmps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace calc_tran_traces_test {

namespace {

using namespace kx9test;

// A 2 V step at 0+ into R1 = 2k and C1 = 0.5u (tau = 1 ms); C1 from ground to net 2.
class TraceRun : public testing::Test {
protected:
    static constexpr double kTau = 1e-3;

    void SetUp() override {
        // The step is a two-hundredth of the 1 ms time constant, fine enough for the 2e-5 V
        // tolerance that the tests put on the capacitor voltage.
        doc.step = 5e-6;
        AddCmp<CTestStepV>(*doc.cmps, "V1", 0, 1, 0.0, 2.0, 0.0)->id = 1;
        // The two values fix kTau: 2000 * 0.5e-6 = 1e-3 s. Changing either one without kTau makes
        // Exact wrong for every test here.
        AddElem<CElemR>("R_R", "R1", {1, 2}, 2)->m_r.SetVal(2000.0);
        AddElem<CElemC>("C_C", "C1", {0, 2}, 3)->m_c.SetVal(0.5e-6);
    }

    template <class T>
    T* AddElem(const char* code, const char* name, std::vector<int> nets, int id) {
        std::unique_ptr<T> cmp = MakeElem<T>(code, name);
        EXPECT_NE(cmp, nullptr);
        SetNodes(*cmp, nets);
        cmp->id = id;
        // The pointer is taken before the move, because the list owns the component afterwards and
        // cmp is then empty.
        T* raw = cmp.get();
        doc.cmps->list.push_back(std::move(cmp));
        return raw;
    }

    // A trace's place in the list is the order of the AddTrace calls, counted from 0. The prepared
    // expressions name traces by that place, so swapping two calls in a test changes the expected
    // text.
    CTrace* AddTrace(int kind, int cmpId, const char* expr, const char* name = "") {
        auto trace = std::make_unique<CTrace>(doc.tran->traces.get());
        trace->kind = kind;
        trace->cmp_id = cmpId;
        trace->expr = expr;
        trace->name = name;
        CTrace* raw = trace.get();
        doc.tran->traces->Add(std::move(trace));
        return raw;
    }

    static double Exact(double t) { return 2.0 * (1 - std::exp(-t / kTau)); }

    bool RunTo(double end) { return kx9test::RunTo(calc, end); }

    CDoc doc;
    CCalc& calc = *doc.calc;
};

TEST_F(TraceRun, AVoltageTraceFollowsTheExponential) {
    CTrace* v = AddTrace(TRACE_V, 3, "V(C1)");
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(5 * kTau)) << calc.GetError();
    CData* run = v->current_run;
    ASSERT_NE(run, nullptr);
    ASSERT_GT(run->GetCount(), 20);
    // Neither start value can be a right answer, so a read that returns true but writes nothing
    // fails the exact comparisons with 0 below.
    double t = -1.0;
    double y = -1.0;
    ASSERT_TRUE(run->GetDataAt(0, &t, &y, false));
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(y, 0.0);
    for (int i = 0; i < run->GetCount(); ++i) {
        ASSERT_TRUE(run->GetDataAt(i, &t, &y, false));
        EXPECT_NEAR(y, Exact(t), 2e-5) << t;
    }
    // After the loop t still holds the time of the last stored point, which must reach the end
    // that was asked for.
    EXPECT_GE(t, 5 * kTau);
    EXPECT_TRUE(calc.sim_stop());
    EXPECT_EQ(calc.GetError(), "");
}

TEST_F(TraceRun, AFunctionTraceReadsTheVoltageTraceAtEveryPoint) {
    // The function trace is added first on purpose: it gets place 0 and refers to place 1, so
    // evaluating in list order would read the voltage before it is stored for that point.
    CTrace* f = AddTrace(TRACE_FUNCTION, 0, "V(C1)*2-t", "twice");
    CTrace* v = AddTrace(TRACE_V, 3, "V(C1)");
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3 * kTau)) << calc.GetError();
    EXPECT_EQ(f->prepared_expr, "{1}*2-t");
    // The function trace follows the trace it refers to.
    EXPECT_EQ(doc.tran->traces->calc_order, (std::vector<int>{1, 0}));
    ASSERT_GT(f->current_run->GetCount(), 20);
    for (int i = 0; i < f->current_run->GetCount(); ++i) {
        double t = 0.0;
        double y = 0.0;
        ASSERT_TRUE(f->current_run->GetDataAt(i, &t, &y, false));
        double vy = 0.0;
        ASSERT_TRUE(v->current_run->GetDataPoint(t, &vy, false));
        EXPECT_NEAR(y, 2 * vy - t, 1e-12) << t;
        // The expression doubles the voltage, and with it the allowed error: 2 * 2e-5 = 4e-5.
        EXPECT_NEAR(y, 2 * Exact(t) - t, 4e-5) << t;
    }
}

TEST_F(TraceRun, AFunctionTraceReadsComponentsFromTheSolver) {
    // No trace of R1: I(R1) comes from the solution itself, (v(C1) - 2 V) / 2k.
    CTrace* f = AddTrace(TRACE_FUNCTION, 0, "I(R1)*2000", "i");
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(2 * kTau)) << calc.GetError();
    EXPECT_EQ(f->prepared_expr, "I(R1)*2000");
    ASSERT_GT(f->current_run->GetCount(), 20);
    // Point 0 is left out because the source steps only at 0+. The expected curve starts at -2,
    // which holds only once the 2 V are applied.
    for (int i = 1; i < f->current_run->GetCount(); ++i) {
        double t = 0.0;
        double y = 0.0;
        ASSERT_TRUE(f->current_run->GetDataAt(i, &t, &y, false));
        EXPECT_NEAR(y, Exact(t) - 2.0, 4e-5) << t;
    }
}

TEST_F(TraceRun, WithoutStoringBeforeStartOnePointIsKeptBeforeIt) {
    doc.sbs = false;
    doc.start = 2 * kTau;
    CTrace* v = AddTrace(TRACE_V, 3, "V(C1)");
    ASSERT_TRUE(calc.sim_start());
    // This stops at 1 ms, well before the start time of 2 ms.
    ASSERT_TRUE(RunTo(doc.start / 2)) << calc.GetError();
    // Before start the trace holds the newest point only.
    ASSERT_EQ(v->current_run->GetCount(), 1);
    double t = 0.0;
    double y = 0.0;
    ASSERT_TRUE(v->current_run->GetDataAt(0, &t, &y, false));
    EXPECT_EQ(t, calc.t);
    EXPECT_NEAR(y, Exact(t), 2e-5);
    ASSERT_TRUE(RunTo(3 * kTau)) << calc.GetError();
    ASSERT_GT(v->current_run->GetCount(), 20);
    int before = 0;
    for (int i = 0; i < v->current_run->GetCount(); ++i) {
        ASSERT_TRUE(v->current_run->GetDataAt(i, &t, &y, false));
        // Counts what is left from before the start time; the run now goes on to 3 ms, so later
        // points are added behind the kept one.
        if (t < doc.start) ++before;
        EXPECT_NEAR(y, Exact(t), 2e-5) << t;
    }
    EXPECT_EQ(before, 1);
}

TEST_F(TraceRun, StoringBeforeStartKeepsEveryPoint) {
    doc.start = 2 * kTau;
    CTrace* v = AddTrace(TRACE_V, 3, "V(C1)");
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(doc.start)) << calc.GetError();
    EXPECT_GT(v->current_run->GetCount(), 20);
}

TEST_F(TraceRun, AFailingFunctionTraceEndsTheRunWithItsName) {
    AddTrace(TRACE_V, 3, "V(C1)");
    // t-t is 0 at whatever time the solver has reached, so the division fails as soon as the trace
    // is evaluated.
    AddTrace(TRACE_FUNCTION, 0, "1/(t-t)", "broken");
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(RunTo(kTau));
    EXPECT_NE(calc.GetError().find("Trace broken : Division by zero"), std::string::npos)
        << calc.GetError();
    EXPECT_TRUE(calc.sim_stop());
    // rfind with position 0 matches only at the very beginning, so this checks a prefix. It is
    // read after sim_stop, while the check above accepts the trace's message anywhere in the text.
    EXPECT_EQ(calc.GetError().rfind("Transient error:\nt=", 0), 0u) << calc.GetError();
}

TEST_F(TraceRun, ACircularReferenceKeepsTheRunFromStarting) {
    AddTrace(TRACE_FUNCTION, 0, "b+1", "a");
    AddTrace(TRACE_FUNCTION, 0, "a+1", "b");
    // Starting still succeeds with the circular pair; the error comes out of the first
    // sim_execute, which is where traces are prepared.
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(calc.sim_execute());
    EXPECT_EQ(calc.GetError(), "Trace a: circular reference");
    EXPECT_EQ(calc.run_state, 0);
}

TEST_F(TraceRun, TracesChangedDuringARunAreSetUpAgain) {
    CTrace* v = AddTrace(TRACE_V, 3, "V(C1)");
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(kTau)) << calc.GetError();
    const int state = calc.run_state;
    CTrace* f = AddTrace(TRACE_FUNCTION, 0, "V(C1)+1");
    // The new trace needs a run of its own before the solver stores points into it, so this comes
    // before the command is raised.
    f->CreateRunData(true);
    // fetch_or adds the bit without losing other pending commands. The next sim_execute must take
    // it and leave the word at 0.
    calc.commands.fetch_or(2);
    ASSERT_TRUE(calc.sim_execute()) << calc.GetError();
    EXPECT_EQ(calc.commands.load(), 0);
    EXPECT_EQ(f->prepared_expr, "{0}+1");
    EXPECT_EQ(calc.run_state == 0, state == 0);
    ASSERT_TRUE(RunTo(2 * kTau)) << calc.GetError();
    ASSERT_GT(f->current_run->GetCount(), 5);
    double t = 0.0;
    double y = 0.0;
    ASSERT_TRUE(f->current_run->GetDataAt(f->current_run->GetCount() - 1, &t, &y, false));
    double vy = 0.0;
    // The voltage is read at the time of the function trace's last point, so the two values belong
    // to the same instant although the traces began at different times.
    ASSERT_TRUE(v->current_run->GetDataPoint(t, &vy, false));
    EXPECT_NEAR(y, vy + 1, 1e-12);
}

} // namespace

} // namespace calc_tran_traces_test
