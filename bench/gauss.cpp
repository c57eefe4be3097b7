// One real elimination of n unknowns: a dense network (every net tied to
// every other) and a ladder, whose flags keep the work near the band; the
// dense network also by the row loops alone, through the sparse factors and,
// where Eigen is there, through its partial-pivoting LU, the yardstick of a
// dense elimination.

#include "document/Doc.h"
#include "solver/Calc.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#ifdef KX9_BENCH_EIGEN
#include <Eigen/Dense>
#endif

namespace {

void StampDense(CCalc& calc, int n) {
    calc.ZeroMatr();
    // Net 1 is driven by a source with current unknown n - 1.
    calc.SetV(0, 1, n - 1, 1.0);
    for (int i = 1; i < n - 1; i++) {
        calc.SetR(i, 0, 1000.0 + i);
        for (int j = i + 1; j < n - 1; j++)
            calc.SetR(i, j, 100.0 + (i * 7 + j * 13) % 97);
    }
    calc.UpdateFlags();
    for (int i = 1; i < n; i++)
        calc.x[i] = calc.u[i];
}

void StampLadder(CCalc& calc, int n) {
    calc.ZeroMatr();
    calc.SetV(0, 1, n - 1, 1.0);
    for (int i = 1; i < n - 2; i++)
        calc.SetR(i, i + 1, 1000.0);
    for (int i = 2; i < n - 1; i++)
        calc.SetR(i, 0, 2000.0);
    calc.UpdateFlags();
    for (int i = 1; i < n; i++)
        calc.x[i] = calc.u[i];
}

template <void (*Stamp)(CCalc&, int), int Path = CCalc::SOLVE_DENSE, bool Vector = true>
void BM_Gauss(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CDoc doc;
    CCalc calc(&doc);
    // Dense rows at every size: the elimination alone is timed.
    calc.sparse_rows_from = n;
    calc.solve_path = Path;
    calc.vector_elimination = Vector;
    if (!calc.AllocMatr(n, n)) {
        state.SkipWithError("allocation failed");
        return;
    }
    if constexpr (Path == CCalc::SOLVE_DENSE) {
        // The dense elimination works in place: each starts from a copy of the stamped
        // system, as Eigen's LU copies its matrix before it factors. Stopping the clock for
        // a fresh stamp would cost about 2 us of measured time an elimination on this machine.
        Stamp(calc, n);
        const std::vector<double*> rows = calc.b_matrix;
        const std::vector<char*> flag_rows = calc.b_flags;
        const std::vector<double> rhs = calc.x;
        std::vector<double> values(static_cast<std::size_t>(n) * n);
        std::vector<char> flags(static_cast<std::size_t>(n) * n);
        for (int i = 0; i < n; i++) {
            std::memcpy(&values[static_cast<std::size_t>(i) * n], rows[i], n * sizeof(double));
            std::memcpy(&flags[static_cast<std::size_t>(i) * n], flag_rows[i], n);
        }
        for (auto _ : state) {
            for (int i = 0; i < n; i++) {
                calc.b_matrix[i] = rows[i];
                calc.b_flags[i] = flag_rows[i];
                std::memcpy(rows[i], &values[static_cast<std::size_t>(i) * n], n * sizeof(double));
                std::memcpy(flag_rows[i], &flags[static_cast<std::size_t>(i) * n], n);
            }
            std::copy(rhs.begin(), rhs.end(), calc.x.begin());
            calc.gauss();
            benchmark::DoNotOptimize(calc.x.data());
        }
        // The copy must stand for the stamp: a freshly stamped system gives the same bits.
        const std::vector<double> solution = calc.x;
        Stamp(calc, n);
        calc.gauss();
        if (std::memcmp(solution.data(), calc.x.data(), n * sizeof(double)) != 0)
            state.SkipWithError("the copied system solved differently");
    } else {
        // The sparse factors keep what they found between solves: each solve is stamped afresh.
        for (auto _ : state) {
            state.PauseTiming();
            Stamp(calc, n);
            state.ResumeTiming();
            calc.gauss();
            benchmark::DoNotOptimize(calc.x.data());
        }
    }
    state.counters["unknowns"] = n;
}

BENCHMARK_TEMPLATE(BM_Gauss, StampDense)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond);
// The row loops alone, as the elimination was before its vector loops.
BENCHMARK_TEMPLATE(BM_Gauss, StampDense, CCalc::SOLVE_DENSE, false)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Gauss, StampDense, CCalc::SOLVE_SPARSE)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Gauss, StampLadder)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond);

#ifdef KX9_BENCH_EIGEN
// Eigen's partial-pivoting LU of the same dense network, matrix and right-hand side.
void BM_EigenLU(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CDoc doc;
    CCalc calc(&doc);
    calc.sparse_rows_from = n;
    if (!calc.AllocMatr(n, n)) {
        state.SkipWithError("allocation failed");
        return;
    }
    StampDense(calc, n);
    Eigen::MatrixXd a(n - 1, n - 1);
    Eigen::VectorXd b(n - 1);
    for (int i = 1; i < n; i++) {
        for (int j = 1; j < n; j++)
            a(i - 1, j - 1) = calc.b_matrix[i][j];
        b(i - 1) = -calc.u[i];
    }
    Eigen::PartialPivLU<Eigen::MatrixXd> lu(n - 1);
    Eigen::VectorXd x(n - 1);
    for (auto _ : state) {
        lu.compute(a);
        x = lu.solve(b);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["unknowns"] = n;
}

BENCHMARK(BM_EigenLU)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
