#pragma once
// Components of the linked element units made through the registry, a solver sized for
// stamping them by hand, and a document run through its own solver.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "models/ElemC.h"
#include "models/ElemR.h"
#include "solver/Calc.h"
#include "support/TestRunCmps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx9test {

template <class T>
std::unique_ptr<T> MakeElem(const char* code, const char* name) {
    std::unique_ptr<CCmp> cmp = ElemSet.NewCmp(code, nullptr);
    if (!cmp) return nullptr;
    cmp->name = name;
    return std::unique_ptr<T>(static_cast<T*>(cmp.release()));
}

// Gives the pins their nodes in pin order.
inline void SetNodes(CCmp& cmp, std::vector<int> nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        cmp.nodes[i] = nodes[i];
}

class ElemCalc : public testing::Test {
protected:
    CDoc doc;
    CCalc calc{&doc};
};

// A stamp of a component outside the rows and columns it owns (the reference, its pins' nets,
// the extra unknowns reserved for it): "<name> row <r> col <c>", col -1 for a vector entry.
struct SStrayStamp : std::logic_error {
    using std::logic_error::logic_error;
};

// Every stamp of the solver's runs checked: a stray one throws SStrayStamp before it is
// written (it may lie beyond the matrices), which ends the run and fails the test.
inline void WatchStamps(CCalc& calc) {
    calc.stray_stamp_hook = [](const CCmp* cmp, int row, int col) {
        throw SStrayStamp(std::string(cmp->name) + " row " + std::to_string(row) + " col " +
                          std::to_string(col));
    };
}

// A document built of element units and test components, run through its own solver, whose
// stamps are checked.
struct ElemRunDoc {
    ElemRunDoc() { WatchStamps(calc); }

    // A test component, owned by the document.
    template <class T, class... Args>
    T* Add(Args... args) {
        return AddCmp<T>(*doc.cmps, args...);
    }

    // An element of the registry on the given nets, owned by the document.
    template <class T>
    T* AddElem(const char* code, const char* name, std::vector<int> nets) {
        std::unique_ptr<T> cmp = MakeElem<T>(code, name);
        if (!cmp) return nullptr;
        SetNodes(*cmp, nets);
        T* raw = cmp.get();
        doc.cmps->list.push_back(std::move(cmp));
        return raw;
    }

    CElemR* AddR(const char* name, int a, int b, double r) {
        CElemR* cmp = AddElem<CElemR>("R_R", name, {a, b});
        cmp->m_r.SetVal(r);
        return cmp;
    }

    CElemC* AddC(const char* name, int a, int b, double c) {
        CElemC* cmp = AddElem<CElemC>("C_C", name, {a, b});
        cmp->m_c.SetVal(c);
        return cmp;
    }

    bool RunTo(double end) { return kx9test::RunTo(calc, end); }

    // Starts the run and solves its initial point, which the probe records.
    bool OperatingPoint(CTestProbe* probe) {
        if (!calc.sim_start()) return false;
        for (int i = 0; i < 10 && probe->points.empty(); i++)
            if (!calc.sim_execute()) return false;
        return !probe->points.empty();
    }

    // The AC analysis up to its first point: components, matrices, operating point, linearised.
    void PrepareAC() {
        calc.InitCalc(false);
        ASSERT_TRUE(calc.InitCmps(doc.cmps.get())) << calc.GetError();
        calc.NodeChange();
        ASSERT_TRUE(calc.CreateMatr());
        ASSERT_EQ(calc.calc_steady_state(), 0) << calc.GetError();
        ASSERT_TRUE(calc.Linearize()) << calc.GetError();
    }

    CDoc doc;
    CCalc& calc = *doc.calc;
};

class ElemRun : public testing::Test, public ElemRunDoc {};

// The logic-controlled waveform runs: a control high from 1 to 3 ms and from 5 to 7 ms drives a
// Pulse (period 1 ms, width 0.25 ms, delay 0.5 ms) that starts afresh at each rising control and
// rests while the control is low, and a One-shot of 0.5 ms after each rising control. What each
// shows at t, and whether t lies within margin of one of their edges.
struct SGatedWaves {
    bool near_edge = false;
    bool pulse_on = false;
    bool shot_on = false;
};

inline SGatedWaves GatedWavesAt(double t, double margin) {
    const auto in = [t](double from, double to) { return t > from && t < to; };
    SGatedWaves w;
    for (double rise : {1e-3, 5e-3}) {
        for (double edge :
             {rise, rise + 0.5e-3, rise + 0.75e-3, rise + 1.5e-3, rise + 1.75e-3, rise + 2e-3})
            w.near_edge = w.near_edge || std::fabs(t - edge) < margin;
        w.pulse_on =
            w.pulse_on || in(rise + 0.5e-3, rise + 0.75e-3) || in(rise + 1.5e-3, rise + 1.75e-3);
        w.shot_on = w.shot_on || in(rise, rise + 0.5e-3);
    }
    return w;
}

} // namespace kx9test
