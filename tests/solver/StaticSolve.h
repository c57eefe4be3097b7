#pragma once
// A static solve of a system stamped directly into the solver's matrices:
// right-hand side u + y by the cancellation rule, flags, link order,
// elimination and links.

#include "solver/Calc.h"

namespace kx9test {

inline bool StaticSolve(CCalc& calc) {
    for (int i = 1; i < calc.unknown_count; i++)
        calc.x[i] = calc.excluded[i] ? 0.0 : calc.add_rule(calc.u[i], calc.y[i]);
    calc.UpdateFlags();
    calc.CreateYz();
    calc.gauss();
    return calc.AdjustX();
}

} // namespace kx9test
