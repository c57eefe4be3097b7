// The AC point: the circuit linearised at its operating point and solved at
// one frequency with a unit excitation in one row.

#include "document/Cmp.h"
#include "solver/Calc.h"

#include <algorithm>
#include <cmath>

bool CCalc::Linearize() {
    for (CCmp* cmp : run_cmps) {
        const SElemModel* row = cmp->GetModel();
        if ((row && row->id == MODEL_SUBCIR) || cmp->IsDisabled()) continue;
        if (!cmp->CalcFunc(this, CALC_AC_LINEARISE, t)) return false;
    }
    return true;
}

bool CCalc::CalcFreq(double f, int node) {
    // 2 pi with the expression language's pi, as the frequency variables use it.
    omega = 2 * 3.14159265358 * f;
    integration = 1;
    freq_vars.SetFreqVarlist(f);
    t = f;
    if (!FillMatr()) return false;
    const int n = unknown_count;
    std::fill(y.begin(), y.begin() + n, 0.0);
    std::fill(y_imag.begin(), y_imag.begin() + n, 0.0);
    if (node > 0 && node < n) y[node] = -1;
    if (!MakeDense()) return false;
    gauss_complex(y.data(), y_imag.data());
    for (int i = 0; i < n; i++) {
        if (!std::isfinite(y[i]) || !std::isfinite(y_imag[i])) {
            error_text = "Infinite or invalid solution";
            return false;
        }
    }
    return true;
}
