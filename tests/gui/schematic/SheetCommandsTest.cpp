/*
 * Sends key and mouse events, and direct command calls, to a schematic sheet and checks what they
 * leave behind: saved pictures, undo records, cursor state and status text. A Fixture joins a
 * document, its first sheet, a stand-alone circuit window and a KeyBox widget. Events sent to the
 * KeyBox are translated there and handed to the sheet together with a canvas; direct calls take
 * the same canvas route through Fixture::Do. Results are read back by serializing the sheet into
 * short texts, so a test compares plain strings instead of picture objects. Commands act on the
 * selection or at the cursor, so a test has to set these up before it issues one.
 */
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/LabelNameForm.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "gui/schematic/Wire.h"
#include "platform/gui/DrawSurface.h"
#include "support/gui/PrintTypes.h"
#include "support/gui/SheetBox.h"
#include "support/gui/StatusCirWin.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sheet_commands_test {
namespace {

class KeyBox;

// Circuit window that logs palette requests and turns a redraw of the circuit into a repaint of
// the KeyBox. It does not own the box; Fixture sets the pointer.
struct CirWinForCommandsTest : kx9test::StatusCirWin {
    CirWinForCommandsTest() : StatusCirWin(true) {}
    std::vector<AnsiString> picked; // the codes the palette was asked to highlight
    KeyBox* box = nullptr;
    void DrawCir() override;
    void SelectCmpNew(const AnsiString& code) override { picked.push_back(code); }
};

// A paint box over the sheet (32 pixels per grid unit, grid (0, 0) at the top left) that passes
// keys on as the schematic window does: the arrows step the cursor, the rest go to Key with the
// desktop's key codes, and the modifiers reach the sheet first.
class KeyBox : public kx9test::SheetBoxBase {
public:
    explicit KeyBox(CSheet* sheet) : SheetBoxBase(sheet) { setFocusPolicy(Qt::StrongFocus); }

    bool lastResult = false;

protected:
    // The modifiers go to the sheet before the key because CSheet::Key receives only a key code:
    // Ctrl+R and R arrive as the same code, and Shift alone separates "+" from "=". Arrows bypass
    // Key and become cursor steps, with directions 0 right, 1 down, 2 left and 3 up, the same
    // numbers that m_dir holds.
    void keyPressEvent(QKeyEvent* e) override {
        const Qt::KeyboardModifiers m = e->modifiers();
        const int key = e->key();
        lastResult = With([&](kx9::CCanvas* c) {
            m_sheet->SetCtrlKey(c, {0, 0}, m & Qt::ControlModifier, m & Qt::ShiftModifier);
            switch (key) {
            case Qt::Key_Right:
                return m_sheet->SheetCursStep(c, 0);
            case Qt::Key_Down:
                return m_sheet->SheetCursStep(c, 1);
            case Qt::Key_Left:
                return m_sheet->SheetCursStep(c, 2);
            case Qt::Key_Up:
                return m_sheet->SheetCursStep(c, 3);
            default:
                return m_sheet->Key(c, Virtual(key, m));
            }
        });
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        With([&](kx9::CCanvas* c) {
            m_sheet->SetCtrlKey(c, {0, 0}, e->modifiers() & Qt::ControlModifier,
                                e->modifiers() & Qt::ShiftModifier);
            return false;
        });
    }
    void mousePressEvent(QMouseEvent* e) override {
        With([&](kx9::CCanvas* c) {
            m_sheet->OnLButtonDown(c, At(e));
            return false;
        });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        With([&](kx9::CCanvas* c) { return m_sheet->OnMouseMove(c, At(e)); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        With([&](kx9::CCanvas* c) { return m_sheet->OnLButtonUp(c, At(e), false); });
    }

private:
    static TPoint At(QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        return {p.x(), p.y()};
    }
    // Translates a Qt key into the code CSheet::Key expects. The keypad modifier decides between
    // the two codes that exist for the point, plus and minus keys, while Return and the keypad's
    // Enter become one code.
    static unsigned short Virtual(int key, Qt::KeyboardModifiers m) {
        using namespace sheet_key;
        const bool pad = m & Qt::KeypadModifier;
        // Qt's values for A to Z are the ASCII capitals, so letters pass through unchanged.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned short>(key);
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kReturn;
        case Qt::Key_Escape:
            return kEscape;
        case Qt::Key_Home:
            return kHome;
        case Qt::Key_Delete:
            return kDelete;
        case Qt::Key_Period:
            return pad ? kDecimal : kOemPeriod;
        case Qt::Key_Plus:
            return pad ? kAdd : kOemPlus;
        case Qt::Key_Equal:
            // "=" and the main "+" share one code; whether it means plus is left to the Shift
            // state that keyPressEvent has already passed on.
            return kOemPlus;
        case Qt::Key_Minus:
            return pad ? kSubtract : kOemMinus;
        default:
            // Shift or Ctrl pressed on its own also ends here, so the sheet sees code 0 for it.
            return 0;
        }
    }
};

// Defined below KeyBox because the call needs the complete class, which is only forward declared
// where this window is declared.
void CirWinForCommandsTest::DrawCir() {
    if (box) box->RequestRepaint();
}

using Texts = std::vector<std::string>;

// The member order matters: sheet is fetched from doc, and box is built on sheet, so doc must come
// before both. The window is declared first and therefore outlives the document that points to it.
struct Fixture {
    CirWinForCommandsTest win;
    CGuiDoc doc;
    CSheet* sheet;
    KeyBox box;

    Fixture() : sheet(doc.GetSheet(0)), box(sheet) {
        doc.m_cirWin = &win;
        win.box = &box;
        // Direction -1 means the cursor has none yet, so the first arrow key only turns it and the
        // second one acts.
        Curs(2, 2, -1);
    }
    // Takes back both borrowed pointers before the members go. The box is destroyed ahead of the
    // document, so a redraw requested through m_cirWin after that would reach a widget that no
    // longer exists.
    ~Fixture() {
        Running(false);
        doc.m_cirWin = nullptr;
    }
    // Makes the document look as if a simulation were running. The thread pointer is merely the
    // address of a static int: it serves as a non-null value, and there is no CTranThread behind
    // it to call.
    void Running(bool on) {
        static int worker = 0;
        doc.m_tranThread = on ? reinterpret_cast<CTranThread*>(&worker) : nullptr;
        doc.m_tranRunning = on;
    }
    // Sets the fields directly, so neither a wire is drawn nor a block moved, as an arrow key
    // might do.
    void Curs(int x, int y, int dir) {
        sheet->Curs()->m_pos = {x, y};
        sheet->Curs()->m_dir = dir;
    }
    void Key(int key, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&box, Qt::Key(key), m); }
    void Keys(std::initializer_list<int> keys) {
        for (int k : keys)
            Key(k);
    }
    // Lends f the box's canvas and passes its result on, so a test can check whether a command was
    // accepted.
    bool Do(const std::function<bool(kx9::CCanvas*)>& f) { return box.With(f); }
    void Mode(int mode) {
        Do([&](kx9::CCanvas* c) { return sheet->SetSheetCursMode(true, c, {0, 0}, mode); });
    }
    void UnselectAll() {
        Do([&](kx9::CCanvas* c) {
            sheet->UnselectAll(c);
            return false;
        });
    }
    void SelectOnly(int i) {
        UnselectAll();
        Do([&](kx9::CCanvas* c) {
            sheet->Select(c, true, i);
            return false;
        });
    }
    // The pictures inside r selected as a block with its rectangle shown.
    void Block(TRect r) {
        Do([&](kx9::CCanvas* c) {
            sheet->Pcts()->SelectInRect(c, sheet->VC(), r, false);
            sheet->Curs()->m_rectSelection = true;
            sheet->Curs()->m_selRect = r;
            return false;
        });
    }
    // Finds a picture by a grid point on it, not only by its ends: (2, 1) finds the wire from (1,
    // 1) to (3, 1).
    int IndexAt(TPoint p, PCT_TYPE kind) { return sheet->Pcts()->GetLineGrid(p, kind, false); }
    // A resistor R1 placed with Enter, its origin at (4, 5): pins (4, 5) and (6, 5); selected.
    CElement* Resistor() {
        Curs(4, 5, 0);
        sheet->Curs()->SetElem("R_R");
        Key(Qt::Key_Return);
        // The body is looked up at (5, 5), midway between the pins. Limiting the search to
        // PCT_ELEMENT is what makes the cast to CElement below valid. The picture stays in the
        // sheet's collection; the caller only borrows the pointer.
        const int i = sheet->Pcts()->GetBody({5, 5}, PCT_ELEMENT, false);
        SelectOnly(i);
        return static_cast<CElement*>(sheet->Pcts()->GetAt(i));
    }
    // Adds the wire without going through a command and leaves nothing selected, so that the test
    // decides what the next command acts on.
    void Line(TPoint a, TPoint b) {
        sheet->Pcts()->AddLine(a, b);
        UnselectAll();
    }
    // m_undoPos is the index of the last record, so an empty history, at -1, counts as 0.
    int Records() const { return doc.m_undoPos + 1; }
    // The step names of the last record.
    Texts Steps() {
        Texts out;
        CXMLNode* r = doc.m_undo ? doc.m_undo->GetNode(doc.m_undoPos) : nullptr;
        for (int i = 0; r && i < r->ChildCount(); ++i)
            out.push_back(r->GetNode(i)->name);
        return out;
    }

    // One text per saved picture: kind, points, then the direction, "mir", the text direction
    // and "off" when they are set; a component adds its name and type code.
    Texts Saved() {
        CXMLNode node("Sheet");
        // Switches the node to writing, so that SerializeSheet fills it from the sheet.
        node.write = true;
        sheet->SerializeSheet(&node);
        Texts out;
        CXMLNode* pcts = node.GetNode("Pcts", 0);
        for (int i = 0; pcts && i < pcts->ChildCount(); ++i) {
            CXMLNode* p = pcts->GetNode(i);
            const std::string type = p->GetAttribute("type", "");
            std::string t = type;
            if (type == "cmp" || type == "label") {
                // The saved picture holds only the component's id; the name and type come from the
                // document's component list. A "?" in the text means that the id has no component
                // there.
                const CCmp* c = doc.m_doc->cmps->GetCmp(p->GetAttributeInt("id", 0));
                t += " " + (c ? c->name : std::string("?"));
                if (c && type == "cmp" && c->type) t += std::string(":") + c->type->code;
            }
            // A wire is saved with two end points, the other kinds with a single one. A wire from
            // (1, 1) to (3, 1) that is disabled therefore reads "wire 1,1 3,1 off".
            if (type == "wire")
                t += " " + p->GetAttribute("p0", "") + " " + p->GetAttribute("p1", "");
            else
                t += " " + p->GetAttribute("p", "");
            if (type != "wire" && type != "dot") t += " d" + p->GetAttribute("dir", "0");
            if (p->GetAttribute("mir", "0") == "1") t += " mir";
            const std::string td = p->GetAttribute("textdir", "0");
            if (td != "0") t += " t" + td;
            if (p->GetAttribute("disabled", "") == "1" || p->GetAttribute("disabled", "") == "true")
                t += " off";
            out.push_back(t);
        }
        return out;
    }
};

TEST(SheetCommands, EachCommandChangesTheSavedPictures) {
    struct SCase {
        const char* name;
        std::function<void(Fixture&)> act;
        Texts saved;
    };
    const std::vector<SCase> cases = {
        {"G with a cursor without direction puts a ground pointing down",
         [](Fixture& f) { f.Key(Qt::Key_G); },
         {"gnd 2,2 d1"}},
        {"G takes the cursor's direction",
         [](Fixture& f) {
             f.Curs(2, 2, 0);
             f.Key(Qt::Key_G);
         },
         {"gnd 2,2 d0"}},
        {"Delete puts a junction dot", [](Fixture& f) { f.Key(Qt::Key_Delete); }, {"dot 2,2"}},
        {"the point key puts a junction dot",
         [](Fixture& f) { f.Key(Qt::Key_Period); },
         {"dot 2,2"}},
        {"a second dot on a dot adds nothing",
         [](Fixture& f) {
             f.Keys({Qt::Key_Delete, Qt::Key_Delete});
         },
         {"dot 2,2"}},
        {"Enter places the carried component",
         [](Fixture& f) { f.Resistor(); },
         {"cmp R1:R_R 4,5 d0"}},
        {"rotate right turns the ground",
         [](Fixture& f) {
             // The ground starts at (2, 2) pointing down and turns clockwise about (2, 3): its
             // origin, one unit above that point, ends up one unit to the right, at (3, 3), and
             // direction 1 becomes 2.
             f.Key(Qt::Key_G);
             f.Do([&](kx9::CCanvas* c) { return f.sheet->Rotate(true, c, 1); });
         },
         {"gnd 3,3 d2"}},
        {"rotate left turns the component about its body",
         [](Fixture& f) {
             // The centre is (5, 5) and the origin lies one unit left of it. A quarter turn to the
             // left takes the origin below the centre, to (5, 6), and direction 0 wraps round to
             // 3.
             f.Resistor();
             f.Do([&](kx9::CCanvas* c) { return f.sheet->Rotate(true, c, 3); });
         },
         {"cmp R1:R_R 5,6 d3"}},
        {"mirror",
         [](Fixture& f) {
             // Mirrored about x = 5, the origin goes from x = 4 to x = 6. The direction turns from
             // 0 to 2, and the mirror flag is set as well.
             f.Resistor();
             f.Do([&](kx9::CCanvas* c) { return f.sheet->Mirror(true, c, 1); });
         },
         {"cmp R1:R_R 6,5 d2 mir"}},
        {"rotate text swaps the text direction",
         [](Fixture& f) {
             f.Resistor();
             f.Do([&](kx9::CCanvas* c) { return f.sheet->RotateText(true, c); });
         },
         {"cmp R1:R_R 4,5 d0 t3"}},
        {"disable",
         [](Fixture& f) {
             f.Line({1, 1}, {3, 1});
             f.SelectOnly(0);
             f.Do([&](kx9::CCanvas* c) { return f.sheet->Enable(true, c, false); });
         },
         {"wire 1,1 3,1 off"}},
        {"45-degree twin",
         [](Fixture& f) {
             f.Resistor();
             f.Do([&](kx9::CCanvas* c) { return f.sheet->Set45degrees(true, c, nullptr); });
         },
         {"cmp R1:_R_R45 4,5 d0"}},
        {"and back",
         [](Fixture& f) {
             f.Resistor();
             // The first call swaps R_R for its twin _R_R45 and the second swaps it back; name and
             // origin stay the same.
             for (int k = 0; k < 2; ++k)
                 f.Do([&](kx9::CCanvas* c) { return f.sheet->Set45degrees(true, c, nullptr); });
         },
         {"cmp R1:R_R 4,5 d0"}},
        {"a block turns about the cursor point",
         [](Fixture& f) {
             f.Line({2, 2}, {4, 2});
             f.Line({4, 2}, {4, 3});
             f.Block({1, 1, 5, 4});
             // The cursor is the pivot. The end (4, 2) lies 2 to the right and goes 2 down, to (2,
             // 4); (4, 3) goes to (1, 4). The second wire is then saved with its smaller x first,
             // so its ends appear exchanged.
             f.Curs(2, 2, 0);
             f.Do([&](kx9::CCanvas* c) { return f.sheet->Rotate(true, c, 1); });
         },
         {"wire 2,2 2,4", "wire 1,4 2,4"}},
        {"a block mirrors within its rectangle",
         [](Fixture& f) {
             f.Line({2, 2}, {3, 2});
             // The rectangle spans x 1 to 5, so x becomes 6 - x: the wire's ends 2 and 3 become 4
             // and 3. The axis is the rectangle's middle, not that of the wire.
             f.Block({1, 1, 5, 4});
             f.Do([&](kx9::CCanvas* c) { return f.sheet->Mirror(true, c, 1); });
         },
         {"wire 3,2 4,2"}},
        {"an arrow key moves a block and the cursor",
         [](Fixture& f) {
             f.Line({2, 2}, {3, 2});
             f.Block({1, 1, 5, 4});
             // The cursor already faces down, so this single key press moves the block at once
             // instead of turning the cursor.
             f.Curs(2, 2, 1);
             f.Key(Qt::Key_Down);
         },
         {"wire 2,3 3,3"}},
        {"delete removes the selection",
         [](Fixture& f) {
             f.Line({1, 1}, {3, 1});
             f.Line({1, 4}, {3, 4});
             f.SelectOnly(f.IndexAt({2, 1}, PCT_WIRE));
             f.sheet->DeleteSelected();
         },
         {"wire 1,4 3,4"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps names and pictures apart; a resistor is R1 in each
        // case that places one.
        Fixture f;
        c.act(f);
        f.UnselectAll();
        EXPECT_EQ(f.Saved(), c.saved);
        EXPECT_TRUE(f.doc.m_modified);
        EXPECT_GE(f.Records(), 1);
    }
}

TEST(SheetCommands, AnArrowKeyMovesTheBlockInOneRecord) {
    Fixture f;
    f.Line({2, 2}, {3, 2});
    f.Line({3, 2}, {3, 4});
    f.Line({8, 8}, {9, 8});
    // Drops any history from building the drawing, so that the counts below cover the key presses
    // alone.
    f.doc.ClearUndo();
    // The block takes in the first two wires; the third, at (8, 8), lies outside and must stay
    // where it is. One key press then gives one record with two steps, one for each moved wire,
    // and the selection rectangle travels along with them.
    f.Block({1, 1, 5, 5});
    f.Curs(2, 2, 3);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.sheet->Curs()->m_dir, 0) << "a new direction only turns the cursor";
    EXPECT_EQ(f.Records(), 0);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.Records(), 1);
    EXPECT_EQ(f.Steps(), (Texts{"edit_pct", "edit_pct"}));
    EXPECT_EQ(f.sheet->Curs()->m_pos, (TPoint{3, 2}));
    EXPECT_EQ(f.sheet->Curs()->m_selRect, (TRect{2, 1, 6, 5}));
    f.UnselectAll();
    EXPECT_EQ(f.Saved(), (Texts{"wire 3,2 4,2", "wire 4,2 4,4", "wire 8,8 9,8"}));
}

// Without a cursor direction the ground points down, and the cursor takes over that direction:
// from (2, 2) it goes one unit down to (2, 3).
TEST(SheetCommands, GroundMovesTheCursorOneUnitItsWay) {
    Fixture f;
    f.Key(Qt::Key_G);
    EXPECT_EQ(f.sheet->Curs()->m_pos, (TPoint{2, 3}));
    EXPECT_EQ(f.sheet->Curs()->m_dir, 1);
    EXPECT_EQ(f.Steps(), (Texts{"new_pct"}));
}

// Each change of direction costs one key press. Right pressed four times in all is thus one turn
// and three units of wire, from x = 2 to x = 5; two presses of Down are one turn and one unit.
TEST(SheetCommands, ArrowKeysDrawAndLengthenOneWireAndTakeItBack) {
    Fixture f;
    f.Mode(CCurs::kWireMode);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.sheet->Curs()->m_dir, 0);
    EXPECT_TRUE(f.Saved().empty()) << "a new direction only turns the cursor";
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 3,2"}));
    EXPECT_EQ(f.Records(), 1);
    f.Keys({Qt::Key_Right, Qt::Key_Right});
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 5,2"}));
    EXPECT_EQ(f.Records(), 1) << "the same wire grows inside its own record";
    EXPECT_EQ(f.Steps(), (Texts{"new_pct"}));
    f.Keys({Qt::Key_Down, Qt::Key_Down});
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 5,2", "wire 5,2 5,3"}));
    EXPECT_EQ(f.Records(), 2);
    EXPECT_EQ(f.sheet->Curs()->m_pos, (TPoint{5, 3}));
    // Back over the one-unit wire: it goes, and so does its record.
    f.Keys({Qt::Key_Up, Qt::Key_Up});
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 5,2"}));
    EXPECT_EQ(f.Records(), 1);
    EXPECT_EQ(f.sheet->Curs()->m_pos, (TPoint{5, 2}));
    EXPECT_TRUE(f.doc.m_modified);
}

TEST(SheetCommands, LengtheningAnExistingWireRecordsItsStateBefore) {
    Fixture f;
    f.Line({2, 2}, {4, 2});
    f.doc.ClearUndo();
    f.Mode(CCurs::kWireMode);
    f.SelectOnly(0);
    // The cursor must stand on an end of the selected wire and face along it for the arrow key to
    // lengthen that wire.
    f.Curs(4, 2, 0);
    f.Keys({Qt::Key_Right, Qt::Key_Right});
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 6,2"}));
    ASSERT_EQ(f.Records(), 1);
    EXPECT_EQ(f.Steps(), (Texts{"edit_pct"}));
    CXMLNode* step = f.doc.m_undo->GetNode(0)->GetNode(0);
    // The step keeps the end point from before the first key press, (4, 2), although the wire has
    // grown twice since. That is the state an undo has to restore.
    EXPECT_EQ(step->GetAttribute("p1", ""), "4,2");
    // Shortened to nothing it is deleted inside the same record.
    f.Key(Qt::Key_Left);
    // The Left key before this loop only turned the cursor. These three take the end from x = 6 to
    // x = 3, and one more brings the length to zero.
    for (int k = 0; k < 3; ++k)
        f.Key(Qt::Key_Left);
    EXPECT_EQ(f.Saved(), (Texts{"wire 2,2 3,2"}));
    f.Key(Qt::Key_Left);
    EXPECT_TRUE(f.Saved().empty());
    // Unlike a wire drawn from new, which takes its record with it when it vanishes, this one
    // existed before, so the record stays and gains a del_pct step.
    EXPECT_EQ(f.Records(), 1);
    EXPECT_EQ(f.Steps(), (Texts{"edit_pct", "del_pct"}));
}

TEST(SheetCommands, EscapeEndsAWireAndDropsTheCarriedComponent) {
    Fixture f;
    f.Mode(CCurs::kWireMode);
    QTest::mousePress(&f.box, Qt::LeftButton, {}, QPoint(64, 64));
    // Built by hand so that the move carries the left button as held, which makes it a drag. At 32
    // pixels per unit it runs from grid (2, 2) to (5, 2).
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 64), QPointF(160, 64), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&f.box, &move);
    EXPECT_EQ(f.sheet->MouseState(), CSheet::kMouseDrawingWire);
    f.Key(Qt::Key_Escape);
    // The release comes after Escape has ended the wire, and it must not complete the abandoned
    // drag.
    QTest::mouseRelease(&f.box, Qt::LeftButton, {}, QPoint(160, 64));
    EXPECT_TRUE(f.Saved().empty());
    EXPECT_EQ(f.sheet->MouseState(), CSheet::kMouseIdle);
    EXPECT_EQ(f.sheet->Curs()->m_mode, CCurs::kSelectMode);

    f.sheet->Curs()->SetElem("R_R");
    // Forgets requests made up to here, so that the list below holds only what Escape asked for.
    f.win.picked.clear();
    f.Key(Qt::Key_Escape);
    EXPECT_FALSE(f.sheet->Curs()->m_elem);
    EXPECT_EQ(f.win.picked, (std::vector<AnsiString>{""}));
    EXPECT_TRUE(f.Saved().empty());
}

TEST(SheetCommands, DuringARunOnlyTheTextTurnIsAllowed) {
    Fixture f;
    // The resistor has to be placed before the run starts. Clearing m_modified afterwards lets the
    // later check show that no refused command marked the document as changed.
    f.Resistor();
    const Texts before = f.Saved();
    f.doc.m_modified = false;
    f.Running(true);
    using Command = std::function<bool(Fixture&, kx9::CCanvas*)>;
    // Ground, dot and label work at the cursor and first move it to the free point (9, 9), so an
    // occupied point cannot be the reason for a refusal. The others work on the selected resistor.
    const std::vector<std::pair<const char*, Command>> refused = {
        {"rotate", [](Fixture& f, kx9::CCanvas* c) { return f.sheet->Rotate(true, c, 1); }},
        {"mirror", [](Fixture& f, kx9::CCanvas* c) { return f.sheet->Mirror(true, c, 0); }},
        {"45", [](Fixture& f, kx9::CCanvas* c) { return f.sheet->Set45degrees(true, c, nullptr); }},
        {"disable", [](Fixture& f, kx9::CCanvas* c) { return f.sheet->Enable(true, c, false); }},
        {"ground",
         [](Fixture& f, kx9::CCanvas* c) {
             f.Curs(9, 9, 0);
             return f.sheet->Ground(c);
         }},
        {"dot",
         [](Fixture& f, kx9::CCanvas* c) {
             f.Curs(9, 9, 0);
             return f.sheet->Key(c, sheet_key::kDelete);
         }},
        {"label",
         [](Fixture& f, kx9::CCanvas* c) {
             f.Curs(9, 9, 0);
             return f.sheet->Label(c);
         }},
        {"plus", [](Fixture& f, kx9::CCanvas* c) { return f.sheet->Key(c, sheet_key::kAdd); }},
    };
    for (const auto& [name, command] : refused) {
        SCOPED_TRACE(name);
        // Reset on each pass; otherwise the message and warning of the previous command would
        // satisfy the checks for this one.
        f.win.status.clear();
        f.win.warn = false;
        if (std::string(name) != "ground" && std::string(name) != "dot" &&
            std::string(name) != "label")
            f.SelectOnly(f.sheet->Pcts()->GetBody({5, 5}, PCT_ELEMENT, false));
        EXPECT_FALSE(f.Do([&](kx9::CCanvas* c) { return command(f, c); }));
        EXPECT_EQ(f.win.status, kSimRunningText);
        EXPECT_TRUE(f.win.warn);
        EXPECT_EQ(f.Saved(), before);
    }
    // The resistor is still selected from the last pass, so there is something to delete. This
    // call returns no result, and only the saved pictures show the refusal.
    f.sheet->DeleteSelected();
    EXPECT_EQ(f.Saved(), before);
    EXPECT_FALSE(f.doc.m_modified);
    // In wire mode the arrow key draws nothing.
    f.Mode(CCurs::kWireMode);
    // Facing right already, the cursor would draw on the first Right key if drawing were allowed.
    f.Curs(9, 9, 0);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.Saved(), before);

    f.Mode(CCurs::kSelectMode);
    f.SelectOnly(f.sheet->Pcts()->GetBody({5, 5}, PCT_ELEMENT, false));
    EXPECT_TRUE(f.Do([&](kx9::CCanvas* c) { return f.sheet->RotateText(true, c); }));
    EXPECT_EQ(f.Saved(), (Texts{"cmp R1:R_R 4,5 d0 t3"}));
    EXPECT_TRUE(f.doc.m_modified);
}

TEST(SheetCommands, WhatTheCommandsOfferDependsOnTheSelection) {
    Fixture f;
    // With false as first argument a command only answers whether it applies to the selection. It
    // changes nothing, which is why no canvas is needed.
    auto asks = [&](const std::function<bool(CSheet*)>& q) { return q(f.sheet); };
    f.Key(Qt::Key_G); // a selected ground
    EXPECT_TRUE(asks([](CSheet* s) { return s->Rotate(false, nullptr, 1); }));
    EXPECT_FALSE(asks([](CSheet* s) { return s->Mirror(false, nullptr, 1); }));
    EXPECT_FALSE(asks([](CSheet* s) { return s->RotateText(false, nullptr); }));
    EXPECT_FALSE(asks([](CSheet* s) { return s->Set45degrees(false, nullptr, nullptr); }));
    // Enable offers only the change that would have an effect: an enabled picture can be disabled
    // and a disabled one enabled, not the reverse.
    EXPECT_TRUE(asks([](CSheet* s) { return s->Enable(false, nullptr, false); }));
    EXPECT_FALSE(asks([](CSheet* s) { return s->Enable(false, nullptr, true); }));
    f.Do([&](kx9::CCanvas* c) { return f.sheet->Enable(true, c, false); });
    f.SelectOnly(0);
    EXPECT_TRUE(asks([](CSheet* s) { return s->Enable(false, nullptr, true); }));
    EXPECT_FALSE(asks([](CSheet* s) { return s->Enable(false, nullptr, false); }));

    Fixture g;
    g.Resistor();
    // Starts with the opposite of the expected answer, so the check proves that the call wrote to
    // it.
    bool is45 = true;
    EXPECT_TRUE(g.sheet->Set45degrees(false, nullptr, &is45));
    EXPECT_FALSE(is45);
    g.Do([&](kx9::CCanvas* c) { return g.sheet->Set45degrees(true, c, nullptr); });
    EXPECT_TRUE(g.sheet->Set45degrees(false, nullptr, &is45));
    EXPECT_TRUE(is45);
    EXPECT_EQ(g.Steps(), (Texts{"45_on"}));
    EXPECT_FALSE(g.sheet->ZoomFitScreen(false, nullptr, 1)) << "no selection rectangle";
    EXPECT_TRUE(g.sheet->ZoomFitScreen(false, nullptr, 0));
}

TEST(SheetCommands, PlusAndMinusStepTheSelectedComponentsVariant) {
    Fixture f;
    f.Resistor();
    const Texts start = f.Saved();
    const int records = f.Records();
    // Shift and "=" give "+", which steps to the next variant; a plain "-" steps back. Each step
    // adds its own record, and after one of each the saved text equals the start.
    f.Key(Qt::Key_Equal, Qt::ShiftModifier);
    EXPECT_EQ(f.Records(), records + 1);
    EXPECT_EQ(f.Steps(), (Texts{"edit_pct"}));
    f.Key(Qt::Key_Minus, Qt::ShiftModifier); // Shift and "-" is no command
    EXPECT_EQ(f.Records(), records + 1);
    f.Key(Qt::Key_Minus);
    EXPECT_EQ(f.Records(), records + 2);
    EXPECT_EQ(f.Saved(), start);
    f.Key(Qt::Key_Equal); // "=" without Shift is no command
    EXPECT_EQ(f.Records(), records + 2);
}

TEST(SheetCommands, LettersCarryTheNextTypeOfThatLetter) {
    Fixture f;
    const CElemSet& set = f.doc.m_doc->cmps->GetElemSet();
    // An empty current type asks for the first type of the letter; passing the current type gives
    // the one after it, which is what pressing the letter again must carry.
    const AnsiString first = set.FindNextType('R', "");
    ASSERT_FALSE(first.empty());
    f.Key(Qt::Key_R);
    EXPECT_EQ(f.sheet->Curs()->m_elemType, first);
    ASSERT_FALSE(f.win.picked.empty());
    EXPECT_EQ(f.win.picked.back(), first);
    f.Key(Qt::Key_R);
    EXPECT_EQ(f.sheet->Curs()->m_elemType, set.FindNextType('R', first));
    // A letter without types drops the carried component.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // G is left out because it places a ground. The first letter without types is enough, so
        // the loop stops there; the cursor still carries a resistor type at that point, which
        // makes the drop visible.
        if (letter == 'G' || !set.FindNextType(letter, "").empty()) continue;
        f.Key(Qt::Key_A + (letter - 'A'));
        EXPECT_FALSE(f.sheet->Curs()->m_elem) << letter;
        break;
    }
    // With Ctrl a letter is no command.
    f.Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(f.Saved().empty());
}

TEST(SheetCommands, EnterAsksForALabelOnAnEmptyPointAndEditsAComponent) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Fixture f;
        // Must be queued before Enter is sent: the name form is modal and holds up the key press
        // until it closes. Its event loop runs this timer, which fills in the form and ends it.
        // The assertion leaves only the lambda when it fails.
        QTimer::singleShot(0, [ok] {
            auto* form = qobject_cast<TLabelNameForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            // The blanks around the name must be gone in the saved label, which reads "N1".
            form->NameEdit->setText("  N1 ");
            if (ok)
                form->accept();
            else
                form->reject();
        });
        f.Curs(7, 3, 0);
        f.Key(Qt::Key_Return);
        EXPECT_EQ(f.Saved(), ok ? Texts{"label N1 7,3 d0"} : Texts{});
    }
    Fixture f;
    CCmp* edited = nullptr;
    // Stands in for the component editor and notes which component Enter would open. Setting
    // edited back to null before the wire mode part makes a second call noticeable.
    GuiShell.elem_edit = [&](CCmp* c) { edited = c; };
    f.Resistor();
    f.UnselectAll();
    f.Curs(5, 5, 0);
    f.Key(Qt::Key_Return);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->name, "R1");
    edited = nullptr;
    f.Mode(CCurs::kWireMode);
    f.Curs(5, 5, 0);
    f.Key(Qt::Key_Return);
    EXPECT_EQ(edited, nullptr) << "wire mode: nothing";
    // The hook refers to a local variable of this test, so it must not remain in the global
    // GuiShell.
    GuiShell.elem_edit = nullptr;
}

// Both labels share one component id. Deleting the first keeps the component because the label at
// (5, 1) still uses it; deleting the second removes it too. The del_sel step names the sheet and
// holds the one removed picture, which is what an undo needs to put it back.
TEST(SheetCommands, DeletingLabelsKeepsTheNetUntilItsLastLabel) {
    Fixture f;
    CCmps* cmps = f.doc.m_doc->cmps.get();
    const int id = cmps->AddLabel("N1");
    ASSERT_GE(id, 1);
    f.sheet->Pcts()->AddLabelDot(cmps, id, {1, 1});
    f.sheet->Pcts()->AddLabelDot(cmps, id, {5, 1});
    f.SelectOnly(f.IndexAt({1, 1}, PCT_LABEL));
    f.sheet->DeleteSelected();
    EXPECT_NE(cmps->GetCmp(id), nullptr);
    ASSERT_EQ(f.Steps(), (Texts{"del_sel"}));
    CXMLNode* step = f.doc.m_undo->GetNode(f.doc.m_undoPos)->GetNode(0);
    EXPECT_EQ(step->GetAttributeInt("sheet_id", 0), f.sheet->Id());
    CXMLNode* pcts = step->GetNode("Pcts", 0);
    ASSERT_NE(pcts, nullptr);
    EXPECT_EQ(pcts->ChildCount(), 1);
    f.SelectOnly(f.IndexAt({5, 1}, PCT_LABEL));
    f.sheet->DeleteSelected();
    EXPECT_EQ(cmps->GetCmp(id), nullptr);
    EXPECT_TRUE(f.Saved().empty());
}

TEST(SheetCommands, HomeFitsTheSheetOrCentresTheCursor) {
    Fixture f;
    const double size = f.sheet->VC()->m_size;
    f.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.sheet->VC()->m_size, size) << "an empty sheet does nothing";
    f.Line({0, 0}, {20, 0});
    f.Key(Qt::Key_Home, Qt::ControlModifier);
    // The extent (0, 0)-(20, 2) widened by one: 23 units across 640 pixels.
    EXPECT_EQ(f.sheet->VC()->m_size, 640 / 23);
    // Without Ctrl, Home moves the centre of the view to the cursor, here (3, 4).
    f.Curs(3, 4, 0);
    f.Key(Qt::Key_Home);
    EXPECT_EQ(f.sheet->VC()->m_centerX, 3);
    EXPECT_EQ(f.sheet->VC()->m_centerY, 4);
}

} // namespace
} // namespace sheet_commands_test
