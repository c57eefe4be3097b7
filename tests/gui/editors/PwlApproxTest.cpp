/*
 * Samples an expression of x, given either as a table function or as its integral, and uses the
 * samples to fill or rebuild a piecewise linear table. Text goes through Load into a checked
 * table, and Use hands that table and the expression to the function. CreateFunction then computes
 * 1001 samples of both curves. ApproximateFunction changes the values between the breakpoints
 * there are, while ApproximateInRange also places new breakpoints. The tests compare the results
 * with closed formulas or with an error computed apart from the samples, and a refusal must leave
 * the table as it was.
 */
#include "gui/editors/PwlApprox.h"

#include "support/gui/PwlPrompts.h"
#include "values/NumText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pwl_approx_test {
namespace {

// A capacitor's C(V) with Q(V), and a resistor's R(V) whose I(V) integrates 1 / R.
const PwlLabels kCapacitor{"V", "C, F", "C(V)", "Q(V)", false};
// The last field is the inverse flag. With it the table value is the reciprocal of the integral's
// slope, so I = 4*x gives R = 1 / 4 = 0.25.
const PwlLabels kResistor{"V", "R, Ohm", "R(V)", "I(V)", true};

// The order of calls is labels, Load, Use. Check and Use both read the labels, and Use passes on
// the table that Load has just checked. The prompts collect messages over a whole test unless a
// test resets them.
struct PwlApproxTest : ::testing::Test {
    PwlLabels labels = kCapacitor;
    PwlTable table;
    PwlFunction function;
    kx9test::PwlPromptLog prompts;

    // Starts from a new table, so neither the symmetry nor a table that passed earlier carries
    // over. A failed ASSERT here leaves only this helper, and the test that called it goes on.
    void Load(const std::string& text) {
        table = PwlTable{};
        table.SetText(text, prompts.Get());
        ASSERT_TRUE(table.Check(labels, nullptr, prompts.Get()));
    }
    // With funcIndex 0 the expression is the table function, with 1 it is the integral. The
    // inverse flag is copied from the labels here, so a later change of the labels needs another
    // Use.
    void Use(const std::string& expression, int funcIndex) {
        function.expression = expression;
        function.funcIndex = funcIndex;
        function.inverse = labels.inverse;
        function.SetTable(table);
    }
    // Counting from zeroIndex rather than from xMin makes the sample on zero exactly 0.0, with no
    // rounding left over.
    double X(int i) const { return (i - function.range.zeroIndex) * function.Step(); }
    std::vector<double> Breakpoints() const {
        std::vector<double> x;
        // The last row is left out because its To is inf, which is no breakpoint. A table of n
        // rows gives n - 1 numbers.
        for (int r = 0; r + 1 < table.Count(); ++r) {
            double v = 0.0;
            // EXPECT is used since an ASSERT cannot stand in a function that returns a value. A
            // cell that fails to parse is reported and the loop goes on.
            EXPECT_TRUE(indig(table.rows[r].to, v));
            x.push_back(v);
        }
        return x;
    }
    // Takes the last row too, so the result is one longer than that of Breakpoints().
    std::vector<double> NumbersOfValues() const {
        std::vector<double> values;
        for (const PwlRow& r : table.rows) {
            double v = 0.0;
            EXPECT_TRUE(indig(r.value, v));
            values.push_back(v);
        }
        return values;
    }
};

// The largest distance of F from its chord over [a, b], on a fine grid of its own.
double DirectError(const std::function<double(double)>& F, double a, double b) {
    // The interval must have a width, since the chord's slope divides by b - a. For x^2 over [0,
    // 1] the largest distance is at 0.5: |0.25 - 0.5| = 0.25.
    double e = 0.0;
    for (int k = 0; k <= 20000; ++k) {
        const double x = a + (b - a) * k / 20000.0;
        e = std::max(e, std::fabs(F(x) - F(a) - (x - a) * (F(b) - F(a)) / (b - a)));
    }
    return e;
}

TEST_F(PwlApproxTest, TheTableFunctionXIntegratesToXSquaredOverTwo) {
    // The first text has no breakpoint at 0 and makes a symmetric table. The second has one and
    // makes a non-symmetric table, where the expression holds for negative x as well.
    for (const char* text : {"1,2,3", "1,-2,2,0,3,1,4"}) {
        Load(text);
        Use("x", 0);
        ASSERT_TRUE(function.CreateFunction()) << text;
        for (int i = 0; i <= 1000; ++i) {
            const double x = X(i);
            // Symmetric: the table function is even and its integral odd.
            EXPECT_NEAR(function.functionSamples[i], table.symmetric ? std::fabs(x) : x, 1e-12)
                << text << " " << i;
            // At x = -2 the integral from 0 of |x| is -2, while that of x is +2. Hence the sign
            // turns only in the symmetric table.
            const double F = table.symmetric && x < 0 ? -x * x / 2 : x * x / 2;
            EXPECT_NEAR(function.integralSamples[i], F, 1e-12) << text << " " << i;
        }
        // The integral counts from 0, so this sample must be exactly zero, not just within the
        // tolerance.
        EXPECT_EQ(function.integralSamples[function.range.zeroIndex], 0.0);
    }
}

TEST_F(PwlApproxTest, AnIntegralGivenGivesItsDerivativeAsTheTableFunction) {
    Load("1,-2,2,0,3,1,4");
    Use("x*x", 1);
    ASSERT_TRUE(function.CreateFunction());
    // Central differences are exact for a parabola.
    for (int i = 1; i < 1000; ++i)
        EXPECT_NEAR(function.functionSamples[i], 2 * X(i), 1e-9) << i;
    // An end sample has a neighbour on one side only, so no central difference exists there and it
    // repeats the sample next to it.
    EXPECT_EQ(function.functionSamples[1000], function.functionSamples[999]);
    EXPECT_EQ(function.functionSamples[0], function.functionSamples[1]);

    // In an inverse table the derivative is the reciprocal.
    labels = kResistor;
    // The table is loaded again after the labels change, so that the check and the function both
    // see the inverse flag.
    Load("1,2,3");
    Use("4*x", 1);
    ASSERT_TRUE(function.CreateFunction());
    // In a symmetric table zero is at sample 500, so 700 and 300 lie on opposite sides of it. The
    // slope 4 gives 1 / 4 on both.
    EXPECT_NEAR(function.functionSamples[700], 0.25, 1e-12);
    EXPECT_NEAR(function.functionSamples[300], 0.25, 1e-12);
}

TEST_F(PwlApproxTest, FailingExpressionLeavesZerosAndItsMessage) {
    Load("1,2,3");
    // The variable is x, so y cannot be evaluated and the whole expression fails.
    Use("2*y", 0);
    EXPECT_FALSE(function.CreateFunction());
    EXPECT_TRUE(std::all_of(function.functionSamples.begin(), function.functionSamples.end(),
                            [](double v) { return v == 0.0; }));
    EXPECT_TRUE(std::all_of(function.integralSamples.begin(), function.integralSamples.end(),
                            [](double v) { return v == 0.0; }));
    const std::vector<PwlRow> before = table.rows;
    // CreateFunction has no prompts to show its message with, so the one error expected below
    // comes from this call, which samples the expression again.
    ApproximateFunction(table, function, prompts.Get());
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_NE(prompts.errors[0].find("'y'"), std::string::npos) << prompts.errors[0];
    // The rows must not take on the zeros that a failed expression leaves in the samples.
    EXPECT_EQ(table.rows, before);
}

TEST_F(PwlApproxTest, IntegralBetweenSamplesIsInterpolated) {
    Load("1,-2,2,0,3,1,4");
    Use("x*x*x", 1);
    ASSERT_TRUE(function.CreateFunction());
    const int i = 640;
    const double a = X(i), b = X(i + 1);
    // The point lies three quarters of the way from sample 640 to 641, so the samples weigh 0.25
    // and 0.75. The result is a point on the chord, not the cube of x itself.
    EXPECT_DOUBLE_EQ(function.get_function(0.25 * a + 0.75 * b),
                     0.25 * a * a * a + 0.75 * b * b * b);
    EXPECT_EQ(function.get_function(0.0), 0.0);
    // Outside the range the function holds the value of its end sample and does not extrapolate.
    EXPECT_DOUBLE_EQ(function.get_function(1e9), function.integralSamples[1000]);
    EXPECT_DOUBLE_EQ(function.get_function(-1e9), function.integralSamples[0]);
    // The chord of x^3 over [0, 1] is furthest from it at 1 / sqrt(3).
    EXPECT_NEAR(function.GetMaxError(0, 1), 2 / (3 * std::sqrt(3.0)), 1e-5);
    // An interval without width has no chord slope. Its error must be 0, not the result of 0 / 0.
    EXPECT_EQ(function.GetMaxError(1, 1), 0.0);
}

TEST_F(PwlApproxTest, TwoXAsTheChargeGivesTwoInEveryInterval) {
    Load("1,0,5,1,7");
    Use("2*x", 1);
    // No CreateFunction call is needed before this one. The two breakpoints stay and the values 1,
    // 5 and 7 are replaced, those of the two outer intervals included.
    ApproximateFunction(table, function, prompts.Get());
    EXPECT_TRUE(prompts.errors.empty());
    for (const PwlRow& r : table.rows)
        EXPECT_EQ(r.value, "2");
    ASSERT_TRUE(table.Check(labels, nullptr, prompts.Get()));
    // The values and breakpoints alternate in the text, so the unchanged 0 and 1 stand between the
    // three new values.
    EXPECT_EQ(table.Text(), "2,0,2,1,2");

    // The same for the table function 2 in a symmetric table.
    Load("1,0.5,5,1,7");
    Use("2", 0);
    ApproximateFunction(table, function, prompts.Get());
    for (const PwlRow& r : table.rows)
        EXPECT_EQ(r.value, "2");
}

TEST_F(PwlApproxTest, InverseTableTakesTheReciprocalAndStopsAtAZeroSlope) {
    labels = kResistor;
    Load("1,1,5,2,7");
    Use("4*x", 1);
    ApproximateFunction(table, function, prompts.Get());
    // The slope of 4*x is 4 in each interval, and an inverse table stores 1 / 4.
    EXPECT_EQ(NumbersOfValues(), (std::vector<double>{0.25, 0.25, 0.25}));

    Load("1,1,5,2,7");
    // A constant integral has slope 0, whose reciprocal is no finite value. The old values 1, 5
    // and 7 stay, and no message is shown.
    Use("0", 1);
    ApproximateFunction(table, function, prompts.Get());
    EXPECT_EQ(NumbersOfValues(), (std::vector<double>{1, 5, 7}));
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(PwlApproxTest, EqualLargestErrorPlacementAgreesWithADirectComputation) {
    // Q(V) = V^3 over [0, 1] with 8 intervals: 4 on the positive side of a symmetric table.
    Load("1.0");
    Use("x*x*x", 1);
    // The count 8 covers both sides of zero, which leaves 4 intervals for [0, 1], and the rows
    // also get an interval from there to inf.
    ASSERT_TRUE(ApproximateInRange(table, function, "0", "1", "8", prompts.Get()));
    ASSERT_TRUE(table.Check(labels, nullptr, prompts.Get()));
    const std::vector<double> x = Breakpoints();
    ASSERT_EQ(x.size(), 4u);
    const auto cube = [](double v) { return v * v * v; };
    std::vector<double> errors;
    double lower = 0.0;
    for (const double upper : x) {
        // The first interval starts at 0, and each later one starts where the one before it ended.
        errors.push_back(DirectError(cube, lower, upper));
        lower = upper;
    }
    const auto [least, most] = std::minmax_element(errors.begin(), errors.end());
    // The spread is taken relative to the largest error, so the limit is 2 percent whatever the
    // size of the errors.
    EXPECT_LT((*most - *least) / *most, 0.02) << *least << " " << *most;
    EXPECT_NEAR(x.back(), 1.0, 0.01);
    // Equal widths would leave errors far apart: the placement made them equal.
    EXPECT_GT(DirectError(cube, 0.75, 1.0) / DirectError(cube, 0.0, 0.25), 5.0);
    // Each value is the chord's slope of the charge over its interval.
    const std::vector<double> values = NumbersOfValues();
    // The loop above left lower at the last breakpoint, so it has to go back to 0.
    lower = 0.0;
    // The loop ends with the breakpoints, since the last value belongs to the interval to inf and
    // has no finite chord here.
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double chord = (cube(x[i]) - cube(lower)) / (x[i] - lower);
        EXPECT_NEAR(values[i], chord, 1e-4) << i;
        lower = x[i];
    }
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(PwlApproxTest, AStraightLineGetsEqualIntervals) {
    Load("1.0");
    Use("3*x", 1);
    // A line equals its chord, so there is no error to balance. The 4 positive intervals then
    // share [0, 2] equally, at 0.5 each.
    ASSERT_TRUE(ApproximateInRange(table, function, "0", "2", "8", prompts.Get()));
    ASSERT_TRUE(table.Check(labels, nullptr, prompts.Get()));
    EXPECT_EQ(Breakpoints(), (std::vector<double>{0.5, 1.0, 1.5, 2.0}));
    // Five values: the 4 intervals up to 2 and the one from there to inf.
    EXPECT_EQ(NumbersOfValues(), (std::vector<double>(5, 3.0)));
}

TEST_F(PwlApproxTest, BothSidesOfANonSymmetricRangeAreBalanced) {
    // The chord error of x^2 over a width w is w^2 / 4 wherever it lies: equal errors mean
    // equal widths. From -1 to 2 with 8 intervals the split starts 5 up (0.04) and 3 down
    // (0.028); one more up would leave 0.0625 below, so 5 and 3 stay.
    Load("1,0,1");
    Use("x*x", 1);
    ASSERT_TRUE(ApproximateInRange(table, function, "-1", "2", "8", prompts.Get()));
    ASSERT_TRUE(table.Check(labels, nullptr, prompts.Get()));
    const std::vector<double> x = Breakpoints();
    // The breakpoint 0 is counted on neither side. Above it the upper ends 0.4 to 2 give 5
    // intervals, below it the lower ends -1, -2/3 and -1/3 give 3.
    const long up = std::count_if(x.begin(), x.end(), [](double v) { return v > 0; });
    const long down = std::count_if(x.begin(), x.end(), [](double v) { return v < 0; });
    EXPECT_EQ(up, 5);
    EXPECT_EQ(down, 3);
    // Starts at 1 because x[0] ends the interval that comes from -inf, which has no width to
    // compare.
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double w = x[i] - x[i - 1];
        // The interval that ends at 0 belongs to the lower side, so its width is 1/3 and not 0.4.
        EXPECT_NEAR(w, x[i] > 0 ? 0.4 : 1.0 / 3, 0.01) << i;
    }
    EXPECT_FALSE(table.symmetric);

    // From -1 to 3: 6 and 2 have equal errors already.
    Load("1,0,1");
    Use("x*x", 1);
    // The widths are 3 / 6 and 1 / 2, both 0.5, so the error is 0.0625 on either side and no
    // interval moves across.
    ASSERT_TRUE(ApproximateInRange(table, function, "-1", "3", "8", prompts.Get()));
    ASSERT_TRUE(table.Check(labels, nullptr, prompts.Get()));
    const std::vector<double> y = Breakpoints();
    EXPECT_EQ(std::count_if(y.begin(), y.end(), [](double v) { return v > 0; }), 6);
    EXPECT_EQ(std::count_if(y.begin(), y.end(), [](double v) { return v < 0; }), 2);
}

TEST_F(PwlApproxTest, TheIntervalsCountIsAtLeastFourAndMoreThanAHundredAsks) {
    struct Case {
        const char* table;
        const char* intervals;
        int rows;
    } const cases[] = {
        {"1.0", "3", 3},   // 4 intervals, 2 on the positive side, and the one to inf
        {"1.0", "abc", 6}, // 10
        {"1,0,1", "3", 6}, // 4 above 0, with the two outer intervals
        {"1,0,1", "12", 14},
    };
    // A symmetric table gets n / 2 + 1 rows, so 10 intervals give 6. In the other kind the whole
    // range lies above 0, which gives n + 2 rows: 12 intervals make 14.
    for (const Case& c : cases) {
        Load(c.table);
        Use("x*x*x", 1);
        EXPECT_TRUE(ApproximateInRange(table, function, "0", "1", c.intervals, prompts.Get()));
        EXPECT_EQ(table.Count(), c.rows) << c.table << " " << c.intervals;
    }
    EXPECT_TRUE(prompts.questions.empty());

    Load("1.0");
    Use("x*x*x", 1);
    // One queued answer, a No to the question about more than 100 intervals. The call must then
    // fail without touching the single row.
    prompts.answers = {false};
    EXPECT_FALSE(ApproximateInRange(table, function, "0", "1", "150", prompts.Get()));
    EXPECT_EQ(prompts.questions, std::vector<std::string>{"Number of intervals > 100\nContinue?"});
    EXPECT_EQ(table.Count(), 1);
}

// 5000 intervals cannot be told apart by 1001 samples: the placed points collapse onto 0 and
// their range has no width. Refused with the table and the samples as they were.
TEST_F(PwlApproxTest, ManyIntervalsWhoseRangeHasNoWidthAreRefused) {
    for (int funcIndex : {0, 1}) {
        Load("1.0");
        Use("x*x", funcIndex);
        ASSERT_TRUE(function.CreateFunction());
        const PwlRange range = function.range;
        const std::vector<double> samples = function.integralSamples;
        const std::vector<PwlRow> before = table.rows;
        // No answer is queued, and the question then counts as answered with Yes. The call goes on
        // and fails at the range instead.
        prompts = {};
        EXPECT_FALSE(ApproximateInRange(table, function, "0", "1", "5000", prompts.Get()));
        EXPECT_EQ(prompts.questions,
                  std::vector<std::string>{"Number of intervals > 100\nContinue?"});
        EXPECT_EQ(prompts.errors, std::vector<std::string>{kPwlRangeMessage});
        EXPECT_EQ(table.rows, before);
        // The function's own state counts too: a refused call must leave neither the range nor the
        // samples of the attempt behind.
        EXPECT_EQ(function.range.xMax, range.xMax);
        EXPECT_EQ(function.range.zeroIndex, range.zeroIndex);
        EXPECT_EQ(function.integralSamples, samples);
    }
}

TEST_F(PwlApproxTest, TheRangeIsCheckedAndAnEmptyOneIsRefused) {
    struct Case {
        const char* table;
        const char* from;
        const char* to;
        const char* message;
    } const cases[] = {
        {"1,0,1", "2", "1", "To < From"},
        {"1,0,1", "inf", "1", "From = infinite"},
        {"1,0,1", "0", "-inf", "To = infinite"},
        {"1,0,1", "z", "1", "Invalid value\nSyntax error: 'z' is invalid character"},
        {"1,0,1", "0", "0", "Empty range"},
        {"1,0,1", "0", "-1", "Empty range"},
        {"1.0", "-5", "0", "To <= 0"},
        {"1.0", "0", "-2", "To <= 0"},
    };
    for (const Case& c : cases) {
        Load(c.table);
        Use("x*x", 1);
        // Reset for each case, so that the list of errors holds this case's message alone.
        prompts = {};
        const std::vector<PwlRow> before = table.rows;
        // The message depends on the table: 0 to -1 is an empty range in a non-symmetric table,
        // while a symmetric one reports a To that is not above 0.
        EXPECT_FALSE(ApproximateInRange(table, function, c.from, c.to, "8", prompts.Get()))
            << c.from << " " << c.to;
        EXPECT_EQ(prompts.errors, std::vector<std::string>{c.message}) << c.from << " " << c.to;
        EXPECT_EQ(table.rows, before);
    }
    // A symmetric table ignores From; a positive From of a non-symmetric one counts as 0.
    Load("1.0");
    Use("x*x", 1);
    EXPECT_TRUE(ApproximateInRange(table, function, "bad", "1", "8", prompts.Get()));
    Load("1,0,1");
    Use("x*x", 1);
    EXPECT_TRUE(ApproximateInRange(table, function, "0.5", "1", "4", prompts.Get()));
    // The From of 0.5 is replaced in the function too, since the range has to include zero.
    EXPECT_EQ(function.rangeFrom, 0.0);
    // An empty expression does nothing.
    Use("", 1);
    prompts = {};
    // The call returns false as a failure does, but silently, so the result alone does not mean
    // that a message was shown.
    EXPECT_FALSE(ApproximateInRange(table, function, "0", "1", "4", prompts.Get()));
    EXPECT_TRUE(prompts.errors.empty());
}

} // namespace
} // namespace pwl_approx_test
