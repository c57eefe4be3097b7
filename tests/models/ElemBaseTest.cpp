#include "models/ElemBase.h"

#include "ElemTestSupport.h"
#include "values/NameValue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace elem_base_test {

namespace {

using kx9test::ElemCalc;

const SElemModel kModels[] = {
    {.name = "C", .id = MODEL_C, .main_value = 0, .extra = 1, .flags = 7},
    {},
};
const SElemType kStraight = {.code = "C_C", .type_id = 7, .pins = 2, .models = kModels};
const SElemType kVariant = {.code = "_C_C45", .type_id = 10, .pins = 2, .models = kModels};
const SElemType kOther = {.code = "C_VCC", .type_id = 8, .pins = 4, .models = kModels};

class ParamChecks : public ElemCalc {
protected:
    ParamChecks() { cmp.name = "C1"; }
    CCmp cmp{&kStraight};
};

CFormula Value(double v) {
    CFormula f;
    f.SetVal(v);
    return f;
}

TEST_F(ParamChecks, EveryTailAsItsLine) {
    elem::CParamChecks check(&calc, &cmp);
    CFormula invalid = Value(1);
    invalid.invalid = true;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(check.Formula("C", invalid));
    EXPECT_FALSE(check.FiniteEq("z0", Value(inf)));
    EXPECT_FALSE(check.FiniteCol("L1", Value(-inf)));
    EXPECT_FALSE(check.NotNegative("z0", Value(-1e-300)));
    EXPECT_FALSE(check.AtMostOne("Position", Value(1.5)));
    EXPECT_FALSE(check.AtLeastMinusOne("K", Value(-1.01)));
    EXPECT_FALSE(check.Fail("zero denominator"));
    EXPECT_FALSE(check.Ok());
    EXPECT_EQ(calc.GetError(), "C1 : C : formula error\nC1 : z0 = infinite\nC1 : L1 : infinite\n"
                               "C1 : z0 < 0\nC1 : Position > 1\nC1 : K < -1\n"
                               "C1 : zero denominator\n");
}

TEST_F(ParamChecks, ValuesOnTheLimitsPass) {
    elem::CParamChecks check(&calc, &cmp);
    EXPECT_TRUE(check.Formula("C", Value(1)));
    EXPECT_TRUE(check.FiniteEq("z0", Value(1e308)));
    EXPECT_TRUE(check.NotNegative("z0", Value(0)));
    EXPECT_TRUE(check.AtMostOne("Position", Value(1)));
    EXPECT_TRUE(check.AtLeastMinusOne("K", Value(-1)));
    EXPECT_TRUE(check.Ok());
    EXPECT_EQ(calc.GetError(), "");
}

TEST_F(ParamChecks, ChainStopsAtTheFirstFault) {
    elem::CParamChecks check(&calc, &cmp);
    CFormula p = Value(-2);
    p.invalid = true;
    EXPECT_FALSE(check.Formula("Position", p) && check.NotNegative("Position", p));
    EXPECT_EQ(calc.GetError(), "C1 : Position : formula error\n");
}

TEST(Switch45, TurnsOnlyTheMatchingRow) {
    CCmp cmp(&kStraight);
    EXPECT_TRUE(elem::Switch45(cmp, CALC_FROM_45, kStraight, kVariant));
    EXPECT_EQ(cmp.type, &kStraight);
    EXPECT_TRUE(elem::Switch45(cmp, CALC_TO_45, kStraight, kVariant));
    EXPECT_EQ(cmp.type, &kVariant);
    EXPECT_EQ(cmp.type_id, 10);
    EXPECT_TRUE(elem::Switch45(cmp, CALC_TO_45, kStraight, kVariant));
    EXPECT_EQ(cmp.type_id, 10);
    EXPECT_TRUE(elem::Switch45(cmp, CALC_FROM_45, kStraight, kVariant));
    EXPECT_EQ(cmp.type, &kStraight);
    EXPECT_EQ(cmp.type_id, 7);

    CCmp other(&kOther);
    EXPECT_TRUE(elem::Switch45(other, CALC_TO_45, kStraight, kVariant));
    EXPECT_EQ(other.type, &kOther);
}

TEST_F(ElemCalc, ReportICReplacesTheErrorText) {
    CCmp cmp(&kStraight);
    cmp.name = "C2";
    cmp.parent_path = "X1";
    calc.SetError("earlier");
    EXPECT_FALSE(elem::ReportIC(&calc, cmp, " : IC added"));
    EXPECT_EQ(calc.GetError(), "X1.C2 : IC added");
}

TEST(SaveICFromState, NamesOrStoresExactly) {
    CFormula ic;
    ic.SetEmpty();
    EXPECT_EQ(elem::SaveICFromState("", true, {{"v", "IC", &ic}}), "");
    EXPECT_TRUE(ic.IsEmpty());
    AnsiString state;
    add_csv_hex(state, "v", 1.0 / 3.0);
    EXPECT_EQ(elem::SaveICFromState(state, false, {{"v", "IC", &ic}}), "IC");
    EXPECT_TRUE(ic.IsEmpty());
    EXPECT_EQ(elem::SaveICFromState(state, true, {{"v", "IC", &ic}}), "IC=333.333333333e-3");
    EXPECT_EQ(ic.value, 1.0 / 3.0);
}

// A run of a component of the type with the model row, into its steps: pin 0 on a step
// source, every other pin on a net of its own with 1k to ground. Null when it fails.
CCmp* RunWithModel(kx9test::ElemRunDoc& run, const SElemType* type, const SElemModel* row) {
    run.doc.step = 1e-6;
    run.Add<kx9test::CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    std::unique_ptr<CCmp> owned = ElemSet.NewCmp(type->code, nullptr);
    EXPECT_TRUE(owned);
    if (!owned) return nullptr;
    CCmp* cmp = owned.get();
    cmp->name = "X1";
    cmp->model = row->id;
    cmp->nodes[0] = 1;
    for (int pin = 1; pin < cmp->node_count; ++pin) {
        cmp->nodes[pin] = pin + 1;
        run.Add<kx9test::CTestR>("R", pin + 1, 0, 1000.0);
    }
    run.doc.cmps->list.push_back(std::move(owned));
    CCalc& calc = run.calc;
    const bool started = calc.sim_start();
    EXPECT_TRUE(started);
    if (!started) return nullptr;
    const bool ran = run.RunTo(2e-5);
    EXPECT_TRUE(ran) << calc.GetError();
    return ran ? cmp : nullptr;
}

// A row names the passes that its model may skip: neither a bare true nor a number is a mark.
static_assert(!std::is_convertible_v<bool, EPassMarks> && !std::is_convertible_v<int, EPassMarks>);

// Calls check(calc, cmp) for a component of each registered type with each model row that has
// the mark, in a run into its steps; the rows checked.
template <class Check>
int CheckMarkedRows(EPassMarks mark, Check check) {
    int rows = 0;
    for (int i = 0; i < int(ElemSet.Count()); ++i) {
        const SElemType* type = ElemSet.GetElemType(i);
        for (const SElemModel* row = type->models; row && row->name; ++row) {
            // Types whose pins come from a custom symbol have none yet.
            if (!HasMarks(row->passes, mark) || type->pins < 2) continue;
            // A source of a file or of a trace has nothing to run without one.
            if (row->id == MODEL_FILE || row->id == MODEL_TRACE) continue;
            SCOPED_TRACE(std::string(type->code) + " " + row->name);
            ++rows;
            kx9test::ElemRunDoc run;
            CCmp* const cmp = RunWithModel(run, type, row);
            EXPECT_TRUE(cmp);
            if (cmp) check(run.calc, cmp);
        }
    }
    return rows;
}

// The system's vectors and the component's state, which a step operation that has no work
// may not change.
struct SStepSnapshot {
    SStepSnapshot(const CCalc& calc, CCmp* cmp)
        : x(calc.x), y(calc.y), u(calc.u), state(cmp->GetState()), segment(cmp->state) {}
    void ExpectSame(const CCalc& calc, CCmp* cmp) const {
        EXPECT_EQ(calc.x, x);
        EXPECT_EQ(calc.y, y);
        EXPECT_EQ(calc.u, u);
        EXPECT_EQ(cmp->GetState(), state);
        EXPECT_EQ(cmp->state, segment);
    }
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> u;
    AnsiString state;
    std::int32_t segment;
};

// The outputs, sources and accepting operations of a step answer true.
void ExpectStepPassesAnswer(CCalc& calc, CCmp* cmp) {
    EXPECT_TRUE(cmp->CalcFunc(&calc, CALC_OUTPUTS, calc.t));
    EXPECT_TRUE(cmp->CalcFunc(&calc, CALC_SOURCES, calc.t + calc.dt));
    EXPECT_TRUE(cmp->CalcFunc(&calc, CALC_ACCEPT, calc.t));
}

// The dense system as the stamps left it: B, C, u and y with their flags, the excluded and
// signal rows and the links.
std::pair<std::vector<double>, std::vector<int>> DenseSystem(const CCalc& calc) {
    const int n = calc.unknown_count;
    std::vector<double> values;
    std::vector<int> marks;
    for (int r = 0; r < n; ++r) {
        values.insert(values.end(), calc.b_matrix[r], calc.b_matrix[r] + n);
        values.insert(values.end(), calc.c_matrix[r], calc.c_matrix[r] + n);
        marks.insert(marks.end(), calc.b_flags[r], calc.b_flags[r] + n);
        marks.insert(marks.end(), calc.c_flags[r], calc.c_flags[r] + n);
    }
    values.insert(values.end(), calc.u.begin(), calc.u.end());
    values.insert(values.end(), calc.y.begin(), calc.y.end());
    marks.insert(marks.end(), calc.excluded.begin(), calc.excluded.end());
    marks.insert(marks.end(), calc.signal_row.begin(), calc.signal_row.end());
    for (const SLink& link : calc.links) {
        marks.push_back(link.kind);
        marks.push_back(link.target);
    }
    return std::make_pair(values, marks);
}

// Every registered model row that says it is idle in steps keeps to it in a run: the step
// operations answer as the solver, which skips them, takes them, and change neither the
// component's state nor the system.
TEST(IdleInSteps, EveryIdleRowLeavesTheStepsAlone) {
    const int rows = CheckMarkedRows(EPassMarks::kIdleInSteps, [](CCalc& calc, CCmp* cmp) {
        ASSERT_GE(calc.run_state, 6);
        const SStepSnapshot before(calc, cmp);
        ExpectStepPassesAnswer(calc, cmp);
        for (const bool commit : {false, true}) {
            EXPECT_FALSE(cmp->CheckState(&calc, commit));
            bool changed = false;
            EXPECT_TRUE(cmp->CheckZone(&calc, commit, changed));
            EXPECT_FALSE(changed);
        }
        before.ExpectSame(calc, cmp);
        EXPECT_TRUE(calc.sim_stop());
    });
    // The resistors, the potentiometer, the capacitors and the inductors.
    EXPECT_GE(rows, 6);
}

// Every registered model row that says it is quiet in steps keeps to it in a run: the outputs,
// sources and accepting operations answer true, as the solver, which skips them, takes them,
// and change neither the component's state nor the system.
TEST(QuietInSteps, EveryQuietRowLeavesTheStepPassesAlone) {
    const int rows = CheckMarkedRows(EPassMarks::kQuietInSteps, [](CCalc& calc, CCmp* cmp) {
        ASSERT_GE(calc.run_state, 6);
        const SStepSnapshot before(calc, cmp);
        ExpectStepPassesAnswer(calc, cmp);
        before.ExpectSame(calc, cmp);
        EXPECT_TRUE(calc.sim_stop());
    });
    // The diodes, zeners, bridge and thyristors in their models.
    EXPECT_GE(rows, 10);
}

// Every registered model row that says it stamps in the first pass only keeps to it: in a
// run, its component's stamping call of the second pass answers true and changes nothing of
// the system the first pass made.
TEST(FirstPassOnly, EveryFirstPassRowStampsNothingInTheSecondPass) {
    const int rows = CheckMarkedRows(EPassMarks::kFirstPassOnly, [](CCalc& calc, CCmp* cmp) {
        ASSERT_TRUE(calc.FillMatr()) << calc.GetError();
        ASSERT_FALSE(calc.sparse_rows);
        const auto system = [&calc] { return DenseSystem(calc); };
        const auto before = system();
        calc.stamp_pass = 1;
        EXPECT_TRUE(cmp->CalcFunc(&calc, CALC_STAMP, calc.t));
        calc.stamp_pass = 0;
        EXPECT_EQ(system(), before);
        EXPECT_TRUE(calc.sim_stop());
    });
    // The resistor, the capacitor and the diode.
    EXPECT_GE(rows, 3);
}

// Every registered model row that says it stamps by its state alone keeps to it: in a run, the
// component's stamps of a dynamic pass, alone in the system, come out the same after the time,
// the step and the solution have moved on and every other operation of a step has run.
TEST(StampsByState, EveryMarkedRowStampsTheSameWhateverTheStepDid) {
    const int rows = CheckMarkedRows(EPassMarks::kStampsByState, [](CCalc& calc, CCmp* cmp) {
        ASSERT_FALSE(calc.sparse_rows);
        ASSERT_TRUE(cmp->StampsByState());
        calc.integration = 1;
        const auto stamped = [&calc, cmp] {
            calc.ZeroMatr();
            calc.stamp_pass = 0;
            EXPECT_TRUE(cmp->CalcFunc(&calc, CALC_STAMP, calc.t)) << calc.GetError();
            calc.stamp_pass = 1;
            EXPECT_TRUE(cmp->CalcFunc(&calc, CALC_STAMP, calc.t)) << calc.GetError();
            calc.UpdateFlags();
            cmp->CalcFunc(&calc, CALC_STAMP_SECOND, calc.t);
            calc.stamp_pass = 0;
            return DenseSystem(calc);
        };
        const auto before = stamped();
        calc.t += 3.7e-6;
        calc.dt *= 0.3;
        for (int i = 1; i < calc.unknown_count; ++i)
            calc.x[i] = 0.25 * i - 1.5;
        for (const std::int32_t op :
             {CALC_OUTPUTS, CALC_SOURCES, CALC_ACCEPT, CALC_GET_STATE, CALC_UPDATE_INPUTS})
            cmp->CalcFunc(&calc, op, calc.t);
        EXPECT_EQ(stamped(), before);
        EXPECT_TRUE(calc.sim_stop());
    });
    // The resistor, the capacitor, the diodes, zeners and bridges, the free sources.
    EXPECT_GE(rows, 20);
}

} // namespace

} // namespace elem_base_test
