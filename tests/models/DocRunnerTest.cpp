// The document runner on stored documents: a transient screen and an AC sweep read through
// the traces, checked against closed forms, and through the CSV text.

#include "support/DocRunner.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace doc_runner_test {

namespace {

using namespace kx9test;

constexpr double kPi = 3.14159265358979323846;

// R1 = 1k across C1 = 1u holding 3 V; traces V(C1) and twice = 2*V(C1); one screen of 3 ms.
const char* const kDischarge = KX9_TEST_DATA_DIR "/RCDischarge.kx9";

TEST(DocRunner, TransientScreenFollowsTheExactDischarge) {
    const RunResult r = RunDocument(kDischarge);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.warnings, "");
    ASSERT_EQ(r.names, (std::vector<std::string>{"t", "V(C1)", "twice"}));
    ASSERT_GT(r.rows.size(), 500u);
    EXPECT_EQ(r.rows[0], (std::vector<double>{0.0, 3.0, 6.0}));
    double last = -1.0;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        EXPECT_GT(t, last);
        last = t;
        EXPECT_NEAR(row[1], 3.0 * std::exp(-t / 1e-3), 3e-5) << t;
        EXPECT_DOUBLE_EQ(row[2], 2 * row[1]) << t;
    }
    // One screen: the run ends at the first point at or past 3 ms.
    EXPECT_GE(last, 3e-3 * (1 - 1e-12));
    EXPECT_LT(last, 3e-3 + 5e-6);
}

TEST(DocRunner, AnOlderDocumentIsConvertedAndRun) {
    // The discharge stored in format version 2: components beside the calculation settings,
    // the trace's type as a number and its expression under "name"; one screen of 1 ms.
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/RCDischargeVer2.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    ASSERT_EQ(r.names, (std::vector<std::string>{"t", "V(C1)"}));
    ASSERT_GT(r.rows.size(), 150u);
    EXPECT_GE(r.rows.back()[0], 1e-3 * (1 - 1e-12));
    for (const std::vector<double>& row : r.rows)
        EXPECT_NEAR(row[1], 3.0 * std::exp(-row[0] / 1e-3), 3e-5) << row[0];
}

TEST(DocRunner, UntilEndsTheRunAtTheGivenTime) {
    RunOptions options;
    options.until = 1e-4;
    const RunResult r = RunDocument(kDischarge, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_GT(r.rows.size(), 10u);
    EXPECT_GE(r.rows.back()[0], 1e-4 * (1 - 1e-12));
    EXPECT_LT(r.rows.back()[0], 1e-4 + 5e-6);
}

TEST(DocRunner, StepsBoundTheSolverCalls) {
    // A 5 us step and at most 40 solver calls: the run ends long before the screen's 3 ms,
    // with the first rows of the whole screen.
    const RunResult full = RunDocument(kDischarge);
    RunOptions options;
    options.steps = 40;
    const RunResult r = RunDocument(kDischarge, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_GT(r.rows.size(), 10u);
    ASSERT_LE(r.rows.size(), 41u);
    EXPECT_LT(r.rows.back()[0], 40 * 5e-6 * (1 + 1e-12));
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        EXPECT_EQ(r.rows[i], full.rows[i]) << i;
}

// A point store that cannot keep the run's points (here: no room at all) is told in the
// result, as the program's graph window warns of it; a full run is not truncated.
TEST(DocRunner, DroppedPointsAreTold) {
    const RunResult full = RunDocument(kDischarge);
    ASSERT_TRUE(full.ok) << full.error;
    EXPECT_FALSE(full.truncated);
    RunOptions options;
    options.point_memory = 1;
    const RunResult r = RunDocument(kDischarge, options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.truncated);
    EXPECT_TRUE(r.rows.empty());
}

// A store below one chunk kept no point; now the newest blocks that fit are kept, and they
// are the run's last points, on the discharge.
TEST(DocRunner, PointMemoryBelowOneChunkKeepsTheNewestPoints) {
    const RunResult full = RunDocument(kDischarge);
    ASSERT_TRUE(full.ok) << full.error;
    ASSERT_GT(full.rows.size(), 512u);
    RunOptions options;
    options.point_memory = 2 * 256 * 16; // two blocks of 256 points
    const RunResult r = RunDocument(kDischarge, options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.truncated);
    // The oldest block was given up as the third began.
    ASSERT_EQ(r.rows.size(), full.rows.size() - 256);
    EXPECT_EQ(r.rows.back(), full.rows.back());
    EXPECT_GT(r.rows.front()[0], 1e-3);
    for (const std::vector<double>& row : r.rows) {
        EXPECT_NEAR(row[1], 3.0 * std::exp(-row[0] / 1e-3), 3e-5) << row[0];
        EXPECT_DOUBLE_EQ(row[2], 2 * row[1]) << row[0];
    }
}

TEST(DocRunner, CsvHoldsEveryRowAsTheRowsSay) {
    const RunResult r = RunDocument(kDischarge, RunOptions{false, 5e-5});
    ASSERT_TRUE(r.ok) << r.error;
    std::istringstream in(r.csv);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "t,V(C1),twice");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "0,3,6");
    std::size_t n = 1;
    while (std::getline(in, line)) {
        ASSERT_LT(n, r.rows.size());
        // Every number is written so that it reads back exactly.
        double t = 0.0;
        double v = 0.0;
        double w = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &t, &v, &w), 3) << line;
        EXPECT_EQ(t, r.rows[n][0]);
        EXPECT_EQ(v, r.rows[n][1]);
        EXPECT_EQ(w, r.rows[n][2]);
        ++n;
    }
    EXPECT_EQ(n, r.rows.size());
}

TEST(DocRunner, ACSweepOfALowPassFollowsTheClosedForm) {
    // V1 (the AC source, id 3) into R1 = 1k and C1 = 1u; 10 Hz to 10 kHz in 7 logarithmic
    // points.
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/RCLowPass.kx9", RunOptions{true, {}});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.names, (std::vector<std::string>{"f", "V(C1)", "V(C1).phase"}));
    ASSERT_EQ(r.rows.size(), 7u);
    for (int i = 0; i < 7; i++) {
        const double f = 10.0 * std::pow(10.0, i / 2.0);
        const std::vector<double>& row = r.rows[std::size_t(i)];
        EXPECT_NEAR(row[0], f, 1e-9 * f);
        // The solver's 2 pi is that of the expression language, 3.14159265358.
        const double wrc = 2 * 3.14159265358 * row[0] * 1e-3;
        EXPECT_NEAR(row[1], 1 / std::sqrt(1 + wrc * wrc), 1e-12) << f;
        EXPECT_NEAR(row[2], -std::atan(wrc) * 180 / kPi, 1e-9) << f;
    }
}

TEST(DocRunner, ACSweepWithoutASourceFails) {
    // The discharge has no AC source and no AC trace: the sweep needs the source.
    const RunResult r = RunDocument(kDischarge, RunOptions{true, {}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "AC error:\nNo AC source");
    EXPECT_EQ(r.csv, "f\n");
}

TEST(DocRunner, StoredDividerAndCurrentSource) {
    // V1 = 10 V into R1 = 1k and R2 = 3k: 7.5 V across R2; I1 = 2 mA out of its pin 1 into
    // R3 = 1k: 2 V.
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/SourcesDC.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    ASSERT_EQ(r.names, (std::vector<std::string>{"t", "V(R2)", "V(R3)"}));
    ASSERT_GE(r.rows.size(), 2u);
    EXPECT_EQ(r.rows.front()[0], 0.0);
    EXPECT_GE(r.rows.back()[0], 1e-3 * (1 - 1e-12));
    for (const std::vector<double>& row : r.rows) {
        EXPECT_NEAR(row[1], 7.5, 1e-12) << row[0];
        EXPECT_NEAR(row[2], 2.0, 1e-12) << row[0];
    }
}

TEST(DocRunner, FailuresGiveTheRunsOrTheLoadersMessage) {
    const RunResult bad = RunDocument(KX9_TEST_DATA_DIR "/BadStep.kx9");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "Transient error:\nt=0\nThe time step must be a positive number");
    const RunResult missing = RunDocument(KX9_TEST_DATA_DIR "/NoSuchDocument.kx9");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("NoSuchDocument.kx9"), std::string::npos) << missing.error;
    EXPECT_EQ(missing.csv, "");
}

} // namespace

} // namespace doc_runner_test
