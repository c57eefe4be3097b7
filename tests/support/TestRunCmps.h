#pragma once
// Test components for transient and AC runs, beside those of TestCmps.h: a
// voltage step with its instant as the next event, a sine source, a switch
// with hysteresis on its own voltage, a probe that records every stored
// point, and a component that counts the operation codes it receives.

#include "document/Cmps.h"
#include "support/TestCmps.h"

class CCalc;
class CDoc;

#include <map>
#include <memory>
#include <vector>

namespace kx9test {

// A component made with args and appended to the list, which owns it.
template <class T, class... Args>
T* AddCmp(CCmps& cmps, Args... args) {
    auto cmp = std::make_unique<T>(args...);
    T* raw = cmp.get();
    cmps.list.push_back(std::move(cmp));
    return raw;
}

// Calls sim_execute until the run's time reaches end; false when a call fails or the
// calls run out first.
bool RunTo(CCalc& calc, double end, int max_calls = 2000000);

// Selects the custom step mode with its minimum-step and restart factors.
void SetCustomSteps(CDoc& doc, double min_factor, double restart_factor);

// x[b] - x[a] = v0 up to time at, v1 after it; proposes at as the next event.
class CTestStepV : public CTestCmp {
public:
    CTestStepV(const char* cmp_name, int a, int b, double v0, double v1, double at);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    double Value(double t) const;
    double v0, v1, at;
};

// x[b] - x[a] = amplitude sin(2 pi f t), driven through the signal row of its current.
class CTestSine : public CTestCmp {
public:
    CTestSine(const char* cmp_name, int a, int b, double amplitude, double f);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    double amplitude, f;
};

// Resistance r between its pins while on (state 1), open while off. It turns
// on when its voltage x[a] - x[b] exceeds von and off when it falls below voff.
class CTestHystSwitch : public CTestCmp {
public:
    CTestHystSwitch(const char* cmp_name, int a, int b, double r, double von, double voff);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    bool CheckState(CCalc* calc, bool commit) override;
    bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const override;
    double r, von, voff;
};

// One pin on a net; records the time and the whole solution of every stored point.
class CTestProbe : public CTestCmp {
public:
    struct SPoint {
        double t;
        std::vector<double> x;
    };
    CTestProbe(const char* cmp_name, int net);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    // The probed net's value at point i.
    double V(std::size_t i) const { return points[i].x[nodes[0]]; }
    std::vector<SPoint> points;
    // Operation code -> how many times it was received.
    std::map<int, int> ops;
    // Answers false to this operation code (-1: none), with a message unless silent.
    int fail_op = -1;
    bool silent = false;
    // Command bits set while the component is initialised, as the GUI may meanwhile.
    int bits_on_init = 0;
};

} // namespace kx9test
