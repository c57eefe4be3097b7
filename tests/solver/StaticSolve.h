#pragma once
// Static solves for the tests: right-hand side u + y by the cancellation
// rule, elimination and links, on a system stamped directly into the
// solver's matrices or by the stamping pass.

#include "solver/Calc.h"

namespace kx9test {

// The system is stamped, flagged and its links ordered.
inline bool SolveStamped(CCalc& calc) {
    for (int i = 1; i < calc.unknown_count; i++)
        calc.x[i] = calc.excluded[i] ? 0.0 : calc.add_rule(calc.u[i], calc.y[i]);
    calc.gauss();
    return calc.AdjustX();
}

// The system is stamped directly into the matrices.
inline bool StaticSolve(CCalc& calc) {
    calc.UpdateFlags();
    calc.CreateYz();
    return SolveStamped(calc);
}

} // namespace kx9test
