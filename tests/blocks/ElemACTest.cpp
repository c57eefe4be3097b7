/*
 * Checks a transfer-function block whose gain comes from polynomial coefficients, from a gain with
 * roots, or from a typed formula, in s (F_S) or z (F_Z). The first tests work on a lone element:
 * its tables, parameter checks, root conversion and XML attributes. The others build small
 * circuits by net number in a fixture, run them, and compare probe points or complex AC values
 * with closed-form results. A transient goes through sim_start and then RunTo; an AC check needs
 * StartAC before ACValue or CalcFreq, with sim_stop in between when a transient came first.
 */
#include "blocks/ElemAC.h"

#include "BlockRun.h"
#include "models/ElemD.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace elem_ac_test {

namespace {

using namespace kx9test;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

TEST(ElemAC, TypesAndDefaults) {
    ASSERT_EQ(ElemSet.GetElemType("F_S"), &CElemAC::m_elemtype[0]);
    ASSERT_EQ(ElemSet.GetElemType("F_Z"), &CElemAC::m_elemtype[1]);
    EXPECT_EQ(CElemAC::m_elemtype[0].type_id, 29);
    EXPECT_EQ(CElemAC::m_elemtype[1].type_id, 30);
    // The model number doubles as the index into the model list, so the Roots entry has to stay at
    // position 6. The F_Z list ends there with a null name.
    EXPECT_EQ(CElemAC::m_models_fs[6].id, MODEL_ROOTS);
    EXPECT_EQ(CElemAC::m_models_fz[6].name, nullptr); // no Roots for F_Z
    auto f = MakeElem<CElemAC>("F_S", "F1");
    EXPECT_EQ(f->m_func, "1");
    EXPECT_EQ(f->m_b[0].value, 1.0);
    EXPECT_EQ(f->m_a[0].value, 1.0);
    EXPECT_EQ(f->m_b[5].value, 0.0);
    EXPECT_EQ(f->m_k.value, 1.0);
    EXPECT_EQ(f->GetCmpPinType(0), 5);
    EXPECT_EQ(f->GetCmpPinType(1), 5);
}

TEST(ElemAC, TablesHoldTheCoefficientsOfTheirOrder) {
    CParamBinding binding;
    auto f = MakeElem<CElemAC>("F_S", "F1");
    // The parameter table depends on the model, so GetParams is called again after each change of
    // model. Poly2 gives three b, three a and IC, which is 7 entries, and kind 0 at index 7 marks
    // the end.
    f->model = MODEL_POLY2;
    CParam* p = f->GetParams();
    const char* names[] = {"b0", "b1", "b2", "a0", "a1", "a2", "IC"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(p[i].name, names[i]);
    EXPECT_EQ(p[7].kind, 0);
    // Table entries point into the block's own fields, so an edit through the table changes the
    // block itself.
    EXPECT_EQ(p[2].Formula(), &f->m_b[2]);
    EXPECT_EQ(p[5].Formula(), &f->m_a[2]);
    EXPECT_EQ(p[6].value, &f->m_ic);
    auto z = MakeElem<CElemAC>("F_Z", "F2");
    z->model = MODEL_POLY5;
    p = z->GetParams();
    // Poly5 has six b and six a, so a5 sits at index 11. F_Z has no IC entry, and the end mark
    // follows directly at index 12.
    EXPECT_STREQ(p[11].name, "a5");
    EXPECT_EQ(p[12].kind, 0); // no IC
    f->model = MODEL_ROOTS;
    p = f->GetParams();
    EXPECT_EQ(p[0].Formula(), &f->m_k);
    EXPECT_EQ(p[1].kind, CParam::kRoots);
    EXPECT_EQ(p[1].value, &f->m_roots);
}

TEST_F(ElemCalc, TransferFunctionChecks) {
    auto f = MakeElem<CElemAC>("F_S", "F1");
    f->model = MODEL_POLY1;
    EXPECT_TRUE(f->CheckParams(&calc));
    f->m_a[0].SetVal(0);
    // Two faults are set at once to show that one CheckParams call reports both, one line each,
    // instead of stopping at the first.
    f->m_b[1].invalid = true;
    f->m_a[2].SetVal(1); // beyond the order: the denominator is still zero
    EXPECT_FALSE(f->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "F1 : b1 : formula error\nF1 : zero denominator\n");
    calc.ClearError();
    f->model = MODEL_ROOTS;
    f->m_k.SetVal(kInf);
    EXPECT_FALSE(f->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "F1 : K = infinite\n");
    calc.ClearError();
    // K is still infinite here, yet only the formula error is reported: the invalid flag is tested
    // before the value.
    f->m_k.invalid = true;
    EXPECT_FALSE(f->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "F1 : K : formula error\n");
    calc.ClearError();
    // K stays invalid, but the formula model doesn't use it, so the check passes. Only parameters
    // of the selected model may block a run.
    f->model = MODEL_FUNCTION;
    EXPECT_TRUE(f->CheckParams(&calc));
}

TEST_F(ElemCalc, RootsAreMultipliedOutAtInitialisation) {
    auto f = MakeElem<CElemAC>("F_S", "F1");
    f->model = MODEL_ROOTS;
    f->m_k.SetVal(2);
    // The list reads: number of zeros, their real and imaginary parts, then the same for the
    // poles. Here that is one zero at -1 and poles at -1 ± j. With K = 2 this gives (2s + 2) / (s²
    // + 2s + 2), hence n = 2, B[1] = 2 and A[2] = 1.
    f->m_roots = "1, -1, 0, 2, -1, 1, -1, -1";
    ASSERT_TRUE(f->CalcFunc(&calc, CALC_INIT, 0)) << calc.GetError();
    EXPECT_EQ(f->m_poly.n, 2);
    EXPECT_EQ(f->m_poly.B[1], 2.0);
    EXPECT_EQ(f->m_poly.A[2], 1.0);
    // Seven zeros at -1 and no pole cannot be converted. CALC_INIT must return false with a
    // message that names the block.
    f->m_roots = "7, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, 0";
    EXPECT_FALSE(f->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(calc.GetError(), "F1 : Error converting roots to polynomials\n");
}

TEST(ElemAC, EveryAttributeIsWrittenAndReadBack) {
    auto f = MakeElem<CElemAC>("F_S", "F1");
    f->model = MODEL_POLY3;
    // The quotes inside the formula check that the text survives being stored as an attribute.
    f->m_func = "1/(1+s*\"1m\")";
    for (int k = 0; k < 6; ++k) {
        // Each coefficient gets a different value, so swapped attributes would show up. Halves and
        // quarters are exact in binary, which allows the exact comparison after reading back.
        // Coefficients above the third order are set too, since they must be stored whatever the
        // model.
        f->m_b[k].SetVal(k + 0.5);
        f->m_a[k].SetVal(-k - 0.25);
    }
    f->m_k.SetVal(3);
    f->m_roots = "1, -1, 0, 1, -2, 0";
    f->m_ic = "1, 2, 3";
    CXMLNode node("Cmp");
    // SerializeCmp works in both directions; the node's write flag decides whether it stores or
    // loads.
    node.write = true;
    ASSERT_TRUE(f->SerializeCmp(&node, false, true));
    auto back = MakeElem<CElemAC>("F_S", "F2");
    node.write = false;
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->model, MODEL_POLY3);
    EXPECT_EQ(back->m_func, f->m_func);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(back->m_b[k].value, k + 0.5);
        EXPECT_EQ(back->m_a[k].value, -k - 0.25);
    }
    EXPECT_EQ(back->m_k.value, 3.0);
    EXPECT_EQ(back->m_roots, f->m_roots);
    EXPECT_EQ(back->m_ic, "1, 2, 3");
    // The IC text only with initial conditions.
    CXMLNode plain("Cmp");
    plain.write = true;
    ASSERT_TRUE(f->SerializeCmp(&plain, false, false));
    EXPECT_EQ(plain.GetAttribute("ic", "none"), "none");
}

// Shared fixture for the circuit tests. It adds blocks named F1, the name the expected error texts
// begin with.
class TransferRun : public BlockRun {
protected:
    CElemAC* Block(const char* code, int model, int in, int out) {
        CElemAC* f = AddElem<CElemAC>(code, "F1", {in, out});
        f->model = model;
        return f;
    }
    // Poly1 b0 = 1, a0 = 1, a1 = 1e-3: a low pass with its corner at 1 / (2 pi 1 ms).
    CElemAC* LowPass(int in, int out) {
        // Only a1 needs setting, because b0 and a0 are 1 by default.
        CElemAC* f = Block("F_S", MODEL_POLY1, in, out);
        f->m_a[1].SetVal(1e-3);
        return f;
    }
};

TEST_F(TransferRun, FirstOrderLowPassInTheAC) {
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 0.0);
    LowPass(1, 2);
    AddR("RL", 2, 0, 1e3);
    ASSERT_TRUE(StartAC()) << calc.GetError();
    // At the corner H = 1 / (1 + j) = 0.5 - 0.5j. The rounded 159.155 Hz is off by less than one
    // part in a million, well inside the 1e-5 tolerance. V1 is 0 V in the operating point, so the
    // value read is the response to the AC excitation alone.
    const std::complex<double> h = ACValue(159.155, v1->first_extra, 2);
    EXPECT_NEAR(h.real(), 0.5, 1e-5);
    EXPECT_NEAR(h.imag(), -0.5, 1e-5);
    const double fc = 1 / (2 * kPi * 1e-3);
    const std::complex<double> corner = ACValue(fc, v1->first_extra, 2);
    EXPECT_NEAR(std::abs(corner), 1 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(std::arg(corner) * 180 / kPi, -45.0, 1e-7);
}

TEST_F(TransferRun, FirstOrderLowPassStepResponse) {
    doc.step = 5e-6;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    LowPass(1, 2);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(5e-3)) << calc.GetError();
    // Guards against a run that stored almost nothing, in which case the loop below would pass
    // without checking much.
    ASSERT_GT(p->points.size(), 100u);
    EXPECT_EQ(p->V(0), 0.0);
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), 1 - std::exp(-t / 1e-3), 2e-5) << t;
    }
}

TEST_F(TransferRun, RootsGiveTheSameResponseAsTheirPolynomials) {
    // One pole at -1000 with K = 1000: 1000 / (s + 1000), the same low pass.
    doc.step = 5e-6;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    CElemAC* f = Block("F_S", MODEL_ROOTS, 1, 2);
    // K has to equal the pole's magnitude for a gain of 1 at zero frequency: 1000 / (0 + 1000) =
    // 1.
    f->m_k.SetVal(1000);
    f->m_roots = "0, 1, -1000, 0";
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3e-3)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), 1 - std::exp(-t / 1e-3), 2e-5) << t;
    }
}

TEST_F(TransferRun, IntegratorHoldsItsInitialOutputThenIntegrates) {
    // b0 = 1, a0 = 0, a1 = 1: dy/dt = u from y(0) = 0.5 with u = 2 V.
    doc.step = 1e-4;
    Add<CTestV>("V1", 0, 1, 2.0);
    CElemAC* f = Block("F_S", MODEL_POLY1, 1, 2);
    // With a0 = 0 there is no finite gain at zero frequency to start from, so the starting output
    // has to come from the IC text.
    f->m_a[0].SetVal(0);
    f->m_a[1].SetVal(1);
    f->m_ic = "0.5";
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(10e-3)) << calc.GetError();
    EXPECT_EQ(p->V(0), 0.5);
    for (std::size_t i = 0; i < p->points.size(); ++i)
        EXPECT_NEAR(p->V(i), 0.5 + 2 * p->points[i].t, 1e-9) << p->points[i].t;
}

TEST_F(TransferRun, SavedStateOfAFifthOrderBlockStartsTheNextRun) {
    doc.step = 1e-5;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    CElemAC* f = Block("F_S", MODEL_POLY5, 1, 2);
    // (1 + 1e-4 s)^5 in the denominator.
    const double c[] = {1, 5e-4, 10e-8, 10e-12, 5e-16, 1e-20};
    for (int k = 0; k < 6; ++k)
        f->m_a[k].SetVal(c[k]);
    ASSERT_TRUE(calc.sim_start());
    // Three time constants in, the response is still moving, so states beyond the output are
    // nonzero and worth saving.
    ASSERT_TRUE(RunTo(3e-4)) << calc.GetError();
    // Brings m_state up to date with the run; it must come before the copy.
    calc.GetCurState();
    double before[CElemAC::kStates];
    std::copy(std::begin(f->m_state), std::end(f->m_state), before);
    EXPECT_GT(before[0], 0.0);
    EXPECT_NE(before[6], 0.0);
    // With false, SaveIC returns just the parameter's name. With true it also writes the state
    // into m_ic and returns the assignment text.
    EXPECT_EQ(f->SaveIC(false), "IC");
    const AnsiString saved = f->SaveIC(true);
    EXPECT_EQ(get_csv_count(f->m_ic), 11);
    EXPECT_EQ(saved, "IC={" + f->m_ic + "}");
    ASSERT_TRUE(calc.sim_stop());
    // The model in use and the states are wiped so that CALC_INIT can only get the values back
    // from the m_ic text.
    f->run_model = 0;
    std::fill(std::begin(f->m_state), std::end(f->m_state), 0.0);
    ASSERT_TRUE(f->CalcFunc(&calc, CALC_INIT, 0));
    for (int i = 0; i < CElemAC::kStates; ++i)
        EXPECT_NEAR(f->m_state[i], before[i], std::fabs(before[i]) * 1e-11) << i;
}

TEST_F(TransferRun, ZDomainNeedsTheZParameter) {
    Add<CTestV>("V1", 0, 1, 1.0);
    Block("F_Z", MODEL_POLY1, 1, 2);
    // Either step may report the failure; RunTo is skipped when sim_start has already failed.
    ASSERT_FALSE(calc.sim_start() && RunTo(doc.step));
    EXPECT_NE(calc.GetError().find("F1 : z-parameter not defined"), AnsiString::npos)
        << calc.GetError();
}

TEST_F(TransferRun, ZDomainCopiesItsInputInTransient) {
    doc.zparam = "exp(s*1m)";
    doc.step = 1e-3;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.5, 2e-3);
    CElemAC* f = Block("F_Z", MODEL_POLY1, 1, 2);
    // H = 1/z, a delay of one period in the AC analysis. In a transient the output still equals
    // the input at the same point, with no delay.
    f->m_b[0].SetVal(0);
    f->m_b[1].SetVal(1);
    CTestProbe* in = Add<CTestProbe>("M0", 1);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(5e-3)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); ++i)
        EXPECT_EQ(p->V(i), in->V(i));
    // Makes sure the step at 2 ms was reached; otherwise the loop would have compared only zeros.
    EXPECT_EQ(p->V(p->points.size() - 1), 1.5);
}

TEST_F(TransferRun, ZDomainUnitDelayInTheAC) {
    // z = exp(s T), H = 1/z: magnitude 1, phase -w T.
    doc.zparam = "exp(s*1m)";
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 0.0);
    CElemAC* f = Block("F_Z", MODEL_POLY1, 1, 2);
    f->m_b[0].SetVal(0);
    f->m_b[1].SetVal(1);
    ASSERT_TRUE(StartAC()) << calc.GetError();
    const std::complex<double> h = ACValue(100, v1->first_extra, 2);
    EXPECT_NEAR(std::abs(h), 1.0, 1e-9);
    EXPECT_NEAR(std::arg(h), -2 * 3.14159265358 * 100 * 1e-3, 1e-9);
    // The new expression takes effect at the next CalcFreq without another StartAC. It makes z
    // zero, where 1/z has no value, so the frequency fails with a message.
    doc.zparam = "0*s";
    EXPECT_FALSE(calc.CalcFreq(100, v1->first_extra));
    EXPECT_EQ(calc.GetError(), "F1 : z = 0\n");
}

TEST_F(TransferRun, FunctionIsItsZeroFrequencyGainInTransientAndHInTheAC) {
    doc.step = 1e-3;
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 0.5);
    CElemAC* f = Block("F_S", MODEL_FUNCTION, 1, 2);
    // At s = 0 the gain is 4/2 = 2, so the 0.5 V input gives a steady 1 V in the transient.
    f->m_func = "4/(2+s)";
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3e-3)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); ++i)
        EXPECT_DOUBLE_EQ(p->V(i), 1.0);
    ASSERT_TRUE(calc.sim_stop());
    ASSERT_TRUE(StartAC()) << calc.GetError();
    // Uses the solver's shortened pi on purpose: the full value would shift H by about 1.8e-12,
    // more than the tolerance below.
    const double w = 2 * 3.14159265358 * 1.0;
    const std::complex<double> h = ACValue(1.0, v1->first_extra, 2);
    const std::complex<double> want = 4.0 / std::complex<double>(2, w);
    EXPECT_NEAR(h.real(), want.real(), 1e-12);
    EXPECT_NEAR(h.imag(), want.imag(), 1e-12);
}

TEST_F(TransferRun, AFailingFunctionStopsTheTransientWithTheEvaluatorsText) {
    doc.step = 1e-3;
    Add<CTestV>("V1", 0, 1, 0.5);
    CElemAC* f = Block("F_S", MODEL_FUNCTION, 1, 2);
    f->m_func = "1/(1+nosuchname*s)";
    ASSERT_FALSE(calc.sim_start() && RunTo(doc.step));
    EXPECT_EQ(calc.GetError().find("F1 : "), 0u) << calc.GetError();
    // The prefix is five characters long, so this requires an actual message after it.
    EXPECT_GT(calc.GetError().size(), 6u);
}

// A block from net 1 (1 V) to net 2 drives a diode (drop 0.5 V, cathode on net 3) into 1k to
// 2 V: the diode conducts only when the block's output is above 2.5 V.
struct SOperatingPointCase {
    const char* code;
    std::int32_t model;
    double b0, a1;          // b1 = 0, a0 = 1
    double transient_out;   // the output at the transient start
    std::complex<double> h; // the gain at 1 kHz
};

// Joins the circuit helpers with the case table, so each case runs in a fresh fixture.
class OperatingPointRun : public TransferRun,
                          public testing::WithParamInterface<SOperatingPointCase> {};

TEST_P(OperatingPointRun, TheACOperatingPointTakesTheBlockAsAUnityGain) {
    const SOperatingPointCase& c = GetParam();
    doc.zparam = "exp(s*1m)";
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 1.0);
    CElemAC* f = Block(c.code, c.model, 1, 2);
    f->m_b[0].SetVal(c.b0);
    f->m_a[1].SetVal(c.a1);
    CElemD* d = AddElem<CElemD>("D_D", "D1", {3, 2});
    d->m_vd.SetVal(0.5);
    AddR("R1", 3, 4, 1e3);
    Add<CTestV>("V2", 0, 4, 2.0);
    CTestProbe* out = Add<CTestProbe>("M1", 2);
    CTestProbe* cathode = Add<CTestProbe>("M2", 3);
    ASSERT_TRUE(OperatingPoint(out)) << calc.GetError();
    // First the transient start. F_S puts out 3 V, so the diode conducts and the cathode is at 3 -
    // 0.5 = 2.5 V. F_Z puts out 1 V, the diode blocks and R1 holds the cathode at 2 V.
    EXPECT_DOUBLE_EQ(out->V(0), c.transient_out);
    EXPECT_DOUBLE_EQ(cathode->V(0), std::max(2.0, c.transient_out - 0.5));
    ASSERT_TRUE(calc.sim_stop());
    ASSERT_TRUE(StartAC()) << calc.GetError();
    // For the AC operating point the block passes its 1 V input on unchanged, whatever b0 is. That
    // is below 2.5 V, so the diode is off even in the F_S case, where it conducted before.
    EXPECT_EQ(calc.x[2], 1.0);
    EXPECT_EQ(calc.x[3], 2.0); // the diode is off
    EXPECT_EQ(d->state, 0);
    const std::complex<double> h = ACValue(1e3, v1->first_extra, 2);
    EXPECT_NEAR(h.real(), c.h.real(), 1e-12);
    EXPECT_NEAR(h.imag(), c.h.imag(), 1e-12);
    // The blocking diode passes no signal, and R1 leads to a fixed source, so net 3 has exactly
    // zero response while net 2 shows the full gain.
    EXPECT_EQ(ACValue(1e3, v1->first_extra, 3), 0.0);
}

// s at 1 kHz, with the solver's pi.
const std::complex<double> kS1k(0.0, 2 * 3.14159265358 * 1e3);

// F_S: 3 / (1 + s 1m), 3 at zero frequency in a transient run. F_Z: 3 for every z, a unity
// gain in a transient run.
INSTANTIATE_TEST_SUITE_P(Blocks, OperatingPointRun,
                         testing::Values(SOperatingPointCase{"F_S", MODEL_POLY1, 3.0, 1e-3, 3.0,
                                                             3.0 / (1.0 + kS1k * 1e-3)},
                                         SOperatingPointCase{"F_Z", MODEL_POLY1, 3.0, 0.0, 1.0,
                                                             3.0}),
                         [](const testing::TestParamInfo<SOperatingPointCase>& info) {
                             // The code serves as the test name. GoogleTest needs unique names, so
                             // a second case with the same code would need a different naming
                             // scheme.
                             return std::string(info.param.code);
                         });

// A derivative block beside a net of its own: 1 mA into 1k holds net 1 at 1 V, which the block
// must not touch in the AC operating point.
TEST_F(TransferRun, TheACOperatingPointOfADerivativeBlockLeavesTheOtherNetsAlone) {
    for (const std::int32_t model : {MODEL_POLY1, MODEL_ROOTS}) {
        SCOPED_TRACE(model);
        // Both passes share one document, so the circuit of the previous pass is removed first.
        doc.cmps->list.clear();
        Add<CTestI>("I1", 0, 1, 1e-3);
        AddR("R1", 1, 0, 1e3);
        CTestV* v2 = Add<CTestV>("V2", 0, 2, 1.0);
        CElemAC* f = Block("F_S", model, 2, 3);
        // The settings for both models are filled in together, and each describes the same low
        // pass. The selected model reads its own, so the expected values hold for both passes.
        f->m_a[1].SetVal(1e-3);
        f->m_k.SetVal(1000);
        f->m_roots = "0, 1, -1000, 0";
        AddR("R3", 3, 0, 1e3);
        ASSERT_TRUE(StartAC()) << calc.GetError();
        EXPECT_DOUBLE_EQ(calc.x[1], 1.0);
        EXPECT_DOUBLE_EQ(calc.x[3], 1.0);
        const double fc = 1 / (2 * kPi * 1e-3);
        EXPECT_NEAR(std::abs(ACValue(fc, v2->first_extra, 3)), 1 / std::sqrt(2.0), 1e-9);
        // Ends the sweep before the next pass clears the components it was working on.
        kx9::freq::EndSweep(doc);
    }
}

TEST_F(TransferRun, APoleAtTheAnalysisFrequencyIsReported) {
    // The integrator 1/s at 0 Hz.
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 0.0);
    CElemAC* f = Block("F_S", MODEL_POLY1, 1, 2);
    f->m_a[0].SetVal(0);
    f->m_a[1].SetVal(1);
    // Starting succeeds although the denominator is zero at s = 0, because the operating point
    // does not evaluate H there.
    ASSERT_TRUE(StartAC()) << calc.GetError();
    const std::complex<double> h = ACValue(10, v1->first_extra, 2);
    EXPECT_NEAR(std::abs(h), 1 / (2 * 3.14159265358 * 10), 1e-12);
    // At 0 Hz the denominator is 0 + 1 * 0 = 0. CalcFreq must return false with a message instead
    // of an infinite gain; at 10 Hz the same circuit solves normally.
    EXPECT_FALSE(calc.CalcFreq(0, v1->first_extra));
    EXPECT_EQ(calc.GetError(), "F1 : zero denominator\n");
}

} // namespace

} // namespace elem_ac_test
