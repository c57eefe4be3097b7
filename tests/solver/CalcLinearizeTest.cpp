/*
 * Checks the numeric gains of a formula with respect to its inputs, taken around the values held
 * in a variable list. The fixture fills that list with x = 3 and y = -2, and each test passes it
 * to LinearizeFunction with a count of inputs, then looks at the gains, the error text or the
 * inputs afterwards.
 */
#include "document/Doc.h"
#include "solver/Calc.h"
#include "values/Number.h"

#include <gtest/gtest.h>

namespace calc_linearize_test {

namespace {

// Inputs sit at positions 4, 7, 10 ... of a block's variable list.
class Linearize : public testing::Test {
protected:
    void SetUp() override {
        // The order sets the positions: x lands at 4 and y at 7, with fillers between.
        const char* names[] = {"a0", "a1", "a2", "a3", "x", "b0", "b1", "y"};
        for (const char* name : names)
            ASSERT_NE(vars.AddVar(name, NUM_DOUBLE, 0), nullptr);
        SetDoubleNumber(&vars.Var(4)->elements[0], 3.0);
        SetDoubleNumber(&vars.Var(7)->elements[0], -2.0);
    }

    CDoc doc;
    // Bound to the document's own solver, so doc must be declared first.
    CCalc& calc = *doc.calc;
    CVarList vars;
};

// d1 is compared only when n exceeds 1. For x*y the gains are y = -2 and x = 3.
struct SGainCase {
    const char* text;
    int n;
    double d0, d1;
};

class Gains : public Linearize, public testing::WithParamInterface<SGainCase> {};

TEST_P(Gains, AreThePartialDerivativesAtThePresentValues) {
    const SGainCase c = GetParam();
    // No case expects -99, so a gain left unwritten fails.
    double d[2] = {-99, -99};
    ASSERT_TRUE(calc.LinearizeFunction(c.text, nullptr, &vars, d, c.n)) << calc.GetError();
    EXPECT_NEAR(d[0], c.d0, 1e-9);
    if (c.n > 1) {
        EXPECT_NEAR(d[1], c.d1, 1e-9);
    }
    // The inputs keep their values.
    EXPECT_EQ(vars.Var(4)->elements[0].d, 3.0);
    EXPECT_EQ(vars.Var(7)->elements[0].d, -2.0);
}

// The five-point difference is exact for polynomials up to degree four.
INSTANTIATE_TEST_SUITE_P(Formulas, Gains,
                         testing::Values(SGainCase{"2*x", 1, 2.0, 0}, SGainCase{"x*x", 1, 6.0, 0},
                                         SGainCase{"x*y", 2, -2.0, 3.0},
                                         SGainCase{"x*x*x*x", 1, 108.0, 0}));

// Three gains succeed although the list has no position 10.
TEST_F(Linearize, AnEmptyTextGivesUnitGains) {
    double d[3] = {0, 0, 0};
    ASSERT_TRUE(calc.LinearizeFunction("", nullptr, &vars, d, 3));
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 1.0);
    EXPECT_EQ(d[2], 1.0);
}

TEST_F(Linearize, AFailedEvaluationGivesTheEvaluatorsMessage) {
    double d[1] = {0};
    EXPECT_FALSE(calc.LinearizeFunction("x*nosuchname", nullptr, &vars, d, 1));
    EXPECT_FALSE(calc.GetError().empty());
    // x is back at its value even after a failure.
    EXPECT_EQ(vars.Var(4)->elements[0].d, 3.0);
}

// A third input would sit at position 10, but the list ends at 7.
TEST_F(Linearize, AMissingInputIsRefused) {
    double d[3] = {0, 0, 0};
    EXPECT_FALSE(calc.LinearizeFunction("x", nullptr, &vars, d, 3));
    EXPECT_EQ(calc.GetError(), "No input variable for the linearisation");
}

} // namespace

} // namespace calc_linearize_test
