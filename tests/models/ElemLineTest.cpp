// The transmission line's tables, parameter checks, attributes, state text and the messages of
// its discretised line.

#include "models/ElemLine.h"

#include "ElemTestSupport.h"
#include "document/Tran.h"
#include "values/Compare.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace elem_line_test {

namespace {

using kx9test::ElemCalc;
using kx9test::MakeElem;

// As a corner frequency, infinity turns the frequency dependence off: with f / fG = 0 the factor
// sqrt(1 + (f / fG)^2) is 1.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ElemLine, TypeModelsAndDefaults) {
    const SElemType* row = ElemSet.GetElemType("X_Line");
    ASSERT_EQ(row, &CElemLine::m_elemtype[0]);
    EXPECT_EQ(row->type_id, 82);
    EXPECT_EQ(row->help_id, 10750);
    EXPECT_EQ(row->models[0].id, MODEL_LINE);
    EXPECT_EQ(row->models[1].id, MODEL_LOSSY);
    // Both models need two extra unknowns from first_extra on. In the lossless model they are the
    // two waves, the one towards port B first.
    EXPECT_EQ(row->models[0].extra, 2);
    EXPECT_EQ(row->models[1].extra, 2);
    EXPECT_EQ(row->models[0].flags, 0);
    // The entry after the last model has a null name, so a model added to the table must keep such
    // an entry behind it.
    EXPECT_EQ(row->models[2].name, nullptr);
    EXPECT_TRUE(CElemLine::pin_1[2].first);
    auto line = MakeElem<CElemLine>("X_Line", "X1");
    EXPECT_EQ(line->model, MODEL_LINE);
    EXPECT_EQ(line->m_t0.value, 1e-6);
    EXPECT_EQ(line->m_z0.value, 50.0);
    EXPECT_EQ(line->m_r.value, 0.0);
    EXPECT_EQ(line->m_G.value, 0.0);
    EXPECT_EQ(line->m_fr.value, 1.0);
    EXPECT_EQ(line->m_fG.value, kInf);
    // Empty is not the same as 0: without ICs the line starts in the circuit's steady state, while
    // set values launch their own waves.
    EXPECT_TRUE(line->m_vic.IsEmpty());
    EXPECT_TRUE(line->m_iic.IsEmpty());
    EXPECT_EQ(line->m_line.component, line.get());
}

// The tables are static and shared by all lines; GetParams points their entries at the formulas of
// the element it is called on. A table therefore belongs to the last element that asked for it.
TEST(ElemLine, GetParamsBindsEachModelsTable) {
    auto line = MakeElem<CElemLine>("X_Line", "X1");
    CParam* p = line->GetParams();
    ASSERT_EQ(p, CElemLine::m_param_line);
    EXPECT_EQ(p[0].Formula(), &line->m_t0);
    EXPECT_EQ(p[1].Formula(), &line->m_z0);
    EXPECT_EQ(p[2].Formula(), &line->m_vic);
    EXPECT_EQ(p[3].Formula(), &line->m_iic);
    // The model at the time of the call picks the table, so a change of model needs a new call.
    // The ICs move from entries 2 and 3 to entries 6 and 7.
    line->model = MODEL_LOSSY;
    p = line->GetParams();
    ASSERT_EQ(p, CElemLine::m_param_lossy);
    const CFormula* want[] = {&line->m_t0, &line->m_z0, &line->m_r,   &line->m_fr,
                              &line->m_G,  &line->m_fG, &line->m_vic, &line->m_iic};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i].Formula(), want[i]) << i;
    // G counts per ns of delay, hence the factor 1e9 in the closed forms: 2e-5 x 1e9 x 50 Ohm
    // gives 1e6 per second.
    EXPECT_STREQ(p[4].unit, "1/Ohm/ns");
}

// CheckParams goes on after a fault and appends one line per bad parameter, in a fixed order that
// the expected texts pin down.
TEST_F(ElemCalc, LineChecksReportEveryFault) {
    auto line = MakeElem<CElemLine>("X_Line", "X1");
    EXPECT_TRUE(line->CheckParams(&calc));
    line->m_t0.SetVal(0.0);
    EXPECT_TRUE(line->CheckParams(&calc)); // the Line model takes t0 = 0
    line->m_t0.SetVal(-1.0);
    line->m_z0.SetVal(-1.0);
    EXPECT_FALSE(line->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "X1 : t < 0\nX1 : z0 < 0\n");
    calc.ClearError();
    // The values are still -1, yet only the formula error appears: an invalid formula is reported
    // in place of its range check.
    line->m_t0.invalid = true;
    line->m_z0.invalid = true;
    EXPECT_FALSE(line->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "X1 : t : formula error\nX1 : z0 : formula error\n");

    calc.ClearError();
    auto lossy = MakeElem<CElemLine>("X_Line", "X2");
    lossy->model = MODEL_LOSSY;
    EXPECT_TRUE(lossy->CheckParams(&calc));
    // Zero is a fault here, unlike in the Line model, whereas r and G may be zero, as their
    // defaults are.
    lossy->m_t0.SetVal(0.0);
    lossy->m_z0.SetVal(-1.0);
    lossy->m_r.SetVal(-1.0);
    lossy->m_fr.SetVal(0.0);
    lossy->m_G.SetVal(-1.0);
    lossy->m_fG.SetVal(-2.0);
    EXPECT_FALSE(lossy->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "X2 : t <= 0\nX2 : z0 < 0\nX2 : r < 0\nX2 : fr <= 0\n"
                               "X2 : G < 0\nX2 : fG <= 0\n");
    calc.ClearError();
    for (CFormula* f :
         {&lossy->m_t0, &lossy->m_z0, &lossy->m_r, &lossy->m_fr, &lossy->m_G, &lossy->m_fG})
        f->invalid = true;
    EXPECT_FALSE(lossy->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "X2 : t : formula error\nX2 : z0 : formula error\n"
                               "X2 : r : formula error\nX2 : fr : formula error\n"
                               "X2 : G : formula error\nX2 : fG : formula error\n");
}

TEST_F(ElemCalc, LossyLineThatCannotBeBuiltStopsTheInitialisation) {
    auto lossy = MakeElem<CElemLine>("X_Line", "X1");
    lossy->model = MODEL_LOSSY;
    lossy->m_t0.SetVal(1.0);
    calc.transient = true;
    // One cell per step would mean 1e300 cells, so the build has to fail with a message and leave
    // no cells behind.
    calc.tran_step = 1e-300;
    EXPECT_FALSE(lossy->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(calc.GetError(), "X1 : No enough memory\n");
    EXPECT_EQ(lossy->m_line.Cells(), 0);
    calc.ClearError();
    // The cell count is t0 over the step, so a zero step must be refused before the division.
    calc.tran_step = 0;
    EXPECT_FALSE(lossy->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(calc.GetError(), "X1 : step <= 0.0\n");
    // Built with the run's step, its memory in the document's transient analysis.
    calc.ClearError();
    // 1e-3 / 1e-7 gives the 10000 cells expected below.
    calc.tran_step = 1e-7;
    lossy->m_t0.SetVal(1e-3);
    ASSERT_TRUE(lossy->CalcFunc(&calc, CALC_INIT, 0)) << calc.GetError();
    EXPECT_EQ(lossy->m_line.Cells(), 10000);
    EXPECT_EQ(doc.tran->memory_in_use.load(), lossy->m_line.Bytes());
    // CALC_CLEAR must give back exactly the bytes that CALC_INIT added, or the document's counter
    // would drift from run to run.
    EXPECT_TRUE(lossy->CalcFunc(&calc, CALC_CLEAR, 0));
    EXPECT_EQ(doc.tran->memory_in_use.load(), 0u);
    // An AC run builds no line.
    calc.transient = false;
    ASSERT_TRUE(lossy->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(lossy->m_line.Cells(), 0);
}

TEST(ElemLine, AttributesRoundTrip) {
    auto line = MakeElem<CElemLine>("X_Line", "X1");
    line->model = MODEL_LOSSY;
    line->m_t0.SetVal(2e-9);
    line->m_z0.SetVal(75.0);
    line->m_r.SetVal(0.25);
    line->m_G.SetVal(1e-5);
    line->m_fr.SetVal(3.0);
    line->m_fG.SetVal(40.0);
    line->m_vic.SetVal(1.5);
    line->m_iic.SetVal(-0.5);
    CXMLNode node("Cmp");
    ASSERT_TRUE(line->SerializeCmp(&node, false, true));
    // Values are written with exponents in multiples of three, so 0.25 becomes 250e-3 and 1e-5
    // becomes 10e-6.
    EXPECT_EQ(node.GetAttribute("t", ""), "2e-9");
    EXPECT_EQ(node.GetAttribute("z", ""), "75");
    EXPECT_EQ(node.GetAttribute("r", ""), "250e-3");
    EXPECT_EQ(node.GetAttribute("g", ""), "10e-6");
    EXPECT_EQ(node.GetAttribute("rf", ""), "3");
    EXPECT_EQ(node.GetAttribute("gf", ""), "40");
    EXPECT_EQ(node.GetAttribute("vic", ""), "1.5");
    EXPECT_EQ(node.GetAttribute("iic", ""), "-500e-3");
    // SerializeCmp works in both directions, and the node's write flag chooses: cleared, the same
    // call reads the attributes into the element.
    node.write = false;
    auto back = MakeElem<CElemLine>("X_Line", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->model, MODEL_LOSSY);
    EXPECT_EQ(back->m_t0.value, 2e-9);
    EXPECT_EQ(back->m_z0.value, 75.0);
    EXPECT_EQ(back->m_r.value, 0.25);
    EXPECT_EQ(back->m_G.value, 1e-5);
    EXPECT_EQ(back->m_fr.value, 3.0);
    EXPECT_EQ(back->m_fG.value, 40.0);
    EXPECT_EQ(back->m_vic.value, 1.5);
    EXPECT_EQ(back->m_iic.value, -0.5);
    // The defaults, the infinite fG among them, and the empty ICs come back as they were.
    auto plain = MakeElem<CElemLine>("X_Line", "X2");
    CXMLNode plain_node("Cmp");
    ASSERT_TRUE(plain->SerializeCmp(&plain_node, false, true));
    plain_node.write = false;
    auto plain_back = MakeElem<CElemLine>("X_Line", "");
    // A value other than the default shows that reading really restores infinity; a fresh element
    // would hold it anyway.
    plain_back->m_fG.SetVal(1.0);
    ASSERT_TRUE(plain_back->SerializeCmp(&plain_node, false, true));
    EXPECT_EQ(plain_back->m_fG.value, kInf);
    EXPECT_TRUE(plain_back->m_vic.IsEmpty());
    // Without the IC argument neither IC is written.
    CXMLNode no_ic("Cmp");
    ASSERT_TRUE(line->SerializeCmp(&no_ic, true, false));
    EXPECT_FALSE(no_ic.AttributeExists("vic"));
    EXPECT_FALSE(no_ic.AttributeExists("iic"));
    // Only the ICs are left out; the other parameters are still written.
    EXPECT_TRUE(no_ic.AttributeExists("gf"));
    EXPECT_FALSE(line->SerializeCmp(nullptr, false, true));
}

TEST(ElemLine, StateIsTheWaveHistoryOfTheLosslessModel) {
    auto line = MakeElem<CElemLine>("X_Line", "X1");
    AnsiString empty;
    add_csv_string(empty, "s", "");
    EXPECT_EQ(line->GetState(), empty);
    ASSERT_TRUE(line->m_delay.WriteDelay(0.0, 0.5, -1.0));
    // A stored point is its time followed by its two values, joined without separators, and the
    // order matters.
    const AnsiString data = double_to_hex(0.0) + double_to_hex(0.5) + double_to_hex(-1.0);
    AnsiString want;
    add_csv_string(want, "s", data);
    EXPECT_EQ(line->GetState(), want);
    EXPECT_EQ(get_csv_string(line->GetState(), "s"), data);
    // The history is still in m_delay, but the model decides: the lossy line writes not even an
    // empty s field.
    line->model = MODEL_LOSSY;
    EXPECT_EQ(line->GetState(), "");
}

} // namespace

} // namespace elem_line_test
