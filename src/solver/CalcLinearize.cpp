// Numeric linearisation of a block's formula for the AC point: the partial
// derivatives with respect to its inputs by the five-point central difference.

#include "solver/Calc.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/Number.h"

bool CCalc::LinearizeFunction(const AnsiString& text, CCmps* cmps, CVarList* vars, double* d,
                              int n) {
    if (text.empty()) {
        for (int k = 0; k < n; k++)
            d[k] = 1.0;
        return true;
    }
    if (n < 1) return true;
    // The absolute step of the difference.
    constexpr double h = 0.01;
    static const double kOffsets[] = {-2 * h, -h, h, 2 * h};
    for (int k = 1; k <= n; k++) {
        SVar* var = vars ? vars->Var(3 * k + 1) : nullptr;
        if (!var || var->elements.empty()) {
            error_text = "No input variable for the linearisation";
            return false;
        }
        SNumber& element = var->elements[0];
        const SNumber saved = element;
        SNumber value = saved;
        ConvertNumber(&value, NUM_DOUBLE);
        const double v = value.d;
        double f[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; i++) {
            SetDoubleNumber(&element, v + kOffsets[i]);
            if (!formula(text, f[i], doc, vars, cmps)) {
                element = saved;
                error_text = m_global_errstr;
                return false;
            }
        }
        element = saved;
        d[k - 1] = ((f[2] - f[1]) * 8 + (f[0] - f[3])) / 12 / h;
    }
    return true;
}
