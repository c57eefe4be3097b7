/*
 * Checks the in-place upgrade of KX9 document trees to the version 3 layout by comparing whole
 * serialised texts, so the order of attributes and elements counts as much as their values. Parse
 * builds a tree from a literal, a converter rewrites that tree, and Text turns it back into a
 * string. The document tests go through ConvertToVer3, while the table tests hand small lists
 * straight to the component, picture and trace converters. ConvertToVer3_str carries notes after a
 * success and the reason after a failure.
 */
#include "document/Convert.h"

#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace convert_test {

namespace {

// A tree parsed from its one-line text, in read direction like a file just read.
std::unique_ptr<CXMLNode> Parse(const std::string& text) {
    auto node = std::make_unique<CXMLNode>();
    // The returned count must equal the text length, so a literal that parses just part way is
    // reported. EXPECT is used since the ASSERT macros need a void function.
    EXPECT_EQ(node->ExecuteNode(text, 0), int(text.size())) << text;
    node->write = false;
    return node;
}

std::string Text(const CXMLNode& node) {
    AnsiString text;
    node.WriteToString(text);
    return text;
}

// A version-2 document: version element, two sheets, a gate, a switch, pictures, a transient
// and an AC trace.
constexpr const char* kVersion2 =
    R"(<KX9><Version ver="2" ID="77" /><Doc save="1"><Properties a="x" /><Calc to="5" />)"
    R"(<Cmps><Cmp type="Y_2" name="U1" view="5" /><Cmp type="S_S" model="Switch" name="S1" a="1" />)"
    R"(</Cmps><Sheet n="1"><VC center="100,-20" /><Pcts><Pct type="pict" pict="3" vars="true" />)"
    R"(<Pct type="line" formula="2" format="-1" /></Pcts></Sheet><Sheet n="2" />)"
    R"~(<Tran><Traces><Trace type="9" id="5" name="V(R1)" mode="1" bus_format="2" bus_content="3")~"
    R"( tool="x" /></Traces><Settings rununtil="true" rununtilf="t%3e1" /></Tran>)"
    R"(<Freq><Traces><Trace type="8" out1="4" /></Traces></Freq></Doc></KX9>)";

// Expected result for kVersion2. Components and sheets move into a new Cir element after Tran and
// Freq, and the gate's view 5 becomes type XOR with view 0. Doc's save is copied to Properties,
// center="100,-20" is split into center_x and center_y, and bus_content drops from 3 to 2. Old
// attributes such as center, pict and out1 stay beside the new ones. The raw strings around V(R1)
// need the ~ delimiter because their text contains a closing parenthesis followed by a quote.
constexpr const char* kVersion2Converted =
    R"(<KX9><Version ver="3" rev="12" core="59" build="0" date="08/21/2022" ID="77" />)"
    R"(<Doc save="1"><Properties a="x" save="1" /><Advanced to="5" />)"
    R"~(<Tran><Traces><Trace type="unknown" id="5" expr="V(R1)" mode="digital" bus_format="hex")~"
    R"( bus_content="2" tools="x" name="" /></Traces>)"
    R"(<Settings pause_trigger="true" pause_trigger_f="t%3e1" /></Tran>)"
    R"(<Freq><Traces><Trace type="Z" out1="4" expr="" name="" ac_out="x" /></Traces></Freq>)"
    R"(<Cir><Cmps><Cmp type="Y_2_XOR" name="U1" view="0" />)"
    R"(<Cmp type="S_S" model="On" name="S1" a="1" /></Cmps><Sheets>)"
    R"(<Sheet n="1"><VC center="100,-20" center_x="100" center_y="-20" /><Pcts>)"
    R"(<Pct type="pict_vars" pict="3" vars="true" />)"
    R"(<Pct type="wire" value_formula="3" format="-1" param_format="5" /></Pcts></Sheet>)"
    R"(<Sheet n="2" /></Sheets></Cir></Doc></KX9>)";

// A version-1 document (no version element): a label with an initial condition, a three-pin
// block, a logic generator, a PWM source, a badly named impedance and a subcircuit whose
// attached version-2 document is converted with it.
constexpr const char* kVersion1 =
    R"(<KX9><Doc><Calc /><Cmps><Cmp type="label" model="Label" name="N1" ic="2" />)"
    R"(<Cmp type="X_B3" name="X1" view="2"><SubCir label1="a" label2="b" label3="c" /></Cmp>)"
    R"(<Cmp type="Y_LG" model="Pulse" name="G1" a="0" p="2" p_str="%3dk" w="3" />)"
    R"(<Cmp type="V_VCVS" model="PWM" name="E1" dfdv="0.5" />)"
    R"(<Cmp type="R_R" model="Function" name="9x" fs="1" />)"
    R"(<Cmp type="R_R" model="SubCir" name="X2"><SubCir ic="a%3d1%3bb%3d2" cmd="k%3d3" />)"
    R"(<Attachment><KX9><Version ver="2" ID="5" /><Doc><Calc /><Cmps>)"
    R"(<Cmp type="S_S" model="Switch" name="S9" /></Cmps></Doc></KX9></Attachment></Cmp>)"
    R"(</Cmps><Sheet><VC center="7" /></Sheet>)"
    R"(<Tran><Traces><Trace type="14" id="3" name="m"><Function func="5" /></Trace></Traces>)"
    R"(</Tran></Doc></KX9>)";

// Expected result for kVersion1. Having no version element, the document gets one as the last
// child of KX9 with ID 0, while the attached document keeps its ID 5. View 2 of X_B3 rotates
// labels a, b, c into b, c, a and is reset to 0. In the ic text the separator %3b, a semicolon,
// becomes %2c, a comma. A single center value of 7 yields center_x and no center_y. The attached
// document has no sheets but still gets an empty Sheets element.
constexpr const char* kVersion1Converted =
    R"(<KX9><Doc><Advanced />)"
    R"(<Tran><Traces><Trace type="Math" id="3" expr="m" name="" mode="analog" bus_format="dec")"
    R"( bus_content="-1"><Function func="rms" /></Trace></Traces></Tran>)"
    R"(<Cir><Cmps><Cmp type="label" model="IC" name="N1" ic="2" v="2" />)"
    R"(<Cmp type="X_B3" name="X1" view="0"><SubCir label1="b" label2="c" label3="a" /></Cmp>)"
    R"(<Cmp type="Y_LG" model="Pulse" name="G1" a="0" p="2" p_str="%3dk" w="3" view="1">)"
    R"(<Signal p_str="%3dk" p="2" w="3" d="3" list="" file="" c="0" /></Cmp>)"
    R"(<Cmp type="V_VCVS" model="PWM" name="E1" dfdv="0.5" fpwm="500e-3" />)"
    R"(<Cmp type="Z_Z" model="Function" name="9x" f="1" />)"
    R"(<Cmp type="R_R" model="SubCir" name="X2"><SubCir ic="a%3d1%2cb%3d2" cmd="k%3d3" />)"
    R"(<Attachment><KX9><Version ver="3" rev="12" core="59" build="0" date="08/21/2022" ID="5" />)"
    R"(<Doc><Advanced /><Cir><Cmps><Cmp type="S_S" model="Off" name="S9" /></Cmps><Sheets />)"
    R"(</Cir></Doc></KX9></Attachment></Cmp></Cmps>)"
    R"(<Sheets><Sheet><VC center="7" center_x="7" /></Sheet></Sheets></Cir></Doc>)"
    R"(<Version ver="3" rev="12" core="59" build="0" date="08/21/2022" ID="0" /></KX9>)";

TEST(ConvertToVer3, Version2DocumentGetsTheVersion3Layout) {
    auto root = Parse(kVersion2);
    bool converted = false;
    ASSERT_TRUE(ConvertToVer3(root.get(), converted));
    EXPECT_TRUE(converted);
    EXPECT_EQ(Text(*root), kVersion2Converted);
    // The switch alone leaves a note; the gate, picture and trace changes are silent. Its a="1" is
    // what selects On instead of Off.
    EXPECT_EQ(ConvertToVer3_str, "S1 : model 'Switch' changed to model 'On'\n");
}

TEST(ConvertToVer3, Version1DocumentWithAttachedSubcircuit) {
    auto root = Parse(kVersion1);
    bool converted = false;
    ASSERT_TRUE(ConvertToVer3(root.get(), converted));
    EXPECT_TRUE(converted);
    EXPECT_EQ(Text(*root), kVersion1Converted);
    // Notes accumulate in component order. 9x gives two, one for its name and one for its new
    // type. Those of the attached document stand between the owner's name, "X2:", and an empty
    // line, which tells S9 apart from the outer components. X1 and E1 change without a note.
    EXPECT_EQ(ConvertToVer3_str, "N1 : model 'Label' changed to 'IC'\n"
                                 "G1 : parameter 'Active' replaced by view\n"
                                 "9x : this name cannot be used in formulas\n"
                                 "9x : changed to 'Impedance' component type\n"
                                 "X2:\n"
                                 "S9 : model 'Switch' changed to model 'Off'\n"
                                 "\n");
    // The rewritten attachment is a fresh tree in read direction.
    CXMLNode* attachment =
        root->GetNode("Doc", 0)->GetNode("Cir", 0)->GetNode("Cmps", 0)->GetNode(5)->GetNode(
            "Attachment", 0);
    // Index 5 above is X2, counted from 0. ASSERT ends the test here before a null pointer could
    // be dereferenced.
    ASSERT_NE(attachment, nullptr);
    ASSERT_EQ(attachment->ChildCount(), 1);
    EXPECT_EQ(attachment->GetNode(0)->name, "KX9");
}

// A second pass must find the version element that the first one appended at the end of KX9. The
// flag is still true and the notes are still filled from the first call, so the checks also prove
// that both are reset.
TEST(ConvertToVer3, ConvertedDocumentIsCurrentTheSecondTime) {
    auto root = Parse(kVersion1);
    bool converted = false;
    ASSERT_TRUE(ConvertToVer3(root.get(), converted));
    const std::string once = Text(*root);
    ASSERT_TRUE(ConvertToVer3(root.get(), converted));
    EXPECT_FALSE(converted);
    EXPECT_EQ(Text(*root), once);
    EXPECT_EQ(ConvertToVer3_str, "");
}

TEST(ConvertToVer3, CurrentVersionsAreLeftAlone) {
    for (const char* text : {R"(<KX9><Version ver="3" /><Doc /></KX9>)",
                             R"(<KX9><Version ver="4" /><Doc><Calc /></Doc></KX9>)"}) {
        auto root = Parse(text);
        // A stale note and a true flag go in to show that both outputs are reset even when nothing
        // is converted. Version 4 counts as current too, and its Calc is not renamed.
        ConvertToVer3_str = "old";
        bool converted = true;
        EXPECT_TRUE(ConvertToVer3(root.get(), converted));
        EXPECT_FALSE(converted);
        EXPECT_EQ(ConvertToVer3_str, "");
        EXPECT_EQ(Text(*root), text);
    }
}

struct FailureRow {
    const char* document;
    const char* message;
};

// The first four rows fail for one reason each: no Doc, an Encr1 attribute, no Calc, no Cmps.
// These reasons have no trailing newline, unlike the conversion notes. In the last row the inner
// document lacks Calc just like the third, but the outer message is the one that remains.
const FailureRow kFailures[] = {
    {R"(<KX9><Version ver="2" /></KX9>)", "Wrong file format"},
    {R"(<KX9><Doc Encr1="AB"><Calc /><Cmps /></Doc></KX9>)",
     "Encrypted file cannot be automatically converted to a new format"},
    {R"(<KX9><Doc><Cmps /></Doc></KX9>)", "Wrong file format"},
    {R"(<KX9><Doc><Calc /></Doc></KX9>)", "Wrong file format"},
    // The attached document has no "Calc": the outer conversion gives up.
    {R"(<KX9><Doc><Calc /><Cmps><Cmp model="SubCir" name="X1"><Attachment><KX9><Doc><Cmps />)"
     R"(</Doc></KX9></Attachment></Cmp></Cmps></Doc></KX9>)",
     "Error converting components to Ver.3"},
};

TEST(ConvertToVer3, FailuresGiveTheirReason) {
    for (const FailureRow& row : kFailures) {
        auto root = Parse(row.document);
        bool converted = false;
        EXPECT_FALSE(ConvertToVer3(root.get(), converted)) << row.document;
        // The flag is true even on failure: it tells that the document was not current, not that
        // the conversion succeeded. A caller has to test the return value for that.
        EXPECT_TRUE(converted) << row.document;
        EXPECT_EQ(ConvertToVer3_str, row.message) << row.document;
    }
}

// The refusal has to come before the first edit of the tree; otherwise the text would show a
// renamed Calc or a new Cir.
TEST(ConvertToVer3, EncipheredDocumentIsLeftUnconverted) {
    const char* text = R"(<KX9><Doc Encr1="AB"><Calc /><Cmps /></Doc></KX9>)";
    auto root = Parse(text);
    bool converted = false;
    EXPECT_FALSE(ConvertToVer3(root.get(), converted));
    EXPECT_EQ(Text(*root), text);
}

TEST(ConvertToVer3, NullRootIsNoDocument) {
    // Starts true because a null root, unlike the refused documents above, must set the flag to
    // false.
    bool converted = true;
    EXPECT_FALSE(ConvertToVer3(nullptr, converted));
    EXPECT_FALSE(converted);
    EXPECT_EQ(ConvertToVer3_str, "Wrong file format");
}

// One component element through the component rules: its attributes after conversion.
std::string ConvertOne(const std::string& cmp, std::string* notes = nullptr) {
    auto cmps = Parse("<Cmps>" + cmp + "</Cmps>");
    // ConvertCmpsToVer3 is called directly here, without the reset that ConvertToVer3 makes, so
    // notes of the previous row are removed first.
    ConvertToVer3_str.clear();
    EXPECT_TRUE(ConvertCmpsToVer3(cmps.get()));
    if (notes) *notes = ConvertToVer3_str;
    return Text(*cmps->GetNode(0));
}

struct CmpRow {
    const char* before;
    const char* after;
    const char* note;
};

// The old gate view also encodes the function: 0 gives AND, 2 and 3 give OR, 4 and 5 give XOR. For
// OR the new view is 0 from 2 and 1 from 3, but for XOR it is reversed: 1 from 4 and 0 from 5. A
// view such as 7 leaves the element alone, and a missing view counts as 0. Y_CUSTOM keeps its type
// and gets custom_type instead. XOR on Y_3, or on Y_CUSTOM with node3, also leaves a note.
const CmpRow kCmpRows[] = {
    {R"(<C type="Y_2" name="U" view="0" />)", R"(<C type="Y_2_AND" name="U" view="0" />)", ""},
    {R"(<C type="Y_2" name="U" view="3" />)", R"(<C type="Y_2_OR" name="U" view="1" />)", ""},
    {R"(<C type="Y_2" name="U" view="4" />)", R"(<C type="Y_2_XOR" name="U" view="1" />)", ""},
    {R"(<C type="Y_2" name="U" view="7" />)", R"(<C type="Y_2" name="U" view="7" />)", ""},
    {R"(<C type="Y_3" name="U" view="5" />)", R"(<C type="Y_3_XOR" name="U" view="0" />)",
     "Functionality of U (XOR) has changed\n"},
    {R"(<C type="Y_3" name="U" />)", R"(<C type="Y_3_AND" name="U" view="0" />)", ""},
    {R"(<C type="Y_CUSTOM" name="U" view="4" node3="1" />)",
     R"(<C type="Y_CUSTOM" name="U" view="1" node3="1" custom_type="xor" />)",
     "Functionality of U (XOR) may change\n"},
    {R"(<C type="Y_CUSTOM" name="U" view="2" />)",
     R"(<C type="Y_CUSTOM" name="U" view="0" custom_type="or" />)", ""},
    {R"(<C type="S_S" model="Switch" name="S" />)", R"(<C type="S_S" model="Off" name="S" />)",
     "S : model 'Switch' changed to model 'Off'\n"},
    {R"(<C type="S_S3" model="Switch" name="S" a="1" />)",
     R"(<C type="S_S3" model="On" name="S" a="1" />)",
     "S : model 'Switch' changed to model 'On'\n"},
    {R"(<C type="X_B3" name="X" view="1"><SubCir label1="a" label2="b" label3="c" /></C>)",
     R"(<C type="X_B3" name="X" view="0"><SubCir label1="a" label2="c" label3="b" /></C>)", ""},
    {R"(<C type="X_B8" name="X" view="1"><SubCir label5="e" label6="f" label7="g" label8="h" /></C>)",
     R"(<C type="X_B8" name="X" view="0"><SubCir label5="h" label6="g" label7="f" label8="e" /></C>)",
     ""},
    {R"(<C type="X_B4" name="X" view="1" />)", R"(<C type="X_B4" name="X" view="0" />)", ""},
    {R"(<C type="Y_ST" name="U" />)", R"(<C type="Y_ST" name="U" view="1" />)", ""},
    {R"(<C type="Y_1" name="U" view="1" />)", R"(<C type="Y_1" name="U" view="0" />)", ""},
    {R"(<C type="L_CL" name="L" l="1" k="2" ic="3" />)",
     R"(<C type="L_CL" name="L" l1="1" k12="2" ic1="3" />)", ""},
    {R"(<C type="L_CUSTOM" name="L" l="1" ic="3" />)",
     R"(<C type="L_CUSTOM" name="L" L1="1" IC1="3" />)", ""},
    {R"(<C type="T_NFET" name="Q" vbe="2" />)", R"(<C type="T_NFET" name="Q" vth="2" />)", ""},
    {R"(<C type="X_OA" model="OpAmp" name="A" />)",
     R"(<C type="X_OA" model="OpAmp" name="A" opamp_ic="0" />)", "A : added OpAmp IC=0\n"},
    {R"(<C type="X_OA" model="OpAmp" name="A" opamp_ic="2" />)",
     R"(<C type="X_OA" model="OpAmp" name="A" opamp_ic="2" />)", ""},
    {R"(<C type="X" model="Integral" name="F" />)",
     R"(<C type="F_INT" model="Integral" name="F" />)",
     "F : model 'Integral' changed to a new component type\n"},
    {R"(<C type="X_DLL" model="Project" name="D" />)", R"(<C type="X_DLL" model="DLL" name="D" />)",
     "D : model 'Project' changed to 'DLL'\n"},
    {R"(<C type="X_DLL" model="DLL" name="D" />)", R"(<C type="X_DLL" model="DLL" name="D" />)",
     "D : use 64-bit DLL for DLL component\n"},
    {R"(<C type="V_V" model="PWL" name="V"><Signal pwl="1" /></C>)",
     R"(<C type="V_V" model="List" name="V"><Signal list="1" /></C>)",
     "V : model 'PWL' changed to 'List'\n"},
    {R"(<C type="I_I" model="Sin" name="I"><Signal pwl="1" /></C>)",
     R"(<C type="I_I" model="Sin" name="I"><Signal list="1" /></C>)", ""},
    {R"(<C type="Y_FUNCTION" name="U" />)", R"(<C type="Y_FUNCTION" name="U" model="Logic" />)",
     "U : model changed to 'Logic'\n"},
    {R"(<C type="Y_BUS" name="U" />)", R"(<C type="Y_BUS" name="U" model="Bus" />)",
     "U : model changed to 'Bus'\n"},
    {R"(<C type="Y_LG" model="V" name="G" a="1" />)",
     R"(<C type="Y_LG" model="High" name="G" a="1" />)", "G : model 'V' changed to model 'High'\n"},
    {R"(<C type="Y_LG" model="V" name="G" />)", R"(<C type="Y_LG" model="Low" name="G" />)",
     "G : model 'V' changed to model 'Low'\n"},
    {R"(<C type="Y_LG" model="Clock" name="G" d="4" c="2" list="x%2cy" />)",
     R"(<C type="Y_LG" model="Clock" name="G" d="4" c="2" list="x%2cy">)"
     R"(<Signal p="0" w="0" d="4" list="x%2cy" file="" c="2" /></C>)",
     ""},
    {R"(<C type="Y_LG" model="Step" name="G" />)",
     R"(<C type="Y_LG" model="Step" name="G" view="0">)"
     R"(<Signal p="0" w="0" d="0" list="" file="" c="0" /></C>)",
     "G : parameter 'Active' replaced by view\n"},
    {R"(<C type="S_VCS" model="Pulse" name="S" />)",
     R"(<C type="S_VCS" model="One-shot" name="S" />)",
     "S : model 'Pulse' changed to model 'One-shot'\n"},
    {R"(<C type="V_V" model="Pulse" name="V" />)", R"(<C type="V_V" model="Pulse" name="V" />)",
     ""},
    {R"(<C type="R_R" name="" />)", R"(<C type="R_R" name="" />)",
     " : this name cannot be used in formulas\n"},
    {R"(<C type="R_R" name="pi" />)", R"(<C type="R_R" name="pi" />)",
     "pi : this name cannot be used in formulas\n"},
    {R"(<C type="C_C" model="Function" name="C1" fs="s" />)",
     R"(<C type="Z_Z" model="Function" name="C1" f="s" />)",
     "C1 : changed to 'Impedance' component type\n"},
    {R"(<C type="V_VCVS" model="PWM" name="E" dfdv="2" dfdv_str="%3dk" dfdv_format="hex" />)",
     R"(<C type="V_VCVS" model="PWM" name="E" dfdv="2" dfdv_str="%3dk" dfdv_format="hex")"
     R"( fpwm_str="%3dk" fpwm="2" fpwm_format="hex" />)",
     ""},
    {R"(<C type="V_VCVS" model="PWM" name="E" />)",
     R"(<C type="V_VCVS" model="PWM" name="E" fpwm="0" />)", ""},
};

// Further rules in the rows: view 1 of X_B3 swaps labels 2 and 3, and view 1 of X_B8 reverses
// labels 5 to 8. L_CL takes lower case l1 and ic1, but L_CUSTOM takes upper case L1 and IC1. In
// Signal, pwl becomes list under model Sin as well as PWL. Pulse becomes One-shot for S_VCS but
// stays for V_V. The names "" and pi get a note and are kept.
TEST(ConvertCmpsToVer3, RulesTable) {
    // For Y_LG the source values are copied into a new Signal child, with 0 or empty text for
    // missing ones. A Step without the attribute a gets view 0, whereas a="0" in kVersion1 gives
    // view 1.
    for (const CmpRow& row : kCmpRows) {
        std::string notes;
        EXPECT_EQ(ConvertOne(row.before, &notes), row.after) << row.before;
        EXPECT_EQ(notes, row.note) << row.before;
    }
}

TEST(ConvertCmpsToVer3, NullListIsFine) {
    EXPECT_TRUE(ConvertCmpsToVer3(nullptr));
}

struct PictRow {
    const char* before;
    const char* after;
};

// The number in pict selects the type: absent gives pict_line, 1 pict_rect, 2 pict_oval, 3
// pict_text, and the unknown 9 keeps pict. kVersion2 holds the exception that 3 with vars="true"
// gives pict_vars. Formula 0 stays 0 under its new name here, while the line picture of kVersion2
// goes from 2 to 3.
const PictRow kPictRows[] = {
    {R"(<P type="pict" />)", R"(<P type="pict_line" />)"},
    {R"(<P type="pict" pict="1" />)", R"(<P type="pict_rect" pict="1" />)"},
    {R"(<P type="pict" pict="2" />)", R"(<P type="pict_oval" pict="2" />)"},
    {R"(<P type="pict" pict="3" />)", R"(<P type="pict_text" pict="3" />)"},
    {R"(<P type="pict" pict="9" />)", R"(<P type="pict" pict="9" />)"},
    {R"(<P values="1" subcir="2" />)", R"(<P params="1" subcir_labels="2" type="" />)"},
    {R"(<P type="cmp" formula="0" format="3" />)",
     R"(<P type="cmp" value_formula="0" format="3" />)"},
};

TEST(ConvertPctsToVer3, PictureRulesTable) {
    for (const PictRow& row : kPictRows) {
        auto pcts = Parse(std::string("<Pcts>") + row.before + "</Pcts>");
        EXPECT_TRUE(ConvertPctsToVer3(pcts.get()));
        EXPECT_EQ(Text(*pcts->GetNode(0)), row.after) << row.before;
    }
}

// The transient flag is passed to the converter and decides what is filled in: mode and the bus
// settings for transient traces, ac_out for the others.
struct TraceRow {
    bool transient;
    const char* before;
    const char* after;
};

// bus_content is stored one lower than before: 1 becomes 0, and a missing one becomes -1. A
// tracename turns into name, but is emptied when it equals expr. Without an expr, the old name "v"
// moves to expr and name is left empty. Numbers the converter does not know, such as type 5 in an
// AC trace or func 99, become "unknown". An out1 of 3 becomes r, and a missing one mag_phase.
const TraceRow kTraceRows[] = {
    {true, R"(<T type="0" />)",
     R"(<T type="V" expr="" name="" mode="analog" bus_format="dec" bus_content="-1" />)"},
    {true, R"(<T type="13" expr="a" tracename="b" mode="2" bus_format="4" bus_content="1" />)",
     R"(<T type="Scope" expr="a" name="b" mode="bus" bus_format="txt" bus_content="0" />)"},
    {true, R"(<T type="14" expr="x" tracename="x"><Function func="12" /></T>)",
     R"(<T type="Math" expr="x" name="" mode="analog" bus_format="dec" bus_content="-1">)"
     R"(<Function func="regr" /></T>)"},
    {true, R"(<T type="14" id="0" expr="x"><Function func="99" /></T>)",
     R"(<T type="Math" id="0" expr="x" mode="analog" bus_format="dec" bus_content="-1">)"
     R"(<Function func="unknown" /></T>)"},
    {false, R"(<T type="11" out1="3" />)",
     R"(<T type="Gamma" out1="3" expr="" name="" ac_out="r" />)"},
    {false, R"(<T type="15" id="2" name="v" />)",
     R"(<T type="Loop" id="2" expr="v" name="" ac_out="mag_phase" />)"},
    {false, R"(<T type="5" />)", R"(<T type="unknown" expr="" name="" ac_out="mag_phase" />)"},
};

TEST(ConvertTracesToVer3, TraceRulesTable) {
    for (const TraceRow& row : kTraceRows) {
        auto traces = Parse(std::string("<Traces>") + row.before + "</Traces>");
        EXPECT_TRUE(ConvertTracesToVer3(traces.get(), row.transient));
        EXPECT_EQ(Text(*traces->GetNode(0)), row.after) << row.before;
    }
    // A null list means no traces and counts as success.
    EXPECT_TRUE(ConvertTracesToVer3(nullptr, true));
}

// Every thread has its own message: a worker's conversion leaves the main thread's intact.
TEST(ConvertToVer3, MessageIsPerThread) {
    // This document has neither Calc nor Cmps and still reports encryption, so that check comes
    // before the layout checks.
    auto root = Parse(R"(<KX9><Doc Encr1="1" /></KX9>)");
    bool converted = false;
    EXPECT_FALSE(ConvertToVer3(root.get(), converted));
    std::string workerMessage;
    std::thread worker([&workerMessage] {
        auto other = Parse(R"(<KX9><Version ver="2" /></KX9>)");
        bool c = false;
        ConvertToVer3(other.get(), c);
        // Within the lambda ConvertToVer3_str is the worker's own copy, so its text has to be
        // carried out through workerMessage. The join makes that string ready to read in the main
        // thread.
        workerMessage = ConvertToVer3_str;
    });
    worker.join();
    EXPECT_EQ(workerMessage, "Wrong file format");
    EXPECT_EQ(ConvertToVer3_str,
              "Encrypted file cannot be automatically converted to a new format");
}

} // namespace

} // namespace convert_test
