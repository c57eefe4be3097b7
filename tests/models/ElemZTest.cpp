/*
 * Exercises the impedance element CElemZ on its own (parameter rows, checks, conversion of roots,
 * initial conditions, XML) and inside solved circuits, both AC and transient. Expected values come
 * from closed forms of Z = N(s) / D(s), with m_b and m_B holding the numerator and m_a and m_A the
 * denominator, in ascending powers of s. The circuit tests add their elements, then choose the
 * model and its values, and start the solver last. Cases that differ just in their numbers run
 * through parameterised suites.
 */
#include "models/ElemZ.h"

#include "ElemTestSupport.h"
#include "models/ElemR.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace elem_z_test {

namespace {

using namespace kx9test;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Pi is cut after eleven decimals, a relative error of about 3e-12. ExpectAdmittance allows 1e-12,
// so this value has to agree with the solver's own conversion; a more exact pi here could make the
// AC tests fail.
constexpr double kTwoPi = 2 * 3.14159265358;

// Copies all kCoefficients entries, so a comparison also covers the unused high powers, which must
// be exactly zero.
std::vector<double> Coefficients(const double* p) {
    return std::vector<double>(p, p + CElemZ::kCoefficients);
}

TEST(ElemZ, TypeDefaultsAndBinding) {
    const SElemType* row = ElemSet.GetElemType("Z_Z");
    ASSERT_EQ(row, &CElemZ::m_elemtype[0]);
    EXPECT_EQ(row->type_id, 110);
    EXPECT_EQ(row->help_id, 10940);
    EXPECT_EQ(row->orientation_rule, 0);
    const std::int32_t ids[] = {MODEL_FUNCTION, MODEL_POLY1, MODEL_POLY2, MODEL_POLY3,
                                MODEL_POLY4,    MODEL_POLY5, MODEL_ROOTS};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CElemZ::m_models_z[i].id, ids[i]);
    auto z = MakeElem<CElemZ>("Z_Z", "Z1");
    EXPECT_EQ(z->m_function, "1");
    EXPECT_EQ(z->m_b[0].value, 1.0);
    EXPECT_EQ(z->m_b[5].value, 0.0);
    EXPECT_EQ(z->m_a[0].value, 1.0);
    EXPECT_EQ(z->m_k.value, 1.0);
    EXPECT_EQ(z->GetCmpPinType(0), 5);
    // The rows are a static table shared by the elements, and GetParams points them at this one.
    // After a change of model they have to be fetched again before they are read.
    CParam* params = z->GetParams();
    ASSERT_EQ(params, CElemZ::m_param_z);
    EXPECT_EQ(params[0].Text(), &z->m_function);
    z->model = MODEL_POLY3;
    params = z->GetParams();
    ASSERT_EQ(params, CElemZ::m_param_poly3s);
    // Order 3 has four b rows, then four a rows, then the initial conditions: b3 is row 3, a0 is
    // row 4 and the text is row 2 * (3 + 1) = 8.
    EXPECT_EQ(params[3].Formula(), &z->m_b[3]);
    EXPECT_EQ(params[4].Formula(), &z->m_a[0]);
    EXPECT_EQ(params[8].Text(), &z->m_ic);
    z->model = MODEL_ROOTS;
    params = z->GetParams();
    EXPECT_EQ(params[0].Formula(), &z->m_k);
    EXPECT_EQ(params[1].Text(), &z->m_roots);
    EXPECT_EQ(params[2].Text(), &z->m_ic);
}

// One coefficient made faulty under one model. A null message means that CheckParams must pass and
// leave no error, because that model does not use the coefficient.
struct SCheckCase {
    std::int32_t model;
    const char* coefficient; // "b2", "a0", "K"
    double value;
    bool invalid;
    const char* message;
};

class ImpedanceChecks : public ElemCalc, public testing::WithParamInterface<SCheckCase> {};

TEST_P(ImpedanceChecks, Messages) {
    const SCheckCase& c = GetParam();
    auto z = MakeElem<CElemZ>("Z_Z", "Z1");
    z->model = c.model;
    const std::string name = c.coefficient;
    // The digit is the index, so "b2" selects m_b[2]. This holds for one-digit names from 0 to 5.
    CFormula* f = name == "K"      ? &z->m_k
                  : name[0] == 'b' ? &z->m_b[name[1] - '0']
                                   : &z->m_a[name[1] - '0'];
    f->SetVal(c.value);
    f->invalid = c.invalid;
    EXPECT_EQ(z->CheckParams(&calc), c.message == nullptr);
    EXPECT_EQ(calc.GetError(), c.message ? std::string("Z1 : ") + c.message + "\n" : "");
}

// The infinite cases show that the sign is not reported: -infinity in a5 also reads "infinite".
// Clearing a0 is enough for a zero denominator in Poly1, since a1 is still at its default.
INSTANTIATE_TEST_SUITE_P(
    ElemZ, ImpedanceChecks,
    testing::Values(SCheckCase{MODEL_POLY1, "b0", 1, true, "b0 : formula error"},
                    SCheckCase{MODEL_POLY1, "a1", kInf, false, "a1 = infinite"},
                    SCheckCase{MODEL_POLY3, "b3", 1, true, "b3 : formula error"},
                    SCheckCase{MODEL_POLY5, "a5", -kInf, false, "a5 = infinite"},
                    SCheckCase{MODEL_POLY2, "b3", 1, true, nullptr}, // not of this order
                    SCheckCase{MODEL_POLY1, "a0", 0, false, "zero denominator"},
                    SCheckCase{MODEL_ROOTS, "K", 1, true, "K : formula error"},
                    SCheckCase{MODEL_ROOTS, "K", kInf, false, "K = infinite"},
                    SCheckCase{MODEL_ROOTS, "a0", 0, false, nullptr},
                    SCheckCase{MODEL_FUNCTION, "b0", 1, true, nullptr}));

// The text lists the number of zeros, a real and imaginary part for each, then the number of poles
// and their parts. The vectors b and a need all six entries, padded with zeros, because they are
// compared whole.
struct SRootsCase {
    const char* roots;
    double k;
    int n;
    std::vector<double> b, a;
};

class RootsToPoly : public ElemCalc, public testing::WithParamInterface<SRootsCase> {};

TEST_P(RootsToPoly, Polynomials) {
    const SRootsCase& c = GetParam();
    auto z = MakeElem<CElemZ>("Z_Z", "Z1");
    z->m_roots = c.roots;
    z->m_k.SetVal(c.k);
    ASSERT_TRUE(z->RootsToPoly(&calc)) << calc.GetError();
    EXPECT_EQ(z->m_n, c.n);
    // Exact comparison works because the cases multiply out in whole numbers, which doubles hold
    // without rounding. The gain goes into the numerator alone: 3 (s + 10) gives {30, 3} while the
    // denominator stays {2, 3, 1}.
    EXPECT_EQ(Coefficients(z->m_B), c.b);
    EXPECT_EQ(Coefficients(z->m_A), c.a);
}

INSTANTIATE_TEST_SUITE_P(
    ElemZ, RootsToPoly,
    testing::Values(
        // No zeros, one pole at -1000: K / (s + 1000).
        SRootsCase{"0, 1, -1000, 0", 2, 1, {2, 0, 0, 0, 0, 0}, {1000, 1, 0, 0, 0, 0}},
        // A pole pair written with its conjugate counts as two: s^2 + 200 s + 50000.
        SRootsCase{
            "0, 2, -100, 200, -100, -200", 1, 2, {1, 0, 0, 0, 0, 0}, {50000, 200, 1, 0, 0, 0}},
        // 3 (s + 10) / ((s + 1)(s + 2)).
        SRootsCase{"1, -10, 0, 2, -1, 0, -2, 0", 3, 2, {30, 3, 0, 0, 0, 0}, {2, 3, 1, 0, 0, 0}},
        // Five poles fill the six coefficients: (s + 1)^5.
        SRootsCase{"0, 5, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0",
                   1,
                   5,
                   {1, 0, 0, 0, 0, 0},
                   {1, 5, 10, 10, 5, 1}},
        // Fewer than three items: Z = 1.
        SRootsCase{"1, 2", 4, 0, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}));

// In order: an item that is no number, a second zero cut short, a pole without its imaginary part,
// six poles where five is the limit, a complex pole without its conjugate, and a count that is not
// whole.
TEST_F(ElemCalc, FaultyRootsTextsAreReported) {
    for (const char* roots :
         {"1, x, 0, 0", "2, -1, 0, 0", "0, 1, -1", "0, 6, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0",
          "0, 1, -1, 2", "1.5, -1, 0, 0"}) {
        // The calculator is shared by the passes, so the previous message has to go before the
        // exact comparison below.
        calc.ClearError();
        auto z = MakeElem<CElemZ>("Z_Z", "Z1");
        z->m_roots = roots;
        EXPECT_FALSE(z->RootsToPoly(&calc)) << roots;
        EXPECT_EQ(calc.GetError(), "Z1 : Error converting roots to polynomials\n") << roots;
    }
}

TEST_F(ElemCalc, InitialDerivativesFromTheICTextUntilTheModelStays) {
    auto z = MakeElem<CElemZ>("Z_Z", "Z1");
    z->model = MODEL_POLY2;
    z->m_b[2].SetVal(7.0);
    // Seven items for ten states: the three left out must come out as zero.
    z->m_ic = "1, 2, 0, 0, 0, 3, 4";
    ASSERT_TRUE(z->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(z->m_n, 2);
    EXPECT_EQ(z->m_B[2], 7.0);
    EXPECT_EQ(std::vector<double>(z->m_state, z->m_state + 10),
              (std::vector<double>{1, 2, 0, 0, 0, 3, 4, 0, 0, 0}));
    // The same model again keeps the states; another model reloads them.
    z->run_model = MODEL_POLY2;
    // The 9 is a marker that differs from the text's first item, 1, so a reload would show.
    z->m_state[0] = 9.0;
    ASSERT_TRUE(z->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(z->m_state[0], 9.0);
    z->model = MODEL_POLY3;
    ASSERT_TRUE(z->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(z->m_n, 3);
    EXPECT_EQ(z->m_state[0], 1.0);

    AnsiString values;
    for (double v : {1.0, 2.0, 0.0, 0.0, 0.0, 3.0, 4.0, 0.0, 0.0, 0.0})
        add_csv_hex(values, "", v);
    AnsiString expected;
    add_csv_list(expected, "s", values);
    EXPECT_EQ(z->GetState(), expected);
    EXPECT_EQ(z->SaveIC(false), "IC");
    // Emptied first, so that the text found afterwards can only have been written by SaveIC from
    // the states.
    z->m_ic.clear();
    z->SaveIC(true);
    EXPECT_EQ(z->m_ic, "1,2,0,0,0,3,4,0,0,0");
    z->model = MODEL_FUNCTION;
    EXPECT_EQ(z->GetState(), "");
    EXPECT_EQ(z->SaveIC(true), "");
}

class ImpedanceRun : public ElemRun {
protected:
    // Z from net 1 (pin 1) to ground, driven by a unit source: the current is 1 / Z.
    CElemZ* AddZ() { return AddElem<CElemZ>("Z_Z", "Z1", {0, 1}); }

    // Solves at four frequencies and compares the element's current with D / N, which is 1 / Z for
    // a unit source. For N = 2 + 1e-3 s at 159 Hz, s is about 999j, Z about 2 + j and the current
    // about 0.4 - 0.2j. The element must have its model and values before the call, and both
    // vectors need six entries.
    void ExpectAdmittance(CElemZ* z, const std::vector<double>& b, const std::vector<double>& a) {
        CTestV* v1 = Add<CTestV>("V1", 0, 1, 1.0);
        PrepareAC();
        for (double f : {10.0, 159.0, 1e3, 2.5e4}) {
            ASSERT_TRUE(calc.CalcFreq(f, v1->first_extra)) << f;
            const std::complex<double> s(0, kTwoPi * f);
            std::complex<double> n = 0, d = 0;
            // Horner's scheme, from the highest power down, builds both polynomials without
            // computing powers of s.
            for (int k = 5; k >= 0; --k) {
                n = n * s + b[k];
                d = d * s + a[k];
            }
            const std::complex<double> i = d / n;
            const std::complex<double> got(calc.y[z->first_extra], calc.y_imag[z->first_extra]);
            // The tolerance is relative to the expected current, so it is equally strict at each
            // frequency.
            EXPECT_NEAR(std::abs(got - i), 0.0, 1e-12 * std::abs(i)) << f;
        }
    }
};

TEST_F(ImpedanceRun, RootsInACAreNOverD) {
    // 5 (s + 10) / (s^2 + 200 s + 50000).
    CElemZ* z = AddZ();
    z->model = MODEL_ROOTS;
    z->m_roots = "1, -10, 0, 2, -100, 200, -100, -200";
    z->m_k.SetVal(5.0);
    ExpectAdmittance(z, {50, 5, 0, 0, 0, 0}, {50000, 200, 1, 0, 0, 0});
}

TEST_F(ImpedanceRun, PolynomialInACIsNOverD) {
    CElemZ* z = AddZ();
    z->model = MODEL_POLY3;
    const std::vector<double> b = {2, 1e-3, 0, 1e-12, 0, 0};
    const std::vector<double> a = {1, 1e-4, 1e-9, 0, 0, 0};
    // Order 3 uses indices 0 to 3. Entries 4 and 5 of the vectors must stay zero, or the expected
    // value would contain terms the element does not have.
    for (int k = 0; k < 4; ++k) {
        z->m_b[k].SetVal(b[k]);
        z->m_a[k].SetVal(a[k]);
    }
    ExpectAdmittance(z, b, a);
}

TEST_F(ImpedanceRun, FunctionInACAndAtDC) {
    CElemZ* z = AddZ();
    z->m_function = "2+s*1e-3";
    ExpectAdmittance(z, {2, 1e-3, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0});
}

TEST_F(ImpedanceRun, FunctionIsItsValueAtZeroInATransient) {
    // 1 V through 1 ohm into Z(0) = 2: 2/3 V at every point.
    doc.step = 1e-5;
    Add<CTestV>("V1", 0, 1, 1.0);
    AddElem<CElemR>("R_R", "R1", {1, 2})->m_r.SetVal(1.0);
    AddElem<CElemZ>("Z_Z", "Z1", {0, 2})->m_function = "2+s*1e-3";
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1e-4)) << calc.GetError();
    // Without this the loop below would pass on an empty recording.
    ASSERT_GT(p->points.size(), 5u);
    for (std::size_t i = 0; i < p->points.size(); ++i)
        EXPECT_NEAR(p->V(i), 2.0 / 3.0, 1e-12);
}

TEST_F(ImpedanceRun, FaultyFunctionStopsTheRunWithItsMessage) {
    Add<CTestV>("V1", 0, 1, 1.0);
    AddElem<CElemZ>("Z_Z", "Z1", {0, 1})->m_function = "2*nosuchname";
    // The unknown name does not stop sim_start; the failure appears when the run evaluates the
    // function.
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(RunTo(1e-4));
    EXPECT_EQ(calc.GetError().rfind("Z1 : ", 0), 0u) << calc.GetError();
}

struct SStepCase {
    std::int32_t model;
};

class ImpedanceStep : public ImpedanceRun, public testing::WithParamInterface<SStepCase> {};

TEST_P(ImpedanceStep, FollowsTheDifferentialEquation) {
    // Z = 1 / (1 + 1e-3 s), 1 ohm in parallel with 1 mF, given as Poly1 (V + 1e-3 V' = I) or
    // by one pole at -1000 with gain 1000. A 1 V step through 1 ohm: v = (1 - exp(-t / tau)) / 2
    // with tau = 0.5 ms.
    doc.step = 5e-6;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    AddElem<CElemR>("R_R", "R1", {1, 2})->m_r.SetVal(1.0);
    CElemZ* z = AddElem<CElemZ>("Z_Z", "Z1", {0, 2});
    z->model = GetParam().model;
    // Both descriptions are filled in and the model picks one: a1 serves Poly1, the roots and gain
    // serve the other. They agree because 1000 / (s + 1000) = 1 / (1 + 1e-3 s).
    z->m_a[1].SetVal(1e-3);
    z->m_roots = "0, 1, -1000, 0";
    z->m_k.SetVal(1000.0);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3e-3)) << calc.GetError();
    ASSERT_EQ(z->extra_count, 3);
    ASSERT_GT(p->points.size(), 100u);
    EXPECT_EQ(p->V(0), 0.0);
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), 0.5 * (1 - std::exp(-t / 5e-4)), 2e-5) << t;
    }
    // The voltage's derivative is kept as the state: v' = exp(-t / tau) / (2 tau).
    calc.GetCurState();
    // Index 5 holds the first derivative of the voltage. At the end, t = 3 ms is six time
    // constants, so about exp(-6) / 1e-3 = 2.5 V/s is expected. The state is read after
    // GetCurState.
    EXPECT_NEAR(z->m_state[5], std::exp(-calc.t / 5e-4) / 1e-3, 1e-1);
}

INSTANTIATE_TEST_SUITE_P(ElemZ, ImpedanceStep,
                         testing::Values(SStepCase{MODEL_POLY1}, SStepCase{MODEL_ROOTS}));

TEST_F(ImpedanceRun, InitialDerivativeIsHeldAtTheStart) {
    // Poly1 V + 1e-3 V' = I with nothing connected but a 1 ohm resistor: an initial V' of
    // 1000 V/s makes the first solve V = -V' 1e-3 / 2 = -0.5 V.
    doc.step = 5e-6;
    AddElem<CElemR>("R_R", "R1", {1, 0})->m_r.SetVal(1.0);
    CElemZ* z = AddElem<CElemZ>("Z_Z", "Z1", {0, 1});
    z->model = MODEL_POLY1;
    z->m_a[1].SetVal(1e-3);
    // The sixth item is V'. With it held at 1000, the element draws V + 1 and the resistor V; the
    // sum must be zero, hence V = -0.5.
    z->m_ic = "0, 0, 0, 0, 0, 1000";
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1e-5)) << calc.GetError();
    ASSERT_GE(p->points.size(), 1u);
    EXPECT_NEAR(p->V(0), -0.5, 1e-12);
}

TEST(ElemZ, AttributesRoundTrip) {
    auto z = MakeElem<CElemZ>("Z_Z", "Z1");
    z->model = MODEL_POLY2;
    z->m_function = "1/(s+1)";
    z->m_b[1].SetVal(3.0);
    z->m_a[2].SetVal(-4.0);
    z->m_k.SetVal(6.0);
    z->m_roots = "0, 1, -2, 0";
    z->m_ic = "1, 2";
    CXMLNode node("Cmp");
    ASSERT_TRUE(z->SerializeCmp(&node, false, true));
    // Attributes are written whatever the model: b5 and k are present although Poly2 uses neither.
    for (const char* attr : {"f", "b0", "b5", "a0", "a5", "k", "roots", "ic"})
        EXPECT_TRUE(node.AttributeExists(attr)) << attr;
    EXPECT_EQ(node.GetAttribute("b1", ""), "3");
    EXPECT_EQ(node.GetAttribute("roots", ""), "0, 1, -2, 0");
    // The same node now serves as the source, and SerializeCmp reads from it instead of writing.
    node.write = false;
    auto back = MakeElem<CElemZ>("Z_Z", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->model, MODEL_POLY2);
    EXPECT_EQ(back->m_function, "1/(s+1)");
    EXPECT_EQ(back->m_b[1].value, 3.0);
    EXPECT_EQ(back->m_a[2].value, -4.0);
    EXPECT_EQ(back->m_k.value, 6.0);
    EXPECT_EQ(back->m_roots, "0, 1, -2, 0");
    EXPECT_EQ(back->m_ic, "1, 2");
    // A fresh node is needed, since the first one already carries "ic". The last argument decides
    // whether the initial conditions are written.
    CXMLNode no_ic("Cmp");
    ASSERT_TRUE(z->SerializeCmp(&no_ic, false, false));
    EXPECT_FALSE(no_ic.AttributeExists("ic"));
    EXPECT_FALSE(z->SerializeCmp(nullptr, false, true));
}

} // namespace

} // namespace elem_z_test
