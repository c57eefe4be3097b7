/*
 * Tests the registry of element types: which rows it takes, the order it keeps them in, how they
 * are looked up and how components are made from them. The ElemSetTest cases fill a registry of
 * their own from the fixture's table, so refused or extra rows stay out of the shared one. The
 * ElemSetGlobalTest cases walk through the shared ElemSet and check that its rows agree with the
 * palette and can make components.
 */
#include "document/ElemSet.h"

#include "document/Cmp.h"
#include "document/ElemFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace elem_set_test {

namespace {

// The rows that the registry refused as "code id", so that a failing check names them.
std::vector<std::string> Refused(const CElemSet& set) {
    std::vector<std::string> rows;
    // Rejected gives the rows in the order of refusal. The null check is needed because a row may
    // be refused for having no code, and a std::string must not be built from null.
    for (const SElemType* row : set.Rejected())
        rows.push_back(std::string(row->code ? row->code : "(no code)") + " " +
                       std::to_string(row->type_id));
    return rows;
}

// The fixture's rows in a registry of their own; they never reach ElemSet.
class ElemSetTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture object for each test, so rows added by one test are
    // not seen by the next.
    CElemSet set;
    // The constructor does the registering; the local object can go at once, as the rows
    // themselves are static.
    void SetUp() override { ElemTypeRegistration registration(CElemFixture::m_elemtype, set); }

    std::vector<std::string> Codes() const {
        std::vector<std::string> codes;
        // The loop ends at the first index without a row, where GetElemType returns null.
        for (int i = 0; const SElemType* row = set.GetElemType(i); ++i)
            codes.push_back(row->code);
        return codes;
    }
};

TEST_F(ElemSetTest, RowsStandInPaletteOrder) {
    const std::vector<std::string> expected = {
        "R_R", "R_Pot",   "R_CCR",    "_R_R45",  "C_C",      "V_V",     "V_VM",
        "A_A", "O_O",     "O_O_COMP", "Y_2_AND", "Y_2_NAND", "X_C",
    };
    // L_CUSTOM comes between C_C and V_V.
    std::vector<std::string> with_custom = expected;
    // Index 5 is the place of V_V, after the five entries from R_R to C_C, so L_CUSTOM moves V_V
    // and the rest up by one. The total is 13 + 1 = 14.
    with_custom.insert(with_custom.begin() + 5, "L_CUSTOM");
    EXPECT_EQ(Codes(), with_custom);
    EXPECT_EQ(set.Count(), with_custom.size());
    EXPECT_EQ(Refused(set), std::vector<std::string>{});
}

TEST_F(ElemSetTest, RefusesRowsWithoutAPalettePlace) {
    const SElemType label{.code = "label", .type_id = 5};
    const SElemType var{.code = "var", .type_id = 4};
    // Z_Z is a palette code, but its number there is 110. A known code with the wrong number is
    // refused too.
    const SElemType wrong_id{.code = "Z_Z", .type_id = 111};
    const SElemType unnamed{};
    EXPECT_FALSE(set.AddType(&label));
    EXPECT_FALSE(set.AddType(&var));
    EXPECT_FALSE(set.AddType(&wrong_id));
    EXPECT_FALSE(set.AddType(&unnamed));
    EXPECT_FALSE(set.AddType(FixtureType("R_R"))); // already present
    // A null row is refused without being recorded, so six refused calls leave five entries in the
    // list.
    EXPECT_FALSE(set.AddType(nullptr));
    const std::vector<std::string> refused = {"label 5", "var 4", "Z_Z 111", "(no code) 0",
                                              "R_R 51"};
    EXPECT_EQ(Refused(set), refused);
    EXPECT_EQ(set.GetElemType("label"), nullptr);
    EXPECT_EQ(set.GetElemType("Z_Z"), nullptr);
}

TEST_F(ElemSetTest, LookupByCodeIsExact) {
    EXPECT_EQ(set.GetElemType("R_R"), FixtureType("R_R"));
    // The literal 0 selects the overload for an index, since an int matches that exactly and would
    // have to be converted to become a null pointer.
    EXPECT_EQ(set.GetElemType(0), FixtureType("R_R"));
    EXPECT_EQ(set.GetElemType("r_r"), nullptr);
    EXPECT_EQ(set.GetElemType(""), nullptr);
    EXPECT_EQ(set.GetElemType("R_R "), nullptr);
    EXPECT_EQ(set.GetElemType(-1), nullptr);
    // Count is one past the last valid index. The next line uses the palette size, which is no
    // valid index either, as the registry holds just the rows it was given.
    EXPECT_EQ(set.GetElemType(static_cast<int>(set.Count())), nullptr);
    EXPECT_EQ(set.GetElemType(114), nullptr);
    // This takes the type number and not a position: 118 is far beyond the 14 rows.
    EXPECT_EQ(set.GetElemTypeById(118), FixtureType("O_O_COMP"));
    EXPECT_EQ(set.GetElemTypeById(1), nullptr);
}

TEST_F(ElemSetTest, FindNextTypeCyclesByLetter) {
    struct Row {
        char letter;
        const char* current;
        const char* next;
    };
    // The search gives the next code that starts with the letter and wraps at the end, so the
    // single A_A follows itself. A current code that is empty, unknown or of another letter leads
    // to the first match. An unused letter gives an empty text, and so does an underscore,
    // although _R_R45 begins with one.
    const Row rows[] = {
        {'R', "", "R_R"},         {'R', "R_R", "R_Pot"},   {'R', "R_Pot", "R_CCR"},
        {'R', "R_CCR", "R_R"},    // the variant _R_R45 is skipped and the search wraps
        {'A', "A_A", "A_A"},      {'A', "", "A_A"},        {'A', "R_R", "A_A"},
        {'Q', "R_R", ""},         {'Q', "", ""},           {'_', "R_R", ""},
        {'V', "nonsense", "V_V"}, {'Y', "O_O", "Y_2_AND"}, {'Y', "Y_2_NAND", "Y_2_AND"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(set.FindNextType(row.letter, row.current), row.next)
            << row.letter << " after " << row.current;
}

TEST_F(ElemSetTest, NewCmpMakesAComponentOfTheType) {
    // The address is just a value to compare with owner. There is no CCmps behind it, so nothing
    // may be read through it.
    auto* list = reinterpret_cast<CCmps*>(&set);
    std::unique_ptr<CCmp> cmp = set.NewCmp("R_Pot", list);
    ASSERT_TRUE(cmp);
    EXPECT_EQ(cmp->type, FixtureType("R_Pot"));
    EXPECT_EQ(cmp->type_id, 52);
    EXPECT_EQ(cmp->owner, list);
    // The number of nodes comes from the pins field of the R_Pot row.
    EXPECT_EQ(cmp->node_count, 3);
    EXPECT_NE(dynamic_cast<CElemFixture*>(cmp.get()), nullptr);

    EXPECT_EQ(set.NewCmp("label", list), nullptr);
    EXPECT_EQ(set.NewCmp("var", list), nullptr);
    EXPECT_EQ(set.NewCmp("", list), nullptr);
}

TEST_F(ElemSetTest, NewCmpGivesNullWhenTheFactoryFails) {
    // The row is static because the registry keeps the pointer and lives longer than the locals of
    // the test body. Code and number match the palette, so AddType accepts the row and the failure
    // comes from createcmp alone.
    static const SElemType failing{.code = "Z_Z",
                                   .type_id = 110,
                                   .createcmp = [](const SElemType*) -> std::unique_ptr<CCmp> {
                                       return nullptr;
                                   }};
    ASSERT_TRUE(set.AddType(&failing));
    EXPECT_EQ(set.NewCmp("Z_Z", nullptr), nullptr);
}

TEST_F(ElemSetTest, ConvertSelectionTurnsAliasesIntoRealTypes) {
    auto nand = set.NewCmp("Y_2_NAND", nullptr);
    set.ConvertSelectionToCmp(nand.get());
    EXPECT_EQ(nand->type, FixtureType("Y_2_AND"));
    EXPECT_EQ(nand->type_id, 93);
    // NAND is stored as AND in the other view, so view 0 becomes 1. The next case starts from 1
    // and expects 0, which shows that the view is switched and not simply set.
    EXPECT_EQ(nand->view, 1);
    EXPECT_EQ(nand->node_count, 3);

    auto nand1 = set.NewCmp("Y_2_NAND", nullptr);
    nand1->view = 1;
    set.ConvertSelectionToCmp(nand1.get());
    EXPECT_EQ(nand1->view, 0);

    auto comp = set.NewCmp("O_O_COMP", nullptr);
    comp->view = 0;
    set.ConvertSelectionToCmp(comp.get());
    EXPECT_EQ(comp->type, FixtureType("O_O"));
    EXPECT_EQ(comp->type_id, 41);
    // For this alias the difference lies in the model, and the view stays as it was.
    EXPECT_EQ(comp->model, MODEL_COMPARATOR);
    EXPECT_EQ(comp->view, 0);

    // A type that is no alias must pass through unchanged.
    auto plain = set.NewCmp("Y_2_AND", nullptr);
    set.ConvertSelectionToCmp(plain.get());
    EXPECT_EQ(plain->type, FixtureType("Y_2_AND"));
    EXPECT_EQ(plain->view, 0);
}

TEST(ElemSetPaletteTest, FullPaletteKnowsEveryPlaceableType) {
    // The positions run from 0 to 113, with Z_Z last. An unknown code gives position -1 but type
    // number 0.
    EXPECT_EQ(CElemSet::PaletteSize(), 114);
    EXPECT_EQ(CElemSet::PalettePosition("R_R"), 0);
    EXPECT_EQ(CElemSet::PalettePosition("A_A"), 44);
    EXPECT_EQ(CElemSet::PalettePosition("Y_1"), 76);
    EXPECT_EQ(CElemSet::PalettePosition("Z_Z"), 113);
    EXPECT_EQ(CElemSet::PalettePosition("label"), -1);
    EXPECT_EQ(CElemSet::PaletteTypeId("X_DLL"), 91);
    EXPECT_EQ(CElemSet::PaletteTypeId("var"), 0);
}

// The process-wide registry holds the rows of the element units linked into the program.
TEST(ElemSetGlobalTest, LinkedUnitsStandInPaletteOrder) {
    EXPECT_EQ(Refused(ElemSet), std::vector<std::string>{});
    // Starts below the first position, so that 0 passes. The strict comparison in the loop also
    // rules out two rows at the same place.
    int last = -1;
    for (int i = 0; const SElemType* row = ElemSet.GetElemType(i); ++i) {
        const int position = CElemSet::PalettePosition(row->code);
        EXPECT_GT(position, last) << row->code;
        last = position;
        EXPECT_EQ(row->type_id, CElemSet::PaletteTypeId(row->code));
        // The test must stop here on null, because the next check reads the first model.
        ASSERT_NE(row->models, nullptr) << row->code;
        EXPECT_NE(row->models[0].name, nullptr) << row->code;
        EXPECT_NE(row->createcmp, nullptr) << row->code;
    }
}

TEST(ElemSetGlobalTest, EveryLinkedTypeMakesItsComponents) {
    for (int i = 0; const SElemType* row = ElemSet.GetElemType(i); ++i) {
        std::unique_ptr<CCmp> cmp = ElemSet.NewCmp(row->code, nullptr);
        ASSERT_TRUE(cmp) << row->code;
        EXPECT_EQ(cmp->type, row);
        EXPECT_EQ(cmp->type_id, row->type_id);
        // A new component starts with the first model of its row.
        EXPECT_EQ(cmp->model, row->models[0].id);
        EXPECT_EQ(cmp->node_count, row->pins);
    }
}

// The label type comes from the label unit's registration, not from the palette: a registry
// takes one, makes unnamed labels of it and refuses a second.
TEST_F(ElemSetTest, TheLabelTypeIsSetOnceAndMakesTheLabels) {
    // Before a label type is set there is nothing to make a label from, and the result is null.
    EXPECT_EQ(set.NewLabel(), nullptr);
    const SElemType* row = FixtureType("R_R");
    const SElemType other{.code = "label", .type_id = 5};
    EXPECT_FALSE(set.SetLabelType(nullptr));
    // Any row will do here, as the code is not checked: R_R is accepted, and the row really named
    // "label" is then refused because the place is taken.
    EXPECT_TRUE(set.SetLabelType(row));
    EXPECT_FALSE(set.SetLabelType(&other));
    std::unique_ptr<CCmp> label = set.NewLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->type, row);
    // The label type is kept apart from the other rows, so a lookup by code does not find it.
    EXPECT_EQ(set.GetElemType("label"), nullptr);
}

TEST(ElemSetGlobalTest, TheLinkedLabelUnitGivesTheLabels) {
    std::unique_ptr<CCmp> label = ElemSet.NewLabel();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->IsLabel());
    EXPECT_EQ(label->type_id, 5);
    EXPECT_EQ(label->node_count, 1);
    // A new label has neither a name nor an owner; both are left to whoever asked for it.
    EXPECT_TRUE(label->name.empty());
    EXPECT_EQ(label->owner, nullptr);
}

} // namespace

} // namespace elem_set_test
