/*
 * Checks a document's defaults, its conversion to and from an XML tree, and its small
 * calculations: the reflection coefficient, the standing wave ratio, file lookup and group
 * updates. Most serialization tests go through WriteBody and ReadBody, which turn a document into
 * one line of text and back, so an expectation can be a plain string. ChangeEverything and
 * ExpectSameSettings form a pair: one moves the settings off their defaults, the other compares
 * two documents field by field. Tables of rows drive the tests where many small inputs share one
 * rule.
 */
#include "document/Doc.h"

#include "document/AttrCheck.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "platform/CLocale.h"
#include "support/TempFolder.h"
#include "support/TestTraces.h"
#include "support/XmlText.h"
#include "values/XMLNode.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace doc_test {

namespace {

using kx9test::OneLine;
using kx9test::ParseTree;

// The body element of a document, written.
std::string WriteBody(CDoc& doc) {
    // SerializeDoc gets the same two flags here as in ReadBody, so the direction is not in the
    // arguments: an element built by name is filled, a parsed one is read. EXPECT rather than
    // ASSERT is needed because ASSERT cannot return from a function with a result.
    CXMLNode body("Doc");
    EXPECT_TRUE(doc.SerializeDoc(&body, false, false));
    return OneLine(body);
}

// Reads a body text into doc; returns the collected error texts.
std::string ReadBody(CDoc& doc, const std::string& text) {
    // Problems in the text do not make SerializeDoc return false. They collect in the tree, so the
    // error text must be taken from the root before body goes out of scope.
    auto body = ParseTree(text);
    EXPECT_TRUE(doc.SerializeDoc(body.get(), false, false));
    return body->GetNodeError();
}

// Other tests lean on these values: AttributesInTheirStoredOrder expects them as text, and
// VSWRValues works with the 50 Ohm z0 set here.
TEST(CDoc, NewDocumentDefaults) {
    CDoc doc;
    EXPECT_EQ(doc.file_name, "");
    EXPECT_EQ(doc.screen, 10.0);
    EXPECT_EQ(doc.step, 0.001);
    EXPECT_EQ(doc.ac_from, 0.001);
    EXPECT_EQ(doc.ac_to, 1000.0);
    EXPECT_EQ(doc.ac_points, 500);
    EXPECT_EQ(doc.zero, 1e-12);
    EXPECT_EQ(doc.timeout, 5);
    EXPECT_EQ(doc.logic_high, 5.0);
    EXPECT_EQ(doc.logic_threshold, 2.5);
    EXPECT_EQ(doc.z0, std::complex<double>(50.0, 0.0));
    EXPECT_EQ(doc.step_mode, STEP_OPTIMAL);
    EXPECT_EQ(doc.ac_faf, "0.1");
    EXPECT_TRUE(doc.dc);
    EXPECT_TRUE(doc.sbs);
    EXPECT_TRUE(doc.ac_fhl);
    EXPECT_NE(doc.calc, nullptr);
}

TEST(CDoc, NamesCountUp) {
    CDoc first;
    CDoc second;
    // The number depends on how many documents the process has made before this test, so only the
    // step between two documents can be checked. No other CDoc may be made between first and
    // second.
    const int a = std::stoi(first.doc_name.substr(2));
    EXPECT_EQ(first.doc_name.substr(0, 2), "kx");
    EXPECT_EQ(second.doc_name, "kx" + std::to_string(a + 1));
    EXPECT_NE(_CreateDoc(), nullptr);
}

// Every setting away from its default.
void ChangeEverything(CDoc& doc) {
    // The text has the exact form that reading produces, trimmed names each ended by \r\n,
    // otherwise the comparison after a round trip would fail. The blank inside "lib one" is there
    // for the encoding, which writes it as a plus sign.
    doc.libraries = "lib one\r\n/abs/lib\r\n";
    doc.start = 0.5;
    doc.screen = 2.5;
    doc.step = 1e-6;
    doc.pause_trigger = true;
    // The > sign, quotes-free comma and blanks check that a formula passes through an XML
    // attribute unchanged.
    doc.pause_trigger_f = "v(R1) > 2, x";
    doc.start_trigger = true;
    doc.start_trigger_f = "t>=1m";
    doc.ac_type = 1;
    doc.ac_list = "1,10,100";
    doc.ac_test = "a b";
    doc.ac_from = 10.0;
    doc.ac_to = 1e6;
    doc.ac_points = 77;
    doc.ac_scale = 1;
    doc.ac_source = 12;
    doc.ac_alg = 1;
    doc.ac_dcop = true;
    doc.ac_faf = "0.25";
    doc.ac_fhl = false;
    doc.ac_fmr = 3.5;
    doc.ac_fsh = true;
    doc.dc = false;
    doc.so = true;
    doc.sbs = false;
    doc.timeout = 30;
    doc.zero = 1e-9;
    // The factors are changed for STEP_CUSTOM alone, because reading leaves those of the fixed
    // modes as they are; a change to another mode would be lost on the way back.
    doc.step_mode = STEP_CUSTOM;
    doc.step_min_factor[STEP_CUSTOM] = 0.75;
    doc.step_restart_factor[STEP_CUSTOM] = 0.375;
    doc.ise = true;
    doc.logic_low = -1.0;
    doc.logic_high = 3.3;
    doc.logic_threshold = 1.65;
    doc.z0 = {75.0, -2.0};
    doc.zparam = "z^-1";
}

// Covers the same fields that ChangeEverything sets. A new setting has to be added to both, or a
// loss of it goes unnoticed here. Doubles are compared exactly, so the written text must carry
// enough digits to give back the same value.
void ExpectSameSettings(const CDoc& a, const CDoc& b) {
    EXPECT_EQ(a.libraries, b.libraries);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.screen, b.screen);
    EXPECT_EQ(a.step, b.step);
    EXPECT_EQ(a.pause_trigger, b.pause_trigger);
    EXPECT_EQ(a.pause_trigger_f, b.pause_trigger_f);
    EXPECT_EQ(a.start_trigger, b.start_trigger);
    EXPECT_EQ(a.start_trigger_f, b.start_trigger_f);
    EXPECT_EQ(a.ac_type, b.ac_type);
    EXPECT_EQ(a.ac_list, b.ac_list);
    EXPECT_EQ(a.ac_test, b.ac_test);
    EXPECT_EQ(a.ac_from, b.ac_from);
    EXPECT_EQ(a.ac_to, b.ac_to);
    EXPECT_EQ(a.ac_points, b.ac_points);
    EXPECT_EQ(a.ac_scale, b.ac_scale);
    EXPECT_EQ(a.ac_source, b.ac_source);
    EXPECT_EQ(a.ac_alg, b.ac_alg);
    EXPECT_EQ(a.ac_dcop, b.ac_dcop);
    EXPECT_EQ(a.ac_faf, b.ac_faf);
    EXPECT_EQ(a.ac_fhl, b.ac_fhl);
    EXPECT_EQ(a.ac_fmr, b.ac_fmr);
    EXPECT_EQ(a.ac_fsh, b.ac_fsh);
    EXPECT_EQ(a.dc, b.dc);
    EXPECT_EQ(a.so, b.so);
    EXPECT_EQ(a.sbs, b.sbs);
    EXPECT_EQ(a.timeout, b.timeout);
    EXPECT_EQ(a.zero, b.zero);
    EXPECT_EQ(a.step_mode, b.step_mode);
    // Runs over all modes and not just the custom one, so that a factor stored in the wrong mode's
    // place also shows up.
    for (int mode = 0; mode < STEP_MODES; ++mode) {
        EXPECT_EQ(a.step_min_factor[mode], b.step_min_factor[mode]) << mode;
        EXPECT_EQ(a.step_restart_factor[mode], b.step_restart_factor[mode]) << mode;
    }
    EXPECT_EQ(a.ise, b.ise);
    EXPECT_EQ(a.logic_low, b.logic_low);
    EXPECT_EQ(a.logic_high, b.logic_high);
    EXPECT_EQ(a.logic_threshold, b.logic_threshold);
    EXPECT_EQ(a.z0, b.z0);
    EXPECT_EQ(a.zparam, b.zparam);
}

TEST(CDocSerialize, EverySettingSurvivesWriteAndRead) {
    CDoc original;
    ChangeEverything(original);
    const std::string written = WriteBody(original);

    // Reading starts from a document with default settings, so a setting that is not written or
    // not read differs from the original.
    CDoc back;
    EXPECT_EQ(ReadBody(back, written), "");
    ExpectSameSettings(original, back);
    // The second write catches what ExpectSameSettings does not compare, such as a part of the
    // body that changes with each pass.
    EXPECT_EQ(WriteBody(back), written);
}

TEST(CDocSerialize, ElementsInDocumentOrder) {
    CDoc doc;
    ChangeEverything(doc);
    auto body = ParseTree(WriteBody(doc));
    std::string names;
    for (int i = 0; i < body->ChildCount(); ++i)
        names += body->GetNode(i)->name + " ";
    // The trailing blank comes from the loop, which adds one after each name.
    EXPECT_EQ(names, "Cir Tran Freq Advanced Libraries ");
    EXPECT_NE(body->GetNode("Cir", 0)->GetNode("Cmps", 0), nullptr);
    EXPECT_NE(body->GetNode("Tran", 0)->GetNode("Settings", 0), nullptr);
    EXPECT_NE(body->GetNode("Freq", 0)->GetNode("Settings", 0), nullptr);
    // The two lines of the libraries text give two children; the \r\n at the end of the last line
    // does not make a third.
    EXPECT_EQ(body->GetNode("Libraries", 0)->ChildCount(), 2);
    EXPECT_EQ(body->GetNode("Libraries", 0)->GetNode(0)->GetAttribute("name", ""), "lib+one");
}

TEST(CDocSerialize, AttributesInTheirStoredOrder) {
    CDoc doc;
    auto body = ParseTree(WriteBody(doc));
    // The whole element is compared as text, so the order of attributes and the number format are
    // both fixed. The step of 0.001 appears as 1e-3.
    EXPECT_EQ(OneLine(*body->GetNode("Tran", 0)->GetNode("Settings", 0)),
              R"(<Settings start="0" screen="10" step="1e-3" pause_trigger="false")"
              R"( pause_trigger_f="" start_trigger="false" start_trigger_f="" />)");
    // Exponents go in steps of three, so 0.015625 becomes 15.625e-3. The default STEP_OPTIMAL has
    // the value 2 and is stored as s_m="1" with cs="false". In the factor names a final s marks
    // the minimum factor and a final f the restart factor, as in s_cs and s_cf for the custom
    // mode.
    EXPECT_EQ(OneLine(*body->GetNode("Advanced", 0)),
              R"(<Advanced dc="true" sbs="true" to="5" zero="1e-12" ise="false" z0re="50")"
              R"( z0im="0" zparam="" cs="false" s_m="1" s_fs="500e-3" s_ff="1" s_os="125e-3")"
              R"( s_of="250e-3" s_as="15.625e-3" s_af="125e-3" s_cs="125e-3" s_cf="250e-3")"
              R"( so="false" low="0" high="5" thr="2.5" />)");
}

TEST(CDocSerialize, ComponentsReadAndWrittenInTheCircuit) {
    CDoc doc;
    doc.cmps->AddLabel("OUT");
    doc.cmps->AddLabel("IN");
    const std::string written = WriteBody(doc);
    CDoc back;
    EXPECT_EQ(ReadBody(back, written), "");
    // The count must hold before GetAt is used with 0 and 1. The expectations go by position in
    // the list after reading, which is not the order of the AddLabel calls: OUT was added first,
    // yet IN is at index 0.
    ASSERT_EQ(back.cmps->Count(), 2);
    EXPECT_EQ(back.cmps->GetAt(0)->name, "IN");
    EXPECT_EQ(back.cmps->GetAt(1)->id, 1);
    EXPECT_EQ(WriteBody(back), written);
    // An unknown component is reported through the tree, and the rest is still read.
    CDoc other;
    // The bad component stands before a good one and before Advanced, so both later checks fail if
    // reading stops at the first error. The attribute "to" of Advanced is the timeout.
    EXPECT_EQ(
        ReadBody(other,
                 R"(<Doc><Cir><Cmps><Cmp type="Q_Q" /><Cmp type="label" id="4" model="Label" />)"
                 R"(</Cmps></Cir><Advanced to="9" /></Doc>)"),
        "Unknown component type = Q_Q");
    EXPECT_EQ(other.cmps->Count(), 1);
    EXPECT_EQ(other.timeout, 9);
}

TEST(CDocSerialize, AbsentAttributesKeepTheirValues) {
    CDoc doc;
    // Both documents start away from the defaults, so an absent attribute that was reset to its
    // default would differ from reference.
    ChangeEverything(doc);
    CDoc reference;
    ChangeEverything(reference);
    // The step mode is the exception to the rule tested here: without s_m, reading sets
    // STEP_OPTIMAL, whatever the mode was. The text therefore has to give s_m="3", which reads as
    // 3 + 1 = 4, STEP_CUSTOM, the mode that ChangeEverything chose.
    EXPECT_EQ(ReadBody(doc, "<Doc><Tran><Settings /></Tran><Freq><Settings /></Freq>"
                            "<Advanced cs=\"false\" s_m=\"3\" /></Doc>"),
              "");
    ExpectSameSettings(reference, doc);
    // Elements missing altogether change nothing either, the libraries included.
    EXPECT_EQ(ReadBody(doc, "<Doc />"), "");
    ExpectSameSettings(reference, doc);
}

TEST(CDocSerialize, LibrariesFromAnyChildAndWrittenTrimmed) {
    CDoc doc;
    EXPECT_EQ(
        ReadBody(doc,
                 R"(<Doc><Libraries><Library name="a+b" /><X name="c" /><Y /></Libraries></Doc>)"),
        "");
    // The element name of a child does not matter, just its name attribute. The plus sign turns
    // back into a blank, and the child without a name still adds an empty line.
    EXPECT_EQ(doc.libraries, "a b\r\nc\r\n\r\n");
    doc.libraries = "  a \r\n\r\n";
    auto body = ParseTree(WriteBody(doc));
    CXMLNode* libs = body->GetNode("Libraries", 0);
    // Blank lines are dropped on writing, so the two lines of the text give one element. The check
    // must stop the test on failure because the next line uses child 0.
    ASSERT_EQ(libs->ChildCount(), 1);
    EXPECT_EQ(OneLine(*libs->GetNode(0)), R"(<Library name="a" />)");
}

struct StepModeRow {
    const char* advanced;
    // The expected value of step_mode after reading, not the stored s_m, which is one lower for
    // the modes 1 to 4.
    int mode;
};

// The mode is s_m + 1 held within 0 to 4: 3 gives 4, 7 also gives 4, and -3 gives 0. With
// cs="true" the mode is 0 whatever s_m says, and with neither attribute it is 2. The row with
// 2147483647 requires the limit to be applied before the addition, since adding 1 to the largest
// int would overflow.
const StepModeRow kStepModeRows[] = {
    {R"(cs="false" s_m="3")", 4},
    {R"(cs="false" s_m="7")", 4},
    {R"(cs="false" s_m="-3")", 0},
    {R"(cs="true" s_m="3")", 0},
    {R"(s_m="0")", 1},
    {"", 2},
    {R"(s_m="2147483647")", 4},
    {R"(s_m="-2147483648")", 0},
};

TEST(CDocSerialize, StepModeRead) {
    for (const StepModeRow& row : kStepModeRows) {
        CDoc doc;
        // A new document already has mode 2, the result expected for the row without attributes.
        // Starting from STEP_FAST shows that reading really sets it.
        doc.step_mode = STEP_FAST;
        ReadBody(doc, std::string("<Doc><Advanced ") + row.advanced + " /></Doc>");
        EXPECT_EQ(doc.step_mode, row.mode) << row.advanced;
    }
}

TEST(CDocSerialize, StepModeWritten) {
    // Writing undoes the shift by one, so mode 4 is stored as 3. Mode 0 has no such number: it is
    // marked by cs="true", and s_m is then written as 1.
    const struct {
        int mode;
        const char* cs;
        int sm;
    } rows[] = {{0, "true", 1}, {1, "false", 0}, {2, "false", 1}, {4, "false", 3}};
    for (const auto& row : rows) {
        CDoc doc;
        doc.step_mode = row.mode;
        auto body = ParseTree(WriteBody(doc));
        CXMLNode* advanced = body->GetNode("Advanced", 0);
        EXPECT_EQ(advanced->GetAttribute("cs", ""), row.cs) << row.mode;
        // The fallback -9 is in no row, so a missing s_m cannot pass for a right one.
        EXPECT_EQ(advanced->GetAttributeInt("s_m", -9), row.sm) << row.mode;
    }
}

TEST(CDocSerialize, FixedModesKeepTheirFactors) {
    CDoc doc;
    // The fixed modes are given 0.9 for several factors, a value none of them has, so a factor
    // taken from the text would be seen. Just the custom pair s_cs and s_cf is taken over.
    ReadBody(doc, R"(<Doc><Advanced s_m="0" s_fs="0.9" s_ff="0.9" s_os="0.9" s_as="0.9")"
                  R"( s_cs="0.3" s_cf="0.7" /></Doc>)");
    EXPECT_EQ(doc.step_mode, STEP_FAST);
    EXPECT_EQ(doc.step_min_factor[STEP_FAST], 0.5);
    EXPECT_EQ(doc.step_restart_factor[STEP_FAST], 1.0);
    EXPECT_EQ(doc.step_min_factor[STEP_OPTIMAL], 0.125);
    EXPECT_EQ(doc.step_min_factor[STEP_ACCURATE], 0.015625);
    EXPECT_EQ(doc.step_min_factor[STEP_CUSTOM], 0.3);
    EXPECT_EQ(doc.step_restart_factor[STEP_CUSTOM], 0.7);
}

TEST(CDocSerialize, ZTransformIsRefusedWithAMessage) {
    CDoc doc;
    EXPECT_EQ(ReadBody(doc, R"(<Doc><Freq><Settings alg="2" points="40" /></Freq></Doc>)"),
              "Z-transform method not supported");
    // The refused method leaves ac_alg at 0 rather than 2, and the refusal does not end the
    // element: points is still read.
    EXPECT_EQ(doc.ac_alg, 0);
    EXPECT_EQ(doc.ac_points, 40);
}

TEST(CDocSerialize, MalformedAttributesAreReportedAndTheRestIsRead) {
    CDoc doc;
    // The last piece of the text uses the raw string delimiter ~ because the value 3(V) is
    // followed by a quote, and that pair of characters would end a plain raw string.
    const std::string errors =
        ReadBody(doc, R"(<Doc><Tran><Settings start="abc" screen="5" step="1m" /></Tran>)"
                      R"(<Freq><Settings points="12x" to="2k" dcop="yes" /></Freq>)"
                      R"~(<Advanced to="99999999999" high="3(V)" thr="" /></Doc>)~");
    // Messages follow the order in which the settings are read, not the order in the text: "to" is
    // reported before "points" although it stands after it. Scale letters as in 1m and 2k are
    // errors in attributes, and 99999999999 does not fit a 32-bit int.
    EXPECT_EQ(errors, "Wrong value of attribute start: abc\n"
                      "Wrong value of attribute step: 1m\n"
                      "Wrong value of attribute to: 2k\n"
                      "Wrong value of attribute points: 12x\n"
                      "Wrong value of attribute dcop: yes\n"
                      "Wrong value of attribute to: 99999999999");
    EXPECT_EQ(doc.screen, 5.0);
    // A unit in brackets after the number is accepted, so 3(V) gives 3. The empty thr on the next
    // line is no error either and leaves the default of 2.5.
    EXPECT_EQ(doc.logic_high, 3.0);
    EXPECT_EQ(doc.logic_threshold, 2.5);
}

// Each of these serializers has to test the node itself, since the three for the settings can be
// called without SerializeDoc.
TEST(CDocSerialize, NullNodes) {
    CDoc doc;
    EXPECT_FALSE(doc.SerializeDoc(nullptr, false, false));
    EXPECT_FALSE(doc.SerializeTranSettings(nullptr));
    EXPECT_FALSE(doc.SerializeFreqSettings(nullptr));
    EXPECT_FALSE(doc.SerializeAdvancedSettings(nullptr));
}

struct WholeRow {
    const char* text;
    AttrKind kind;
    // True when the entire text is a value of the kind, with nothing left over.
    bool whole;
};

// An empty text counts as whole, which is why thr="" above brings no message. 2147483648 is one
// more than the largest 32-bit int. For doubles, a unit in brackets may follow a number but cannot
// stand alone, and hexadecimal, nan, blanks at either end and an exponent without digits are
// refused, while -inf is accepted. Bool takes the lower-case words alone.
const WholeRow kWholeRows[] = {
    {"", AttrKind::Int, true},         {"12", AttrKind::Int, true},
    {"-12", AttrKind::Int, true},      {"+7", AttrKind::Int, true},
    {"+-7", AttrKind::Int, false},     {"-", AttrKind::Int, false},
    {"1.5", AttrKind::Int, false},     {"2147483648", AttrKind::Int, false},
    {"1.5", AttrKind::Double, true},   {"500e-3", AttrKind::Double, true},
    {"-inf", AttrKind::Double, true},  {"1(Ohm)", AttrKind::Double, true},
    {"(x)", AttrKind::Double, false},  {"nan", AttrKind::Double, false},
    {"0x10", AttrKind::Double, false}, {"1e", AttrKind::Double, false},
    {".5", AttrKind::Double, true},    {"-1.5E+3", AttrKind::Double, true},
    {"2k", AttrKind::Double, false},   {"true", AttrKind::Bool, true},
    {"false", AttrKind::Bool, true},   {"True", AttrKind::Bool, false},
    {"1", AttrKind::Bool, false},      {" 1.5", AttrKind::Double, false},
    {"1.5 ", AttrKind::Double, false}, {"1e+", AttrKind::Double, false},
    {".", AttrKind::Double, false},
};

TEST(AttrCheck, WholeValues) {
    for (const WholeRow& row : kWholeRows)
        EXPECT_EQ(IsWholeAttributeValue(row.text, row.kind), row.whole) << row.text;
}

struct GammaRow {
    double re, im, z0re, z0im;
    // False for the one row where z + z0 is zero, -50 + 50, so that the quotient does not exist.
    bool ok;
    double g_re, g_im;
};

// Expected values by hand: (z - conj(z0)) / (z + z0).
const GammaRow kGammaRows[] = {
    {50, 0, 50, 0, true, 0, 0},    {0, 0, 50, 0, true, -1, 0}, {-50, 0, 50, 0, false, 7, 7},
    {150, 0, 50, 0, true, 0.5, 0}, {0, 50, 50, 0, true, 0, 1}, // j50: (-50 + 50j) / (50 + 50j) = j
    {50, -10, 50, 10, true, 0, 0},                             // the conjugate match
    {100, 0, 0, 50, true, 1, 0},                               // (100 + 50j) / (100 + 50j)
};

TEST(CDoc, GammaOfImpedances) {
    for (const GammaRow& row : kGammaRows) {
        CDoc doc;
        doc.z0 = {row.z0re, row.z0im};
        // The start value 7 is the result expected in the failing row, which proves that Gamma
        // leaves both outputs alone when it returns false. In the other rows it must be
        // overwritten: z = 150 gives (150 - 50) / (150 + 50) = 0.5.
        double g_re = 7;
        double g_im = 7;
        EXPECT_EQ(doc.Gamma(row.re, row.im, &g_re, &g_im), row.ok) << row.re << " " << row.im;
        EXPECT_NEAR(g_re, row.g_re, 1e-15);
        EXPECT_NEAR(g_im, row.g_im, 1e-15);
    }
}

TEST(CDoc, VSWRValues) {
    CDoc doc;
    const double inf = std::numeric_limits<double>::infinity();
    // The ratio is (1 + |Gamma|) / (1 - |Gamma|) with the default z0 of 50. For 100, Gamma is 50 /
    // 150 = 1/3, so the ratio is (4/3) / (2/3) = 2. For 25, Gamma is -1/3, and its magnitude gives
    // the same 2.
    EXPECT_DOUBLE_EQ(doc.VSWR(100, 0), 2.0);
    EXPECT_DOUBLE_EQ(doc.VSWR(25, 0), 2.0);
    EXPECT_DOUBLE_EQ(doc.VSWR(50, 0), 1.0);
    EXPECT_EQ(doc.VSWR(0, 0), inf);
    // Gamma has no value at z = -z0, and the ratio is then infinite too, as it is for |Gamma| = 1.
    EXPECT_EQ(doc.VSWR(-50, 0), inf);
    EXPECT_EQ(doc.VSWR(0, 50), inf); // |Gamma| = 1 for a pure reactance
    // |Gamma| above 1 (a negative resistance) gives a negative value: 3 / -1 with z = -150.
    EXPECT_DOUBLE_EQ(doc.VSWR(-150, 0), (1.0 + 2.0) / (1.0 - 2.0));
}

class CDocFileSearch : public kx9test::TempFolderTest {};

// The files are made from the lowest priority to the highest, so each new one has to take over
// from the one found before. Making them in another order would hide a wrong search order.
TEST_F(CDocFileSearch, CurrentFolderThenDocumentThenLibraries) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "d" / "lib");
    fs::create_directories(dir_ / "lib");
    // The current folder belongs to the whole process. It is put back at the end, so that later
    // tests do not run inside the temporary folder. The checks in between are EXPECT because an
    // ASSERT would leave the test before that.
    const auto before = fs::current_path();
    fs::current_path(dir_);

    CDoc doc;
    doc.file_name = Path("d/doc.kx9");
    // The blank line and the blanks around the name must not matter. The relative entry "lib" is
    // tried from the current folder first and then from the document's folder, hence the two lib
    // folders.
    doc.libraries = "\r\n lib \r\n";
    const std::string inDocLib = Path("d/") + "lib/sub.kx9";

    WriteBytes(dir_ / "d" / "lib" / "sub.kx9", "x");
    EXPECT_EQ(doc.GetFullFileName("sub", ".kx9"), inDocLib);
    WriteBytes(dir_ / "lib" / "sub.kx9", "x");
    EXPECT_EQ(doc.GetFullFileName("sub", ".kx9"), "lib/sub.kx9");
    WriteBytes(dir_ / "d" / "sub.kx9", "x");
    EXPECT_EQ(doc.GetFullFileName("sub", ".kx9"), Path("d/") + "sub.kx9");
    WriteBytes(dir_ / "sub.kx9", "x");
    EXPECT_EQ(doc.GetFullFileName("sub", ".kx9"), "sub.kx9");
    // A leading backslash goes; a name with its own extension keeps it.
    EXPECT_EQ(doc.GetFullFileName("\\sub.kx9", ".txt"), "sub.kx9");
    // Just sub.kx9 exists. A name with an extension of its own is not tried with the default one,
    // so nothing is found and the result is empty.
    EXPECT_EQ(doc.GetFullFileName("sub.txt", ".kx9"), "");
    EXPECT_EQ(doc.GetFullFileName("", ".kx9"), "");
    EXPECT_EQ(doc.GetFullFileName("none", ".kx9"), "");

    fs::current_path(before);
}

} // namespace

namespace {

TEST(CDoc, UpdateGroupPassesTheModelToTheGroup) {
    CDoc doc;
    doc.cmps->AddLabel("A");
    doc.cmps->AddLabel("B");
    doc.cmps->AddLabel("C");
    CCmp* a = doc.cmps->GetCmp(AnsiString("A"));
    CCmp* b = doc.cmps->GetCmp(AnsiString("B"));
    CCmp* c = doc.cmps->GetCmp(AnsiString("C"));
    a->group = "g";
    b->group = "g";
    c->group = "G"; // group texts compare with case
    // Labels start with MODEL_LABEL, so a component that takes over this model can be told from
    // one that was left alone.
    a->model = MODEL_IC;
    doc.UpdateGroup(a);
    EXPECT_EQ(b->model, MODEL_IC);
    EXPECT_EQ(c->model, MODEL_LABEL);
    // Without a group, a no longer reaches b, which keeps the model from the first call.
    a->group.clear();
    a->model = MODEL_V;
    doc.UpdateGroup(a);
    EXPECT_EQ(b->model, MODEL_IC);
    // A null component must be accepted and do nothing.
    doc.UpdateGroup(nullptr);
}

} // namespace

TEST(CDoc, OwnsTheTwoAnalyses) {
    CDoc doc;
    ASSERT_NE(doc.tran, nullptr);
    ASSERT_NE(doc.freq, nullptr);
    // The transient flag tells the two analyses apart, as both have the same kind of links to the
    // document and to their traces.
    EXPECT_TRUE(doc.tran->transient);
    EXPECT_FALSE(doc.freq->transient);
    // The analyses point back at the document that holds them, so these pointers must name this
    // very object.
    EXPECT_EQ(doc.tran->doc, &doc);
    EXPECT_EQ(doc.freq->doc, &doc);
    EXPECT_EQ(doc.tran->traces->analysis, doc.tran.get());
}

TEST(CDocSerialize, TracesOfBothAnalysesSurviveWriteAndRead) {
    CDoc original;
    ChangeEverything(original);
    // The last argument selects a set of changed settings, a different one for each trace, so
    // traces that were mixed up in reading would differ in the text written back.
    kx9test::ChangeTraceSettings(*kx9test::AddTrace(*original.tran->traces, TRACE_V, 3, "V(R1)"),
                                 0);
    kx9test::ChangeTraceSettings(*kx9test::AddTrace(*original.tran->traces, TRACE_MATH, 0, "V(R1)"),
                                 1);
    kx9test::ChangeTraceSettings(
        *kx9test::AddTrace(*original.tran->traces, TRACE_FUNCTION, 0, "t*2"), 2);
    kx9test::ChangeTraceSettings(*kx9test::AddTrace(*original.tran->traces, TRACE_S, 4, "S(D1)"),
                                 3);
    // A trace with -1 in this place is left out on writing, so of the five traces added here four
    // come back.
    kx9test::AddTrace(*original.tran->traces, TRACE_FUNCTION, -1, "never stored");
    kx9test::ChangeTraceSettings(
        *kx9test::AddTrace(*original.freq->traces, TRACE_LOOP, 0, "Open loop"), 4);
    kx9test::ChangeTraceSettings(*kx9test::AddTrace(*original.freq->traces, TRACE_MATH, 0, "V(R1)"),
                                 5);
    kx9test::ChangeTraceSettings(*kx9test::AddTrace(*original.freq->traces, TRACE_I, 3, "I(R1)"),
                                 6);
    const std::string written = WriteBody(original);

    CDoc back;
    EXPECT_EQ(ReadBody(back, written), "");
    ExpectSameSettings(original, back);
    EXPECT_EQ(WriteBody(back), written);
    ASSERT_EQ(back.tran->traces->Count(), 4);
    ASSERT_EQ(back.freq->traces->Count(), 3);
    // The numbers checked from here on belong to the sets chosen above: this trace is the second
    // one added and got set 1. A change in ChangeTraceSettings must be followed here.
    EXPECT_EQ(back.tran->traces->GetAt(1)->function.func, 1);
    EXPECT_TRUE(back.tran->traces->GetAt(1)->function.min_range);
    EXPECT_EQ(back.freq->traces->GetAt(1)->function.func, 2);
    EXPECT_TRUE(back.freq->traces->GetAt(1)->function.max_range);
    EXPECT_EQ(back.freq->traces->GetAt(2)->ac_out, 1);
    EXPECT_EQ(back.tran->traces->GetAt(3)->dig_threshold, 4.5);

    // Each analysis holds its trace list, then its settings.
    auto body = ParseTree(written);
    for (const char* analysis : {"Tran", "Freq"}) {
        CXMLNode* node = body->GetNode(analysis, 0);
        ASSERT_NE(node, nullptr);
        // Exactly two children are required, so an extra element fails the test, and the two reads
        // by index below are within range.
        ASSERT_EQ(node->ChildCount(), 2);
        EXPECT_EQ(node->GetNode(0)->name, "Traces");
        EXPECT_EQ(node->GetNode(1)->name, "Settings");
    }
}

} // namespace doc_test
