/*
 * Tests the polynomial helpers on their own: turning a text of zeros and poles into N(s) / D(s),
 * evaluating a polynomial by Horner's scheme, and checking coefficients before use. Coefficients
 * stand in ascending powers of s. The check tests report through a CParamChecks tied to a
 * calculator and a component, whose name starts each message.
 */
#include "models/PolyRoots.h"

#include "ElemTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace poly_roots_test {

namespace {

using elem::SRationalPoly;

// Listed coefficients may differ by rounding, but the rest up to kMaxPolyOrder must be exactly
// zero. The array therefore needs kMaxPolyOrder + 1 entries.
void ExpectPoly(const double* got, std::initializer_list<double> want) {
    int k = 0;
    for (double w : want)
        EXPECT_NEAR(got[k++], w, 1e-12) << k - 1;
    for (; k <= elem::kMaxPolyOrder; ++k)
        EXPECT_EQ(got[k], 0.0) << k;
}

TEST(PolyRoots, ConjugatePairAndRealZeroMultiplyOut) {
    // K = 2, zero -1, poles -1 +- j: 2 (s + 1) / (s^2 + 2 s + 2).
    SRationalPoly p;
    // The pair gives (s + 1)^2 + 1 = s^2 + 2 s + 2, and the gain doubles the numerator s + 1.
    ASSERT_TRUE(elem::RootsToPoly("1, -1, 0, 2, -1, 1, -1, -1", 2.0, p));
    EXPECT_EQ(p.n, 2);
    ExpectPoly(p.B, {2, 2});
    ExpectPoly(p.A, {2, 2, 1});
}

TEST(PolyRoots, FivePolesFillTheCoefficients) {
    // (s + 1)^5 = 1 + 5 s + 10 s^2 + 10 s^3 + 5 s^4 + s^5; no zeros.
    SRationalPoly p;
    ASSERT_TRUE(elem::RootsToPoly("0, 5, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0", 3.0, p));
    EXPECT_EQ(p.n, 5);
    ExpectPoly(p.B, {3});
    ExpectPoly(p.A, {1, 5, 10, 10, 5, 1});
}

TEST(PolyRoots, FewerThanThreeItemsIsOneWhateverTheGain) {
    SRationalPoly p;
    // A stale order, to show that the short text resets it to 0.
    p.n = 4;
    ASSERT_TRUE(elem::RootsToPoly("1, -1", 7.0, p));
    EXPECT_EQ(p.n, 0);
    ExpectPoly(p.B, {1});
    ExpectPoly(p.A, {1});
}

TEST(PolyRoots, BadTextsAreRefused) {
    const char* texts[] = {
        "1, -1, 0, 2, -1, 1",                             // conjugate missing
        "1, x, 0, 0",                                     // not a number
        "6, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, 0", // more zeros than coefficients
        "-1, 0, 0",                                       // negative count
        "0, 1, -1, 1, -1, -1",                            // a pair where one pole is declared
        "1, -1, 0",                                       // the pole count missing
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SRationalPoly p;
        EXPECT_FALSE(elem::RootsToPoly(texts[i], 1.0, p)) << texts[i];
    }
}

TEST(PolyRoots, HornerAtAComplexPoint) {
    const double p[] = {1, 2, 3};
    const std::complex<double> v(0, 2);
    // 3 (2j)^2 = -12 and 2 (2j) = 4j, so the sum is -11 + 4j. With order 0 just p[0] counts.
    EXPECT_EQ(elem::Horner(p, 2, v), std::complex<double>(1 - 12, 4));
    EXPECT_EQ(elem::Horner(p, 0, v), std::complex<double>(1, 0));
}

using kx9test::ElemCalc;

TEST_F(ElemCalc, PolyCoefficientChecksInTheirOrder) {
    auto owner = kx9test::MakeElem<CCmp>("R_R", "X1");
    CCmp* cmp = owner.get();
    CFormula b[6], a[6];
    for (int k = 0; k < 6; ++k) {
        b[k].SetVal(0);
        a[k].SetVal(0);
    }
    // The sole non-zero denominator coefficient: order 2 includes it and passes, while order 1
    // sees a0 = a1 = 0 and fails.
    a[2].SetVal(1);
    {
        elem::CParamChecks check(&calc, cmp);
        elem::CheckPolyCoefs(check, b, a, 2);
        EXPECT_TRUE(check.Ok());
    }
    {
        elem::CParamChecks check(&calc, cmp);
        elem::CheckPolyCoefs(check, b, a, 1);
        EXPECT_FALSE(check.Ok());
        EXPECT_EQ(calc.GetError(), "X1 : zero denominator\n");
    }
    calc.ClearError();
    b[2].invalid = true;
    a[1].SetVal(std::numeric_limits<double>::infinity());
    a[3].invalid = true; // beyond the order
    elem::CParamChecks check(&calc, cmp);
    elem::CheckPolyCoefs(check, b, a, 2);
    // a1 comes ahead of b2, so the numerator is not checked to its end first. The messages are
    // compared as one text, which makes their order part of the test.
    EXPECT_EQ(calc.GetError(), "X1 : a1 = infinite\nX1 : b2 : formula error\n");
    // A NaN denominator coefficient counts as non-zero.
    calc.ClearError();
    // With a0 and a2 at zero, the NaN alone keeps the denominator from counting as zero, and it is
    // not reported as infinite either.
    a[1].SetVal(std::numeric_limits<double>::quiet_NaN());
    a[2].SetVal(0);
    b[2].invalid = false;
    elem::CParamChecks nan_check(&calc, cmp);
    elem::CheckPolyCoefs(nan_check, b, a, 2);
    EXPECT_EQ(calc.GetError(), "");
}

} // namespace

} // namespace poly_roots_test
