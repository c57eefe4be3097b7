#include "ElemTestSupport.h"
#include "models/ElemBase.h"
#include "solver/Signal.h"

#include <gtest/gtest.h>
#include <type_traits>

namespace param_row_test {

namespace {

using kx9test::ElemCalc;

// A component whose rows reach their values by every kind of path a unit writes.
class CRowCmp : public CCmp {
public:
    explicit CRowCmp(const SElemType* type) : CCmp(type) { m_signal = &m_waveform; }

    static CParam m_rows[];

    CFormula m_c;
    CFormula m_coef[3];
    SText m_shape;
    AnsiString m_note;
    std::int32_t m_on = 0;
    CSignal m_waveform{this};
    CFormula m_unlisted; // in no row

    // Model 2 edits the first coefficient under the row that model 1 edits m_c with.
    CFormula& Chosen() { return model == 2 ? m_coef[0] : m_c; }
    CParam* GetParams() override { return elem::BindModelParams(*this); }
};

// Two more classes: one that shares a table with CRowCmp, one that does not.
class COtherCmp : public CCmp {
public:
    using CCmp::CCmp;
    std::int32_t m_on = 0;
};
class CThirdCmp : public CCmp {
public:
    using CCmp::CCmp;
    std::int32_t m_on = 0;
};

CParam CRowCmp::m_rows[] = {
    elem::Row<&CRowCmp::m_c>(CParam::kFormula, "C", "F"),
    elem::Row<&CRowCmp::m_coef, 2>(CParam::kFormula, "b2", ""),
    elem::Row<&CRowCmp::Chosen>(CParam::kFormula, "K", ""),
    elem::Row<&CCmp::GetSignal, &CSignal::m_d>(CParam::kFormula, "Delay", "s"),
    elem::Row<&CRowCmp::m_shape>(CParam::kChoice, "Slope", nullptr),
    elem::Row<&CRowCmp::m_note>(CParam::kText, "Note", nullptr),
    CParam(CParam::kFormula, "Hand", ""),
    {}};

CParam g_shared[] = {
    elem::Row<elem::kEither<&CRowCmp::m_on, &COtherCmp::m_on>>(CParam::kOnOff, "Active", nullptr),
    {}};

const SElemModel kModels[] = {
    {.name = "One", .id = 1, .params = CRowCmp::m_rows, .main_value = 0},
    {.name = "Two", .id = 2, .params = CRowCmp::m_rows, .main_value = 0},
    {},
};
// A type id that owns a waveform (CCmp::GetSignal), and one that does not.
const SElemType kType = {.code = "T_Rows", .type_id = 69, .pins = 2, .models = kModels};
const SElemType kPlainType = {.code = "T_Plain", .type_id = 7, .pins = 2, .models = kModels};

// Whether a row of the kind on the path compiles.
template <CParam::Kind Kind, auto... Path>
concept RowCompiles = requires {
    typename std::integral_constant<int, (elem::Row<Path...>(Kind, "x", nullptr), 0)>;
};

// A row whose kind cannot edit its value does not compile.
static_assert(RowCompiles<CParam::kFormula, &CRowCmp::m_c>);
static_assert(!RowCompiles<CParam::kChoice, &CRowCmp::m_c>);
static_assert(!RowCompiles<CParam::kFormula, &CRowCmp::m_note>);
static_assert(!RowCompiles<CParam::kText, &CRowCmp::m_on>);
static_assert(RowCompiles<CParam::kYesNo, &CRowCmp::m_on>);
static_assert(RowCompiles<CParam::kPWL, &CCmp::pwl>);
static_assert(!RowCompiles<CParam::kFormula, &CCmp::pwl>);
static_assert(RowCompiles<CParam::kChoice, &CCmp::GetSignal, &CSignal::m_s>);

TEST(ParamRows, EachRowIsBoundToWhatItNamesInTheComponentAsked) {
    CRowCmp a(&kType);
    CRowCmp b(&kType);
    a.model = b.model = 1;
    CFormula hand;
    CRowCmp::m_rows[6].value = &hand;
    const CParamBinding binding;
    for (CRowCmp* cmp : {&a, &b}) {
        const CParam* rows = cmp->GetParams();
        ASSERT_EQ(rows, CRowCmp::m_rows);
        EXPECT_EQ(rows[0].value, &cmp->m_c);
        EXPECT_EQ(rows[1].value, &cmp->m_coef[2]);
        EXPECT_EQ(rows[2].value, &cmp->m_c);
        EXPECT_EQ(rows[3].value, &cmp->m_waveform.m_d);
        EXPECT_EQ(rows[4].value, &cmp->m_shape);
        EXPECT_EQ(rows[5].value, &cmp->m_note);
        EXPECT_EQ(rows[6].value, &hand); // a row without a member is left as it was set
    }
    a.model = 2;
    EXPECT_EQ(a.GetParams()[2].value, &a.m_coef[0]);
    CRowCmp::m_rows[6].value = nullptr;
    // A path through a pointer that is null leaves the row unbound.
    CRowCmp plain(&kPlainType);
    plain.model = 1;
    EXPECT_EQ(plain.GetParams()[3].value, nullptr);
    EXPECT_EQ(plain.GetParams()[0].value, &plain.m_c);
}

TEST(ParamRows, ASharedRowBindsTheMemberOfTheComponentsOwnClassAndNoOther) {
    CRowCmp rows(&kType);
    COtherCmp other(&kType);
    CThirdCmp third(&kType);
    const CParamBinding binding;
    EXPECT_EQ(elem::BindRows(rows, g_shared)[0].value, &rows.m_on);
    EXPECT_EQ(elem::BindRows(other, g_shared)[0].value, &other.m_on);
    EXPECT_EQ(elem::BindRows(third, g_shared)[0].value, nullptr);
}

class RowChecks : public ElemCalc {
protected:
    RowChecks() {
        cmp.name = "X1";
        cmp.model = 1;
    }
    CRowCmp cmp{&kType};
};

TEST_F(RowChecks, ACheckIsNamedByTheRowThatHoldsItsValue) {
    elem::CParamChecks check(&calc, &cmp);
    cmp.m_c.SetVal(1);
    cmp.m_c.invalid = true;
    cmp.m_coef[2].SetVal(-1);
    EXPECT_FALSE(check.Formula(cmp.m_c));
    EXPECT_FALSE(check.NotNegative(cmp.m_coef[2]));
    cmp.model = 2;
    cmp.m_coef[0].SetVal(2);
    EXPECT_FALSE(check.AtMostOne(cmp.m_coef[0]));
    EXPECT_EQ(calc.GetError(), "X1 : C : formula error\nX1 : b2 < 0\nX1 : K > 1\n");
}

// The check of a value that no row of the present model holds, as a check under a misspelt or
// another model's name would be, fails whatever the value.
TEST_F(RowChecks, ACheckOfAValueNoRowOfTheModelHoldsFails) {
    cmp.m_unlisted.SetVal(1);
    cmp.m_coef[0].SetVal(1);
    for (const CFormula* value : {&cmp.m_unlisted, &cmp.m_coef[0]}) {
        calc.ClearError();
        elem::CParamChecks check(&calc, &cmp);
        EXPECT_FALSE(check.Formula(*value));
        EXPECT_FALSE(check.Ok());
        EXPECT_EQ(calc.GetError(), "X1 : a checked value is no parameter of the model\n");
    }
}

} // namespace

} // namespace param_row_test
