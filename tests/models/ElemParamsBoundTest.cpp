#include "blocks/ElemAC.h"
#include "document/Cmp.h"
#include "document/ElemSet.h"
#include "models/ElemZ.h"
#include "values/Param.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace elem_params_bound_test {

namespace {

// The value pointers of the present model's table, bound to cmp.
std::vector<const void*> BoundValues(CCmp& cmp) {
    std::vector<const void*> values;
    const CParamBinding binding;
    if (const CParam* table = cmp.GetParams())
        for (const CParam* row = table; row->name; ++row)
            values.push_back(row->value);
    return values;
}

// Every row of every model of every registered type is bound by GetParams to the component
// asked, so that a row that names no value of its component fails here (a row written without
// its member, a shared row whose classes leave this one out, a path through a waveform that
// the type does not own): it stays unbound, or bound to the component before.
TEST(ElemParams, EveryRowOfEveryModelIsBoundToItsComponent) {
    // The registered types and the net label's, which has no palette position.
    std::vector<const SElemType*> types;
    for (int i = 0; const SElemType* type = ElemSet.GetElemType(i); ++i)
        types.push_back(type);
    const std::unique_ptr<CCmp> label = ElemSet.NewLabel();
    ASSERT_TRUE(label);
    types.push_back(label->type);
    const auto make = [&](const SElemType* type) {
        return type == label->type ? ElemSet.NewLabel() : ElemSet.NewCmp(type->code, nullptr);
    };
    int rows = 0;
    for (const SElemType* type : types) {
        for (const SElemModel* model = type->models; model && model->name; ++model) {
            SCOPED_TRACE(std::string(type->code) + " " + model->name);
            std::unique_ptr<CCmp> first = make(type);
            std::unique_ptr<CCmp> second = make(type);
            ASSERT_TRUE(first && second);
            first->model = model->id;
            second->model = model->id;
            const std::vector<const void*> a = BoundValues(*first);
            const std::vector<const void*> b = BoundValues(*second);
            ASSERT_EQ(a.size(), b.size());
            // Two rows of one table never edit one value.
            EXPECT_EQ(std::set<const void*>(b.begin(), b.end()).size(), b.size());
            const CParam* table = [&] {
                const CParamBinding binding;
                return second->GetParams();
            }();
            for (std::size_t k = 0; k < b.size(); ++k) {
                SCOPED_TRACE(table[k].name);
                EXPECT_NE(b[k], nullptr);
                EXPECT_NE(b[k], a[k]);
                ++rows;
            }
        }
    }
    EXPECT_GE(rows, 1100) << rows; // the tables hold some 1,190 rows
}

// The coefficient rows of the impedance and the transfer-function blocks, whose paths index
// the coefficient arrays, bind the coefficient that their name numbers: "b2" m_b[2].
template <class Cmp>
int CheckCoefficientRows(const char* code) {
    int rows = 0;
    const std::unique_ptr<CCmp> owned = ElemSet.NewCmp(code, nullptr);
    EXPECT_TRUE(owned);
    if (!owned) return 0;
    auto& cmp = static_cast<Cmp&>(*owned);
    for (const SElemModel* model = cmp.type->models; model->name; ++model) {
        cmp.model = model->id;
        const CParamBinding binding;
        for (const CParam* row = cmp.GetParams(); row && row->name; ++row) {
            const std::string name = row->name;
            if (name.size() != 2 || (name[0] != 'a' && name[0] != 'b')) continue;
            SCOPED_TRACE(std::string(code) + " " + model->name + " " + name);
            const int k = name[1] - '0';
            EXPECT_EQ(row->value, name[0] == 'a' ? &cmp.m_a[k] : &cmp.m_b[k]);
            ++rows;
        }
    }
    return rows;
}

TEST(ElemParams, CoefficientRowsBindTheCoefficientTheirNameNumbers) {
    EXPECT_EQ(CheckCoefficientRows<CElemZ>("Z_Z"), 2 * (2 + 3 + 4 + 5 + 6));
    EXPECT_EQ(CheckCoefficientRows<CElemAC>("F_S") + CheckCoefficientRows<CElemAC>("F_Z"),
              4 * (2 + 3 + 4 + 5 + 6));
}

} // namespace

} // namespace elem_params_bound_test
