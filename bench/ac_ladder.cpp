// The AC sweep of an LC ladder of 250, 1000 and 2000 sections (3 unknowns each: the two nets
// of its series resistor and inductor and the inductor's current; a capacitor to ground) at 20
// points, on the complex sparse factors and on the dense elimination side by side; the dense
// run's time over the sparse one's is the "dense/sparse" counter of the sparse row.
#include "document/Doc.h"
#include "document/FreqSweep.h"
#include "solver/Calc.h"
#include "values/XMLNode.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

std::string LadderDocument(int sections) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<KX9>\n  <Version ver=\"3\" rev=\"12\" core=\"59\" "
        "build=\"0\" date=\"12/17/2026\" ID=\"0\" />\n  <Doc>\n    <Cir>\n"
        "      <Cmps>\n";
    int id = 1;
    const auto cmp = [&](const char* type, const std::string& name, int a, int b,
                         const std::string& values) {
        text += "        <Cmp type=\"" + std::string(type) + "\" id=\"" + std::to_string(id++) +
                "\" name=\"" + name + "\" descr=\"\" view=\"0\" node0=\"" + std::to_string(a) +
                "\" node1=\"" + std::to_string(b) + "\" " + values + " />\n";
    };
    cmp("V_V", "V1", 0, 1, "model=\"V\" v=\"1\"");
    // Section k: R from net 2k + 1 to 2k + 2, L from 2k + 2 to 2k + 3, C from 2k + 3 to ground.
    for (int k = 0; k < sections; k++) {
        const int a = 2 * k + 1;
        const std::string s = std::to_string(k);
        cmp("R_R", "R" + s, a, a + 1, "model=\"R\" r=\"1\"");
        cmp("L_L", "L" + s, a + 1, a + 2, "model=\"L\" l=\"1e-6\" ic=\"0\"");
        cmp("C_C", "C" + s, 0, a + 2, "model=\"C\" c=\"1e-9\" ic=\"0\"");
    }
    cmp("R_R", "RL", 2 * sections + 1, 0, "model=\"R\" r=\"50\"");
    text += "      </Cmps>\n    </Cir>\n    <Freq>\n      <Traces>\n";
    // The last capacitor's id: V1, then three components a section.
    text += "        <Trace id=\"" + std::to_string(3 * sections + 1) + "\" expr=\"V(C" +
            std::to_string(sections - 1) + ")\" name=\"\" type=\"V\" ac_out=\"mag_phase\" />\n";
    text += "      </Traces>\n      <Settings type=\"0\" list=\"\" test=\"\" from=\"1e3\" "
            "to=\"100e6\" points=\"20\" scale=\"0\" id=\"1\" alg=\"0\" dcop=\"false\" />\n"
            "    </Freq>\n  </Doc>\n</KX9>\n";
    return text;
}

// The sweep's seconds, or a negative value with the error in error.
double Sweep(const std::string& path, int solve_path, std::string& error) {
    CDoc doc;
    CXMLNode root("KX9");
    if (!root.ReadFromFile(path.c_str())) {
        error = "document does not open";
        return -1;
    }
    CXMLNode* body = root.GetNode("Doc", 0);
    if (body) body->write = false;
    if (!body || !doc.SerializeDoc(body, false, false)) {
        error = "document does not read";
        return -1;
    }
    CCalc& calc = *doc.calc;
    const auto start = std::chrono::steady_clock::now();
    calc.InitCalc(false);
    calc.solve_path = solve_path;
    calc.ResetTimeout();
    int node = 0;
    double failed_at = -1;
    const bool ok = kx9::freq::PrepareSweep(doc, node) && kx9::freq::LinearizeSweep(calc) &&
                    kx9::freq::SweepPoints(calc, node, failed_at, [](int, double, bool) {
                        return kx9::freq::PointResult::Next;
                    });
    if (!ok) error = calc.GetError().c_str();
    kx9::freq::EndSweep(doc);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return ok ? seconds.count() : -1;
}

void AcLadder(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kx9-ac-ladder-" + std::to_string(sections) + ".kx9");
    std::ofstream(path) << LadderDocument(sections);
    double sparse = 0;
    double dense = 0;
    std::string error;
    for (auto _ : state) {
        const double s = Sweep(path.string(), 0, error);
        const double d = s < 0 ? -1 : Sweep(path.string(), CCalc::SOLVE_DENSE, error);
        if (s < 0 || d < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        sparse += s;
        dense += d;
        state.SetIterationTime(s);
    }
    std::filesystem::remove(path);
    if (sparse <= 0) return;
    state.counters["sparse s"] = sparse / double(state.iterations());
    state.counters["dense s"] = dense / double(state.iterations());
    state.counters["dense/sparse"] = dense / sparse;
}

BENCHMARK(AcLadder)->Arg(250)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace
