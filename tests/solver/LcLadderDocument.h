#pragma once
// The AC sweep tests' LC ladder document.

#include <string>

namespace kx9test {

// An LC ladder document: V1 drives net 1, R0 = 50 Ohm into net 2; each section is L = 1 uH from net
// k to net k + 1 and C = 1 nF from net k + 1 to ground; the last net ends in 50 Ohm. With
// `floating` two capacitors of 1 nF in series from the last net to ground leave their middle net
// held by nothing at 0 Hz, where the matrix is singular. Linear sweep from `from` to `to`. The
// trace is V(C<sections - 1>), the last capacitor's voltage, whose id is 2 sections + 2.
inline std::string LcLadderDocument(int sections, bool floating, double from, double to,
                                    int points) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<KX9>\n  <Version ver=\"3\" rev=\"12\" core=\"59\" "
        "build=\"0\" date=\"12/17/2026\" ID=\"0\" />\n  <Doc>\n    <Cir>\n      <Cmps>\n";
    int id = 1;
    const auto cmp = [&](const std::string& type, const std::string& name, int a, int b,
                         const std::string& values) {
        text += "        <Cmp type=\"" + type + "\" id=\"" + std::to_string(id++) + "\" name=\"" +
                name + "\" descr=\"\" view=\"0\" node0=\"" + std::to_string(a) + "\" node1=\"" +
                std::to_string(b) + "\" " + values + " />\n";
    };
    const int last = sections + 2;
    cmp("V_V", "V1", 0, 1, "model=\"V\" v=\"1\"");
    cmp("R_R", "R0", 1, 2, "model=\"R\" r=\"50\"");
    for (int k = 0; k < sections; k++) {
        cmp("L_L", "L" + std::to_string(k), k + 2, k + 3, "model=\"L\" l=\"1e-6\" ic=\"0\"");
        cmp("C_C", "C" + std::to_string(k), 0, k + 3, "model=\"C\" c=\"1e-9\" ic=\"0\"");
    }
    cmp("R_R", "RL", last, 0, "model=\"R\" r=\"50\"");
    if (floating) {
        cmp("C_C", "CA", last, last + 1, "model=\"C\" c=\"1e-9\" ic=\"0\"");
        cmp("C_C", "CB", last + 1, 0, "model=\"C\" c=\"1e-9\" ic=\"0\"");
    }
    text += "      </Cmps>\n    </Cir>\n    <Freq>\n      <Traces>\n";
    text += "        <Trace id=\"" + std::to_string(2 * sections + 2) + "\" expr=\"V(C" +
            std::to_string(sections - 1) +
            ")\" name=\"\" type=\"V\" ac_out=\"mag_phase\" />\n      </Traces>\n";
    text += "      <Settings type=\"0\" list=\"\" test=\"\" from=\"" + std::to_string(from) +
            "\" to=\"" + std::to_string(to) + "\" points=\"" + std::to_string(points) +
            "\" scale=\"1\" id=\"1\" alg=\"0\" dcop=\"false\" />\n    </Freq>\n  </Doc>\n</KX9>\n";
    return text;
}

} // namespace kx9test
