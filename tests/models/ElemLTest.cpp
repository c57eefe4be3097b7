/*
 * Exercises the inductor component one operation at a time: its registry rows, parameter tables,
 * custom symbol, parameter checks, matrix stamps, saved state and document attributes. The matrix
 * tests follow one path: allocate the matrix, reserve the extra rows that hold the coil currents,
 * choose the integration mode, stamp, solve, then ask the component to check or store its current.
 * A stored current of NaN means unknown, and much of the static behaviour hangs on that. Custom
 * inductors are built from a symbol whose pin rows fix the number of coils, and with it the
 * generated parameter table. The last tests send whole documents through a file and compare what
 * comes back.
 */
#include "models/ElemL.h"

#include "ElemTestSupport.h"
#include "document/CustomElemType.h"
#include "solver/StaticSolve.h"
#include "support/TempFolder.h"
#include "support/XmlText.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace elem_l_test {

namespace {

using kx9test::ElemCalc;
using kx9test::MakeElem;
using kx9test::SetNodes;
using kx9test::StaticSolve;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Walks the table up to the row whose kind is 0, which ends it, so a table without that row would
// be overrun. A null table gives an empty list.
std::vector<std::string> Names(CParam* table) {
    std::vector<std::string> names;
    for (CParam* row = table; row && row->kind != 0; ++row)
        names.emplace_back(row->name);
    return names;
}

// A custom coupled inductor with its symbol laid out: rows 0 .. 2 coils - 1 on the left.
std::unique_ptr<CElemL> MakeCustom(int coils, const char* name = "L1") {
    auto l = MakeElem<CElemL>("L_CUSTOM", name);
    l->CreateCustom();
    l->custom->h = 2 * coils;
    // Two rows make a coil, so the low 2 * coils bits are set: three coils give (1 << 6) - 1 =
    // 0x3f. Sixteen coils fill the 32-bit word, and a shift by 32 would be undefined, hence the
    // separate branch. As this fills just the first mask word, sixteen is the largest count the
    // helper can lay out.
    l->custom->left[0] = coils >= 16 ? 0xffffffffu : (1u << (2 * coils)) - 1;
    l->custom->right[0] = 0;
    l->UpdateCustom();
    return l;
}

// Comparing addresses rather than contents ties the index in m_elemtype to the code, and other
// tests here rely on that: row 4 is L_CUSTOM and row 5 the 45 degree variant. L_CUSTOM has no pins
// and no extra rows in the table because both depend on its symbol.
TEST(ElemL, TypesStandInTheRegistry) {
    const char* codes[] = {"L_L", "L_VCL", "L_CCL", "L_CL", "L_CUSTOM", "_L_L45"};
    const std::int32_t ids[] = {35, 38, 39, 36, 37, 40};
    const std::int32_t extras[] = {1, 1, 2, 2, 0, 1};
    const std::int32_t helps[] = {10330, 10340, 10350, 10360, 10370, 10330};
    for (int i = 0; i < 6; ++i) {
        const SElemType* row = ElemSet.GetElemType(codes[i]);
        ASSERT_EQ(row, &CElemL::m_elemtype[i]) << codes[i];
        EXPECT_EQ(row->type_id, ids[i]);
        EXPECT_EQ(row->models[0].extra, extras[i]);
        EXPECT_EQ(row->help_id, helps[i]);
    }
    EXPECT_EQ(CElemL::m_elemtype[4].pins, 0);
    EXPECT_EQ(CElemL::m_elemtype[3].label_points[2].name, (TPoint{32, 16}));
    EXPECT_EQ(CElemL::m_models_custom[1].id, MODEL_SUBCIR);
}

// The initial currents start empty and m_i starts as NaN, which is different from 0: an empty IC
// leaves the current for the static solution to find, while 0 would hold the coil at no current.
TEST(ElemL, ConstructorDefaults) {
    auto l = MakeElem<CElemL>("L_L", "L1");
    EXPECT_EQ(l->m_l.value, 1e-6);
    EXPECT_EQ(l->m_l2.value, 1e-6);
    EXPECT_EQ(l->m_k12.value, 1.0);
    EXPECT_TRUE(l->m_ic.IsEmpty());
    EXPECT_TRUE(l->m_ic2.IsEmpty());
    EXPECT_TRUE(std::isnan(l->m_i));
    EXPECT_EQ(l->pwl.m_arg_label, "A");
    EXPECT_EQ(l->pwl.m_slope_label, "L, H");
    EXPECT_EQ(l->pwl.m_table_title, "L(I)");
    EXPECT_EQ(l->pwl.m_function_title, "H(I)");
    auto vcl = MakeElem<CElemL>("L_VCL", "L2");
    EXPECT_EQ(vcl->pwl.m_arg_label, "V");
    EXPECT_EQ(vcl->pwl.m_table_title, "L(V)");
    EXPECT_EQ(vcl->pwl.m_function_title, "");
    EXPECT_EQ(MakeElem<CElemL>("L_CUSTOM", "L3")->m_coils, 0);
}

// The rows live in static tables, yet their Formula() pointers lead into one object. GetParams
// therefore has to bind them on the call, and a later call for another inductor of the same kind
// redirects the same rows. Use the returned table before asking another object for its own.
TEST(ElemL, GetParamsBindsEveryTable) {
    auto l = MakeElem<CElemL>("L_L", "L1");
    CParam* params = l->GetParams();
    ASSERT_EQ(params, CElemL::m_param_L);
    EXPECT_EQ(params[0].Formula(), &l->m_l);
    EXPECT_EQ(params[1].Formula(), &l->m_ic);
    l->model = MODEL_PWL;
    params = l->GetParams();
    ASSERT_EQ(params, CElemL::m_param_pwl);
    EXPECT_EQ(PWLOf(params[0]), &l->pwl);
    EXPECT_EQ(params[1].Formula(), &l->m_ic);

    auto pair = MakeElem<CElemL>("L_CL", "L2");
    params = pair->GetParams();
    ASSERT_EQ(Names(params), (std::vector<std::string>{"L1", "L2", "K12", "IC1", "IC2"}));
    EXPECT_EQ(params[0].Formula(), &pair->m_l);
    EXPECT_EQ(params[1].Formula(), &pair->m_l2);
    EXPECT_EQ(params[2].Formula(), &pair->m_k12);
    EXPECT_EQ(params[3].Formula(), &pair->m_ic);
    EXPECT_EQ(params[4].Formula(), &pair->m_ic2);
    EXPECT_EQ(std::string(params[2].unit), "");
}

// Rows come in three blocks: inductances, couplings by pairs, initial currents. Twelve coils give
// 12 + 12 * 11 / 2 + 12 = 90 rows. Their coupling names carry an underscore, since K112 could mean
// coils 1 and 12 or 11 and 2. Coupling() counts coils from 0, so K23 is Coupling(1, 2).
TEST(ElemL, GeneratedNamesForThreeAndTwelveCoils) {
    auto three = MakeCustom(3);
    ASSERT_EQ(three->m_coils, 3);
    CParam* params = three->GetParams();
    EXPECT_EQ(Names(params), (std::vector<std::string>{"L1", "L2", "L3", "K12", "K13", "K23", "IC1",
                                                       "IC2", "IC3"}));
    EXPECT_EQ(std::string(params[0].unit), "H");
    EXPECT_EQ(std::string(params[3].unit), "");
    EXPECT_EQ(std::string(params[8].unit), "A");
    EXPECT_EQ(params[1].Formula()->value, 1e-6);
    EXPECT_EQ(params[5].Formula(), &three->Coupling(1, 2));
    EXPECT_EQ(params[5].Formula()->value, 1.0);
    EXPECT_TRUE(params[6].Formula()->IsEmpty());

    auto twelve = MakeCustom(12);
    ASSERT_EQ(twelve->m_coils, 12);
    const std::vector<std::string> names = Names(twelve->GetParams());
    ASSERT_EQ(names.size(), 12u + 66u + 12u);
    EXPECT_EQ(names[11], "L12");
    EXPECT_EQ(names[12], "K1_2");
    // Coil 1 has eleven partners, 2 to 12, so its pairs take offsets 0 to 10 of the coupling block
    // and K2_3 follows at offset 11.
    EXPECT_EQ(names[12 + 10], "K1_12");
    EXPECT_EQ(names[12 + 11], "K2_3");
    EXPECT_EQ(names[12 + 65], "K11_12");
    EXPECT_EQ(names[12 + 66], "IC1");
    EXPECT_EQ(names.back(), "IC12");
    EXPECT_EQ(twelve->GetParams()[12 + 65].Formula(), &twelve->Coupling(10, 11));
}

// UpdateCustom runs after every change of the symbol, so it must not discard entered values while
// the coil count stays the same. When the count changes, the table is generated anew with the
// default coupling of 1. The mask 0xf has four pin rows, hence two coils.
TEST(ElemL, SymbolEditKeepsValuesUnlessTheCoilCountChanges) {
    auto l = MakeCustom(3);
    l->Coupling(0, 2).SetVal(0.25);
    l->custom->w = 3; // a wider symbol, still three coils
    l->UpdateCustom();
    EXPECT_EQ(l->Coupling(0, 2).value, 0.25);
    l->custom->left[0] = 0xf; // two coils
    l->UpdateCustom();
    ASSERT_EQ(l->m_coils, 2);
    EXPECT_EQ(Names(l->GetParams()), (std::vector<std::string>{"L1", "L2", "K12", "IC1", "IC2"}));
    EXPECT_EQ(l->Coupling(0, 1).value, 1.0);
}

TEST(ElemL, CustomSymbolPairsItsPinsAndDrawsItsCoils) {
    // The new symbol: two coils, one on each side, each a grid unit high.
    auto l = MakeElem<CElemL>("L_CUSTOM", "L1");
    // CreateCustom alone supplies the starting symbol; the dot set below takes effect through
    // UpdateCustom, which pairs the pins and builds the picture.
    l->CreateCustom();
    ASSERT_NE(l->custom, nullptr);
    EXPECT_EQ(l->custom->w, 1);
    EXPECT_EQ(l->custom->h, 2);
    l->custom->right_dots[0] = 1; // the dot at the upper right pin
    l->UpdateCustom();
    ASSERT_EQ(l->m_coils, 2);
    ASSERT_EQ(l->node_count, 4);
    const auto& pins = l->custom->pins;
    // Pin 2k is the lower end of coil k.
    EXPECT_EQ(pins[0].position, (TPoint{0, 1}));
    EXPECT_EQ(pins[1].position, (TPoint{0, 0}));
    EXPECT_EQ(pins[2].position, (TPoint{2, 1}));
    EXPECT_EQ(pins[3].position, (TPoint{2, 0}));
    // The current enters the lower end, or the upper one of a dotted coil.
    SetNodes(*l, {1, 2, 3, 4});
    // CoilEnds returns nets, not pin indexes. With nets 1 to 4 on pins 0 to 3, the undotted coil 0
    // gives its pins in order, 1 and 2, while the dotted coil 1 gives them swapped, 4 and 3.
    int end0 = 0;
    int end1 = 0;
    elem::CoilEnds(*l, 0, end0, end1);
    EXPECT_EQ(end0, 1);
    EXPECT_EQ(end1, 2);
    elem::CoilEnds(*l, 1, end0, end1);
    EXPECT_EQ(end0, 4);
    EXPECT_EQ(end1, 3);

    const SPicture* p = l->type->picture;
    ASSERT_NE(p, nullptr);
    // Picture coordinates run 32 to a grid unit: the pin at column 2, row 1 is drawn at x = 64, y
    // = 32.
    std::vector<SPicture> expected = {'b', 31, -4, 33, 36};
    // Coil 1 on the left: two turns per grid unit, the dot under its lower end, its number.
    expected.insert(expected.end(), {'m', 0, 0, 'l', 10, 0});
    // One turn takes 16 units of height, so two fit the coil: y = 10 draws from 2 to 16 and y = 26
    // from 18 to 32, ending level with the lower pin.
    for (int j = 0; j < 2; ++j) {
        const int y = 10 + 16 * j;
        expected.insert(expected.end(), {'l', 18, y - 8, 'l', 22, y - 4, 'l', 22, y, 'l', 18, y + 4,
                                         'l', 10, y + 6});
    }
    expected.insert(expected.end(), {'l', 0, 32, 'e', 17, 38, 2, 't', 2, 16, 8, 0, '1', 0});
    // Coil 2 on the right, drawn towards the body, with its dot over its upper end.
    expected.insert(expected.end(), {'m', 64, 0, 'l', 54, 0});
    // The right-hand coil mirrors the left one about x = 32, so each x here is 64 minus its
    // counterpart: 18 becomes 46, 22 becomes 42 and 10 becomes 54.
    for (int j = 0; j < 2; ++j) {
        const int y = 10 + 16 * j;
        expected.insert(expected.end(), {'l', 46, y - 8, 'l', 42, y - 4, 'l', 42, y, 'l', 46, y + 4,
                                         'l', 54, y + 6});
    }
    expected.insert(expected.end(), {'l', 64, 32, 'e', 47, -6, 2, 't', 62, 16, 8, 0, '2', 0, 0});
    // The expected stream ends with two zeros, one closing the text and one closing the picture,
    // so the comparison also proves that nothing is drawn after coil 2.
    EXPECT_EQ(std::vector<SPicture>(p, p + expected.size()), expected);

    // The numbers stay whole from the tenth coil on. Each coil of MakeCustom is one grid unit
    // high: 49 values and its digits; the stream ends with the number of the twelfth coil.
    auto twelve = MakeCustom(12);
    const SPicture* q = twelve->type->picture;
    ASSERT_NE(q, nullptr);
    // Five values of header, then 49 for each coil: 6 for the lead, 30 for two turns, 3 for the
    // line to the lower pin, 4 for the dot and 6 for the label without its digits. The numbers 1
    // to 9 add 9 digits, 10 to 12 add 6, and the closing zero makes 609.
    const std::size_t length = 5 + 12 * 49 + (9 + 3 * 2) + 1;
    // Coil 12 starts at row 22, so its label stands half a grid unit lower, at y = 32 * 22 + 16 =
    // 720.
    const std::vector<SPicture> last = {'t', 2, 32 * 22 + 16, 8, 0, '1', '2', 0, 0};
    EXPECT_EQ(std::vector<SPicture>(q + length - last.size(), q + length), last);
}

// One parameter is spoiled per case. A null message means that the value must be accepted without
// any error text.
struct SMessageCase {
    const char* code;
    const char* param; // the parameter's name in the component's table
    double value;
    bool invalid;
    const char* message;
};

class ParamMessages : public ElemCalc, public testing::WithParamInterface<SMessageCase> {};

// The parameter is found by the name in the component's own table, so the case also fails if that
// name disappears. A custom inductor gets three coils here, enough for the names up to L3 and K23.
// The expected text is the component's name, the message and a line end.
TEST_P(ParamMessages, ReportsTheOneFault) {
    const SMessageCase& c = GetParam();
    auto l =
        std::string(c.code) == "L_CUSTOM" ? MakeCustom(3, "L1") : MakeElem<CElemL>(c.code, "L1");
    CFormula* f = nullptr;
    for (CParam* row = l->GetParams(); row && row->kind != 0; ++row)
        if (std::string(row->name) == c.param) f = row->Formula();
    ASSERT_NE(f, nullptr) << c.param;
    f->SetVal(c.value);
    f->invalid = c.invalid;
    EXPECT_EQ(l->CheckParams(&calc), c.message == nullptr);
    EXPECT_EQ(calc.GetError(), c.message ? std::string("L1 : ") + c.message + "\n" : "");
}

// A single inductance may be infinite, since it then just holds its current, but coupled ones must
// be finite because the mutual term K * sqrt(L1 * L2) is formed from them. The limits of K are
// inclusive: -1 and 1 pass. The fixed pair reports its coupling as K, the custom one by its full
// name such as K13.
INSTANTIATE_TEST_SUITE_P(
    ElemL, ParamMessages,
    testing::Values(SMessageCase{"L_L", "L", 1, true, "L : formula error"},
                    SMessageCase{"L_L", "L", kInf, false, nullptr},
                    SMessageCase{"L_L", "L", -1e-3, false, nullptr},
                    SMessageCase{"_L_L45", "L", 1, true, "L : formula error"},
                    SMessageCase{"L_CL", "L1", 1, true, "L1 : formula error"},
                    SMessageCase{"L_CL", "L1", kInf, false, "L1 : infinite"},
                    SMessageCase{"L_CL", "L2", 1, true, "L2 : formula error"},
                    SMessageCase{"L_CL", "L2", -kInf, false, "L2 : infinite"},
                    SMessageCase{"L_CL", "K12", 1, true, "K : formula error"},
                    SMessageCase{"L_CL", "K12", -1.5, false, "K < -1"},
                    SMessageCase{"L_CL", "K12", 1.5, false, "K > 1"},
                    SMessageCase{"L_CL", "K12", -1, false, nullptr},
                    SMessageCase{"L_CUSTOM", "L2", 1, true, "L2 : formula error"},
                    SMessageCase{"L_CUSTOM", "L3", kInf, false, "L3 : infinite"},
                    SMessageCase{"L_CUSTOM", "K12", 1, true, "K12 : formula error"},
                    SMessageCase{"L_CUSTOM", "K13", -2, false, "K13 < -1"},
                    SMessageCase{"L_CUSTOM", "K23", 1.01, false, "K23 > 1"},
                    SMessageCase{"L_CUSTOM", "K23", 1, false, nullptr}));

// These models take their inductance from the table in pwl, so a faulty m_l that they do not use
// must not stop the run.
TEST_F(ElemCalc, ControlledAndTableModelsAreNotCheckedHere) {
    auto l = MakeElem<CElemL>("L_L", "L1");
    l->model = MODEL_PWL;
    l->m_l.invalid = true;
    EXPECT_TRUE(l->CheckParams(&calc));
    auto ccl = MakeElem<CElemL>("L_CCL", "L2");
    ccl->m_l.invalid = true;
    EXPECT_TRUE(ccl->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "");
}

// CALC_INIT copies the ICs into the running currents for a component that has not run yet. Once
// run_model is MODEL_L it leaves the current alone: 0.5 A stays although the IC still says 2 A, so
// a resumed run does not jump back to its start.
TEST_F(ElemCalc, InitTakesTheInitialCurrentsOnlyAfterAReset) {
    auto pair = MakeElem<CElemL>("L_CL", "L1");
    pair->m_ic.SetVal(2.0);
    pair->m_ic2.SetVal(-1.0);
    ASSERT_TRUE(pair->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(pair->m_i, 2.0);
    EXPECT_EQ(pair->m_i2, -1.0);
    pair->m_i = 0.5;
    pair->run_model = MODEL_L;
    ASSERT_TRUE(pair->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(pair->m_i, 0.5);
    auto custom = MakeCustom(3);
    // Row 7 follows three inductances, three couplings and IC1. IC1 itself stays empty, which is
    // why coil 0 starts as NaN while coil 1 starts at 4 A.
    custom->GetParams()[7].Formula()->SetVal(4.0); // IC2
    ASSERT_TRUE(custom->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_TRUE(std::isnan(custom->m_coil_i[0]));
    EXPECT_EQ(custom->m_coil_i[1], 4.0);
}

// L1 from net 1 (pin 0) to ground (pin 1), 1 k from net 1 to ground.
class StaticInductor : public ElemCalc {
protected:
    // Nets 0 and 1 take the first two rows, the coil's current row 2 and the source's current row
    // 3. Integration 0 selects the static stamps, which depend on m_i: a number is held, NaN makes
    // the coil a short. An ASSERT that fails in here leaves this helper, not the calling test.
    void Solve(double i_or_nan) {
        ASSERT_TRUE(calc.AllocMatr(4, 4));
        l->m_i = i_or_nan;
        SetNodes(*l, {1, 0});
        ASSERT_EQ(l->CreateExtraNodes(&calc, 2), 1);
        calc.integration = 0;
        ASSERT_TRUE(l->CalcFunc(&calc, CALC_STAMP, 0));
        calc.SetR(1, 0, 1000.0);
        calc.SetI(0, 1, 3, 1e-3); // 1 mA into net 1
        StaticSolve(calc);
    }
    std::unique_ptr<CElemL> l = MakeElem<CElemL>("L_L", "L1");
};

TEST_F(StaticInductor, KnownCurrentIsHeld) {
    // 3 mA from ground through the coil into net 1 (pin 1 to pin 0), 1 mA from the source:
    // 4 mA leave through the resistor.
    Solve(3e-3);
    // The extra unknown is positive from pin 1 to pin 0, hence +3 mA, and 4 mA through 1 k puts
    // net 1 at 4 V.
    EXPECT_DOUBLE_EQ(calc.x[2], 3e-3);
    EXPECT_DOUBLE_EQ(calc.x[1], 4.0);
    EXPECT_TRUE(l->CalcFunc(&calc, CALC_CHECK_IC, 0));
}

TEST_F(StaticInductor, UnknownCurrentIsAShort) {
    Solve(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(calc.x[1], 0.0);
    // The source's 1 mA returns through the coil from pin 0 to pin 1.
    EXPECT_DOUBLE_EQ(calc.x[2], -1e-3);
    // The short has a solution, so the check accepts it and changes nothing. CALC_GET_STATE then
    // takes the solved -1 mA as the current to start from.
    EXPECT_TRUE(l->CalcFunc(&calc, CALC_CHECK_IC, 0));
    l->CalcFunc(&calc, CALC_GET_STATE, 0);
    EXPECT_DOUBLE_EQ(l->m_i, -1e-3);
    // Without inductance it is a short that keeps no current.
    l->m_l.SetVal(0.0);
    l->CalcFunc(&calc, CALC_GET_STATE, 0);
    EXPECT_TRUE(std::isnan(l->m_i));
}

// When the check meets a coil current that the equations cannot settle, it replaces the unknown by
// 0 A, reports the change and returns false. That false tells the caller that the solution no
// longer fits the component, so the circuit has to be stamped and solved again, as the second
// stamp() does.
TEST_F(ElemCalc, InductorAcrossAVoltageSourceGetsTheICAdded) {
    // A 1 V source across the coil without a current: the coil, a short, cannot hold the
    // source's voltage, and the elimination flags the coil's current row.
    auto l = MakeElem<CElemL>("L_L", "L1");
    SetNodes(*l, {0, 1});
    // Both rounds need the whole sequence: AllocMatr gives a cleared matrix, without which the
    // second stamp would add to the first. The ASSERTs in the lambda end just the lambda.
    auto stamp = [&] {
        ASSERT_TRUE(calc.AllocMatr(4, 4));
        l->CreateExtraNodes(&calc, 2);
        ASSERT_TRUE(l->CalcFunc(&calc, CALC_STAMP, 0));
        calc.SetV(0, 1, 3, 1.0);
        StaticSolve(calc);
    };
    stamp();
    ASSERT_NE(calc.singular[2], 0);
    EXPECT_FALSE(l->CalcFunc(&calc, CALC_CHECK_IC, 0));
    EXPECT_EQ(l->m_i, 0.0);
    EXPECT_EQ(calc.GetError(), "L1 : IC added");
    // Holding 0 A the coil leaves the source alone.
    stamp();
    EXPECT_EQ(calc.singular[2], 0);
    EXPECT_DOUBLE_EQ(calc.x[1], 1.0);
    EXPECT_TRUE(l->CalcFunc(&calc, CALC_CHECK_IC, 0));
}

// The opposite repair to adding an IC. The coil's row fixes the current at 1 A while net 1 has no
// other branch to carry it, so the elimination flags the net's row. The check drops the current
// back to NaN, making the coil a short at the next stamp, and returns false to ask for that new
// solution.
TEST_F(ElemCalc, InitialCurrentIntoAnOpenNodeIsRemoved) {
    // Only the coil reaches net 1: its 1 A has nowhere to go.
    auto l = MakeElem<CElemL>("L_L", "L1");
    SetNodes(*l, {1, 0});
    l->m_i = 1.0;
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    l->CreateExtraNodes(&calc, 2);
    ASSERT_TRUE(l->CalcFunc(&calc, CALC_STAMP, 0));
    StaticSolve(calc);
    ASSERT_NE(calc.singular[1], 0);
    EXPECT_FALSE(l->CalcFunc(&calc, CALC_CHECK_IC, 0));
    EXPECT_TRUE(std::isnan(l->m_i));
    EXPECT_EQ(calc.GetError(), "L1 : IC removed");
}

// The coil's row reads v(pin 1) - v(pin 0) - L di/dt = 0, so the voltages go into b_matrix and -L
// into c_matrix. Its column carries the current out of the net of pin 1 and into that of pin 0.
TEST_F(ElemCalc, DynamicStampsOfTheInductor) {
    auto l = MakeElem<CElemL>("L_L", "L1");
    l->m_l.SetVal(2e-3);
    SetNodes(*l, {1, 2});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    l->CreateExtraNodes(&calc, 3);
    calc.integration = 1;
    calc.transient = true;
    ASSERT_TRUE(l->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.c_matrix[3][3], -2e-3);
    EXPECT_EQ(calc.b_matrix[3][1], -1.0);
    EXPECT_EQ(calc.b_matrix[3][2], 1.0);
    EXPECT_EQ(calc.b_matrix[1][3], 1.0);
    EXPECT_EQ(calc.b_matrix[2][3], -1.0);

    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.transient = false;
    // Outside a transient the inductance is multiplied by omega: 500 * 2 mH gives -1.
    calc.omega = 500.0;
    ASSERT_TRUE(l->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_DOUBLE_EQ(calc.c_matrix[3][3], -1.0);

    // An infinite inductance holds its current.
    l->m_l.SetVal(kInf);
    // The row becomes x + u = 0 with u = -m_i, so the solution is the stored 0.25 A whatever the
    // voltage, and no inductance may remain in c_matrix.
    l->m_i = 0.25;
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    ASSERT_TRUE(l->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.c_matrix[3][3], 0.0);
    EXPECT_EQ(calc.b_matrix[3][3], 1.0);
    EXPECT_EQ(calc.u[3], -0.25);

    // Nothing in the second pass.
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    // The infinite inductance and its current are still set, so a stamp in this pass would show as
    // 1 in b_matrix[3][3].
    calc.stamp_pass = 1;
    ASSERT_TRUE(l->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.b_matrix[3][3], 0.0);
}

// The mutual inductance is 0.5 * sqrt(1m * 4m) = 1m. Times omega = 1000 the matrix holds -1 and -4
// on the diagonal and -1 in both cross terms, which must be equal for the coupling to work the
// same in both directions.
TEST_F(ElemCalc, CoupledPairStampsItsMutualInductance) {
    // L1 = 1m, L2 = 4m, K = 0.5: M = 1m.
    auto pair = MakeElem<CElemL>("L_CL", "L1");
    pair->m_l.SetVal(1e-3);
    pair->m_l2.SetVal(4e-3);
    pair->m_k12.SetVal(0.5);
    SetNodes(*pair, {1, 0, 2, 0});
    ASSERT_TRUE(calc.AllocMatr(5, 5));
    ASSERT_EQ(pair->CreateExtraNodes(&calc, 3), 2);
    calc.integration = 1;
    calc.transient = false;
    calc.omega = 1000.0;
    ASSERT_TRUE(pair->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_DOUBLE_EQ(calc.c_matrix[3][3], -1.0);
    EXPECT_DOUBLE_EQ(calc.c_matrix[3][4], -1.0);
    EXPECT_DOUBLE_EQ(calc.c_matrix[4][3], -1.0);
    EXPECT_DOUBLE_EQ(calc.c_matrix[4][4], -4.0);
    EXPECT_EQ(calc.b_matrix[4][2], -1.0);
    EXPECT_EQ(calc.b_matrix[2][4], 1.0);

    // Static, coil 1 holding 2 A, coil 2 unknown: L1 x = L1 i and a short.
    ASSERT_TRUE(calc.AllocMatr(5, 5));
    calc.integration = 0;
    // A known current of 2 A gives the row 1e-3 * x - 2e-3 = 0. The voltage of net 1 drops out of
    // that row, but the current still enters the net's own balance. Coil 2 has NaN, so its row
    // forces its voltage to 0 instead.
    pair->m_i = 2.0;
    ASSERT_TRUE(pair->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.b_matrix[3][3], 1e-3);
    EXPECT_EQ(calc.u[3], -2e-3);
    EXPECT_EQ(calc.b_matrix[1][3], 1.0);
    EXPECT_EQ(calc.b_matrix[3][1], 0.0);
    EXPECT_EQ(calc.b_matrix[4][2], -1.0);
    EXPECT_EQ(calc.u[4], 0.0);
}

// CheckZone works in two steps: with false it reports that the control has left the zone but keeps
// the state, with true it also takes the new zone. Taking it rescales the current so that L * i is
// unchanged, 1u * 1 A = 2u * 0.5 A. The current jumps, so the solver is asked to reinitialise.
TEST_F(ElemCalc, ControlledInductorKeepsItsFlux) {
    // 1u below 1 A of control, 2u above: a move at 1 A through the coil continues at 0.5 A.
    auto l = MakeElem<CElemL>("L_CCL", "L1");
    l->pwl.m_text = "1u, 1, 2u";
    ASSERT_TRUE(l->pwl.InitPWL(&calc));
    SetNodes(*l, {0, 1, 0, 2});
    ASSERT_TRUE(calc.AllocMatr(5, 5));
    ASSERT_EQ(l->CreateExtraNodes(&calc, 3), 2);
    calc.x[3] = 1.0; // the coil's current
    calc.x[4] = 1.5; // the sensed current
    bool changed = false;
    ASSERT_TRUE(l->CheckZone(&calc, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(l->state, 0);
    ASSERT_TRUE(l->CheckZone(&calc, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(l->state, 1);
    EXPECT_DOUBLE_EQ(l->m_i, 0.5);
    EXPECT_TRUE(calc.reinit_request);

    // The plain inductor's zone follows its own current.
    auto plain = MakeElem<CElemL>("L_L", "L2");
    plain->model = MODEL_PWL;
    plain->pwl.m_text = "1u, 2, 3u";
    ASSERT_TRUE(plain->pwl.InitPWL(&calc));
    SetNodes(*plain, {1, 2});
    plain->CreateExtraNodes(&calc, 3);
    // The table names a single positive breakpoint, 2, yet -3 A lands in zone -1: zones are
    // counted downwards for negative arguments.
    calc.x[3] = -3.0;
    ASSERT_TRUE(plain->CheckZone(&calc, true, changed));
    EXPECT_EQ(plain->state, -1);
}

// The sense branch, between nets 2 and 3 with its current in row 5, is a plain short whose
// equation v(3) - v(2) = 0 holds in static and dynamic stamps alike. Leaving it out of either
// would leave that row empty and the sensed current undetermined.
TEST_F(ElemCalc, SenseShortOfTheCurrentControlledInductorInEveryMode) {
    auto l = MakeElem<CElemL>("L_CCL", "L1");
    SetNodes(*l, {1, 0, 2, 3});
    for (int integration : {0, 1}) {
        ASSERT_TRUE(calc.AllocMatr(6, 6));
        l->CreateExtraNodes(&calc, 4);
        calc.integration = integration;
        ASSERT_TRUE(l->CalcFunc(&calc, CALC_STAMP, 0));
        EXPECT_EQ(calc.b_matrix[5][2], -1.0);
        EXPECT_EQ(calc.b_matrix[5][3], 1.0);
        EXPECT_EQ(calc.b_matrix[2][5], 1.0);
    }
}

// SaveIC(false) lists the attribute names alone; SaveIC(true) adds the running currents and stores
// them in the IC parameters. The fixed pair lists its first one as IC, although its parameter
// table calls it IC1. GetState writes the currents in hexadecimal form, so the expected text is
// built with the same helper.
TEST(ElemL, StateTextsAndSaveIC) {
    auto l = MakeElem<CElemL>("L_L", "L1");
    l->m_i = 0.1;
    AnsiString expected;
    add_csv_hex(expected, "i", 0.1);
    EXPECT_EQ(l->GetState(), expected);
    EXPECT_EQ(l->SaveIC(false), "IC");
    EXPECT_EQ(l->SaveIC(true), "IC=100e-3");
    EXPECT_EQ(l->m_ic.value, 0.1);

    auto pair = MakeElem<CElemL>("L_CL", "L2");
    pair->m_i = 1.0;
    pair->m_i2 = -2.0;
    expected.clear();
    add_csv_hex(expected, "i1", 1.0);
    add_csv_hex(expected, "i2", -2.0);
    EXPECT_EQ(pair->GetState(), expected);
    EXPECT_EQ(pair->SaveIC(false), "IC,IC2");
    EXPECT_EQ(pair->SaveIC(true), "IC=1,IC2=-2");
    EXPECT_EQ(pair->m_ic2.value, -2.0);

    auto custom = MakeCustom(3);
    custom->m_coil_i = {0.5, 0.0, 3.0};
    EXPECT_EQ(custom->SaveIC(false), "IC1,IC2,IC3");
    EXPECT_EQ(custom->SaveIC(true), "IC1=500e-3,IC2=0,IC3=3");
    EXPECT_EQ(custom->GetParams()[8].Formula()->value, 3.0);

    // A custom symbol of one coil keeps its names and its own current.
    auto one = MakeCustom(1);
    one->m_coil_i = {2.0};
    expected.clear();
    add_csv_hex(expected, "i1", 2.0);
    EXPECT_EQ(one->GetState(), expected);
    EXPECT_EQ(one->SaveIC(true), "IC1=2");
    // One coil has no couplings, so IC1 follows L1 directly at row 1.
    EXPECT_EQ(one->GetParams()[1].Formula()->value, 2.0);
}

TEST(ElemL, GroupNumbersAndFortyFive) {
    // The group numbers are written into the part of nodes after the first node_count entries, and
    // no solver is needed. Pins with equal numbers are joined through the component. The two
    // control pins of L_VCL get numbers of their own, 2 and 3, because they carry no current,
    // while the sense pins of L_CCL share one.
    auto group_of = [](CElemL& l) {
        EXPECT_TRUE(l.CalcFunc(nullptr, CALC_STAMP_FLOATING, 0));
        return std::vector<int>(l.nodes.begin() + l.node_count, l.nodes.end());
    };
    EXPECT_EQ(group_of(*MakeElem<CElemL>("L_L", "L1")), (std::vector<int>{1, 1}));
    EXPECT_EQ(group_of(*MakeElem<CElemL>("L_VCL", "L2")), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(group_of(*MakeElem<CElemL>("L_CCL", "L3")), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(group_of(*MakeElem<CElemL>("L_CL", "L4")), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(group_of(*MakeCustom(3)), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    auto l = MakeElem<CElemL>("L_L", "L5");
    ASSERT_TRUE(l->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(l->type_id, 40);
    EXPECT_EQ(l->type, &CElemL::m_elemtype[5]);
    ASSERT_TRUE(l->CalcFunc(nullptr, CALC_FROM_45, 0));
    EXPECT_EQ(l->type_id, 35);
    // The pair has no 45 degree variant: the call still succeeds but leaves the type as it was.
    auto pair = MakeElem<CElemL>("L_CL", "L6");
    ASSERT_TRUE(pair->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(pair->type_id, 36);
}

TEST(ElemL, AttributesRoundTrip) {
    auto l = MakeElem<CElemL>("L_L", "L1");
    l->m_l.SetVal(4.7e-3);
    l->m_ic.SetVal(0.5);
    CXMLNode node("Cmp");
    ASSERT_TRUE(l->SerializeCmp(&node, false, true));
    EXPECT_EQ(node.GetAttribute("l", ""), "4.7e-3");
    EXPECT_TRUE(node.AttributeExists("ic"));
    // With write cleared the same SerializeCmp reads the node instead of filling it, so one node
    // serves both directions.
    node.write = false;
    auto back = MakeElem<CElemL>("L_L", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->m_l.value, 4.7e-3);
    EXPECT_EQ(back->m_ic.value, 0.5);
    CXMLNode no_ic("Cmp");
    // The last argument decides whether initial currents are written; without it the attribute is
    // absent even though the IC is set.
    ASSERT_TRUE(l->SerializeCmp(&no_ic, true, false));
    EXPECT_FALSE(no_ic.AttributeExists("ic"));

    auto pair = MakeElem<CElemL>("L_CL", "L2");
    pair->m_l.SetVal(1e-3);
    pair->m_l2.SetVal(2e-3);
    pair->m_k12.SetVal(-0.5);
    pair->m_ic2.SetVal(3.0);
    CXMLNode pair_node("Cmp");
    ASSERT_TRUE(pair->SerializeCmp(&pair_node, false, true));
    // An IC that was never set is written too, as ic1 is here, and has to come back empty rather
    // than as 0, which would hold the coil at no current.
    for (const char* attr : {"l1", "l2", "k12", "ic1", "ic2"})
        EXPECT_TRUE(pair_node.AttributeExists(attr)) << attr;
    EXPECT_FALSE(pair_node.AttributeExists("l"));
    pair_node.write = false;
    auto pair_back = MakeElem<CElemL>("L_CL", "");
    ASSERT_TRUE(pair_back->SerializeCmp(&pair_node, false, true));
    EXPECT_EQ(pair_back->m_l.value, 1e-3);
    EXPECT_EQ(pair_back->m_l2.value, 2e-3);
    EXPECT_EQ(pair_back->m_k12.value, -0.5);
    EXPECT_TRUE(pair_back->m_ic.IsEmpty());
    EXPECT_EQ(pair_back->m_ic2.value, 3.0);

    auto vcl = MakeElem<CElemL>("L_VCL", "L3");
    vcl->m_ic.SetVal(1.0);
    CXMLNode vcl_node("Cmp");
    ASSERT_TRUE(vcl->SerializeCmp(&vcl_node, false, true));
    EXPECT_FALSE(vcl_node.AttributeExists("l"));
    EXPECT_EQ(vcl_node.GetAttribute("ic", ""), "1");
    EXPECT_FALSE(l->SerializeCmp(nullptr, false, true));
}

TEST(ElemL, CustomSymbolAndItsGeneratedAttributesRoundTrip) {
    auto l = MakeCustom(3, "L7");
    // Bit 2 is row 2, the upper pin of coil 2, whose rows are 2 and 3.
    l->custom->left_dots[0] = 1 << 2; // coil 2
    l->UpdateCustom();
    CParam* params = l->GetParams();
    params[2].Formula()->SetVal(3e-3); // L3
    params[4].Formula()->SetVal(-0.2); // K13
    params[6].Formula()->SetVal(0.75); // IC1
    CXMLNode node("Cmp");
    ASSERT_TRUE(l->SerializeCmp(&node, false, true));
    for (const char* attr : {"L1", "L3", "K12", "K13", "K23", "IC1", "IC3"})
        EXPECT_TRUE(node.AttributeExists(attr)) << attr;
    ASSERT_NE(node.GetNode("Custom", 0), nullptr);
    CXMLNode without_ic("Cmp");
    ASSERT_TRUE(l->SerializeCmp(&without_ic, false, false));
    EXPECT_TRUE(without_ic.AttributeExists("K23"));
    EXPECT_FALSE(without_ic.AttributeExists("IC1"));

    node.write = false;
    // The new component has no coils yet, so its parameter rows exist only once the Custom node
    // has given it a symbol; the generated attributes can be matched to parameters after that.
    auto back = MakeElem<CElemL>("L_CUSTOM", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    ASSERT_EQ(back->m_coils, 3);
    ASSERT_EQ(back->node_count, 6);
    EXPECT_EQ(back->custom->dots, (std::vector<bool>{false, true, false}));
    params = back->GetParams();
    EXPECT_EQ(params[2].Formula()->value, 3e-3);
    EXPECT_EQ(params[4].Formula()->value, -0.2);
    EXPECT_EQ(params[6].Formula()->value, 0.75);
    EXPECT_TRUE(params[7].Formula()->IsEmpty());
    EXPECT_EQ(back->name, "L7");
}

// Documents saved to a file and opened again, as the program's save and open do.
class ElemLFile : public kx9test::TempFolderTest {
protected:
    // Writes doc as a document file and reads it into a fresh document.
    std::unique_ptr<CDoc> SaveAndOpen(CDoc& doc) {
        // The checks are EXPECTs because an ASSERT cannot be used in a function that returns a
        // value. After a failure the function still hands back a document, possibly an empty one,
        // so callers check the component count before using it.
        const std::string path = Path("Coils.kx9");
        CXMLNode root("KX9");
        EXPECT_TRUE(doc.SerializeDoc(root.CreateNode("Doc"), false, false));
        EXPECT_TRUE(root.WriteToFile(path));
        auto opened = std::make_unique<CDoc>();
        CXMLNode back("KX9");
        EXPECT_TRUE(back.ReadFromFile(path)) << back.error;
        EXPECT_TRUE(opened->SerializeDoc(back.GetNode("Doc", 0), false, false));
        EXPECT_EQ(back.GetNodeError(), "");
        return opened;
    }
};

// A custom component's type points to the record inside its own symbol, not to the row in
// m_elemtype. The label points and the orientation rule therefore have to be carried over from
// that row when the symbol is rebuilt on opening.
TEST_F(ElemLFile, CustomSymbolKeepsTheLabelPointsOfItsTypeThroughSaveAndOpen) {
    const SElemType& row = CElemL::m_elemtype[4];
    ASSERT_STREQ(row.code, "L_CUSTOM");
    CDoc doc;
    doc.cmps->list.push_back(MakeCustom(3, "L1"));
    const auto opened = SaveAndOpen(doc);
    ASSERT_EQ(opened->cmps->Count(), 1);
    const CCmp* l = opened->cmps->GetAt(0);
    ASSERT_NE(l->custom, nullptr);
    ASSERT_EQ(l->type, &l->custom->record);
    EXPECT_EQ(l->type->orientation_rule, row.orientation_rule);
    EXPECT_TRUE(std::equal(std::begin(row.label_points), std::end(row.label_points),
                           std::begin(l->type->label_points)));
    EXPECT_EQ(l->type->label_points[1].name, (TPoint{32, -30}));
}

// The coils whose current enters at their upper end: those that carry a dot.
std::vector<int> DottedCoils(const CCmp& cmp, int coils) {
    // Coils are reported from 1. The nets must differ between the two pins of a coil: with equal
    // nets both orders match and an undotted coil would be counted as dotted.
    std::vector<int> dotted;
    for (int k = 0; k < coils; ++k) {
        int end0 = 0;
        int end1 = 0;
        elem::CoilEnds(cmp, k, end0, end1);
        if (end0 == cmp.nodes[2 * k + 1] && end1 == cmp.nodes[2 * k]) dotted.push_back(k + 1);
    }
    return dotted;
}

TEST_F(ElemLFile, DotsOfFortyCoilsSurviveSaveAndOpen) {
    // Forty coils with dots on coils 1, 33 and 40, all on the left side (rows 0 to 79: the
    // dots of coils 33 and 40 lie in the third row mask), or twenty on each side (coil 33 is
    // the thirteenth on the right, in the first mask; coil 40 the last, in the second).
    struct Layout {
        const char* what;
        const char* symbol;
    };
    // The decimal numbers are row masks of 32 bits, -1 setting them all. On the left, 32 + 32 + 16
    // bits make 80 rows; 16386 sets bits 1 and 14 of the third mask, rows 65 and 78. On the right,
    // 16777216 is row 24 and 128 in the second mask is row 39. Some of these are the upper row of
    // a coil and some the lower, and either marks the coil as dotted.
    const Layout layouts[] = {
        {"left", R"(w="1" h="80" l="-1" l1="-1" l2="65535" ldot="1" ldot2="16386")"},
        {"both sides",
         R"(w="1" h="40" l="-1" l1="255" r="-1" r1="255" ldot="1" rdot="16777216" rdot1="128")"},
    };
    const std::vector<int> dotted = {1, 33, 40};
    for (const Layout& layout : layouts) {
        CDoc doc;
        const auto body = kx9test::ParseTree(
            std::string(R"(<Doc><Cir><Cmps><Cmp type="L_CUSTOM" id="1" name="L1" view="0")"
                        R"( model="L"><Custom )") +
            layout.symbol + R"( /></Cmp></Cmps></Cir></Doc>)");
        ASSERT_TRUE(doc.SerializeDoc(body.get(), false, false));
        EXPECT_EQ(body->GetNodeError(), "") << layout.what;
        ASSERT_EQ(doc.cmps->Count(), 1);
        auto* l = static_cast<CElemL*>(doc.cmps->GetAt(0));
        ASSERT_EQ(l->m_coils, 40) << layout.what;
        // Distinct nets let DottedCoils tell the two ends of a coil apart, and they show after
        // reopening that no pin has changed places.
        for (int i = 0; i < l->node_count; ++i)
            l->nodes[i] = i + 1;
        EXPECT_EQ(DottedCoils(*l, 40), dotted) << layout.what << ", as read";

        const auto opened = SaveAndOpen(doc);
        ASSERT_EQ(opened->cmps->Count(), 1);
        auto* back = static_cast<CElemL*>(opened->cmps->GetAt(0));
        ASSERT_EQ(back->m_coils, 40) << layout.what;
        for (int i = 0; i < back->node_count; ++i)
            EXPECT_EQ(back->nodes[i], i + 1) << layout.what << " pin " << i;
        EXPECT_EQ(DottedCoils(*back, 40), dotted) << layout.what << ", saved and opened";
    }
}

} // namespace

} // namespace elem_l_test
