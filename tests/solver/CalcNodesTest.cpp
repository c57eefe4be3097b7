/*
 * Runs small circuits of test components through the solver, from the numbering of nets to the
 * text of error messages. A component's pins start with document net numbers; CreateMatr sorts
 * these into matrix rows and writes the new numbers back into the components, FillMatr stamps the
 * rows, and SolveStamped leaves voltages and currents in calc.x. The order is fixed: the
 * components must be in calc.run_cmps before CreateMatr, and CreateMatr must come before FillMatr.
 * Values and states may change between solves without new numbering, because Solve stamps again.
 * The later tests cover float_fix, the second stamping pass, merged nets and the start of a run.
 */
#include "document/Cmps.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "solver/StaticSolve.h"
#include "support/TestCmps.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace calc_nodes_test {

namespace {

using namespace kx9test;

// A solver with a run list of test components.
class CalcCircuit : public testing::Test {
protected:
    // Appends the component to the run list and returns a raw pointer for the test to inspect. The
    // run list holds plain pointers, so owned keeps the objects alive; both lists grow together,
    // so owned[0] is the first component added.
    template <class T, class... Args>
    T* Add(Args... args) {
        auto cmp = std::make_unique<T>(args...);
        T* raw = cmp.get();
        calc.run_cmps.push_back(raw);
        owned.push_back(std::move(cmp));
        return raw;
    }

    // A static solve with fresh stamps.
    bool Solve() { return calc.FillMatr() && SolveStamped(calc); }

    CDoc doc;
    // Built from the address of doc, so doc has to be declared before it.
    CCalc calc{&doc};
    std::vector<std::unique_ptr<CCmp>> owned;
};

TEST_F(CalcCircuit, NetsAreNumberedInAscendingOrderThenTheExtraUnknowns) {
    CTestR* r1 = Add<CTestR>("R1", 7, 3, 1000.0);
    CTestV* v1 = Add<CTestV>("V1", 0, 7, 1.0);
    CTestR* r2 = Add<CTestR>("R2", 3, 3, 1000.0);
    CTestI* i1 = Add<CTestI>("I1", -4, 0, 1.0);
    ASSERT_TRUE(calc.CreateMatr());
    // Nets -4, 3, 7 become 1, 2, 3; V1's current is 4, I1's 5.
    EXPECT_EQ(calc.net_count, 3);
    EXPECT_EQ(calc.extra_total, 2);
    EXPECT_EQ(calc.function_count, 0);
    // Index 0 is the reference, so 1 + 3 nets + 2 extra unknowns make 6. Without function nodes
    // the total is the same.
    EXPECT_EQ(calc.unknown_count, 6);
    EXPECT_EQ(calc.total_count, 6);
    EXPECT_EQ(r1->nodes[0], 3);
    EXPECT_EQ(r1->nodes[1], 2);
    EXPECT_EQ(v1->nodes[0], 0);
    EXPECT_EQ(v1->nodes[1], 3);
    EXPECT_EQ(v1->first_extra, 4);
    EXPECT_EQ(r2->nodes[0], 2);
    EXPECT_EQ(r2->nodes[1], 2);
    EXPECT_EQ(i1->nodes[0], 1);
    EXPECT_EQ(i1->first_extra, 5);
    // Six unknowns are few enough for dense rows, so the plain formula holds: 80 * 6 + 67 * 6 + 18
    // * 36 = 1530 bytes.
    EXPECT_EQ(calc.matrix_bytes, CCalc::MatrixBytes(6, 6));
    // The net table serves the numbering only and is empty once CreateMatr returns.
    EXPECT_TRUE(calc.net_table.empty());
}

TEST_F(CalcCircuit, SignalOnlyNetsAreFunctionNodesInTransientRuns) {
    Add<CTestR>("R1", 2, 0, 1000.0);
    CTestOut* y1 = Add<CTestOut>("Y1", 5, 1.0);
    ASSERT_TRUE(calc.CreateMatr());
    EXPECT_EQ(calc.net_count, 1);
    EXPECT_EQ(calc.function_count, 1);
    EXPECT_EQ(calc.unknown_count, 2);
    // The reference and net 2 are the 2 unknowns. Net 5 gets index 2, just past them, so it has a
    // place in x but no row in the matrix.
    EXPECT_EQ(calc.total_count, 3);
    EXPECT_EQ(y1->nodes[0], 2);
    EXPECT_TRUE(calc.IsFunctionNode(2));
    ASSERT_TRUE(calc.FillMatr());
    // No solve is needed: the stamping pass itself writes the output's value into x.
    EXPECT_EQ(calc.x[2], 1.0);
}

TEST_F(CalcCircuit, EveryNetIsAMatrixNetInAnAcRun) {
    // Has to be set before CreateMatr, which decides there whether net 5 becomes a function node
    // or a matrix row.
    calc.transient = false;
    Add<CTestR>("R1", 2, 0, 1000.0);
    CTestOut* y1 = Add<CTestOut>("Y1", 5, 1.0);
    ASSERT_TRUE(calc.CreateMatr());
    EXPECT_EQ(calc.net_count, 2);
    EXPECT_EQ(calc.function_count, 0);
    EXPECT_EQ(y1->nodes[0], 2);
    EXPECT_FALSE(calc.IsFunctionNode(2));
}

// Notes the pin-type flags of its net while the unknowns are numbered.
class CTypeProbe : public CTestOut {
public:
    using CTestOut::CTestOut;
    // Runs inside CreateMatr, while the net table is still filled. The query uses the document's
    // net number 7, not the matrix number 1 which that net ends up with.
    std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first) override {
        seen = calc->GetNodeType(7);
        missing = calc->GetNodeType(8);
        return CTestOut::CreateExtraNodes(calc, first);
    }
    int seen = -1;
    int missing = -1;
};

TEST_F(CalcCircuit, NodeTypesAreAnsweredWhileExtraUnknownsAreReserved) {
    Add<CTestR>("R1", 7, 0, 1000.0);
    CTypeProbe* probe = Add<CTypeProbe>("Y1", 7, 1.0);
    ASSERT_TRUE(calc.CreateMatr());
    // Net 7 carries a resistor pin and an output pin, and both flag bits are set, giving 3. No pin
    // is on net 8, so it answers 0.
    EXPECT_EQ(probe->seen, 1 | 2);
    EXPECT_EQ(probe->missing, 0);
    // The same query after CreateMatr finds nothing, since the table is gone.
    EXPECT_EQ(calc.GetNodeType(7), 0);
}

TEST_F(CalcCircuit, EmptyRunList) {
    ASSERT_TRUE(calc.CreateMatr());
    EXPECT_EQ(calc.unknown_count, 1);
    ASSERT_TRUE(calc.FillMatr());
    EXPECT_EQ(calc.stamp_pass, 1);
}

// Reserves as many extra unknowns as it is told.
class CManyUnknowns : public CTestR {
public:
    // The pins are always net 1 and the reference, so count extra unknowns give 2 + count in all.
    CManyUnknowns(const char* n, int count) : CTestR(n, 1, 0, 1.0), count_(count) {}
    std::int32_t CreateExtraNodes(CCalc*, std::int32_t first) override {
        first_extra = first;
        extra_count = count_;
        calls++;
        return count_;
    }
    bool CalcFunc(CCalc*, std::int32_t, double) override { return true; }
    int calls = 0;

private:
    int count_;
};

TEST_F(CalcCircuit, ExtraUnknownsBeyondTheBoundAreCountedIn64Bits) {
    // Two components of 2^30 unknowns each: an int sum would overflow.
    CManyUnknowns* a = Add<CManyUnknowns>("X1", 1 << 30);
    CManyUnknowns* b = Add<CManyUnknowns>("X2", 1 << 30);
    EXPECT_FALSE(calc.CreateMatr());
    EXPECT_EQ(calc.GetError(), "Schematic too big");
    EXPECT_EQ(calc.unknown_count, 0);
    EXPECT_TRUE(calc.b_matrix.empty());
    EXPECT_EQ(a->calls, 1);
    // Numbering stops once the matrix can no longer be made.
    EXPECT_EQ(b->calls, 0);
}

TEST_F(CalcCircuit, OneUnknownTooManyIsRefused) {
    // Dense rows at any size, as the dense benchmark keeps them.
    calc.sparse_rows_from = std::numeric_limits<int>::max();
    // Net 1 and the reference leave room for 11178 extra unknowns.
    Add<CManyUnknowns>("X1", 11179);
    // 1 reference + 1 net + 11179 extra = 11181, the first size over the bound for one dense
    // matrix.
    EXPECT_FALSE(calc.CreateMatr());
    EXPECT_EQ(calc.GetError(), "Schematic too big");
}

TEST_F(CalcCircuit, EntryRowsTakeUnknownsBeyondTheDenseBound) {
    Add<CManyUnknowns>("X1", 11179);
    ASSERT_TRUE(calc.CreateMatr()) << calc.GetError();
    EXPECT_TRUE(calc.sparse_rows);
    EXPECT_EQ(calc.unknown_count, 11181);
    // The same 11181 unknowns pass with the default threshold, because entry rows need no dense
    // matrix; b_matrix stays empty.
    EXPECT_TRUE(calc.b_matrix.empty());
}

TEST_F(CalcCircuit, DividerThroughTheStampingPass) {
    Add<CTestV>("V1", 0, 1, 10.0);
    Add<CTestR>("R1", 1, 2, 1000.0);
    Add<CTestR>("R2", 2, 0, 3000.0);
    ASSERT_TRUE(calc.CreateMatr());
    ASSERT_TRUE(Solve());
    EXPECT_DOUBLE_EQ(calc.x[1], 10.0);
    EXPECT_DOUBLE_EQ(calc.x[2], 7.5);
    // Index 3 follows the two nets and is V1's current: 10 V over 4000 ohms is 2.5 mA, and 3000
    // ohms of it give the 7.5 V above.
    EXPECT_DOUBLE_EQ(calc.x[3], 2.5e-3);
}

TEST_F(CalcCircuit, ConductingDiode) {
    Add<CTestV>("V1", 0, 1, 5.0);
    CTestD* d1 = Add<CTestD>("D1", 1, 2, 0.7);
    Add<CTestR>("R1", 2, 0, 1000.0);
    d1->state = 1;
    ASSERT_TRUE(calc.CreateMatr());
    ASSERT_TRUE(Solve());
    EXPECT_DOUBLE_EQ(calc.x[2], 4.3);
    // CheckState tells whether the state had to change. Net 2 sits at 5 - 0.7 = 4.3 V, so the
    // diode stays on.
    EXPECT_FALSE(d1->CheckState(&calc, true));
    // Reversed, the off diode sees the source voltage backwards and stays off.
    d1->state = 0;
    // The cast relies on V1 having been added first.
    static_cast<CTestV*>(owned[0].get())->v = -5.0;
    ASSERT_TRUE(Solve());
    EXPECT_EQ(calc.x[2], 0.0);
    EXPECT_FALSE(d1->CheckState(&calc, false));
    static_cast<CTestV*>(owned[0].get())->v = 5.0;
    ASSERT_TRUE(Solve());
    // With the diode still off, net 2 is at 0 and the diode sees the full 5 V, above its 0.7 V, so
    // it switches on and reports the change.
    EXPECT_TRUE(d1->CheckState(&calc, true));
    EXPECT_EQ(d1->state, 1);
}

TEST_F(CalcCircuit, ModelMessageNamesTheComponent) {
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestR>("R1", 1, 0, 0.0);
    ASSERT_TRUE(calc.CreateMatr());
    EXPECT_FALSE(calc.FillMatr());
    EXPECT_EQ(calc.GetError(), "R1 : Zero resistance");
}

TEST_F(CalcCircuit, ComponentErrorsAreLines) {
    CTestR* r1 = Add<CTestR>("R1", 1, 0, 1.0);
    CTestR* r2 = Add<CTestR>("R2", 1, 0, 1.0);
    EXPECT_FALSE(calc.SetCmpError(r1, "Wrong value"));
    // SetCmpError puts error_kind back to 0, whatever was set before.
    calc.error_kind = 1;
    EXPECT_FALSE(calc.SetCmpError(r2, "Wrong value"));
    EXPECT_EQ(calc.GetError(), "R1 : Wrong value\nR2 : Wrong value\n");
    EXPECT_EQ(calc.error_kind, 0);
    r1->parent_path = "X1";
    calc.SetError("Zero resistance");
    // Without a text of its own the call puts the component's name, with its parent path, before
    // the message already there and adds no line end. With a text, as above, it appends a whole
    // line.
    calc.SetCmpError(r1, nullptr);
    EXPECT_EQ(calc.GetError(), "X1.R1 : Zero resistance");
}

TEST_F(CalcCircuit, GroundedOutput) {
    CTestOut* y1 = Add<CTestOut>("Y1", 0, 1.0);
    ASSERT_TRUE(calc.CreateMatr());
    calc.SetError("first");
    EXPECT_FALSE(calc.CheckOut(0, y1, 0));
    // The line is appended directly to the old text, with no separator put in between.
    EXPECT_EQ(calc.GetError(), "firstY1 : grounded output out\n");
    calc.ClearError();
    EXPECT_FALSE(calc.FillMatr());
    EXPECT_EQ(calc.GetError(), "Y1 : grounded output out\n");
}

TEST_F(CalcCircuit, TwoDriversOfOneNet) {
    Add<CTestR>("R1", 3, 0, 1.0);
    Add<CTestOut>("Y1", 3, 1.0);
    Add<CTestOut>("Y2", 3, 2.0);
    ASSERT_TRUE(calc.CreateMatr());
    calc.SetError("old");
    EXPECT_FALSE(calc.FillMatr());
    // Unlike the grounded output, a short circuit replaces the earlier message.
    EXPECT_EQ(calc.GetError(), "Short circuit: out of Y1, out of Y2");
}

TEST_F(CalcCircuit, DriverWithoutPinNames) {
    CTestR* r1 = Add<CTestR>("R1", 1, 0, 1.0);
    CTestR* r2 = Add<CTestR>("R2", 1, 0, 1.0);
    ASSERT_TRUE(calc.CreateMatr());
    // The first call records r1 as the driver of net 1 and succeeds; the second finds it there and
    // fails. Pin -1 leaves the pin name out of the message.
    EXPECT_TRUE(calc.CheckOut(1, r1, -1));
    EXPECT_FALSE(calc.CheckOut(1, r2, -1));
    EXPECT_EQ(calc.GetError(), "Short circuit: R1, R2");
}

TEST_F(CalcCircuit, CurrentIntoAFloatingNetIsAnInfiniteVoltage) {
    Add<CTestI>("I1", 0, 1, 1e-3);
    Add<CTestC>("C2", 1, 0, 1e-6);
    ASSERT_TRUE(calc.CreateMatr());
    ASSERT_TRUE(Solve());
    // The capacitor adds nothing to B in a static solve, so row 1 has no entry to carry I1's
    // current. The report below starts from this mark.
    ASSERT_EQ(calc.singular[1], -1);
    calc.calc_infinity_error();
    EXPECT_EQ(calc.GetError(), "Infinite voltage : I1, C2");
    // The same message is not given twice.
    calc.calc_infinity_error();
    EXPECT_EQ(calc.GetError(), "Infinite voltage : I1, C2");
}

TEST_F(CalcCircuit, ParallelSourcesGiveInfiniteCurrents) {
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestV>("V2", 0, 1, 2.0);
    Add<CTestR>("R1", 1, 0, 1000.0);
    ASSERT_TRUE(calc.CreateMatr());
    // One net is asked to be both 1 V and 2 V, which no solution meets, so the result is not
    // checked and only the report on the two currents counts.
    Solve();
    calc.SetError("Search note");
    calc.calc_infinity_error();
    EXPECT_EQ(calc.GetError(), "Search note\nInfinite current : V1\nInfinite current : V2");
}

TEST_F(CalcCircuit, InfiniteValueOfADrivenNetAndOfNothing) {
    CTestOut* y1 = Add<CTestOut>("Y1", 1, 1.0);
    calc.transient = false;
    ASSERT_TRUE(calc.CreateMatr());
    // CreateMatr made 2 unknowns. The third row belongs to no net and no component, which gives
    // the report its nameless last line. Arrays made again start cleared, so the driver and the
    // marks are set afterwards.
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    calc.SetOut(1, y1, 0);
    calc.singular[1] = -1;
    calc.singular[2] = -1;
    calc.calc_infinity_error();
    EXPECT_EQ(calc.GetError(), "Infinite voltage : out of Y1\nInfinite signal : ");
}

TEST_F(CalcCircuit, KnownMessageEndsTheReport) {
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestV>("V2", 0, 1, 2.0);
    Add<CTestR>("R1", 1, 0, 1000.0);
    ASSERT_TRUE(calc.CreateMatr());
    Solve();
    calc.SetError("x\nInfinite current : V1");
    calc.calc_infinity_error();
    // V1's message is already in the text, so the report stops there and V2 is not added.
    EXPECT_EQ(calc.GetError(), "x\nInfinite current : V1");
}

TEST_F(CalcCircuit, FloatingSectionGetsALeakToTheReference) {
    // Two capacitors in series between two grounded sources: net 2 floats.
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestC>("C1", 1, 2, 1e-6);
    Add<CTestC>("C2", 2, 3, 1e-6);
    Add<CTestV>("V2", 0, 3, 1.0);
    ASSERT_TRUE(calc.CreateMatr());
    ASSERT_TRUE(calc.FillMatr());
    EXPECT_EQ(calc.b_matrix[2][2], 0.0);
    calc.float_fix = true;
    ASSERT_TRUE(calc.FillMatr());
    // The leak is ten times the run's tolerance, here the default 1e-12, and is negative like
    // other conductances on the diagonal. Nets 1 and 3 are tied to the reference by their sources
    // and get none.
    EXPECT_EQ(calc.b_matrix[2][2], -10 * 1e-12);
    EXPECT_EQ(calc.b_matrix[1][1], 0.0);
    EXPECT_EQ(calc.b_matrix[3][3], 0.0);
    // The raised tolerance of a search is the one that counts.
    calc.run_zero = 1e-9;
    ASSERT_TRUE(calc.FillMatr());
    EXPECT_EQ(calc.b_matrix[2][2], -10 * 1e-9);
}

TEST_F(CalcCircuit, FloatingSectionOfSeveralNetsLeaksAtItsLowestNet) {
    // Nets 2 and 3 joined by a resistor, cut off from the rest by capacitors.
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestC>("C1", 1, 3, 1e-6);
    Add<CTestR>("R1", 3, 2, 1.0);
    Add<CTestC>("C2", 2, 0, 1e-6);
    ASSERT_TRUE(calc.CreateMatr());
    calc.float_fix = true;
    ASSERT_TRUE(calc.FillMatr());
    // V1 does not answer the floating pass, so it ties its pins to the
    // reference; R1 joins its two nets.
    EXPECT_EQ(calc.b_matrix[2][2], -1.0 - 10 * 1e-12);
    // Net 3 has only R1's 1 / 1 ohm; one leak at net 2 serves the whole section.
    EXPECT_EQ(calc.b_matrix[3][3], -1.0);
    EXPECT_EQ(calc.b_matrix[1][1], 0.0);
}

// Stamps only when asked for the second pass over empty rows.
class CLateStamp : public CTestR {
public:
    using CTestR::CTestR;
    // Stamps nothing in the first pass, so row 2 is left empty and the second pass is asked for.
    // Returning false from that pass does not make FillMatr fail.
    bool CalcFunc(CCalc* calc, std::int32_t op, double) override {
        if (op != CALC_STAMP_SECOND) return true;
        calls++;
        calc->SetR(nodes[0], nodes[1], r);
        return false;
    }
    int calls = 0;
};

TEST_F(CalcCircuit, EmptyRowAsksForTheSecondPass) {
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestR>("R1", 1, 0, 1.0);
    CLateStamp* late = Add<CLateStamp>("R2", 2, 0, 4.0);
    ASSERT_TRUE(calc.CreateMatr());
    ASSERT_TRUE(calc.FillMatr());
    EXPECT_EQ(late->calls, 1);
    EXPECT_EQ(calc.b_flags[2][2], 1);
    // Column 0 holds the row's own flag, so the flags were brought up to date after the late
    // stamp.
    EXPECT_EQ(calc.b_flags[2][0], 1);
    // Without an empty row nobody is asked.
    late->calls = 0;
    // R3 fills row 2 in the first pass. Nets 1 and 2 were numbered 1 and 2, so its net 2 is still
    // the one R2 is on.
    Add<CTestR>("R3", 2, 0, 1.0);
    ASSERT_TRUE(calc.CreateMatr());
    ASSERT_TRUE(calc.FillMatr());
    EXPECT_EQ(late->calls, 0);
}

TEST_F(CalcCircuit, NodeChangeMergesNetsIntoTheLowerNumber) {
    CTestR* r1 = Add<CTestR>("R1", 5, 9, 1.0);
    CTestR* r2 = Add<CTestR>("R2", 9, 12, 1.0);
    calc.AddNodeChange(9, 5);
    calc.AddNodeChange(12, 9); // 9 is 5 by now
    calc.AddNodeChange(3, 3);
    // Changes apply in the order queued: 9 to 5 leaves R2 on 5 and 12, then 12 follows 9 to 5. The
    // pair 3, 3 changes nothing.
    calc.NodeChange();
    EXPECT_EQ(r1->nodes[0], 5);
    EXPECT_EQ(r1->nodes[1], 5);
    EXPECT_EQ(r2->nodes[0], 5);
    EXPECT_EQ(r2->nodes[1], 5);
    EXPECT_TRUE(calc.node_changes.empty());
}

TEST_F(CalcCircuit, OutputsAndSourcesPasses) {
    // Records the operation codes and times it is given.
    class CRecorder : public CTestR {
    public:
        using CTestR::CTestR;
        bool CalcFunc(CCalc*, std::int32_t op, double t) override {
            ops.push_back(op);
            times.push_back(t);
            return op != CALC_SOURCES || !fail;
        }
        std::vector<int> ops;
        std::vector<double> times;
        bool fail = false;
    };
    auto* rec = Add<CRecorder>("R1", 1, 0, 1.0);
    auto* shell = Add<CRecorder>("X1", 1, 0, 1.0);
    // A component with the subcircuit model is passed over by both passes, hence its empty record.
    shell->model = MODEL_SUBCIR;
    calc.t = 2.0;
    EXPECT_TRUE(calc.CalcY());
    EXPECT_TRUE(calc.FillY(0.5));
    EXPECT_EQ(rec->ops, (std::vector<int>{CALC_OUTPUTS, CALC_SOURCES}));
    // CalcY hands on the current time 2.0, FillY the time plus its step, 2.0 + 0.5.
    EXPECT_EQ(rec->times, (std::vector<double>{2.0, 2.5}));
    EXPECT_TRUE(shell->ops.empty());
    rec->fail = true;
    EXPECT_FALSE(calc.FillY(0.5));
}

} // namespace

namespace {

using namespace kx9test;

TEST(CalcShortedSource, ZeroSourceOnOneNetLeavesItsCurrentAtZero) {
    // V1 with both pins on net 1: its branch row stays empty and the
    // elimination fixes its current at 0.
    CDoc doc;
    CCalc calc(&doc);
    CTestV v1("V1", 1, 1, 0.0);
    CTestR r1("R1", 1, 0, 1.0);
    CTestI i1("I1", 0, 1, 2.0);
    calc.run_cmps = {&v1, &r1, &i1};
    ASSERT_TRUE(calc.CreateMatr());
    ASSERT_TRUE(calc.FillMatr());
    EXPECT_EQ(calc.b_flags[v1.first_extra][0], 0);
    ASSERT_TRUE(SolveStamped(calc));
    EXPECT_EQ(calc.x[v1.first_extra], 0.0);
    EXPECT_EQ(calc.singular[v1.first_extra], 0);
    // The shorted source does not disturb the rest: 2 A through 1 ohm give 2 V.
    EXPECT_DOUBLE_EQ(calc.x[1], 2.0);
}

} // namespace

namespace {

TEST(CalcRunStart, EveryComponentOfTheDocumentIsSetUpAgain) {
    CDoc doc;
    auto r1 = std::make_unique<kx9test::CTestR>("R1", 1, 0, 1.0);
    auto r2 = std::make_unique<kx9test::CTestR>("R2", -1, -1, 1.0); // disabled, reset as well
    // Set before the run so that the 0 expected below has to come from InitCalc, which goes
    // through the document's list; nothing is put in run_cmps here.
    r1->run_model = r1->model;
    r2->run_model = r2->model;
    // Taken before the moves below, which leave r1 and r2 null.
    CCmp* p1 = r1.get();
    CCmp* p2 = r2.get();
    doc.cmps->list.push_back(std::move(r1));
    doc.cmps->list.push_back(std::move(r2));
    doc.calc->InitCalc(true);
    EXPECT_EQ(p1->run_model, 0);
    EXPECT_EQ(p2->run_model, 0);
}

} // namespace

} // namespace calc_nodes_test
