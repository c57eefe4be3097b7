// Transmission lines and the ideal delay in stored documents run by the document runner, with
// the real step and AC sources: a matched and a mismatched line, a line of no delay, the delay
// with its initial condition; in the AC the lossy line's attenuation and the delay's phase.

#include "support/DocRunner.h"

#include <cmath>
#include <complex>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace elem_line_doc_test {

namespace {

using namespace kx9test;

// The expression language's pi, which the solver's frequencies use.
constexpr double kLineDocPi = 3.14159265358;

// The port voltages of a line of delay t0 and impedance z0 between a source of vs from time d
// behind rs and a load rl, from the lattice diagram: the wave vs z0 / (rs + z0) leaves port A at
// d, arrives at B at d + t0, 3 t0, ... and back at A at d + 2 t0, 4 t0, ..., each time taking the
// reflection of the end it meets.
struct LineDocLattice {
    double vs, rs, z0, rl, t0, d;
    double GammaS() const { return (rs - z0) / (rs + z0); }
    double GammaL() const { return (rl - z0) / (rl + z0); }
    double PortA(double t) const {
        if (t <= d) return 0.0;
        double w = vs * z0 / (rs + z0);
        double u = w;
        for (int n = 1; d + 2 * n * t0 < t; n++) {
            u += w * GammaL() * (1 + GammaS());
            w *= GammaL() * GammaS();
        }
        return u;
    }
    double PortB(double t) const {
        double w = vs * z0 / (rs + z0);
        double u = 0.0;
        for (int n = 0; d + (2 * n + 1) * t0 < t; n++) {
            u += w * (1 + GammaL());
            w *= GammaL() * GammaS();
        }
        return u;
    }
    // Whether t lies within one step after an arrival at either port, where the history
    // interpolates the jump between the source's points around its step.
    bool JustAfterArrival(double t, double step) const {
        for (int k = 0; k <= 12; k++) {
            const double at = d + k * t0;
            if (t > at && t <= at + step) return true;
        }
        return false;
    }
};

// The stored points of one column: a trace stores a point only where its value changed, and
// its cell is NaN in the other rows.
std::vector<std::pair<double, double>> LineDocPoints(const RunResult& r, int column) {
    std::vector<std::pair<double, double>> out;
    for (const std::vector<double>& row : r.rows)
        if (!std::isnan(row[std::size_t(column)]))
            out.emplace_back(row[0], row[std::size_t(column)]);
    return out;
}

TEST(LineDocument, StepsThroughLinesAndTheDelayFollowTheirClosedForms) {
    // V1 steps from 0 to 2 V at 0.3 us; every line has t0 = 1 us and z0 = 50 Ohm; the step is
    // 50 ns. Matched: 50 Ohm at both ends. Mismatched: 150 Ohm and 200 Ohm (reflections 0.5 and
    // 0.6). No delay: 100 Ohm and 300 Ohm. D1 delays V1 by 1 us from IC 0.5 V.
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/LineStep.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    ASSERT_EQ(r.names, (std::vector<std::string>{"t", "V(V1)", "matched A", "V(R2)", "mismatched A",
                                                 "V(R4)", "direct A", "V(R6)", "V(R7)"}));
    const double t0 = 1e-6;
    const double step = 50e-9;
    const double d = 0.3e-6;
    const double end = 8.5e-6;
    EXPECT_GE(r.rows.back()[0], end * (1 - 1e-12));
    const LineDocLattice matched{2.0, 50.0, 50.0, 50.0, t0, d};
    const LineDocLattice mismatched{2.0, 150.0, 50.0, 200.0, t0, d};
    const auto source = [&](double t) { return t <= d ? 0.0 : 2.0; };
    struct Trace {
        int column;
        std::function<double(double)> want;
        std::size_t min_points; // the changes the trace must show
    };
    const Trace traces[] = {
        {r.Column("matched A"), [&](double t) { return matched.PortA(t); }, 3},
        {r.Column("V(R2)"), [&](double t) { return matched.PortB(t); }, 3},
        {r.Column("mismatched A"), [&](double t) { return mismatched.PortA(t); }, 8},
        {r.Column("V(R4)"), [&](double t) { return mismatched.PortB(t); }, 8},
    };
    for (const Trace& trace : traces) {
        const auto points = LineDocPoints(r, trace.column);
        EXPECT_GE(points.size(), trace.min_points) << r.names[std::size_t(trace.column)];
        for (const auto& [t, v] : points) {
            if (t > d && t <= d + step) {
                // The source's own step lies between two of its points.
                continue;
            }
            if (matched.JustAfterArrival(t, step)) continue;
            EXPECT_NEAR(v, trace.want(t), 1e-9) << r.names[std::size_t(trace.column)] << " " << t;
        }
    }
    for (const auto& [t, v] : LineDocPoints(r, r.Column("V(V1)"))) {
        if (t <= d || t > d + step) {
            EXPECT_EQ(v, source(t)) << t;
        }
    }
    // Without delay the line joins its ports: 300 / 400 of the source on both, at every point.
    for (const char* name : {"direct A", "V(R6)"})
        for (const auto& [t, v] : LineDocPoints(r, r.Column(name)))
            if (t <= d || t > d + step) {
                EXPECT_NEAR(v, 0.75 * source(t), 1e-12) << name << " " << t;
            }
    // The delayed source: the IC until t0, then V1 one delay earlier.
    const auto delayed = LineDocPoints(r, r.Column("V(R7)"));
    EXPECT_GE(delayed.size(), 4u);
    for (const auto& [t, v] : delayed) {
        if (t <= t0 * (1 - 1e-9)) {
            EXPECT_NEAR(v, 0.5, 1e-12) << t;
        } else if (t > t0 + step && (t <= t0 + d || t > t0 + d + step)) {
            EXPECT_NEAR(v, source(t - t0), 1e-12) << t;
        }
    }
    // Every trace has its point at the end: the mismatched line on its way to the divider
    // 2 x 200 / 350 after its reflections.
    for (double v : r.rows.back())
        EXPECT_FALSE(std::isnan(v));
    EXPECT_NEAR(r.rows.back()[std::size_t(r.Column("V(R4)"))], mismatched.PortB(end), 1e-9);
    EXPECT_NEAR(mismatched.PortB(1.0), 2.0 * 200 / 350, 1e-9);
}

TEST(LineDocument, LossyLineAndDelayInTheACSweep) {
    // V1 is the AC source. X1: lossy, t0 = 10 ns, z0 = 50 Ohm, r = 0.2 with skin effect from
    // 5 MHz, G = 2e-5 with dielectric loss from 50 MHz, matched at both ends: the far end takes
    // exp(-gamma) / 2, gamma = t0 sqrt((a + jw)(b + jw)), a = r 1e9 / z0 sqrt(1 + f / fr),
    // b = G 1e9 z0 sqrt(1 + (f / fG)^2). D1 delays V1 by 1 ns: exp(-j w t0).
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/LineAC.kx9", RunOptions{true, {}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    ASSERT_EQ(r.names,
              (std::vector<std::string>{"f", "V(R2)", "V(R2).phase", "V(R3)", "V(R3).phase"}));
    ASSERT_EQ(r.rows.size(), 5u);
    // The difference of two phases in degrees, within one turn.
    const auto turn = [](double deg) { return std::remainder(deg, 360.0); };
    for (std::size_t i = 0; i < r.rows.size(); i++) {
        const std::vector<double>& row = r.rows[i];
        const double f = 1e6 * std::pow(10.0, double(i) / 2);
        ASSERT_NEAR(row[0], f, 1e-9 * f);
        const double w = 2 * kLineDocPi * row[0];
        const double a = 0.2 * 1e9 / 50 * std::sqrt(1 + row[0] / 5e6);
        const double b = 2e-5 * 1e9 * 50 * std::sqrt(1 + std::pow(row[0] / 50e6, 2));
        const std::complex<double> far =
            std::exp(-10e-9 * std::sqrt(std::complex<double>(a, w) * std::complex<double>(b, w))) /
            2.0;
        EXPECT_NEAR(row[1], std::abs(far), 1e-9) << f;
        EXPECT_NEAR(turn(row[2] - std::arg(far) * 180 / std::numbers::pi), 0.0, 1e-7) << f;
        EXPECT_NEAR(row[3], 1.0, 1e-9) << f;
        EXPECT_NEAR(turn(row[4] + 360 * row[0] * 1e-9), 0.0, 1e-7) << f;
    }
    // The losses grow with the frequency.
    EXPECT_LT(r.rows.back()[1], r.rows.front()[1]);
    EXPECT_LT(r.rows.front()[1], 0.5);
}

} // namespace

} // namespace elem_line_doc_test
