// A Dickson charge pump whose supply is on from time 0 with every diode off: the first
// switching-state search closes the chain one diode at a time, each closing seen for the first
// time. Its sparse run makes a few orderings, not one a diode, and follows the dense run.

#include "solver/Calc.h"
#include "support/DocRunner.h"
#include "support/TempFolder.h"
#include "support/TranDocText.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace calc_diode_chain_test {
namespace {

using kx9test::CTranDocText;

// Nets: 1 the supply, 2 the chain's input, 3 and 4 the clocks, then each diode k's cathode
// 3 + 2k and its capacitor's middle 4 + 2k. Every capacitor is empty at time 0.
std::string Pump(int diodes) {
    CTranDocText doc;
    doc.Add("type=\"V_V\" name=\"Vin\" node0=\"0\" node1=\"1\" model=\"V\" v=\"5\"");
    doc.Add("type=\"R_R\" name=\"Rin\" node0=\"1\" node1=\"2\" model=\"R\" r=\"1\"");
    for (int clock = 0; clock < 2; clock++) {
        std::ostringstream signal;
        signal << "<Signal u0=\"0\" u1=\"5\" p=\"1e-4\" w=\"5e-5\" cw=\"0\" s=\"0\" r=\"2e-6\" "
                  "f=\"2e-6\" d=\""
               << clock * 5e-5
               << "\" dec=\"0\" ph=\"0\" list=\"0%2c0\" function=\"10\" file=\"\" trace=\"\" "
                  "c=\"0\" type=\"0\" f0=\"100\" f1=\"10e+3\" />";
        doc.Add("type=\"V_V\" name=\"Vp" + std::to_string(clock + 1) + "\" node0=\"0\" node1=\"" +
                    std::to_string(3 + clock) + "\" model=\"Pulse\" v=\"5\"",
                signal.str());
    }
    int anode = 2;
    for (int k = 1; k <= diodes; k++) {
        const std::string cathode = std::to_string(3 + 2 * k);
        const std::string middle = std::to_string(4 + 2 * k);
        const std::string far = k == diodes ? "0" : (k % 2 ? "3" : "4");
        const std::string n = std::to_string(k);
        // node1 is the anode.
        doc.Add("type=\"D_D\" name=\"D" + n + "\" node0=\"" + cathode + "\" node1=\"" +
                std::to_string(anode) + "\" model=\"Diode\" vd=\"0\" t=\"0\" ts=\"0\"");
        doc.Add("type=\"R_R\" name=\"R" + n + "\" node0=\"" + cathode + "\" node1=\"" + middle +
                "\" model=\"R\" r=\"10\"");
        doc.Add("type=\"C_C\" name=\"C" + n + "\" node0=\"" + middle + "\" node1=\"" + far +
                "\" model=\"C\" c=\"1e-6\" ic=\"0\"");
        anode = 3 + 2 * k;
    }
    const int load = doc.Add("type=\"R_R\" name=\"RL\" node0=\"0\" node1=\"" +
                             std::to_string(anode) + "\" model=\"R\" r=\"10e+6\"");
    return doc.Text(load, "V(RL)", 8e-3, 1e-6);
}

class CalcDiodeChain : public kx9test::TempFolderTest {
protected:
    kx9test::RunResult Run(int solve_path) {
        kx9test::RunOptions options;
        options.until = 2e-5;
        options.solve_path = solve_path;
        return kx9test::RunDocument(Path("Pump.kx9"), options);
    }
};

TEST_F(CalcDiodeChain, ChainClosingDiodeByDiodeKeepsItsOrdering) {
    constexpr int kDiodes = 40;
    WriteBytes(Path("Pump.kx9"), Pump(kDiodes));
    const kx9test::RunResult dense = Run(CCalc::SOLVE_DENSE);
    const kx9test::RunResult sparse = Run(CCalc::SOLVE_SPARSE);
    ASSERT_TRUE(dense.ok) << dense.error;
    ASSERT_TRUE(sparse.ok) << sparse.error;
    EXPECT_GT(sparse.sparse_solves, kDiodes);
    EXPECT_LE(sparse.sparse_analyses, 8);
    // Every diode conducts at time 0: the chain is one net, held by the ten-ohm resistors of
    // the empty capacitors to the clocks at 0 V and by the load, fed through one ohm.
    const int v = sparse.Column("V(RL)");
    ASSERT_GE(v, 0);
    ASSERT_FALSE(sparse.rows.empty());
    const double g = kDiodes / 10.0 + 1e-7;
    EXPECT_NEAR(sparse.rows[0][v], 5.0 / (g + 1.0), 1e-12);
    ASSERT_EQ(dense.names, sparse.names);
    ASSERT_EQ(dense.rows.size(), sparse.rows.size());
    double scale = 0;
    for (const auto& row : dense.rows)
        scale = std::max(scale, std::fabs(row[v]));
    for (std::size_t r = 0; r < dense.rows.size(); r++)
        ASSERT_NEAR(dense.rows[r][v], sparse.rows[r][v], 1e-12 * scale) << "row " << r;
}

} // namespace
} // namespace calc_diode_chain_test
