/*
 * Exercises a type that turns pin bit masks, a size and name lists into a pin layout and keeps
 * those inputs in an XML node. Tests set the masks and call UpdateCustomElemType with a view
 * count, which rebuilds pins, body, dots and the view table that record points to.
 * SerializeCustomElemType writes or reads the inputs according to the node's write flag, so a
 * round trip flips that flag on one node. After reading, UpdateCustomElemType is called before
 * pins are examined.
 */
#include "document/CustomElemType.h"

#include "support/XmlText.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace custom_elem_type_test {

namespace {

// The direction gives the side: 0 left, 1 top, 2 right, 3 bottom. In the layouts tested here,
// first is true for the topmost right pin alone.
struct PinRow {
    TPoint position;
    std::int32_t direction;
    bool first;
};

// On a count mismatch ASSERT leaves this helper, though not the calling test, which keeps the
// indexing below in range.
void ExpectPins(const CCustomElemType& type, const std::vector<PinRow>& expected) {
    ASSERT_EQ(type.pins.size(), expected.size());
    EXPECT_EQ(type.record.pins, static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(type.pins[i].position, expected[i].position) << "pin " << i;
        EXPECT_EQ(type.pins[i].direction, expected[i].direction) << "pin " << i;
        EXPECT_EQ(type.pins[i].first, expected[i].first) << "pin " << i;
    }
}

TEST(CustomElemTypeTest, Construction) {
    static const char code[] = "X_C";
    CCustomElemType type(code);
    EXPECT_EQ(type.w, 1);
    EXPECT_EQ(type.h, 1);
    EXPECT_TRUE(type.default_names);
    EXPECT_EQ(type.record.code, code);
    EXPECT_EQ(type.record.pins, 0);
    EXPECT_EQ(type.record.body, &type.body);
    EXPECT_EQ(type.record.views, nullptr);
    EXPECT_EQ(type.record.picture, nullptr);
    EXPECT_EQ(type.record.orientation_rule, 0);
}

// 7 is binary 111, so rows 0 to 2 have a pin on both sides. Right pins stand at x = w + 1 = 3,
// leaving columns 1 to w for the body, whose rectangle is 1, 0, w, h - 1.
TEST(CustomElemTypeTest, CodeBlockDefaultLayout) {
    CCustomElemType type("X_C");
    type.w = 2;
    type.h = 3;
    type.left[0] = 7;
    type.right[0] = 7;
    type.UpdateCustomElemType(1);
    ExpectPins(type, {{{0, 0}, 0, false},
                      {{0, 1}, 0, false},
                      {{0, 2}, 0, false},
                      {{3, 0}, 2, true},
                      {{3, 1}, 2, false},
                      {{3, 2}, 2, false}});
    EXPECT_EQ(type.body, (TRect{1, 0, 2, 2}));
    ASSERT_NE(type.record.views, nullptr);
    EXPECT_EQ(type.record.views[0].pins, type.pins.data());
    EXPECT_EQ(type.record.views[0].picture, nullptr);
    EXPECT_EQ(type.record.views[1].pins, nullptr); // the closing entry
}

// Bit b of mask m is row 32 * m + b, so bit 1 of left[1] is row 33, kept although h is 2. Top and
// bottom bits count columns from 1: 5 has bits 0 and 2, hence columns 1 and 3. Top pins lie at y =
// -1 and bottom pins at y = h. The order in which the masks are set does not matter.
TEST(CustomElemTypeTest, PinOrderLeftRightTopBottom) {
    CCustomElemType type("X_CUSTOM");
    type.w = 4;
    type.h = 2;
    type.left[1] = 2;      // row 33
    type.left[0] = 1;      // row 0
    type.right[0] = 2;     // row 1
    type.top = 5;          // columns 1 and 3
    type.bottom = 2;       // column 2
    type.UpdateCustomElemType(2);
    ExpectPins(type, {{{0, 0}, 0, false},
                      {{0, 33}, 0, false},
                      {{5, 1}, 2, true},
                      {{1, -1}, 1, false},
                      {{3, -1}, 1, false},
                      {{2, 2}, 3, false}});
    ASSERT_NE(type.record.views, nullptr);
    // Both views share one pin array, and the entry after the last view has null pins to end the
    // table.
    EXPECT_EQ(type.record.views[1].pins, type.pins.data());
    EXPECT_EQ(type.record.views[2].pins, nullptr);
}

// Two consecutive pins make a winding, so winding k owns pins 2k and 2k + 1. A dot on either of
// them marks it: right_dots 2 is right row 1, which is pin 3 and thus winding 1.
TEST(CustomElemTypeTest, WindingDots) {
    CCustomElemType type("L_CUSTOM");
    type.left[0] = 3;
    type.right[0] = 3;
    type.left_dots[0] = 1;
    type.right_dots[0] = 2;
    type.UpdateCustomElemType(1);
    EXPECT_EQ(type.pins.size(), 4u);
    // winding 0 from pin 0, winding 1 from pin 3
    EXPECT_EQ(type.dots, (std::vector<bool>{true, true}));
    type.left_dots[0] = 0;
    type.right_dots[0] = 1; // pin 2: winding 1
    type.UpdateCustomElemType(1);
    EXPECT_EQ(type.dots, (std::vector<bool>{false, true}));
    EXPECT_FALSE(type.WindingDot(0));
    EXPECT_TRUE(type.WindingDot(1));
    EXPECT_FALSE(type.WindingDot(2)); // no such winding
    EXPECT_FALSE(type.WindingDot(-1));
}

// A view count of 0 gives no view table, yet the pins are laid out. In the second half a layout
// from empty masks must drop the earlier pin.
TEST(CustomElemTypeTest, NoViewsAndNoPins) {
    CCustomElemType type("X_C");
    type.left[0] = 1;
    type.UpdateCustomElemType(0);
    EXPECT_EQ(type.record.views, nullptr);
    EXPECT_EQ(type.pins.size(), 1u);

    type.left[0] = 0;
    type.UpdateCustomElemType(1);
    EXPECT_EQ(type.record.pins, 0);
    EXPECT_TRUE(type.pins.empty());
}

// Clearing drops the results of the layout and the picture, while its inputs, the masks and names,
// remain.
TEST(CustomElemTypeTest, ClearKeepsTheTexts) {
    CCustomElemType type("X_C");
    type.left[0] = 3;
    type.in_names = "a";
    type.UpdateCustomElemType(1);
    type.SetPicture({1, 2, 0});
    EXPECT_NE(type.record.picture, nullptr);
    type.ClearCustomElemType();
    EXPECT_EQ(type.record.pins, 0);
    EXPECT_TRUE(type.pins.empty());
    EXPECT_EQ(type.record.views, nullptr);
    EXPECT_EQ(type.record.picture, nullptr);
    EXPECT_EQ(type.in_names, "a");
    EXPECT_EQ(type.left[0], 3u);
}

TEST(CustomElemTypeTest, PicturesBelongToTheLayout) {
    CCustomElemType type("X_B2");
    type.left[0] = 1;
    type.UpdateCustomElemType(2);
    // The first list is stored as picture and the second as picture_on, for view 1 alone.
    type.SetViewPictures(1, {7, 0}, {8, 0});
    ASSERT_NE(type.record.views[1].picture, nullptr);
    EXPECT_EQ(type.record.views[1].picture[0], 7);
    EXPECT_EQ(type.record.views[1].picture_on[0], 8);
    EXPECT_EQ(type.record.views[0].picture, nullptr);
    type.SetViewPictures(5, {1}, {}); // no such view: ignored
    type.UpdateCustomElemType(2);     // a new layout drops the pictures
    EXPECT_EQ(type.record.views[1].picture, nullptr);
}

TEST(CustomElemTypeTest, NullNode) {
    CCustomElemType type("X_C");
    EXPECT_FALSE(type.SerializeCustomElemType(nullptr));
}

// The first mask has a plain name and the later ones a number: l is left[0], r2 is right[2]. Masks
// are stored as signed 32-bit numbers, so 0x80000001 becomes -2147483648 + 1 = -2147483647 and
// must come back with the same bits. Zero side masks are left out, but b is written even as 0.
TEST(CustomElemTypeTest, WritesMasksOnlyWhenSetAndBit31AsNegative) {
    CCustomElemType type("X_B4");
    type.w = 3;
    type.h = 4;
    type.left[0] = 0x80000001u;
    type.right[2] = 4;
    type.top = 1;
    CXMLNode node("Custom");
    ASSERT_TRUE(type.SerializeCustomElemType(&node));
    EXPECT_EQ(node.GetAttribute("l", ""), "-2147483647");
    EXPECT_EQ(node.GetAttribute("r2", ""), "4");
    EXPECT_FALSE(node.AttributeExists("l1"));
    EXPECT_FALSE(node.AttributeExists("r"));
    EXPECT_EQ(node.GetAttribute("b", ""), "0");
    EXPECT_EQ(node.GetAttribute("t", ""), "1");
    EXPECT_EQ(node.GetAttribute("d", ""), "true");
    EXPECT_FALSE(node.AttributeExists("ldot")); // only custom inductors and transformers
    EXPECT_EQ(node.ChildCount(), 0);            // no name lists for a plain block

    CCustomElemType back("X_B4");
    back.left[5] = 9; // masks are cleared before reading
    node.write = false;
    ASSERT_TRUE(back.SerializeCustomElemType(&node));
    EXPECT_EQ(back.left[0], 0x80000001u);
    EXPECT_EQ(back.left[5], 0u);
    EXPECT_EQ(back.right[2], 4u);
    EXPECT_EQ(back.w, 3);
    EXPECT_EQ(back.h, 4);
    EXPECT_EQ(back.top, 1u);
}

// A stored width or height outside 1 to 256 (the rows the masks hold) is brought within it on
// reading, so that the pins laid out from it (at w + 1 on the right, at h at the bottom) stay
// in range.
TEST(CustomElemTypeTest, StoredSizesOutsideTheirRangeAreClamped) {
    // Both ends of the 32-bit range are tried for both sizes. Unbounded, 2147483647 would overflow
    // in w + 1 and -2147483648 in h - 1. Clamped to 256, the width puts the right pin at x = 257.
    const struct {
        const char* w;
        const char* h;
        std::int32_t width, height;
    } rows[] = {
        {"2147483647", "-2147483648", 256, 1},
        {"-2147483648", "2147483647", 1, 256},
        {"0", "257", 1, 256},
        {"32", "256", 32, 256},
        {"1", "1", 1, 1},
    };
    for (const auto& row : rows) {
        const auto node = kx9test::ParseTree(std::string("<Custom w=\"") + row.w + "\" h=\"" +
                                             row.h + "\" l=\"1\" r=\"1\" b=\"1\" />");
        CCustomElemType type("X_CUSTOM");
        ASSERT_TRUE(type.SerializeCustomElemType(node.get()));
        EXPECT_EQ(type.w, row.width) << row.w;
        EXPECT_EQ(type.h, row.height) << row.h;
        type.UpdateCustomElemType(1);
        ExpectPins(
            type, {{{0, 0}, 0, false}, {{row.width + 1, 0}, 2, true}, {{1, row.height}, 3, false}});
        EXPECT_EQ(type.body, (TRect{1, 0, row.width, row.height - 1}));
    }
}

// The type code decides whether dots are stored, so the reading object needs the same kind of code
// as the writing one.
TEST(CustomElemTypeTest, DotsOnlyForInductorsAndTransformers) {
    for (const char* code : {"L_CUSTOM", "W_CUSTOM"}) {
        CCustomElemType type(code);
        type.left_dots[0] = 1;
        type.right_dots[0] = 2;
        CXMLNode node("Custom");
        type.SerializeCustomElemType(&node);
        EXPECT_EQ(node.GetAttribute("ldot", ""), "1") << code;
        EXPECT_EQ(node.GetAttribute("rdot", ""), "2") << code;
        CCustomElemType back(code);
        node.write = false;
        back.SerializeCustomElemType(&node);
        EXPECT_EQ(back.left_dots[0], 1u);
        EXPECT_EQ(back.right_dots[0], 2u);
    }
}

TEST(CustomElemTypeTest, DotsBeyondTheFirstRowMaskAndOlderFiles) {
    // Forty windings on the left, rows 0 to 79; dots on windings 0, 32 and 39.
    CCustomElemType type("L_CUSTOM");
    type.h = 80;
    // Two full masks and 16 bits of a third give 64 + 16 = 80 pins, thus 40 windings. With no gaps
    // on the left, row and pin number agree: row 65 is in winding 32 and row 78 in winding 39.
    type.left[0] = type.left[1] = 0xffffffffu;
    type.left[2] = 0xffffu;
    type.left_dots[0] = 1u;                 // row 0
    type.left_dots[2] = 1u << 1 | 1u << 14; // rows 65 and 78
    type.right_dots[7] = 0x80000000u;       // no pin there: stored, shown nowhere
    CXMLNode node("Custom");
    ASSERT_TRUE(type.SerializeCustomElemType(&node));
    EXPECT_EQ(node.GetAttribute("ldot", ""), "1");
    EXPECT_EQ(node.GetAttribute("rdot", ""), "0"); // the first mask's dots stand always
    // Bits 1 and 14 of the third mask make 2 + 16384 = 16386.
    EXPECT_EQ(node.GetAttribute("ldot2", ""), "16386");
    EXPECT_EQ(node.GetAttribute("rdot7", ""), "-2147483648");
    for (const char* unset : {"ldot1", "ldot3", "ldot7", "rdot1", "rdot6"})
        EXPECT_FALSE(node.AttributeExists(unset)) << unset;

    CCustomElemType back("L_CUSTOM");
    back.left_dots[3] = 5; // absent further dots read as none
    node.write = false;
    ASSERT_TRUE(back.SerializeCustomElemType(&node));
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(back.left_dots[c], type.left_dots[c]) << c;
        EXPECT_EQ(back.right_dots[c], type.right_dots[c]) << c;
    }
    back.UpdateCustomElemType(1);
    ASSERT_EQ(back.dots.size(), 40u);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(back.WindingDot(k), k == 0 || k == 32 || k == 39) << "winding " << k;

    // An older file has "ldot" and "rdot" only: the first 32 rows of each side, as before.
    const auto old = kx9test::ParseTree(R"(<Custom h="2" l="3" r="3" ldot="2" rdot="1" />)");
    CCustomElemType read("W_CUSTOM");
    ASSERT_TRUE(read.SerializeCustomElemType(old.get()));
    EXPECT_EQ(read.left_dots[0], 2u);
    EXPECT_EQ(read.right_dots[0], 1u);
    for (int c = 1; c < 8; ++c)
        EXPECT_EQ(read.left_dots[c] | read.right_dots[c], 0u) << c;
    // ldot 2 is left row 1, pin 1, winding 0; rdot 1 is right row 0, pin 2, winding 1.
    read.UpdateCustomElemType(1);
    EXPECT_EQ(read.dots, (std::vector<bool>{true, true}));
}

// A list is one comma-separated text with quotes around a name that contains a space. In the node
// each name is its own child, without quotes and with + for the space; reading restores the quoted
// form.
TEST(CustomElemTypeTest, NameListsAsChildren) {
    CCustomElemType type("X_C");
    type.in_names = "a,\"two words\"";
    type.out_names = "y";
    type.default_names = false;
    CXMLNode node("Custom");
    ASSERT_TRUE(type.SerializeCustomElemType(&node));
    ASSERT_EQ(node.ChildCount(), 3);
    CXMLNode* ins = node.GetNode("Ins", 0);
    ASSERT_TRUE(ins);
    ASSERT_EQ(ins->ChildCount(), 2);
    EXPECT_EQ(ins->GetNode(0)->name, "In");
    EXPECT_EQ(ins->GetNode(1)->GetAttribute("name", ""), "two+words");
    EXPECT_EQ(node.GetNode("Outs", 0)->GetNode(0)->name, "Out");
    CXMLNode* vars = node.GetNode("Vars", 0);
    ASSERT_TRUE(vars); // written even when empty
    EXPECT_EQ(vars->ChildCount(), 0);
    EXPECT_EQ(node.GetAttribute("d", ""), "false");

    CCustomElemType back("X_C");
    // The empty Vars child must clear this old value.
    back.var_names = "stale";
    node.write = false;
    ASSERT_TRUE(back.SerializeCustomElemType(&node));
    EXPECT_EQ(back.in_names, "a,\"two words\"");
    EXPECT_EQ(back.out_names, "y");
    EXPECT_EQ(back.var_names, "");
    EXPECT_FALSE(back.default_names);
}

// Missing Ins and Outs children mean empty lists, so names from earlier use of the object do not
// survive reading.
TEST(CustomElemTypeTest, ReadingWithoutChildrenEmptiesTheNames) {
    CXMLNode node("Custom");
    node.write = false;
    node.CreateAttribute("l", "7");
    node.CreateAttribute("r", "7");
    CCustomElemType type("Y_FUNCTION");
    type.in_names = "a";
    type.out_names = "b";
    ASSERT_TRUE(type.SerializeCustomElemType(&node));
    EXPECT_EQ(type.in_names, "");
    EXPECT_EQ(type.out_names, "");
    EXPECT_EQ(type.left[0], 7u);
    EXPECT_EQ(type.right[0], 7u);
}

// X_CUSTOM stores no names, so in_names set on such a type would be lost in a round trip.
TEST(CustomElemTypeTest, NameListsOnlyForTheirTypes) {
    CCustomElemType type("X_CUSTOM");
    type.in_names = "a";
    CXMLNode node("Custom");
    type.SerializeCustomElemType(&node);
    EXPECT_EQ(node.ChildCount(), 0);
}

} // namespace

} // namespace custom_elem_type_test
