/*
 * Runs small circuits of test components through the solver's transient run and checks the outcome
 * against closed-form curves, expected run states, operation counts or exact error texts. A test
 * fills a CDoc with components, sets step and mode, calls sim_start, and then drives sim_execute
 * call by call or through RunTo, which stops at a given time. The probe component records the
 * points and the operations it is asked for, and the checks read that record. Settings have to be
 * in place before the first sim_execute, because that call checks them and sets the circuit up.
 */
#include "document/Cmps.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>

namespace calc_tran_test {

namespace {

using namespace kx9test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A document whose components are test components, run through its solver.
class TranCalc : public testing::Test {
protected:
    template <class T, class... Args>
    T* Add(Args... args) {
        return AddCmp<T>(*doc.cmps, args...);
    }

    // Calls sim_execute until t reaches end; false when a call fails.
    bool RunTo(double end, int max_calls = 2000000) { return kx9test::RunTo(calc, end, max_calls); }

    void Custom(double min_factor, double restart_factor) {
        SetCustomSteps(doc, min_factor, restart_factor);
    }

    CDoc doc;
    // Refers to the solver that doc holds, so it has to stay declared after doc: members are
    // initialised in the order of their declaration.
    CCalc& calc = *doc.calc;
};

// Step response of R = 1k, C = 1u (tau = 1 ms) to a 1 V step at 0+.
struct SRcCase {
    int mode;
    double step;
    // Largest absolute error in volts allowed at any point of the run, not an error per step.
    double tol;
};

class RcStep : public TranCalc, public testing::WithParamInterface<SRcCase> {};

// The source steps at 0+, so the point at t = 0 still has to read exactly 0 V and the curve 1 -
// exp(-t / tau) starts from there. The run goes on for five time constants, up to about 0.993 V.
// The largest error is gathered first and compared once, while the times are checked pair by pair
// to be strictly increasing.
TEST_P(RcStep, FollowsTheExactExponential) {
    const SRcCase c = GetParam();
    doc.step_mode = c.mode;
    doc.step = c.step;
    const double tau = 1e-3;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    Add<CTestR>("R1", 1, 2, 1000.0);
    Add<CTestC>("C1", 2, 0, 1e-6);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(5 * tau)) << calc.GetError();
    ASSERT_GT(p->points.size(), 20u);
    EXPECT_EQ(p->points[0].t, 0.0);
    EXPECT_EQ(p->V(0), 0.0);
    double worst = 0;
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        worst = std::max(worst, std::fabs(p->V(i) - (1 - std::exp(-t / tau))));
        if (i > 0) {
            EXPECT_GT(t, p->points[i - 1].t);
        }
    }
    EXPECT_LE(worst, c.tol);
    EXPECT_TRUE(calc.sim_stop());
    EXPECT_EQ(calc.GetError(), "");
}

// The two STEP_OPTIMAL rows check the order of the method as well as its size: a step ten times
// smaller, 5e-6 instead of 5e-5, has to bring the error down a hundredfold, from 1e-3 to 1e-5, as
// a second-order method does.
INSTANTIATE_TEST_SUITE_P(StepsAndModes, RcStep,
                         testing::Values(SRcCase{STEP_OPTIMAL, 5e-5, 1e-3},
                                         SRcCase{STEP_OPTIMAL, 5e-6, 1e-5},
                                         SRcCase{STEP_ACCURATE, 2e-5, 1e-4},
                                         SRcCase{STEP_CONSTANT, 5e-6, 1e-4},
                                         SRcCase{STEP_FAST, 1e-5, 1e-4}));

// The state is read after each call, so the list holds what each call leaves behind for the next
// one. The first call only sets the run up and leaves kRunInitial; the trapezoid state then has to
// hold from call to call. Values are not compared here, so a change in the start-up sequence shows
// up as a wrong state and not as a small error in a curve.
TEST_F(TranCalc, StatesAfterTheFirstPointAreBackwardEulerThenTrapezoidal) {
    doc.step = 1e-5;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    Add<CTestR>("R1", 1, 2, 1000.0);
    Add<CTestC>("C1", 2, 0, 1e-6);
    ASSERT_TRUE(calc.sim_start());
    const int expected[] = {CCalc::kRunInitial,        CCalc::kRunNewState,  CCalc::kRunStartUp,
                            CCalc::kRunFirstTrapezoid, CCalc::kRunTrapezoid, CCalc::kRunTrapezoid,
                            CCalc::kRunTrapezoid};
    for (int state : expected) {
        ASSERT_TRUE(calc.sim_execute()) << calc.GetError();
        EXPECT_EQ(calc.run_state, state);
    }
}

// A resistor whose model row says it has no work in a step, counting what it is asked.
const SElemModel kIdleModels[] = {
    {.name = "R", .id = MODEL_R, .passes = EPassMarks::kIdleInSteps},
    {},
};
const SElemType kIdleType{.code = "R_R", .type_id = 1, .pins = 2, .models = kIdleModels};

// Counts the calls and passes them on to CTestR, so the resistor behaves electrically as usual and
// only its type row differs. The type is inherited, so it can be replaced in the constructor's
// body but not in its initialiser list.
class CIdleR : public CTestR {
public:
    CIdleR(const char* cmp_name, int a, int b, double r) : CTestR(cmp_name, a, b, r) {
        type = &kIdleType;
    }
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override {
        ops[op]++;
        return CTestR::CalcFunc(calc, op, t);
    }
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override {
        zone_checks++;
        return CTestR::CheckZone(calc, commit, changed);
    }
    // Calls by operation code. Reading an operation that was never asked for gives 0, because
    // operator[] adds a missing entry with that value; the tests compare such entries directly.
    std::map<int, int> ops;
    int zone_checks = 0;
};

// R1 is the only path that charges C1, so the exact curve at node 2 shows that its stamp is in the
// matrix although the steps pass it by. The counts then show both sides: the probe is asked in the
// steps, and the idle resistor is stamped but gets no outputs, sources, accept or zone check.
TEST_F(TranCalc, ComponentsIdleInStepsAreStampedButLeftOutOfTheSteps) {
    doc.step = 2e-5;
    const double tau = 1e-3;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    CIdleR* r = Add<CIdleR>("R1", 1, 2, 1000.0);
    Add<CTestC>("C1", 2, 0, 1e-6);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3 * tau)) << calc.GetError();
    ASSERT_GT(p->points.size(), 100u);
    for (std::size_t i = 0; i < p->points.size(); i++)
        EXPECT_NEAR(p->V(i), 1 - std::exp(-p->points[i].t / tau), 1e-4) << i;
    // The other components still get every step's operations.
    EXPECT_EQ(p->ops[CALC_ACCEPT], int(p->points.size()));
    // Accepted points are counted exactly above, but these two are lower bounds: one point may
    // come without them, and a step that is tried again may ask for them again.
    EXPECT_GE(p->ops[CALC_OUTPUTS], int(p->points.size()) - 1);
    EXPECT_GE(p->ops[CALC_SOURCES], int(p->points.size()) - 1);
    EXPECT_GT(r->ops[CALC_STAMP], 0);
    EXPECT_EQ(r->ops[CALC_OUTPUTS], 0);
    EXPECT_EQ(r->ops[CALC_SOURCES], 0);
    EXPECT_EQ(r->ops[CALC_ACCEPT], 0);
    EXPECT_EQ(r->zone_checks, 0);
}

const SElemModel kFirstPassModels[] = {
    {.name = "R", .id = MODEL_R, .passes = EPassMarks::kFirstPassOnly},
    {},
};
const SElemType kFirstPassType{.code = "R_R", .type_id = 1, .pins = 2, .models = kFirstPassModels};

// Counts the stamping calls of each pass.
class CPassR : public CTestR {
public:
    // With first_only false the component keeps the type CTestR gave it and serves as the control
    // that has to be stamped in both passes.
    CPassR(const char* cmp_name, int a, int b, double r, bool first_only)
        : CTestR(cmp_name, a, b, r) {
        if (first_only) type = &kFirstPassType;
    }
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override {
        // The pass number is used directly as an index, so this relies on stamp_pass being 0 or 1.
        if (op == CALC_STAMP) stamps[calc->stamp_pass]++;
        return CTestR::CalcFunc(calc, op, t);
    }
    int stamps[2] = {0, 0};
};

// The two 500 Ohm resistors in series make up the 1k that gives tau = 1 ms, so losing the stamp of
// either would spoil the curve. The equal counts for R2 show that every first pass was followed by
// a second one, and so the zero for R1 is not just a second pass that did not take place.
TEST_F(TranCalc, ComponentsThatStampInTheFirstPassOnlyAreLeftOutOfTheSecond) {
    doc.step = 2e-5;
    const double tau = 1e-3;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    CPassR* first = Add<CPassR>("R1", 1, 2, 500.0, true);
    CPassR* both = Add<CPassR>("R2", 2, 3, 500.0, false);
    Add<CTestC>("C1", 3, 0, 1e-6);
    CTestProbe* p = Add<CTestProbe>("M1", 3);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3 * tau)) << calc.GetError();
    ASSERT_GT(p->points.size(), 100u);
    for (std::size_t i = 0; i < p->points.size(); i++)
        EXPECT_NEAR(p->V(i), 1 - std::exp(-p->points[i].t / tau), 1e-4) << i;
    EXPECT_GT(first->stamps[0], 0);
    EXPECT_EQ(first->stamps[1], 0);
    EXPECT_GT(both->stamps[0], 0);
    EXPECT_EQ(both->stamps[1], both->stamps[0]);
}

// The instant lies 3.7 nominal steps into the run, so a regular grid of 1e-4 would step over it
// and the solver has to shorten a step to land there. The value at the instant itself is still 0
// V, because the source changes just after it; the exponential is measured from that point.
TEST_F(TranCalc, AStepSourceInstantIsHitExactly) {
    doc.step = 1e-4;
    const double at = 3.7e-4;
    const double tau = 1e-3;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, at);
    Add<CTestR>("R1", 1, 2, 1000.0);
    Add<CTestC>("C1", 2, 0, 1e-6);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(4e-3)) << calc.GetError();
    // Stays 0 when no point matches. Index 0 is the point at t = 0 and cannot be the instant, so
    // the check after the loop tells a miss from a hit.
    std::size_t hit = 0;
    for (std::size_t i = 0; i < p->points.size(); i++)
        if (p->points[i].t == at || std::fabs(p->points[i].t - at) <= 1e-15) hit = i;
    ASSERT_GT(hit, 0u);
    EXPECT_EQ(p->V(hit), 0.0);
    for (std::size_t i = hit; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), 1 - std::exp(-(t - at) / tau), 2e-3) << t;
    }
}

// R1 = 1k charges C = 1u from 1 V; the switch puts 250 Ohm across C above
// 0.5 V and takes it away below 0.3 V: charging with tau1 = 1 ms towards 1 V,
// discharging with tau2 = 200 us towards 0.2 V.
class Relaxation : public TranCalc {
protected:
    // The thresholds have to lie between the two levels the capacitor heads for, or the
    // oscillation would stop: 0.5 V is below the 1 V of charging, and 0.3 V is above the 0.2 V of
    // discharging. The smallest step is 1e-3 of 1e-5 s, that is 1e-8 s, which sets how closely a
    // switching instant can be located.
    void SetUp() override {
        doc.step = 1e-5;
        Custom(1e-3, 0.1);
        Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
        Add<CTestR>("R1", 1, 2, 1000.0);
        Add<CTestC>("C1", 2, 0, 1e-6);
        sw = Add<CTestHystSwitch>("S1", 2, 0, 250.0, 0.5, 0.3);
        probe = Add<CTestProbe>("M1", 2);
    }

    // Indices of the last points before each switching: where the slope turns.
    std::vector<std::size_t> Turns() const {
        std::vector<std::size_t> turns;
        const auto& pts = probe->points;
        // The first and last points have a neighbour on one side only and cannot be judged. A
        // voltage going 0.49, 0.50, 0.49 gives the index of the 0.50, the last point before the
        // switch acts. A flat stretch counts as not rising.
        for (std::size_t i = 1; i + 1 < pts.size(); i++) {
            const double before = probe->V(i) - probe->V(i - 1);
            const double after = probe->V(i + 1) - probe->V(i);
            if ((before > 0) != (after > 0)) turns.push_back(i);
        }
        return turns;
    }

    CTestHystSwitch* sw = nullptr;
    CTestProbe* probe = nullptr;
};

// Ideally the turns come at 693.1 us (1 ms times ln 2), 219.7 us later (200 us times ln 3) at
// 912.9 us, and 336.5 us later (1 ms times ln 1.4) at 1249.3 us, so 1.4 ms holds three. Each
// expected instant is worked out from the point actually located before it, so the small error of
// one location is not charged to the next.
TEST_F(Relaxation, SwitchingInstantsAreLocatedByHalvingTheStep) {
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1.4e-3)) << calc.GetError();
    const std::vector<std::size_t> turns = Turns();
    ASSERT_GE(turns.size(), 3u);
    const double tau1 = 1e-3;
    const double tau2 = 250.0 * 1000.0 / 1250.0 * 1e-6;
    const double h_min = 1e-3 * doc.step;
    const auto& pts = probe->points;

    // On: the crossing of 0.5 V on the charging curve.
    const double t1 = tau1 * std::log(2.0);
    const std::size_t a = turns[0];
    // The located point is the last one before the switch acts, so it may be early by about the
    // smallest step but not late; the extra 1e-8 s covers the error of the integration itself. At
    // 0.5 V the curve rises by 500 V/s, so being 1.5e-8 s early costs 7.5e-6 V, which fits the
    // 1e-5 V allowed for the value below.
    EXPECT_LE(pts[a].t, t1 + 1e-8);
    EXPECT_GE(pts[a].t, t1 - 1.5 * h_min - 1e-8);
    // The located point came from halved steps: it is off the regular grid.
    EXPECT_LT(pts[a].t - pts[a - 1].t, doc.step * 0.999);
    EXPECT_NEAR(probe->V(a), 0.5, 1e-5);

    // Off: from the located point down to 0.3 V towards 0.2 V.
    const double t2 = pts[a].t + tau2 * std::log((probe->V(a) - 0.2) / 0.1);
    const std::size_t b = turns[1];
    EXPECT_NEAR(pts[b].t, t2, 1.5 * h_min + 5e-8);
    EXPECT_NEAR(probe->V(b), 0.3, 1e-4);

    // On again: from the located point up to 0.5 V towards 1 V.
    const double t3 = pts[b].t + tau1 * std::log((1 - probe->V(b)) / 0.5);
    EXPECT_NEAR(pts[turns[2]].t, t3, 1.5 * h_min + 5e-8);

    // Between the instants the curves are the exact exponentials.
    for (std::size_t i = a + 1; i < b; i++) {
        const double dt = pts[i].t - pts[a].t;
        EXPECT_NEAR(probe->V(i), 0.2 + (probe->V(a) - 0.2) * std::exp(-dt / tau2), 2e-4);
    }
}

// The mode is set after SetUp and replaces what Custom chose there. The points have to stay on the
// regular grid of 1e-5 s, so a switching can be off by a good part of a step; the test therefore
// asks only that the slope turns at all, not where.
TEST_F(Relaxation, ConstantStepRejectsTheSwitchingStepWithoutHalving) {
    doc.step_mode = STEP_CONSTANT;
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1e-3)) << calc.GetError();
    const auto& pts = probe->points;
    // Every step is "step" long.
    for (std::size_t i = 1; i < pts.size(); i++)
        EXPECT_NEAR(pts[i].t - pts[i - 1].t, doc.step, 1e-12);
    EXPECT_FALSE(Turns().empty());
}

// The first run is the reference, and the second is interrupted again and again. Both have to give
// the same points bit by bit, so the comparison at the end uses no tolerance: a pause that left
// any half-finished search state behind would show up in a later point.
TEST_F(Relaxation, PauseAndContinueGiveTheSamePoints) {
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1.4e-3)) << calc.GetError();
    const std::vector<CTestProbe::SPoint> plain = probe->points;
    ASSERT_TRUE(calc.sim_stop());

    // The second run has to begin like the first, with an empty record and the switch in state 0,
    // or the points could not be compared index by index.
    probe->points.clear();
    sw->state = 0;
    ASSERT_TRUE(calc.sim_start());
    int honoured = 0;
    bool paused_last = false;
    for (int i = 0; i < 2000000 && calc.t < 1.4e-3; i++) {
        // Every search is paused once before it may go on.
        const int state = calc.run_state;
        // A pause is requested only when the next call starts in states 1 to 3 and the last
        // request was not just honoured. Without that second condition the same search would be
        // paused for ever and the loop would use up its calls without moving on.
        const bool ask = state >= 1 && state <= 3 && !paused_last;
        if (ask) calc.pause.store(true);
        const double t = calc.t;
        const std::size_t count = probe->points.size();
        ASSERT_TRUE(calc.sim_execute()) << calc.GetError();
        // The solver clears the flag when it honours a request, and that is how the test tells a
        // paused call from one that ran through. A request that was not taken up is withdrawn at
        // the end of the loop body, so it does not reach the next call.
        paused_last = ask && !calc.pause.load();
        if (paused_last) {
            // A search that honoured the pause changed nothing.
            EXPECT_EQ(calc.t, t);
            EXPECT_EQ(probe->points.size(), count);
            EXPECT_EQ(calc.run_state, state);
            honoured++;
            // Reading the state in the middle of a pause must not disturb the run either; the
            // exact comparison at the end covers this call too.
            calc.GetCurState();
        }
        calc.pause.store(false);
    }
    // Keeps the test from passing without having tested anything, as it would if no request had
    // been honoured.
    EXPECT_GT(honoured, 3);
    ASSERT_EQ(probe->points.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); i++) {
        EXPECT_EQ(probe->points[i].t, plain[i].t) << i;
        EXPECT_EQ(probe->points[i].x, plain[i].x) << i;
    }
}

// Depending on the state the run is in when the flag is set, the two calls may end it or may both
// succeed. In the second case the state is set to a search by hand, and that call has to fail at
// once, with neither the time nor the record moved. The error stays empty even after sim_stop,
// unlike after a real failure, where sim_stop puts a heading and the time in front.
TEST_F(Relaxation, TerminateStopsWithinOneStep) {
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(2e-4)) << calc.GetError();
    calc.terminate.store(true);
    // One call at most takes one more step; the next search stops at once.
    bool stopped = false;
    for (int i = 0; i < 2 && !stopped; i++) {
        const std::size_t count = probe->points.size();
        stopped = !calc.sim_execute();
        EXPECT_LE(probe->points.size(), count + 1);
    }
    if (!stopped) {
        // The worker ends the run between steps; a search now ends it itself.
        calc.run_state = CCalc::kRunNewState;
        const double t = calc.t;
        const std::size_t count = probe->points.size();
        EXPECT_FALSE(calc.sim_execute());
        EXPECT_EQ(calc.t, t);
        EXPECT_EQ(probe->points.size(), count);
    }
    // A stop on request is no error.
    EXPECT_EQ(calc.GetError(), "");
    ASSERT_TRUE(calc.sim_stop());
    EXPECT_EQ(calc.GetError(), "");
}

// The circuit has no storage, so every point has to equal max(0, sin(wt)) whatever step led to it,
// and the tolerance can be 1e-9. The crossings are half periods of 50 Hz, 10 ms apart, and the run
// of 45 ms covers four of them, two where the diode turns off and two where it turns on.
TEST_F(TranCalc, DiodeRectifierSwitchesAtTheZeroCrossings) {
    doc.step = 2e-4;
    doc.step_mode = STEP_ACCURATE;
    Add<CTestSine>("V1", 0, 1, 1.0, 50.0);
    Add<CTestD>("D1", 1, 2, 0.0);
    Add<CTestR>("R1", 2, 0, 1000.0);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(0.045)) << calc.GetError();
    const double w = 6.28318530716 * 50.0;
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), std::max(0.0, std::sin(w * t)), 1e-9) << t;
    }
    // Each crossing has a point within the halving's reach before it and the
    // switched point after it.
    const double h_min = doc.step_min_factor[STEP_ACCURATE] * doc.step;
    // Takes the last point at or before the crossing. It has to be no further away than about the
    // smallest step, and the step that led to it has to be shorter than the nominal one, which
    // shows that it came from halving and not from a grid point that happened to lie close.
    for (double crossing : {0.01, 0.02, 0.03, 0.04}) {
        std::size_t last = 0;
        for (std::size_t i = 0; i < p->points.size(); i++)
            if (p->points[i].t <= crossing + 1e-12) last = i;
        EXPECT_GE(p->points[last].t, crossing - 1.5 * h_min - 1e-12) << crossing;
        EXPECT_LT(p->points[last].t - p->points[last - 1].t, doc.step * 0.999) << crossing;
    }
}

// The two command bits ask for different amounts of work. Bit 2 is served without a new CALC_INIT,
// while bit 4 builds the circuit again, so the probe's count goes from 1 to 2 and the state
// returns to kRunInitial with the time kept. Node 2 shows the edit: 1k over 1k gives 0.5 V, 3k
// over 1k gives 0.75 V. The first new point has to lie after the time reached, so no instant is
// stored twice.
TEST_F(TranCalc, EditDuringPauseRebuildsAndGoesOnFromTheTimeReached) {
    doc.step = 1e-4;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    Add<CTestR>("R1", 1, 2, 1000.0);
    CTestR* r2 = Add<CTestR>("R2", 2, 0, 1000.0);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1e-3)) << calc.GetError();
    EXPECT_NEAR(p->points.back().x[2], 0.5, 1e-12);
    EXPECT_EQ(p->ops[CALC_INIT], 1);

    // Traces changed: set up again, nothing rebuilt.
    const int state = calc.run_state;
    calc.commands.fetch_or(2);
    ASSERT_TRUE(calc.sim_execute());
    EXPECT_EQ(calc.commands.load(), 0);
    EXPECT_EQ(p->ops[CALC_INIT], 1);
    EXPECT_NE(calc.run_state, CCalc::kRunSetUp);
    (void)state;

    // The schematic was edited: R2 is 3k now.
    const double reached = calc.t;
    const std::size_t count = p->points.size();
    r2->r = 3000.0;
    calc.commands.fetch_or(4);
    ASSERT_TRUE(calc.sim_execute());
    EXPECT_EQ(calc.run_state, CCalc::kRunInitial);
    EXPECT_EQ(p->ops[CALC_INIT], 2);
    EXPECT_EQ(calc.t, reached);
    ASSERT_TRUE(RunTo(2e-3)) << calc.GetError();
    ASSERT_GT(p->points.size(), count);
    for (std::size_t i = count; i < p->points.size(); i++) {
        EXPECT_GT(p->points[i].t, reached);
        EXPECT_NEAR(p->V(i), 0.75, 1e-12);
    }
}

// The probe sets bit 2 from inside its CALC_INIT, as another thread might. The solver may clear
// only the bit it has taken up; if it stored zero after the rebuild, the request for the traces
// would be lost. The value 2 after the first call and 0 after the second show that the request was
// kept and then served.
TEST_F(TranCalc, CommandBitsSetDuringTheRebuildAreKept) {
    Add<CTestV>("V1", 0, 1, 1.0);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(0.01)) << calc.GetError();
    // The GUI sets bit 2 while the rebuild that bit 4 asked for runs.
    p->bits_on_init = 2;
    calc.commands.fetch_or(4);
    ASSERT_TRUE(calc.sim_execute()) << calc.GetError();
    EXPECT_EQ(calc.commands.load(), 2);
    p->bits_on_init = 0;
    ASSERT_TRUE(calc.sim_execute()) << calc.GetError();
    EXPECT_EQ(calc.commands.load(), 0);
}

// Settings that would divide by zero or never advance are refused at once.
struct SBadStep {
    int mode;
    double step, min_factor, restart_factor;
};

class BadStep : public TranCalc, public testing::WithParamInterface<SBadStep> {};

TEST_P(BadStep, IsRefusedAtInitialisation) {
    const SBadStep c = GetParam();
    doc.step = c.step;
    doc.step_mode = c.mode;
    // The factors go to the custom slot whatever mode is tested, so in the other modes they have
    // no part in the result.
    doc.step_min_factor[STEP_CUSTOM] = c.min_factor;
    doc.step_restart_factor[STEP_CUSTOM] = c.restart_factor;
    Add<CTestV>("V1", 0, 1, 1.0);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(calc.sim_execute());
    // The expected text follows from the case: in custom mode with a positive step the fault must
    // be in a factor, otherwise it is in the step. The zero count of CALC_INIT below shows that
    // the refusal comes before any component is set up.
    EXPECT_EQ(calc.GetError(), c.mode == STEP_CUSTOM && c.step > 0
                                   ? "The step factors of the step mode must be positive numbers"
                                   : "The time step must be a positive number");
    EXPECT_EQ(p->ops[CALC_INIT], 0);
    EXPECT_EQ(calc.t, 0.0);
}

// A stored start, screen or step that would make a run without end (one screen of infinite
// width, more steps to a screen than can be counted, a step lost in the rounding at the
// screen's end) or that no screen could show (one step across more than a million screens) is
// refused before anything runs; a long screen of small steps is run, and so is a step of a
// million screens.
TEST_F(TranCalc, RunSettingsWithoutEndAreRefusedAtInitialisation) {
    // The limits with their numbers: 1.0 / 1e-16 is 1e16 steps, more than the 9.0e15 up to which a
    // double counts every integer, and near 1e20 neighbouring doubles are 16384 apart, so adding
    // 1e-6 changes nothing. A step of 1.001e3 spans 1.001e6 screens of 1e-3 and is refused, while
    // 1e3 spans exactly a million and runs; 10.0 / 1e-9 is 1e10 steps and is allowed.
    const struct {
        double start, screen, step;
        const char* error; // null: the run starts
    } rows[] = {
        {0.0, kInf, 1e-6, "Infinite value not allowed"},
        {-kInf, 1e-3, 1e-6, "Infinite value not allowed"},
        {0.0, kNaN, 1e-6, "Invalid value\nNot a number"},
        {kNaN, 1e-3, 1e-6, "Invalid value\nNot a number"},
        {0.0, 0.0, 1e-6, "Screen <= 0"},
        {0.0, -1e-3, 1e-6, "Screen <= 0"},
        {0.0, 5e-3, 1e-300, "Step too small: the steps of one screen cannot be counted"},
        {0.0, 1.0, 1e-16, "Step too small: the steps of one screen cannot be counted"},
        {1e20, 1e-3, 1e-6, "Step too small: the steps of one screen cannot be counted"},
        {0.0, 0.2, 1e308, "Step too large: one step spans more than a million screens"},
        {0.0, 1e-3, 1.001e3, "Step too large: one step spans more than a million screens"},
        {0.0, 1e-3, 1e3, nullptr},
        {0.0, 10.0, 1e-9, nullptr},
        {1.0, 1e-3, 1e-6, nullptr},
    };
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestProbe>("M1", 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " " + std::to_string(row.screen) + " " +
                     std::to_string(row.step));
        doc.start = row.start;
        doc.screen = row.screen;
        doc.step = row.step;
        ASSERT_TRUE(calc.sim_start());
        EXPECT_EQ(calc.sim_execute(), row.error == nullptr);
        // All rows share one solver, so an accepted row also shows that the message of the refused
        // one before it is gone. The time is 0 even in the row that starts at 1.0: the run itself
        // begins at zero.
        EXPECT_EQ(calc.GetError(), row.error ? row.error : "");
        EXPECT_EQ(calc.t, 0.0);
        calc.sim_stop();
    }
}

// Each row has a single bad value, so the refusal can be put down to it alone. NaN needs its own
// rows because it fails every ordered comparison, and infinity because it passes a plain test for
// being positive.
INSTANTIATE_TEST_SUITE_P(
    Values, BadStep,
    testing::Values(SBadStep{STEP_OPTIMAL, 0.0, 0.1, 0.1}, SBadStep{STEP_OPTIMAL, -1e-3, 0.1, 0.1},
                    SBadStep{STEP_CONSTANT, kNaN, 0.1, 0.1},
                    SBadStep{STEP_CONSTANT, kInf, 0.1, 0.1}, SBadStep{STEP_CUSTOM, 1e-3, 0.0, 0.1},
                    SBadStep{STEP_CUSTOM, 1e-3, 0.1, 0.0}, SBadStep{STEP_CUSTOM, 1e-3, -0.5, 0.1},
                    SBadStep{STEP_CUSTOM, 1e-3, kNaN, 0.1},
                    SBadStep{STEP_CUSTOM, 1e-3, 0.1, kInf}));

// The same zero factor is refused in custom mode; here it must neither stop the run nor enter into
// the step.
TEST_F(TranCalc, ConstantStepIgnoresTheCustomFactors) {
    doc.step_mode = STEP_CONSTANT;
    doc.step_min_factor[STEP_CUSTOM] = 0.0;
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestR>("R1", 1, 0, 1.0);
    ASSERT_TRUE(calc.sim_start());
    EXPECT_TRUE(RunTo(0.01)) << calc.GetError();
}

TEST_F(TranCalc, AHugeZeroToleranceStillSolvesTheFirstPoint) {
    doc.zero = 1e-6;
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestR>("R1", 1, 2, 1000.0);
    Add<CTestR>("R2", 2, 0, 1000.0);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(0.005)) << calc.GetError();
    ASSERT_FALSE(p->points.empty());
    for (std::size_t i = 0; i < p->points.size(); i++)
        EXPECT_NEAR(p->V(i), 0.5, 1e-9) << i;
}

// A stage that fails without a message records its code.
struct SFailCase {
    int op;
    const char* text;
};

class StageCode : public TranCalc, public testing::WithParamInterface<SFailCase> {};

// The probe fails in the chosen operation and, being silent, writes no text, so the solver has to
// supply one. The operations come at different calls, CALC_INIT in the first and the others later,
// hence the loop of up to twenty calls. A failed stamp is reported as a missing solution and not
// by a number.
TEST_P(StageCode, IsRecordedWhenNoMessageWasWritten) {
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestR>("R1", 1, 0, 1.0);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    p->fail_op = GetParam().op;
    p->silent = true;
    ASSERT_TRUE(calc.sim_start());
    bool failed = false;
    for (int i = 0; i < 20 && !failed; i++)
        failed = !calc.sim_execute();
    ASSERT_TRUE(failed);
    EXPECT_EQ(calc.GetError(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Codes, StageCode,
                         testing::Values(SFailCase{CALC_INIT, "Unknown error 1027"},
                                         SFailCase{CALC_ACCEPT, "Unknown error 1011"},
                                         SFailCase{CALC_OUTPUTS, "Unknown error 1004"},
                                         SFailCase{CALC_STAMP,
                                                   "No solution in sim_ic: reason unknown"}));

// The counterpart of the silent case: the component's own text stands alone, without a code. Only
// sim_stop adds the heading and the time, and it puts the state back to kRunSetUp, so the text
// before and after it differs.
TEST_F(TranCalc, AModelMessageHidesTheCodeAndStopPutsTheTimeFirst) {
    Add<CTestV>("V1", 0, 1, 1.0);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    p->fail_op = CALC_INIT;
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(calc.sim_execute());
    EXPECT_EQ(calc.GetError(), "M1 : probe failure\n");
    ASSERT_TRUE(calc.sim_stop());
    EXPECT_EQ(calc.GetError(), "Transient error:\nt=0\nM1 : probe failure\n");
    EXPECT_EQ(calc.run_state, CCalc::kRunSetUp);
}

TEST_F(TranCalc, AFaultyTableEndsTheBuildWithItsMessage) {
    Add<CTestV>("V1", 0, 1, 1.0);
    CTestR* r1 = Add<CTestR>("R1", 1, 0, 1.0);
    r1->model = MODEL_PWL;
    r1->pwl.m_text = "x";
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(calc.sim_execute());
    // Finding the text at position 0 means that the message begins with the component's name; the
    // wording after it is left open. The probe's CALC_INIT count of 0 shows that the build ended
    // before that stage.
    EXPECT_EQ(calc.GetError().rfind("R1 : ", 0), 0u) << calc.GetError();
    EXPECT_EQ(p->ops[CALC_INIT], 0);
}

// The first call only sets up and succeeds; the second searches for the first point and fails,
// naming the component that kept changing. With doc.ise set, the same circuit has to run on in
// spite of the disagreement.
TEST_F(TranCalc, StatesThatNeverAgreeGiveNoSolutionUnlessIgnored) {
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestR>("R1", 1, 0, 1.0);
    Add<CTestFlip>("S1", 1, 0);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(calc.sim_execute());
    EXPECT_FALSE(calc.sim_execute());
    EXPECT_EQ(calc.GetError(), "No solution  while calculating switching triggered by S1");
    EXPECT_EQ(calc.error_kind, 1);
    ASSERT_TRUE(calc.sim_stop());

    doc.ise = true;
    ASSERT_TRUE(calc.sim_start());
    EXPECT_TRUE(RunTo(0.01)) << calc.GetError();
}

} // namespace

namespace {

using namespace kx9test;

TEST(TranStartUp, SuppressedOscillationsSplitTheRestOfTheNominalStep) {
    CDoc doc;
    CCalc& calc = *doc.calc;
    doc.so = true;
    doc.step = 1e-4;
    doc.step_mode = STEP_OPTIMAL; // F = 0.25
    AddCmp<CTestStepV>(*doc.cmps, "V1", 0, 1, 0.0, 1.0, 0.0);
    AddCmp<CTestR>(*doc.cmps, "R1", 1, 2, 1000.0);
    AddCmp<CTestC>(*doc.cmps, "C1", 2, 0, 1e-6);
    CTestProbe* p = AddCmp<CTestProbe>(*doc.cmps, "M1", 2);
    ASSERT_TRUE(calc.sim_start());
    // Stops half a step after the last expected point at 3 h, so rounding in the time cannot
    // decide whether that point is there.
    while (calc.t < 3.5e-4)
        ASSERT_TRUE(calc.sim_execute()) << calc.GetError();
    // Two restart steps of F h, then the rest of h in three equal parts, then h.
    const double h = doc.step;
    // In units of h = 100 us. The two restart steps of 25 us reach 50 us; the remaining 50 us are
    // split into three steps of 16.7 us, giving 66.7, 83.3 and 100 us. From there the run is back
    // on the regular grid at 200 and 300 us.
    const double expected[] = {0, 0.25, 0.5, 0.5 + 1.0 / 6, 0.5 + 2.0 / 6, 1, 2, 3};
    ASSERT_GE(p->points.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); i++)
        EXPECT_NEAR(p->points[i].t, expected[i] * h, 1e-12 * h) << i;
}

} // namespace

} // namespace calc_tran_test
