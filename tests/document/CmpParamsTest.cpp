/*
 * Checks how a component's parameter rows are listed, found by name and tied to the component's
 * own fields. GetParamsList gives the rows that belong to the current model and GetParameter picks
 * one of them, so where the list is empty the lookup must be empty too. The cases change the
 * model, the enciphered flag or the pin count, then compare the pointers a row hands out with the
 * addresses of fields in the fixture, because a write through a row has to reach the component.
 */
#include "document/Cmp.h"
#include "document/ElemFixture.h"
#include "values/Param.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace cmp_params_test {

namespace {

// Copies the names into strings, so the result can be compared by text and outlives a temporary
// list passed in.
std::vector<std::string> Names(const CParamRows& rows) {
    std::vector<std::string> names;
    for (const CParam& row : rows)
        names.emplace_back(row.name);
    return names;
}

TEST(CmpParamsTest, GetParameterIgnoresCase) {
    CElemFixture cmp(FixtureType("R_R"));
    // An empty name picks the first row, which is R for this type.
    std::optional<CParam> first = cmp.GetParameter("");
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->name, "R");
    EXPECT_EQ(first->Formula(), &cmp.r);
    EXPECT_EQ(cmp.GetParameter("r")->Formula(), &cmp.r);
    std::optional<CParam> note = cmp.GetParameter("NOTE");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->Text(), &cmp.note);
    EXPECT_FALSE(cmp.GetParameter("Rx"));
    EXPECT_FALSE(cmp.GetParameter("x"));
}

TEST(CmpParamsTest, NoTableNoParameter) {
    CElemFixture cmp(FixtureType("R_R"));
    cmp.model = MODEL_PWL; // a model without a table
    EXPECT_FALSE(cmp.GetParamsList());
    EXPECT_EQ(cmp.GetParamsList().data(), nullptr);
    EXPECT_FALSE(cmp.GetParameter(""));
    EXPECT_FALSE(cmp.GetParameter("R"));
}

TEST(CmpParamsTest, EncipheredComponentsHideTheirParameters) {
    CElemFixture cmp(FixtureType("R_R"));
    cmp.enciphered = true;
    EXPECT_FALSE(cmp.GetParamsList());
    EXPECT_FALSE(cmp.GetParameter("R"));
    EXPECT_FALSE(cmp.GetParameter(""));
}

// The copies stay bound to their own component while the shared table is bound to another.
TEST(CmpParamsTest, CopiedRowsOutliveTheNextBinding) {
    CElemFixture a(FixtureType("R_R"));
    CElemFixture b(FixtureType("R_R"));
    CParamRows rows = a.GetParamsList();
    std::optional<CParam> row = a.GetParameter("R");
    ASSERT_TRUE(rows && row);
    // The results are dropped: these calls matter only because they bind the shared table to b
    // before the copies from a are checked.
    b.GetParamsList();
    b.GetParameter("R");
    EXPECT_EQ(rows.Find("r")->Formula(), &a.r);
    EXPECT_EQ(rows.data()[rows.size()].name, nullptr); // the end row is kept
    EXPECT_EQ(row->Formula(), &a.r);
    bool ok = false;
    row->SetText("47", nullptr, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(a.r.value, 47.0);
    EXPECT_NE(b.r.value, 47.0);
}

TEST(CmpParamsTest, SubcircuitModelListsTheSubcircuitParameters) {
    CElemFixture cmp(FixtureType("R_Pot"));
    cmp.model = MODEL_SUBCIR;
    CParamRows rows = cmp.GetParamsList();
    ASSERT_TRUE(rows);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"File", "Pin1", "Pin2", "Pin3", "Cmd", "IC"}));
    std::vector<std::int32_t> kinds;
    for (const CParam& row : rows)
        kinds.push_back(row.kind);
    // In the order of the names above: File has kind 9, the three pins kind 1, Cmd and IC kind 3.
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
    CElemFixture cmp(FixtureType("X_C"));
    cmp.model = MODEL_SUBCIR;
    // X_C has no pins until its custom symbol is built, so no Pin row stands between File and Cmd.
    EXPECT_EQ(Names(cmp.GetParamsList()), (std::vector<std::string>{"File", "Cmd", "IC"}));

    cmp.CreateCustom();
    cmp.UpdateCustom(); // six pins
    const std::vector<std::string> names = Names(cmp.GetParamsList());
    // File, six pins, Cmd and IC make 1 + 6 + 2 = 9 rows, which puts Pin6 at index 6.
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[6], "Pin6");
}

} // namespace

} // namespace cmp_params_test
