// Logic gates, triggers and flip-flops in whole runs of stored documents, driven by the real
// sources: an inverter chain on the threshold, a Schmitt trigger on a slow trapezoid, inertial
// and up/down delays, SR and JK triggers, D flip-flops, logical functions and a custom gate.

#include "blocks/ElemY.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "support/DocRunner.h"
#include "values/ErrStr.h"
#include "values/Eval.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace elem_y_doc_test {

namespace {

using namespace kx9test;

const std::string kLogicGates = KX9_TEST_DATA_DIR "/LogicGates.kx9";
const std::string kFlipFlops = KX9_TEST_DATA_DIR "/FlipFlops.kx9";
const std::string kLogicFunctions = KX9_TEST_DATA_DIR "/LogicFunctions.kx9";

// One change of a stored logic trace: the last point at the old level, the first at the new.
struct SLogicChange {
    double before, after, level;
};

std::vector<SLogicChange> LogicChanges(const RunResult& r, int column) {
    std::vector<SLogicChange> changes;
    double t_old = 0, v_old = std::nan("");
    for (const std::vector<double>& row : r.rows) {
        const double v = row[static_cast<std::size_t>(column)];
        if (std::isnan(v)) continue;
        if (!std::isnan(v_old) && v != v_old) changes.push_back({t_old, row[0], v});
        t_old = row[0];
        v_old = v;
    }
    return changes;
}

struct SLogicWave {
    const char* trace;
    bool first;                // the level once the run has settled from the initial levels
    std::vector<double> edges; // the instants at which the level toggles after that
};

// A trace of a run with the nominal step `step` follows the wave between low and high: the
// changes of the first two steps settle the initial levels; after that each change lies
// within 0.6 step of its instant and the new level never shows before it.
void ExpectLogicWave(const RunResult& r, const SLogicWave& w, double step, double low = 0.0,
                     double high = 5.0) {
    const int column = r.Column(w.trace);
    ASSERT_GE(column, 0) << w.trace << "\n" << r.warnings;
    ASSERT_FALSE(r.rows.empty());
    const double settle = 2 * step;
    const double tol = 0.6 * step;
    std::vector<SLogicChange> changes = LogicChanges(r, column);
    double level = r.rows.front()[static_cast<std::size_t>(column)];
    std::size_t first = 0;
    while (first < changes.size() && changes[first].after <= settle)
        level = changes[first++].level;
    EXPECT_EQ(level, w.first ? high : low) << w.trace << " after the start";
    ASSERT_EQ(changes.size() - first, w.edges.size()) << w.trace;
    bool expected = w.first;
    for (std::size_t i = 0; i < w.edges.size(); ++i) {
        const SLogicChange& c = changes[first + i];
        const double e = w.edges[i];
        expected = !expected;
        EXPECT_EQ(c.level, expected ? high : low) << w.trace << " at " << e;
        EXPECT_GE(c.before, e - tol) << w.trace << " at " << e;
        EXPECT_GE(c.after, e) << w.trace << " at " << e;
        EXPECT_LE(c.after, e + tol) << w.trace << " at " << e;
    }
}

// A pulse of period p high for w from d on, as the document's sources give it (no edges).
bool GatePulseHigh(double t, double p, double w, double d) {
    return t >= d && std::fmod(t - d, p) < w;
}

TEST(LogicGateDocument, TwoAndThreeInputGatesInBothViews) {
    const RunResult r = RunDocument(kLogicGates);
    ASSERT_TRUE(r.ok) << r.error;
    constexpr double kStep = 0.1e-6;
    // A: period 8 us, 4 us high from 1 us; B: 16 us, 8 us from 3 us; C: 32 us, 16 us from 2 us.
    const auto a = [](double t) { return GatePulseHigh(t, 8e-6, 4e-6, 1e-6); };
    const auto b = [](double t) { return GatePulseHigh(t, 16e-6, 8e-6, 3e-6); };
    const auto c = [](double t) { return GatePulseHigh(t, 32e-6, 16e-6, 2e-6); };
    std::vector<double> input_edges;
    for (double e = 1; e < 40; e += 4)
        input_edges.push_back(e * 1e-6);
    for (double e : {3.0, 11.0, 19.0, 27.0, 35.0, 2.0, 18.0, 34.0})
        input_edges.push_back(e * 1e-6);
    std::sort(input_edges.begin(), input_edges.end());
    struct SGate {
        const char* trace;
        bool (*f)(bool, bool, bool);
    };
    const SGate gates[] = {
        {"V(Y13)", [](bool x, bool y, bool) { return x && y; }},
        {"V(Y14)", [](bool x, bool y, bool) { return !(x && y); }},
        {"V(Y15)", [](bool x, bool y, bool) { return x || y; }},
        {"V(Y16)", [](bool x, bool y, bool) { return !(x || y); }},
        {"V(Y17)", [](bool x, bool y, bool) { return x != y; }},
        {"V(Y18)", [](bool x, bool y, bool) { return x == y; }},
        {"V(Y19)", [](bool x, bool y, bool z) { return x && y && z; }},
        {"V(Y20)", [](bool x, bool y, bool z) { return !(x || y || z); }},
        {"V(Y21)", [](bool x, bool y, bool z) { return (x != y) != z; }},
    };
    for (const SGate& g : gates) {
        const auto at = [&](double t) { return g.f(a(t), b(t), c(t)); };
        SLogicWave w{g.trace, at(0.5e-6), {}};
        for (double e : input_edges)
            if (at(e - 1e-9) != at(e + 1e-9)) w.edges.push_back(e);
        ExpectLogicWave(r, w, kStep);
    }
}

TEST(LogicGateDocument, ThresholdTriggerAndDelays) {
    const RunResult r = RunDocument(kLogicGates);
    ASSERT_TRUE(r.ok) << r.error;
    constexpr double kStep = 0.1e-6;
    EXPECT_NEAR(r.rows.back()[0], 40e-6, kStep);
    const SLogicWave waves[] = {
        // 2.5 V is exactly the threshold and reads 0; 2.5000001 V reads 1.
        {"V(Y1)", true, {}},
        {"V(Y2)", false, {}},
        {"V(Y3)", true, {}},
        {"V(Y4)", false, {}},
        {"V(Y5)", true, {}},
        {"V(Y6)", false, {}},
        // The trapezoid from 2.4 V to 2.6 V rises over 0 to 10 us and falls over 20 to 30 us:
        // it passes 2.5 V at 5 and 25 us, the band's 2.55 V at 7.5 us and 2.45 V at 27.5 us.
        {"V(Y7)", false, {7.5e-6, 27.5e-6}},
        {"V(Y8)", true, {7.5e-6, 27.5e-6}},
        {"V(Y9)", false, {5e-6, 25e-6}},
        // Delay 1 us: a pulse of 0.5 us never reaches the output, one of 2 us from 2 us is
        // shifted by 1 us.
        {"V(Y10)", false, {}},
        {"V(Y11)", false, {3e-6, 5e-6}},
        // Up 1 us, down 5 us: the 10 us pulse from 2 us comes out from 3 to 17 us.
        {"V(Y12)", false, {3e-6, 17e-6}},
    };
    for (const SLogicWave& w : waves)
        ExpectLogicWave(r, w, kStep);
    // The up/down difference stretches the pulse by 4 us; the two edges lag alike.
    const std::vector<SLogicChange> stretched = LogicChanges(r, r.Column("V(Y12)"));
    ASSERT_EQ(stretched.size(), 2u);
    EXPECT_NEAR(stretched[1].after - stretched[0].after, 14e-6, 1e-12);
}

// The edges of the flip-flop document: the clock rises at 2 + 10k us and falls at 7 + 10k us;
// D is high over [15, 35), [55, 75) and from 95 us; S is high over [20, 60) and R over
// [40, 60); a second S is high over [20, 44), released while the clock is high.
std::vector<double> FlipFlopEdges(double first, double last) {
    std::vector<double> edges;
    for (double e = first; e <= last; e += 10)
        edges.push_back(e * 1e-6);
    return edges;
}

TEST(FlipFlopDocument, DAndJKFlipFlopsAndSRTriggers) {
    const RunResult r = RunDocument(kFlipFlops);
    ASSERT_TRUE(r.ok) << r.error;
    constexpr double kStep = 0.2e-6;
    EXPECT_NEAR(r.rows.back()[0], 100e-6, kStep);
    const auto us = [](std::vector<double> edges) {
        for (double& e : edges)
            e *= 1e-6;
        return edges;
    };
    struct SPair {
        const char* q;
        const char* nq; // -Q, seen through a resistor
        SLogicWave wave;
    };
    const SPair pairs[] = {
        // D on rising edges; the first edge at 2 us takes D = 0 and keeps the initial Q.
        {"V(Y1)", "V(R1)", {"", false, us({22, 42, 62, 82})}},
        // Falling edges, outputs swapped on the symbol, IC High.
        {"V(Y2)", "V(R2)", {"", true, us({7, 17, 37, 57, 77, 97})}},
        // J = K = 1 toggles on every rising edge, in view 2 on every falling one.
        {"V(Y3)", "V(R3)", {"", false, FlipFlopEdges(2, 92)}},
        {"V(Y4)", "V(R4)", {"", false, FlipFlopEdges(7, 97)}},
        // J = D, K = 1: reset while D is low, toggle while it is high.
        {"V(Y5)", "V(R5)", {"", false, us({22, 32, 62, 72})}},
        // J = 1, K = D: set while D is low, toggle while it is high.
        {"V(Y6)", "V(R6)", {"", false, us({2, 22, 32, 62, 72})}},
        // Set and reset: the SR trigger with both active drives Q and -Q by its dominance.
        // None: both high from 40 us; released together at 60 us, Q goes low and -Q stays high.
        {"V(Y7)", "", {"", false, us({20, 60})}},
        {"", "V(R7)", {"", true, us({20, 40})}},
        // Set: Q high from 20 us on, held after the release.
        {"V(Y8)", "V(R8)", {"", false, us({20})}},
        // Reset: Q low again from 40 us.
        {"V(Y9)", "V(R9)", {"", false, us({20, 40})}},
        // Views 4 to 7 take active-low set and reset: held high, a plain D flip-flop.
        {"V(Y10)", "V(R10)", {"", false, us({22, 42, 62, 82})}},
        // Set over [20, 44) overrides the clock; released while the clock is high, the trigger
        // takes the clock level afresh and waits for the next rising edge (52 us, D = 0).
        {"V(Y11)", "V(R11)", {"", false, us({20, 52, 62, 82})}},
        // Delay2 Up 1 us, Down 3 us times Q and -Q apart: S at 20 us raises Q at 21 us and
        // lowers -Q at 23 us.
        {"V(Y12)", "", {"", false, us({21})}},
        {"", "V(R12)", {"", true, us({23})}},
        // A D flip-flop with Delay 2 us: Q and -Q together, 2 us after each edge.
        {"V(Y13)", "V(R13)", {"", false, us({24, 44, 64, 84})}},
    };
    for (const SPair& p : pairs) {
        SLogicWave w = p.wave;
        if (*p.q) {
            w.trace = p.q;
            ExpectLogicWave(r, w, kStep);
        }
        if (*p.nq && *p.q) {
            w.trace = p.nq;
            w.first = !w.first;
            ExpectLogicWave(r, w, kStep);
        } else if (*p.nq) {
            w.trace = p.nq;
            ExpectLogicWave(r, w, kStep);
        }
    }
}

// The logical functions and custom gates at the document's own levels (low 0.2 V, high 3.3 V,
// threshold 1.5 V): A is high over [1, 11) us and every 20 us after, B over [6, 26) us and
// every 40 us after; the clock rises at 4 + 8k us and falls at 8 + 8k us.
TEST(LogicFunctionDocument, ExpressionsClockedFunctionsAndCustomGates) {
    const RunResult r = RunDocument(kLogicFunctions);
    ASSERT_TRUE(r.ok) << r.error;
    constexpr double kStep = 0.2e-6;
    const auto us = [](std::vector<double> edges) {
        for (double& e : edges)
            e *= 1e-6;
        return edges;
    };
    const SLogicWave waves[] = {
        // b1 && !b2 follows its inputs at once.
        {"V(Y1)", false, us({1, 6, 26, 31, 41, 46, 66, 71, 81, 86})},
        // Clocked: the same expression taken at the rising clock edges only.
        {"V(Y2)", false, us({4, 12, 28, 36, 44, 52, 68, 76, 84, 92})},
        // View 1 takes the falling edges; "t" is the time: b1 && t > 50 us.
        {"V(Y3)", false, us({64, 72, 88, 96})},
        // A two-input custom XOR gate in its inverted view toggles at every input edge.
        {"V(Y4)", true, us({1, 6, 11, 21, 26, 31, 41, 46, 51, 61, 66, 71, 81, 86, 91})},
        // A four-input custom OR gate with two inputs on ground.
        {"V(Y5)", false, us({1, 31, 41, 71, 81})},
    };
    for (const SLogicWave& w : waves)
        ExpectLogicWave(r, w, kStep, 0.2, 3.3);
}

TEST(LogicFunctionDocument, AFailingExpressionStopsTheRunWithTheEvaluatorsMessage) {
    std::string warnings;
    std::unique_ptr<CDoc> doc = LoadDocument(kLogicFunctions, warnings);
    ASSERT_TRUE(doc) << warnings;
    EXPECT_EQ(warnings, "");
    CElemY* y = nullptr;
    for (const auto& cmp : doc->cmps->list)
        if (cmp->name == "Y1") y = static_cast<CElemY*>(cmp.get());
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->func, "b1 && !b2");
    y->func = "b1 && 1 / (b2 - b2) > 2 ||";
    // The evaluator's own text for the expression.
    double value = 0;
    ASSERT_FALSE(formula(y->func, value, doc.get(), &y->vars));
    const std::string message = m_global_errstr;
    ASSERT_FALSE(message.empty());
    const RunResult r = RunDoc(*doc);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("Transient error:\n", 0), 0u) << r.error;
    const std::string tail = "Y1 : " + message + "\n";
    ASSERT_GE(r.error.size(), tail.size()) << r.error;
    EXPECT_EQ(r.error.substr(r.error.size() - tail.size()), tail) << r.error;
}

} // namespace

} // namespace elem_y_doc_test
