// The reference the help pages give the traces of two-pin parts, checked on a run: V(X) is
// pin 1's potential minus pin 0's, a part's I(X) flows into pin 1 and a source's out of it.
#include "document/Trace.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "support/DocRunner.h"
#include "support/TempFolder.h"
#include "support/gui/ExampleDocs.h"

#include <gtest/gtest.h>

namespace trace_reference_test {
namespace {

using TraceReference = kx9test::TempFolderTest;

// 5 V (V1 standing, pin 1 on top) into R1 lying from pin 1 on the left to pin 0, then R2 turned
// end for end (pin 1 on the right, at the grounded end), both 1 kOhm: 2.5 mA flows from the
// source's top through R1 and R2 to ground, and the middle lies at 2.5 V.
TEST_F(TraceReference, ATurnedResistorReadsTheOppositeSignAndTheSourceGivesItsCurrent) {
    const bool backup = Preferences.DocBackup;
    Preferences.DocBackup = false;
    kx9test::ExampleSheet s;
    CElement* v = s.Place("V_V", "V1", {4, 4}, 1, {{"model", "V"}, {"v", "5"}});
    CElement* r1 = s.Place("R_R", "R1", {8, 2}, 0, {{"r", "1e3"}});
    CElement* r2 = s.Place("R_R", "R2", {12, 2}, 2, {{"r", "1e3"}});
    s.Wire({{4, 4}, {4, 2}, {8, 2}});
    s.Wire({{12, 2}, {14, 2}, {14, 4}});
    s.Ground({4, 6});
    s.Ground({14, 4});
    for (CElement* e : {v, r1, r2}) {
        s.Trace(e, TRACE_V, true);
        s.Trace(e, TRACE_I, true);
    }
    s.Screen(1e-3, 1e-4);
    const std::unique_ptr<CGuiDoc> doc = s.Done();
    ASSERT_TRUE(doc->SaveGuiDoc(Path("Reference.kx9"))) << doc->m_error;
    Preferences.DocBackup = backup;

    const kx9test::RunResult r = kx9test::RunDocument(Path("Reference.kx9"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_FALSE(r.rows.empty());
    const std::vector<double>& last = r.rows.back();
    struct SExpected {
        const char* trace;
        double value;
    };
    for (const SExpected& e : {SExpected{"V(V1)", 5}, SExpected{"I(V1)", 2.5e-3},
                               SExpected{"V(R1)", 2.5}, SExpected{"I(R1)", 2.5e-3},
                               SExpected{"V(R2)", -2.5}, SExpected{"I(R2)", -2.5e-3}}) {
        const int column = r.Column(e.trace);
        ASSERT_GE(column, 0) << e.trace;
        EXPECT_NEAR(last[column], e.value, 1e-9 + 1e-9 * std::abs(e.value)) << e.trace;
    }
}

} // namespace
} // namespace trace_reference_test
