#pragma once
// Values of a component's branch read from a solution vector through the trace
// nodes the component gives: shared by the traces and by V(), I(), P() in formulas.

#include <cstddef>
#include <vector>

// Entry i of a solution vector; 0 for an index the vector does not hold.
inline double SolutionAt(const std::vector<double>& v, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0.0;
}

// V, I or P (kind 0, 1, 2) from the first node a, the second node b, the branch unknown k
// (below 1 none) and the resistance r (0 none): V is x[b] - x[a]; I is x[k], else V / r;
// P is V x[k], else V^2 / r. A missing node, a current or power without k and r, and any
// other kind give 0.
inline double BranchValue(int kind, int a, int b, int k, double r, const std::vector<double>& x) {
    if (a < 0 || b < 0) return 0.0;
    const double v = SolutionAt(x, b) - SolutionAt(x, a);
    switch (kind) {
    case 0:
        return v;
    case 1:
        if (k >= 1) return SolutionAt(x, k);
        return r != 0 ? v / r : 0.0;
    case 2:
        if (k >= 1) return v * SolutionAt(x, k);
        return r != 0 ? v * v / r : 0.0;
    default:
        return 0.0;
    }
}
