// Stored semiconductor circuits: a diode rectifier with a capacitor filter on a 10 kHz
// square-wave source and a buck converter switched at 100 kHz (switch, freewheeling diode,
// inductor, capacitor, resistive load), each run for 10,000 periods; a voltage multiplier of 50
// stages (100 diodes, about 300 unknowns in the sparse factors) on a 10 kHz sine, run for 20
// periods. Accepted steps per second and switching-state searches per second.
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "solver/Calc.h"
#include "values/XMLNode.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr double kPeriods = 10000;

const CPin kPins[] = {CPin({0, 0}, 0, true)};
const SElemView kViews[] = {{kPins, nullptr, nullptr}, {}};
const TRect kBody{1, 0, 1, 0};
const SElemModel kModel[] = {{"Counter", MODEL_V, nullptr, -2, 0, 0, nullptr}, {}};
const SElemType kType{"M_M", 0, nullptr, 1, &kBody, nullptr, kViews, kModel, 0, "M", {}, 0};

// Stamps nothing; counts the accepted points and the searches, each of which checks every
// component first against the one state vector the search starts from.
class CCounter : public CCmp {
public:
    CCounter() : CCmp(&kType) { name = "count"; }
    bool CalcFunc(CCalc*, std::int32_t op, double) override {
        if (op == CALC_ACCEPT) accepted++;
        return true;
    }
    bool CheckState(CCalc* calc, bool) override {
        if (calc->states.size() == 1) searches++;
        return false;
    }
    long long accepted = 0;
    long long searches = 0;
};

void StoredRun(benchmark::State& state, const char* path, double period,
               double periods = kPeriods) {
    long long accepted = 0;
    long long searches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDoc doc;
        CXMLNode root("KX9");
        if (!root.ReadFromFile(path)) {
            state.SkipWithError("document does not open");
            return;
        }
        CXMLNode* body = root.GetNode("Doc", 0);
        if (body) body->write = false;
        if (!body || !doc.SerializeDoc(body, false, false)) {
            state.SkipWithError("document does not read");
            return;
        }
        auto owned = std::make_unique<CCounter>();
        CCounter* counter = owned.get();
        doc.cmps->list.push_back(std::move(owned));
        CCalc& calc = *doc.calc;
        state.ResumeTiming();
        if (!calc.sim_start()) {
            state.SkipWithError("run does not start");
            return;
        }
        while (calc.t < periods * period)
            if (!calc.sim_execute()) {
                state.SkipWithError(calc.GetError().c_str());
                return;
            }
        calc.sim_stop();
        accepted += counter->accepted;
        searches += counter->searches;
    }
    state.counters["accepted steps/s"] =
        benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kIsRate);
    state.counters["state searches/s"] =
        benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kIsRate);
}

void Rectifier(benchmark::State& state) {
    StoredRun(state, KX9_SOURCE_DIR "/bench/data/Rectifier.kx9", 100e-6);
}

void Buck(benchmark::State& state) {
    StoredRun(state, KX9_SOURCE_DIR "/bench/data/Buck1ms.kx9", 10e-6);
}

// bench/make-multipliers writes it.
void Multiplier(benchmark::State& state) {
    StoredRun(state, KX9_SOURCE_DIR "/bench/data/Multiplier50.kx9", 100e-6, 20);
}

BENCHMARK(Rectifier)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Buck)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Multiplier)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
