// Whole-circuit runs of the diode unit through the solver's switching-state search, checked
// against closed forms and the exact conduction instants.

#include "ElemTestSupport.h"
#include "models/ElemD.h"
#include "models/ElemR.h"
#include "models/ElemV.h"
#include "support/DocRunner.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace elem_d_run_test {

namespace {

using namespace kx9test;

constexpr double kTwoPi = 6.28318530716;

// A probe that also records the discrete state of one component at every stored point.
class CStateProbe : public CTestProbe {
public:
    CStateProbe(const char* cmp_name, int net, const CCmp* cmp)
        : CTestProbe(cmp_name, net), watched(cmp) {}
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override {
        if (op == CALC_ACCEPT) states.push_back(watched->state);
        return CTestProbe::CalcFunc(calc, op, t);
    }
    const CCmp* watched;
    std::vector<int> states;
};

class DiodeRun : public ElemRun {
protected:
    CElemR* AddR(const char* name, int a, int b, double r) {
        CElemR* cmp = AddElem<CElemR>("R_R", name, {a, b});
        cmp->m_r.SetVal(r);
        return cmp;
    }

    // Cathode first, as the pins are numbered.
    CElemD* AddD(const char* code, const char* name, std::vector<int> nets, double vd) {
        CElemD* d = AddElem<CElemD>(code, name, nets);
        d->m_vd.SetVal(vd);
        return d;
    }
};

class HalfWave : public DiodeRun, public testing::WithParamInterface<double> {};

TEST_P(HalfWave, OutputIsTheSineAboveTheDropAtEveryPoint) {
    // 10 V, 50 Hz through the diode into 1k: max(0, v - Vd); it conducts exactly while
    // v > Vd, from asin(Vd / 10) / (2 pi 50) to 10 ms less that, in each period.
    const double vd = GetParam();
    doc.step = 5e-5;
    Add<CTestSine>("V1", 0, 1, 10.0, 50.0);
    CElemD* d = AddD("D_D", "D1", {2, 1}, vd);
    AddR("R1", 2, 0, 1000.0);
    auto* p = Add<CStateProbe>("M1", 2, d);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(0.045)) << calc.GetError();
    ASSERT_GT(p->points.size(), 800u);
    const double t_on = std::asin(vd / 10.0) / (kTwoPi * 50.0);
    int on = 0, off = 0;
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        const double v = 10.0 * std::sin(kTwoPi * 50.0 * t);
        const double phase = std::fmod(t, 0.02);
        const bool conducts = phase > t_on && phase < 0.01 - t_on;
        ASSERT_NEAR(p->points[i].x[1], v, 1e-9) << t;
        EXPECT_NEAR(p->V(i), std::max(0.0, v - vd), 1e-9) << t;
        EXPECT_NEAR(p->points[i].x[d->first_extra], std::max(0.0, v - vd) / 1000.0, 1e-12) << t;
        // A point within rounding of an instant may fall on either side.
        const double near = std::min(
            {std::fabs(phase - t_on), std::fabs(phase - 0.01 + t_on), std::fabs(phase - 0.02)});
        if (near > 1e-12) {
            EXPECT_EQ(p->states[i], conducts ? 1 : 0) << t;
        }
        (conducts ? on : off)++;
    }
    EXPECT_GT(on, 300);
    EXPECT_GT(off, 300);
}

INSTANTIATE_TEST_SUITE_P(Drops, HalfWave, testing::Values(0.0, 0.7));

TEST_F(DiodeRun, TurnOnIsStrictlyAboveTheDrop) {
    // 0.7 V across a diode with Vd = 0.7 through 1k: it stays blocking.
    Add<CTestV>("V1", 0, 1, 0.7);
    AddR("R1", 1, 2, 1000.0);
    CElemD* d = AddD("D_D", "D1", {0, 2}, 0.7);
    auto* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(OperatingPoint(p)) << calc.GetError();
    EXPECT_EQ(d->state, 0);
    EXPECT_EQ(p->V(0), 0.7);
    EXPECT_EQ(p->points[0].x[d->first_extra], 0.0);
}

struct SClampRow {
    const char* code;
    double source; // V at the resistor's far end
    double v, vd;  // the zener's V and Vd
    int state;     // where the search settles
    double anode;  // the voltage it holds
};

class ZenerClamp : public DiodeRun, public testing::WithParamInterface<SClampRow> {};

TEST_P(ZenerClamp, SettlesWithTheVoltageItHolds) {
    // The source through 1k to the anode, the cathode grounded.
    const SClampRow& row = GetParam();
    Add<CTestV>("V1", 0, 1, row.source);
    AddR("R1", 1, 2, 1000.0);
    CElemD* z = AddD(row.code, "D1", {0, 2}, row.vd);
    z->m_v.SetVal(row.v);
    auto* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(OperatingPoint(p)) << calc.GetError();
    EXPECT_EQ(z->state, row.state);
    EXPECT_NEAR(p->V(0), row.anode, 1e-12);
    EXPECT_NEAR(p->points[0].x[z->first_extra], (row.source - row.anode) / 1000.0, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZenerClamp,
    testing::Values(SClampRow{"D_Z", -10, 5, 0.7, -1, -5}, SClampRow{"D_Z", 10, 5, 0.7, 1, 0.7},
                    SClampRow{"_D_Z45", -3, 5, 0.7, 0, -3},
                    SClampRow{"D_Z", -10, INFINITY, 0.7, 0, -10}, SClampRow{"D_ZS", 10, 5, 0, 1, 5},
                    SClampRow{"D_ZS", -10, 5, 0, -1, -5}, SClampRow{"_D_ZS45", 4, 5, 0, 0, 4}));

TEST_F(DiodeRun, BridgeConductsThroughOppositePairs) {
    // 10 V, 50 Hz across the inputs (pins 2 and 3), 1k from the positive output (pin 1) to
    // the negative one (pin 0, grounded): max(0, |v| - 2 Vd), through diodes 1 and 2 on the
    // positive half-wave and 0 and 3 on the negative one.
    doc.step = 5e-5;
    const double vd = 0.7;
    Add<CTestSine>("V1", 3, 2, 10.0, 50.0);
    CElemD* br = AddD("D_BR", "B1", {0, 1, 2, 3}, vd);
    AddR("R1", 1, 0, 1000.0);
    auto* p = Add<CStateProbe>("M1", 1, br);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(0.04)) << calc.GetError();
    ASSERT_GT(p->points.size(), 700u);
    int positive = 0, negative = 0;
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        const std::vector<double>& x = p->points[i].x;
        const double v = x[2] - x[3];
        ASSERT_NEAR(v, 10.0 * std::sin(kTwoPi * 50.0 * t), 1e-9) << t;
        const double out = std::max(0.0, std::fabs(v) - 2 * vd);
        EXPECT_NEAR(p->V(i), out, 1e-9) << t;
        const int k = br->first_extra;
        if (v > 2 * vd) {
            EXPECT_EQ(p->states[i], 6) << t;
            positive++;
        } else if (v < -2 * vd) {
            EXPECT_EQ(p->states[i], 9) << t;
            negative++;
        }
        // Each conducting diode carries the load current; the others none.
        for (int j = 0; j < 4; j++) {
            const bool in_pair = v > 0 ? (j == 1 || j == 2) : (j == 0 || j == 3);
            EXPECT_NEAR(x[k + j], in_pair ? out / 1000.0 : 0.0, 1e-12) << t << " " << j;
        }
    }
    EXPECT_GT(positive, 200);
    EXPECT_GT(negative, 200);
}

TEST_F(DiodeRun, FloatingDiodeEndGetsTheLeakResistance) {
    // 5 V on the anode, the cathode on a net nothing else reaches: the empty-row pass puts
    // 1e11 ohm across the diode, which keeps blocking with the net at 5 V.
    Add<CTestV>("V1", 0, 1, 5.0);
    CElemD* d = AddD("D_D", "D1", {2, 1}, 0.7);
    auto* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(OperatingPoint(p)) << calc.GetError();
    EXPECT_EQ(d->state, 0);
    EXPECT_NEAR(p->V(0), 5.0, 1e-9);
}

TEST_F(DiodeRun, InfiniteDropNeverConducts) {
    Add<CTestV>("V1", 0, 1, 100.0);
    AddR("R1", 1, 2, 1000.0);
    CElemD* d = AddD("D_D", "D1", {0, 2}, INFINITY);
    d->m_ic = 1;
    auto* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(OperatingPoint(p)) << calc.GetError();
    EXPECT_EQ(d->state, 0);
    EXPECT_EQ(p->V(0), 100.0);
}

struct SThyristorRow {
    const char* code;
    double hold;
    bool latches; // still conducting after the gate pulse
};

class ThyristorRun : public DiodeRun, public testing::WithParamInterface<SThyristorRow> {};

TEST_P(ThyristorRun, GatePulseLatchesAboveTheHoldCurrent) {
    // 10 V through 10 ohm into the anode, cathode grounded, Vd 0.7: 0.93 A when on. A gate
    // pulse of 5 V from 1 ms to 2 ms; at 4 ms the supply falls to 3 V (0.23 A).
    const SThyristorRow& row = GetParam();
    const AnsiString code = row.code;
    doc.step = 1e-5;
    Add<CTestStepV>("V1", 0, 1, 10.0, 3.0, 4e-3);
    AddR("R1", 1, 2, 10.0);
    Add<CTestStepV>("VG1", 0, 5, 0.0, 5.0, 1e-3);
    Add<CTestStepV>("VG2", 5, 4, 0.0, -5.0, 2e-3);
    CElemD* th = nullptr;
    if (code == "D_VCT") {
        th = AddD("D_VCT", "T1", {0, 2, 0, 4}, 0.7);
        th->m_thr.SetVal(2.5);
    } else if (code == "D_LCT") {
        th = AddD("D_LCT", "T1", {0, 2, 4}, 0.7);
    } else {
        // 5 mA of gate current from the pulse through 1k into pin 3, against 2 mA.
        th = AddD("D_CCT", "T1", {0, 2, 0, 6}, 0.7);
        AddR("RG", 4, 6, 1000.0);
        th->m_thr.SetVal(2e-3);
    }
    th->m_hold.SetVal(row.hold);
    auto* p = Add<CStateProbe>("M1", 2, th);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(6e-3)) << calc.GetError();
    const int k = th->first_extra;
    const double on = 0.93;
    int seen_latched = 0;
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        const double i_a = p->points[i].x[k];
        if (t <= 1e-3) {
            EXPECT_EQ(i_a, 0.0) << t;
        } else if (t > 1e-3 + doc.step && t <= 2e-3) {
            EXPECT_NEAR(i_a, on, 1e-12) << t;
        } else if (t > 2e-3 + doc.step && t <= 4e-3) {
            EXPECT_NEAR(i_a, row.latches ? on : 0.0, 1e-12) << t;
            if (row.latches) seen_latched++;
        } else if (t > 4e-3 + doc.step) {
            EXPECT_EQ(i_a, 0.0) << t;
        }
    }
    EXPECT_EQ(th->m_phase, 0);
    if (row.latches) {
        EXPECT_GT(seen_latched, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ThyristorRun,
                         testing::Values(SThyristorRow{"D_VCT", 0.5, true},
                                         SThyristorRow{"D_VCT", 2.0, false},
                                         SThyristorRow{"D_LCT", 0.5, true},
                                         SThyristorRow{"D_CCT", 0.5, true},
                                         SThyristorRow{"D_CCT", 0.93, false}));

TEST_F(DiodeRun, ThyristorWithICOnConductsWithoutAGate) {
    Add<CTestV>("V1", 0, 1, 10.0);
    AddR("R1", 1, 2, 10.0);
    CElemD* th = AddD("D_VCT", "T1", {0, 2, 0, 0}, 0.7);
    th->m_hold.SetVal(0.5);
    th->m_ic = 1;
    auto* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(OperatingPoint(p)) << calc.GetError();
    EXPECT_EQ(th->m_phase, 2);
    EXPECT_NEAR(p->points[0].x[th->first_extra], 0.93, 1e-12);
}

TEST_F(DiodeRun, StorageDiodeRecoversWhenItsChargeIsSpent) {
    // +5 V through 100 ohm into the Storage diode (Vd 0.7, t = 10 us) until 50 us, then -5 V:
    // forward it stores q = If t (1 - exp(-50 us / t)) with If = 43 mA; reversed it conducts
    // -50 mA with no drop while dq/dt = -Ir - q/t, which spends q at
    // t ln(1 + q / (Ir t)); then it blocks.
    const double tau = 1e-5, t0 = 5e-5, i_f = 0.043, i_r = 0.05;
    doc.step = 2e-8;
    Add<CTestStepV>("V1", 0, 1, 5.0, -5.0, t0);
    AddR("R1", 1, 2, 100.0);
    CElemD* d = AddD("D_D", "D1", {0, 2}, 0.7);
    d->model = MODEL_STORAGE;
    d->m_t.SetVal(tau);
    auto* p = Add<CStateProbe>("M1", 2, d);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(8e-5)) << calc.GetError();
    const double q0 = i_f * tau * (1 - std::exp(-t0 / tau));
    const double t_rr = t0 + tau * std::log(1 + q0 / (i_r * tau));
    const int k = d->first_extra;
    std::size_t last_reverse = 0;
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        const double i_d = p->points[i].x[k];
        if (t > 0 && t <= t0) {
            EXPECT_NEAR(i_d, i_f, 1e-12) << t;
            EXPECT_NEAR(p->points[i].x[k + 1], i_f * tau * (1 - std::exp(-t / tau)), 1e-3 * q0)
                << t;
        } else if (t > t0 + doc.step && p->states[i] == -1) {
            EXPECT_NEAR(i_d, -i_r, 1e-12) << t;
            last_reverse = i;
        }
    }
    ASSERT_GT(last_reverse, 0u);
    EXPECT_NEAR(p->points[last_reverse].t, t_rr, 2e-3 * (t_rr - t0));
    for (std::size_t i = last_reverse + 1; i < p->points.size(); i++) {
        EXPECT_EQ(p->states[i], 0) << p->points[i].t;
        EXPECT_EQ(p->points[i].x[k], 0.0) << p->points[i].t;
    }
}

TEST_F(DiodeRun, SoftDiodeRecoversAlongItsChargeCurve) {
    // As above with the Soft model (t = 10 us, ts = 1 us). Reversed, it holds Vd and carries
    // Ir = -57 mA while q = (q0 - Ir t) exp(-(t - t0) / t) + Ir t falls to -ts Ir, at
    // t1 = t0 + t ln((q0 - Ir t) / (-Ir (ts + t))); then the current is -q/ts with
    // dq/dt = 0.01 Ir - q/ts, which spends q after ts ln 101 more; then it blocks.
    const double tau = 1e-5, ts = 1e-6, t0 = 5e-5, i_f = 0.043, i_r = -0.057;
    doc.step = 1e-8;
    Add<CTestStepV>("V1", 0, 1, 5.0, -5.0, t0);
    AddR("R1", 1, 2, 100.0);
    CElemD* d = AddD("D_D", "D1", {0, 2}, 0.7);
    d->model = MODEL_SOFT;
    d->m_t.SetVal(tau);
    d->m_ts.SetVal(ts);
    auto* p = Add<CStateProbe>("M1", 2, d);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(7e-5)) << calc.GetError();
    const double q0 = i_f * tau * (1 - std::exp(-t0 / tau));
    const double t1 = t0 + tau * std::log((q0 - i_r * tau) / (-i_r * (ts + tau)));
    const double t2 = t1 + ts * std::log(101.0);
    const int k = d->first_extra;
    double last_held = 0, first_blocked = 0;
    int recovering = 0;
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        const double i_d = p->points[i].x[k];
        if (t > t0 + doc.step && std::fabs(i_d - i_r) < 1e-9) last_held = t;
        if (t > t0 && p->states[i] == 0 && first_blocked == 0) first_blocked = t;
        // Soft recovery: the current follows the decaying charge.
        if (t > t1 + 0.01 * ts && t < t2 - 0.01 * ts) {
            const double q =
                (-ts * i_r - 0.01 * i_r * ts) * std::exp(-(t - t1) / ts) + 0.01 * i_r * ts;
            EXPECT_NEAR(i_d, -q / ts, 2e-3 * -i_r) << t;
            recovering++;
        }
    }
    EXPECT_GT(recovering, 100);
    EXPECT_NEAR(last_held, t1, 0.01 * ts);
    EXPECT_NEAR(first_blocked, t2, 0.01 * ts);
    for (std::size_t i = 0; i < p->points.size(); i++) {
        if (p->points[i].t > first_blocked) {
            EXPECT_EQ(p->points[i].x[k], 0.0) << p->points[i].t;
        }
    }
}

TEST_F(DiodeRun, StorageWithoutLifetimeBlocksAtOnce) {
    doc.step = 1e-7;
    Add<CTestStepV>("V1", 0, 1, 5.0, -5.0, 5e-6);
    AddR("R1", 1, 2, 100.0);
    CElemD* d = AddD("D_D", "D1", {0, 2}, 0.7);
    d->model = MODEL_STORAGE;
    auto* p = Add<CStateProbe>("M1", 2, d);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1e-5)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->points[i].x[d->first_extra], t <= 5e-6 ? 0.043 : 0.0, 1e-12) << t;
    }
}

// The stored half-wave rectifier: a 10 V, 50 Hz sine through a 0.7 V diode into 1k. Every
// stored point of the load follows max(0, v - 0.7) and its current v / 1k.
TEST(HalfWaveDocument, StoredRectifierFollowsTheSineAboveTheDrop) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/HalfWave.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    const int source = r.Column("V(V1)");
    const int load = r.Column("V(R1)");
    const int current = r.Column("I(D1)");
    ASSERT_GT(source, 0);
    ASSERT_GT(load, 0);
    ASSERT_GT(current, 0);
    ASSERT_GT(r.rows.size(), 800u);
    // The screen ends at the first step that reaches 45 ms.
    EXPECT_GE(r.rows.back()[0], 45e-3 - 1e-12);
    EXPECT_LT(r.rows.back()[0], 45e-3 + 50e-6);
    int conducting = 0;
    int load_points = 0;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        const double v = 10.0 * std::sin(kTwoPi * 50.0 * t);
        const double out = std::max(0.0, v - 0.7);
        if (!std::isnan(row[source])) {
            EXPECT_NEAR(row[source], v, 1e-6) << t;
        }
        if (!std::isnan(row[load])) {
            EXPECT_NEAR(row[load], out, 1e-6) << t;
            ++load_points;
        }
        if (!std::isnan(row[current])) {
            EXPECT_NEAR(row[current], out / 1000.0, 1e-9) << t;
        }
        if (out > 0) ++conducting;
    }
    // Both states are visited in each of the two and a quarter periods.
    EXPECT_GT(load_points, conducting);
    EXPECT_GT(conducting, 200);
    EXPECT_GT(static_cast<int>(r.rows.size()) - conducting, 200);
}

// A voltage doubler of element units on entry rows, its source a sine: the solution at the end
// of each of 40 equal parts of 4 ms, the stamping passes taken back from the copies kept and
// those stamped, and the memory statistic of the matrices at the end.
// With the stamp hook watching, every pass is stamped.
struct SDoublerRun {
    std::vector<std::vector<double>> solutions;
    std::int64_t kept = 0;
    std::int64_t stamped = 0;
    std::int64_t matrix_bytes = 0;
    bool ok = true;
    AnsiString error;
};

SDoublerRun RunDoubler(bool watched, bool with_test_load) {
    ElemRunDoc run;
    if (!watched) run.calc.stray_stamp_hook = nullptr;
    run.calc.sparse_rows_from = 0;
    run.calc.solve_path = CCalc::SOLVE_SPARSE;
    run.doc.step = 2e-5;
    CElemV* v = run.AddElem<CElemV>("V_V", "V1", {0, 1});
    v->model = MODEL_SIN;
    v->m_waveform.m_u1.SetVal(10);
    v->m_waveform.m_p.SetVal(1e-3);
    run.AddR("R1", 1, 2, 10);
    run.AddC("C1", 2, 3, 1e-6);
    // Cathode first.
    run.AddElem<CElemD>("D_D", "D1", {3, 0})->m_vd.SetVal(0.6);
    run.AddElem<CElemD>("D_D", "D2", {4, 3})->m_vd.SetVal(0.6);
    run.AddC("C2", 4, 0, 1e-6);
    if (with_test_load)
        run.Add<CTestR>("RL", 4, 0, 1e4);
    else
        run.AddR("RL", 4, 0, 1e4);
    SDoublerRun result;
    result.ok = run.calc.sim_start();
    for (int part = 1; part <= 40 && result.ok; part++) {
        result.ok = run.RunTo(part * 1e-4);
        result.solutions.push_back(run.calc.x);
    }
    result.error = run.calc.GetError();
    result.ok = result.ok && run.calc.sparse_solves > 0;
    result.kept = run.calc.kept_stamp_passes;
    result.stamped = run.calc.stamp_passes;
    result.matrix_bytes = run.calc.matrix_bytes;
    return result;
}

// Repeated passes of the same switching states (the step-halving retries, the search's first
// candidate) are taken back from the copy of the last pass, and a combination of states the
// circuit comes back to from the passes put aside, with the diodes' links and excluded
// unknowns as they left them; the run is the same to the bit as one that stamps every pass.
// A component whose stamps may read more (a test unit) keeps the copies out of the run.
TEST(KeptStamps, DoublerRunsTheSameAsWithEveryPassStamped) {
    const SDoublerRun kept = RunDoubler(false, false);
    const SDoublerRun stamped = RunDoubler(true, false);
    ASSERT_TRUE(kept.ok) << kept.error;
    ASSERT_TRUE(stamped.ok) << stamped.error;
    EXPECT_GT(kept.kept, 10) << kept.kept;
    EXPECT_EQ(stamped.kept, 0);
    // Two diodes make four combinations of states, each stamped in a few modes at most.
    EXPECT_GT(stamped.stamped, 100) << stamped.stamped;
    EXPECT_LE(kept.stamped, 16) << kept.stamped;
    // The copy is memory the run holds.
    EXPECT_GT(kept.matrix_bytes, stamped.matrix_bytes);
    ASSERT_EQ(kept.solutions.size(), stamped.solutions.size());
    for (std::size_t i = 0; i < kept.solutions.size(); i++)
        EXPECT_EQ(kept.solutions[i], stamped.solutions[i]) << "part " << i + 1;
    const SDoublerRun unmarked = RunDoubler(false, true);
    ASSERT_TRUE(unmarked.ok) << unmarked.error;
    EXPECT_EQ(unmarked.kept, 0);
}

} // namespace

} // namespace elem_d_run_test
