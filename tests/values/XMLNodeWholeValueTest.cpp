/*
 * Checks how a formula attribute passes through an XML node. SerializeFormula serves both
 * directions: it stores the formula while the node's write flag is on and loads it once the flag
 * is off, so each test fills the node first and then clears write. Text that does not read whole
 * still yields a value, and a message naming the attribute collects in the node's error.
 */
#include "values/Formula.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace xml_node_whole_value_test {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A formula value read from a stored text: the value as the lenient reader
// takes it, and the report of a text that does not read whole.
TEST(XMLNodeWholeValue, FormulaNumbersThatDoNotReadWholeAreReported) {
    struct Row {
        const char* stored;
        double value;
        const char* error;
    };
    // An unread tail does not discard the number before it: "2.2 u" loads 2.2 and is reported,
    // while "0x10" gives 0, not 16. A bracketed tail goes unreported only after a number, and
    // infinity is accepted only in lower case.
    const Row rows[] = {
        {"1e+3", 1000.0, ""}, // as the writer puts it
        {"500e-3", 0.5, ""},
        {"-0", -0.0, ""},
        {"4.7", 4.7, ""},
        {"inf", kInf, ""},
        {"-inf", -kInf, ""},
        {"5(ohm)", 5.0, ""}, // older documents' comment in brackets
        {"1k", 1.0, "Wrong value of attribute r: 1k"},
        {"2.2 u", 2.2, "Wrong value of attribute r: 2.2 u"},
        {"abc", 0.0, "Wrong value of attribute r: abc"},
        {"0x10", 0.0, "Wrong value of attribute r: 0x10"},
        {"nan", 0.0, "Wrong value of attribute r: nan"},
        {"Inf", 0.0, "Wrong value of attribute r: Inf"},
        {"(ohm)", 0.0, "Wrong value of attribute r: (ohm)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        CXMLNode node("Cmp");
        node.CreateAttribute("r", row.stored);
        node.write = false;
        CFormula f;
        // 9 is no row's expected value, so a load that left the formula untouched would fail even
        // where 0 is expected.
        f.SetVal(9.0);
        node.SerializeFormula("r", &f);
        EXPECT_EQ(f.value, row.value);
        // -0.0 equals 0.0 under EXPECT_EQ, so the lost sign of "-0" would show only here.
        EXPECT_EQ(std::signbit(f.value), std::signbit(row.value));
        EXPECT_EQ(node.GetNodeError(), row.error);
    }
}

TEST(XMLNodeWholeValue, WrittenFormulasReadBackWithoutReport) {
    // The comparison is exact, so the stored text must keep all twelve digits of 0.333333333333.
    const double values[] = {1000.0, 0.333333333333, -2.5e-13, 0.0, kInf, 123456789.0};
    for (const double v : values) {
        CXMLNode node("Cmp");
        CFormula f;
        f.SetVal(v);
        f.text = "=R1*2";
        node.SerializeFormula("c", &f);
        node.write = false;
        CFormula g;
        node.SerializeFormula("c", &g);
        EXPECT_EQ(g.value, f.value) << v;
        EXPECT_EQ(g.text, "=R1*2");
        EXPECT_EQ(node.GetNodeError(), "") << v;
    }
    // An empty formula writes an empty value and stays empty.
    CXMLNode node("Cmp");
    CFormula empty;
    empty.SetEmpty();
    node.SerializeFormula("c", &empty);
    node.write = false;
    CFormula back;
    back.SetEmpty();
    node.SerializeFormula("c", &back);
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_EQ(node.GetNodeError(), "");
}

TEST(XMLNodeWholeValue, ReportsFollowEarlierErrorsOnLinesOfTheirOwn) {
    CXMLNode node("Cmp");
    node.CreateAttribute("a", "1k");
    node.CreateAttribute("b", "2m");
    node.write = false;
    // A message already in place shows that reports append, with line breaks between them and none
    // at the end.
    node.error = "R1 : unknown model = X";
    CFormula f;
    node.SerializeFormula("a", &f);
    node.SerializeFormula("b", &f);
    node.SerializeFormula("c", &f); // absent: nothing to report
    EXPECT_EQ(node.error, "R1 : unknown model = X\nWrong value of attribute a: 1k\n"
                          "Wrong value of attribute b: 2m");
    // Attribute c was never created, so even a direct request must add no line about it.
    node.AddWrongValueError("c");
    node.AddError("");
    EXPECT_EQ(node.error.find("attribute c"), AnsiString::npos);
}

} // namespace

} // namespace xml_node_whole_value_test
