// The solves of the transient run on a system that holds a NaN: each ends with the message of
// an invalid solution instead of a finite result.

#include "document/Cmps.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <gtest/gtest.h>
#include <limits>

namespace calc_solves_test {

namespace {

using namespace kx9test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 1 V across R1 = R2 = 1k in series; net 3 apart, held by R3 = 1k to ground. The NaN is the
// only entry of its column when it is the resistance of R3 (every solve), or the capacitance
// of C3 across R3 (the dynamic solves).
struct SNaNCase {
    const char* name;
    bool in_capacitor;
    bool (*solve)(CCalc&);
};

class NaNSolve : public testing::TestWithParam<SNaNCase> {};

TEST_P(NaNSolve, EndsWithAnInvalidSolution) {
    const SNaNCase& row = GetParam();
    CDoc doc;
    CCalc& calc = *doc.calc;
    AddCmp<CTestV>(*doc.cmps, "V1", 0, 1, 1.0);
    AddCmp<CTestR>(*doc.cmps, "R1", 1, 2, 1000.0);
    AddCmp<CTestR>(*doc.cmps, "R2", 2, 0, 1000.0);
    AddCmp<CTestR>(*doc.cmps, "R3", 3, 0, row.in_capacitor ? 1000.0 : kNaN);
    if (row.in_capacitor) AddCmp<CTestC>(*doc.cmps, "C3", 3, 0, kNaN);
    calc.InitCalc(true);
    ASSERT_TRUE(calc.InitCmps(doc.cmps.get()));
    calc.NodeChange();
    ASSERT_TRUE(calc.CreateMatr());
    calc.dt = 1e-5;
    if (row.in_capacitor) {
        ASSERT_TRUE(calc.calc_stat()) << calc.GetError();
    }
    EXPECT_FALSE(row.solve(calc));
    EXPECT_EQ(calc.GetError(), "Infinite or invalid solution");
}

bool Static(CCalc& calc) {
    return calc.calc_stat();
}
bool Back(CCalc& calc) {
    return calc.calc_back();
}
bool FirstTrapezoidal(CCalc& calc) {
    return calc.calc_1_transient();
}
bool Trapezoidal(CCalc& calc) {
    return calc.calc_start_transient() && calc.calc_transient();
}

INSTANTIATE_TEST_SUITE_P(Solves, NaNSolve,
                         testing::Values(SNaNCase{"Static", false, Static},
                                         SNaNCase{"Back", false, Back},
                                         SNaNCase{"BackC", true, Back},
                                         SNaNCase{"FirstTrapezoidal", true, FirstTrapezoidal},
                                         SNaNCase{"Trapezoidal", true, Trapezoidal},
                                         SNaNCase{"TrapezoidalR", false, Trapezoidal}),
                         [](const testing::TestParamInfo<SNaNCase>& info) {
                             return info.param.name;
                         });

} // namespace

} // namespace calc_solves_test
