// A ramped Dickson charge pump with a 1 TOhm probe from two inner nodes to ground. The probe
// draws picoamperes, so the diodes beside it stand forward by about the cancellation tolerance
// of their potentials; the run must step as the unprobed pump does and follow it.

#include "support/DocRunner.h"
#include "support/TempFolder.h"
#include "support/TranDocText.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace calc_probe_test {
namespace {

using kx9test::CTranDocText;

// Nets: 1 the supply (0 to 5 V in 1 ms), 2 the chain's input, 3 and 4 the clocks, then each
// diode k's cathode 3 + 2k and its capacitor's middle 4 + 2k; a probe of `probe` ohm (none
// when 0) from the cathodes a third and two thirds along the chain to ground.
std::string Pump(int diodes, double probe) {
    CTranDocText doc;
    const auto signal = [](double u1, double p, double w, double r, double f, double d,
                           int function) {
        std::ostringstream s;
        s << "<Signal u0=\"0\" u1=\"" << u1 << "\" p=\"" << p << "\" w=\"" << w
          << "\" cw=\"0\" s=\"0\" r=\"" << r << "\" f=\"" << f << "\" d=\"" << d
          << "\" dec=\"0\" ph=\"0\" list=\"0%2c0\" function=\"" << function
          << "\" file=\"\" trace=\"\" c=\"0\" type=\"0\" f0=\"100\" f1=\"10e+3\" />";
        return s.str();
    };
    doc.Add("type=\"V_V\" name=\"Vin\" node0=\"0\" node1=\"1\" model=\"Step\" v=\"5\"",
            signal(5, 1, 0.5, 1e-3, 0, 0, 10));
    doc.Add("type=\"R_R\" name=\"Rin\" node0=\"1\" node1=\"2\" model=\"R\" r=\"1\"");
    for (int clock = 0; clock < 2; clock++)
        doc.Add("type=\"V_V\" name=\"Vp" + std::to_string(clock + 1) + "\" node0=\"0\" node1=\"" +
                    std::to_string(3 + clock) + "\" model=\"Pulse\" v=\"5\"",
                signal(5, 1e-4, 5e-5, 2e-6, 2e-6, clock * 5e-5, 10));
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
        if (probe > 0 && (k == diodes / 3 || k == 2 * diodes / 3)) {
            std::ostringstream r;
            r << "type=\"R_R\" name=\"RP" << k << "\" node0=\"" << cathode
              << "\" node1=\"0\" model=\"R\" r=\"" << probe << "\"";
            doc.Add(r.str());
        }
        anode = 3 + 2 * k;
    }
    const int load = doc.Add("type=\"R_R\" name=\"RL\" node0=\"0\" node1=\"" +
                             std::to_string(anode) + "\" model=\"R\" r=\"10e+6\"");
    return doc.Text(load, "V(RL)", 3e-3, 1e-6);
}

class CalcProbe : public kx9test::TempFolderTest {
protected:
    kx9test::RunResult Run(double probe) {
        WriteBytes(Path("Pump.kx9"), Pump(50, probe));
        return kx9test::RunDocument(Path("Pump.kx9"));
    }
};

TEST_F(CalcProbe, TeraohmProbeAddsNoStepHalvingsAndKeepsTheLoadVoltage) {
    const kx9test::RunResult plain = Run(0);
    const kx9test::RunResult probed = Run(1e12);
    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_TRUE(probed.ok) << probed.error;
    const int v = plain.Column("V(RL)");
    ASSERT_GE(v, 0);
    ASSERT_EQ(probed.Column("V(RL)"), v);
    ASSERT_FALSE(plain.rows.empty());
    // The probes' rounding-level forward voltages are no switching instants to locate.
    EXPECT_LE(static_cast<double>(probed.rows.size()), 1.05 * plain.rows.size());
    // Each probe draws at most 30 V / 1 TOhm of the load's 3 uA: the load's voltage moves by
    // far less than 1e-4 of its range wherever the two runs share a time.
    double lo = plain.rows[0][v];
    double hi = lo;
    for (const auto& row : plain.rows) {
        lo = std::min(lo, row[v]);
        hi = std::max(hi, row[v]);
    }
    ASSERT_GT(hi - lo, 20.0);
    std::size_t shared = 0;
    std::size_t q = 0;
    for (const auto& row : probed.rows) {
        while (q < plain.rows.size() && plain.rows[q][0] < row[0])
            q++;
        if (q == plain.rows.size() || plain.rows[q][0] != row[0]) continue;
        shared++;
        ASSERT_NEAR(row[v], plain.rows[q][v], 1e-4 * (hi - lo)) << "t " << row[0];
    }
    EXPECT_GT(shared, plain.rows.size() / 2);
}

} // namespace
} // namespace calc_probe_test
