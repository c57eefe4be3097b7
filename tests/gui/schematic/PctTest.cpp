/*
 * Builds single schematic objects in memory (wires, grounds, dots, labels and elements) and checks
 * their geometry, hit tests, colours, XML form and drawing without opening a window. Two scales
 * meet throughout: positions are grid points, while hit tests and text offsets use picture units,
 * 32 to a grid step. Directions are quarter turns, 0 right, 1 down, 2 left and 3 up, and a quarter
 * turn takes (x, y) to (-y, x). Objects with a component refer to one owned by a CCmps list or a
 * document, which is therefore declared first and outlives them. The drawing tests paint into an
 * image and then read the text rectangles left in the object.
 */
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "gui/schematic/Dot.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Ground.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/schematic/LabelDot.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/schematic/Wire.h"
#include "support/gui/PrintTypes.h"
#include "values/XMLNode.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

namespace pct_test {
namespace {

// The attribute names of a node in their order, joined by commas.
std::string AttrNamesForPctTest(const CXMLNode& node) {
    std::string names;
    for (int i = 0; i < node.AttributeCount(); ++i) {
        AnsiString name, value;
        node.GetAttribute(i, name, value);
        if (i) names += ",";
        names += name;
    }
    return names;
}

TEST(GuiWire, KeepsItsNormalFormAndPinDirections) {
    // The ends are given right to left and stored left to right, so pin 0 is the left end whatever
    // the order of the arguments. Each pin direction points along the wire to the other end: 0
    // from (1, 3), 2 from (5, 3).
    const CWire w({5, 3}, {1, 3});
    EXPECT_EQ(w.m_pos, (TPoint{1, 3}));
    EXPECT_EQ(w.m_pos1, (TPoint{5, 3}));
    EXPECT_EQ(w.GetPctPinDir(0), 0);
    EXPECT_EQ(w.GetPctPinDir(1), 2);
    // With no length there is no direction to derive, and the codes come out the other way round
    // from those of a horizontal wire.
    const CWire zero({2, 2}, {2, 2});
    EXPECT_EQ(zero.GetPctPinDir(0), 2);
    EXPECT_EQ(zero.GetPctPinDir(1), 0);
    const CWire up({4, 9}, {4, 1});
    EXPECT_EQ(up.m_pos, (TPoint{4, 1}));
    EXPECT_EQ(up.GetPctPinDir(0), 1);
    EXPECT_EQ(up.GetPctPinDir(1), 3);
    // A pin index past the last one, here 7, gives the second end and does not fail.
    EXPECT_EQ(up.GetPctPinPoint(7), (TPoint{4, 9}));
    // A diagonal fits none of the four quarter turns, so both ends report the extra code 4.
    const CWire diagonal({2, 2}, {0, 0});
    EXPECT_EQ(diagonal.m_pos, (TPoint{0, 0}));
    EXPECT_EQ(diagonal.GetPctPinDir(0), 4);
    EXPECT_EQ(diagonal.GetPctPinDir(1), 4);
    EXPECT_EQ(w.GetPctType(), PCT_WIRE);
    EXPECT_EQ(w.GetPctPinCount(), 2);
    EXPECT_EQ(up.GetPctSizeRect(nullptr), (TRect{4, 1, 4, 9}));
}

TEST(GuiWire, StraightWiresTouchEveryPointDiagonalOnlyTheirEnds) {
    // Another wire can join a diagonal at its ends only: (1, 1) lies exactly on the line and is
    // refused all the same.
    const CWire diagonal({0, 0}, {2, 2});
    EXPECT_FALSE(diagonal.IsLine({1, 1}));
    EXPECT_TRUE(diagonal.IsLine({2, 2}));
    EXPECT_TRUE(diagonal.IsLine({0, 0}));
    const CWire h({1, 3}, {5, 3});
    EXPECT_TRUE(h.IsLine({3, 3}));
    EXPECT_TRUE(h.IsLine({5, 3}));
    EXPECT_FALSE(h.IsLine({6, 3}));
    EXPECT_FALSE(h.IsLine({3, 4}));
    const CWire v({1, 1}, {1, 4});
    EXPECT_TRUE(v.IsLine({1, 2}));
    EXPECT_FALSE(v.IsLine({1, 0}));
}

TEST(GuiWire, DiagonalHitNeedsTheLineToCrossTheRectangle) {
    // From (0, 0) to (64, 64) in picture units.
    const CWire d({0, 0}, {2, 2});
    EXPECT_TRUE(d.IsRectPct({28, 28, 36, 36}));  // on the line
    EXPECT_FALSE(d.IsRectPct({40, 0, 60, 20}));  // inside the box, beside the line
    EXPECT_FALSE(d.IsRectPct({70, 70, 80, 80})); // outside the box
    EXPECT_TRUE(d.IsRectPct({64, 64, 80, 80}));  // its end is on the box edge
    // The first point is about 3 units from the line and the second about 10, on either side of
    // the tolerance.
    EXPECT_TRUE(d.IsLinePct({}, {40, 36}));      // 6 units of tolerance
    EXPECT_FALSE(d.IsLinePct({}, {50, 36}));
    const CWire h({0, 0}, {2, 0});
    EXPECT_TRUE(h.IsLinePct({}, {30, 6}));
    EXPECT_FALSE(h.IsLinePct({}, {30, 7}));
    // The wire ends at x = 64, so 71 is 7 units past the end: the tolerance of 6 applies
    // lengthwise too.
    EXPECT_FALSE(h.IsLinePct({}, {71, 0}));
}

TEST(GuiGround, BodyOneStepAwayAndStemHitBox) {
    const CGround g({4, 4}, 1);
    EXPECT_EQ(g.BodyPoint(), (TPoint{4, 5}));
    EXPECT_TRUE(g.IsBody({4, 5}));
    EXPECT_FALSE(g.IsBody({4, 4}));
    EXPECT_EQ(g.GetBodyCenter(true), (TPoint{4, 5}));
    EXPECT_EQ(g.GetBody(), (TRect{4, 5, 4, 5}));
    EXPECT_EQ(g.GetPctSizeRect(nullptr), (TRect{4, 5, 4, 5}));
    EXPECT_EQ(g.GetPctPinDir(0), 1);
    // 14 units below the pin: the grid point is the pin, the stem box is 12 to 28 below, +-6.
    EXPECT_TRUE(g.IsLinePct({4, 4}, {128, 142}));
    // The pin (4, 4) is (128, 128) in picture units, so this is the corner of the box, 6 to the
    // right and 6 down. The next two points each miss it by a single unit, one to the right and
    // one above.
    EXPECT_TRUE(g.IsLinePct({4, 4}, {134, 134}));
    EXPECT_FALSE(g.IsLinePct({4, 4}, {135, 142}));
    EXPECT_FALSE(g.IsLinePct({4, 4}, {128, 133}));
    EXPECT_TRUE(g.IsLinePct({4, 5}, {0, 0})); // on the body point
    EXPECT_FALSE(g.IsLinePct({3, 4}, {128, 142}));
    const CGround left({0, 0}, 2);
    EXPECT_EQ(left.BodyPoint(), (TPoint{-1, 0}));
    // Direction 2 turns the stem box to the left of the pin, and 20 units out is inside it.
    EXPECT_TRUE(left.IsLinePct({0, 0}, {-20, 0}));
}

TEST(GuiDotAndLabel, HitBoxesAndPins) {
    const CDot dot({2, 3});
    // The dot sits at (64, 96) in picture units, so the hit box reaches 6 units each way: 70 is
    // in, 71 is out.
    EXPECT_TRUE(dot.IsLinePct({}, {70, 102}));
    EXPECT_FALSE(dot.IsLinePct({}, {71, 96}));
    EXPECT_EQ(dot.GetPctPinDir(0), 5);
    EXPECT_EQ(dot.GetPctType(), PCT_DOT);
    CCmps cmps(nullptr);
    const int id = cmps.AddLabel("N1");
    const CLabelDot label(&cmps, id, {1, 1});
    EXPECT_EQ(label.m_cmp, cmps.GetCmp(id));
    EXPECT_EQ(label.m_textPos[0], (TPoint{16, -24}));
    EXPECT_EQ(label.m_textPos[1], (TPoint{16, 24}));
    // The label sits at (32, 32) and its box is twice that of a dot, 12 units each way: x = 44 is
    // in, 45 is out.
    EXPECT_TRUE(label.IsLinePct({}, {44, 20}));
    EXPECT_FALSE(label.IsLinePct({}, {45, 20}));
    EXPECT_EQ(label.GetPctPinDir(0), 6);
    // With true the centre comes in doubled coordinates, which keeps a centre between two grid
    // points an integer; with false it is the grid point itself.
    EXPECT_EQ(label.GetBodyCenter(true), (TPoint{2, 2}));
    EXPECT_EQ(label.GetBodyCenter(false), (TPoint{1, 1}));
}

TEST(GuiPctXml, EachKindWritesItsAttributesInOrderAndOptionalOnesOnlyWhenSet) {
    CCmps cmps(nullptr);
    const int label_id = cmps.AddLabel("N1");
    CCmp* r = cmps.AddCmp("R_R");
    ASSERT_NE(r, nullptr);

    CLabelDot label(&cmps, label_id, {1, 2});
    CXMLNode n1("Pct");
    // The last argument asks for the undo id, which is written directly after the type. A new node
    // is in write mode; the same method reads once write is false.
    ASSERT_TRUE(label.SerializePct(&n1, &cmps, true));
    EXPECT_EQ(AttrNamesForPctTest(n1), "type,undo_id,id,dir,mir,p,text0,text1,textdir");
    EXPECT_EQ(n1.GetAttribute("type", ""), "label");
    EXPECT_EQ(n1.GetAttribute("mir", ""), "0");

    CElement element;
    element.SetCmp(r);
    element.m_pos = {3, 4};
    element.m_mir = true;
    element.m_disabled = true;
    CXMLNode n2("Pct");
    element.SerializePct(&n2, &cmps, false);
    // The order belongs to the kind of object: an element writes its position before direction and
    // mirror, a label after them. No undo_id appears, as the flag is false.
    EXPECT_EQ(AttrNamesForPctTest(n2), "type,id,p,dir,mir,text0,text1,textdir,disabled");
    EXPECT_EQ(n2.GetAttribute("type", ""), "cmp");
    EXPECT_EQ(n2.GetAttribute("p", ""), "3,4");
    EXPECT_EQ(n2.GetAttribute("mir", ""), "1");
    EXPECT_EQ(n2.GetAttribute("disabled", ""), "true");

    CGround ground({5, 6}, 3);
    CXMLNode n3("Pct");
    ground.SerializePct(&n3, &cmps, true);
    EXPECT_EQ(AttrNamesForPctTest(n3), "type,undo_id,p,dir");
    EXPECT_EQ(n3.GetAttribute("type", ""), "gnd");

    CDot dot({7, 8});
    dot.m_disabled = true;
    CXMLNode n4("Pct");
    dot.SerializePct(&n4, &cmps, false);
    EXPECT_EQ(AttrNamesForPctTest(n4), "type,p,disabled");
    EXPECT_EQ(n4.GetAttribute("disabled", ""), "true");

    CWire wire({0, 0}, {3, 0});
    CXMLNode n5("Pct");
    wire.SerializePct(&n5, &cmps, false);
    EXPECT_EQ(AttrNamesForPctTest(n5), "type,p0,p1");
    // The rubber attribute is left out while the value is 0, as in the node above, and comes last
    // once it is set.
    wire.m_rubber = 2;
    CXMLNode n6("Pct");
    wire.SerializePct(&n6, &cmps, true);
    EXPECT_EQ(AttrNamesForPctTest(n6), "type,undo_id,p0,p1,rubber");
}

TEST(GuiPctXml, ReadingKeepsMissingValuesAndDropsUnknownComponents) {
    CCmps cmps(nullptr);
    CCmp* r = cmps.AddCmp("R_R");
    CElement element;
    element.SetCmp(r);
    element.m_pos = {3, 4};
    element.m_dir = 1;
    element.m_textDir = 3;
    element.m_undoId = 17;
    CXMLNode node("Pct");
    element.SerializePct(&node, &cmps, false);
    // Turns the node just written into a source, so that the second element is filled by the same
    // SerializePct that stored the first.
    node.write = false;
    CElement back;
    back.m_undoId = 5;
    ASSERT_TRUE(back.SerializePct(&node, &cmps, false));
    EXPECT_EQ(back.m_undoId, 5); // not written without the undo flag: kept
    EXPECT_EQ(back.m_cmp, r);
    EXPECT_EQ(back.m_type, r->type);
    EXPECT_EQ(back.m_pos, (TPoint{3, 4}));
    EXPECT_EQ(back.m_dir, 1);
    EXPECT_EQ(back.m_textDir, 3);
    EXPECT_EQ(back.m_textPos[0], element.m_textPos[0]);
    EXPECT_FALSE(back.m_disabled);

    // The list holds no component with id 999. SerializePct then returns false, which tells the
    // caller not to keep the object.
    CXMLNode unknown("Pct");
    unknown.write = false;
    unknown.CreateAttribute("id", "999");
    CElement dropped;
    EXPECT_FALSE(dropped.SerializePct(&unknown, &cmps, false));
    CLabelDot dropped_label;
    EXPECT_FALSE(dropped_label.SerializePct(&unknown, &cmps, false));

    // The node has p1 but neither p0 nor rubber. The missing p0 leaves the first end at (1, 1),
    // while the missing rubber resets the 1 set below to 0, because 0 is the value that is never
    // written.
    CXMLNode wire_node("Pct");
    wire_node.write = false;
    wire_node.CreateAttribute("p1", "9,9");
    wire_node.CreateAttribute("mir", "5");
    wire_node.CreateAttribute("disabled", "true");
    CWire wire({1, 1}, {2, 1});
    wire.m_rubber = 1;
    ASSERT_TRUE(wire.SerializePct(&wire_node, &cmps, false));
    EXPECT_EQ(wire.m_pos, (TPoint{1, 1}));
    EXPECT_EQ(wire.m_pos1, (TPoint{9, 9}));
    EXPECT_EQ(wire.m_rubber, 0);
    EXPECT_TRUE(wire.m_disabled);

    CXMLNode label_node("Pct");
    label_node.write = false;
    label_node.CreateAttribute("id", std::to_string(cmps.AddLabel("N2")));
    label_node.CreateAttribute("mir", "5");
    label_node.CreateAttribute("undo_id", "8");
    CLabelDot label;
    ASSERT_TRUE(label.SerializePct(&label_node, &cmps, false));
    EXPECT_TRUE(label.m_mir);     // any non-zero integer
    EXPECT_EQ(label.m_undoId, 8); // always read
}

// A stored direction is a quarter turn: any number is read as its value modulo 4, so that
// the turns and pin directions summed from it stay small (2147483647 + 1 overflowed).
TEST(GuiPctXml, StoredDirectionsAreReadAsQuarterTurns) {
    CCmps cmps(nullptr);
    CCmp* r = cmps.AddCmp("R_R");
    // 2147483647 is 4 * 536870911 + 3 and gives 3. The negative rows matter because the C++
    // remainder of -1 by 4 is -1, whereas the direction has to come out as 3.
    const struct {
        const char* stored;
        std::int32_t dir;
    } rows[] = {{"2147483647", 3}, {"-2147483648", 0}, {"-1", 3}, {"5", 1}, {"2", 2}};
    for (const auto& row : rows) {
        CXMLNode node("Pct");
        node.write = false;
        node.CreateAttribute("id", std::to_string(r->id));
        node.CreateAttribute("p", "10,10");
        node.CreateAttribute("dir", row.stored);
        node.CreateAttribute("textdir", row.stored);
        CElement element;
        ASSERT_TRUE(element.SerializePct(&node, &cmps, false)) << row.stored;
        EXPECT_EQ(element.m_dir, row.dir) << row.stored;
        EXPECT_EQ(element.m_textDir, row.dir) << row.stored;
        // Pin 1 points along the turned x axis, pin 0 against it.
        EXPECT_EQ(element.GetPctPinDir(1), row.dir) << row.stored;
        // Adding 2 and reducing modulo 4 is the opposite direction: for a stored 5 the element has
        // direction 1, and pin 0 points to 3.
        EXPECT_EQ(element.GetPctPinDir(0), (row.dir + 2) % 4) << row.stored;
        element.Rotate(1);
        EXPECT_EQ(element.m_dir, (row.dir + 1) % 4) << row.stored;

        // The ground and the label below are filled from the same node, as each kind has to reduce
        // the stored direction in the same way.
        CGround ground;
        node.CreateAttribute("p", "3,3");
        ASSERT_TRUE(ground.SerializePct(&node, &cmps, false));
        EXPECT_EQ(ground.m_dir, row.dir) << row.stored;
        CLabelDot label;
        node.CreateAttribute("id", std::to_string(cmps.AddLabel("N" + std::string(row.stored))));
        ASSERT_TRUE(label.SerializePct(&node, &cmps, false));
        EXPECT_EQ(label.m_dir, row.dir) << row.stored;
    }
}

TEST(GuiPct, ColoursByStateAndStyleFromThePreferences) {
    CDot dot({0, 0});
    EXPECT_EQ(dot.m_wireColor, Preferences.CirWireColor);
    EXPECT_EQ(dot.m_textSize, 100);
    // The states are switched on one after another and never off, so each expectation also shows
    // which one wins: cursor over selected, selected over disabled, disabled over the colour
    // passed in. With false as the second argument the background colour is returned, whatever the
    // state.
    EXPECT_EQ(dot.GetColor(0x123456, true), 0x123456);
    EXPECT_EQ(dot.GetColor(0x123456, false), Preferences.CirBckColor);
    dot.m_disabled = true;
    EXPECT_EQ(dot.GetColor(0x123456, true), Preferences.CirDisabledColor);
    dot.m_selected = true;
    EXPECT_EQ(dot.GetColor(0x123456, true), Preferences.CirSelColor);
    dot.m_cursor = true;
    EXPECT_EQ(dot.GetColor(0x123456, true), Preferences.CirBckColor ^ Preferences.CirCursColor);
    EXPECT_EQ(dot.GetColor(0x123456, false), Preferences.CirBckColor);
}

TEST(GuiPct, RotateMirrorMoveAndRectangles) {
    CCmps cmps(nullptr);
    CElement e;
    e.SetCmp(cmps.AddCmp("R_R"));
    e.m_pos = {3, 2};
    // Four quarter turns must restore the position as well as the direction; a rounding slip in
    // the centre would make the symbol wander.
    for (int i = 0; i < 4; ++i)
        e.Rotate(1);
    EXPECT_EQ(e.m_pos, (TPoint{3, 2}));
    EXPECT_EQ(e.m_dir, 0);
    e.Rotate(1);
    EXPECT_EQ(e.m_dir, 1);
    EXPECT_EQ(e.m_pos, (TPoint{4, 1})); // turned about the body centre (4, 2)

    // Mirroring twice in the same mode has to undo itself completely, in position, direction and
    // mirror flag, for mode 1 and for mode 0.
    const TPoint pos = e.m_pos;
    e.m_mir = false;
    e.Mirror(1);
    EXPECT_TRUE(e.m_mir);
    e.Mirror(1);
    EXPECT_EQ(e.m_pos, pos);
    EXPECT_EQ(e.m_dir, 1);
    EXPECT_FALSE(e.m_mir);
    e.Mirror(0);
    e.Mirror(0);
    EXPECT_EQ(e.m_pos, pos);
    EXPECT_EQ(e.m_dir, 1);

    // When a rectangle is passed, it is the rectangle that turns, and the dot is still at (1, 1)
    // after both calls. The half turn leaves the rectangle as it is; the quarter turn takes 0..4
    // by 0..2 to -2..0 by 0..4.
    TRect r{0, 0, 4, 2};
    CDot dot({1, 1});
    dot.RotateRect(2, {0, 0}, &r);
    EXPECT_EQ(r, (TRect{0, 0, 4, 2}));
    dot.RotateRect(1, {0, 0}, &r);
    EXPECT_EQ(r, (TRect{-2, 0, 0, 4}));
    EXPECT_EQ(dot.m_pos, (TPoint{1, 1}));

    CWire wire({0, 0}, {3, 0});
    // Without a rectangle the wire's own ends turn about the given point, so (3, 0) goes to (0,
    // 3).
    wire.RotateRect(1, {0, 0}, nullptr);
    EXPECT_EQ(wire.m_pos, (TPoint{0, 0}));
    EXPECT_EQ(wire.m_pos1, (TPoint{0, 3}));
    wire.RotateRect(2, {0, 0}, nullptr);
    EXPECT_EQ(wire.m_pos, (TPoint{0, -3})); // normalised after the turn
    EXPECT_EQ(wire.m_pos1, (TPoint{0, 0}));
    wire.MoveSelection({2, 5});
    EXPECT_EQ(wire.m_pos, (TPoint{2, 2}));
    EXPECT_EQ(wire.m_pos1, (TPoint{2, 5}));
    wire.MirrorRect(0, {0, 0, 2, 2}); // about y = 1: 2 - y
    // y = 2 becomes 0 and y = 5 becomes -3, so the ends trade places again to keep the smaller one
    // first.
    EXPECT_EQ(wire.m_pos, (TPoint{2, -3}));
    EXPECT_EQ(wire.m_pos1, (TPoint{2, 0}));

    CLabelDot label(&cmps, cmps.AddLabel("N1"), {1, 0});
    label.m_dir = 2;
    label.RotateRect(1, {0, 0}, nullptr);
    EXPECT_EQ(label.m_pos, (TPoint{0, 1}));
    EXPECT_EQ(label.m_dir, 2); // labels keep their direction
}

TEST(GuiPct, MovedLabelRectangleBecomesTheOffsetInTheOwnFrame) {
    CVC vc;
    vc.UpdateVC({0, 0, 640, 480}); // grid (0, 0) at (320, 240)
    CDot dot({1, 0});
    dot.m_dir = 1;
    dot.m_mir = true;
    // Centre (352 + 10, 240 + 20) is picture (42, 20): 10 and 20 from the object, turned back
    // by 3 quarters (20, -10), mirrored (20, 10).
    dot.SetPctTextRect(&vc, 1, {352, 250, 372, 270});
    EXPECT_EQ(dot.m_textPos[1], (TPoint{20, 10}));
    // Dir is the way back: it mirrors (20, 10) to (20, -10) and then turns it once to (10, 20),
    // the offset seen on screen.
    EXPECT_EQ(Dir(dot.m_textPos[1], 1, true), (TPoint{10, 20}));
}

TEST(GuiElement, ResistorPinsStubsAndBodyFollowTurnsAndMirror) {
    CCmps cmps(nullptr);
    CElement e;
    e.SetCmp(cmps.AddCmp("R_R"));
    e.m_pos = {10, 10};
    ASSERT_EQ(e.GetPctPinCount(), 2);
    // Pin 0 is the right end, pointing left into the symbol.
    EXPECT_EQ(e.GetPctPinPoint(0), (TPoint{12, 10}));
    EXPECT_EQ(e.GetPctPinPoint(1), (TPoint{10, 10}));
    EXPECT_EQ(e.GetPctPinDir(0), 2);
    EXPECT_EQ(e.GetPctPinDir(1), 0);
    // The pins are two grid steps apart and the body is the single point between them. Only the
    // pins take wires, so IsLine refuses the body point.
    EXPECT_EQ(e.GetBody(), (TRect{11, 10, 11, 10}));
    EXPECT_EQ(e.GetBodyCenter(true), (TPoint{22, 20}));
    EXPECT_TRUE(e.IsLine({12, 10}));
    EXPECT_FALSE(e.IsLine({11, 10}));
    // Runs through all eight placements, four turns with and without mirror, since pins, body and
    // stub are turned separately and must still fit together.
    for (int dir = 0; dir < 4; ++dir)
        for (bool mir : {false, true}) {
            e.m_dir = dir;
            e.m_mir = mir;
            for (int i = 0; i < 2; ++i) {
                // The stub runs from the pin towards the body: one step in its direction lies
                // on the body.
                const TPoint pin = e.GetPctPinPoint(i);
                const TPoint step = Dir({1, 0}, e.GetPctPinDir(i), false);
                EXPECT_TRUE(e.IsBody({pin.x + step.x, pin.y + step.y})) << dir << mir << i;
                // Twenty units inwards is on the stub and ten outwards is not. Unturned, pin 0 at
                // (12, 10) is (384, 320) and points left, which gives (364, 320) as the hit and
                // (394, 320) as the miss.
                const TPoint on_stub{32 * pin.x + 20 * step.x, 32 * pin.y + 20 * step.y};
                EXPECT_TRUE(e.IsLinePct(pin, on_stub)) << dir << mir << i;
                const TPoint outside{32 * pin.x - 10 * step.x, 32 * pin.y - 10 * step.y};
                EXPECT_FALSE(e.IsLinePct(pin, outside)) << dir << mir << i;
            }
        }
}

TEST(GuiElement, TransistorMirrorExchangesItsVerticalPinDirections) {
    CElement e;
    // Makes a symbol from a type name alone, with no component list. At the origin and unturned, a
    // mirrored pin is simply the same x with y negated, which the checks below rely on.
    ASSERT_TRUE(e.SetCursElement("T_TNPN", {0, 0}, 0, 0));
    for (int i = 0; i < e.GetPctPinCount(); ++i) {
        const int plain = e.GetPctPinDir(i);
        e.m_mir = true;
        const int mirrored = e.GetPctPinDir(i);
        e.m_mir = false;
        if (plain == 1 || plain == 3)
            EXPECT_EQ(mirrored, 4 - plain);
        else
            EXPECT_EQ(mirrored, plain);
        // Both frames agree with Dir: the pin point moves as its direction does.
        e.m_mir = true;
        const TPoint p = e.GetPctPinPoint(i);
        e.m_mir = false;
        const TPoint q = e.GetPctPinPoint(i);
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, -q.y);
    }
}

TEST(GuiElement, PlusOnACapacitorExchangesItsEnds) {
    CCmps cmps(nullptr);
    CElement e;
    e.SetCmp(cmps.AddCmp("C_C"));
    e.m_pos = {0, 0};
    ASSERT_EQ(e.m_type->orientation_rule, 1);
    EXPECT_FALSE(e.PlusMinusView(0)); // one view
    const TPoint pin0 = e.GetPctPinPoint(0), pin1 = e.GetPctPinPoint(1);
    // This type has a single view, so there is no other view to step to and the call exchanges the
    // ends at once. A second call restores them, and a step of 0 changes nothing.
    e.PlusMinus(1);
    EXPECT_EQ(e.GetPctPinPoint(0), pin1);
    EXPECT_EQ(e.GetPctPinPoint(1), pin0);
    e.PlusMinus(1);
    EXPECT_EQ(e.GetPctPinPoint(0), pin0);
    EXPECT_EQ(e.GetPctPinPoint(1), pin1);
    e.PlusMinus(0);
    EXPECT_EQ(e.GetPctPinPoint(0), pin0);
    // Vertical: exchanged top to bottom.
    e.m_dir = 1;
    const TPoint v0 = e.GetPctPinPoint(0), v1 = e.GetPctPinPoint(1);
    e.PlusMinus(-1);
    EXPECT_EQ(e.GetPctPinPoint(0), v1);
    EXPECT_EQ(e.GetPctPinPoint(1), v0);
}

TEST(GuiElement, PlusOnATransistorFlipsItAcrossItsAxis) {
    CElement e;
    ASSERT_TRUE(e.SetCursElement("T_TNPN", {0, 0}, 0, 0));
    ASSERT_EQ(e.m_type->orientation_rule, -1);
    const int views = e.GetViewCount();
    ASSERT_GE(views, 1);
    const TRect body = e.GetBody();
    const TPoint twice_centre = e.GetBodyCenter(true);
    std::vector<TPoint> pins;
    for (int i = 0; i < e.GetPctPinCount(); ++i)
        pins.push_back(e.GetPctPinPoint(i));
    // Steps once through all the views: the symbol flips when the view number wraps round, so it
    // takes exactly as many calls as there are views.
    for (int i = 0; i < views; ++i)
        e.PlusMinus(1);
    EXPECT_TRUE(e.m_mir);
    EXPECT_EQ(e.m_dir, 0);
    // Reflected top to bottom about the body's centre: the body stays, the pins swap sides.
    EXPECT_EQ(e.GetBody(), body);
    // The centre is doubled, so a reflected y is the doubled centre minus the old y, with no
    // halves to round.
    for (int i = 0; i < e.GetPctPinCount(); ++i)
        EXPECT_EQ(e.GetPctPinPoint(i), (TPoint{pins[i].x, twice_centre.y - pins[i].y})) << i;
}

TEST(GuiElement, CarriedSymbolViewsWrapBothWaysAndFlip) {
    CElement e;
    ASSERT_TRUE(e.SetCursElement("R_VCR", {0, 0}, 0, 0));
    ASSERT_EQ(e.GetViewCount(), 2);
    EXPECT_TRUE(e.PlusMinusView(0));
    EXPECT_EQ(e.m_textPos[0], (TPoint{32, -20}));
    EXPECT_EQ(e.m_textPos[1], (TPoint{32, 48}));
    e.PlusMinus(1);
    EXPECT_EQ(e.m_view, 1);
    EXPECT_FALSE(e.m_mir);
    // From the last view the step wraps to view 0 and flips the symbol on the way. The step of -1
    // further down wraps back to view 1 and undoes the flip.
    e.PlusMinus(1);
    EXPECT_EQ(e.m_view, 0);
    EXPECT_EQ(e.m_dir, 2); // mode 1 on a horizontal symbol: left to right
    EXPECT_TRUE(e.m_mir);
    e.PlusMinus(-1);
    EXPECT_EQ(e.m_view, 1);
    EXPECT_EQ(e.m_dir, 0);
    EXPECT_FALSE(e.m_mir);
    EXPECT_FALSE(e.SetCursElement("NO_SUCH", {0, 0}, 0, 0));
}

TEST(GuiElement, PlusOnA45DegreeResistorExchangesItsEndsInPlace) {
    // Each step of the orientation table keeps the symbol's square and exchanges its pins;
    // from every start two presses come back.
    const bool mirrors[] = {false, true};
    for (int dir = 0; dir < 4; ++dir)
        for (bool mir : mirrors) {
            CElement e;
            ASSERT_TRUE(e.SetCursElement("_R_R45", {5, 5}, dir, 0));
            ASSERT_EQ(e.m_type->orientation_rule, 2);
            e.m_mir = mir;
            const TPoint p0 = e.GetPctPinPoint(0), p1 = e.GetPctPinPoint(1);
            const TPoint centre = e.GetBodyCenter(true);
            e.PlusMinus(1);
            EXPECT_NE(e.m_mir, mir);
            // The turn goes forward when unmirrored and back when mirrored, and each press toggles
            // the mirror, so a second press cancels the first: direction 2 goes to 3, then (3 + 3)
            // % 4 is 2 again.
            EXPECT_EQ(e.m_dir, (dir + (mir ? 3 : 1)) % 4);
            EXPECT_EQ(e.GetPctPinPoint(0), p1) << dir << mir;
            EXPECT_EQ(e.GetPctPinPoint(1), p0) << dir << mir;
            EXPECT_EQ(e.GetBodyCenter(true), centre);
            e.PlusMinus(1);
            EXPECT_EQ(e.m_pos, (TPoint{5, 5}));
            EXPECT_EQ(e.m_dir, dir);
            EXPECT_EQ(e.m_mir, mir);
        }
}

// Paints one object at a time into an off-screen image that starts black, at a chosen number of
// pixels per grid unit. A test can then look at the pixels and at the text rectangles that drawing
// leaves in the object.
struct DrawnLabelsForPctTest {
    QImage image{400, 300, QImage::Format_RGB32};
    CVC vc;
    explicit DrawnLabelsForPctTest(int scale) {
        image.fill(Qt::black);
        vc.m_size = scale;
        vc.UpdateVC({0, 0, 400, 300});
    }
    // The document may be null, which draws in display mode 0. The canvas lives for this one call,
    // so it is gone before a test looks at the image.
    void Draw(CPct& pct, CGuiDoc* doc) {
        kx9::CCanvas canvas(image);
        pct.DrawPct(doc, &canvas, &vc, true);
    }
};

// Zero width stands for a text that was not drawn; the height is not looked at.
bool EmptyRectForPctTest(const TRect& r) {
    return r.left == r.right;
}

TEST(GuiPictureLabels, ShownByTheDisplayModeAndHiddenAtSmallScales) {
    CGuiDoc doc;
    CCmps* cmps = doc.m_doc->cmps.get();
    CLabelDot label(cmps, cmps->AddLabel("N1"), {0, 0});
    CElement element;
    element.SetCmp(cmps->AddCmp("R_R"));
    element.m_pos = {1, 1};
    for (CPct* pct : {static_cast<CPct*>(&label), static_cast<CPct*>(&element)}) {
        DrawnLabelsForPctTest big(32);
        // Mode 2 draws the name and the value, mode 1 only the name, and mode 3 leaves out the
        // name. The same object is drawn again each time, so an empty rectangle after a filled one
        // also shows that drawing clears what the previous pass left.
        doc.m_displayMode = 2;
        big.Draw(*pct, &doc);
        EXPECT_FALSE(EmptyRectForPctTest(pct->m_textRect[0]));
        // A plain net label has no value text; the resistor shows its resistance.
        EXPECT_EQ(EmptyRectForPctTest(pct->m_textRect[1]), pct == &label);
        doc.m_displayMode = 1;
        big.Draw(*pct, &doc);
        EXPECT_FALSE(EmptyRectForPctTest(pct->m_textRect[0]));
        EXPECT_TRUE(EmptyRectForPctTest(pct->m_textRect[1]));
        doc.m_displayMode = 3;
        big.Draw(*pct, &doc);
        EXPECT_TRUE(EmptyRectForPctTest(pct->m_textRect[0]));
        big.Draw(*pct, nullptr); // no document: mode 0
        EXPECT_TRUE(EmptyRectForPctTest(pct->m_textRect[1]));
        // At 6 and 7 pixels per grid unit only the symbol is drawn.
        doc.m_displayMode = 2;
        DrawnLabelsForPctTest small(7);
        small.Draw(*pct, &doc);
        EXPECT_TRUE(EmptyRectForPctTest(pct->m_textRect[0]));
        EXPECT_TRUE(EmptyRectForPctTest(pct->m_textRect[1]));
        EXPECT_NE(small.image, QImage(small.image.size(), QImage::Format_RGB32));
    }
    // Element labels show from 8 pixels on, label texts only above 7.
    DrawnLabelsForPctTest eight(8);
    eight.Draw(element, &doc);
    EXPECT_FALSE(EmptyRectForPctTest(element.m_textRect[0]));
    eight.Draw(label, &doc);
    EXPECT_FALSE(EmptyRectForPctTest(label.m_textRect[0]));
    // The size rectangle takes in the drawn labels.
    const TRect body = element.GetBody();
    // With a view passed in, the rectangle can grow by the drawn texts, so it is checked only to
    // contain the body's left, right and top. The calls with nullptr on wires and grounds above
    // give bare grid rectangles.
    const TRect size = element.GetPctSizeRect(&eight.vc);
    EXPECT_LE(size.top, body.top);
    EXPECT_TRUE(size.left <= body.left && size.right >= body.right);
}

TEST(GuiPictureLabels, OutsideTheViewNothingIsDrawnAndTheRectanglesClear) {
    CGuiDoc doc;
    CCmps* cmps = doc.m_doc->cmps.get();
    CElement element;
    element.SetCmp(cmps->AddCmp("R_R"));
    // Filled beforehand, so that an empty rectangle afterwards proves that it was cleared although
    // nothing was painted. At 32 pixels per unit, (100, 100) lies 3200 pixels out, far beyond the
    // 400 by 300 image.
    element.m_textRect[0] = {1, 2, 3, 4};
    element.m_pos = {100, 100};
    DrawnLabelsForPctTest view(32);
    view.Draw(element, &doc);
    EXPECT_TRUE(EmptyRectForPctTest(element.m_textRect[0]));
    QImage black(view.image.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(view.image, black);
}

TEST(GuiElement, PinNamesOfSubcircuitAndCustomBlocks) {
    CCmps cmps(nullptr);
    CElement pot;
    CCmp* p = cmps.AddCmp("R_Pot");
    ASSERT_NE(p, nullptr);
    pot.SetCmp(p);
    EXPECT_TRUE(pot.GetPinNames().empty()); // not a subcircuit
    // The names depend on the component's model, which is read at the call: the element set up
    // before this change now reports all three pins.
    p->model = MODEL_SUBCIR;
    std::vector<CElement::SPinName> names = pot.GetPinNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2].text, "(3)"); // an empty name: its number, centred
    // -3 goes with centred text; in the custom block below, -2 goes with text that starts at its
    // point and -4 with text that ends there.
    EXPECT_EQ(names[2].align, -3);
    EXPECT_EQ(names[2].dir, 0);
    EXPECT_EQ(names[2].percent, 75);
    EXPECT_EQ(names[2].pin, pot.GetPctPinPoint(2));
    pot.m_cursor = true;
    EXPECT_TRUE(pot.GetPinNames().empty()); // a carried picture shows none

    CCmp* f = cmps.AddCmp("F_CUSTOM");
    ASSERT_NE(f, nullptr);
    if (!f->custom) f->CreateCustom();
    ASSERT_NE(f->custom, nullptr);
    // Only the bare names may come out: the space before b and the "=1" after it are dropped,
    // leaving "a" and "b".
    f->custom->in_names = "a, b=1";
    f->custom->out_names = "y";
    f->UpdateCustom();
    CElement block;
    block.SetCmp(f);
    names = block.GetPinNames();
    ASSERT_GE(block.GetPctPinCount(), 3);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].text, "a");
    EXPECT_EQ(names[1].text, "b");
    EXPECT_EQ(names[2].text, "y");
    // Inside the body, 30 units in from the pin: a left pin (direction 0) starts its text there.
    EXPECT_EQ(block.GetPctPinDir(0), 0);
    EXPECT_EQ(names[0].offset, (TPoint{30, 0}));
    EXPECT_EQ(names[0].align, -2);
    // Pin i takes entry i: the block still has three inputs, so y names the third of them.
    EXPECT_EQ(block.GetPctPinDir(2), 0);
    EXPECT_EQ(names[2].pin, block.GetPctPinPoint(2));
    // An output on the right (direction 2) ends its name 30 units in.
    f->custom->in_names = "a,b,c";
    // GetPinNames reads the name strings anew, so the third input name shows up without another
    // UpdateCustom, and y moves on to pin 3, the output.
    names = block.GetPinNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(block.GetPctPinDir(3), 2);
    EXPECT_EQ(names[3].text, "y");
    EXPECT_EQ(names[3].offset, (TPoint{-30, 0}));
    EXPECT_EQ(names[3].align, -4);
    // With a bottom pin the last pin has no name.
    f->custom->bottom = 1;
    // With bottom set, the four names of the last call drop to three.
    EXPECT_EQ(block.GetPinNames().size(), 3u);
    // This still looks at the list fetched before bottom was set: a custom block shows its names
    // at 100 percent, against 75 for the subcircuit pin.
    EXPECT_EQ(names[0].percent, 100);
}

} // namespace
} // namespace pct_test
