// A chain of ideal diodes behind a square wave, each node loaded by a resistor to ground: at
// every rising edge the diodes close one after the other, each pass of the switching search
// closing the next one. The search remembers where the first edge settled, so that the later
// edges take a few passes instead of one a diode, with the same waveform.

#include "solver/Calc.h"
#include "support/DocRunner.h"
#include "support/TempFolder.h"
#include "support/TranDocText.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace calc_cascade_test {
namespace {

using kx9test::CTranDocText;

constexpr double kHigh = 5.0;
constexpr double kSource = 10.0; // ohms in series with the square wave
constexpr double kLoad = 1e3;    // ohms from each node to ground
constexpr double kPeriod = 1e-4;

// Nets: 1 the square wave, 2 + k diode k's cathode (2 the first anode). With steps, a ramp on
// net 1000 beside the chain rises by one volt a period, and diode Ek of forward voltage k - 0.5 V
// conducts from it into a resistor from net 1000 + k, so that before each rising edge of the
// wave one more of them conducts.
std::string Chain(int diodes, int periods, int steps = 0) {
    CTranDocText doc;
    doc.Add(
        "type=\"V_V\" name=\"Vs\" node0=\"0\" node1=\"1\" model=\"Pulse\" v=\"5\"",
        "<Signal u0=\"-5\" u1=\"5\" p=\"1e-4\" w=\"5e-5\" cw=\"0\" s=\"0\" r=\"1e-6\" f=\"1e-6\" "
        "d=\"1e-5\" dec=\"0\" ph=\"0\" list=\"0%2c0\" function=\"10\" file=\"\" trace=\"\" c=\"0\" "
        "type=\"0\" f0=\"100\" f1=\"10e+3\" />");
    doc.Add("type=\"R_R\" name=\"Rs\" node0=\"1\" node1=\"2\" model=\"R\" r=\"10\"");
    int last = 0;
    for (int k = 1; k <= diodes; k++) {
        const std::string n = std::to_string(k);
        // node1 is the anode.
        doc.Add("type=\"D_D\" name=\"D" + n + "\" node0=\"" + std::to_string(2 + k) +
                "\" node1=\"" + std::to_string(1 + k) +
                "\" model=\"Diode\" vd=\"0\" t=\"0\" ts=\"0\"");
        last = doc.Add("type=\"R_R\" name=\"R" + n + "\" node0=\"0\" node1=\"" +
                       std::to_string(2 + k) + "\" model=\"R\" r=\"1e3\"");
    }
    if (steps > 0) {
        std::ostringstream ramp;
        ramp << "<Signal u0=\"0\" u1=\"" << periods << "\" p=\"1\" w=\"0.5\" cw=\"0\" s=\"0\" r=\""
             << periods * kPeriod
             << "\" f=\"1e-6\" d=\"0\" dec=\"0\" ph=\"0\" list=\"0%2c0\" function=\"10\" "
                "file=\"\" trace=\"\" c=\"0\" type=\"0\" f0=\"100\" f1=\"10e+3\" />";
        doc.Add("type=\"V_V\" name=\"Vr\" node0=\"0\" node1=\"1000\" model=\"Pulse\" v=\"1\"",
                ramp.str());
        for (int k = 1; k <= steps; k++) {
            const std::string n = std::to_string(k);
            const std::string net = std::to_string(1000 + k);
            doc.Add("type=\"D_D\" name=\"E" + n + "\" node0=\"" + net +
                    "\" node1=\"1000\" model=\"Diode\" vd=\"" + std::to_string(k - 0.5) +
                    "\" t=\"0\" ts=\"0\"");
            doc.Add("type=\"R_R\" name=\"RE" + n + "\" node0=\"0\" node1=\"" + net +
                    "\" model=\"R\" r=\"1e3\"");
        }
    }
    return doc.Text(last, "V(R" + std::to_string(diodes) + ")", periods * kPeriod, 1e-6);
}

class CalcCascade : public kx9test::TempFolderTest {
protected:
    // remember: the searches go on from where earlier ones settled; ahead: they guess ahead
    // along a chain they see closing.
    kx9test::RunResult Run(int diodes, int periods, bool remember = true, int steps = 0,
                           bool ahead = true) {
        WriteBytes(Path("Chain.kx9"), Chain(diodes, periods, steps));
        kx9test::RunOptions options;
        options.solve_path = CCalc::SOLVE_SPARSE;
        options.remember_transitions = remember;
        options.guess_ahead = ahead;
        return kx9test::RunDocument(Path("Chain.kx9"), options);
    }
};

TEST_F(CalcCascade, LaterEdgesOfAClosingChainTakeAFewPassesNotOneADiode) {
    constexpr int kDiodes = 40;
    constexpr int kPeriods = 12;
    const kx9test::RunResult shortChain = Run(2, kPeriods);
    const kx9test::RunResult chain = Run(kDiodes, kPeriods);
    ASSERT_TRUE(shortChain.ok) << shortChain.error;
    ASSERT_TRUE(chain.ok) << chain.error;
    // The chain's length costs the searches of the first rising edge one pass a diode; each
    // later edge a few passes at most. Without the remembered edge every one costs as many.
    EXPECT_LT(chain.sparse_solves - shortChain.sparse_solves, 2 * kDiodes + 4 * kPeriods)
        << "2 diodes: " << shortChain.sparse_solves << ", " << kDiodes
        << " diodes: " << chain.sparse_solves;

    // While the wave is high every diode conducts: the last node is at the wave's level
    // divided between the source resistor and the loads in parallel; while it is low, at 0.
    const int v = chain.Column("V(R40)");
    ASSERT_GE(v, 0);
    const double loads = kLoad / kDiodes;
    const double high = kHigh * loads / (kSource + loads);
    int high_rows = 0;
    int low_rows = 0;
    for (const auto& row : chain.rows) {
        // The wave rises from 0.1 period on for 1 us, stays high for 49 us and falls for 1 us.
        const double phase = std::fmod(row[0] - 1e-5, kPeriod);
        if (row[0] < 1e-5) continue;
        if (phase > 1e-6 - 1e-12 && phase < 5e-5 + 1e-12) {
            EXPECT_NEAR(row[v], high, 1e-9 * high) << "t = " << row[0];
            high_rows++;
        } else if (phase > 5.051e-5 || phase < 4.9e-7) {
            // It crosses 0 half-way through each edge.
            EXPECT_NEAR(row[v], 0.0, 1e-12) << "t = " << row[0];
            low_rows++;
        }
    }
    EXPECT_GT(high_rows, kPeriods);
    EXPECT_GT(low_rows, kPeriods);

    // The searches that went their own way at every edge came to the same states.
    const kx9test::RunResult own = Run(kDiodes, kPeriods, false, 0, false);
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_GT(own.sparse_solves - shortChain.sparse_solves, kDiodes * (kPeriods - 1));
    ASSERT_EQ(own.rows.size(), chain.rows.size());
    for (std::size_t r = 0; r < own.rows.size(); r++) {
        ASSERT_NEAR(own.rows[r][0], chain.rows[r][0], 1e-12 * kPeriod) << "row " << r;
        ASSERT_NEAR(own.rows[r][v], chain.rows[r][v], 1e-12 * high) << "row " << r;
    }
}

// Before each rising edge the diodes beside the chain stand otherwise, so that no search starts
// from states seen before: the chain's closing is guessed from the passes of the earlier edges.
TEST_F(CalcCascade, AChainClosingBesideOtherChangesIsGuessedFromTheEarlierEdges) {
    constexpr int kDiodes = 40;
    constexpr int kPeriods = 12;
    const kx9test::RunResult chain = Run(kDiodes, kPeriods, true, kPeriods);
    const kx9test::RunResult own = Run(kDiodes, kPeriods, false, kPeriods, false);
    ASSERT_TRUE(chain.ok) << chain.error;
    ASSERT_TRUE(own.ok) << own.error;
    // Each edge after the first two saves most of its pass a diode.
    EXPECT_GT(own.sparse_solves - chain.sparse_solves, (kPeriods - 3) * (kDiodes - 10))
        << "guessed: " << chain.sparse_solves << ", searched: " << own.sparse_solves;
    const int v = chain.Column("V(R40)");
    ASSERT_GE(v, 0);
    ASSERT_EQ(own.rows.size(), chain.rows.size());
    const double loads = kLoad / kDiodes;
    const double high = kHigh * loads / (kSource + loads);
    for (std::size_t r = 0; r < own.rows.size(); r++) {
        ASSERT_NEAR(own.rows[r][0], chain.rows[r][0], 1e-12 * kPeriod) << "row " << r;
        for (std::size_t c = 1; c < own.rows[r].size(); c++)
            ASSERT_NEAR(own.rows[r][c], chain.rows[r][c], 1e-12 * high) << "row " << r;
    }
}

// Every edge closes the chain from states no search remembers: within each search, the chain
// seen closing a diode a pass is guessed further and further ahead, so that the passes of a
// search grow with the logarithm of the chain's length, not with the length.
TEST_F(CalcCascade, PassesOfSearchesClosingAChainNeverSeenStayFewAsTheChainGrows) {
    constexpr int kPeriods = 6;
    struct SLength {
        int diodes;
        long long passes = 0;
        long long searches = 0;
    };
    std::vector<SLength> lengths{{.diodes = 16}, {.diodes = 64}, {.diodes = 256}};
    for (SLength& length : lengths) {
        const kx9test::RunResult chain = Run(length.diodes, kPeriods, false);
        ASSERT_TRUE(chain.ok) << chain.error;
        length.passes = chain.search_passes;
        length.searches = chain.step_searches;
    }
    // A pass a diode at each of the edges would add 192 passes an edge from 64 to 256 diodes;
    // twice the logarithm of the length adds 4.
    for (std::size_t i = 1; i < lengths.size(); i++)
        EXPECT_LT(lengths[i].passes - lengths[i - 1].passes, 8 * kPeriods)
            << lengths[i - 1].diodes << " diodes: " << lengths[i - 1].passes << " passes in "
            << lengths[i - 1].searches << " searches, " << lengths[i].diodes
            << " diodes: " << lengths[i].passes << " passes in " << lengths[i].searches;

    // The guesses end where the search's own passes end: the same waveform, point by point.
    const kx9test::RunResult guessed = Run(256, kPeriods, false);
    const kx9test::RunResult own = Run(256, kPeriods, false, 0, false);
    ASSERT_TRUE(guessed.ok) << guessed.error;
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_GT(own.search_passes, 256 * (kPeriods - 1));
    const double loads = kLoad / 256;
    const double high = kHigh * loads / (kSource + loads);
    ASSERT_EQ(own.rows.size(), guessed.rows.size());
    for (std::size_t r = 0; r < own.rows.size(); r++) {
        ASSERT_EQ(own.rows[r][0], guessed.rows[r][0]) << "row " << r;
        for (std::size_t c = 1; c < own.rows[r].size(); c++)
            ASSERT_NEAR(own.rows[r][c], guessed.rows[r][c], 1e-12 * high) << "row " << r;
    }
}

} // namespace
} // namespace calc_cascade_test
