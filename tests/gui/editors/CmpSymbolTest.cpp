/*
 * Checks the symbol editing rules that work without a form: family and height by type id, default
 * and stored pin names, cropping, tidying of windings, and what a click does. The tests call free
 * functions on pin masks held in SSymbolPins and mostly compare whole structs afterwards, so an
 * unwanted change on another side fails too. Clicks are given in picture units on a grid of 32,
 * and the pins and the view are changed in place. The tests share no state, so their order does
 * not matter.
 */
#include "gui/editors/CmpSymbol.h"

#include "SymbolPins.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cmp_symbol_test {
namespace {

using kx9::ESymbolFamily;
using kx9::SSymbolPins;

std::vector<std::string> Items(const kx9::StringList& list) {
    return list.Items();
}

// Left and right list row numbers, while bottom and top are masks in which bit c stands for column
// c. The masks default to 0, so a case without a clock or top pins names its two sides alone.
kx9::SSymbolPins Pins(std::initializer_list<int> left, std::initializer_list<int> right,
                      std::uint32_t bottom = 0, std::uint32_t top = 0) {
    return kx9test::SymbolPins(left, right, bottom, top);
}

// The choices go with the family here: 8 for function blocks, 256 for subcircuits and code, 32 for
// the rest. Where two ids share a family, such as 90 and 91, both are listed, so losing one from
// the mapping shows.
TEST(CmpSymbol, FamiliesAndHeightChoicesByTypeId) {
    struct Case {
        int id;
        ESymbolFamily family;
        int heights;
    };
    const Case cases[] = {
        {26, ESymbolFamily::kFunction, 8},     {104, ESymbolFamily::kFunction, 8},
        {105, ESymbolFamily::kBus, 32},        {37, ESymbolFamily::kWindings, 32},
        {77, ESymbolFamily::kWindings, 32},    {88, ESymbolFamily::kCustomBlock, 32},
        {89, ESymbolFamily::kSubcircuit, 256}, {90, ESymbolFamily::kCode, 256},
        {91, ESymbolFamily::kCode, 256},       {99, ESymbolFamily::kGate, 32},
        {51, ESymbolFamily::kPlain, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kx9::SymbolFamily(c.id), c.family) << c.id;
        EXPECT_EQ(kx9::SymbolHeightChoices(c.id), c.heights) << c.id;
    }
}

// Names are numbered by the order of the pins and not by row: left rows 0, 2 and 5 give x1, x2 and
// x3. The type picks the letters, with b for the inputs of kTypeYFunction and a lone f for the
// output of kTypeYFunction and kTypeFCustom.
TEST(CmpSymbol, DefaultNamesFollowThePins) {
    struct Case {
        int type;
        SSymbolPins pins;
        int h;
        std::vector<std::string> ins, outs;
    };
    const Case cases[] = {
        {kx9::kTypeXC, Pins({0, 2, 5}, {1, 3}), 6, {"x1", "x2", "x3"}, {"y1", "y2"}},
        {kx9::kTypeXDll, Pins({1}, {0, 4, 7}), 8, {"x1"}, {"y1", "y2", "y3"}},
        {kx9::kTypeYFunction, Pins({0, 1}, {0}), 2, {"b1", "b2"}, {"f"}},
        {kx9::kTypeFCustom, Pins({0, 2}, {1}), 3, {"x1", "x2"}, {"f"}},
        // Rows at and below the height do not count.
        {kx9::kTypeXC, Pins({0, 4}, {0, 5}), 4, {"x1"}, {"y1"}},
    };
    for (const Case& c : cases) {
        kx9::StringList ins, outs;
        // A leftover entry has to vanish: DefaultPinNames replaces what the lists held instead of
        // adding to it.
        ins.Add("old");
        kx9::DefaultPinNames(c.type, c.pins, c.h, ins, outs);
        EXPECT_EQ(Items(ins), c.ins) << c.type;
        EXPECT_EQ(Items(outs), c.outs) << c.type;
    }
}

// Padding shows in the returned text alone, while cutting also shortens the list. Had the first
// call added two empty lines to the list, "b c" would come fourth and the second call would return
// "a" and an empty name.
TEST(CmpSymbol, StoredNamesArePaddedAndCut) {
    kx9::StringList lines;
    lines.Add("a");
    EXPECT_EQ(kx9::PaddedNames(lines, 3), "a,,");
    kx9::StringList back;
    back.SetCommaText("a,,");
    EXPECT_EQ(back.Count(), 3); // empty names for the missing pins
    lines.Add("b c");
    lines.Add("d");
    EXPECT_EQ(kx9::PaddedNames(lines, 2), "a,\"b c\"");
    EXPECT_EQ(lines.Count(), 2);
}

// Without any line the stored text must still name count pins: 4 inputs read back as 4 names,
// not as the 5 that four bare commas separate.
TEST(CmpSymbol, PaddedNamesOfAnEmptyListReadBackAsCountNames) {
    // Counts 0 and 1 are the tight pair: one must read back as no name and the other as a single
    // empty name, so they cannot share one stored text.
    for (int count : {0, 1, 2, 3, 4, 7}) {
        kx9::StringList none;
        kx9::StringList back;
        back.SetCommaText(kx9::PaddedNames(none, count));
        EXPECT_EQ(back.Count(), count) << count;
        for (const std::string& name : back.Items())
            EXPECT_EQ(name, "") << count;
    }
}

// Crop takes the width, then the height: (2, 3) keeps columns 0 and 1 and rows 0 to 2. Rows 40 and
// 255 lie in later 32-bit words of the side mask, so the cut must reach those words too. The
// bottom mask 0b1011 becomes 0b11 and the top mask 0b110 becomes 0b10.
TEST(CmpSymbol, CropRemovesPinsBeyondTheSize) {
    SSymbolPins p = Pins({0, 3, 40, 255}, {2, 3}, 0b1011);
    p.top = 0b110;
    p.Crop(2, 3);
    SSymbolPins expected = Pins({0}, {2}, 0b11);
    expected.top = 0b10;
    EXPECT_EQ(p, expected);
    // Raising the size again brings nothing back.
    p.Crop(32, 256);
    EXPECT_TRUE(p.Left(0));
    EXPECT_FALSE(p.Left(3));
}

TEST(CmpSymbol, WindingsArePairedAndFinishedForOk) {
    // Pins pair up in row order: 0 with 1, 3 with 4. The fifth pin, at row 6, has no partner and
    // yields no pair.
    EXPECT_EQ(kx9::WindingPairs(Pins({0, 1, 3, 4, 6}, {}).left),
              (std::vector<std::pair<int, int>>{{0, 1}, {3, 4}}));
    // Three pins on the left: the third goes with its dot; the right keeps its pair.
    SSymbolPins p = Pins({0, 1, 5}, {2, 3});
    // Bits 5 and 9 must both go: row 5 loses its pin as the odd one, which leaves row 1 as the
    // last pin on the left.
    p.ldot = (1u << 1) | (1u << 5) | (1u << 9);
    p.rdot = 1u << 3;
    kx9::FinishWindings(p);
    EXPECT_EQ(p.left[0], 0b11u);
    EXPECT_EQ(p.ldot, 1u << 1); // row 9 lay below the last pin
    EXPECT_EQ(p.rdot, 1u << 3);
    // The last pin at row 31 keeps every dot.
    SSymbolPins low = Pins({30, 31}, {});
    // Row 31 is the edge case for a mask of the rows up to the last pin: building it as 1u shifted
    // by last + 1 would shift by 32, which C++ leaves undefined.
    low.ldot = 0xFFFFFFFFu;
    kx9::FinishWindings(low);
    EXPECT_EQ(low.ldot, 0xFFFFFFFFu);
    // No pin at all: one winding at left rows 0 and 1, without a dot.
    SSymbolPins none;
    none.ldot = 1u << 4;
    kx9::FinishWindings(none);
    EXPECT_EQ(none.left[0], 0b11u);
    EXPECT_EQ(none.ldot, 0u);
    // A single pin on each side: both go, and the default winding comes.
    SSymbolPins single = Pins({2}, {4});
    kx9::FinishWindings(single);
    EXPECT_EQ(single, Pins({0, 1}, {}));
}

// One click in picture units and what it makes of the pins and the view.
struct ClickCase {
    const char* what;
    ESymbolFamily family;
    SSymbolPins before;
    // 1 stands for the inverted clock or gate output; a click on the circle switches between 0 and
    // 1.
    int view;
    int x, y;
    // The expected result of ClickSymbol. It can be true with unchanged pins, as when the last
    // input of a gate is clicked.
    bool redraw;
    SSymbolPins after;
    int viewAfter;
};

// Function, bus and gate symbols have one output, so a click on the right moves it, while code
// symbols toggle each right pin. The clock of a function moves in the same way, but a custom block
// can hold several bottom pins. A subcircuit may lose its last left pin; a gate may not.
TEST(CmpSymbol, ClicksFollowTheRulesOfEachFamily) {
    // Column c is centred at x 32 (c + 1), so x 64 is column 1 and sets 0b10. The bottom boxes
    // begin at y 32 h = 96, and the clock circle is centred at y 32 h + 32 = 128.
    constexpr int w = 2, h = 3; // rows at y 0, 32, 64; columns at x 32, 64; right box x 96..108
    const ClickCase cases[] = {
        {"function: left box toggles", ESymbolFamily::kFunction, Pins({0}, {0}), 0, -6, 32, true,
         Pins({0, 1}, {0}), 0},
        {"function: left box edge", ESymbolFamily::kFunction, Pins({0}, {0}), 0, -12, 70, true,
         Pins({0, 2}, {0}), 0},
        {"function: beside the box", ESymbolFamily::kFunction, Pins({0}, {0}), 0, 1, 32, false,
         Pins({0}, {0}), 0},
        {"function: right box moves the output", ESymbolFamily::kFunction, Pins({0}, {0}), 0, 100,
         64, true, Pins({0}, {2}), 0},
        {"function: bottom box puts the clock", ESymbolFamily::kFunction, Pins({0}, {0}), 0, 64,
         100, true, Pins({0}, {0}, 0b10), 0},
        {"function: another column moves it", ESymbolFamily::kFunction, Pins({0}, {0}, 0b10), 0, 32,
         96, true, Pins({0}, {0}, 0b01), 0},
        {"function: its column removes it", ESymbolFamily::kFunction, Pins({0}, {0}, 0b10), 0, 64,
         108, true, Pins({0}, {0}), 0},
        {"function: clock circle inverts", ESymbolFamily::kFunction, Pins({0}, {0}, 0b10), 0, 64,
         128, true, Pins({0}, {0}, 0b10), 1},
        {"function: circle without a clock", ESymbolFamily::kFunction, Pins({0}, {0}, 0b10), 1, 32,
         128, false, Pins({0}, {0}, 0b10), 1},
        {"bus: right box moves the output", ESymbolFamily::kBus, Pins({0, 1}, {1}), 0, 108, 0, true,
         Pins({0, 1}, {0}), 0},
        {"code: right box toggles", ESymbolFamily::kCode, Pins({0}, {0}), 0, 96, 32, true,
         Pins({0}, {0, 1}), 0},
        {"code: right box off", ESymbolFamily::kCode, Pins({0}, {0, 1}), 0, 96, 0, true,
         Pins({0}, {1}), 0},
        {"code: clock circle", ESymbolFamily::kCode, Pins({0}, {0}, 1), 1, 32, 134, true,
         Pins({0}, {0}, 1), 0},
        {"custom block: top box", ESymbolFamily::kCustomBlock, Pins({}, {}), 0, 64, -40, true,
         [] {
             SSymbolPins q;
             q.top = 0b10;
             return q;
         }(),
         0},
        {"custom block: bottom boxes toggle", ESymbolFamily::kCustomBlock, Pins({}, {}, 0b01), 0,
         64, 96, true, Pins({}, {}, 0b11), 0},
        {"subcircuit: the bottom band does nothing", ESymbolFamily::kSubcircuit, Pins({0}, {0}), 0,
         32, 100, false, Pins({0}, {0}), 0},
        {"subcircuit: left box", ESymbolFamily::kSubcircuit, Pins({0}, {0}), 0, -6, 0, true,
         Pins({}, {0}), 0},
        {"gate: the last input stays", ESymbolFamily::kGate, Pins({1}, {0}), 0, -6, 32, true,
         Pins({1}, {0}), 0},
        {"gate: another input goes", ESymbolFamily::kGate, Pins({0, 1}, {0}), 0, -6, 32, true,
         Pins({0}, {0}), 0},
        {"gate: right box moves the output", ESymbolFamily::kGate, Pins({0}, {0}), 0, 100, 64, true,
         Pins({0}, {2}), 0},
        {"gate: inversion circle at the output", ESymbolFamily::kGate, Pins({0}, {1}), 0, 128, 36,
         true, Pins({0}, {1}), 1},
        {"gate: inversion circle elsewhere", ESymbolFamily::kGate, Pins({0}, {1}), 0, 128, 0, false,
         Pins({0}, {1}), 0},
        {"plain: nothing", ESymbolFamily::kPlain, Pins({0}, {0}), 0, -6, 32, false, Pins({0}, {0}),
         0},
    };
    for (const ClickCase& c : cases) {
        // ClickSymbol writes to both arguments, so each case works on copies of its table entry.
        SSymbolPins pins = c.before;
        int view = c.view;
        EXPECT_EQ(kx9::ClickSymbol(c.family, pins, view, w, h, c.x, c.y), c.redraw) << c.what;
        EXPECT_EQ(pins, c.after) << c.what;
        EXPECT_EQ(view, c.viewAfter) << c.what;
    }
}

// A bit at the lower row of a pair puts the dot at the upper pin, and no bit leaves it at the
// lower pin. That is why the upper circle at row 3 sets bit 4 and the lower circle at row 4 clears
// it. A bit at any other row belongs to no pair.
TEST(CmpSymbol, WindingDotsMoveBetweenThePinsOfAPair) {
    constexpr int w = 1, h = 6;
    SSymbolPins p = Pins({0, 1, 3, 4}, {2, 5});
    p.ldot = 1u << 0; // a stray bit at an upper row
    int view = 0;
    // Outside the dot column the walk only clears the stray bit.
    EXPECT_FALSE(kx9::ClickSymbol(ESymbolFamily::kWindings, p, view, w, h, 20, 0));
    EXPECT_EQ(p.ldot, 0u);
    // The upper circle of the second left winding (rows 3 and 4) sets bit 4.
    EXPECT_TRUE(kx9::ClickSymbol(ESymbolFamily::kWindings, p, view, w, h, -26, 96));
    EXPECT_EQ(p.ldot, 1u << 4);
    // Its lower circle clears it again.
    EXPECT_TRUE(kx9::ClickSymbol(ESymbolFamily::kWindings, p, view, w, h, -30, 130));
    EXPECT_EQ(p.ldot, 0u);
    // The right winding (rows 2 and 5) at x 32 w + 58.
    EXPECT_TRUE(kx9::ClickSymbol(ESymbolFamily::kWindings, p, view, w, h, 90, 64));
    // Rows 2 and 5 form a pair despite the gap between them, and the bit goes to the lower row, 5.
    EXPECT_EQ(p.rdot, 1u << 5);
    // Boxes toggle on both sides.
    EXPECT_TRUE(kx9::ClickSymbol(ESymbolFamily::kWindings, p, view, w, h, 70, 160));
    // With w 1 the right boxes begin at x 64, so x 70 and y 160 hit row 5 and take its pin away.
    EXPECT_TRUE(p.Right(5) == false);
    // Row 1 is part of the left pair 0 and 1 and so has a circle; row 2 has no left pin, hence no
    // circle.
    EXPECT_TRUE(kx9::EditableSpot(ESymbolFamily::kWindings, p, view, w, h, -26, 32));
    EXPECT_FALSE(kx9::EditableSpot(ESymbolFamily::kWindings, p, view, w, h, -26, 64));
}

// A circle counts only where its pin is. The clock at column 0 makes x 32 editable at y 128 but
// not x 64, and the circle of the gate follows the output to row 1, so y 32 answers true and y 0
// false.
TEST(CmpSymbol, EditableSpotsMatchTheClickRegions) {
    constexpr int w = 2, h = 3;
    const SSymbolPins p = Pins({0}, {1}, 0b01);
    struct Case {
        ESymbolFamily family;
        int x, y;
        bool spot;
    };
    const Case cases[] = {
        {ESymbolFamily::kCode, -6, 64, true},         {ESymbolFamily::kCode, 50, 50, false},
        {ESymbolFamily::kCode, 64, 100, true},        {ESymbolFamily::kCode, 32, 128, true},
        {ESymbolFamily::kCode, 64, 128, false},       {ESymbolFamily::kSubcircuit, 64, 100, false},
        {ESymbolFamily::kCustomBlock, 64, -40, true}, {ESymbolFamily::kGate, 128, 32, true},
        {ESymbolFamily::kGate, 128, 0, false},        {ESymbolFamily::kPlain, -6, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kx9::EditableSpot(c.family, p, 0, w, h, c.x, c.y), c.spot)
            << int(c.family) << " " << c.x << "," << c.y;
}

} // namespace
} // namespace cmp_symbol_test
