#pragma once
// A document of block units, resistors and test sources, run through its own solver; and the
// AC point of such a document.

#include "document/Cmps.h"
#include "document/Doc.h"
#include "models/ElemR.h"
#include "models/ElemTestSupport.h"
#include "solver/Calc.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kx9test {

class BlockRun : public testing::Test {
protected:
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

    bool RunTo(double end) { return kx9test::RunTo(calc, end); }

    // The operating point of an AC run; false with the solver's text on failure.
    bool StartAC() {
        calc.InitCalc(false);
        if (!calc.InitCmps(doc.cmps.get())) return false;
        calc.NodeChange();
        return calc.CreateMatr() && calc.calc_steady_state() == 0 && calc.Linearize();
    }

    // The AC solution of unknown n at f with the unit excitation in row source.
    std::complex<double> ACValue(double f, int source, int n) {
        EXPECT_TRUE(calc.CalcFreq(f, source)) << calc.GetError();
        return {calc.y[n], calc.y_imag[n]};
    }

    CDoc doc;
    CCalc& calc = *doc.calc;
};

} // namespace kx9test
