#include "gui/schematic/Sheet.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/LabelDot.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheets.h"
#include "gui/schematic/Wire.h"
#include "platform/gui/DrawSurface.h"
#include "support/gui/PrintTypes.h"
#include "support/gui/SheetBox.h"
#include "support/gui/StatusCirWin.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sheet_test {
namespace {

// Declared ahead because the window keeps a pointer to the box, while DrawCir, which calls into
// it, can only be defined once SheetBox is complete.
class SheetBox;

// The status line and the pointer as the schematic window would show them.
struct CirWinForSheetTest : kx9test::StatusCirWin {
    CirWinForSheetTest() : StatusCirWin(true) {}
    // Stays at -1 until the sheet asks for its first pointer shape.
    int pointer = -1;
    int draws = 0;
    // Not owned. The fixture sets it once the box exists, and DrawCir skips the repaint while it
    // is null.
    SheetBox* box = nullptr;
    void DrawCir() override;
    void SetMouseCursor(int id) override { pointer = id; }
};

// The sheet's paint box with the mouse passed on as the schematic window does.
class SheetBox : public kx9test::SheetBoxBase {
public:
    // Qt delivers a move without a pressed button only to a widget that has mouse tracking on. The
    // hover tests send such moves, and so does the fixture's Move even in the middle of a drag.
    explicit SheetBox(CSheet* sheet) : SheetBoxBase(sheet) { setMouseTracking(true); }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        Handle(e, [&](kx9::CCanvas* canvas) {
            if (e->button() == Qt::LeftButton) m_sheet->OnLButtonDown(canvas, At(e));
            if (e->button() == Qt::RightButton) m_sheet->OnRButtonDown(canvas, At(e));
            // A press never asks for a repaint through the return value, unlike the other
            // handlers, which return the sheet's own answer.
            return false;
        });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        Handle(e, [&](kx9::CCanvas* canvas) { return m_sheet->OnMouseMove(canvas, At(e)); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Only the left button's release reaches the sheet; a right press is complete by itself.
        if (e->button() != Qt::LeftButton) return;
        Handle(e, [&](kx9::CCanvas* canvas) {
            // Ctrl at the release is passed as an argument of its own, since this is what decides
            // between moving and copying a dragged selection.
            return m_sheet->OnLButtonUp(canvas, At(e), e->modifiers() & Qt::ControlModifier);
        });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        Handle(e, [&](kx9::CCanvas* canvas) { return m_sheet->OnDblClick(canvas, At(e)); });
    }

private:
    // Rounds Qt's fractional position to whole pixels relative to the widget, which is the form
    // the sheet's handlers take.
    static TPoint At(QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        return {p.x(), p.y()};
    }
    // The modifier keys first, then the event with a canvas; a repaint when it asks for one.
    void Handle(QMouseEvent* e, const std::function<bool(kx9::CCanvas*)>& f) {
        With([&](kx9::CCanvas* canvas) {
            // A release leaves the sheet's key state as the previous event set it. A drag that
            // began with Shift therefore keeps its rubber bands even when the key is already up at
            // the release.
            if (e->type() != QEvent::MouseButtonRelease)
                m_sheet->SetCtrlKey(canvas, At(e), e->modifiers() & Qt::ControlModifier,
                                    e->modifiers() & Qt::ShiftModifier);
            return f(canvas);
        });
    }
};

void CirWinForSheetTest::DrawCir() {
    ++draws;
    if (box) box->RequestRepaint();
}

// Maps a grid point to widget pixels at 32 pixels per grid unit and adds a pixel offset: (6, 2)
// with an offset of 3 and 3 gives (195, 67). The mapping does not follow the view, so after a
// scroll the same grid point lands elsewhere on the schematic.
QPoint Px(TPoint g, int dx = 0, int dy = 0) {
    return {32 * g.x + dx, 32 * g.y + dy};
}

// A document with one sheet shown in a paint box, driven by the mouse.
struct SheetFixture {
    // The order of these members matters: the sheet pointer is taken from the document, and the
    // box is built on the sheet. Destruction runs the other way, so the box goes before the
    // document whose sheet it shows.
    CirWinForSheetTest win;
    CGuiDoc doc;
    CSheet* sheet;
    SheetBox box;

    SheetFixture() : sheet(doc.GetSheet(0)), box(sheet) {
        // The two links close the loop from the sheet to the window and back to the box. They are
        // made in the body because the box has to exist before the window can point at it.
        doc.m_cirWin = &win;
        win.box = &box;
    }
    // Undoes both borrowed pointers before the members go. The box is destroyed ahead of the
    // document, so a document still linked to the window could otherwise reach a dead box while it
    // closes.
    ~SheetFixture() {
        Running(false);
        doc.m_cirWin = nullptr;
    }

    // A transient worker that computes; it is never touched through the pointer.
    void Running(bool on) {
        // Only the address of this integer is used, as a non-null value that marks a worker as
        // present. It is static so that the address stays valid for as long as a document may hold
        // it.
        static int worker = 0;
        doc.m_tranThread = on ? reinterpret_cast<CTranThread*>(&worker) : nullptr;
        doc.m_tranRunning = on;
    }

    void Press(TPoint g, Qt::KeyboardModifiers m = {}, int dx = 0, int dy = 0) {
        QTest::mousePress(&box, Qt::LeftButton, m, Px(g, dx, dy));
    }
    // Builds the event by hand because QTest's mouse move takes no modifier keys. It is sent
    // directly, so the sheet has handled it when the call returns and a test can check the status
    // on the next line.
    void Move(TPoint g, Qt::KeyboardModifiers m = {}) {
        QMouseEvent e(QEvent::MouseMove, Px(g), box.mapToGlobal(Px(g)), Qt::NoButton, Qt::NoButton,
                      m);
        QApplication::sendEvent(&box, &e);
    }
    void Release(TPoint g, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(&box, Qt::LeftButton, m, Px(g));
    }
    // Presses, visits each point of the path and releases at its last one, or at the start if the
    // path is empty. The keys at the press hold for all moves, while the release has its own, so a
    // test can let go of Ctrl or Shift in between.
    void Drag(TPoint from, std::vector<TPoint> path, Qt::KeyboardModifiers atPress = {},
              Qt::KeyboardModifiers atRelease = {}) {
        Press(from, atPress);
        for (TPoint p : path)
            Move(p, atPress);
        Release(path.empty() ? from : path.back(), atRelease);
    }
    // Switches the wire tool on for one drag and back to selecting afterwards, so that later
    // presses select or drag again. The path matters as well as its end: the points passed on the
    // way decide where a corner falls.
    void Wire(TPoint a, std::vector<TPoint> path) {
        box.With([&](kx9::CCanvas* c) { sheet->SetSheetCursMode(true, c, {0, 0}, 1); });
        Drag(a, std::move(path));
        box.With([&](kx9::CCanvas* c) { sheet->SetSheetCursMode(true, c, {0, 0}, 0); });
    }
    // Carries a component of the type to grid point g (its body centre) and places it.
    CCmp* PlaceAt(const char* code, TPoint g) {
        sheet->Curs()->SetElem(code);
        Press(g);
        Release(g);
        QTest::mouseDClick(&box, Qt::LeftButton, {}, Px(g));
        return doc.m_doc->cmps->GetCmp(doc.m_doc->cmps->GetNewCmpId() - 1);
    }
    void UnselectAll() {
        box.With([&](kx9::CCanvas* c) { sheet->UnselectAll(c); });
    }
    // A wire from (2, 2) to (6, 2) and a resistor R1 with its origin at (3, 6), unselected.
    void WireAndResistor() {
        // The resistor's body centre is one unit right of its origin, so carrying it to (4, 6)
        // puts the origin at (3, 6). Unselecting after each step keeps the second picture from
        // joining a selection left by the first.
        Wire({2, 2}, {{6, 2}});
        UnselectAll();
        PlaceAt("R_R", {4, 6});
        UnselectAll();
    }

    // The saved pictures, one text each: "wire x,y x,y", "cmp NAME x,y", "dot x,y".
    std::vector<std::string> Saved() {
        CXMLNode node("Sheet");
        sheet->SerializeSheet(&node);
        std::vector<std::string> out;
        CXMLNode* pcts = node.GetNode("Pcts", 0);
        // A sheet written without a picture list gives an empty result instead of a failure here.
        for (int i = 0; pcts && i < pcts->ChildCount(); ++i) {
            CXMLNode* p = pcts->GetNode(i);
            const std::string type = p->GetAttribute("type", "");
            if (type == "wire") {
                out.push_back("wire " + p->GetAttribute("p0", "") + " " +
                              p->GetAttribute("p1", ""));
            } else if (type == "cmp") {
                // The picture holds only its component's id, so the name comes from the document.
                // A question mark stands for an id with no component, which makes such a loss
                // visible in the comparison.
                CCmp* c = doc.m_doc->cmps->GetCmp(p->GetAttributeInt("id", 0));
                out.push_back("cmp " + (c ? c->name : std::string("?")) + " " +
                              p->GetAttribute("p", ""));
            } else {
                // Dots and net labels have a single point, so both are covered here under their
                // own type name.
                out.push_back(type + " " + p->GetAttribute("p", ""));
            }
        }
        return out;
    }
};

using Texts = std::vector<std::string>;

TEST(SheetMouse, AWireDrawnAroundACornerIsTwoLegs) {
    SheetFixture f;
    f.box.With([&](kx9::CCanvas* c) { f.sheet->SetSheetCursMode(true, c, {0, 0}, 1); });
    f.Press({2, 2});
    EXPECT_EQ(f.win.status, "Draw wire");
    EXPECT_EQ(f.win.pointer, crDRAW);
    // Going right to (5, 2) before turning down fixes the corner there. The direct line from (2,
    // 2) to (5, 4) would leave open which leg comes first.
    f.Move({4, 2});
    f.Move({5, 2});
    f.Move({5, 4});
    // Direction 1 is down, the way the last leg runs; 0 is right, 2 left, 3 up and -1 none.
    EXPECT_EQ(f.sheet->Curs()->m_dir, 1);
    f.Release({5, 4});
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 5,2", "wire 5,2 5,4"}));
    EXPECT_EQ(f.win.status, "Click and move to draw wire");
    EXPECT_TRUE(f.doc.m_modified);
    // A second wire from the corner away: a press and release on one point adds nothing.
    f.Press({7, 7});
    f.Release({7, 7});
    EXPECT_EQ(f.Saved().size(), 2u);
}

TEST(SheetMouse, OneUndoTakesBackATwoLegWireWithItsDot) {
    SheetFixture f;
    f.box.With([&](kx9::CCanvas* c) { f.sheet->SetSheetCursMode(true, c, {0, 0}, 1); });
    f.Drag({1, 3}, {{7, 3}});
    // Around a corner onto the first wire's middle: two legs and a dot where they meet it.
    f.Drag({9, 6}, {{8, 6}, {4, 6}, {4, 3}});
    Texts saved = f.Saved();
    std::sort(saved.begin(), saved.end());
    // The first wire is cut at (4, 3) into two halves, the new wire adds a horizontal and a
    // vertical leg, and the dot marks where three ends meet. Wires are saved with the upper end
    // first, or the left one when level, so the leg drawn from (9, 6) to (4, 6) reads the other
    // way round.
    const Texts drawn{"dot 4,3", "wire 1,3 4,3", "wire 4,3 4,6", "wire 4,3 7,3", "wire 4,6 9,6"};
    ASSERT_EQ(saved, drawn);
    ASSERT_TRUE(f.doc.Undo(true, true));
    // A single undo has to remove both legs and the dot and also rejoin the two halves, so all of
    // these changes must sit in one record.
    EXPECT_EQ(f.Saved(), (Texts{"wire 1,3 7,3"}));
    ASSERT_TRUE(f.doc.Redo(true));
    saved = f.Saved();
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, drawn);
}

TEST(SheetMouse, CtrlDrawsOneDiagonalWire) {
    SheetFixture f;
    f.box.With([&](kx9::CCanvas* c) { f.sheet->SetSheetCursMode(true, c, {0, 0}, 1); });
    // With Ctrl held the wire runs straight between its ends, so a drag over three columns and two
    // rows gives one wire and no corner.
    f.Press({1, 1}, Qt::ControlModifier);
    EXPECT_EQ(f.win.status, "Draw diagonal wire");
    f.Move({4, 3}, Qt::ControlModifier);
    f.Release({4, 3}, Qt::ControlModifier);
    EXPECT_EQ(f.Saved(), (Texts{"wire 1,1 4,3"}));
}

TEST(SheetMouse, AResistorDroppedOnAWireCutsItAtItsPins) {
    SheetFixture f;
    f.Wire({1, 5}, {{9, 5}});
    f.UnselectAll();
    ASSERT_EQ(f.Saved(), (Texts{"wire 1,5 9,5"}));
    // The body centre lies one unit right of the symbol's origin: pins at (4, 5) and (6, 5).
    CCmp* r = f.PlaceAt("R_R", {5, 5});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "R1");
    f.UnselectAll();
    // The stretch between the pins, from (4, 5) to (6, 5), is removed. Left in place it would
    // short the resistor.
    EXPECT_EQ(f.Saved(), (Texts{"cmp R1 4,5", "wire 1,5 4,5", "wire 6,5 9,5"}));
    // The cursor waits on the first pin, pointing away from the component.
    EXPECT_EQ(f.sheet->Curs()->m_pos, (TPoint{6, 5}));
    EXPECT_EQ(f.sheet->Curs()->m_dir, 0);
    // Placing takes the component off the cursor, so the next press selects again instead of
    // placing another one.
    EXPECT_FALSE(f.sheet->Curs()->m_elem);
}

TEST(SheetMouse, CrossingWiresJoinOnlyAtADot) {
    // Both runs share the same crossing at (4, 3), so the dot is the only difference between them.
    for (const bool dot : {false, true}) {
        SCOPED_TRACE(dot ? "with a dot" : "without a dot");
        SheetFixture f;
        f.Wire({1, 3}, {{7, 3}});
        f.Wire({4, 1}, {{4, 6}});
        if (dot) f.sheet->Pcts()->AddDot({4, 3});
        f.UnselectAll();
        // Compression cuts the wires at the dot. It has to come before the lookups below, because
        // cutting adds pictures and may shift the positions in the list.
        f.sheet->Pcts()->CompressLines();
        CPcts* pcts = f.sheet->Pcts();
        // The net of the horizontal wire's left part.
        const int left = pcts->GetLineGrid({2, 3}, PCT_WIRE, false);
        ASSERT_GE(left, 0);
        // Selecting one wire and then extending the selection over its net makes connectivity
        // visible: the upper part of the vertical wire ends up selected exactly when the two wires
        // are joined.
        pcts->Select(nullptr, nullptr, true, left);
        pcts->SelectPctNet();
        const int up = pcts->GetLineGrid({4, 2}, PCT_WIRE, false);
        ASSERT_GE(up, 0);
        EXPECT_EQ(pcts->GetAt(up)->m_selected, dot);
        Texts saved = f.Saved();
        std::sort(saved.begin(), saved.end());
        if (dot)
            EXPECT_EQ(saved, (Texts{"dot 4,3", "wire 1,3 4,3", "wire 4,1 4,3", "wire 4,3 4,6",
                                    "wire 4,3 7,3"}));
        else
            EXPECT_EQ(saved, (Texts{"wire 1,3 7,3", "wire 4,1 4,6"}));
    }
}

TEST(SheetMouse, WiresDrawnToAPinFromOppositeSidesJoinThePinInEveryOrder) {
    // R1's right pin at (6, 5); wires from 4 grid above and below down and up to it, and one
    // from it 4 grid to the right, with a net label at each far end.
    const std::vector<std::pair<TPoint, TPoint>> legs{
        {{6, 1}, {6, 5}}, {{6, 9}, {6, 5}}, {{6, 5}, {10, 5}}};
    // Has to start sorted, because next_permutation returns false on wrapping back to the sorted
    // order. Starting from 0, 1, 2 the loop covers all six orders.
    std::vector<int> order{0, 1, 2};
    do {
        SCOPED_TRACE(::testing::PrintToString(order));
        // A new fixture for each order, so that no wire or component name carries over and the
        // resistor is R1 every time.
        SheetFixture f;
        CCmp* r = f.PlaceAt("R_R", {5, 5});
        f.UnselectAll();
        for (const int i : order) {
            f.Wire(legs[std::size_t(i)].first, {legs[std::size_t(i)].second});
            f.UnselectAll();
        }
        CCmps& cmps = *f.doc.m_doc->cmps;
        std::vector<CCmp*> labels;
        for (const auto& [name, at] : {std::pair{"A", TPoint{6, 1}}, std::pair{"B", TPoint{6, 9}},
                                       std::pair{"C", TPoint{10, 5}}}) {
            // A label is a component of the document, and its dot is a picture that refers to it
            // by id. Both are needed before the check can tie the name to a wire.
            labels.push_back(cmps.GetCmp(cmps.AddLabel(name)));
            f.sheet->Pcts()->AddLabelDot(&cmps, labels.back()->id, at);
        }
        f.UnselectAll();
        // The check gives the pins their net numbers, so the comparison of nodes below means
        // something only after it.
        ASSERT_TRUE(f.doc.CirCheck(true));
        Texts saved = f.Saved();
        std::sort(saved.begin(), saved.end());
        // The resistor's right pin and three wire ends meet at (6, 5), and one dot marks them all,
        // whichever wire came last.
        EXPECT_EQ(saved, (Texts{"cmp R1 4,5", "dot 6,5", "label 10,5", "label 6,1", "label 6,9",
                                "wire 6,1 6,5", "wire 6,5 10,5", "wire 6,5 6,9"}));
        // Node 0 of the resistor is its right pin. Equal numbers on all three labels show that
        // each far end really reaches that pin, beyond the pictures looking right.
        for (const CCmp* l : labels)
            EXPECT_EQ(l->nodes[0], r->nodes[0]) << l->name;
        // Only R1's left pin, which nothing reaches, is reported (and, without a place, that
        // the circuit has no ground).
        Texts located;
        for (int i = 0; i < f.doc.GetMessagesCount(); ++i)
            if (const SMessage* m = f.doc.GetMessageW(i); m->located != 0)
                located.push_back(m->name + ": " + m->text);
        EXPECT_EQ(located, (Texts{"R1: Floating pin 2"}));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(SheetMouse, TheJunctionDotIsThereAsSoonAsTheWiresAre) {
    // Each case drawn with the wire tool, which stays on: no unselect and no check after the
    // last wire. R1's right pin is at (6, 5).
    struct SCase {
        const char* name;
        bool resistor;
        std::vector<std::pair<TPoint, TPoint>> wires;
        TPoint dot;
        Texts before;  // what Undo of the last wire leaves
        Texts deleted; // what deleting the last wire leaves
    };
    const std::vector<SCase> cases{
        {.name = "wires from above and below to a pin, one from it to the right",
         .resistor = true,
         .wires = {{{6, 1}, {6, 5}}, {{6, 9}, {6, 5}}, {{6, 5}, {10, 5}}},
         .dot = {6, 5},
         // The pin and the two wires still meet there.
         .before = {"cmp R1 4,5", "dot 6,5", "wire 6,1 6,5", "wire 6,5 6,9"},
         .deleted = {"cmp R1 4,5", "dot 6,5", "wire 6,1 6,5", "wire 6,5 6,9"}},
        {.name = "a wire ending on another's middle",
         .resistor = false,
         .wires = {{{1, 3}, {7, 3}}, {{4, 6}, {4, 3}}},
         .dot = {4, 3},
         .before = {"wire 1,3 7,3"},
         .deleted = {"wire 1,3 7,3"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SheetFixture f;
        if (c.resistor) {
            f.PlaceAt("R_R", {5, 5});
            f.UnselectAll();
        }
        // The node numbers before any wire is drawn, joined into one list. Comparing them later
        // shows that drawing a junction dot does not number the nets as a side effect.
        std::vector<std::int32_t> nodes;
        for (const auto& cmp : f.doc.m_doc->cmps->list)
            nodes.insert(nodes.end(), cmp->nodes.begin(), cmp->nodes.end());
        f.box.With([&](kx9::CCanvas* k) { f.sheet->SetSheetCursMode(true, k, {0, 0}, 1); });
        for (const auto& [from, to] : c.wires)
            f.Drag(from, {to});
        const std::string dot = "dot " + std::to_string(c.dot.x) + "," + std::to_string(c.dot.y);
        Texts saved = f.Saved();
        // Only the dot is searched for here, since the full set of pictures is compared after the
        // undo and after the deletion.
        EXPECT_NE(std::find(saved.begin(), saved.end(), dot), saved.end())
            << ::testing::PrintToString(saved);
        // The dots alone: no message and no net number.
        EXPECT_EQ(f.doc.GetMessagesCount(), 0);
        std::vector<std::int32_t> after;
        for (const auto& cmp : f.doc.m_doc->cmps->list)
            after.insert(after.end(), cmp->nodes.begin(), cmp->nodes.end());
        EXPECT_EQ(after, nodes);

        // One Undo takes back the last wire and its dot together, Redo brings both back.
        ASSERT_TRUE(f.doc.Undo(true, true));
        saved = f.Saved();
        std::sort(saved.begin(), saved.end());
        // In the first case the pin and the two vertical wires still meet after the undo, so the
        // dot stays. In the second only one wire is left, and its halves are one piece again.
        EXPECT_EQ(saved, c.before);
        ASSERT_TRUE(f.doc.Redo(true));
        saved = f.Saved();
        EXPECT_NE(std::find(saved.begin(), saved.end(), dot), saved.end())
            << ::testing::PrintToString(saved);

        // Deleting the last wire takes its dot with it.
        f.box.With([&](kx9::CCanvas* k) { f.sheet->SetSheetCursMode(true, k, {0, 0}, 0); });
        // The end of the last wire that is away from the dot. At the dot several wires meet and a
        // lookup could return any of them, while the far end belongs to the last wire alone: (10,
        // 5) in the first case and (4, 6) in the second.
        const TPoint far =
            c.wires.back().first == c.dot ? c.wires.back().second : c.wires.back().first;
        CPcts* pcts = f.sheet->Pcts();
        const int last = pcts->GetLineGrid(far, PCT_WIRE, false);
        ASSERT_GE(last, 0);
        pcts->Select(nullptr, nullptr, true, last);
        f.sheet->DeleteSelected();
        saved = f.Saved();
        std::sort(saved.begin(), saved.end());
        // Deleting has to tidy up like the undo does. In the second case the dot goes and the two
        // halves become one wire from (1, 3) to (7, 3) again.
        EXPECT_EQ(saved, c.deleted);
    }
}

TEST(SheetMouse, AWireMovedOntoAnotherGetsItsDotWithTheMove) {
    // The moved wire stays selected; its dot comes with the compression when the selection
    // ends, in the move's undo record.
    SheetFixture f;
    f.Wire({1, 3}, {{7, 3}});
    f.Wire({4, 5}, {{4, 7}});
    CPcts* pcts = f.sheet->Pcts();
    f.UnselectAll();
    // The wire is looked up at (4, 6), its middle, after unselecting, so the index belongs to the
    // list as it stands at that moment.
    pcts->Select(nullptr, nullptr, true, pcts->GetLineGrid({4, 6}, PCT_WIRE, false));
    // Moving up by two takes the wire from y 5 to 7 to y 3 to 5, so its upper end lands in the
    // middle of the horizontal wire.
    f.box.With([&](kx9::CCanvas* k) { f.sheet->MoveSelection(k, {0, -2}); });
    // Ending the selection is the step that cuts the horizontal wire and adds the dot, so the
    // pictures are not compared before it.
    f.UnselectAll();
    Texts saved = f.Saved();
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (Texts{"dot 4,3", "wire 1,3 4,3", "wire 4,3 4,5", "wire 4,3 7,3"}));
    EXPECT_EQ(f.doc.GetMessagesCount(), 0);
    // One undo takes back the move, the cut and the dot together. If the compression had made a
    // record of its own, the wire would still be at its new place here.
    ASSERT_TRUE(f.doc.Undo(true, true));
    saved = f.Saved();
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (Texts{"wire 1,3 7,3", "wire 4,5 4,7"}));
}

TEST(SheetMouse, ARectangleSelectionMovesAndCopiesWithCtrlAtTheRelease) {
    SheetFixture f;
    f.Wire({2, 2}, {{6, 2}});
    f.UnselectAll();
    f.PlaceAt("R_R", {4, 4});
    f.UnselectAll();
    const Texts before{"cmp R1 3,4", "wire 2,2 6,2"};
    ASSERT_EQ(f.Saved(), before);

    // The press on empty space starts a rectangle. By (7, 5) it encloses the wire on row 2 and the
    // resistor on row 4, hence two selected pictures.
    f.Press({1, 1});
    EXPECT_EQ(f.win.status, "Move to select");
    EXPECT_EQ(f.win.pointer, crARROW);
    f.Move({5, 3});
    f.Move({7, 5});
    f.Release({7, 5});
    EXPECT_TRUE(f.sheet->Curs()->m_rectSelection);
    EXPECT_EQ(f.sheet->Pcts()->GetSelectedCount(), 2);
    f.Move({3, 3});
    EXPECT_EQ(f.win.status, "Click and drag to move selection");
    EXPECT_EQ(f.win.pointer, crHANDRECT);

    // Ctrl held at the press but not at the release: a move.
    f.Press({3, 3}, Qt::ControlModifier);
    f.Move({3, 5}, Qt::ControlModifier);
    EXPECT_EQ(f.win.status, "Copy selection");
    EXPECT_EQ(f.win.pointer, crGRABRECTPLUS);
    f.Move({3, 6});
    EXPECT_EQ(f.win.status, "Move selection");
    EXPECT_EQ(f.win.pointer, crGRABRECT);
    f.Release({3, 6});
    // The drag from (3, 3) to (3, 6) is three rows down, so the resistor goes from row 4 to row 7
    // and the wire from row 2 to row 5. The count below shows that no copy was made on the way.
    EXPECT_EQ(f.Saved(), (Texts{"cmp R1 3,7", "wire 2,5 6,5"}));
    EXPECT_EQ(f.doc.m_doc->cmps->Count(), 1);

    // Ctrl only at the release: a copy, with a new name for the component.
    f.Press({3, 5});
    f.Move({3, 6});
    f.Move({4, 9});
    f.Release({4, 9}, Qt::ControlModifier);
    f.UnselectAll();
    // The offset from (3, 5) to (4, 9) is one right and four down: R1 at (3, 7) gives R2 at (4,
    // 11), and the wire's copy starts at (3, 9). The originals stay.
    EXPECT_EQ(f.Saved(), (Texts{"cmp R1 3,7", "cmp R2 4,11", "wire 2,5 6,5", "wire 3,9 7,9"}));
    ASSERT_EQ(f.doc.m_doc->cmps->Count(), 2);
    EXPECT_NE(f.doc.m_doc->cmps->GetCmp("R2"), nullptr);
    // A drag released on its press point changes nothing.
    const Texts copied = f.Saved();
    // The press alone only arms a drag. The first move to another grid point starts it, and coming
    // back to the press point makes the offset zero.
    f.Press({4, 7});
    EXPECT_EQ(f.sheet->MouseState(), CSheet::kMousePressedOnSelection);
    f.Move({5, 7});
    EXPECT_EQ(f.sheet->MouseState(), CSheet::kMouseDraggingSelection);
    f.Move({4, 7});
    f.Release({4, 7});
    EXPECT_EQ(f.Saved(), copied);
}

TEST(SheetMouse, ShiftDragKeepsTheWiresAttached) {
    SheetFixture f;
    f.PlaceAt("R_R", {5, 4}); // pins (4, 4) and (6, 4)
    f.UnselectAll();
    f.Wire({6, 4}, {{9, 4}});
    f.UnselectAll();
    ASSERT_EQ(f.Saved(), (Texts{"cmp R1 4,4", "wire 6,4 9,4"}));
    f.Press({5, 4}, Qt::ShiftModifier);
    EXPECT_EQ(f.win.status, "Move selection with rubber bands");
    EXPECT_EQ(f.win.pointer, crGRABRB);
    f.Move({5, 6}, Qt::ShiftModifier);
    f.Release({5, 6});
    f.UnselectAll();
    // The wire's end on the right pin follows it from (6, 4) to (6, 6) while the far end stays at
    // (9, 4), so the wire becomes diagonal.
    EXPECT_EQ(f.Saved(), (Texts{"cmp R1 4,6", "wire 9,4 6,6"}));
}

TEST(SheetMouse, EditingIsRefusedDuringARun) {
    SheetFixture f;
    f.Wire({2, 2}, {{6, 2}});
    f.UnselectAll();
    // Switched on only after the first wire is drawn, since drawing it would be refused as well.
    f.Running(true);
    f.box.With([&](kx9::CCanvas* c) { f.sheet->SetSheetCursMode(true, c, {0, 0}, 1); });
    f.Press({1, 5});
    // The press is answered with a warning and starts nothing, so the move and release after it
    // must leave the saved pictures alone.
    EXPECT_EQ(f.win.status, "Operation is not allowed while simulation is running");
    EXPECT_TRUE(f.win.warn);
    f.Move({4, 5});
    f.Release({4, 5});
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 6,2"}));
    // Selecting is allowed, dragging is not.
    f.box.With([&](kx9::CCanvas* c) { f.sheet->SetSheetCursMode(true, c, {0, 0}, 0); });
    f.Press({4, 2});
    EXPECT_EQ(f.sheet->Pcts()->GetSelectedCount(), 1);
    f.Move({4, 4});
    EXPECT_EQ(f.win.status, "Operation is not allowed while simulation is running");
    f.Release({4, 4});
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 6,2"}));
    // Placing too.
    f.sheet->Curs()->SetElem("R_R");
    // The refused component stays on the cursor, so it can still be placed after the run. Nothing
    // may be added to the document's components either.
    f.box.With([&](kx9::CCanvas* c) { EXPECT_FALSE(f.sheet->Place(c)); });
    EXPECT_EQ(f.doc.m_doc->cmps->Count(), 0);
    EXPECT_TRUE(f.sheet->Curs()->m_elem);
}

// The status text and pointer of every hover state over one small schematic: a wire from
// (2, 2) to (6, 2) and a resistor R1 with its origin at (3, 6).
struct SHover {
    const char* name;
    // Brings a fresh fixture with the wire and resistor into the state under test, before the one
    // hover move is sent.
    std::function<void(SheetFixture&)> setup;
    TPoint at;
    // A pixel offset from the grid point, used to hover a few pixels beside a wire's end and still
    // hit its handle.
    int dx, dy;
    Qt::KeyboardModifiers keys;
    int pointer;
    const char* text;
};

TEST(SheetMouse, StatusAndPointerOfEveryHoverState) {
    const auto none = [](SheetFixture&) {};
    const auto selectWire = [](SheetFixture& f) {
        f.Press({4, 2});
        f.Release({4, 2});
    };
    const auto selectResistor = [](SheetFixture& f) {
        f.Press({4, 6});
        f.Release({4, 6});
    };
    // Returns a setup for the given mode: 0 selects, 1 draws wires and 2 scrolls. The number is
    // captured by value because the returned function outlives this call.
    const auto mode = [](int m) {
        return [m](SheetFixture& f) {
            f.box.With([&](kx9::CCanvas* c) { f.sheet->SetSheetCursMode(true, c, {0, 0}, m); });
        };
    };
    // The cursor is put at (10, 10) before it takes the component, away from the wire and the
    // resistor. The last row then hovers one unit to the right, over the carried symbol's body.
    const auto carry = [](SheetFixture& f) {
        f.sheet->Curs()->m_pos = {10, 10};
        f.sheet->Curs()->SetElem("R_R");
    };
    // The rectangle from (1, 1) to (7, 3) takes in the wire and leaves out the resistor on row 6.
    // The hover at (3, 2) is inside the selected block.
    const auto rect = [](SheetFixture& f) {
        f.Press({1, 1});
        f.Move({7, 3});
        f.Release({7, 3});
    };
    const Qt::KeyboardModifiers C = Qt::ControlModifier, S = Qt::ShiftModifier, CS = C | S;
    const std::vector<SHover> table = {
        {"nothing", none, {10, 10}, 0, 0, {}, crARROW, "Click to start selection"},
        {"nothing ctrl", none, {10, 10}, 0, 0, C, crARROWPLUS, "Click to start selection"},
        {"nothing ctrl sel",
         selectWire,
         {10, 10},
         0,
         0,
         C,
         crARROWPLUS,
         "Click and move to add to selection"},
        {"nothing shift", none, {10, 10}, 0, 0, S, crHAND, "Click and drag to scroll schematic"},
        {"unselected", none, {4, 6}, 0, 0, {}, crSHOW, "Click to select"},
        {"unselected ctrl sel",
         selectWire,
         {4, 6},
         0,
         0,
         C,
         crSHOWPLUS,
         "Click to add to selection"},
        {"unselected shift",
         none,
         {4, 6},
         0,
         0,
         S,
         crSHOWRB,
         "Click to start selection with rubber bands"},
        {"unselected both sel",
         selectWire,
         {4, 6},
         0,
         0,
         CS,
         crSHOWRBPLUS,
         "Click to add to selection with rubber bands"},
        {"selected", selectResistor, {4, 6}, 0, 0, {}, crHAND, "Click and drag to move selection"},
        {"selected ctrl",
         selectResistor,
         {4, 6},
         0,
         0,
         C,
         crHANDPLUS,
         "Click and drag to copy selection"},
        {"selected shift",
         selectResistor,
         {4, 6},
         0,
         0,
         S,
         crHANDRB,
         "Click and drag to move with rubber bands"},
        {"selected both",
         selectResistor,
         {4, 6},
         0,
         0,
         CS,
         crHANDRBPLUS,
         "Click and drag to copy with rubber bands"},
        {"handle", selectWire, {6, 2}, 0, 0, {}, crPOINT, "Click and drag to move the point"},
        {"handle ctrl",
         selectWire,
         {6, 2},
         3,
         3,
         C,
         crPOINTPLUS,
         "Click and drag to copy the point"},
        {"handle shift",
         selectWire,
         {2, 2},
         -4,
         2,
         S,
         crPOINT,
         "Click and drag to move the point with rubber bands"},
        {"handle both",
         selectWire,
         {2, 2},
         0,
         0,
         CS,
         crPOINTPLUS,
         "Click and drag to copy the point with rubber bands"},
        {"rect", rect, {3, 2}, 0, 0, {}, crHANDRECT, "Click and drag to move selection"},
        {"rect ctrl", rect, {3, 2}, 0, 0, C, crHANDRECTPLUS, "Click and drag to copy selection"},
        {"rect shift",
         rect,
         {3, 2},
         0,
         0,
         S,
         crHANDRECTRB,
         "Click and drag to move selection with rubber bands"},
        {"rect both",
         rect,
         {3, 2},
         0,
         0,
         CS,
         crHANDRECTRBPLUS,
         "Click and drag to copy selection with rubber bands"},
        {"wire mode", mode(1), {10, 10}, 0, 0, {}, crDRAW, "Click and move to draw wire"},
        {"wire mode ctrl",
         mode(1),
         {4, 6},
         0,
         0,
         C,
         crDRAW,
         "Click and move to draw diagonal wire"},
        {"scroll mode", mode(2), {4, 6}, 0, 0, {}, crHAND, "Click and drag to scroll schematic"},
        {"carrying",
         carry,
         {4, 6},
         0,
         0,
         {},
         crARROW,
         "Click to move component here, 'Enter' - place component, 'Esc' - cancel"},
        {"carrying on body",
         carry,
         {11, 10},
         0,
         0,
         {},
         crHAND,
         "Click to move component here, 'Enter' - place component, 'Esc' - cancel"},
    };
    for (const SHover& h : table) {
        SCOPED_TRACE(h.name);
        // Each row gets its own fixture, so that neither a selection nor a mode from one row leaks
        // into the next.
        SheetFixture f;
        f.WireAndResistor();
        h.setup(f);
        // Sent by hand instead of through Move, because the row's pixel offset has to be part of
        // the position.
        QMouseEvent e(QEvent::MouseMove, Px(h.at, h.dx, h.dy), f.box.mapToGlobal(Px(h.at)),
                      Qt::NoButton, Qt::NoButton, h.keys);
        QApplication::sendEvent(&f.box, &e);
        EXPECT_EQ(f.win.pointer, h.pointer);
        EXPECT_EQ(f.win.status, h.text);
    }
}

TEST(SheetMouse, TextOfTheOnlySelectedComponentIsGrabbedAndMoved) {
    SheetFixture f;
    f.PlaceAt("R_R", {5, 5});
    f.UnselectAll();
    f.Press({5, 5});
    f.Release({5, 5});
    // Drawing works out the text rectangles, so the sheet must be painted before one is read. The
    // second repaint below brings them up to date after the move.
    f.box.Repaint();
    const CPct* r = f.sheet->Pcts()->GetAt(0);
    // Kept as a copy, since the picture's own rectangle changes with the move and the old top is
    // needed for the comparison.
    const TRect name = r->m_textRect[0];
    // Guards against an empty rectangle, whose centre would not be a point on the text.
    ASSERT_LT(name.left, name.right);
    const QPoint c{(name.left + name.right) / 2, (name.top + name.bottom) / 2};
    QMouseEvent hover(QEvent::MouseMove, c, f.box.mapToGlobal(c), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(&f.box, &hover);
    EXPECT_EQ(f.win.status, "Click and drag to move text");
    EXPECT_EQ(f.win.pointer, crHANDTEXT);
    QTest::mousePress(&f.box, Qt::LeftButton, {}, c);
    EXPECT_EQ(f.win.status, "Move text");
    EXPECT_EQ(f.win.pointer, crGRABTEXT);
    // At 32 pixels per grid unit, 64 pixels are two whole units, so snapping to the grid would not
    // change the distance.
    const QPoint to = c + QPoint(0, 64);
    QMouseEvent move(QEvent::MouseMove, to, f.box.mapToGlobal(to), Qt::LeftButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(&f.box, &move);
    QTest::mouseRelease(&f.box, Qt::LeftButton, {}, to);
    f.box.Repaint();
    // The label moved two grid units down; the component stayed.
    EXPECT_EQ(f.sheet->Pcts()->GetAt(0)->m_textRect[0].top, name.top + 64);
    EXPECT_EQ(f.sheet->Pcts()->GetAt(0)->m_pos, (TPoint{4, 5}));
}

TEST(SheetMouse, APressOnTheCursorPointTurnsTheCursorBySide) {
    struct SSide {
        int dx, dy, dir;
    };
    // An offset of 5 pixels is still the point itself and gives no direction, while 6 is enough.
    // The longer side decides, so (-6, 5) is left and (2, -7) is up; (6, 6) favours neither and
    // gives none.
    for (const SSide s : {SSide{6, 0, 0}, SSide{5, 0, -1}, SSide{0, 6, 1}, SSide{-6, 5, 2},
                          SSide{2, -7, 3}, SSide{6, 6, -1}}) {
        SCOPED_TRACE(testing::Message() << s.dx << "," << s.dy);
        SheetFixture f;
        f.box.With([&](kx9::CCanvas* c) { f.sheet->SetSheetCursMode(true, c, {0, 0}, 1); });
        f.sheet->Curs()->m_pos = {5, 5};
        // The cursor already stands on (5, 5), so the press, a few pixels off, turns it instead of
        // moving it.
        f.Press({5, 5}, {}, s.dx, s.dy);
        EXPECT_EQ(f.sheet->Curs()->m_dir, s.dir);
        f.Release({5, 5});
    }
}

TEST(SheetMouse, ScrollDragMovesTheViewAndSelectsNothing) {
    SheetFixture f;
    f.Wire({2, 2}, {{6, 2}});
    f.UnselectAll();
    f.Press({10, 10}, Qt::ShiftModifier);
    EXPECT_EQ(f.win.status, "Scroll schematic");
    EXPECT_EQ(f.win.pointer, crGRAB);
    // Two units left and one unit up. The view's centre moves the opposite way to the pointer,
    // because the schematic follows the hand.
    f.Move({8, 9}, Qt::ShiftModifier);
    f.Release({8, 9});
    EXPECT_DOUBLE_EQ(f.sheet->VC()->m_centerX, 12.0);
    EXPECT_DOUBLE_EQ(f.sheet->VC()->m_centerY, 8.5);
    EXPECT_EQ(f.sheet->Pcts()->GetSelectedCount(), 0);
}

TEST(SheetMouse, ADragBackToItsPressPointRecordsOnlyTheRubberWires) {
    SheetFixture f;
    f.PlaceAt("R_R", {5, 4}); // pins (4, 4) and (6, 4)
    f.UnselectAll();
    f.Wire({6, 4}, {{9, 4}});
    f.Wire({6, 4}, {{6, 8}});
    f.UnselectAll();
    const Texts before = f.Saved();
    // Counted after the setup, so only records added by the two drags below make a difference.
    const int records = f.doc.m_undo->ChildCount();
    f.Drag({5, 4}, {{5, 6}, {5, 4}});
    EXPECT_EQ(f.Saved(), before);
    // Coming back to the start without rubber bands leaves no record at all, so the user does not
    // have to undo a step that did nothing.
    EXPECT_EQ(f.doc.m_undo->ChildCount(), records);
    // With rubber bands the pin that meets two wires gets a zero-length wire, which the
    // release removes again.
    f.Drag({5, 4}, {{5, 6}, {5, 4}}, Qt::ShiftModifier);
    f.UnselectAll();
    EXPECT_EQ(f.Saved(), before);
    ASSERT_EQ(f.doc.m_undo->ChildCount(), records + 1);
    // The count before the drag is also the index of the record that it added. Its two entries are
    // the zero-length wire made at the pin and the removal of that same wire.
    CXMLNode* record = f.doc.m_undo->GetNode(records);
    ASSERT_EQ(record->ChildCount(), 2);
    EXPECT_EQ(record->GetNode(0)->name, "new_pct");
    EXPECT_EQ(record->GetNode(1)->name, "del_pct");
}

TEST(SheetMouse, CtrlAddsAnUnselectedPictureWithoutADrag) {
    SheetFixture f;
    f.WireAndResistor();
    f.Press({4, 2});
    f.Release({4, 2});
    // With something already selected, Ctrl on another picture only adds it. The sheet is idle
    // right after the press, so the following move drags nothing and the resistor stays where it
    // was.
    f.Press({4, 6}, Qt::ControlModifier);
    EXPECT_EQ(f.sheet->MouseState(), CSheet::kMouseIdle);
    EXPECT_EQ(f.sheet->Pcts()->GetSelectedCount(), 2);
    f.Move({4, 8}, Qt::ControlModifier);
    f.Release({4, 8}, Qt::ControlModifier);
    EXPECT_EQ(f.Saved(), (Texts{"cmp R1 3,6", "wire 2,2 6,2"}));
    // Ctrl on the only picture of an empty selection starts a drag.
    f.UnselectAll();
    // With nothing selected the same press selects the picture and arms a drag, so that a single
    // Ctrl drag can copy it.
    f.Press({4, 6}, Qt::ControlModifier);
    EXPECT_EQ(f.sheet->MouseState(), CSheet::kMousePressedOnSelection);
    f.Release({4, 6});
}

TEST(SheetMouse, DoubleClickEditsTheSelectedComponentOrCentresOnEmptySpace) {
    SheetFixture f;
    CCmp* r = f.PlaceAt("R_R", {4, 6});
    f.UnselectAll();
    CCmp* edited = nullptr;
    // The hook is global, and its replacement refers to a local variable, so it has to be restored
    // before the test ends. The checks in between do not stop the test, so the last line is
    // reached even when one fails.
    const auto saved = GuiShell.elem_edit;
    GuiShell.elem_edit = [&](CCmp* c) { edited = c; };
    // Pixel (320, 320) is grid point (10, 10), which is empty: the view is centred and a repaint
    // is asked for. The second call, at (128, 192), is (4, 6) on the selected resistor, where the
    // editor opens and no repaint is wanted.
    f.box.With([&](kx9::CCanvas* c) { EXPECT_TRUE(f.sheet->OnDblClick(c, {320, 320})); });
    f.Press({4, 6});
    f.Release({4, 6});
    f.box.With([&](kx9::CCanvas* c) { EXPECT_FALSE(f.sheet->OnDblClick(c, {128, 192})); });
    EXPECT_EQ(edited, r);
    GuiShell.elem_edit = saved;
}

TEST(SheetMouse, ASymbolWithoutAFlaggedPinLeavesTheCursorAtItsBody) {
    SheetFixture f;
    f.sheet->Curs()->m_mode = CCurs::kWireMode;
    f.sheet->Curs()->m_pos = {5, 5};
    f.sheet->Curs()->SetElem("_R_R45");
    ASSERT_TRUE(f.sheet->Curs()->m_elem);
    // Read before placing, because the component leaves the cursor with the placement.
    const TPoint body = f.sheet->Curs()->m_elem->GetBodyCenter(false);
    f.box.With([&](kx9::CCanvas* c) { f.sheet->Place(c); });
    EXPECT_EQ(f.sheet->Curs()->m_pos, body);
    EXPECT_EQ(f.sheet->Curs()->m_dir, -1);
    // Placing also ends wire mode. With no pin to continue from, the cursor has neither a
    // direction nor a wire to go on with.
    EXPECT_EQ(f.sheet->Curs()->m_mode, CCurs::kSelectMode);
    EXPECT_EQ(f.win.status, "");
}

TEST(SheetMouse, CursorModeChanges) {
    SheetFixture f;
    CSheet* s = f.sheet;
    f.box.With([&](kx9::CCanvas* c) {
        // Mode -1 toggles: from selecting it goes to wires, and from wires or scrolling back to
        // selecting.
        EXPECT_TRUE(s->SetSheetCursMode(true, c, {0, 0}, -1));
        EXPECT_EQ(s->Curs()->m_mode, CCurs::kWireMode);
        EXPECT_TRUE(s->SetSheetCursMode(true, c, {0, 0}, -1));
        EXPECT_EQ(s->Curs()->m_mode, CCurs::kSelectMode);
        f.Running(true);
        // During a run the toggle is refused because it would lead to drawing. Scrolling stays
        // available, and from there the toggle is accepted because it leads back to selecting.
        EXPECT_FALSE(s->SetSheetCursMode(true, c, {0, 0}, -1));
        EXPECT_EQ(f.win.status, "Operation is not allowed while simulation is running");
        EXPECT_TRUE(s->SetSheetCursMode(true, c, {0, 0}, 2));
        EXPECT_EQ(f.win.status, "Click and drag to scroll schematic");
        EXPECT_TRUE(s->SetSheetCursMode(true, c, {0, 0}, -1));
        EXPECT_EQ(s->Curs()->m_mode, CCurs::kSelectMode);
        f.Running(false);
        s->Curs()->SetElem("R_R");
        // A component on the cursor blocks the change whatever the first argument is.
        EXPECT_FALSE(s->SetSheetCursMode(false, c, {0, 0}, 1));
        EXPECT_FALSE(s->SetSheetCursMode(true, c, {0, 0}, 1));
        s->Curs()->ClearElem();
        s->Curs()->m_rectSelection = true;
        // With a block selected and false as the first argument, drawing wires is refused and
        // selecting is accepted.
        EXPECT_FALSE(s->SetSheetCursMode(false, c, {0, 0}, 1));
        EXPECT_TRUE(s->SetSheetCursMode(false, c, {0, 0}, 0));
    });
}

TEST(SheetMouse, RightPressSelectsWhatItHits) {
    SheetFixture f;
    f.WireAndResistor();
    f.Press({4, 2});
    f.Release({4, 2});
    // On a selected picture the selection stays; on another one it moves there.
    QTest::mousePress(&f.box, Qt::RightButton, {}, Px({5, 2}));
    // A right press moves the cursor to the point without giving it a direction, even though the
    // wire was already selected.
    EXPECT_EQ(f.sheet->Curs()->m_pos, (TPoint{5, 2}));
    EXPECT_EQ(f.sheet->Curs()->m_dir, -1);
    EXPECT_TRUE(
        f.sheet->Pcts()->GetAt(f.sheet->Pcts()->GetLineGrid({5, 2}, PCT_WIRE, false))->m_selected);
    QTest::mouseRelease(&f.box, Qt::RightButton, {}, Px({5, 2}));
    QTest::mousePress(&f.box, Qt::RightButton, {}, Px({4, 6}));
    QTest::mouseRelease(&f.box, Qt::RightButton, {}, Px({4, 6}));
    EXPECT_EQ(f.sheet->Pcts()->GetSelectedCount(), 1);
    // Components come before wires in the sheet's list, so index 0 is the resistor, the only
    // selected picture now.
    EXPECT_TRUE(f.sheet->Pcts()->GetAt(0)->m_selected);
    // A right press on empty space clears the selection.
    QTest::mousePress(&f.box, Qt::RightButton, {}, Px({12, 12}));
    QTest::mouseRelease(&f.box, Qt::RightButton, {}, Px({12, 12}));
    EXPECT_EQ(f.sheet->Pcts()->GetSelectedCount(), 0);
}

// The cursor is drawn so that drawing it again in the same state erases it. Each state is checked
// three ways: the screen before, a visible difference after one drawing, and the same screen again
// after the second.
TEST(SheetCursor, DrawingTheCursorTwiceLeavesTheScreenAsItWas) {
    SheetFixture f;
    f.WireAndResistor();
    CCurs* curs = f.sheet->Curs();
    // Erase the cursor the sheet drew, so that the image shows the schematic alone.
    f.box.With([&](kx9::CCanvas* c) { curs->DrawCurs(c, f.sheet->VC(), true); });
    // A copy keeps this picture of the screen fixed while later drawing changes the box's own
    // image.
    const QImage plain = f.box.ScreenImage().copy();
    // The states build on one another and have to run in this order; several begin by undoing what
    // the one before them set up.
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"select, direction",
         [&] {
             curs->m_pos = {8, 8}, curs->m_dir = 1;
         }},
        {"select, no direction", [&] { curs->m_dir = -1; }},
        {"wire mode with an L",
         [&] {
             curs->m_mode = CCurs::kWireMode;
             // Right and then down gives a line with a corner at (7, 3). The next state shows the
             // same line as one diagonal.
             curs->StartLine({3, 3});
             curs->MoveLine({7, 3});
             curs->MoveLine({7, 9});
         }},
        {"diagonal", [&] { curs->m_diagonal = true; }},
        {"carried component",
         [&] {
             curs->m_lineActive = false;
             curs->m_mode = CCurs::kSelectMode;
             curs->SetElem("R_R");
         }},
        {"selection rectangle",
         [&] {
             curs->ClearElem();
             curs->StartSelectionRect({1, 1});
             curs->MoveSelectionRect({9, 7});
         }},
        {"block selection",
         [&] {
             curs->EndSelectionRect();
             curs->m_rectSelection = true;
         }},
        {"dragged copy",
         [&] {
             f.box.With([&](kx9::CCanvas* c) {
                 // Index -1 selects every picture, here the wire and the resistor, which is why
                 // two are being dragged.
                 f.sheet->Pcts()->Select(c, f.sheet->VC(), true, -1);
                 f.sheet->StartSelectionDrag(c);
             });
             // A failure here leaves only this function, not the test, and the loop would go on
             // with the next state.
             ASSERT_EQ(curs->m_dragPcts->GetSize(), 2);
             curs->OffsetSelection({1, 2}, false, {});
         }},
        {"text rectangle",
         [&] {
             curs->ClearDrag();
             curs->m_textRect = {40, 50, 90, 66};
             curs->m_textMoving = true;
         }},
    };
    for (const auto& [name, set] : states) {
        SCOPED_TRACE(name);
        set();
        // Taken after the state is set, because setting it may draw on the sheet too. Only the
        // cursor's own drawing is compared.
        const QImage base = f.box.ScreenImage().copy();
        f.box.With([&](kx9::CCanvas* c) { curs->DrawCurs(c, f.sheet->VC(), true); });
        EXPECT_NE(f.box.ScreenImage(), base);
        f.box.With([&](kx9::CCanvas* c) { curs->DrawCurs(c, f.sheet->VC(), true); });
        EXPECT_EQ(f.box.ScreenImage(), base);
    }
    // Everything erased: the schematic alone again.
    curs->ClearDrag();
    curs->m_textMoving = false;
    curs->m_rectSelection = false;
    // The dragged copy had selected all pictures, so they have to be unselected before the screen
    // can match the first image.
    f.box.With([&](kx9::CCanvas* c) { f.sheet->Pcts()->Select(c, f.sheet->VC(), false, -1); });
    EXPECT_EQ(f.box.ScreenImage(), plain);
}

TEST(SheetXML, ReadingClearsRubberStatesAndNumbersTheUndoIds) {
    CGuiDoc doc;
    CSheet* sheet = doc.GetSheet(0);
    CXMLNode node("Sheet");
    node.CreateAttributeSafe("name", "Power stage");
    CXMLNode* vc = node.CreateNode("VC");
    vc->CreateAttributeInt("size", 16);
    CXMLNode* curs = node.CreateNode("Curs");
    curs->CreateAttribute("p", "7,3");
    CXMLNode* pcts = node.CreateNode("Pcts");
    // Adds one saved wire. The rubber attribute is left out for 0, so reading has to cope with it
    // both present and absent.
    auto wire = [&](const char* a, const char* b, int undo, int rubber) {
        CXMLNode* p = pcts->CreateNode("Pct");
        p->CreateAttribute("type", "wire");
        p->CreateAttributeInt("undo_id", undo);
        p->CreateAttribute("p0", a);
        p->CreateAttribute("p1", b);
        if (rubber) p->CreateAttributeInt("rubber", rubber);
    };
    // The undo ids are out of order and have gaps on purpose. The second wire has no length and is
    // marked as a rubber wire, so it is dropped; the third has a length, so it is kept with the
    // mark cleared.
    wire("5,1", "5,4", 40, 0);
    wire("2,2", "2,2", 3, 1);
    wire("1,1", "4,1", 17, 2);
    // The same method reads and writes, and this flag turns it to reading. The node written
    // further down leaves it alone.
    node.write = false;
    ASSERT_TRUE(sheet->SerializeSheet(&node));
    EXPECT_EQ(sheet->Name(), "Power stage");
    EXPECT_EQ(sheet->VC()->m_size, 16);
    EXPECT_EQ(sheet->Curs()->m_pos, (TPoint{7, 3}));
    EXPECT_EQ(sheet->Curs()->m_dir, 0); // no "dir": kept
    CPcts* list = sheet->Pcts();
    // Three wires went in and two remain. They are numbered 1 and 2 by their place in the list,
    // whatever ids the file gave, and the counter continues from there.
    ASSERT_EQ(list->GetSize(), 2);
    for (int i = 0; i < list->GetSize(); ++i) {
        EXPECT_EQ(list->GetAt(i)->m_undoId, i + 1);
        EXPECT_EQ(list->GetAt(i)->m_rubber, 0);
    }
    EXPECT_EQ(list->m_undoCounter, 2);
    // Without a node there is nothing to read or write, and the method says so by returning false.
    EXPECT_FALSE(sheet->SerializeSheet(nullptr));

    // Written back: the name escaped, the cursor, the view and the pictures.
    CXMLNode out("Sheet");
    ASSERT_TRUE(sheet->SerializeSheet(&out));
    EXPECT_EQ(out.GetAttributeSafe("name", ""), "Power stage");
    ASSERT_NE(out.GetNode("Curs", 0), nullptr);
    EXPECT_EQ(out.GetNode("Curs", 0)->GetAttribute("p", ""), "7,3");
    EXPECT_EQ(out.GetNode("Curs", 0)->GetAttribute("dir", ""), "0");
    ASSERT_NE(out.GetNode("Pcts", 0), nullptr);
    EXPECT_EQ(out.GetNode("Pcts", 0)->ChildCount(), 2);
}

TEST(SheetPlace, NewComponentsTakeThePreferenceDefaults) {
    // The preferences are global, so they are saved whole and put back at the end. The test uses
    // only checks that let it continue, because one that stops it would skip the restore.
    const SPreferences saved = Preferences;
    Preferences.CirElemR = 2200;
    Preferences.CirElemC = 4.7e-6;
    Preferences.CirElemL = 3.3e-3;
    Preferences.CirElemVd = 0.7;
    CGuiDoc doc;
    CSheet* sheet = doc.GetSheet(0);
    // Places a component through the cursor as the mouse would, but without a canvas, so nothing
    // is drawn.
    auto placed = [&](const char* code) {
        sheet->Curs()->m_pos = {5, 5};
        sheet->Curs()->SetElem(code);
        EXPECT_TRUE(sheet->Curs()->m_elem) << code;
        sheet->Place(nullptr);
        // The newest component has the largest id.
        return doc.m_doc->cmps->GetCmp(doc.m_doc->cmps->GetNewCmpId() - 1);
    };
    auto value = [](CCmp* c, const char* name) {
        const std::optional<CParam> p = c->GetParameter(name);
        // A missing parameter gives -1, which none of the expected values equals, so it shows up
        // as a failed comparison.
        return p ? p->GetDoubleValue() : -1.0;
    };
    EXPECT_DOUBLE_EQ(value(placed("R_R"), "R"), 2200);
    EXPECT_DOUBLE_EQ(value(placed("C_C"), "C"), 4.7e-6);
    EXPECT_DOUBLE_EQ(value(placed("L_L"), "L"), 3.3e-3);
    CCmp* cl = placed("L_CL");
    EXPECT_DOUBLE_EQ(value(cl, "L1"), 3.3e-3);
    EXPECT_DOUBLE_EQ(value(cl, "L2"), 3.3e-3);
    EXPECT_DOUBLE_EQ(value(placed("D_D"), "Vd"), 0.7);
    // A zener's forward voltage goes into Vd; its zener voltage keeps the model default.
    CCmps fresh(doc.m_doc.get());
    const double zenerDefault = value(fresh.AddCmp("D_Z"), "V");
    CCmp* z = placed("D_Z");
    EXPECT_DOUBLE_EQ(value(z, "Vd"), 0.7);
    EXPECT_DOUBLE_EQ(value(z, "V"), zenerDefault);
    // Makes sure the comparison above can fail: if the default were 0.7 too, a forward voltage
    // written into the wrong parameter would go unnoticed.
    EXPECT_NE(zenerDefault, 0.7);
    Preferences = saved;
}

TEST(SheetPlace, RemovingTheSheetDeletesItsComponentsButSharedNetLabels) {
    CGuiDoc doc;
    CSheets* sheets = doc.m_sheets.get();
    CSheet* second = sheets->NewSheet();
    CSheet* first = doc.GetSheet(0);
    CCmps* cmps = doc.m_doc->cmps.get();
    first->Curs()->SetElem("R_R");
    first->Place(nullptr);
    const int net = cmps->AddLabel("OUT");
    first->Pcts()->AddLabelDot(cmps, net, {1, 1});
    // Both dots refer to the same label component, so the count below is two: the resistor and
    // OUT.
    second->Pcts()->AddLabelDot(cmps, net, {2, 2});
    ASSERT_EQ(cmps->Count(), 2);
    // The first sheet's resistor goes; the label stays while the second sheet shows it.
    while (first->Pcts()->GetSize() > 0)
        first->DeletePct(0);
    EXPECT_EQ(cmps->GetCmp("R1"), nullptr);
    EXPECT_NE(cmps->GetCmp("OUT"), nullptr);
    // The last picture of the label goes, and only now its component follows.
    second->DeletePct(0);
    EXPECT_EQ(cmps->GetCmp("OUT"), nullptr);
}

// Six resistors R1 .. R6 with a wire below each on the first sheet, the net label N1 shown
// twice there, N2 shown there and on a second sheet. The tool windows' hook records the
// components it is told of.
struct DeleteFixture {
    CGuiDoc doc;
    CSheet* first = doc.GetSheet(0);
    CSheet* second = doc.m_sheets->NewSheet();
    CCmps* cmps = doc.m_doc->cmps.get();
    std::vector<AnsiString> dropped;

    DeleteFixture() {
        for (int i = 0; i < 6; ++i) {
            auto e = std::make_unique<CElement>();
            // The pictures lie 20 units apart, with the wires 100 units below and the labels 200
            // below, so nothing touches and no wire is joined or cut.
            e->m_pos = {20 * i, 0};
            e->SetCmp(cmps->AddCmp("R_R"));
            first->Pcts()->AddPct(std::move(e));
            first->Pcts()->AddPct(
                std::make_unique<CWire>(TPoint{20 * i, 100}, TPoint{20 * i + 4, 100}));
        }
        const int n1 = cmps->AddLabel("N1");
        const int n2 = cmps->AddLabel("N2");
        first->Pcts()->AddPct(std::make_unique<CLabelDot>(cmps, n1, TPoint{0, 200}));
        first->Pcts()->AddPct(std::make_unique<CLabelDot>(cmps, n1, TPoint{20, 200}));
        first->Pcts()->AddPct(std::make_unique<CLabelDot>(cmps, n2, TPoint{40, 200}));
        second->Pcts()->AddPct(std::make_unique<CLabelDot>(cmps, n2, TPoint{0, 0}));
        // Pictures were added straight to the list, so it is put in order once at the end.
        first->Pcts()->ArrangePcts();
        GuiShell.drop_params = [this](CGuiDoc* d, CCmp* c) {
            // The hook is global and may be called for other documents, so it is filtered. A call
            // without a component is recorded as "(document)" and would therefore stand out in the
            // comparisons.
            if (d == &doc) dropped.push_back(c ? c->name : AnsiString("(document)"));
        };
    }
    // The hook refers to this fixture. It is cleared before the members are destroyed, so closing
    // the document does not call into a record that is going away.
    ~DeleteFixture() { GuiShell.drop_params = nullptr; }

    // Plain pointers, so a comparison checks that the very same pictures are left, in the same
    // order, and not just equal ones.
    std::vector<CPct*> Pictures(CSheet* sheet) const {
        std::vector<CPct*> out;
        for (const auto& p : sheet->Pcts()->m_pcts)
            out.push_back(p.get());
        return out;
    }
    std::vector<AnsiString> Names() const {
        std::vector<AnsiString> out;
        for (const auto& c : cmps->list)
            out.push_back(c->name);
        return out;
    }
};

using Names = std::vector<AnsiString>;

TEST(SheetDelete, DeletingTheSelectionTakesItsPicturesAndTheirComponentsInOrder) {
    DeleteFixture f;
    std::vector<CPct*> kept;
    for (CPct* p : f.Pictures(f.first)) {
        const AnsiString name = p->m_cmp ? p->m_cmp->name : AnsiString();
        // R2, R4, R5, the wire of every third resistor and every label picture of the sheet.
        p->m_selected = name == "R2" || name == "R4" || name == "R5" || name == "N1" ||
                        name == "N2" || (p->GetPctType() == PCT_WIRE && p->m_pos.x % 60 == 0);
        if (!p->m_selected) kept.push_back(p);
    }
    // Three resistors and four wires stay unselected. Checking it first shows that the selection
    // rule fits the fixture before anything is deleted.
    ASSERT_EQ(kept.size(), 3u + 4u);
    f.first->DeleteSelected();
    EXPECT_EQ(f.Pictures(f.first), kept);
    // N1 goes with its last picture; N2 stays while the second sheet shows it.
    EXPECT_EQ(f.Names(), (Names{"R1", "R3", "R6", "N2"}));
    // Sorted because only the set of components reported matters here. N2 is missing from it since
    // it still has a picture elsewhere.
    std::sort(f.dropped.begin(), f.dropped.end());
    EXPECT_EQ(f.dropped, (Names{"N1", "R2", "R4", "R5"}));
    ASSERT_EQ(f.second->Pcts()->GetSize(), 1);
    EXPECT_EQ(f.second->Pcts()->GetAt(0)->m_cmp, f.cmps->GetCmp("N2"));
}

// A picture whose component had gone already (a second picture of one id, as a damaged file
// gives) told the tool windows of no component, which they take as the document closing: the
// Components window let go of a document that stays open.
TEST(SheetDelete, APictureWithoutItsComponentTellsTheToolWindowsNothing) {
    DeleteFixture f;
    auto twin = std::make_unique<CElement>();
    twin->m_pos = {0, 300};
    twin->SetCmp(f.cmps->GetCmp("R1"));
    f.first->Pcts()->AddPct(std::move(twin));
    f.first->Pcts()->ArrangePcts();
    // Selects both pictures of R1. The first one deleted takes the component with it, and the
    // second then has none left to report.
    for (const auto& p : f.first->Pcts()->m_pcts)
        p->m_selected = p->m_cmp && p->m_cmp->name == "R1";
    f.first->DeleteSelected();
    EXPECT_EQ(f.dropped, (Names{"R1"}));
    EXPECT_EQ(f.cmps->GetCmp("R1"), nullptr);
    EXPECT_EQ(f.Names(), (Names{"R2", "R3", "R4", "R5", "R6", "N1", "N2"}));
}

TEST(SheetDelete, ClosingASheetDeletesTheComponentsOnlyItShows) {
    DeleteFixture f;
    const std::vector<CPct*> others = f.Pictures(f.second);
    // DeleteSheet closes the active sheet, so the first one has to be made active.
    f.doc.m_sheets->SetActiveSheetIndex(0);
    f.doc.m_sheets->DeleteSheet();
    ASSERT_EQ(f.doc.GetSheetCount(), 1);
    EXPECT_EQ(f.doc.GetSheet(0), f.second);
    EXPECT_EQ(f.Pictures(f.second), others);
    EXPECT_EQ(f.Names(), (Names{"N2"}));
    // Six resistors and N1, each reported once. N2 is not among them, as the second sheet still
    // shows it.
    EXPECT_EQ(f.dropped.size(), 7u);
    // The last sheet takes N2 with it, as the document closes.
    f.doc.m_sheets->DeleteSheet();
    EXPECT_TRUE(f.cmps->IsEmpty());
    EXPECT_EQ(f.dropped.back(), "N2");
}

} // namespace
} // namespace sheet_test
