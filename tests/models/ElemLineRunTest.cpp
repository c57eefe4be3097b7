// Whole-circuit runs of the transmission line: a matched step one delay later, reflections
// against the lattice diagram, a steady state that holds from the start, the initial waves,
// the stand-ins for degenerate values, the AC coupling at quarter and half waves and the lossy
// line's attenuation against its closed forms.

#include "ElemTestSupport.h"
#include "models/ElemLine.h"
#include "models/ElemR.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace elem_line_run_test {

namespace {

using namespace kx9test;

constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = std::numeric_limits<double>::infinity();

// One circuit around a line: port A on net 2, port B on net 3, both over ground.
struct Bench : ElemRunDoc {
    // A resistor; none for an infinite one.
    void AddR(const char* name, int a, int b, double r) {
        if (!std::isinf(r)) AddElem<CElemR>("R_R", name, {a, b})->m_r.SetVal(r);
    }
    CElemLine* AddLine(double t0, double z0, std::int32_t model = MODEL_LINE) {
        CElemLine* line = AddElem<CElemLine>("X_Line", "X1", {2, 0, 3, 0});
        line->model = model;
        line->m_t0.SetVal(t0);
        line->m_z0.SetVal(z0);
        return line;
    }
    ::testing::AssertionResult Run(double end) {
        if (calc.sim_start() && RunTo(end)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << calc.GetError();
    }
    // Probes on both ports, read by point.
    void Probe() {
        pa = Add<CTestProbe>("PA", 2);
        pb = Add<CTestProbe>("PB", 3);
    }
    std::size_t Count() const { return pa->points.size(); }
    double T(std::size_t i) const { return pa->points[i].t; }
    double UA(std::size_t i) const { return pa->V(i); }
    double UB(std::size_t i) const { return pb->V(i); }
    std::complex<double> AcAt(int net) const {
        return {calc.y[std::size_t(net)], calc.y_imag[std::size_t(net)]};
    }

    CTestProbe* pa = nullptr;
    CTestProbe* pb = nullptr;
};

TEST(LineRun, MatchedStepReachesTheFarPortOneDelayLaterWithoutReflection) {
    // 2 V behind 50 Ohm into a 50 Ohm line of 1 us ending in 50 Ohm: 1 V at port A from the
    // step on, 1 V at port B from one delay later, nothing coming back.
    const double t0 = 1e-6;
    const double at = 0.3e-6;
    Bench b;
    b.doc.step = t0 / 20;
    b.Add<CTestStepV>("V1", 0, 1, 0.0, 2.0, at);
    b.AddR("R1", 1, 2, 50.0);
    b.AddLine(t0, 50.0);
    b.AddR("R2", 3, 0, 50.0);
    b.Probe();
    ASSERT_TRUE(b.Run(4.5 * t0));
    ASSERT_GT(b.Count(), 80u);
    const double edge = 2 * b.doc.step;
    for (std::size_t i = 0; i < b.Count(); i++) {
        const double t = b.T(i);
        if (t <= at) {
            EXPECT_EQ(b.UA(i), 0.0) << t;
        } else if (t > at + edge) {
            EXPECT_NEAR(b.UA(i), 1.0, 1e-9) << t;
        }
        if (t < at + t0 * (1 - 1e-9)) {
            EXPECT_NEAR(b.UB(i), 0.0, 1e-12) << t;
        } else if (t > at + t0 + edge) {
            EXPECT_NEAR(b.UB(i), 1.0, 1e-9) << t;
        }
    }
}

TEST(LineRun, StepIsLimitedToHalfTheDelay) {
    const double t0 = 1e-6;
    Bench b;
    b.doc.step = 10 * t0;
    b.Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    b.AddR("R1", 1, 2, 50.0);
    b.AddLine(t0, 50.0);
    b.AddR("R2", 3, 0, 50.0);
    b.Probe();
    ASSERT_TRUE(b.Run(20 * t0));
    ASSERT_GT(b.Count(), 40u);
    for (std::size_t i = 1; i < b.Count(); i++)
        EXPECT_LE(b.T(i) - b.T(i - 1), 0.5 * t0 * (1 + 1e-9)) << i;
}

// The port voltages of a line of delay t0 and impedance z0 after a step vs at 0 behind rs,
// ended in rl: the sum of the waves that arrived before t.
struct Lattice {
    double vs, rs, z0, rl, t0;
    double Gamma(double r) const { return std::isinf(r) ? 1.0 : (r - z0) / (r + z0); }
    double A(double t) const {
        const double gs = Gamma(rs);
        const double gl = Gamma(rl);
        double w = vs * z0 / (rs + z0);
        double u = t > 0 ? w : 0.0;
        for (int n = 0; 2 * (n + 1) * t0 < t; n++, w *= gl * gs)
            u += w * gl * (1 + gs);
        return u;
    }
    double B(double t) const {
        const double gs = Gamma(rs);
        const double gl = Gamma(rl);
        double w = vs * z0 / (rs + z0);
        double u = 0.0;
        for (int n = 0; (2 * n + 1) * t0 < t; n++, w *= gl * gs)
            u += w * (1 + gl);
        return u;
    }
    // Whether t lies within span after an arrival at port A (even) or B (odd multiples).
    bool NearArrival(double t, double span) const {
        const double k = std::floor(t / t0);
        return t - k * t0 <= span;
    }
};

TEST(LineRun, MismatchedLineFollowsTheLatticeDiagram) {
    const double t0 = 1e-6;
    for (const Lattice& lat :
         {Lattice{4.0, 150.0, 50.0, kInf, t0}, Lattice{4.0, 12.5, 50.0, 200.0, t0}}) {
        Bench b;
        b.doc.step = t0 / 20;
        b.Add<CTestStepV>("V1", 0, 1, 0.0, lat.vs, 0.0);
        b.AddR("R1", 1, 2, lat.rs);
        b.AddLine(t0, lat.z0);
        b.AddR("R2", 3, 0, lat.rl);
        b.Probe();
        ASSERT_TRUE(b.Run(8.5 * t0));
        ASSERT_GT(b.Count(), 160u);
        std::size_t checked = 0;
        for (std::size_t i = 0; i < b.Count(); i++) {
            const double t = b.T(i);
            if (t > 0 && lat.NearArrival(t, 2 * b.doc.step)) continue;
            EXPECT_NEAR(b.UA(i), lat.A(t), 1e-9) << lat.rl << " " << t;
            EXPECT_NEAR(b.UB(i), lat.B(t), 1e-9) << lat.rl << " " << t;
            checked++;
        }
        EXPECT_GT(checked, 100u);
    }
}

TEST(LineRun, SteadyStateHoldsFromTheFirstPoint) {
    // 3 V behind 100 Ohm through the line into 200 Ohm: 2 V on both ports at every point, the
    // line carrying 10 mA. Behind a diode of 0.5 V the search looks at the initial state a
    // second time: 2.5 V over 300 Ohm.
    for (bool diode : {false, true}) {
        Bench b;
        b.doc.step = 0.1e-6;
        b.Add<CTestV>("V1", 0, 1, 3.0);
        if (diode) b.Add<CTestD>("D1", 1, 4, 0.5);
        b.AddR("R1", diode ? 4 : 1, 2, 100.0);
        b.AddLine(1e-6, 50.0);
        b.AddR("R2", 3, 0, 200.0);
        b.Probe();
        ASSERT_TRUE(b.Run(5e-6));
        const double u = diode ? 2.5 * 200 / 300 : 2.0;
        ASSERT_GT(b.Count(), 20u);
        for (std::size_t i = 0; i < b.Count(); i++) {
            const double t = b.T(i);
            EXPECT_NEAR(b.UA(i), u, 1e-9) << diode << " " << t;
            EXPECT_NEAR(b.UB(i), u, 1e-9) << diode << " " << t;
        }
    }
}

TEST(LineRun, InitialVoltageAndCurrentLaunchTheirWaves) {
    // VIC 2 V and IIC 10 mA on a 50 Ohm line between two 50 Ohm ends: the waves
    // (g VIC + IIC) / 2 = 25 mA towards B and (g VIC - IIC) / 2 = 15 mA towards A; each end
    // shows z0 times the wave arriving there until one delay has passed, then nothing.
    const double t0 = 1e-6;
    Bench b;
    b.doc.step = t0 / 20;
    b.AddR("R1", 2, 0, 50.0);
    CElemLine* line = b.AddLine(t0, 50.0);
    line->m_vic.SetVal(2.0);
    line->m_iic.SetVal(0.01);
    b.AddR("R2", 3, 0, 50.0);
    b.Probe();
    ASSERT_TRUE(b.Run(3 * t0));
    const std::size_t k = std::size_t(line->first_extra);
    ASSERT_GT(b.Count(), 40u);
    EXPECT_NEAR(b.pa->points[0].x[k], 0.025, 1e-12);
    EXPECT_NEAR(b.pa->points[0].x[k + 1], 0.015, 1e-12);
    for (std::size_t i = 1; i < b.Count(); i++) {
        const double t = b.T(i);
        if (t < t0) {
            EXPECT_NEAR(b.UA(i), 0.75, 1e-9) << t;
            EXPECT_NEAR(b.UB(i), 1.25, 1e-9) << t;
        } else if (t > t0 + 2 * b.doc.step) {
            EXPECT_NEAR(b.UA(i), 0.0, 1e-9) << t;
            EXPECT_NEAR(b.UB(i), 0.0, 1e-9) << t;
        }
    }
}

TEST(LineRun, DegenerateValuesStandInForTheLine) {
    // 1 V behind 100 Ohm at port A, 300 Ohm at port B: t0 = 0 joins the ports, z0 = 0 shorts
    // them, an infinite z0 leaves them open, an infinite t0 ends each in z0.
    struct Row {
        double t0, z0, ua, ub;
    };
    for (const Row& row : {Row{0.0, 50.0, 0.75, 0.75}, Row{1e-6, 0.0, 0.0, 0.0},
                           Row{1e-6, kInf, 1.0, 0.0}, Row{kInf, 50.0, 1.0 / 3, 0.0}}) {
        Bench b;
        b.doc.step = 0.1e-6;
        b.Add<CTestV>("V1", 0, 1, 1.0);
        b.AddR("R1", 1, 2, 100.0);
        b.AddLine(row.t0, row.z0);
        b.AddR("R2", 3, 0, 300.0);
        b.Probe();
        ASSERT_TRUE(b.Run(1e-6)) << row.t0 << " " << row.z0;
        ASSERT_GT(b.Count(), 5u);
        for (std::size_t i = 0; i < b.Count(); i++) {
            EXPECT_NEAR(b.UA(i), row.ua, 1e-12) << row.t0 << " " << row.z0;
            EXPECT_NEAR(b.UB(i), row.ub, 1e-12) << row.t0 << " " << row.z0;
        }
    }
}

TEST(LineRun, QuarterAndHalfWavesInAC) {
    // A matched source of 1 into a line of 1 ns: uA = (1 + gl e^{-2j theta}) / 2 and
    // uB = e^{-j theta} (1 + gl) / 2, theta = w t0, gl the load's reflection; at 250 MHz the
    // coupling is -exp(-j pi / 2).
    struct Row {
        double f, rl;
    };
    for (const Row& row : {Row{250e6, 50.0}, Row{250e6, kInf}, Row{500e6, kInf}, Row{100e6, 150.0},
                           Row{250e6, 150.0}}) {
        Bench b;
        CTestV* v1 = b.Add<CTestV>("V1", 0, 1, 1.0);
        b.AddR("R1", 1, 2, 50.0);
        b.AddLine(1e-9, 50.0);
        b.AddR("R2", 3, 0, row.rl);
        ASSERT_NO_FATAL_FAILURE(b.PrepareAC());
        ASSERT_TRUE(b.calc.CalcFreq(row.f, v1->first_extra)) << b.calc.GetError();
        const double gl = std::isinf(row.rl) ? 1.0 : (row.rl - 50) / (row.rl + 50);
        const double theta = 2 * kPi * row.f * 1e-9;
        const std::complex<double> ua = (1.0 + gl * std::polar(1.0, -2 * theta)) / 2.0;
        const std::complex<double> ub = std::polar(1.0, -theta) * (1 + gl) / 2.0;
        EXPECT_NEAR(std::abs(b.AcAt(2) - ua), 0.0, 1e-9) << row.f << " " << row.rl;
        EXPECT_NEAR(std::abs(b.AcAt(3) - ub), 0.0, 1e-9) << row.f << " " << row.rl;
    }
}

TEST(LineRun, LossyLineAttenuatesInACAsItsPropagationConstant) {
    // Matched at both ends: uB = exp(-gamma) / 2 with gamma = t0 sqrt((a + jw)(b + jw)),
    // a = r 1e9 / z0 sqrt(1 + f / fr), b = G 1e9 z0 sqrt(1 + (f / fG)^2); without losses the
    // lossless line's coupling.
    struct Row {
        double r, fr, G, fG, f;
    };
    const double t0 = 10e-9;
    const double z0 = 50.0;
    for (const Row& row : {Row{0.0, 1.0, 0.0, kInf, 30e6}, Row{0.5, kInf, 0.0, kInf, 30e6},
                           Row{0.5, 10.0, 0.0, kInf, 30e6}, Row{0.0, 1.0, 1e-4, kInf, 70e6},
                           Row{0.0, 1.0, 1e-4, 100.0, 70e6}, Row{0.2, 5.0, 2e-5, 50.0, 200e6},
                           Row{0.5, kInf, 0.0, kInf, 1.0}}) {
        Bench b;
        CTestV* v1 = b.Add<CTestV>("V1", 0, 1, 1.0);
        b.AddR("R1", 1, 2, z0);
        CElemLine* line = b.AddLine(t0, z0, MODEL_LOSSY);
        line->m_r.SetVal(row.r);
        line->m_fr.SetVal(row.fr);
        line->m_G.SetVal(row.G);
        line->m_fG.SetVal(row.fG);
        b.AddR("R2", 3, 0, z0);
        ASSERT_NO_FATAL_FAILURE(b.PrepareAC());
        ASSERT_TRUE(b.calc.CalcFreq(row.f, v1->first_extra)) << b.calc.GetError();
        const double w = 2 * kPi * row.f;
        double a = row.r * 1e9 / z0;
        if (!std::isinf(row.fr)) a *= std::sqrt(1 + row.f / (row.fr * 1e6));
        double g = row.G * 1e9 * z0;
        if (!std::isinf(row.fG)) g *= std::sqrt(1 + std::pow(row.f / (row.fG * 1e6), 2));
        const std::complex<double> gamma =
            t0 * std::sqrt(std::complex<double>(a, w) * std::complex<double>(g, w));
        const std::complex<double> ub = std::exp(-gamma) / 2.0;
        EXPECT_NEAR(std::abs(b.AcAt(3) - ub), 0.0, 1e-9) << row.r << " " << row.G << " " << row.f;
        // Nothing comes back to the near end.
        EXPECT_NEAR(std::abs(b.AcAt(2) - 0.5), 0.0, 1e-9);
    }
}

TEST(LineRun, LossyStepArrivesAttenuatedAndSettlesToTheSeriesDivider) {
    // 20 cells of 1 ns with r1 = 0.1 Ohm/ns x 20 ns / 19 at each of 19 boundaries; 2 V behind
    // 50 Ohm, 50 Ohm at the far end. The 1 V wave leaving at the first point arrives 20 steps
    // later with (2 / (2 + r1 / z0))^19 of itself (the first echo is two steps behind); in the
    // end the load takes 2 x 50 / (100 + 2).
    const double t0 = 20e-9;
    Bench b;
    b.doc.step_mode = STEP_CONSTANT;
    b.doc.step = 1e-9;
    b.Add<CTestStepV>("V1", 0, 1, 0.0, 2.0, 0.0);
    b.AddR("R1", 1, 2, 50.0);
    CElemLine* line = b.AddLine(t0, 50.0, MODEL_LOSSY);
    line->m_r.SetVal(0.1);
    line->m_fr.SetVal(kInf);
    b.AddR("R2", 3, 0, 50.0);
    b.Probe();
    ASSERT_TRUE(b.Run(60 * t0));
    ASSERT_GT(b.Count(), 1000u);
    const double rho = 0.1 * 20 / 19 / 50.0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < b.Count() && first == 0; i++)
        if (b.UB(i) != 0.0) first = i;
    ASSERT_GT(first, 0u);
    EXPECT_NEAR(b.T(first), t0 + b.doc.step, 1e-15);
    EXPECT_NEAR(b.UB(first), std::pow(2 / (2 + rho), 19), 1e-12);
    EXPECT_NEAR(b.UB(first + 1), std::pow(2 / (2 + rho), 19), 1e-12);
    EXPECT_NEAR(b.UB(b.Count() - 1), 100.0 / 102.0, 1e-9);
}

} // namespace

} // namespace elem_line_run_test
