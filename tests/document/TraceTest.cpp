/*
 * Checks how a trace is stored as an XML element and read back, and how its shown name and its
 * runs behave. One SerializeTrace call serves both directions: a node parsed from text is read
 * into the trace, a newly built node is filled from it. The fixture wraps these as Read and Write,
 * so a round trip is Write, Read, Write and a comparison of the texts. The list a trace is given,
 * transient or AC, decides which attributes are stored. Bad words do not make the call fail; they
 * leave a fallback value and an error text on the node.
 */
#include "document/Trace.h"

#include "document/Doc.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "platform/CLocale.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/XmlText.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace trace_test {

namespace {

using kx9test::OneLine;
using kx9test::ParseTree;

// A document whose two analyses give their traces their kind and levels.
struct TraceFixture : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so levels set in doc by one test do not reach
    // the next.
    CDoc doc;
    CTraces* List(bool transient) const {
        return transient ? doc.tran->traces.get() : doc.freq->traces.get();
    }
    // Reads text into a new trace of the analysis; error gets the element's error text.
    std::unique_ptr<CTrace> Read(const std::string& text, bool transient, std::string* error,
                                 bool withData = true) {
        auto trace = std::make_unique<CTrace>(List(transient));
        auto node = ParseTree(text);
        EXPECT_TRUE(trace->SerializeTrace(node.get(), withData));
        if (error) *error = node->GetNodeError();
        return trace;
    }
    // The trace is not const because writing can change it: it takes over the annotations of its
    // current run. Data is left out unless asked for, the reverse of Read's default.
    std::string Write(CTrace& trace, bool withData = false) {
        CXMLNode node("Trace");
        EXPECT_TRUE(trace.SerializeTrace(&node, withData));
        return OneLine(node);
    }
};

TEST_F(TraceFixture, NullNodeIsRefused) {
    CTrace trace(List(true));
    EXPECT_FALSE(trace.SerializeTrace(nullptr, false));
}

struct WordRow {
    const char* element;
    bool transient;
    int kind;
    int mode;
    int bus_format;
    int ac_out;
    const char* error;
};

// Every unknown word replaces the element's earlier error text.
const WordRow kWordRows[] = {
    {R"(<Trace name="a" mode="analog" bus_format="hex" />)", true, 0, 0, 2, 0,
     "a : unknown trace type = "},
    {R"(<Trace name="a" type="I" bus_format="bin" />)", true, 1, 0, 0, 0,
     "a : unknown trace mode = "},
    {R"(<Trace name="a" type="V" mode="Digital" bus_format="dec" />)", true, 0, 0, 3, 0,
     "a : unknown trace mode = Digital"},
    {R"(<Trace name="b" type="v" mode="bus" bus_format="txt" />)", true, 0, 2, 4, 0,
     "b : unknown trace type = v"},
    {R"(<Trace type="Math" mode="digital" bus_format="HEX" />)", true, 11, 1, 3, 0,
     " : unknown trace bus format = HEX"},
    {R"(<Trace type="Scope" mode="analog" />)", true, 10, 0, 3, 0,
     " : unknown trace bus format = "},
    {R"(<Trace type="Data" mode="analog" bus_format="oct" />)", true, 14, 0, 1, 0, ""},
    // AC traces neither read "mode" nor the bus settings.
    {R"(<Trace type="Loop" mode="weird" bus_format="x" ac_out="x" />)", false, 9, 0, 2, 2, ""},
    {R"(<Trace type="Gamma" ac_out="r" />)", false, 7, 0, 2, 1, ""},
    {R"(<Trace type="VSWR" ac_out="imag" />)", false, 8, 0, 2, 0, ""},
    {R"(<Trace type="Z" />)", false, 6, 0, 2, 0, ""},
};

// For transient traces a missing attribute counts as an unknown word with empty text. The fallback
// is 0 for type and mode but 3 for bus_format, the code of "dec", not the 2 that a new trace
// starts with. Case matters: "v", "Digital" and "HEX" are unknown. The ac_out word "imag" gives 0
// without an error.
TEST_F(TraceFixture, WordAttributesAndTheirErrors) {
    for (const WordRow& row : kWordRows) {
        std::string error;
        auto trace = Read(row.element, row.transient, &error);
        EXPECT_EQ(trace->kind, row.kind) << row.element;
        EXPECT_EQ(trace->mode, row.mode) << row.element;
        EXPECT_EQ(trace->bus_format, row.bus_format) << row.element;
        EXPECT_EQ(trace->ac_out, row.ac_out) << row.element;
        EXPECT_EQ(error, row.error) << row.element;
    }
}

// Runs 13 kind words with three mode words, 39 elements, through read and write. Each has a
// bus_format, because a transient element without it would leave an error text.
TEST_F(TraceFixture, EveryKindAndModeWordIsWrittenBack) {
    const char* kinds[] = {"V",     "I",    "P",    "S",     "Var",  "Function", "Z",
                           "Gamma", "VSWR", "Loop", "Scope", "Math", "Data"};
    const char* modes[] = {"analog", "digital", "bus"};
    for (int m = 0; m < 3; ++m) {
        for (const char* kind : kinds) {
            const std::string element = std::string("<Trace type=\"") + kind + "\" mode=\"" +
                                        modes[m] + "\" bus_format=\"bin\" />";
            std::string error;
            auto trace = Read(element, true, &error);
            EXPECT_EQ(error, "") << element;
            auto written = ParseTree(Write(*trace));
            EXPECT_EQ(written->GetAttribute("type", "?"), kind);
            EXPECT_EQ(written->GetAttribute("mode", "?"), modes[m]);
        }
    }
    // Kinds and modes without a word are written empty.
    CTrace odd(List(true));
    odd.kind = 12;
    odd.mode = 5;
    odd.bus_format = 9;
    auto written = ParseTree(Write(odd));
    // The "?" fallback tells an attribute written empty from one that is absent, so these checks
    // also show that the attributes are still written.
    EXPECT_EQ(written->GetAttribute("type", "?"), "");
    EXPECT_EQ(written->GetAttribute("mode", "?"), "");
    EXPECT_EQ(written->GetAttribute("bus_format", "?"), "");
}

// Compares the whole element, which fixes attribute order, number format and defaults at once. A
// changed default shows up here even where the round trips would still agree.
TEST_F(TraceFixture, DefaultTransientTraceInStoredOrder) {
    CTrace trace(List(true));
    trace.kind = TRACE_V;
    trace.cmp_id = 3;
    trace.expr = "V(R1)";
    EXPECT_EQ(Write(trace),
              R"~(<Trace id="3" expr="V(R1)" name="" color="0,255,0" sel="false" plot="true")~"
              R"( window="0" table="true" storage="true" tools="-1" type="V" mode="analog")"
              R"( dig_threshold="2.5" scale="10" mid="0" dig_style="0" bus_format="hex")"
              R"( bus_bits="0" bus_content="-1" bus_fp="0" bus_text="" shift="0" xy="false")"
              R"( width="1" scale_history="" simple_line="true" simple_dp="false" line="1")"
              R"( marker="0" marker_style="0" marker_size="0" fft_div="false" />)");
}

// The AC element has no mode, scale, logic, bus, shift or xy attributes; it carries phase_width
// and ac_out instead.
TEST_F(TraceFixture, DefaultAcTraceInStoredOrder) {
    CTrace trace(List(false));
    trace.kind = TRACE_I;
    trace.cmp_id = 2;
    trace.expr = "I(C1)";
    trace.ac_out = 2;
    EXPECT_EQ(Write(trace),
              R"~(<Trace id="2" expr="I(C1)" name="" color="0,255,0" sel="false" plot="true")~"
              R"( window="0" table="true" storage="true" tools="-1" type="I" phase_width="1")"
              R"( ac_out="x" width="1" scale_history="" simple_line="true" simple_dp="false")"
              R"( line="1" marker="0" marker_style="0" marker_size="0" fft_div="false" />)");
}

// Two words can share an id: "acrms" reads as 6 like "sd", and "movacrms" as 11 like "movsd". The
// id alone is kept, so these rows get the other word back.
struct FunctionRow {
    const char* func;
    int id;
    const char* written; // the word written back
};

const FunctionRow kFunctionRows[] = {
    {"function", 0, "function"},
    {"min", 1, "min"},
    {"max", 2, "max"},
    {"integral", 3, "integral"},
    {"mean", 4, "mean"},
    {"rms", 5, "rms"},
    {"sd", 6, "sd"},
    {"acrms", 6, "sd"},
    {"lpf", 7, "lpf"},
    {"hpf", 8, "hpf"},
    {"movaver", 9, "movaver"},
    {"movrms", 10, "movrms"},
    {"movsd", 11, "movsd"},
    {"movacrms", 11, "movsd"},
    {"regr", 12, "regr"},
    {"counter", 13, "counter"},
    {"fvconverter", 14, "fvconverter"},
    {"tvconverter", 15, "tvconverter"},
};

TEST_F(TraceFixture, FunctionWordsReadAndWrittenBack) {
    for (const FunctionRow& row : kFunctionRows) {
        // Type Math with id 0 is needed for the Function child to be written back. The mode and
        // bus format words let a transient trace read without an error.
        const std::string element =
            std::string(
                R"(<Trace id="0" type="Math" mode="analog" bus_format="hex"><Function func=")") +
            row.func + R"(" /></Trace>)";
        std::string error;
        auto trace = Read(element, true, &error);
        EXPECT_EQ(error, "") << row.func;
        EXPECT_EQ(trace->function.func, row.id) << row.func;
        auto written = ParseTree(Write(*trace));
        ASSERT_NE(written->GetNode("Function", 0), nullptr);
        EXPECT_EQ(written->GetNode("Function", 0)->GetAttribute("func", ""), row.written);
    }
    std::string error;
    auto unknown = Read(R"(<Trace id="0" name="m" type="Math" mode="analog" bus_format="hex">)"
                        R"(<Function func="median" /></Trace>)",
                        true, &error);
    EXPECT_EQ(unknown->function.func, 0);
    EXPECT_EQ(error, "m : unknown trace function = median");
}

// The value of func decides which attributes of the Function element are read. The first two
// elements carry extra ones, and the members behind those must keep their defaults.
TEST_F(TraceFixture, FunctionParametersByFunction) {
    auto regr = Read(R"(<Trace id="0" type="Math"><Function func="regr" range="2" left="0.5")"
                     R"( right="3" order="4" reg_range="true" tc="9" window="7" /></Trace>)",
                     false, nullptr);
    EXPECT_EQ(regr->function.range, 2);
    EXPECT_EQ(regr->function.left, 0.5);
    EXPECT_EQ(regr->function.right, 3.0);
    EXPECT_EQ(regr->function.order, 4);
    EXPECT_TRUE(regr->function.reg_range);
    // Attributes of other functions are not read.
    EXPECT_EQ(regr->function.tc, 1.0);
    EXPECT_EQ(regr->function.window, 0.1);

    auto counter = Read(R"(<Trace id="0" type="Math"><Function func="counter" threshold="1.5")"
                        R"( edge="1" min_range="true" /></Trace>)",
                        false, nullptr);
    EXPECT_EQ(counter->function.threshold, 1.5);
    EXPECT_EQ(counter->function.edge, 1);
    EXPECT_FALSE(counter->function.min_range);

    auto lpf = Read(R"(<Trace id="0" type="Math"><Function func="hpf" tc="0.25" /></Trace>)", false,
                    nullptr);
    EXPECT_EQ(lpf->function.tc, 0.25);
    auto written = ParseTree(Write(*lpf));
    // 0.25 is written as 250e-3. range, left and right appear although the element did not give
    // them, while the parameters of other functions are left out.
    EXPECT_EQ(OneLine(*written->GetNode("Function", 0)),
              R"(<Function func="hpf" range="0" left="0" right="1" tc="250e-3" />)");
}

// The child needs both kind Math and id 0; each row after the first breaks one of these
// conditions.
TEST_F(TraceFixture, FunctionChildOnlyForMathTracesWithIdZero) {
    struct Row {
        int kind;
        int cmp_id;
        bool child;
    };
    const Row rows[] = {{TRACE_MATH, 0, true},
                        {TRACE_MATH, -1, false},
                        {TRACE_MATH, 4, false},
                        {TRACE_FUNCTION, 0, false},
                        {TRACE_V, 0, false}};
    for (const Row& row : rows) {
        CTrace trace(List(true));
        trace.kind = row.kind;
        trace.cmp_id = row.cmp_id;
        trace.function.func = 5;
        auto written = ParseTree(Write(trace));
        EXPECT_EQ(written->GetNode("Function", 0) != nullptr, row.child)
            << row.kind << " " << row.cmp_id;
    }
    // A math trace with id 0 and no "Function" child keeps function 0.
    auto plain = Read(R"(<Trace id="0" type="Math" />)", false, nullptr);
    EXPECT_EQ(plain->function.func, 0);
}

TEST_F(TraceFixture, LogicThresholdFallsBackToTheMeanOfTheLevels) {
    // Must be set before the elements are read, since the levels enter the threshold during
    // reading. Their mean of 2.0 differs from the 2.5 of a default trace, so the last row shows
    // that the fallback was really computed.
    doc.logic_high = 3.5;
    doc.logic_low = 0.5;
    struct Row {
        const char* attributes;
        double threshold;
    };
    const Row rows[] = {
        {R"(dig_threshold="1.25")", 1.25},
        {R"(dig_threshold="1.25" dig_high="5" dig_low="0")", 1.25},
        {R"(dig_high="5" dig_low="0")", 2.5},
        {R"(dig_high="4")", 2.25},
        {R"(dig_low="1.5")", 2.5},
        {"", 2.0},
    };
    for (const Row& row : rows) {
        auto trace =
            Read(std::string("<Trace type=\"V\" mode=\"digital\" ") + row.attributes + " />", true,
                 nullptr);
        EXPECT_EQ(trace->dig_threshold, row.threshold) << row.attributes;
    }
    // dig_high and dig_low are never written.
    auto trace = Read(R"(<Trace type="V" dig_high="5" dig_low="0" />)", true, nullptr);
    auto written = ParseTree(Write(*trace));
    EXPECT_FALSE(written->AttributeExists("dig_high"));
    EXPECT_FALSE(written->AttributeExists("dig_low"));
    // The mean of 5 and 0 is what remains. Once written it counts as an explicit threshold, so
    // later changes to the document's levels do not move it when the element is read again.
    EXPECT_EQ(written->GetAttribute("dig_threshold", ""), "2.5");
}

// A math trace with a trace function and every other stored member changed.
void ChangeEverything(CTrace& t) {
    t.kind = TRACE_MATH;
    t.cmp_id = 0;
    t.expr = "V(R1)*2 + I(C1)";
    kx9test::ChangeTraceSettings(t, 0);
    // Function 12 is "regr", which stores order and reg_range; under a function that does not use
    // them, the two changes below would be lost in the round trip.
    t.function.func = 12;
    t.function.order = 3;
    t.function.reg_range = true;
}

// Equal texts alone are not enough, since a member missing from both would go unnoticed. The
// comparisons with the changed values catch that.
TEST_F(TraceFixture, EveryTransientSettingSurvivesWriteAndRead) {
    CTrace original(List(true));
    ChangeEverything(original);
    // No run is made here, so the trace's own annotation list is what gets written. With a current
    // run, that list would be replaced by the run's.
    auto a = std::make_unique<CAnnotation>(nullptr);
    a->text = "peak";
    a->t = 0.5;
    original.annotations->AddAnnotation(std::move(a));
    const std::string written = Write(original);
    std::string error;
    auto back = Read(written, true, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Write(*back), written);
    EXPECT_EQ(back->kind, TRACE_MATH);
    EXPECT_EQ(back->name, original.name);
    EXPECT_EQ(back->expr, original.expr);
    EXPECT_EQ(back->mode, TRACE_BUS);
    EXPECT_EQ(back->color, TColor(0x010203));
    EXPECT_EQ(back->mid, -0.5);
    EXPECT_EQ(back->shift, 1e-3);
    EXPECT_EQ(back->bus_text, original.bus_text);
    EXPECT_EQ(back->bus_bits, 8);
    EXPECT_FALSE(back->plot);
    EXPECT_TRUE(back->xy);
    EXPECT_EQ(back->function.func, 12);
    EXPECT_EQ(back->function.order, 3);
    EXPECT_TRUE(back->function.reg_range);
    ASSERT_EQ(back->annotations->GetAnnotationsSize(), 1);
    EXPECT_EQ(back->annotations->GetAnnotationAt(0)->text, "peak");
    // The AC view is not stored for transient traces.
    EXPECT_EQ(back->ac_out, 0);
}

TEST_F(TraceFixture, EveryAcSettingSurvivesWriteAndRead) {
    CTrace original(List(false));
    ChangeEverything(original);
    // Replaces the 12 set by ChangeEverything, so it has to follow that call. Function 2 is "max",
    // with which max_range is stored.
    original.function.func = 2;
    original.function.max_range = true;
    const std::string written = Write(original);
    std::string error;
    auto back = Read(written, false, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Write(*back), written);
    EXPECT_EQ(back->ac_out, 1);
    EXPECT_EQ(back->phase_width, 2);
    EXPECT_TRUE(back->function.max_range);
    // The transient-only settings stay at their defaults.
    EXPECT_EQ(back->mode, TRACE_ANALOG);
    EXPECT_EQ(back->scale, 10.0);
    EXPECT_EQ(back->bus_format, 2);
    EXPECT_FALSE(back->xy);
}

// Writing replaces the trace's own annotation list by that of the current run. The annotation is
// added to the run alone, so the one found in the trace afterwards was put there by the write.
TEST_F(TraceFixture, WritingTakesTheCurrentRunsAnnotations) {
    CTrace trace(List(true));
    trace.kind = TRACE_V;
    trace.cmp_id = 1;
    CData* run = trace.CreateRunData(true);
    ASSERT_NE(run, nullptr);
    auto a = std::make_unique<CAnnotation>(run);
    a->text = "edge";
    run->annotations->AddAnnotation(std::move(a));
    auto written = ParseTree(Write(trace));
    CXMLNode* list = written->GetNode("Annotations", 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ChildCount(), 1);
    EXPECT_EQ(trace.annotations->GetAnnotationsSize(), 1);
    // Without annotations no child is written.
    run->annotations->ClearAnnotations();
    // The trace still holds one annotation from the first write. Finding no child now means that
    // the run's empty list replaced it too.
    EXPECT_EQ(ParseTree(Write(trace))->GetNode("Annotations", 0), nullptr);
}

TEST_F(TraceFixture, DataListWrittenOnlyWithData) {
    CTrace trace(List(true));
    trace.kind = TRACE_V;
    trace.cmp_id = 1;
    CData* current = trace.CreateRunData(true);
    current->AddDataPoint(0.0, 1.0);
    current->AddDataPoint(1.0, 2.0);
    CData* stored = trace.CreateData(2);
    // The arguments after the type come out below as x_zero, x_scale, y_zero, y_scale and
    // y_offset, in that order.
    ASSERT_TRUE(stored->SetSampleType(3, 0.5, 0.25, 1.0, 2.0, 3.0));
    auto a = std::make_unique<CAnnotation>(stored);
    a->text = "old";
    stored->annotations->AddAnnotation(std::move(a));

    EXPECT_EQ(ParseTree(Write(trace, false))->GetNode("DataList", 0), nullptr);
    auto written = ParseTree(Write(trace, true));
    CXMLNode* list = written->GetNode("DataList", 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ChildCount(), 2);
    EXPECT_EQ(OneLine(*list->GetNode(0)), R"(<Data id="0" size="2" type="0" />)");
    // This run has no points, so its size is 0, yet it is listed with its scaling. Its annotation
    // sits inside its own Data element.
    EXPECT_EQ(OneLine(*list->GetNode(1)),
              R"(<Data id="2" size="0" type="3" x_zero="500e-3" x_scale="250e-3" y_zero="1")"
              R"( y_scale="2" y_offset="3"><Annotations><Annotation align="-1" dir="0")"
              R"( offset="-50,-50" txt="old" t="0" output="1" offset_xy="-50,-50")"
              R"( offset_ed="-50,-50" offset_ny="-50,-50" offset_ni="-50,-50")"
              R"( offset_smith="-50,-50" /></Annotations></Data>)");

    // Math traces with an id other than -1 have no data list.
    trace.kind = TRACE_MATH;
    EXPECT_EQ(ParseTree(Write(trace, true))->GetNode("DataList", 0), nullptr);
    // Kind and runs stay as they were, so the id alone brings the list back.
    trace.cmp_id = -1;
    EXPECT_NE(ParseTree(Write(trace, true))->GetNode("DataList", 0), nullptr);
}

// The element gives the number of points but not the points themselves, so a run is created empty
// and the number is kept in announced_size.
TEST_F(TraceFixture, DataListReadAnnouncesTheRuns) {
    std::string error;
    auto trace =
        Read(R"(<Trace id="1" type="V" mode="analog" bus_format="hex"><DataList>)"
             R"(<Data id="0" size="5" /><Data id="3" size="7" type="5" x_zero="1")"
             R"( x_scale="0.5" y_zero="2" y_scale="4" y_offset="8"><Annotations>)"
             R"(<Annotation txt="x" /></Annotations></Data><Data id="4" type="99" size="2" />)"
             R"(</DataList></Trace>)",
             true, &error);
    // The bad type belongs to a Data child, but its error is found on the Trace node. The run is
    // still created, as the checks on id 4 show.
    EXPECT_EQ(error, "Wrong value of attribute type: 99");
    ASSERT_EQ(trace->GetDataSize(), 3);
    CData* current = trace->GetData(0);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current, trace->current_run);
    EXPECT_EQ(current->announced_size, 5);
    EXPECT_EQ(current->GetSampleType(), 0);
    // The argument is a run id, not a position: this run is the second of three.
    CData* three = trace->GetData(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->data_id, 3);
    EXPECT_EQ(three->announced_size, 7);
    EXPECT_EQ(three->GetSampleType(), 5);
    EXPECT_EQ(three->GetBytesPerPoint(), 4);
    EXPECT_EQ(three->GetXZero(), 1.0);
    EXPECT_EQ(three->GetXStep(), 0.5);
    EXPECT_EQ(three->GetYZero(), 2.0);
    EXPECT_EQ(three->GetYScale(), 4.0);
    EXPECT_EQ(three->GetYOffset(), 8.0);
    EXPECT_EQ(three->annotations->GetAnnotationsSize(), 1);
    // A type without a sample width is read as points stored as doubles.
    CData* four = trace->GetData(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetSampleType(), 0);
    EXPECT_EQ(four->GetBytesPerPoint(), 16);
    // Without data the list is not read.
    auto plain = Read(R"(<Trace id="1" type="V"><DataList><Data id="2" /></DataList></Trace>)",
                      true, nullptr, false);
    EXPECT_EQ(plain->GetDataSize(), 0);
}

// The shown name starts from the trace's name, or from its expression when the name is empty, and
// may get a prefix. AC traces get "Im of" for ac_out 2 and "Re of" for 1; math traces with id 0
// get the name of their function unless that is 0.
TEST_F(TraceFixture, DisplayNamesAndExpressions) {
    struct Row {
        bool transient;
        int kind;
        int cmp_id;
        const char* name;
        int ac_out;
        int func;
        const char* shown;
    };
    // Function 5 has a name for a transient trace but is unknown for an AC one, while function 2
    // is known there. With id -1 the function is ignored.
    const Row rows[] = {
        {false, TRACE_V, 1, "", 2, 0, "Im of V(R1)"},
        {false, TRACE_V, 1, "", 1, 0, "Re of V(R1)"},
        {false, TRACE_V, 1, "out", 2, 0, "Im of out"},
        {true, TRACE_V, 1, "out", 0, 0, "out"},
        {true, TRACE_MATH, 0, "", 0, 5, "RMS of V(R1)"},
        {true, TRACE_MATH, 0, "", 0, 0, "V(R1)"},
        {true, TRACE_MATH, -1, "", 0, 5, "V(R1)"},
        {true, TRACE_MATH, 0, "", 0, 15, "T-V converter of V(R1)"},
        {false, TRACE_MATH, 0, "", 0, 5, "Unknown function of V(R1)"},
        {false, TRACE_MATH, 0, "", 0, 2, "Max of V(R1)"},
    };
    for (const Row& row : rows) {
        CTrace trace(List(row.transient));
        trace.kind = row.kind;
        trace.cmp_id = row.cmp_id;
        trace.name = row.name;
        trace.expr = "V(R1)";
        trace.ac_out = row.ac_out;
        trace.function.func = row.func;
        EXPECT_EQ(trace.GetTraceName(), row.shown);
    }
}

// An id of -3 removes all runs and -2 those with ids above 0; the other ids here remove just the
// runs that carry them, which for 0 means both.
TEST_F(TraceFixture, DeleteDataByRunId) {
    struct Row {
        int id;
        const char* kept; // run ids left, in order
    };
    // Made in the order 0 (current), 1, -1, 5, then a new current run of id 0 in front.
    const Row rows[] = {{-3, ""}, {-2, "0 0 -1"}, {-1, "0 0 1 5"}, {0, "1 -1 5"}, {5, "0 0 1 -1"}};
    // Before each deletion the runs stand as 0 0 1 -1 5, and those left must keep that order.
    for (const Row& row : rows) {
        CTrace trace(List(true));
        trace.CreateRunData(true);
        trace.CreateData(1);
        trace.CreateData(-1);
        trace.CreateData(5);
        trace.CreateData(0);
        trace.DeleteData(row.id);
        std::string kept;
        for (int i = 0; i < trace.GetDataSize(); ++i)
            kept += (kept.empty() ? "" : " ") + kx9::FormatC("%i", trace.GetDataAt(i)->run_id);
        EXPECT_EQ(kept, row.kept) << row.id;
        // In both cases the current run, which has id 0, is gone, so the trace must clear its
        // pointer or it would refer to a deleted run.
        if (row.id <= -3 || row.id == 0) {
            EXPECT_EQ(trace.current_run, nullptr) << row.id;
        }
    }
    // GetData(0) without a current run finds the first run of id 0.
    CTrace trace(List(true));
    EXPECT_EQ(trace.GetData(0), nullptr);
    trace.CreateData(3);
    CData* zero = trace.CreateData(0);
    // CreateData(0) made its run the current one. Clearing the pointer forces the search by id,
    // which must not return run 3.
    trace.current_run = nullptr;
    EXPECT_EQ(trace.GetData(0), zero);
}

} // namespace

} // namespace trace_test
