#include "document/Cmp.h"

#include "document/ElemFixture.h"
#include "values/Param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<std::string> Names(const CParam* rows) {
    std::vector<std::string> names;
    for (const CParam* row = rows; row && row->name; ++row)
        names.emplace_back(row->name);
    return names;
}

TEST(CmpParamsTest, GetParameterIgnoresCase) {
    CParamBinding binding;
    CElemFixture cmp(FixtureType("R_R"));
    CParam* first = cmp.GetParameter("");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "R");
    EXPECT_EQ(first->Formula(), &cmp.r);
    EXPECT_EQ(cmp.GetParameter("r"), first);
    CParam* note = cmp.GetParameter("NOTE");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Text(), &cmp.note);
    EXPECT_EQ(cmp.GetParameter("Rx"), nullptr);
    EXPECT_EQ(cmp.GetParameter("x"), nullptr);
}

TEST(CmpParamsTest, NoTableNoParameter) {
    CParamBinding binding;
    CElemFixture cmp(FixtureType("R_R"));
    cmp.model = MODEL_PWL; // a model without a table
    EXPECT_EQ(cmp.GetParamsList(), nullptr);
    EXPECT_EQ(cmp.GetParameter(""), nullptr);
    EXPECT_EQ(cmp.GetParameter("R"), nullptr);
}

TEST(CmpParamsTest, EncipheredComponentsHideTheirParameters) {
    CParamBinding binding;
    CElemFixture cmp(FixtureType("R_R"));
    cmp.enciphered = true;
    EXPECT_EQ(cmp.GetParamsList(), nullptr);
    EXPECT_EQ(cmp.GetParameter("R"), nullptr);
    EXPECT_EQ(cmp.GetParameter(""), nullptr);
}

TEST(CmpParamsTest, SubcircuitModelListsTheSubcircuitParameters) {
    CParamBinding binding;
    CElemFixture cmp(FixtureType("R_Pot"));
    cmp.model = MODEL_SUBCIR;
    CParam* rows = cmp.GetParamsList();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(Names(rows),
              (std::vector<std::string>{"File", "Pin1", "Pin2", "Pin3", "Cmd", "IC"}));
    std::vector<std::int32_t> kinds;
    for (CParam* row = rows; row->name; ++row)
        kinds.push_back(row->kind);
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{9, 1, 1, 1, 3, 3}));

    // The rows point straight at the fields.
    *cmp.GetParameter("pin2")->Text() = "out";
    *cmp.GetParameter("file")->Text() = "stage.kx9";
    EXPECT_EQ(cmp.subcir.m_labels[1], "out");
    EXPECT_EQ(cmp.subcir.m_file, "stage.kx9");
    EXPECT_EQ(cmp.GetParameter("Cmd")->Text(), &cmp.subcir.m_cmd);
    EXPECT_EQ(cmp.GetParameter("IC")->Text(), &cmp.subcir.m_ic);
}

TEST(CmpParamsTest, SubcircuitTableFollowsThePinCount) {
    CParamBinding binding;
    CElemFixture cmp(FixtureType("X_C"));
    cmp.model = MODEL_SUBCIR;
    EXPECT_EQ(Names(cmp.GetParamsList()), (std::vector<std::string>{"File", "Cmd", "IC"}));

    cmp.CreateCustom();
    cmp.UpdateCustom(); // six pins
    const std::vector<std::string> names = Names(cmp.GetParamsList());
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[6], "Pin6");
}

} // namespace
