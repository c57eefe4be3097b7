// What formulas read from the document: component parameters, components during a run and
// trace references, through the resolver that every formula uses by default.

#include "document/FormulaValues.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "document/SubCirFixture.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "models/ElemR.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "values/ErrStr.h"
#include "values/Eval.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace formula_values_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(DefaultResolver, IsTheDocumentsOwn) {
    // Nothing is set up beforehand, so the document's resolver must already be the default here.
    // The formula calls below pass no resolver of their own and rest on this.
    EXPECT_EQ(DefaultFormulaResolver(), &DocumentFormulaResolver());
}

// A document with the single resistor R1 of 4 ohms, and a solver state written by hand instead of
// computed: node 3 is at 1 V and node 5 at 9 V. The tests evaluate formulas against this state, so
// no simulation has to run.
class Formulas : public testing::Test {
protected:
    void SetUp() override {
        std::unique_ptr<CCmp> owned = ElemSet.NewCmp("R_R", doc.cmps.get());
        ASSERT_NE(owned, nullptr);
        // The plain pointer is taken before ownership moves into the document's list. It stays
        // usable as long as the list keeps the component, and the tests use it to change R1 later.
        r1 = static_cast<CElemR*>(owned.get());
        r1->name = "R1";
        r1->m_r.SetVal(4.0);
        // Nets 3 and 5, which the test uses as solver nodes.
        r1->nodes[0] = 3;
        r1->nodes[1] = 5;
        doc.cmps->Add(std::move(owned));
        calc.transient = true;
        calc.x = {0, 0, 0, 1.0, 0, 9.0};
    }

    // Adds a voltage trace to the given analysis and returns a pointer the trace list owns. The
    // analysis is the only difference between a transient and an AC trace here, as it supplies the
    // list handed to the constructor. The component id is set because AC cursor values are refused
    // for a trace whose id is 0.
    CTrace* AddTrace(CTran& tran, const char* expr) {
        auto trace = std::make_unique<CTrace>(tran.traces.get());
        trace->kind = TRACE_V;
        trace->cmp_id = 1;
        trace->expr = expr;
        CTrace* raw = trace.get();
        tran.traces->Add(std::move(trace));
        return raw;
    }

    CDoc doc;
    // Bound to the document's own solver data, so doc must be declared before it: members are
    // initialised in the order of their declaration.
    CCalc& calc = *doc.calc;
    CElemR* r1 = nullptr;
};

TEST_F(Formulas, ComponentParameters) {
    double out = 0.0;
    ASSERT_TRUE(formula("R1.R*2+1", out, &doc)) << m_global_errstr;
    EXPECT_EQ(out, 9.0);
    // Given components win over the document's.
    CCmps none(&doc);
    // The list passed in is empty, so R1 is not found although the document has it: a given list
    // replaces the document's and is not searched in addition to it.
    EXPECT_FALSE(formula("R1.R", out, &doc, nullptr, &none));
    // A parameter can be read but not stepped. The prefix and the postfix form are tried with one
    // operator each, and the message names the operator used.
    EXPECT_FALSE(formula("++R1.R", out, &doc));
    EXPECT_EQ(m_global_errstr, "Operator '++' not allowed for component parameter");
    EXPECT_FALSE(formula("R1.R--", out, &doc));
    EXPECT_EQ(m_global_errstr, "Operator '--' not allowed for component parameter");
}

TEST_F(Formulas, CodeBlockArraysAndVariables) {
    auto block = std::make_unique<CTestCodeBlock>(&CTestCodeBlock::m_elemtype);
    block->name = "B1";
    // Variable 1 is the array b of three elements, so index 2 is its last and b[2] * 2 gives 13.
    // Index 3 is the first one past the end, and its message differs from that of an array the
    // block does not have.
    block->vars.Var(1)->elements[2].d = 6.5;
    block->vars.Var(0)->elements[0].d = 2.0;
    doc.cmps->Add(std::move(block));
    double out = 0.0;
    ASSERT_TRUE(formula("B1.b[2]*2", out, &doc)) << m_global_errstr;
    EXPECT_EQ(out, 13.0);
    EXPECT_FALSE(formula("B1.b[3]", out, &doc));
    EXPECT_EQ(m_global_errstr, "Array index too high");
    EXPECT_FALSE(formula("B1.c[0]", out, &doc));
    EXPECT_EQ(m_global_errstr, "Unknown array 'B1.c'");
}

TEST_F(Formulas, ComponentsDuringATransientRun) {
    struct Row {
        const char* text;
        double value;
    };
    // V = x[5] - x[3] = 8, I = V / R = 2, P = V^2 / R = 16.
    const Row rows[] = {{"V(R1)", 8.0}, {"I(R1)*2", 4.0}, {"P(R1)", 16.0}, {"V(r1)-1", 7.0}};
    for (const Row& row : rows) {
        double out = 0.0;
        ASSERT_TRUE(formula(row.text, out, &doc, nullptr, nullptr, true)) << m_global_errstr;
        EXPECT_DOUBLE_EQ(out, row.value) << row.text;
    }
    double out = 0.0;
    EXPECT_FALSE(formula("S(R1)", out, &doc, nullptr, nullptr, true));
    EXPECT_EQ(m_global_errstr, "State trace not supported by R1");
    EXPECT_FALSE(formula("V(R7)", out, &doc, nullptr, nullptr, true));
    EXPECT_EQ(m_global_errstr, "Unknown name 'R7'");
    r1->model = MODEL_SUBCIR; // voltage traces only
    EXPECT_FALSE(formula("I(R1)", out, &doc, nullptr, nullptr, true));
    EXPECT_EQ(m_global_errstr, "I trace not supported by R1");
}

TEST_F(Formulas, ComponentsDuringAnACRunAreComplex) {
    // With transient off, the values come from y and y_imag instead of x. V is (3 - 1) + (2 - 0)i
    // = 2 + 2i, and dividing by 4 ohms gives a current of 0.5 + 0.5i.
    calc.transient = false;
    calc.y = {0, 0, 0, 1.0, 0, 3.0};
    calc.y_imag = {0, 0, 0, 0.0, 0, 2.0};
    // The complex result arrives through this optional output, since out can hold only a real
    // number.
    SNumber v{};
    double out = 0.0;
    ASSERT_TRUE(formula("V(R1)", out, &doc, nullptr, nullptr, true, nullptr, &v))
        << m_global_errstr;
    EXPECT_EQ(v.type, NUM_COMPLEX);
    EXPECT_EQ(v.d, 2.0);
    EXPECT_EQ(v.im, 2.0);
    ASSERT_TRUE(formula("I(R1)", out, &doc, nullptr, nullptr, true, nullptr, &v));
    EXPECT_EQ(v.d, 0.5);
    EXPECT_EQ(v.im, 0.5);
    // Power from the real parts: 2 * 2 / 4.
    ASSERT_TRUE(formula("P(R1)", out, &doc, nullptr, nullptr, true, nullptr, &v));
    EXPECT_EQ(v.d, 1.0);
    EXPECT_EQ(v.im, 0.0);
}

TEST_F(Formulas, ComponentFunctionsOutsideARun) {
    double out = 0.0;
    // The same functions that work above fail when the run flag is left at its default, even
    // though the solver state is filled in.
    EXPECT_FALSE(formula("V(R1)", out, &doc));
    EXPECT_EQ(m_global_errstr, "Function V not allowed");
    EXPECT_FALSE(formula("2*P(R1)", out, &doc));
    EXPECT_EQ(m_global_errstr, "Function P not allowed");
}

TEST_F(Formulas, TraceReferences) {
    // The first trace of the list, which references address as {0}. It gets two sets of data: the
    // run rising from 1 to 3, and set 2, constant at 10.
    CTrace* t = AddTrace(*doc.tran, "V(R1)");
    CData* run = t->CreateRunData(true);
    ASSERT_TRUE(run->AddDataPoint(0.0, 1.0));
    ASSERT_TRUE(run->AddDataPoint(1.0, 3.0));
    CData* old = t->CreateData(2);
    ASSERT_TRUE(old->AddDataPoint(0.0, 10.0));
    ASSERT_TRUE(old->AddDataPoint(1.0, 10.0));
    CVarList vars;
    vars.AddVar("t", NUM_DOUBLE, 0);
    vars.Var(0)->elements[0].d = 0.5;
    CTraces* traces = doc.tran->traces.get();
    // The last argument turns on trace-expression mode, in which a reference is read at the time
    // held by the variable t. Changing t between calls moves the point that is read.
    const auto eval = [&](const char* text, double& out) {
        return formula(text, out, &doc, &vars, nullptr, false, traces, nullptr, false, true);
    };
    double out = 0.0;
    ASSERT_TRUE(eval("{0}*2", out)) << m_global_errstr;
    EXPECT_DOUBLE_EQ(out, 4.0); // linear between the points
    // The number after the point picks the data set: 10 from set 2 plus 2 from the run at t = 0.5
    // gives 12.
    ASSERT_TRUE(eval("{{0.2}+{0}", out)) << m_global_errstr;
    EXPECT_DOUBLE_EQ(out, 12.0);
    // A value other than 0 is stored first, so that the check below proves a failed formula resets
    // its output.
    out = 5.0;
    EXPECT_FALSE(eval("{0.-1}", out));
    EXPECT_EQ(m_global_errstr, "_No data for trace V(R1)");
    EXPECT_EQ(out, 0.0);
    EXPECT_FALSE(eval("{0.7}", out));
    EXPECT_EQ(m_global_errstr, "_No data for trace V(R1)");
    // Only one trace exists, so index 1 names no trace at all. That is a different message from a
    // known trace without data.
    EXPECT_FALSE(eval("{1}", out));
    EXPECT_EQ(m_global_errstr, "Unknown trace {1}");
    // The run ends at t = 1, and a reference beyond it is an error, not an extension of the last
    // value.
    vars.Var(0)->elements[0].d = 2.0; // after the last point
    EXPECT_FALSE(eval("{0}", out));
    EXPECT_EQ(m_global_errstr, "_No data for trace V(R1)");
    EXPECT_FALSE(eval("{0", out));
    EXPECT_EQ(m_global_errstr, "Formula error");
}

TEST_F(Formulas, TraceReferencesOfAnACTraceAreComplex) {
    CTrace* t = AddTrace(*doc.freq, "V(R1)");
    // AddTrace does not set this itself: the trace must have become an AC one through the list
    // that owns it.
    ASSERT_FALSE(t->transient);
    CData* run = t->CreateRunData(true);
    // The points are given as magnitude and phase in degrees, while the formula returns real and
    // imaginary parts: 2 at 90 degrees becomes 0 + 2i. The cosine of 90 degrees is not exactly 0
    // in floating point, hence the tolerance.
    ASSERT_TRUE(run->AddFreqDataPoint(10.0, 2.0, 90.0));
    ASSERT_TRUE(run->AddFreqDataPoint(20.0, 2.0, 90.0));
    CVarList vars;
    vars.CreateFreqVarlist();
    vars.SetFreqVarlist(10.0);
    SNumber v{};
    double out = 0.0;
    ASSERT_TRUE(
        formula("{0}", out, &doc, &vars, nullptr, false, doc.freq->traces.get(), &v, false, true))
        << m_global_errstr;
    EXPECT_EQ(v.type, NUM_COMPLEX);
    EXPECT_NEAR(v.d, 0.0, 1e-11);
    EXPECT_NEAR(v.im, 2.0 * std::sin(90 * kPi / 180), 1e-11);
}

TEST_F(Formulas, CursorValuesOfTheTraceList) {
    CTraces* traces = doc.tran->traces.get();
    // DELTA is the right cursor minus the left, 3 - 1 = 2. Cursor names are matched without regard
    // to case.
    traces->left_cursor = 1.0;
    traces->right_cursor = 3.0;
    CTrace* t = AddTrace(*doc.tran, "V(R1)");
    double value = -7.0;
    bool valid = false;
    ASSERT_TRUE(traces->GetTraceValue("DELTA", &value, &valid));
    EXPECT_EQ(value, 2.0);
    EXPECT_TRUE(valid);
    ASSERT_TRUE(traces->GetTraceValue("Left", &value, &valid));
    EXPECT_EQ(value, 1.0);
    // A trace without any run: true, the value untouched.
    value = -7.0;
    valid = false;
    EXPECT_TRUE(traces->GetTraceValue("v(r1).max", &value, &valid));
    EXPECT_EQ(value, -7.0);
    EXPECT_FALSE(valid);
    // An unknown or empty trace name returns false. A known trace without data returns true and
    // reports the lack through valid, so callers have to check both.
    EXPECT_FALSE(traces->GetTraceValue("V(R2).max", &value, &valid));
    EXPECT_FALSE(traces->GetTraceValue(".max", &value, &valid));

    // y = t^2 at t = 0 .. 4, straight between the points: between the cursors the maximum
    // and the value at the right cursor are 9, the mean (2.5 + 6.5) / 2.
    CData* run = t->CreateRunData(true);
    for (int i = 0; i <= 4; ++i)
        ASSERT_TRUE(run->AddDataPoint(i, i * i));
    ASSERT_TRUE(traces->GetTraceValue("V(R1).max", &value, &valid));
    EXPECT_TRUE(valid);
    EXPECT_DOUBLE_EQ(value, 9.0);
    CVarList vars;
    double out = 0.0;
    // A bare trace name stands for the value at the right cursor: 9 * 2 + 2 = 20.
    ASSERT_TRUE(formula("V(R1)*2+delta", out, &doc, &vars, nullptr, false, traces))
        << m_global_errstr;
    EXPECT_DOUBLE_EQ(out, 18.0 + 2.0);
    // A measurement or a value request after the call form names the same trace.
    ASSERT_TRUE(formula("V(R1).max-V(R1).(2)", out, &doc, &vars, nullptr, false, traces))
        << m_global_errstr;
    // The maximum between the cursors is 9, and the value requested at t = 2 is 4.
    EXPECT_DOUBLE_EQ(out, 9.0 - 4.0);
    // Once named, the trace is found by that name in either case. The mean between the cursors is
    // 4.5, so three times it adds 13.5 to the maximum.
    t->name = "vr";
    ASSERT_TRUE(formula("VR.max+vr.mean*3", out, &doc, &vars, nullptr, false, traces))
        << m_global_errstr;
    EXPECT_DOUBLE_EQ(out, 9.0 + 13.5);
    // The time in parentheses is a formula of its own and may use the cursors: left + 1 = 2, where
    // y is 4.
    ASSERT_TRUE(formula("vr.(left+1)", out, &doc, &vars, nullptr, false, traces))
        << m_global_errstr;
    EXPECT_DOUBLE_EQ(out, 4.0);
    // Not in trace-expression mode only.
    vars.AddVar("t", NUM_DOUBLE, 0);
    EXPECT_FALSE(formula("left", out, &doc, &vars, nullptr, false, traces, nullptr, false, true));
    // A value outside the run has none now: 0.
    ASSERT_TRUE(formula("vr.(9)+1", out, &doc, &vars, nullptr, false, traces)) << m_global_errstr;
    // The run ends at t = 4, so the request at 9 counts as 0 and leaves only the added 1. A
    // reference in braces past the end fails instead.
    EXPECT_EQ(out, 1.0);
}

TEST_F(Formulas, ACCursorValuesAreReadAtTheLeftCursor) {
    CTraces* traces = doc.freq->traces.get();
    traces->left_cursor = 10.0;
    CTrace* t = AddTrace(*doc.freq, "V(R1)");
    double m = 0.0;
    double p = 0.0;
    // Starts as true so that the check after the call proves the flag is cleared for a trace
    // without data.
    bool valid = true;
    EXPECT_FALSE(traces->GetTraceACValue("", &m, &p, &valid));
    ASSERT_TRUE(traces->GetTraceACValue("V(R1)", &m, &p, &valid));
    EXPECT_FALSE(valid);
    CData* run = t->CreateRunData(true);
    ASSERT_TRUE(run->AddFreqDataPoint(10.0, 2.0, 30.0));
    ASSERT_TRUE(run->AddFreqDataPoint(20.0, 4.0, 60.0));
    ASSERT_TRUE(traces->GetTraceACValue("v(r1)", &m, &p, &valid));
    EXPECT_TRUE(valid);
    // The left cursor stands exactly on the first point, so its magnitude and phase come back
    // unchanged, the phase in degrees.
    EXPECT_EQ(m, 2.0);
    EXPECT_EQ(p, 30.0);
    t->cmp_id = 0; // only component traces have AC cursor values
    EXPECT_FALSE(traces->GetTraceACValue("V(R1)", &m, &p, &valid));
    t->cmp_id = 1;
    SNumber v{};
    double out = 0.0;
    // The ninth argument asks for the AC cursor value as a complex number: 2 at 30 degrees is
    // about 1.732 + 1i.
    ASSERT_TRUE(formula("V(R1)", out, &doc, nullptr, nullptr, false, traces, &v, true))
        << m_global_errstr;
    EXPECT_EQ(v.type, NUM_COMPLEX);
    EXPECT_NEAR(v.d, 2.0 * std::cos(30 * kPi / 180), 1e-10);
    EXPECT_NEAR(v.im, 2.0 * std::sin(30 * kPi / 180), 1e-10);
}

} // namespace

} // namespace formula_values_test
