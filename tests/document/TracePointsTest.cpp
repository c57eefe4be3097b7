// Trace points, the brace tokens of trace expressions and the calculation order.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "models/ElemR.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TestCmps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace trace_points_test {

namespace {

// Test phasors are built with full-precision pi, while the traces turn radians into degrees with
// the shorter 3.14159265358. Expected phases near a half turn are therefore written as kPi * 180 /
// 3.14159265358, not as a plain 180.
constexpr double kPi = 3.14159265358979323846;

// find_trace_name from position 0: the token, its start and whether it is a call.
struct NameRow {
    const char* text;
    // Where the search begins. The start column still counts from the beginning of the text: from
    // position 7 of "x_1.max + y" the token y is reported at 10.
    int pos;
    const char* token;
    int start;
    bool call;
};

const NameRow kNames[] = {
    {"V(R1)*2", 0, "V(R1)", 0, true},
    {"2*v(R1.X2)+1", 0, "v(R1.X2)", 2, true},
    {"i(R1", 0, "", 0, false},          // no closing bracket: nothing more
    {"sin(t)*a", 0, "t", 4, false},     // a function's name is dropped
    {"1.5e+3*abc", 0, "abc", 7, false}, // the exponent's sign is part of the number
    {"2k5*x", 0, "x", 4, false},        // letters stay in a number
    {"\"my trace\"*2", 0, "\"my trace\"", 0, false},
    {"ab\"c d\"e+1", 0, "ab\"c d\"e", 0, false},
    {"x_1.max + y", 0, "x_1.max", 0, false},
    {"x_1.max + y", 7, "y", 10, false},
    {"  ", 0, "", 0, false},
    {"name", 0, "name", 0, false}, // the end reads as a blank
    {"\"open", 0, "", 0, false},
    {"a", 5, "", 5, false},
};

TEST(FindTraceName, Table) {
    for (const NameRow& row : kNames) {
        // Both outputs begin with values that most rows contradict, so a search that finds a token
        // but forgets to write them fails the comparison.
        int start = -1;
        bool call = true;
        const AnsiString token = CTrace::find_trace_name(row.text, row.pos, &start, &call);
        EXPECT_EQ(token, row.token) << row.text;
        // With no token expected, the start and call columns of the row are not compared; those
        // rows promise nothing about the two outputs.
        if (*row.token) {
            EXPECT_EQ(start, row.start) << row.text;
            EXPECT_EQ(call, row.call) << row.text;
        }
    }
}

// A document with a transient trace list that tests fill by hand.
class TraceList : public testing::Test {
protected:
    // The place in the list is what the tests refer to: the n-th trace added, counted from 0,
    // appears as {n} in prepared expressions and as n in the calculation order. The list takes
    // ownership, and the returned pointer is for use while the trace stays in it.
    CTrace* Add(int kind, int cmpId, const char* expr, const char* name = "") {
        auto trace = std::make_unique<CTrace>(list());
        trace->kind = kind;
        trace->cmp_id = cmpId;
        trace->expr = expr;
        trace->name = name;
        CTrace* raw = trace.get();
        list()->Add(std::move(trace));
        return raw;
    }
    CTraces* list() { return doc.tran->traces.get(); }
    // The id, not the position, ends up after the dot of a brace token: a run stored with id 5
    // gives {3.5} even when it is the second one added.
    void AddStorage(int id, const char* name) {
        auto s = std::make_unique<SStorage>();
        s->id = id;
        s->name = name;
        doc.tran->AddStorage(std::move(s));
    }

    // Must stay declared before calc, which binds to the solver inside this document during
    // construction.
    CDoc doc;
    CCalc& calc = *doc.calc;
};

TEST_F(TraceList, PreparedExpressionsOfTheExamples) {
    // List positions decide the expected tokens: V(R2) is 0, "my trace" is 1, I(R1) is 2 and V(R1)
    // is 3. Inserting a trace here shifts the numbers in the table below.
    Add(TRACE_V, 2, "V(R2)");
    Add(TRACE_V, 3, "V(R3)", "my trace");
    Add(TRACE_I, 1, "I(R1)");
    Add(TRACE_V, 1, "V(R1)");
    AddStorage(2, "old");
    AddStorage(5, "Old Run");
    struct Row {
        const char* expr;
        const char* prepared;
    };
    const Row rows[] = {
        {"V(R1)*2", "{3}*2"},
        {"V(R1).old*2", "{3.2}*2"},
        {"V(R1).max", "{3}.max"},
        {"V(R1).OLD", "{3}.OLD"}, // run names match with case
        {"V(R1).\"Old Run\"+1", "{3.5}+1"},
        {"\"my trace\"*2", "{{1}*2"},
        {"\"my trace\".old", "\"my trace\".old"}, // the dot continues a quoted name
        {"MY TRACE", "MY TRACE"},                 // two names, neither a trace
        {"v(r1)+i(R1)", "{3}+{2}"},
        {"V(R9)+sin(t)", "V(R9)+sin(t)"},
        {"V(R1).", "{3}."},
    };
    // Added last, so it takes position 4 and leaves the positions of the four component traces as
    // the table expects them.
    CTrace* f = Add(TRACE_FUNCTION, 0, "");
    for (const Row& row : rows) {
        f->expr = row.expr;
        // One trace serves all rows, so this also shows that a new call replaces the prepared text
        // of the row before.
        f->CreateTraceRecalcDependence();
        EXPECT_EQ(f->prepared_expr, row.prepared) << row.expr;
    }
    f->expr = "V(R1)+\"my trace\"";
    f->CreateTraceRecalcDependence();
    // One flag per trace of the list, the function trace included: V(R1) sets flag 3, "my trace"
    // sets flag 1, and the trace's own flag 4 stays 0.
    EXPECT_EQ(f->depends, (std::vector<unsigned char>{0, 1, 0, 1, 0}));
}

TEST_F(TraceList, OnlyFunctionAndMathTracesWithComponentIdZeroArePrepared) {
    Add(TRACE_V, 1, "V(R1)");
    CTrace* expression = Add(TRACE_FUNCTION, -1, "V(R1)*2");
    CTrace* empty = Add(TRACE_FUNCTION, 0, "");
    CTrace* voltage = Add(TRACE_V, 1, "V(R1)");
    for (CTrace* t : {expression, empty, voltage}) {
        // Leftovers from an earlier preparation. A trace that does not qualify must have them
        // cleared, or it would go on with references that no longer belong to its expression.
        t->prepared_expr = "stale";
        t->depends = {1};
        t->CreateTraceRecalcDependence();
        EXPECT_EQ(t->prepared_expr, "");
        EXPECT_TRUE(t->depends.empty());
    }
}

TEST_F(TraceList, MathTracesMatchDisplayNamesAndTheirFunctionTakesTheWholeExpression) {
    Add(TRACE_V, 1, "V(R1)");
    Add(TRACE_FUNCTION, 0, "V(R1)*2", "double");
    // Its expression equals the display name of the trace at position 1, hence {1}. After the
    // function changes to 4, V(R1) is looked up instead and gives the component trace at position
    // 0.
    CTrace* math = Add(TRACE_MATH, 0, "double");
    math->CreateTraceRecalcDependence();
    EXPECT_EQ(math->prepared_expr, "{1}");
    math->function.func = 4; // Mean of the whole expression
    math->expr = "V(R1)";
    math->CreateTraceRecalcDependence();
    EXPECT_EQ(math->prepared_expr, "{0}");
    // A function trace never matches a component trace by its display name.
    CTrace* f = Add(TRACE_FUNCTION, 0, "double+x");
    f->CreateTraceRecalcDependence();
    EXPECT_EQ(f->prepared_expr, "{1}+x");
}

TEST_F(TraceList, FunctionTracesFindSourceTracesByDisplayName) {
    // The two sources differ in component id as well as kind: Z has id 0 and becomes {0}, Loop has
    // id 1 and stays in the expression as text.
    Add(TRACE_Z, 0, "Z");
    Add(TRACE_LOOP, 1, "Loop");
    CTrace* f = Add(TRACE_FUNCTION, 0, "Z*2+Loop");
    f->CreateTraceRecalcDependence();
    EXPECT_EQ(f->prepared_expr, "{0}*2+Loop");
}

TEST_F(TraceList, CalculationOrderPutsReferencesFirst) {
    // The list order is the reverse of what the calculation needs: f reads g and g reads V(R1), so
    // the values must be computed from the third trace back to the first. V(R2) is referred to by
    // nobody and keeps its place at the end.
    CTrace* f = Add(TRACE_FUNCTION, 0, "g+1", "f");
    CTrace* g = Add(TRACE_FUNCTION, 0, "V(R1)*2", "g");
    CTrace* v = Add(TRACE_V, 1, "V(R1)");
    CTrace* w = Add(TRACE_V, 2, "V(R2)");
    EXPECT_EQ(list()->CreateRecalcOrder(), "");
    EXPECT_EQ(v->calc_pos, 0);
    EXPECT_EQ(g->calc_pos, 1);
    EXPECT_EQ(f->calc_pos, 2);
    EXPECT_EQ(w->calc_pos, 3);
    EXPECT_TRUE(list()->has_calc_order);
    // calc_order maps a calculation step to a list position, and calc_pos is its inverse: step 0
    // is list position 2, which is v, whose calc_pos is 0.
    EXPECT_EQ(list()->calc_order, (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(list()->GetAtCalcOrder(0), v);
    EXPECT_EQ(list()->GetAtCalcOrder(2), f);
}

TEST_F(TraceList, CircularReferencesNameTheFirstTraceOfTheList) {
    Add(TRACE_V, 1, "V(R1)");
    Add(TRACE_FUNCTION, 0, "b+V(R1)", "a");
    Add(TRACE_FUNCTION, 0, "a*2", "b");
    // The result is an empty string on success and the message otherwise. Here a needs b and b
    // needs a; a stands earlier in the list, so it is the one named.
    EXPECT_EQ(list()->CreateRecalcOrder(), "Trace a: circular reference");
    EXPECT_FALSE(list()->has_calc_order);
    EXPECT_TRUE(list()->calc_order.empty());
    // The list order then serves.
    EXPECT_EQ(list()->GetAtCalcOrder(1), list()->GetAt(1));
}

TEST_F(TraceList, ACircleFoundBelowTheRootNamesTheRoot) {
    // The circle is b and c alone; a merely leads into it, yet a is named because the walk set out
    // from there.
    Add(TRACE_FUNCTION, 0, "b", "a");
    Add(TRACE_FUNCTION, 0, "c", "b");
    Add(TRACE_FUNCTION, 0, "b", "c");
    EXPECT_EQ(list()->CreateRecalcOrder(), "Trace a: circular reference");
    // Making c a constant opens the circle. The next call must start afresh, with nothing kept
    // from the failed one, and gives c, b, a.
    list()->GetAt(2)->expr = "1";
    EXPECT_EQ(list()->CreateRecalcOrder(), "");
    EXPECT_EQ(list()->calc_order, (std::vector<int>{2, 1, 0}));
}

// ---- Transient points

class TranPoints : public TraceList {
protected:
    void SetUp() override {
        calc.transient = true;
        // The solution by index: 0 is the reference node, nodes 1 and 2 stand at 1 V and 4 V, and
        // entry 3 serves as a branch current of 0.5 A. The voltage from node 1 to node 2 is thus 3
        // V throughout these tests.
        calc.x = {0.0, 1.0, 4.0, 0.5};
        calc.t = 1e-3;
    }
    // A component trace bound by hand to its nodes.
    CTrace* Bound(int kind, int i, int j, int extra, double r) {
        CTrace* t = Add(kind, 1, "x");
        // The binding is written directly into the trace, so InitTrace must not follow: it would
        // replace these nodes with those of its component.
        t->node1 = i;
        t->node2 = j;
        t->extra = extra;
        t->r = r;
        // Creates current_run. Without it a point is accepted but stored nowhere.
        t->CreateRunData(true);
        return t;
    }
    // Needs a run with at least one point, since the index would be -1 on an empty one. The check
    // is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    static double Last(const CTrace* t) {
        double x = 0.0;
        double y = 0.0;
        EXPECT_TRUE(t->current_run->GetDataAt(t->current_run->GetCount() - 1, &x, &y, false));
        return y;
    }
};

TEST_F(TranPoints, ValuesFromTheNodes) {
    struct Row {
        int kind, i, j, extra;
        double r, y;
    };
    // With v = 4 - 1 = 3: a current is x[3] = 0.5 when extra is 3, whatever r says, else 3 / 2 =
    // 1.5. Power is 3 * 0.5 = 1.5 with the branch and 9 / 2 = 4.5 without it. Node 99 reads 0, so
    // the voltage becomes 0 - 1 = -1.
    const Row rows[] = {
        {TRACE_V, 1, 2, 0, 0.0, 3.0},     // second node minus first
        {TRACE_V, -1, 2, 0, 0.0, 0.0},    // a missing node stores 0
        {TRACE_V, 0, 2, 0, 0.0, 4.0},     // the reference is a node
        {TRACE_I, 1, 2, 3, 2.0, 0.5},     // the branch unknown first
        {TRACE_I, 1, 2, 0, 2.0, 1.5},     // else v / r
        {TRACE_I, 1, 2, 0, 0.0, 0.0},     // else 0
        {TRACE_P, 1, 2, 3, 0.0, 1.5},     // v times the branch current
        {TRACE_P, 1, 2, 0, 2.0, 4.5},     // v squared over r
        {TRACE_P, 1, 2, 0, 0.0, 0.0},     // no current at all: 0, as the current trace
        {TRACE_VAR, -1, -1, 0, 7.5, 7.5}, // the variable's value
        {TRACE_S, 1, 2, 0, 1.0, 0.0},     // a state trace without its component
        {TRACE_V, 1, 99, 0, 0.0, -1.0},   // a node the solution does not hold reads 0
    };
    for (const Row& row : rows) {
        CTrace* t = Bound(row.kind, row.i, row.j, row.extra, row.r);
        ASSERT_TRUE(t->TraceAddTranPoint(false));
        ASSERT_EQ(t->current_run->GetCount(), 1);
        EXPECT_DOUBLE_EQ(Last(t), row.y) << row.kind << " " << row.i << " " << row.j;
    }
}

TEST_F(TranPoints, ReplaceOverwritesTheOnlyPoint) {
    CTrace* t = Bound(TRACE_V, 1, 2, 0, 0.0);
    doc.dc = false;
    t->current_run->compress = false;
    ASSERT_TRUE(t->TraceAddTranPoint(true)); // an empty run takes the point
    // Time and voltage both change, so the replaced point must show both: 2 ms and 6 - 1 = 5 V.
    // Appending would have left two points, and keeping the old time would show 1 ms.
    calc.t = 2e-3;
    calc.x[2] = 6.0;
    ASSERT_TRUE(t->TraceAddTranPoint(true));
    ASSERT_EQ(t->current_run->GetCount(), 1);
    double x = 0.0;
    double y = 0.0;
    ASSERT_TRUE(t->current_run->GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, 2e-3);
    EXPECT_EQ(y, 5.0);
    calc.t = 3e-3;
    ASSERT_TRUE(t->TraceAddTranPoint(false));
    EXPECT_EQ(t->current_run->GetCount(), 2);
}

TEST_F(TranPoints, WithoutACurrentRunNothingHappens) {
    CTrace* t = Add(TRACE_V, 1, "V(R1)");
    // Having no run to store into counts as success, not as an error.
    EXPECT_TRUE(t->TraceAddTranPoint(false));
    EXPECT_EQ(t->current_run, nullptr);
}

TEST_F(TranPoints, ScopeAndMathTracesStoreNothing) {
    for (int kind : {TRACE_SCOPE, TRACE_MATH}) {
        CTrace* t = Add(kind, 0, "x");
        // These traces do have a run, so the count of 0 comes from their kind and not from a
        // missing run.
        t->CreateRunData(true);
        EXPECT_TRUE(t->TraceAddTranPoint(false));
        EXPECT_EQ(t->current_run->GetCount(), 0);
    }
}

TEST_F(TranPoints, AFunctionTraceReadsTheTraceItRefersTo) {
    CTrace* v = Bound(TRACE_V, 1, 2, 0, 0.0);
    // References are matched by the source's expression, so the text given by Bound has to be
    // replaced before the order is created.
    v->expr = "V(R1)";
    CTrace* f = Add(TRACE_FUNCTION, 0, "V(R1)*2+t");
    f->CreateRunData(true);
    ASSERT_EQ(list()->CreateRecalcOrder(), "");
    ASSERT_EQ(f->prepared_expr, "{0}*2+t");
    // The source's point must be stored first: the function trace takes V(R1) from the other
    // trace's run, not from the nodes. It then computes 3 * 2 plus the time 1e-3.
    ASSERT_TRUE(v->TraceAddTranPoint(false));
    ASSERT_TRUE(f->TraceAddTranPoint(false)) << calc.GetError();
    EXPECT_DOUBLE_EQ(Last(f), 3.0 * 2 + 1e-3);
}

TEST_F(TranPoints, AFunctionTraceSkipsATimeBeforeItsLastPoint) {
    CTrace* f = Add(TRACE_FUNCTION, 0, "t*3");
    f->CreateRunData(true);
    ASSERT_EQ(list()->CreateRecalcOrder(), "");
    // The run already reaches 2 ms while the solver stands at 1 ms. The point is dropped without
    // an error, and line_continued is cleared to record the gap.
    ASSERT_TRUE(f->current_run->AddDataPoint(2e-3, 1.0));
    f->line_continued = true;
    EXPECT_TRUE(f->TraceAddTranPoint(false));
    EXPECT_FALSE(f->line_continued);
    EXPECT_EQ(f->current_run->GetCount(), 1);
}

TEST_F(TranPoints, FunctionErrors) {
    CTrace* v = Add(TRACE_V, 1, "V(R1)");
    v->CreateRunData(true); // a run without points
    CTrace* silent = Add(TRACE_FUNCTION, 0, "V(R1)+1", "silent");
    CTrace* loud = Add(TRACE_FUNCTION, 0, "1/0", "loud");
    silent->CreateRunData(true);
    loud->CreateRunData(true);
    ASSERT_EQ(list()->CreateRecalcOrder(), "");
    silent->line_continued = true;
    // "No data" begins with "_": skipped without a message.
    EXPECT_TRUE(silent->TraceAddTranPoint(false));
    // A skipped value breaks the line just as a skipped time does, although the call reports
    // success.
    EXPECT_FALSE(silent->line_continued);
    EXPECT_EQ(silent->current_run->GetCount(), 0);
    EXPECT_EQ(calc.GetError(), "");
    // A real evaluation error returns false and stores no point; the message carries the trace's
    // display name.
    EXPECT_FALSE(loud->TraceAddTranPoint(false));
    EXPECT_EQ(loud->current_run->GetCount(), 0);
    EXPECT_EQ(calc.GetError(), "Trace loud : Division by zero\n");
}

TEST_F(TranPoints, AFunctionTraceNamingAParameterReadsIt) {
    std::unique_ptr<CCmp> owned = ElemSet.NewCmp("R_R", doc.cmps.get());
    ASSERT_NE(owned, nullptr);
    // The cast relies on the type R_R being created as a CElemR. The pointer is taken before the
    // document receives ownership and remains usable afterwards.
    auto* r1 = static_cast<CElemR*>(owned.get());
    r1->name = "R1";
    r1->m_r.SetVal(47.0);
    doc.cmps->Add(std::move(owned));
    CTrace* f = Add(TRACE_FUNCTION, 0, " R1.R ");
    // No component is passed: the expression itself, without its surrounding blanks, names the
    // parameter. No calculation order is created before the point below, since the value comes
    // from the bound parameter and not from a prepared expression.
    f->InitTrace(&calc, nullptr, false);
    ASSERT_NE(f->param_value, nullptr);
    EXPECT_EQ(f->param_copy.d, 47.0);
    f->CreateRunData(true);
    ASSERT_TRUE(f->TraceAddTranPoint(false));
    EXPECT_EQ(Last(f), 47.0);
    // A parameter inside a larger expression is not a plain name, so binding again must drop the
    // earlier parameter; otherwise the trace would go on showing 47 instead of the expression.
    f->expr = "R1.R*2";
    f->InitTrace(&calc, nullptr, false);
    EXPECT_EQ(f->param_value, nullptr);
}

TEST_F(TranPoints, BindingAsksTheComponentForItsNodes) {
    std::unique_ptr<CCmp> owned = ElemSet.NewCmp("R_R", doc.cmps.get());
    ASSERT_NE(owned, nullptr);
    auto* r1 = static_cast<CElemR*>(owned.get());
    r1->m_r.SetVal(2.0);
    r1->nodes[0] = 1;
    r1->nodes[1] = 2;
    CTrace* t = Add(TRACE_I, 1, "I(R1)");
    // The component is handed over directly and is not in the document's list. Its nodes and
    // resistance are enough for the current, so ask_cmp stays null and the point is computed as 3
    // / 2 = 1.5.
    t->InitTrace(&calc, r1, false);
    EXPECT_EQ(t->ask_cmp, nullptr);
    EXPECT_EQ(t->node1, 1);
    EXPECT_EQ(t->node2, 2);
    EXPECT_EQ(t->r, 2.0);
    t->CreateRunData(true);
    ASSERT_TRUE(t->TraceAddTranPoint(false));
    EXPECT_DOUBLE_EQ(Last(t), 1.5);
    // A state trace asks the component; a run without it forgets the binding.
    CTrace* s = Add(TRACE_S, 1, "S(R1)");
    s->InitTrace(&calc, r1, false);
    EXPECT_EQ(s->ask_cmp, r1);
    s->InitTrace(&calc, nullptr, false);
    EXPECT_EQ(s->ask_cmp, nullptr);
    t->InitTrace(&calc, nullptr, false);
    EXPECT_EQ(t->node1, -1);
}

TEST_F(TranPoints, DCPoints) {
    CTrace* t = Bound(TRACE_V, 1, 2, 0, 0.0);
    EXPECT_FALSE(t->TraceAddDCPoint(0)); // no array
    // The argument of TraceAddDCPoint is an index into this array, which must be sized beforehand.
    // The -1 entries show that writing index 1 leaves its neighbours alone, and index 3 is refused
    // rather than growing the array.
    t->dc_values.assign(3, -1.0);
    EXPECT_TRUE(t->TraceAddDCPoint(1));
    EXPECT_EQ(t->dc_values, (std::vector<double>{-1.0, 3.0, -1.0}));
    EXPECT_FALSE(t->TraceAddDCPoint(3));
    CTrace* f = Add(TRACE_FUNCTION, 0, "2+3");
    f->dc_values.assign(1, 0.0);
    // A function trace needs its prepared expression here too, even when it refers to no other
    // trace.
    ASSERT_EQ(list()->CreateRecalcOrder(), "");
    EXPECT_TRUE(f->TraceAddDCPoint(0));
    EXPECT_EQ(f->dc_values[0], 5.0);
}

// ---- AC points

class FreqPoints : public testing::Test {
protected:
    void SetUp() override {
        calc.transient = false;
        // Real and imaginary parts of the AC solution by index. Four entries leave index 3 free
        // for a branch current beside nodes 1 and 2.
        calc.y.assign(4, 0.0);
        calc.y_imag.assign(4, 0.0);
    }
    CTrace* Add(int kind, int i, int j, int extra) {
        auto trace = std::make_unique<CTrace>(doc.freq->traces.get());
        trace->kind = kind;
        trace->cmp_id = kind == TRACE_V ? 1 : 0;
        trace->expr = "x";
        // The kind's number becomes part of the name, which is why the loop trace reports itself
        // as T9 in its error message.
        trace->name = "T" + std::to_string(kind);
        trace->node1 = i;
        trace->node2 = j;
        trace->extra = extra;
        trace->CreateRunData(true);
        CTrace* raw = trace.get();
        doc.freq->traces->Add(std::move(trace));
        return raw;
    }
    // Node 2 at magnitude m and phase deg, node 1 at 0.
    void SetNode(int n, double m, double deg) {
        calc.y[std::size_t(n)] = m * std::cos(deg * kPi / 180);
        calc.y_imag[std::size_t(n)] = m * std::sin(deg * kPi / 180);
    }
    static void Point(const CTrace* t, int i, double& m, double& p) {
        double f = 0.0;
        // The values come back through references because ASSERT needs a void function. A failure
        // leaves this helper alone, so the calling test goes on with its old m and p.
        ASSERT_TRUE(t->current_run->GetFreqDataAt(i, &f, &m, &p));
    }

    CDoc doc;
    CCalc& calc = *doc.calc;
};

TEST_F(FreqPoints, PhasesAreUnwrappedFromTheSecondPointOn) {
    CTrace* t = Add(TRACE_V, 1, 2, 0);
    const double phases[] = {10.0, 170.0, -170.0, -10.0, 100.0};
    // A jump of more than half a turn is taken as a wrap. From 170 to -170 is -340, so 360 is
    // added and 190 stored; -10 then becomes 350 and 100 becomes 460, each within 180 of the
    // stored phase before it.
    const double stored[] = {10.0, 170.0, 190.0, 350.0, 460.0};
    for (int k = 0; k < 5; ++k) {
        SetNode(2, 2.0, phases[k]);
        ASSERT_TRUE(t->TraceAddFreqPoint(10.0 * (k + 1)));
    }
    for (int k = 0; k < 5; ++k) {
        double m = 0.0;
        double p = 0.0;
        Point(t, k, m, p);
        EXPECT_NEAR(m, 2.0, 1e-12);
        EXPECT_NEAR(p, stored[k], 1e-6) << k;
    }
}

TEST_F(FreqPoints, VoltageAndCurrent) {
    SetNode(1, 1.0, 0.0);
    SetNode(2, 3.0, 0.0);
    calc.y_imag[2] = 2.0; // node 2 at 3 + 2j, node 1 at 1: 2 + 2j
    CTrace* v = Add(TRACE_V, 1, 2, 0);
    CTrace* i = Add(TRACE_I, 1, 2, 0);
    i->r = 2.0;
    // Has neither a branch unknown nor a resistance set, so no current can be derived and the
    // point is stored as 0 with phase 0.
    CTrace* open = Add(TRACE_I, 1, 2, 0);
    ASSERT_TRUE(v->TraceAddFreqPoint(1.0));
    ASSERT_TRUE(i->TraceAddFreqPoint(1.0));
    ASSERT_TRUE(open->TraceAddFreqPoint(1.0));
    double m = 0.0;
    double p = 0.0;
    Point(v, 0, m, p);
    EXPECT_NEAR(m, std::sqrt(8.0), 1e-12);
    // 45 degrees through the eleven-decimal pi.
    EXPECT_DOUBLE_EQ(p, std::atan2(2.0, 2.0) * 180 / 3.14159265358);
    Point(i, 0, m, p);
    EXPECT_NEAR(m, std::sqrt(8.0) / 2, 1e-12);
    Point(open, 0, m, p);
    EXPECT_EQ(m, 0.0);
    EXPECT_EQ(p, 0.0);
}

TEST_F(FreqPoints, ImpedanceOfTheSourceBranch) {
    // A 1 V source whose branch current is 0.01 - 0.01j: Z = 50 + 50j.
    calc.y[3] = 0.01;
    calc.y_imag[3] = -0.01;
    // The nodes are left at 0, so the 1 V does not come from them: with a branch given, the
    // impedance is 1 / (0.01 - 0.01j), of magnitude sqrt(5000) and phase 45 degrees.
    CTrace* z = Add(TRACE_Z, 0, 1, 3);
    ASSERT_TRUE(z->TraceAddFreqPoint(1.0));
    double m = 0.0;
    double p = 0.0;
    Point(z, 0, m, p);
    EXPECT_NEAR(m, std::sqrt(5000.0), 1e-9);
    EXPECT_NEAR(p, 45.0, 1e-9);
    // A branch current below 1e-12: 0 and 0.
    calc.y[3] = 1e-13;
    calc.y_imag[3] = 0.0;
    ASSERT_TRUE(z->TraceAddFreqPoint(2.0));
    Point(z, 1, m, p);
    EXPECT_EQ(m, 0.0);
    EXPECT_EQ(p, 0.0);
}

TEST_F(FreqPoints, GammaAndVSWROfTheReferenceImpedance) {
    // A current source driving 50 ohm: Z = z0, Gamma 0, VSWR 1.
    calc.y[2] = 50.0;
    // Without a branch the node voltage itself is the impedance, as for a source of 1 A. The
    // reference of 50 ohm is not set here. For 150 ohm, Gamma is (150 - 50) / (150 + 50) = 0.5 and
    // VSWR is (1 + 0.5) / (1 - 0.5) = 3.
    CTrace* g = Add(TRACE_GAMMA, 0, 2, 0);
    CTrace* s = Add(TRACE_VSWR, 0, 2, 0);
    ASSERT_TRUE(g->TraceAddFreqPoint(1.0));
    ASSERT_TRUE(s->TraceAddFreqPoint(1.0));
    double m = 0.0;
    double p = 0.0;
    Point(g, 0, m, p);
    EXPECT_NEAR(m, 0.0, 1e-12);
    Point(s, 0, m, p);
    EXPECT_NEAR(m, 1.0, 1e-12);
    // 150 ohm: Gamma 0.5, VSWR 3.
    calc.y[2] = 150.0;
    ASSERT_TRUE(g->TraceAddFreqPoint(2.0));
    ASSERT_TRUE(s->TraceAddFreqPoint(2.0));
    Point(g, 1, m, p);
    EXPECT_NEAR(m, 0.5, 1e-12);
    Point(s, 1, m, p);
    EXPECT_NEAR(m, 3.0, 1e-12);
}

TEST_F(FreqPoints, LoopGainAndAWrongSourceLocation) {
    // A = 2 at node 1, B = 1 at node 2: the gain -A/B has magnitude 2 and phase 180.
    calc.y[1] = 2.0;
    calc.y[2] = 1.0;
    CTrace* loop = Add(TRACE_LOOP, 1, 2, 0);
    ASSERT_TRUE(loop->TraceAddFreqPoint(1.0));
    double m = 0.0;
    double p = 0.0;
    Point(loop, 0, m, p);
    EXPECT_DOUBLE_EQ(m, 2.0);
    // The absolute value is compared because a negative real gain lies on the branch cut of the
    // arctangent: the sign of a zero imaginary part decides between +180 and -180.
    EXPECT_NEAR(std::fabs(p), kPi * 180 / 3.14159265358, 1e-9);
    // With B at 0 the quotient has no value: the call fails and stores nothing, so the next good
    // point gets index 1.
    calc.y[2] = 0.0;
    EXPECT_FALSE(loop->TraceAddFreqPoint(2.0));
    EXPECT_EQ(loop->current_run->GetCount(), 1);
    EXPECT_EQ(calc.GetError(), "Trace T9 : Wrong AC source location for open loop trace\n");
    // No voltage at the first node: 0 and 0, no error.
    calc.ClearError();
    // B is still 0 here, so a zero at the first node has to be decided before B is looked at;
    // otherwise this point would fail like the one above.
    calc.y[1] = 0.0;
    ASSERT_TRUE(loop->TraceAddFreqPoint(3.0));
    Point(loop, 1, m, p);
    EXPECT_EQ(m, 0.0);
}

// A component whose nodes do not suffice: it gives its AC current itself.
class CAskedCmp : public kx9test::CTestR {
public:
    CAskedCmp() : CTestR("R1", 1, 2, 1.0) {}
    bool GetTraceNodes(CCalc*, std::int32_t, std::int32_t&, std::int32_t&, std::int32_t&,
                       double&) override {
        // Refusing to give nodes makes InitTrace store the component in ask_cmp, and points are
        // then fetched through GetTraceData.
        return false;
    }
    void GetTraceData(CCalc*, std::int32_t kind, double* a, double* b) override {
        asked_kind = kind;
        // Real and imaginary part of the current; either pointer may be null. The value -3 + 0j
        // should come out as magnitude 3 and phase 180.
        if (a) *a = -3.0;
        if (b) *b = 0.0;
    }
    std::int32_t asked_kind = -1;
};

TEST_F(FreqPoints, AComponentAskedForItsValueGivesTheCurrent) {
    CAskedCmp cmp;
    CTrace* t = Add(TRACE_V, -1, -1, 0);
    t->InitTrace(&calc, &cmp, false);
    ASSERT_EQ(t->ask_cmp, &cmp);
    ASSERT_TRUE(t->TraceAddFreqPoint(1.0));
    EXPECT_EQ(cmp.asked_kind, TRACE_I); // whatever the trace's kind
    double m = 0.0;
    double p = 0.0;
    Point(t, 0, m, p);
    EXPECT_EQ(m, 3.0);
    EXPECT_NEAR(p, 180 * kPi / 3.14159265358, 1e-9);
}

TEST_F(FreqPoints, TheBranchOfACurrentSourceIsNoUnknownOfTheACRun) {
    kx9test::CTestR source("I1", 1, 2, 1.0);
    source.first_extra = 3;
    CTrace* z = Add(TRACE_Z, -1, -1, 0);
    // Two conditions must meet before the branch is dropped: type 31 and the AC flag passed as
    // true. Each is tried alone first and leaves extra at 3; with both, extra is 0 while the nodes
    // stay bound.
    z->InitTrace(&calc, &source, true);
    EXPECT_EQ(z->extra, 3); // not a current source
    source.type_id = 31;
    z->InitTrace(&calc, &source, false);
    EXPECT_EQ(z->extra, 3);
    z->InitTrace(&calc, &source, true);
    EXPECT_EQ(z->extra, 0);
    EXPECT_EQ(z->node1, 1);
    EXPECT_EQ(z->node2, 2);
}

TEST_F(FreqPoints, AFunctionTraceOfTheFrequencyVariables) {
    // Gives the expression its s and w, and must come before the point is computed. As s is j
    // times w, s/w is j at any frequency, so the result does not depend on the 100 chosen here.
    calc.freq_vars.SetFreqVarlist(100.0);
    auto trace = std::make_unique<CTrace>(doc.freq->traces.get());
    trace->kind = TRACE_FUNCTION;
    trace->cmp_id = 0;
    trace->expr = "1/(1+s/w)"; // 1/(1+j): 1/sqrt 2 at -45 degrees
    CTrace* f = trace.get();
    doc.freq->traces->Add(std::move(trace));
    f->CreateRunData(true);
    ASSERT_EQ(doc.freq->traces->CreateRecalcOrder(), "");
    ASSERT_TRUE(f->TraceAddFreqPoint(100.0)) << calc.GetError();
    double m = 0.0;
    double p = 0.0;
    Point(f, 0, m, p);
    EXPECT_NEAR(m, 1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(p, -45.0 * kPi / 3.14159265358, 1e-9);
}

} // namespace

} // namespace trace_points_test
