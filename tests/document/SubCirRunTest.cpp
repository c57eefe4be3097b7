// A whole transient run through a subcircuit document of resistor and capacitor units, checked
// against the closed form.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "models/ElemR.h"
#include "solver/Calc.h"
#include "support/TestRunCmps.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace sub_cir_run_test {

namespace {

using namespace kx9test;

// V1 steps from 0 to 2 V at 0+ and feeds R1 = 1k into net 2; X1 stands between net 2 and
// ground for the document RCSub: R1 = 1k parallel to C1 = 1u between its labels A and B.
// Seen from C1: 2 R / (1k + R) V through 1k R / (1k + R), the time constant that times C1.
struct RunRow {
    const char* cmd;
    const char* ic;
    bool attached; // the document as the component's attachment instead of the file
    double v0, v_end, tau;
};

class SubCirRun : public testing::TestWithParam<RunRow> {};

TEST_P(SubCirRun, InnerRCFollowsTheExactExponential) {
    const RunRow& row = GetParam();
    CDoc doc;
    doc.file_name = KX9_TEST_DATA_DIR "/Top.kx9";
    doc.step = 5e-6;
    CCmps& top = *doc.cmps;
    AddCmp<CTestStepV>(top, "V1", 0, 1, 0.0, 2.0, 0.0);
    std::unique_ptr<CCmp> r = ElemSet.NewCmp("R_R", &top);
    ASSERT_NE(r, nullptr);
    r->name = "R1";
    r->nodes[0] = 1;
    r->nodes[1] = 2;
    static_cast<CElemR*>(r.get())->m_r.SetVal(1000.0);
    top.Add(std::move(r));
    std::unique_ptr<CCmp> x = ElemSet.NewCmp("R_R", &top);
    ASSERT_NE(x, nullptr);
    CCmp* x1 = x.get();
    x1->name = "X1";
    x1->model = MODEL_SUBCIR;
    x1->nodes[0] = 2;
    x1->nodes[1] = 0;
    x1->subcir.m_labels = {"A", "B"};
    x1->subcir.m_cmd = row.cmd;
    x1->subcir.m_ic = row.ic;
    if (row.attached) {
        CXMLNode file("KX9");
        ASSERT_TRUE(file.ReadFromFile(KX9_TEST_DATA_DIR "/RCSub.kx9"));
        file.WriteToString(x1->attachment);
    } else {
        x1->subcir.m_file = "RCSub";
    }
    top.Add(std::move(x));
    CTestProbe* p = AddCmp<CTestProbe>(top, "M1", 2);

    CCalc& calc = *doc.calc;
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(calc, 5 * row.tau)) << calc.GetError();
    // The inner components run under their dotted names.
    const CCmp* inner = top.GetCmpName("X1.C1");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetFullName(), "X1.C1");
    ASSERT_GT(p->points.size(), 100u);
    EXPECT_NEAR(p->V(0), row.v0, 1e-12);
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), row.v_end + (row.v0 - row.v_end) * std::exp(-t / row.tau), 3e-5) << t;
    }
    EXPECT_TRUE(calc.sim_stop());
    EXPECT_EQ(calc.GetError(), "");
    // The run released the subcircuit's document.
    EXPECT_EQ(x1->subcir.m_cmps, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SubCirRun,
    testing::Values(RunRow{"", "", false, 0.0, 1.0, 0.5e-3},
                    // R1 = 3k inside: 1.5 V through 750 Ohm; C1 starts at 0.5 V.
                    RunRow{"R1.R=3k", "C1.ic=0.5", false, 0.5, 1.5, 0.75e-3},
                    RunRow{"R1.R=3k", "C1.ic=0.5", true, 0.5, 1.5, 0.75e-3}));

} // namespace

namespace {

TEST(SubCirRunFailure, MissingDocumentStopsTheRunWithItsMessage) {
    CDoc doc;
    doc.file_name = KX9_TEST_DATA_DIR "/Top.kx9";
    std::unique_ptr<CCmp> x = ElemSet.NewCmp("R_R", doc.cmps.get());
    ASSERT_NE(x, nullptr);
    x->name = "X1";
    x->model = MODEL_SUBCIR;
    x->nodes[0] = 1;
    x->subcir.m_file = "NoSuchStage";
    doc.cmps->Add(std::move(x));
    CCalc& calc = *doc.calc;
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(calc.sim_execute());
    EXPECT_EQ(calc.GetError(), "X1 : Can't open file NoSuchStage\n");
}

} // namespace

} // namespace sub_cir_run_test
