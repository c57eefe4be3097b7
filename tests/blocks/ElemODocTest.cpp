// Amplifiers, comparators, transfer-function blocks, integrators and the sample-and-hold in
// stored documents run by the document runner with the real sources, against closed forms.

#include "document/Doc.h"
#include "support/DocRunner.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace elem_o_doc_test {

namespace {

using namespace kx9test;

// The expression language's pi, which the solver's frequencies and the sine source use.
constexpr double kBlockDocPi = 3.14159265358;

const std::string kAmplifiersDoc = KX9_TEST_DATA_DIR "/Amplifiers.kx9";
const std::string kTransferStepDoc = KX9_TEST_DATA_DIR "/TransferStep.kx9";

// A phase difference in degrees, within one turn.
double BlockDocTurn(double deg) {
    return std::remainder(deg, 360.0);
}

double BlockDocDegrees(std::complex<double> h) {
    return std::arg(h) * 180 / std::numbers::pi;
}

// The stored points of one column: a trace stores a point only where its value changed, and
// its cell is NaN in the other rows.
std::vector<std::pair<double, double>> BlockDocPoints(const RunResult& r, const char* name) {
    std::vector<std::pair<double, double>> out;
    const int column = r.Column(name);
    EXPECT_GE(column, 1) << name;
    if (column < 1) return out;
    for (const std::vector<double>& row : r.rows)
        if (!std::isnan(row[std::size_t(column)]))
            out.emplace_back(row[0], row[std::size_t(column)]);
    return out;
}

TEST(AmplifierDocument, OpAmpStagesAndComparatorOnASine) {
    // V1 = 2 sin(2 pi 1 kHz t). A1: ideal inverting stage, 10k in, 100k feedback, rails
    // +-15 V. A2 and A3: ideal op-amps without feedback on +1 mV and -1 mV, rails 12 V and
    // -5 V. A4: fully differential ideal op-amp, 10k in and 20k feedback on each side, common
    // mode 2.5 V. A5: comparator of 0.1 V hysteresis between 0 V and 5 V.
    const RunResult r = RunDocument(kAmplifiersDoc);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    EXPECT_GE(r.rows.back()[0], 1.2e-3 * (1 - 1e-12));
    const auto vin = [](double t) { return 2 * std::sin(2 * kBlockDocPi * 1e3 * t); };
    const auto source = BlockDocPoints(r, "V(V1)");
    ASSERT_GT(source.size(), 1000u);
    for (const auto& [t, v] : source)
        EXPECT_NEAR(v, vin(t), 1e-9) << t;
    // The gain of -10 up to the rails.
    int clipped = 0;
    int linear = 0;
    for (const auto& [t, v] : BlockDocPoints(r, "V(RL1)")) {
        const double want = std::clamp(-10 * vin(t), -15.0, 15.0);
        EXPECT_NEAR(v, want, 1e-8) << t;
        (std::fabs(want) == 15.0 ? clipped : linear)++;
    }
    EXPECT_GT(linear, 100);
    EXPECT_GE(clipped, 4);
    for (const auto& [t, v] : BlockDocPoints(r, "V(RL2)"))
        EXPECT_EQ(v, 12.0) << t;
    for (const auto& [t, v] : BlockDocPoints(r, "V(RL3)"))
        EXPECT_EQ(v, -5.0) << t;
    // The difference of the outputs is Rf / Ri of the input, their mean the common mode.
    for (const auto& [t, v] : BlockDocPoints(r, "V(RP)"))
        EXPECT_NEAR(v, 2.5 + vin(t), 1e-9) << t;
    for (const auto& [t, v] : BlockDocPoints(r, "V(RM)"))
        EXPECT_NEAR(v, 2.5 - vin(t), 1e-9) << t;
    // The comparator starts low inside its band, goes high where the input passes +0.05 V and
    // low where it passes -0.05 V; the first point of each new level is its edge.
    const double t_up = std::asin(0.05 / 2) / (2 * kBlockDocPi * 1e3);
    const auto comparator = BlockDocPoints(r, "V(RL5)");
    ASSERT_FALSE(comparator.empty());
    EXPECT_EQ(comparator.front().second, 0.0);
    std::vector<double> edges;
    for (std::size_t i = 1; i < comparator.size(); i++) {
        const double v = comparator[i].second;
        EXPECT_TRUE(v == 0.0 || v == 5.0) << v;
        if (v != comparator[i - 1].second) edges.push_back(comparator[i].first);
    }
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_NEAR(edges[0], t_up, 2e-6);
    EXPECT_NEAR(edges[1], 0.5e-3 + t_up, 2e-6);
    EXPECT_NEAR(edges[2], 1e-3 + t_up, 2e-6);
    EXPECT_EQ(comparator.back().second, 5.0);
}

TEST(TransferDocument, BlocksInTheACSweep) {
    // V1 is the AC source; the sweep runs from the corner fc of F1 to 10 fc in three points.
    // F1: 1 / (1 + s 1m). F2: K = 5e6 with poles -1000 +- 2000j, 5e6 / (s^2 + 2000 s + 5e6).
    // I1: 1000 / s. F3: 1 / z with z = exp(s 1m).
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/TransferAC.kx9", RunOptions{true, {}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    ASSERT_EQ(r.names,
              (std::vector<std::string>{"f", "V(RF1)", "V(RF1).phase", "V(RF2)", "V(RF2).phase",
                                        "V(RI1)", "V(RI1).phase", "V(RF3)", "V(RF3).phase"}));
    ASSERT_EQ(r.rows.size(), 3u);
    const double fc = 1 / (2 * kBlockDocPi * 1e-3);
    for (std::size_t i = 0; i < r.rows.size(); i++) {
        const std::vector<double>& row = r.rows[i];
        const double f = fc * std::pow(10.0, double(i) / 2);
        ASSERT_NEAR(row[0], f, 1e-9 * f);
        const std::complex<double> s(0.0, 2 * kBlockDocPi * row[0]);
        const std::complex<double> want[] = {1.0 / (1.0 + s * 1e-3),
                                             5e6 / (s * s + 2000.0 * s + 5e6), 1000.0 / s,
                                             std::exp(-s * 1e-3)};
        for (std::size_t k = 0; k < 4; k++) {
            EXPECT_NEAR(row[1 + 2 * k], std::abs(want[k]), 1e-9) << k << " " << f;
            EXPECT_NEAR(BlockDocTurn(row[2 + 2 * k] - BlockDocDegrees(want[k])), 0.0, 1e-7)
                << k << " " << f;
        }
    }
    // At the corner: 1 / sqrt(2) and -45 degrees; the integrator lags by a quarter turn.
    EXPECT_NEAR(r.rows[0][1], 1 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(r.rows[0][2], -45.0, 1e-7);
    EXPECT_NEAR(r.rows[0][5], 1.0, 1e-9);
    EXPECT_NEAR(r.rows[0][6], -90.0, 1e-7);
}

TEST(TransferDocument, APoleAtAFrequencyLeavesThatPointOutAndTheSweepGoesOn) {
    // F1 = 1 / s driven by V1 (the AC source) into RF1: no gain at 0 Hz, 1 / (2 pi f) and a
    // quarter turn behind elsewhere.
    struct Case {
        double from, to;
        int points, scale;
        std::vector<double> stored;
        std::string error;
    };
    const std::string pole = "AC error:\nf = 0\nF1 : zero denominator\n";
    const std::vector<Case> cases = {
        {0.0, 2.0, 3, 1, {1.0, 2.0}, pole},
        {0.0, 0.0, 3, 1, {}, pole + "2 more points failed"},
        {0.0, 0.0, 2, 1, {}, pole + "1 more point failed"},
        {1.0, 100.0, 3, 0, {1.0, 10.0, 100.0}, ""},
    };
    for (const Case& c : cases) {
        std::string warnings;
        const auto doc = LoadDocument(KX9_TEST_DATA_DIR "/IntegratorAC.kx9", warnings);
        ASSERT_TRUE(doc) << warnings;
        doc->ac_from = c.from;
        doc->ac_to = c.to;
        doc->ac_points = c.points;
        doc->ac_scale = c.scale;
        const RunResult r = RunDoc(*doc, RunOptions{true, {}});
        EXPECT_EQ(r.ok, c.error.empty()) << c.to;
        EXPECT_EQ(r.error, c.error) << c.to;
        ASSERT_EQ(r.rows.size(), c.stored.size()) << c.to;
        for (std::size_t i = 0; i < c.stored.size(); i++) {
            const double f = c.stored[i];
            const std::vector<double>& row = r.rows[i];
            EXPECT_NEAR(row[0], f, 1e-12 * f);
            EXPECT_NEAR(row[1], 1 / (2 * kBlockDocPi * f), 1e-12) << f;
            EXPECT_NEAR(row[2], -90.0, 1e-9) << f;
        }
    }
}

TEST(TransferDocument, TheSweepsOperatingPointTakesTheBlocksAsUnityGains) {
    // V1, the AC source, is 0 V at the operating point; V2 adds 1 V in series, so both blocks
    // see 1 V at their inputs. F1: 3 / (1 + s 1m), F2: 3 for every z. Each drives a diode
    // (drop 0.5 V) into R1 or R2 to V3 = 2 V. As unity gains the blocks give 1 V and leave both
    // diodes off, so no signal reaches R1 or R2; the gain of 3 at zero frequency would give
    // 3 V and turn them on, and R1 would follow F1.
    const RunResult r =
        RunDocument(KX9_TEST_DATA_DIR "/TransferOperatingPoint.kx9", RunOptions{true, {}});
    ASSERT_TRUE(r.ok) << r.error;
    const int f1 = r.Column("V(F1)");
    const int r1 = r.Column("V(R1)");
    const int f2 = r.Column("V(F2)");
    const int r2 = r.Column("V(R2)");
    ASSERT_TRUE(f1 > 0 && r1 > 0 && f2 > 0 && r2 > 0) << r.csv;
    ASSERT_EQ(r.rows.size(), 2u);
    for (const std::vector<double>& row : r.rows) {
        const std::complex<double> s(0.0, 2 * kBlockDocPi * row[0]);
        EXPECT_NEAR(row[f1], std::abs(3.0 / (1.0 + s * 1e-3)), 1e-9) << row[0];
        EXPECT_EQ(row[r1], 0.0) << row[0];
        EXPECT_NEAR(row[f2], 3.0, 1e-12) << row[0];
        EXPECT_EQ(row[r2], 0.0) << row[0];
    }
}

TEST(TransferDocument, StepResponsesRampsResetsAndStaircase) {
    // V1 steps to 1 V at 0.5 ms into F1 (tau 1 ms), F2 (poles -1000 +- 2000j, unit DC gain)
    // and F3 (1 / z, in transient its input). V2 = 1 mV into I1 (K = 1000, IC 0.1 V) and into
    // I2 (K = 1000, restarted from 0 at each rising edge of V3); S1 samples I1 at each rising
    // edge of V3 from IC 0.25 V. V3: 5 V pulses of 0.5 ms every 1 ms from 0.25 ms.
    const RunResult r = RunDocument(kTransferStepDoc);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    EXPECT_GE(r.rows.back()[0], 5e-3 * (1 - 1e-12));
    const double d = 0.5e-3;
    const double h = 5e-6;
    // The blocks see each rising edge of V3 at the first point where V3 is high: the first
    // step after the source's break, a quarter of the step.
    std::vector<double> edges;
    const auto clock = BlockDocPoints(r, "V(V3)");
    for (std::size_t i = 1; i < clock.size(); i++)
        if (clock[i].second == 5.0 && clock[i - 1].second == 0.0) edges.push_back(clock[i].first);
    ASSERT_EQ(edges.size(), 5u);
    for (std::size_t k = 0; k < edges.size(); k++) {
        const double edge = 0.25e-3 + double(k) * 1e-3;
        EXPECT_GT(edges[k], edge);
        EXPECT_LE(edges[k], edge + h / 4 * (1 + 1e-9));
    }
    // The last edge seen before t; -1 before the first.
    const auto last_edge = [&](double t) {
        double e = -1.0;
        for (double edge : edges)
            if (edge < t) e = edge;
        return e;
    };
    const auto input = [&](double t) { return t <= d ? 0.0 : 1.0; };
    const auto z_in = BlockDocPoints(r, "V(V1)");
    const auto z_out = BlockDocPoints(r, "V(RF3)");
    EXPECT_EQ(z_out, z_in);
    for (const auto& [t, v] : z_in)
        if (t <= d || t > d + h) {
            EXPECT_EQ(v, input(t)) << t;
        }
    const auto ramp = BlockDocPoints(r, "V(RI1)");
    EXPECT_GT(ramp.size(), 400u);
    for (const auto& [t, v] : ramp)
        EXPECT_NEAR(v, 0.1 + t, 1e-9) << t;
    const auto first = BlockDocPoints(r, "V(RF1)");
    EXPECT_GT(first.size(), 400u);
    for (const auto& [t, v] : first)
        EXPECT_NEAR(v, t <= d ? 0.0 : 1 - std::exp(-(t - d) / 1e-3), 2e-5) << t;
    // 1 - exp(-a tau) (cos b tau + a / b sin b tau) for the poles -a +- b j.
    const auto second = BlockDocPoints(r, "V(RF2)");
    EXPECT_GT(second.size(), 400u);
    for (const auto& [t, v] : second) {
        const double tau = std::max(0.0, t - d);
        const double want =
            1 - std::exp(-1000 * tau) * (std::cos(2000 * tau) + 0.5 * std::sin(2000 * tau));
        EXPECT_NEAR(v, want, 2e-5) << t;
    }
    // At the instant an edge is seen the output is still the old one.
    const auto at_edge = [&](double t) {
        return std::find(edges.begin(), edges.end(), t) != edges.end();
    };
    for (const auto& [t, v] : BlockDocPoints(r, "V(RI2)")) {
        if (at_edge(t)) continue;
        const double edge = last_edge(t);
        EXPECT_NEAR(v, edge < 0 ? t : t - edge, 1e-9) << t;
    }
    // The staircase: the IC, then I1's value at each edge, held to the next.
    std::vector<double> stairs;
    for (const auto& [t, v] : BlockDocPoints(r, "V(RS1)")) {
        if (at_edge(t)) continue;
        const double edge = last_edge(t);
        const double sample = edge < 0 ? 0.25 : 0.1 + edge;
        EXPECT_NEAR(v, sample, 1e-9) << t;
        if (stairs.empty() || stairs.back() != sample) stairs.push_back(sample);
    }
    EXPECT_EQ(stairs.size(), 6u);
}

TEST(TransferDocument, ZDomainBlockWithoutTheZParameterStopsTheRun) {
    std::string warnings;
    std::unique_ptr<CDoc> doc = LoadDocument(kTransferStepDoc, warnings);
    ASSERT_TRUE(doc) << warnings;
    EXPECT_EQ(doc->zparam, "exp(s*1m)");
    doc->zparam.clear();
    const RunResult r = RunDoc(*doc);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("Transient error:\nt=0\n", 0), 0u) << r.error;
    EXPECT_NE(r.error.find("F3 : z-parameter not defined"), std::string::npos) << r.error;
}

} // namespace

} // namespace elem_o_doc_test
