#pragma once
// A document of block units, resistors and test sources, run through its own solver; and the
// AC point of such a document.

#include "document/FreqSweep.h"
#include "models/ElemR.h"
#include "models/ElemTestSupport.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"
#include "values/Formula.h"
#include "values/XMLNode.h"

#include <complex>
#include <gtest/gtest.h>

namespace kx9test {

// Whether the node carries the attribute, whatever its value.
inline bool Has(const CXMLNode& node, const char* name) {
    return node.GetAttribute(name, "\x01") != "\x01";
}

// A formula whose evaluation failed.
inline void Bad(CFormula& f) {
    f.invalid = true;
}

class BlockRun : public ElemRun {
protected:
    CElemR* AddR(const char* name, int a, int b, double r) {
        CElemR* cmp = AddElem<CElemR>("R_R", name, {a, b});
        cmp->m_r.SetVal(r);
        return cmp;
    }

    // The operating point of an AC run as the sweep computes it, linearised; false with the
    // solver's text on failure.
    bool StartAC() {
        calc.InitCalc(false);
        calc.ac_settings.dcop = true;
        if (!calc.InitCmps(doc.cmps.get())) return false;
        calc.NodeChange();
        return calc.CreateMatr() && kx9::freq::LinearizeSweep(calc);
    }

    // The AC solution of unknown n at f with the unit excitation in row source.
    std::complex<double> ACValue(double f, int source, int n) {
        EXPECT_TRUE(calc.CalcFreq(f, source)) << calc.GetError();
        return {calc.y[n], calc.y_imag[n]};
    }
};

} // namespace kx9test
