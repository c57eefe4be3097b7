/*
 * Exercises the trace list that belongs to an analysis, from reading it out of XML to binding its
 * traces to circuit nodes and moving their run data through a binary file. Most tests share a
 * fixture that builds a fresh document and refers to its transient and AC lists, so state set by
 * one test does not reach the next. Traces are appended in call order, which is why the indexes
 * and joined strings in the expectations follow the order of the AddTrace calls. The file tests
 * save one list and load into a second, whose runs must have their id and size set before loading.
 */
#include "document/Traces.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/Trace.h"
#include "document/Tran.h"
#include "solver/Data.h"
#include "support/TempFolder.h"
#include "support/TestCmps.h"
#include "support/TestTraces.h"
#include "support/XmlText.h"
#include "values/XMLNode.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace traces_test {

namespace {

using kx9test::AddTrace;
using kx9test::OneLine;
using kx9test::ParseTree;

struct TracesFixture : ::testing::Test {
    // The document has to be declared before the two references, since members are initialized in
    // declaration order and both references bind to lists it owns.
    CDoc doc;
    CTraces& tran = *doc.tran->traces;
    CTraces& freq = *doc.freq->traces;
};

// Joins the expressions with single spaces in list order, so one string comparison checks content,
// count and order together.
std::string Exprs(const CTraces& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i)
        text += (i ? " " : "") + list.GetAt(i)->expr;
    return text;
}

// The input order is analog, digital, bus, and the expected order is digital, bus, analog. The
// last child is named X instead of Trace and is still read, so the element name does not decide
// what counts as a trace.
TEST_F(TracesFixture, ReadingArrangesDigitalAndBusFirst) {
    auto node =
        ParseTree(R"(<Traces><Trace id="1" type="V" expr="a" mode="analog" bus_format="hex" />)"
                  R"(<Trace id="2" type="V" expr="d" mode="digital" bus_format="hex" />)"
                  R"(<X id="3" type="V" expr="b" mode="bus" bus_format="hex" /></Traces>)");
    ASSERT_TRUE(tran.SerializeTraces(node.get(), false));
    EXPECT_EQ(Exprs(tran), "d b a");
    EXPECT_EQ(node->GetNodeError(), "");
    // Read traces join those already in the list.
    ASSERT_TRUE(tran.SerializeTraces(node.get(), false));
    // The second read adds a, d, b behind d, b, a. Rearranging moves the digital and bus traces
    // forward without changing their relative order, which gives d b d b and then the two analog
    // ones.
    EXPECT_EQ(Exprs(tran), "d b d b a a");
    EXPECT_FALSE(tran.SerializeTraces(nullptr, false));
}

// A component id of -1 marks an expression trace. The second argument decides whether such traces
// are written; a function trace with id 0 is an ordinary trace and is written either way.
TEST_F(TracesFixture, WritingSkipsExpressionTraces) {
    AddTrace(tran, TRACE_V, 1, "V(R1)");
    AddTrace(tran, TRACE_FUNCTION, -1, "t*2");
    AddTrace(tran, TRACE_FUNCTION, 0, "V(R1)*2");
    CXMLNode without("Traces");
    ASSERT_TRUE(tran.SerializeTraces(&without, false));
    // Three traces were added and t*2 has id -1, so two children remain, with V(R1)*2 moving up to
    // index 1.
    ASSERT_EQ(without.ChildCount(), 2);
    EXPECT_EQ(without.GetNode(0)->name, "Trace");
    EXPECT_EQ(without.GetNode(1)->GetAttributeSafe("expr", ""), "V(R1)*2");
    CXMLNode with("Traces");
    ASSERT_TRUE(tran.SerializeTraces(&with, true));
    EXPECT_EQ(with.ChildCount(), 3);
    CXMLNode empty("Traces");
    // A list made without an owning analysis can be written too. Having nothing to write counts as
    // success and leaves the node without children.
    ASSERT_TRUE(CTraces().SerializeTraces(&empty, false));
    EXPECT_EQ(empty.ChildCount(), 0);
}

// Lookup ignores case and compares against the displayed name, which is the trace's own name if it
// has one and otherwise its expression. A suffix of .phase selects view 1, but just in the AC
// list; in the transient list it makes the name unknown.
TEST_F(TracesFixture, FindTraceByDisplayName) {
    CTrace* spaced = AddTrace(tran, TRACE_V, 1, "V(R1)");
    // Once named, this trace is no longer found by its expression, which is what the transient row
    // for V(R1) checks.
    spaced->name = "my trace";
    CTrace* plain = AddTrace(tran, TRACE_I, 2, "I(C1)");
    CTrace* ac = AddTrace(freq, TRACE_V, 1, "V(R1)");
    CTrace* im = AddTrace(freq, TRACE_V, 2, "V(R2)");
    // With this output setting the displayed name becomes "Im of V(R2)", so the plain V(R2) finds
    // nothing in the AC list.
    im->ac_out = 2;
    struct Row {
        CTraces* list;
        const char* name;
        bool exact;
        CTrace* found;
        int view;
    };
    // The exact flag turns off the stripping of quotes: the quoted name matches without it and
    // fails with it. A lone quote character must fail cleanly instead of matching an empty name.
    const Row rows[] = {
        {&tran, "\"my trace\"", false, spaced, 0},
        {&tran, "\"my trace\"", true, nullptr, 0},
        {&tran, "MY TRACE", true, spaced, 0},
        {&tran, "i(c1)", false, plain, 0},
        {&tran, "I(C1).phase", false, nullptr, 0},
        {&tran, "V(R1)", false, nullptr, 0},
        {&tran, "\"", false, nullptr, 0},
        {&freq, "V(R1).phase", false, ac, 1},
        {&freq, "v(r1)", false, ac, 0},
        {&freq, "Im of V(R2).PHASE", false, im, 1},
        {&freq, "V(R2)", false, nullptr, 0},
    };
    for (const Row& row : rows) {
        // Starting from 7, a value no row expects, shows that the view is written on every row,
        // including those where no trace is found.
        int view = 7;
        EXPECT_EQ(row.list->FindTrace(row.name, view, row.exact), row.found) << row.name;
        EXPECT_EQ(view, row.view) << row.name;
    }
}

// A legend position counts plotted traces, and the result is that trace's index in the full list.
// With the first of three traces hidden, position 0 gives index 1 and position 1 gives index 2;
// positions outside that range give -1.
TEST_F(TracesFixture, LegendAndSelection) {
    EXPECT_EQ(tran.GetLegendTrace(0), -1);
    CTrace* a = AddTrace(tran, TRACE_V, 1, "a");
    CTrace* b = AddTrace(tran, TRACE_V, 2, "b");
    CTrace* c = AddTrace(tran, TRACE_V, 3, "c");
    a->plot = false;
    EXPECT_EQ(tran.GetLegendTrace(0), 1);
    EXPECT_EQ(tran.GetLegendTrace(1), 2);
    EXPECT_EQ(tran.GetLegendTrace(2), -1);
    EXPECT_EQ(tran.GetLegendTrace(-1), -1);
    b->selected = true;
    c->selected = true;
    c->window = 1;
    // A window of -1 means no restriction by window. Both b and c are selected, so the total is 2,
    // while window 1 holds just c.
    EXPECT_EQ(tran.GetSelectedCount(-1), 2);
    EXPECT_EQ(tran.GetSelectedCount(1), 1);
    // A trace is returned when exactly one is selected in the given scope. Two selected traces
    // give null, just as none does.
    EXPECT_EQ(tran.GetOneSelected(-1), nullptr);
    EXPECT_EQ(tran.GetOneSelected(1), c);
    EXPECT_EQ(tran.GetOneSelected(0), b);
    // Digital traces are not counted by window.
    b->mode = TRACE_DIGITAL;
    EXPECT_EQ(tran.GetOneSelected(0), nullptr);
    // The digital trace still counts when no window is given, so b and c remain two selected
    // traces and the answer stays null.
    EXPECT_EQ(tran.GetOneSelected(-1), nullptr);
}

// The calculation order stores list indexes, so removing a trace can leave it pointing past the
// end. Lookups must then give null instead of reading outside the list.
TEST_F(TracesFixture, StaleCalculationOrderGivesNull) {
    AddTrace(tran, TRACE_V, 1, "a");
    AddTrace(tran, TRACE_V, 2, "b");
    AddTrace(tran, TRACE_V, 3, "c");
    tran.calc_order = {2, 0, 1};
    tran.has_calc_order = true;
    EXPECT_EQ(tran.GetAtCalcOrder(0)->expr, "c");
    tran.RemoveAt(2);
    // Position 0 holds index 2, which no longer exists after the removal. Position 1 holds index 0
    // and still gives a.
    EXPECT_EQ(tran.GetAtCalcOrder(0), nullptr);
    EXPECT_EQ(tran.GetAtCalcOrder(1)->expr, "a");
    // The entry here is index 1, which is still valid, but the position itself is no longer below
    // the trace count of 2.
    EXPECT_EQ(tran.GetAtCalcOrder(2), nullptr);
    tran.has_calc_order = false;
    tran.calc_order.clear();
    // Without a calculation order the position is used directly as the list index.
    EXPECT_EQ(tran.GetAtCalcOrder(1)->expr, "b");
}

// A component type whose models offer different trace kinds.
const CPin kPins[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false)};
// The view and model tables carry no length, so each ends with an empty entry that has to stay
// last.
const SElemView kViews[] = {{kPins, nullptr, nullptr}, {}};
const TRect kBody{1, 0, 1, 0};
// The flags state which trace kinds a component offers while it uses that model. The ids are what
// the components below store in their model field.
const SElemModel kModels[] = {
    {.name = "Full", .id = 1, .flags = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER},
    {.name = "VI", .id = 2, .flags = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT},
    {.name = "Var", .id = 3, .flags = TRACE_FLAG_STATE | TRACE_FLAG_VARIABLE},
    {},
};
// The pin count has to agree with the two entries in kPins. The record has static lifetime because
// components are constructed with its address.
const SElemType kType{.code = "R_R",
                      .type_id = 1,
                      .pins = 2,
                      .body = &kBody,
                      .views = kViews,
                      .models = kModels,
                      .orientation_rule = 1,
                      .display_name = "R"};

// A minimal component with a free choice of model, so a test can decide which trace kinds it
// offers.
class CFlagCmp : public CCmp {
public:
    CFlagCmp(int cmpId, int model) : CCmp(&kType) {
        id = cmpId;
        this->model = model;
    }
};

// A trace tied to a component survives if the component exists and its current model has the flag
// for that kind. Component 1 uses Full and keeps P and V; component 2 uses Var and keeps S and the
// variable but loses I. Component 9 does not exist. A function trace on component 1 goes as well,
// while traces with id 0 or -1 need no component and stay.
TEST_F(TracesFixture, UpdateTracesKeepsWhatTheModelOffers) {
    doc.cmps->Add(std::make_unique<CFlagCmp>(1, 1));
    doc.cmps->Add(std::make_unique<CFlagCmp>(2, 3));
    AddTrace(tran, TRACE_P, 1, "P(R1)");
    AddTrace(tran, TRACE_V, 1, "V(R1)");
    AddTrace(tran, TRACE_S, 2, "S(R2)");
    AddTrace(tran, TRACE_I, 2, "I(R2)");
    AddTrace(tran, TRACE_VAR, 2, "R2");
    AddTrace(tran, TRACE_V, 9, "V(gone)");
    AddTrace(tran, TRACE_FUNCTION, 1, "kind 5 on a component");
    AddTrace(tran, TRACE_Z, 0, "Z");
    AddTrace(tran, TRACE_FUNCTION, -1, "t");
    EXPECT_TRUE(tran.UpdateTraces());
    EXPECT_EQ(Exprs(tran), "P(R1) V(R1) S(R2) R2 Z t");
    // The model changes to one without power traces.
    doc.cmps->GetCmp(1)->model = 2;
    EXPECT_TRUE(tran.UpdateTraces());
    EXPECT_EQ(Exprs(tran), "V(R1) S(R2) R2 Z t");
    // The return value tells whether something was removed. A repeated call with no change in
    // between has nothing left to drop.
    EXPECT_FALSE(tran.UpdateTraces());
}

// The range covers plotted traces that have points and is NaN when there are none. Hidden traces,
// traces without runs and runs without points must not affect it.
TEST_F(TracesFixture, TimeRangeOverPlottedTraces) {
    EXPECT_TRUE(std::isnan(tran.GetMinT()));
    EXPECT_TRUE(std::isnan(tran.GetMaxT()));
    CTrace* a = AddTrace(tran, TRACE_V, 1, "a");
    CTrace* b = AddTrace(tran, TRACE_V, 2, "b");
    CTrace* hidden = AddTrace(tran, TRACE_V, 3, "hidden");
    AddTrace(tran, TRACE_V, 4, "no runs");
    EXPECT_TRUE(std::isnan(tran.GetMinT()));
    a->CreateRunData(true)->AddDataPoint(1.0, 0.0);
    a->runs[0]->AddDataPoint(3.0, 1.0);
    b->CreateRunData(true)->AddDataPoint(-0.5, 0.0);
    b->runs[0]->AddDataPoint(2.0, 1.0);
    b->CreateData(4); // a stored run without points
    hidden->plot = false;
    hidden->CreateRunData(true)->AddDataPoint(-9.0, 0.0);
    hidden->runs[0]->AddDataPoint(9.0, 1.0);
    // Trace a spans 1 to 3 and b spans -0.5 to 2, so the union is -0.5 to 3. The hidden trace
    // would have widened it to -9 to 9.
    EXPECT_EQ(tran.GetMinT(), -0.5);
    EXPECT_EQ(tran.GetMaxT(), 3.0);
    // The trace's shift moves its x.
    b->shift = 2.0;
    // Shifted by 2, b spans 1.5 to 4. The minimum now comes from a and the maximum from b.
    EXPECT_EQ(tran.GetMinT(), 1.0);
    EXPECT_EQ(tran.GetMaxT(), 4.0);
}

class TraceDataFile : public kx9test::TempFolderTest {
protected:
    CDoc doc;
    CTraces& tran = *doc.tran->traces;
    std::string path;

    void SetUp() override {
        // The base set-up goes first because the path is formed inside the temporary folder it
        // provides.
        TempFolderTest::SetUp();
        path = Path("traces.dat");
    }

    // Writes the header with its terminating zero and then the points, the layout OpenTraceData
    // expects when it starts from position 0. The file is opened in binary mode so that bytes of
    // the doubles are not translated as line ends.
    void WriteFile(const std::string& header, CTraces& list) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(header.c_str(), 1, header.size() + 1, f);
        EXPECT_TRUE(list.SaveTracesData(f));
        std::fclose(f);
    }
};

// Saves two runs of a voltage trace and loads them into a list that knows just their ids and
// sizes. The math trace has a point as well, but it contributes nothing to the file.
TEST_F(TraceDataFile, SavedRunsOpenIntoAnnouncedRuns) {
    CTrace* v = AddTrace(tran, TRACE_V, 1, "v");
    CTrace* math = AddTrace(tran, TRACE_MATH, 0, "m");
    CData* current = v->CreateRunData(true);
    for (int i = 0; i < 300; ++i)
        current->AddDataPoint(i * 0.5, i % 7);
    CData* stored = v->CreateData(2);
    stored->AddDataPoint(1.0, 4.0);
    stored->AddDataPoint(2.0, 8.0);
    math->CreateRunData(true)->AddDataPoint(0.0, 99.0); // not in the file
    WriteFile("KX9 data", tran);

    CTraces back(doc.tran.get());
    auto owned = std::make_unique<CTrace>(&back);
    CTrace* w = owned.get();
    back.Add(std::move(owned));
    CData* r0 = w->CreateRunData(true);
    // A run has to carry the id and the point count before loading, since the file itself holds
    // bare points with nothing to separate one run from the next.
    r0->data_id = 0;
    r0->announced_size = 300;
    // The run is created with id 7 but announces id 2, and after loading its run_id is 2.
    CData* r2 = w->CreateData(7); // takes the id read with it
    r2->data_id = 2;
    r2->announced_size = 2;
    long position = 0;
    ASSERT_TRUE(back.OpenTraceData(path, &position));
    // The header takes 8 characters plus the zero, and each point is two doubles of 8 bytes. That
    // makes 9 + 4800 + 32 = 4841 bytes, which must also be the whole file.
    EXPECT_EQ(position, long(9 + 300 * 16 + 2 * 16));
    EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t(position));
    ASSERT_EQ(r0->GetCount(), 300);
    double x = 0.0;
    double y = 0.0;
    ASSERT_TRUE(r0->GetDataAt(299, &x, &y, false));
    // The last point has index 299, so x is 299 * 0.5 = 149.5 and y is 5. Exact comparison is fine
    // because multiples of 0.5 have an exact binary form.
    EXPECT_EQ(x, 149.5);
    EXPECT_EQ(y, 299 % 7);
    EXPECT_EQ(r2->run_id, 2);
    ASSERT_TRUE(r2->GetDataAt(1, &x, &y, false));
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(y, 8.0);
}

// The file holds one zero byte and two points, 33 bytes in total. The position passed in is where
// reading starts and is moved to where it stopped, so data can be loaded in several calls.
TEST_F(TraceDataFile, PositionContinuesAndShortFilesStopQuietly) {
    CTrace* v = AddTrace(tran, TRACE_V, 1, "v");
    CData* run = v->CreateRunData(true);
    run->AddDataPoint(0.0, 1.0);
    run->AddDataPoint(1.0, 2.0);
    WriteFile("", tran); // a header of one zero byte

    CTraces back(doc.tran.get());
    auto owned = std::make_unique<CTrace>(&back);
    CTrace* w = owned.get();
    back.Add(std::move(owned));
    CData* first = w->CreateData(1);
    first->data_id = 1;
    first->announced_size = 1;
    long position = 0;
    ASSERT_TRUE(back.OpenTraceData(path, &position));
    // Starting from 0 skips the header byte, and the single announced point brings the position to
    // 17.
    EXPECT_EQ(position, 1 + 16);
    EXPECT_EQ(first->GetCount(), 1);
    // The next call goes on where the last one stopped and announces more than is left.
    CData* second = w->CreateData(3);
    second->data_id = 3;
    second->announced_size = 1000;
    // With its size cleared, the first run takes no further points and what is left goes to the
    // second run.
    first->announced_size = 0;
    ASSERT_TRUE(back.OpenTraceData(path, &position));
    // Of the 1000 announced points one is left. It is kept, the position ends at 33 and the call
    // still succeeds.
    EXPECT_EQ(position, 1 + 32);
    ASSERT_EQ(second->GetCount(), 1);
    double x = 0.0;
    double y = 0.0;
    ASSERT_TRUE(second->GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    // A position beyond the end reads nothing; a negative one and a missing file are refused.
    position = 1 << 20;
    EXPECT_TRUE(back.OpenTraceData(path, &position));
    position = -4;
    EXPECT_FALSE(back.OpenTraceData(path, &position));
    position = 0;
    EXPECT_FALSE(back.OpenTraceData(path + ".missing", &position));
    // An empty list needs no file.
    CTraces empty;
    EXPECT_TRUE(empty.OpenTraceData(path + ".missing", &position));
}

// Binding copies the node numbers of the component with the trace's id into the trace. The Z trace
// has no component of its own and takes the nodes of the document's AC source instead, here 0 and
// 4 from the component with id 5.
TEST_F(TracesFixture, InitTracesBindsEachTraceToItsComponentOrTheAcSource) {
    auto r = std::make_unique<kx9test::CTestR>("R1", 1, 2, 1.0);
    r->id = 3;
    // The plain pointer is taken before ownership moves to the document, so it can be compared
    // with ask_cmp later.
    CCmp* r1 = r.get();
    doc.cmps->Add(std::move(r));
    auto v = std::make_unique<kx9test::CTestV>("V1", 0, 4, 1.0);
    v->id = 5;
    doc.cmps->Add(std::move(v));
    doc.ac_source = 5;
    CTrace* voltage = AddTrace(freq, TRACE_V, 3, "V(R1)");
    CTrace* z = AddTrace(freq, TRACE_Z, 0, "Z");
    CTrace* math = AddTrace(freq, TRACE_MATH, 0, "Z");
    CTrace* gone = AddTrace(freq, TRACE_V, 9, "V(R9)");
    CTrace* state = AddTrace(freq, TRACE_S, 3, "S(R1)");
    // Traces that cannot be bound must be reset to -1, otherwise the old node numbers would be
    // used in the next run.
    math->node1 = gone->node1 = 7; // left over from an earlier run
    EXPECT_TRUE(freq.InitTraces(doc.calc.get()));
    EXPECT_EQ(voltage->node1, 1);
    EXPECT_EQ(voltage->node2, 2);
    EXPECT_EQ(z->node1, 0);
    EXPECT_EQ(z->node2, 4);
    EXPECT_EQ(math->node1, -1);
    EXPECT_EQ(math->ask_cmp, nullptr);
    EXPECT_EQ(gone->node1, -1);
    // A state trace keeps a pointer to its component, because its value is asked from the
    // component.
    EXPECT_EQ(state->ask_cmp, r1);
    // Without an AC source the Z trace stays unbound.
    doc.ac_source = 0;
    EXPECT_TRUE(freq.InitTraces(doc.calc.get()));
    // The nodes found by the previous call are cleared, so a removed source leaves no stale
    // binding.
    EXPECT_EQ(z->node2, -1);
}

// An empty list counts as something to compute. Otherwise at least one trace must need the solver:
// math, function and scope traces do not, nor do those with id -1. A current trace of the missing
// component 8 still counts, so the answer depends on kind and id and not on a successful binding.
TEST_F(TracesFixture, InitTracesTellsWhetherAnythingIsToBeComputed) {
    struct Row {
        std::vector<std::pair<int, int>> traces; // kind, component id
        bool anything;
    };
    const Row rows[] = {
        {{}, true},
        {{{TRACE_MATH, 0}, {TRACE_FUNCTION, 0}}, false},
        {{{TRACE_V, -1}, {TRACE_SCOPE, 0}}, false},
        {{{TRACE_FUNCTION, 0}, {TRACE_LOOP, 0}}, true},
        {{{TRACE_GAMMA, -1}}, false},
        {{{TRACE_VSWR, 0}}, true},
        {{{TRACE_I, 8}}, true},
    };
    for (const Row& row : rows) {
        // Each row gets its own analysis, so traces of earlier rows cannot influence the answer.
        CTran analysis(&doc, false);
        for (const auto& [kind, id] : row.traces)
            AddTrace(*analysis.traces, kind, id, "x");
        EXPECT_EQ(analysis.traces->InitTraces(doc.calc.get()), row.anything) << row.traces.size();
    }
}

} // namespace

} // namespace traces_test
