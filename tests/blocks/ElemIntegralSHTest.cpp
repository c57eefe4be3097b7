// The integrators and the sample-and-hold block: tables, checks, attributes and runs against
// closed forms.

#include "BlockRun.h"
#include "blocks/ElemIntegral.h"
#include "blocks/ElemSH.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace elem_integral_sh_test {

namespace {

using namespace kx9test;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Serves only to turn a phase from radians into degrees. The expected gains and sine values below
// use the shorter 3.14159265358 instead.
constexpr double kPi = 3.14159265358979323846;

// Comparing addresses proves that the registry hands out the class's own table rows, not copies of
// them.
TEST(ElemIntegral, TypesAndDefaults) {
    ASSERT_EQ(ElemSet.GetElemType("F_INT"), &CElemIntegral::m_elemtype[0]);
    ASSERT_EQ(ElemSet.GetElemType("F_INTR"), &CElemIntegral::m_elemtype[1]);
    EXPECT_EQ(CElemIntegral::m_elemtype[1].type_id, 28);
    EXPECT_EQ(CElemIntegral::m_elemtype[1].pins, 3);
    EXPECT_EQ(CElemIntegral::m_models[0].extra, 1);
    auto f = MakeElem<CElemIntegral>("F_INTR", "I1");
    EXPECT_EQ(f->m_gain.value, 1.0);
    EXPECT_EQ(f->m_func_ic.value, 0.0);
    // Pin 2, the reset input of F_INTR, reports a different pin type from the signal input at pin
    // 0.
    EXPECT_EQ(f->GetCmpPinType(2), 2);
    EXPECT_EQ(f->GetCmpPinType(0), 1);
    ASSERT_EQ(ElemSet.GetElemType("X_SH"), &CElemSH::m_elemtype[0]);
    EXPECT_EQ(CElemSH::m_elemtype[0].type_id, 79);
    EXPECT_EQ(MakeElem<CElemSH>("X_SH", "S1")->m_ic.value, 0.0);
}

TEST_F(ElemCalc, IntegratorAndSampleHoldChecks) {
    auto f = MakeElem<CElemIntegral>("F_INT", "I1");
    EXPECT_TRUE(f->CheckParams(&calc));
    f->m_gain.invalid = true;
    f->m_func_ic.SetVal(kInf);
    EXPECT_FALSE(f->CheckParams(&calc));
    // Both faults of one call land in the error text, K before IC, so a check doesn't stop at its
    // first failure.
    EXPECT_EQ(calc.GetError(), "I1 : K : formula error\nI1 : IC = infinite\n");
    calc.ClearError();
    // This expects SetVal to lift the invalid mark set above: the message becomes "K = infinite"
    // and no longer "K : formula error".
    f->m_gain.SetVal(-kInf);
    f->m_func_ic.invalid = true;
    EXPECT_FALSE(f->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "I1 : K = infinite\nI1 : IC : formula error\n");
    calc.ClearError();
    auto s = MakeElem<CElemSH>("X_SH", "S1");
    s->m_ic.invalid = true;
    EXPECT_FALSE(s->CheckParams(&calc));
    s->m_ic.SetVal(kInf);
    EXPECT_FALSE(s->CheckParams(&calc));
    // No ClearError stands between the two calls, so the text holds one line from each, in call
    // order.
    EXPECT_EQ(calc.GetError(), "S1 : IC : formula error\nS1 : IC = infinite\n");
}

TEST(ElemIntegral, AttributesAndStatesRoundTrip) {
    auto f = MakeElem<CElemIntegral>("F_INTR", "I1");
    f->m_gain.SetVal(250);
    f->m_func_ic.SetVal(-1.5);
    CXMLNode node("Cmp");
    node.write = true;
    // The same call writes or reads depending on node.write. The last argument decides whether
    // initial conditions take part: with false, further down, func_ic is missing from the node and
    // GetAttribute returns its fallback "none".
    ASSERT_TRUE(f->SerializeCmp(&node, false, true));
    auto back = MakeElem<CElemIntegral>("F_INTR", "I2");
    node.write = false;
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->m_gain.value, 250.0);
    EXPECT_EQ(back->m_func_ic.value, -1.5);
    CXMLNode plain("Cmp");
    plain.write = true;
    ASSERT_TRUE(f->SerializeCmp(&plain, false, false));
    EXPECT_EQ(plain.GetAttribute("func_ic", "none"), "none");
    // 1/7 has no finite binary or decimal form, so the exact comparison after SaveIC(true) fails
    // if any digit is lost on the way into the formula. SaveIC(false) is asked only for its label.
    f->m_out = 1.0 / 7.0;
    EXPECT_EQ(f->SaveIC(false), "IC");
    f->SaveIC(true);
    EXPECT_EQ(f->m_func_ic.value, 1.0 / 7.0);

    auto s = MakeElem<CElemSH>("X_SH", "S1");
    s->m_ic.SetVal(0.75);
    CXMLNode sh("Cmp");
    sh.write = true;
    ASSERT_TRUE(s->SerializeCmp(&sh, false, true));
    auto s2 = MakeElem<CElemSH>("X_SH", "S2");
    sh.write = false;
    ASSERT_TRUE(s2->SerializeCmp(&sh, false, true));
    EXPECT_EQ(s2->m_ic.value, 0.75);
    s->m_held = 1.0 / 3.0;
    // The state is kept as hexadecimal text, which lets 1/3 come back bit for bit.
    EXPECT_EQ(get_csv_hex(s->GetState(), "f", 0), 1.0 / 3.0);
    s->SaveIC(true);
    EXPECT_EQ(s->m_ic.value, 1.0 / 3.0);
}

class IntegratorRun : public BlockRun {
protected:
    CElemIntegral* Integrator(const char* code, std::vector<int> nets, double k) {
        CElemIntegral* f = AddElem<CElemIntegral>(code, "I1", nets);
        f->m_gain.SetVal(k);
        return f;
    }
};

TEST_F(IntegratorRun, ConstantInputGivesARampFromTheInitialOutput) {
    // K = 1000, 1 mV: 1 V/s, from 0 and from an IC of 2 V.
    for (double ic : {0.0, 2.0}) {
        // A fresh document for each IC keeps the first run's state out of the second, so the
        // fixture's own document stays unused here.
        CDoc d;
        d.step = 1e-3;
        AddCmp<CTestV>(*d.cmps, "V1", 0, 1, 1e-3);
        auto f = MakeElem<CElemIntegral>("F_INT", "I1");
        SetNodes(*f, {1, 2});
        f->m_gain.SetVal(1000);
        f->m_func_ic.SetVal(ic);
        // The move hands the element over to the document's list, so its nodes and parameters have
        // to be set before this line.
        d.cmps->list.push_back(std::move(f));
        CTestProbe* p = AddCmp<CTestProbe>(*d.cmps, "M1", 2);
        ASSERT_TRUE(d.calc->sim_start());
        // The qualified name is needed because the fixture has a RunTo member of its own, which
        // hides the free function taking a calculator.
        ASSERT_TRUE(kx9test::RunTo(*d.calc, 0.1)) << d.calc->GetError();
        // Without a minimum number of points the loop below could pass after checking next to
        // nothing.
        ASSERT_GT(p->points.size(), 50u);
        EXPECT_EQ(p->V(0), ic);
        for (std::size_t i = 0; i < p->points.size(); ++i)
            EXPECT_NEAR(p->V(i), ic + p->points[i].t, 1e-9) << p->points[i].t;
    }
}

TEST_F(IntegratorRun, ACGainIsKOverOmegaWithAQuarterTurnLag) {
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 0.0);
    Integrator("F_INT", {1, 2}, 1000);
    ASSERT_TRUE(StartAC()) << calc.GetError();
    for (double f : {10.0, 159.0, 1e4}) {
        const std::complex<double> h = ACValue(f, v1->first_extra, 2);
        // The tolerance scales with the result because |h| spans three decades, from about 15.9 at
        // 10 Hz to 0.0159 at 10 kHz.
        EXPECT_NEAR(std::abs(h), 1000 / (2 * 3.14159265358 * f), 1e-9 * std::abs(h)) << f;
        EXPECT_NEAR(std::arg(h) * 180 / kPi, -90.0, 1e-9) << f;
    }
}

TEST_F(IntegratorRun, EdgeResetRestartsFromZeroAtItsEdgeOnly) {
    // 1 V into K = 1 from IC 2 V; the reset pin is high from 1 ms to 2 ms. View 2 restarts at
    // the rising edge (1 ms), view 3 at the falling one (2 ms); the other edge changes nothing.
    for (int view : {2, 3}) {
        CDoc d;
        d.step = 1e-5;
        SetCustomSteps(d, 1e-3, 0.1);
        AddCmp<CTestV>(*d.cmps, "V1", 0, 1, 1.0);
        AddCmp<CTestStepV>(*d.cmps, "V2", 0, 3, 0.0, 5.0, 1e-3);
        // V3 sits in series on top of V2, so net 4 is their sum: 0 V, then 5 V from 1 ms, and 0 V
        // again from 2 ms.
        AddCmp<CTestStepV>(*d.cmps, "V3", 3, 4, 0.0, -5.0, 2e-3);
        auto f = MakeElem<CElemIntegral>("F_INTR", "I1");
        SetNodes(*f, {1, 2, 4});
        f->view = view;
        f->m_func_ic.SetVal(2.0);
        d.cmps->list.push_back(std::move(f));
        CTestProbe* p = AddCmp<CTestProbe>(*d.cmps, "M1", 2);
        ASSERT_TRUE(d.calc->sim_start());
        ASSERT_TRUE(kx9test::RunTo(*d.calc, 3e-3)) << d.calc->GetError();
        const double edge = view == 2 ? 1e-3 : 2e-3;
        for (std::size_t i = 0; i < p->points.size(); ++i) {
            const double t = p->points[i].t;
            if (t >= edge && t <= edge + d.step) continue; // the located instant
            // For view 2 the output is 2.0005 V at 0.5 ms and 0.0005 V at 1.5 ms: a restart goes
            // to zero, not back to the IC. The tolerance of 2e-5 equals two steps of the 1 V/s
            // ramp.
            const double want = t < edge ? 2.0 + t : t - edge;
            EXPECT_NEAR(p->V(i), want, 2e-5) << view << " " << t;
        }
    }
}

TEST_F(IntegratorRun, LevelResetHoldsZeroWhileActiveAndResumesFromZero) {
    // View 0: reset high from 1 ms to 2 ms, then integration of 1 V from zero.
    doc.step = 1e-5;
    SetCustomSteps(doc, 1e-3, 0.1);
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestStepV>("V2", 0, 3, 0.0, 5.0, 1e-3);
    Add<CTestStepV>("V3", 3, 4, 0.0, -5.0, 2e-3);
    CElemIntegral* f = Integrator("F_INTR", {1, 2, 4}, 1.0);
    f->view = 0;
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3e-3)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        // Both changes of the level are left out for one step, as the point that first sees a
        // change may still carry the old output.
        if ((t >= 1e-3 && t <= 1e-3 + doc.step) || (t >= 2e-3 && t <= 2e-3 + doc.step)) continue;
        const double want = t < 1e-3 ? t : t < 2e-3 ? 0.0 : t - 2e-3;
        EXPECT_NEAR(p->V(i), want, 2e-5) << t;
    }
}

TEST_F(IntegratorRun, ResetAtTheLogicThresholdIsLow) {
    // A level reset held exactly at the threshold (2.5 V) does not reset.
    doc.step = 1e-4;
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestV>("V2", 0, 3, doc.logic_threshold);
    Integrator("F_INTR", {1, 2, 3}, 1.0);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1e-2)) << calc.GetError();
    // The output has to reach 0.01 V at 10 ms. If a level equal to the threshold counted as high,
    // it would be held at zero.
    EXPECT_NEAR(p->V(p->points.size() - 1), p->points.back().t, 1e-9);
}

// A 1 V, 100 Hz sine sampled by the control pulse from 1 ms to 3 ms.
class SampleRun : public BlockRun {
protected:
    // Builds and runs the circuit shared by the two edge tests: net 1 is the input, net 2 the
    // output and net 4 the control. It uses EXPECT because the ASSERT macros need a function
    // returning void.
    CTestProbe* Run(int view, double ic) {
        doc.step = 1e-6;
        SetCustomSteps(doc, 1e-3, 0.1);
        Add<CTestSine>("V1", 0, 1, 1.0, 100.0);
        Add<CTestStepV>("V2", 0, 3, 0.0, 5.0, 1e-3);
        Add<CTestStepV>("V3", 3, 4, 0.0, -5.0, 3e-3);
        CElemSH* s = AddElem<CElemSH>("X_SH", "S1", {1, 2, 4});
        s->view = view;
        s->m_ic.SetVal(ic);
        CTestProbe* p = Add<CTestProbe>("M1", 2);
        EXPECT_TRUE(calc.sim_start());
        EXPECT_TRUE(RunTo(4e-3)) << calc.GetError();
        return p;
    }
    static double In(double t) { return std::sin(2 * 3.14159265358 * 100 * t); }
};

TEST_F(SampleRun, RisingEdgeViewTakesOneSampleAndHoldsIt) {
    CTestProbe* p = Run(0, 0.25);
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        if (t >= 1e-3 && t <= 1e-3 + doc.step) continue;
        // The held value is sin(0.2 pi), about 0.588. The sine moves by at most 0.63 mV in a 1 us
        // step, so 1e-3 allows for a sample taken one step late.
        EXPECT_NEAR(p->V(i), t < 1e-3 ? 0.25 : In(1e-3), 1e-3) << t;
    }
}

TEST_F(SampleRun, FallingEdgeViewSamplesAtTheFall) {
    CTestProbe* p = Run(1, 0.0);
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        if (t >= 3e-3 && t <= 3e-3 + doc.step) continue;
        // The rise at 1 ms must leave the IC untouched. The fall at 3 ms then stores sin(0.6 pi),
        // about 0.951.
        EXPECT_NEAR(p->V(i), t < 3e-3 ? 0.0 : In(3e-3), 1e-3) << t;
    }
}

TEST_F(SampleRun, TrackViewsFollowWhileTrackingAndFreezeAtTheChange) {
    for (int view : {2, 3}) {
        // Adds the view to the message of any failure in this pass, including those of the ASSERT
        // lines that don't print it.
        SCOPED_TRACE(view);
        CDoc d;
        d.step = 1e-6;
        SetCustomSteps(d, 1e-3, 0.1);
        AddCmp<CTestSine>(*d.cmps, "V1", 0, 1, 1.0, 100.0);
        AddCmp<CTestStepV>(*d.cmps, "V2", 0, 3, 0.0, 5.0, 1e-3);
        AddCmp<CTestStepV>(*d.cmps, "V3", 3, 4, 0.0, -5.0, 3e-3);
        auto s = MakeElem<CElemSH>("X_SH", "S1");
        SetNodes(*s, {1, 2, 4});
        s->view = view;
        d.cmps->list.push_back(std::move(s));
        CTestProbe* p = AddCmp<CTestProbe>(*d.cmps, "M1", 2);
        ASSERT_TRUE(d.calc->sim_start());
        ASSERT_TRUE(kx9test::RunTo(*d.calc, 4e-3)) << d.calc->GetError();
        for (std::size_t i = 0; i < p->points.size(); ++i) {
            const double t = p->points[i].t;
            if ((t >= 1e-3 && t <= 1e-3 + d.step) || (t >= 3e-3 && t <= 3e-3 + d.step)) continue;
            // View 2 tracks while the control is high, view 3 while it is low.
            double want = 0.0;
            // View 2 shows the default IC of 0 V until the control first rises, follows the sine
            // and then freezes at 0.951 V. View 3 follows from the start, holds 0.588 V between
            // the edges and jumps back onto the sine at 3 ms.
            if (view == 2)
                want = t < 1e-3 ? 0.0 : t < 3e-3 ? In(t) : In(3e-3);
            else
                want = t < 1e-3 ? In(t) : t < 3e-3 ? In(1e-3) : In(t);
            EXPECT_NEAR(p->V(i), want, 1e-3) << t;
        }
    }
}

} // namespace

} // namespace elem_integral_sh_test
