// C-code blocks in whole runs of a stored document: a ramp source, a gain, an accumulator of
// x dt across steps and a clocked counter, then the failures a user sees in the run's text.

#include "blocks/ElemCode.h"
#include "blocks/NestedPrograms.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "support/DocRunner.h"

#include <cmath>
#include <gtest/gtest.h>

namespace elem_code_doc_test {

namespace {

using namespace kx9test;

const std::string kDoc = KX9_TEST_DATA_DIR "/CodeBlocks.kx9";

TEST(CodeBlockDocument, RampGainAccumulatorAndClockedCounter) {
    const RunResult r = RunDocument(kDoc);
    ASSERT_TRUE(r.ok) << r.error;
    const int gain = r.Column("V(R1)");
    const int ramp = r.Column("V(R2)");
    const int area = r.Column("V(R3)");
    const int count = r.Column("V(R4)");
    ASSERT_GE(gain, 0) << r.warnings;
    ASSERT_GE(count, 0);
    ASSERT_GT(r.rows.size(), 500u);
    EXPECT_NEAR(r.rows.back()[0], 1e-3, 1e-9);
    // Each block takes the solution before its step, and the first steps are short: a lag of
    // at most three nominal steps of 1 us. A cell is NaN where its trace stored no point.
    constexpr double kLag = 3e-6;
    int checked = 0;
    double held = 0;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        if (!std::isnan(row[ramp])) {
            EXPECT_NEAR(row[ramp], 1000 * t, 1000 * kLag) << t;
        }
        if (!std::isnan(row[gain])) {
            EXPECT_NEAR(row[gain], 2000 * t, 2000 * kLag) << t;
        }
        // The sum of 1 x dt over the evaluations is the time itself.
        if (!std::isnan(row[area])) {
            EXPECT_NEAR(row[area], t, kLag) << t;
        }
        // The counter holds between clock edges and counts one at each rising edge: the first
        // as the clock leaves its initial 0 at the start, then one every 100 us.
        if (std::isnan(row[count])) continue;
        if (row[count] != held) {
            EXPECT_EQ(row[count], held + 1) << t;
            const double edge = (row[count] - 1) * 1e-4;
            EXPECT_GT(t, edge) << row[count];
            EXPECT_LE(t, edge + kLag) << row[count];
            held = row[count];
            checked++;
        }
    }
    EXPECT_EQ(checked, 10);
    EXPECT_EQ(held, 10.0);
}

// A clocked block whose line "u = 2*e + ;" lacks an operand: the run refuses to start,
// naming the block, the line and its text, where it used to run "u = 2*e" without a word.
TEST(CodeBlockDocument, CodeWithAMissingOperandRefusesToRun) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/CodeMissingOperand.kx9");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Transient error:\nt=0\n"
                       "X2 : Syntax error: operand expected at the end of 'u = 2*e +'\n"
                       "Line 4 :   u = 2*e + ;\n");
}

struct DocFailure {
    std::string program;
    std::string error; // the block's part of the run's error text
};

void PrintTo(const DocFailure& c, std::ostream* os) {
    *os << c.program.substr(0, 80);
}

// A line of 100000 statements nested in one another, setting y1.
std::string NestedLine(nested_programs::Shape shape) {
    std::string line = nested_programs::Nested(shape, 100000);
    line.replace(line.find("u = 1;"), 1, "y1");
    return line;
}

class CodeBlockDocumentFailure : public testing::TestWithParam<DocFailure> {};

TEST_P(CodeBlockDocumentFailure, StopsTheRunWithTheBlocksMessage) {
    std::string warnings;
    std::unique_ptr<CDoc> doc = LoadDocument(kDoc, warnings);
    ASSERT_TRUE(doc) << warnings;
    CElemCode* block = nullptr;
    for (const auto& cmp : doc->cmps->list)
        if (cmp->name == "X2") block = static_cast<CElemCode*>(cmp.get());
    ASSERT_NE(block, nullptr);
    block->m_code = GetParam().program;
    const RunResult r = RunDoc(*doc);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, std::string("Transient error:\nt=0\n") + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CodeBlockDocumentFailure,
    testing::Values(DocFailure{"int y1; main() { y1 = 1; }", "X2 : Variable type mismatch: 'y1'\n"},
                    DocFailure{"y1 = 3; main() { }",
                               "X2 : Variable 'y1' not found\nLine 1 : y1 = 3; main() { }\n"},
                    DocFailure{"main() {\r\n  y1 = x1;\r\n  y1 = y1 * 2\r\n}",
                               "X2 : Syntax error: ';' not found\nLine 3 :   y1 = y1 * 2\n"},
                    DocFailure{"main() {\n  y1 = x1;\n  y1 = y1 * 2\n}",
                               "X2 : Syntax error: ';' not found\nLine 3 :   y1 = y1 * 2\n"},
                    // Nested far too deep for the parser's bound: a message, not a crash.
                    DocFailure{"main() {\n" + NestedLine(nested_programs::Shape::If) + "\n}",
                               "X2 : Syntax error: nested too deep (more than 256 levels)\n"
                               "Line 2 : " +
                                   NestedLine(nested_programs::Shape::If) + "\n"},
                    DocFailure{"main() {\n" + NestedLine(nested_programs::Shape::Braces) + "\n}",
                               "X2 : Syntax error: nested too deep (more than 256 levels)\n"
                               "Line 2 : " +
                                   NestedLine(nested_programs::Shape::Braces) + "\n"}));

} // namespace

} // namespace elem_code_doc_test
