/*
 * Checks how an analysis completes and orders added traces, manages the records of its stored
 * runs, writes itself to XML, and appends computed points during a run. The fixture supplies one
 * resistor named R1 with id 3, from which expressions such as V(R1) are built. Stored runs live in
 * the traces while their records live in the analysis, linked by run id, and several tests check
 * that the two stay in step. The point tests skip the solver: they fill in the solution vector and
 * the trace nodes by hand and then ask for a point.
 */
#include "document/Tran.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TestCmps.h"
#include "support/TestTraces.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tran_test {

namespace {

std::unique_ptr<SStorage> Record(int id, const char* name = "") {
    auto s = std::make_unique<SStorage>();
    s->id = id;
    s->name = name;
    return s;
}

// Despite its name this joins the names of the records, so records that share an id can still be
// told apart.
std::string Ids(const CTran& tran) {
    std::string text;
    for (int i = 0; i < tran.GetStorageSize(); ++i)
        text += (i ? " " : "") + tran.GetStorageAt(i)->name;
    return text;
}

struct TranFixture : ::testing::Test {
    CDoc doc;
    CTran& tran = *doc.tran;

    TranFixture() {
        // The id is set explicitly because traces refer to components by id, and 3 differs from
        // both node numbers, so a mix-up would show.
        auto r = std::make_unique<kx9test::CTestR>("R1", 1, 2, 1.0);
        r->id = 3;
        doc.cmps->Add(std::move(r));
    }

    CTrace* AddTrace(int kind, int cmpId, const char* name, int mode = TRACE_ANALOG) {
        auto t = std::make_unique<CTrace>(tran.traces.get());
        t->mode = mode;
        // The list takes ownership in the next call, so the plain pointer has to be taken first.
        // It stays valid for as long as the list keeps the trace.
        CTrace* made = t.get();
        tran.AddTranTrace(std::move(t), kind, cmpId, name, 0x0000ff);
        return made;
    }
};

// The kind decides where the expression comes from: the component's name, a fixed word, or for
// function and math traces the given text. For component traces a non-empty name is appended to
// the expression, so x gives V(R1)_x, while an empty one leaves the trace unnamed. A data trace
// keeps the expression it had. Id -4 on a VSWR trace is stored as 0, but -1 on a math trace is
// kept because it marks an expression trace.
TEST_F(TranFixture, AddTranTraceCompletesTheTrace) {
    struct Row {
        int kind;
        int cmp_id;
        const char* name;
        int stored_id;
        const char* expr;
        const char* trace_name;
    };
    const Row rows[] = {
        {TRACE_V, 3, "x", 3, "V(R1)", "V(R1)_x"},
        {TRACE_I, 3, "", 3, "I(R1)", ""},
        {TRACE_P, 3, "y", 3, "P(R1)", "P(R1)_y"},
        {TRACE_S, 3, "", 3, "S(R1)", ""},
        {TRACE_VAR, 3, "", 3, "R1", ""},
        {TRACE_LOOP, 0, "ignored", 0, "Open loop", ""},
        {TRACE_Z, 0, "", 0, "Z", ""},
        {TRACE_GAMMA, 0, "", 0, "Gamma", ""},
        {TRACE_VSWR, -4, "", 0, "VSWR", ""},
        {TRACE_SCOPE, 0, "", 0, "Scope", ""},
        {TRACE_FUNCTION, 0, "t*2", 0, "t*2", ""},
        {TRACE_MATH, 0, "V(R1)", 0, "V(R1)", ""},
        {TRACE_MATH, -1, "V(R1)*3", -1, "V(R1)*3", ""},
        {TRACE_DATA, 0, "kept", 0, "before", ""},
    };
    for (const Row& row : rows) {
        auto t = std::make_unique<CTrace>(tran.traces.get());
        // Mode, output and expression start with values that differ from the expected ones, so the
        // checks show that adding a trace resets them.
        t->mode = TRACE_BUS;
        t->ac_out = 2;
        t->expr = "before";
        CTrace* made = t.get();
        tran.AddTranTrace(std::move(t), row.kind, row.cmp_id, row.name, 0x123456);
        EXPECT_EQ(made->kind, row.kind);
        EXPECT_EQ(made->cmp_id, row.stored_id) << row.expr;
        EXPECT_EQ(made->expr, row.expr);
        EXPECT_EQ(made->name, row.trace_name) << row.expr;
        EXPECT_EQ(made->mode, TRACE_ANALOG);
        EXPECT_EQ(made->ac_out, 0);
        EXPECT_EQ(made->color, TColor(0x123456));
        EXPECT_TRUE(made->selected);
        EXPECT_TRUE(made->newly_added);
        EXPECT_EQ(tran.traces->GetAt(tran.traces->Count() - 1), made);
    }
    // Only the most recent trace is marked as newly added.
    int marked = 0;
    // Adding up the flags counts the marked traces. Each addition has to clear the mark of the
    // previous one, or the sum would be 14.
    for (int i = 0; i < tran.traces->Count(); ++i)
        marked += tran.traces->GetAt(i)->newly_added;
    EXPECT_EQ(marked, 1);
    // A null trace is ignored and leaves the count at one per table row.
    tran.AddTranTrace(nullptr, TRACE_V, 3, "", 0);
    EXPECT_EQ(tran.traces->Count(), int(std::size(rows)));
}

// Adding a trace also puts the list in order. The digital trace was appended directly and sits
// behind the analog one until the next AddTranTrace moves it to the front; the analog traces keep
// their order.
TEST_F(TranFixture, AddTranTraceRearrangesTheList) {
    CTrace* analog = AddTrace(TRACE_V, 3, "a");
    // A digital trace already in the list but behind the analog one.
    auto d = std::make_unique<CTrace>(tran.traces.get());
    d->mode = TRACE_DIGITAL;
    d->window = 3;
    CTrace* digital = d.get();
    tran.traces->Add(std::move(d));
    CTrace* added = AddTrace(TRACE_I, 3, "b");
    ASSERT_EQ(tran.traces->Count(), 3);
    EXPECT_EQ(tran.traces->GetAt(0), digital);
    EXPECT_EQ(tran.traces->GetAt(1), analog);
    EXPECT_EQ(tran.traces->GetAt(2), added);
    // A trace of a component that is gone keeps the expression it had.
    auto gone = std::make_unique<CTrace>(tran.traces.get());
    gone->expr = "V(R9)";
    CTrace* g = gone.get();
    tran.AddTranTrace(std::move(gone), TRACE_V, 9, "n", 0);
    EXPECT_EQ(g->cmp_id, 9);
    // With component 9 missing there is no name to build from, so the existing expression stays
    // and the suffix n is added to it for the trace name.
    EXPECT_EQ(g->expr, "V(R9)");
    EXPECT_EQ(g->name, "V(R9)_n");
}

// The first new id is 1, as 0 belongs to the current run. With ids 0, 2 and 5 present the next is
// 6, so gaps such as 1 or 3 are not filled.
TEST_F(TranFixture, NewStorageIds) {
    EXPECT_EQ(tran.GetNewStorageId(), 1);
    tran.AddStorage(Record(0));
    tran.AddStorage(Record(2));
    tran.AddStorage(Record(5));
    EXPECT_EQ(tran.GetNewStorageId(), 6);
    // One lookup goes by id and the other by list index, so id 2 is the record at index 1. Both
    // give null when nothing matches.
    EXPECT_EQ(tran.GetStorage(2), tran.GetStorageAt(1));
    EXPECT_EQ(tran.GetStorage(4), nullptr);
    EXPECT_EQ(tran.GetStorageAt(3), nullptr);
    EXPECT_EQ(tran.GetStorageAt(-1), nullptr);
}

// Called with false the method just answers whether stored runs exist and removes nothing. The
// record with id 0 does not count as stored, so a list holding it alone gives false.
TEST_F(TranFixture, ClearAllStorageAnswersWhetherThereIsAnything) {
    struct Row {
        std::vector<int> ids;
        bool anything;
    };
    const Row rows[] = {{{}, false}, {{0}, false}, {{0, 1}, true}, {{4}, true}, {{1, 0}, true}};
    for (const Row& row : rows) {
        CTran analysis(nullptr, true);
        for (int id : row.ids)
            analysis.AddStorage(Record(id));
        EXPECT_EQ(analysis.ClearAllStorage(false), row.anything);
        EXPECT_EQ(analysis.GetStorageSize(), int(row.ids.size()));
    }
}

// Called with true it deletes runs with positive ids from the traces, expression traces included,
// together with their records. The current run 0 and the run with id -1 remain, and so does the
// record named Run.
TEST_F(TranFixture, ClearAllStorageDeletesStoredRunsAndTheirRecords) {
    CTrace* v = AddTrace(TRACE_V, 3, "");
    CTrace* expression = AddTrace(TRACE_FUNCTION, -1, "t");
    v->CreateRunData(true);
    v->CreateData(1);
    v->CreateData(2);
    v->CreateData(-1);
    expression->CreateData(2);
    tran.AddStorage(Record(0, "Run"));
    tran.AddStorage(Record(1, "one"));
    tran.AddStorage(Record(2, "two"));
    EXPECT_TRUE(tran.ClearAllStorage(true));
    EXPECT_EQ(Ids(tran), "Run");
    ASSERT_EQ(v->GetDataSize(), 2);
    EXPECT_EQ(v->GetDataAt(0)->run_id, 0);
    EXPECT_EQ(v->GetDataAt(1)->run_id, -1);
    EXPECT_EQ(expression->GetDataSize(), 0);
    EXPECT_FALSE(tran.ClearAllStorage(false));
}

// A record survives if some trace other than an expression trace has a run with its id. Record 7
// has a run just on an expression trace and goes, record 3 has none, and of the two records with
// id 2 the first is kept.
TEST_F(TranFixture, DeleteEmptyStorageKeepsRecordsWithRuns) {
    CTrace* v = AddTrace(TRACE_V, 3, "");
    CTrace* expression = AddTrace(TRACE_FUNCTION, -1, "t");
    CTrace* function = AddTrace(TRACE_FUNCTION, 0, "t*2");
    v->CreateRunData(true);
    v->CreateData(2);
    function->CreateData(5);
    expression->CreateData(7); // runs of expression traces keep no record
    tran.AddStorage(Record(7, "seven"));
    tran.AddStorage(Record(0, "Run"));
    tran.AddStorage(Record(3, "three"));
    tran.AddStorage(Record(2, "two"));
    tran.AddStorage(Record(5, "five"));
    tran.AddStorage(Record(2, "second two"));
    tran.DeleteEmptyStorage();
    EXPECT_EQ(Ids(tran), "Run two five");
    // Once the current run is gone, so is its record.
    v->DeleteData(0);
    v->DeleteData(2);
    tran.DeleteEmptyStorage();
    EXPECT_EQ(Ids(tran), "five");
}

// The traces are written into a child named Traces. The expression trace is left out because the
// second argument is false, so one trace is written and read back.
TEST_F(TranFixture, SerializeTranHandsTheTracesOn) {
    EXPECT_FALSE(tran.SerializeTran(nullptr, false));
    AddTrace(TRACE_V, 3, "");
    AddTrace(TRACE_FUNCTION, -1, "t");
    CXMLNode node("Tran");
    ASSERT_TRUE(tran.SerializeTran(&node, false));
    ASSERT_EQ(node.ChildCount(), 1);
    CXMLNode* list = node.GetNode("Traces", 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ChildCount(), 1);

    // The node's write flag sets the direction, so clearing it turns the same call into a read.
    node.write = false;
    CTran back(&doc, true);
    ASSERT_TRUE(back.SerializeTran(&node, false));
    ASSERT_EQ(back.traces->Count(), 1);
    EXPECT_EQ(back.traces->GetAt(0)->expr, "V(R1)");
    // Without a "Traces" child the list stays as it is.
    CXMLNode empty("Tran");
    empty.write = false;
    EXPECT_TRUE(back.SerializeTran(&empty, false));
    EXPECT_EQ(back.traces->Count(), 1);
}

// Provides a solved state without running the solver. The solution vector is indexed by node, and
// a voltage trace takes x[2] - x[1], which is 4 - 1 = 3 at the start.
class TranPointFixture : public TranFixture {
protected:
    CCalc& calc = *doc.calc;
    void SetUp() override {
        calc.transient = true;
        calc.x = {0.0, 1.0, 4.0};
        calc.t = 1e-3;
    }
    // Adds the trace directly to the list, without the completion and sorting of AddTranTrace, so
    // the order of the calls is the list order. The nodes are set here because InitTraces is not
    // called, and the run is created because points go to current_run.
    CTrace* Trace(int kind, int cmpId, const char* expr, const char* name = "") {
        CTrace* t = kx9test::AddTrace(*tran.traces, kind, cmpId, expr);
        t->name = name;
        t->node1 = 1;
        t->node2 = 2;
        t->CreateRunData(true);
        return t;
    }
    static int Count(const CTrace* t) { return t->current_run->GetCount(); }
};

// A failing trace makes the call return false and reports its name, but the others must still get
// their point or their runs would differ in length. The expression trace gets no point and causes
// no error.
TEST_F(TranPointFixture, EveryTraceIsServedAfterAFailure) {
    EXPECT_TRUE(tran.AddTranPoint(false));
    CTrace* loud = Trace(TRACE_FUNCTION, 0, "1/0", "loud");
    CTrace* voltage = Trace(TRACE_V, 1, "V(R1)");
    CTrace* twice = Trace(TRACE_FUNCTION, 0, "t*2");
    CTrace* expression = Trace(TRACE_V, -1, "V(R1)");
    // The calculation order has to be built before points are added; an empty text means that no
    // expression was rejected. Division by zero shows up later, when the value is computed.
    ASSERT_EQ(tran.traces->CreateRecalcOrder(), "");
    EXPECT_FALSE(tran.AddTranPoint(false));
    EXPECT_EQ(calc.GetError(), "Trace loud : Division by zero\n");
    EXPECT_EQ(Count(loud), 0);
    ASSERT_EQ(Count(voltage), 1);
    ASSERT_EQ(Count(twice), 1);
    EXPECT_EQ(Count(expression), 0);
    double x = 0.0;
    double y = 0.0;
    ASSERT_TRUE(twice->current_run->GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, 1e-3);
    EXPECT_EQ(y, 2e-3);
    ASSERT_TRUE(voltage->current_run->GetDataAt(0, &x, &y, false));
    EXPECT_EQ(y, 3.0);
    // Replacing keeps the newest point only.
    calc.ClearError();
    // The new expression makes the trace valid, and the order is rebuilt so that the change takes
    // effect.
    loud->expr = "2";
    ASSERT_EQ(tran.traces->CreateRecalcOrder(), "");
    calc.t = 2e-3;
    calc.x = {0.0, 1.0, 6.0};
    // With true the new point takes the place of the old one, so the count stays at 1 and y
    // becomes 6 - 1 = 5.
    EXPECT_TRUE(tran.AddTranPoint(true));
    EXPECT_EQ(Count(voltage), 1);
    ASSERT_TRUE(voltage->current_run->GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, 2e-3);
    EXPECT_EQ(y, 5.0);
    EXPECT_EQ(Count(loud), 1);
}

TEST_F(TranPointFixture, PointsFollowTheCalculationOrder) {
    // The function trace comes first in the list but reads the voltage trace's new point.
    CTrace* twice = Trace(TRACE_FUNCTION, 0, "V(R1)*2");
    CTrace* voltage = Trace(TRACE_V, 1, "V(R1)");
    ASSERT_EQ(tran.traces->CreateRecalcOrder(), "");
    EXPECT_TRUE(tran.AddTranPoint(false));
    ASSERT_EQ(Count(voltage), 1);
    double x = 0.0;
    double y = 0.0;
    ASSERT_TRUE(twice->current_run->GetDataAt(0, &x, &y, false));
    // The new voltage is 3, so doubling gives 6. In plain list order the function trace would be
    // computed while the voltage trace still had no point.
    EXPECT_EQ(y, 6.0);
}

// The argument is an index into dc_values, so each trace needs an array of sufficient size
// beforehand. The expression trace has none and is skipped without being counted as a failure.
TEST_F(TranPointFixture, DcPointsGoToEveryTraceWithItsArray) {
    EXPECT_TRUE(tran.AddTranDCPoint(0));
    CTrace* voltage = Trace(TRACE_V, 1, "V(R1)");
    CTrace* scope = Trace(TRACE_SCOPE, 0, "Scope");
    CTrace* expression = Trace(TRACE_V, -1, "V(R1)");
    voltage->dc_values.assign(3, 0.0);
    scope->dc_values.assign(3, 0.0);
    EXPECT_TRUE(tran.AddTranDCPoint(1));
    EXPECT_EQ(voltage->dc_values[1], 3.0);
    // A trace without the array fails, the others are still served.
    CTrace* bare = Trace(TRACE_V, 2, "V(R2)");
    calc.x = {0.0, 1.0, 2.0};
    EXPECT_FALSE(tran.AddTranDCPoint(2));
    // The voltage is now 2 - 1 = 1 and is stored although the bare trace makes the call return
    // false. The missing array is not created on the way.
    EXPECT_EQ(voltage->dc_values[2], 1.0);
    EXPECT_TRUE(bare->dc_values.empty());
    EXPECT_TRUE(expression->dc_values.empty());
}

} // namespace

} // namespace tran_test
