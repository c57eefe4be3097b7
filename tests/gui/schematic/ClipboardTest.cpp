#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/LabelDot.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Sheets.h"
#include "gui/common/VC.h"
#include "gui/schematic/Wire.h"
#include "support/gui/PrintTypes.h"
#include "support/gui/StatusCirWin.h"
#include "values/XMLNode.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace clipboard_test {
namespace {

struct CirWinForClipboardTest : kx9test::StatusCirWin {
    CirWinForClipboardTest() : StatusCirWin(true) {}
};

using Texts = std::vector<std::string>;

// A document whose first sheet holds a resistor R1 at (0, 0) (pins (2, 0) and (0, 0)), a wire
// from (2, 0) to (4, 0) and a net label "out" at (4, 0); the clipboard starts empty.
struct Clip {
    CirWinForClipboardTest win;
    CGuiDoc doc;
    CCmps& cmps = *doc.m_doc->cmps;

    Clip() {
        doc.m_cirWin = &win;
        QGuiApplication::clipboard()->clear();
        CCmp* r = cmps.AddCmp("R_R");
        auto e = std::make_unique<CElement>();
        e->SetCmp(r);
        List().AddPct(std::move(e));
        List().AddPct(std::make_unique<CWire>(TPoint{2, 0}, TPoint{4, 0}));
        const int out = cmps.AddLabel("out");
        List().AddPct(std::make_unique<CLabelDot>(&cmps, out, TPoint{4, 0}));
        List().ArrangePcts();
    }
    ~Clip() {
        doc.m_cirWin = nullptr;
        QGuiApplication::clipboard()->clear();
    }
    CSheet* Sheet(int i = -1) { return doc.GetSheet(i); }
    CPcts& List(int i = -1) { return *Sheet(i)->Pcts(); }
    void SelectAll(int i = -1) { List(i).Select(nullptr, nullptr, true, -1); }

    // The saved pictures of a sheet, one text each: "wire x,y x,y", "cmp NAME#id x,y",
    // "label NAME#id x,y", "TYPE x,y".
    Texts Saved(int i = -1) {
        CXMLNode node("Sheet");
        Sheet(i)->SerializeSheet(&node);
        Texts out;
        CXMLNode* pcts = node.GetNode("Pcts", 0);
        for (int k = 0; pcts && k < pcts->ChildCount(); ++k) {
            CXMLNode* p = pcts->GetNode(k);
            const std::string type = p->GetAttribute("type", "");
            if (type == "wire") {
                out.push_back("wire " + p->GetAttribute("p0", "") + " " +
                              p->GetAttribute("p1", ""));
                continue;
            }
            std::string text = type;
            if (p->GetAttributeInt("id", -1) >= 0) {
                const int id = p->GetAttributeInt("id", 0);
                const CCmp* c = cmps.GetCmp(id);
                text += " " + (c ? c->name : std::string("?")) + "#" + std::to_string(id);
            }
            out.push_back(text + " " + p->GetAttribute("p", ""));
        }
        return out;
    }
    int SelectedCount(int i = -1) { return List(i).GetSelectedCount(); }
};

// The texts of after that before does not hold (as many times as after holds more), sorted.
Texts Added(Texts before, Texts after) {
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    Texts added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

AnsiString ClipText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

struct SSavedTwice {
    std::string first, second;
};

// The document saved, the file opened into a new document and that saved again, as opening
// gives it: without a schematic window.
SSavedTwice SaveOpenSave(CGuiDoc& doc) {
    QTemporaryDir folder;
    const AnsiString first = (folder.path() + "/first.kx9").toStdString();
    const AnsiString second = (folder.path() + "/second.kx9").toStdString();
    auto bytes = [](const AnsiString& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    CCirWin* const win = doc.m_cirWin;
    doc.m_cirWin = nullptr;
    const bool saved = doc.SaveGuiDoc(first);
    doc.m_cirWin = win;
    EXPECT_TRUE(saved) << doc.m_error;
    CGuiDoc back;
    EXPECT_TRUE(back.OpenGuiDoc(first)) << back.m_error;
    EXPECT_TRUE(back.SaveGuiDoc(second)) << back.m_error;
    return {bytes(first), bytes(second)};
}

TEST(Clipboard, CopyNeedsASelectionInSelectModeWithNothingCarried) {
    Clip c;
    EXPECT_FALSE(c.Sheet()->CopySelection(false));
    c.SelectAll();
    EXPECT_TRUE(c.Sheet()->CopySelection(false));
    c.Sheet()->Curs()->m_mode = CCurs::kWireMode;
    EXPECT_FALSE(c.Sheet()->CopySelection(false));
    c.Sheet()->Curs()->m_mode = CCurs::kSelectMode;
    c.Sheet()->Curs()->SetElem("R_R");
    EXPECT_FALSE(c.Sheet()->CopySelection(false));
    c.Sheet()->Curs()->ClearElem();
    // Asking puts nothing on the clipboard.
    EXPECT_EQ(ClipText(), "");
}

TEST(Clipboard, PasteInPlaceRenamesRenumbersAndJoinsTheNetLabel) {
    Clip c;
    const int labelId = c.cmps.GetCmp(AnsiString("out"))->id;
    const int rId = c.cmps.GetCmp(AnsiString("R1"))->id;
    c.SelectAll();
    c.Sheet()->Curs()->m_pos = {1, 1};
    ASSERT_TRUE(c.Sheet()->CopySelection(true));
    const AnsiString text = ClipText();
    EXPECT_EQ(text.rfind("<KX9_selection p=\"1,1\" sel=\"", 0), 0u) << text;
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    c.Sheet()->UnselectAll(nullptr);
    EXPECT_FALSE(c.doc.m_modified);

    // The cursor three grid steps lower: the copy lands three steps below the original.
    c.Sheet()->Curs()->m_pos = {1, 4};
    ASSERT_TRUE(c.Sheet()->PasteSelection(false));
    ASSERT_TRUE(c.Sheet()->PasteSelection(true));
    const int r2 = c.cmps.GetCmp(AnsiString("R2"))->id;
    EXPECT_NE(r2, rId);
    Texts saved = c.Saved();
    std::sort(saved.begin(), saved.end());
    const std::string out = "label out#" + std::to_string(labelId);
    EXPECT_EQ(saved, (Texts{"cmp R1#" + std::to_string(rId) + " 0,0",
                            "cmp R2#" + std::to_string(r2) + " 0,3", out + " 4,0", out + " 4,3",
                            "wire 2,0 4,0", "wire 2,3 4,3"}));
    // One net label component, shown twice; the pasted pictures are selected.
    EXPECT_EQ(c.cmps.list.size(), 3u);
    EXPECT_EQ(c.doc.CountLabels(labelId), 2);
    EXPECT_EQ(c.SelectedCount(), 3);
    EXPECT_TRUE(c.doc.m_modified);
    EXPECT_EQ(c.win.status, "");

    // A second paste over the first takes the next free name.
    c.Sheet()->UnselectAll(nullptr);
    ASSERT_TRUE(c.Sheet()->PasteSelection(true));
    EXPECT_NE(c.cmps.GetCmp(AnsiString("R3")), nullptr);
    EXPECT_EQ(c.doc.CountLabels(labelId), 3);
}

TEST(Clipboard, PasteIntoAnotherDocumentKeepsNamesAndIds) {
    Clip from;
    from.SelectAll();
    ASSERT_TRUE(from.Sheet()->CopySelection(true));
    const Texts original = from.Saved();
    CGuiDoc to;
    CCmps& cmps = *to.m_doc->cmps;
    ASSERT_TRUE(to.GetSheet(-1)->PasteSelection(true));
    EXPECT_EQ(cmps.list.size(), 2u);
    ASSERT_NE(cmps.GetCmp(AnsiString("R1")), nullptr);
    EXPECT_EQ(cmps.GetCmp(AnsiString("R1"))->id, from.cmps.GetCmp(AnsiString("R1"))->id);
    ASSERT_NE(cmps.GetCmp(AnsiString("out")), nullptr);
    EXPECT_TRUE(cmps.GetCmp(AnsiString("out"))->IsLabel());
    EXPECT_EQ(to.GetSheet(-1)->Pcts()->GetSize(), 3);
}

TEST(Clipboard, ABlockCopyPastesAsABlockAtTheCursor) {
    Clip c;
    c.SelectAll();
    CCurs* curs = c.Sheet()->Curs();
    curs->m_rectSelection = true;
    curs->m_selRect = {-1, -1, 5, 1};
    curs->m_pos = {0, 0};
    ASSERT_TRUE(c.Sheet()->CopySelection(true));
    c.Sheet()->UnselectAll(nullptr);
    EXPECT_FALSE(curs->m_rectSelection);
    curs->m_pos = {10, 2};
    ASSERT_TRUE(c.Sheet()->PasteSelection(true));
    EXPECT_TRUE(curs->m_rectSelection);
    EXPECT_EQ(curs->m_selRect, (TRect{9, 1, 15, 3}));
}

TEST(Clipboard, PasteNeedsTheSelectionNameAtTheStart) {
    Clip c;
    QClipboard* clipboard = QGuiApplication::clipboard();
    EXPECT_FALSE(c.Sheet()->PasteSelection(false));
    clipboard->setText("a note naming <KX9_selection> further inside");
    EXPECT_FALSE(c.Sheet()->PasteSelection(false));
    clipboard->setText("<KX9_sheet name=\"A\" />");
    EXPECT_FALSE(c.Sheet()->PasteSelection(false));
    clipboard->setText("<KX9_selection p=\"0,0\" />");
    EXPECT_TRUE(c.Sheet()->PasteSelection(false));
    c.Sheet()->Curs()->m_mode = CCurs::kWireMode;
    EXPECT_FALSE(c.Sheet()->PasteSelection(false));
}

TEST(Clipboard, AClipboardTextThatDoesNotReadWholeIsRefused) {
    const char* broken[] = {
        // cut off inside the components
        "<KX9_selection p=\"0,0\" sel=\"false\"><Pcts><Pct type=\"wire\" p0=\"0,5\" "
        "p1=\"3,5\" /></Pcts><Cmps>",
        // a start tag never closed
        "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"wire\" p0=\"0,5\" p1=\"3,5\" /><Pct",
        // more after the element
        "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"wire\" p0=\"0,5\" p1=\"3,5\" /></Pcts>"
        "</KX9_selection><Pct type=\"wire\" p0=\"0,6\" p1=\"3,6\" />",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        Clip c;
        const Texts before = c.Saved();
        QGuiApplication::clipboard()->setText(text);
        ASSERT_TRUE(c.Sheet()->PasteSelection(false));
        EXPECT_FALSE(c.Sheet()->PasteSelection(true));
        EXPECT_EQ(c.Saved(), before);
        EXPECT_EQ(c.cmps.list.size(), 2u);
        EXPECT_FALSE(c.doc.m_modified);
        EXPECT_EQ(c.win.status,
                  "Clipboard text is not a readable schematic fragment; nothing pasted");
        EXPECT_TRUE(c.win.warn);
    }
}

TEST(Clipboard, ASheetCopiedIsPastedIntoANewSheetWithItsViewAndCursor) {
    Clip c;
    CSheet* first = c.Sheet(0);
    first->VC()->m_size = 24;
    first->VC()->m_centerX = 7;
    first->VC()->m_centerY = 3.5;
    first->Curs()->m_pos = {3, 2};
    first->Curs()->m_dir = 1;
    const int labelId = c.cmps.GetCmp(AnsiString("out"))->id;
    ASSERT_TRUE(c.doc.GuiCopySheet(false));
    ASSERT_TRUE(c.doc.GuiCopySheet(true));
    EXPECT_EQ(ClipText().rfind("<KX9_sheet name=\"Sheet1\"><VC ", 0), 0u) << ClipText();
    // Copying leaves nothing selected.
    EXPECT_EQ(c.SelectedCount(0), 0);

    ASSERT_TRUE(c.doc.GuiPasteSheet(true));
    ASSERT_EQ(c.doc.GetSheetCount(), 2);
    CSheet* pasted = c.Sheet(1);
    EXPECT_EQ(pasted->VC()->m_size, 24);
    EXPECT_EQ(pasted->VC()->m_centerX, 7);
    EXPECT_EQ(pasted->VC()->m_centerY, 3.5);
    EXPECT_EQ(pasted->Curs()->m_pos, (TPoint{3, 2}));
    EXPECT_EQ(pasted->Curs()->m_dir, 1);
    EXPECT_EQ(c.SelectedCount(1), 0);
    // Same places; the resistor renamed, the label on the one net.
    const int r2 = c.cmps.GetCmp(AnsiString("R2"))->id;
    const std::string out = "label out#" + std::to_string(labelId);
    Texts saved = c.Saved(1);
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved,
              (Texts{"cmp R2#" + std::to_string(r2) + " 0,0", out + " 4,0", "wire 2,0 4,0"}));
    EXPECT_EQ(c.doc.CountLabels(labelId), 2);
    EXPECT_TRUE(c.doc.m_modified);
}

TEST(Clipboard, ASheetTextThatDoesNotReadWholeAddsNoSheet) {
    Clip c;
    QGuiApplication::clipboard()->setText(
        "<KX9_sheet name=\"A\"><VC /><Pcts><Pct type=\"wire\" p0=\"0,5\" p1=\"3,5\" />");
    ASSERT_TRUE(c.doc.GuiPasteSheet(false));
    EXPECT_FALSE(c.doc.GuiPasteSheet(true));
    EXPECT_EQ(c.doc.GetSheetCount(), 1);
    EXPECT_EQ(c.doc.GetActiveSheetIndex(), 0);
    EXPECT_EQ(c.cmps.list.size(), 2u);
    EXPECT_FALSE(c.doc.m_modified);
    EXPECT_EQ(c.win.status, "Clipboard text is not a readable schematic fragment; nothing pasted");
}

// What a paste leaves on the sheet is what opening the saved document gives back: a
// zero-length wire goes and a wire marked as following a drag loses the mark, so that save,
// open and save write the same file.
TEST(Clipboard, PastedWiresAreInTheFormThatOpeningGivesThem) {
    Clip c;
    QGuiApplication::clipboard()->setText(
        "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"wire\" p0=\"3,5\" p1=\"3,5\" />"
        "<Pct type=\"wire\" p0=\"0,6\" p1=\"3,6\" rubber=\"1\" />"
        "<Pct type=\"wire\" p0=\"5,8\" p1=\"5,7\" rubber=\"2\" /></Pcts><Cmps /></KX9_selection>");
    const Texts before = c.Saved();
    ASSERT_TRUE(c.Sheet()->PasteSelection(true));
    const Texts added = Added(before, c.Saved());
    EXPECT_EQ(added, (Texts{"wire 0,6 3,6", "wire 5,7 5,8"}));
    for (const auto& p : c.List().m_pcts)
        EXPECT_EQ(p->m_rubber, 0);

    const SSavedTwice saved = SaveOpenSave(c.doc);
    EXPECT_EQ(saved.second, saved.first);
}

// A sheet text may hold its wires otherwise than a sheet keeps them (a dot on a wire's middle,
// a wire ending on another's middle, overlapping wires): the pasted sheet has them merged and
// split where something meets them, so that its nets join as drawn and the schematic check
// at saving leaves what the next opening and saving keep.
TEST(Clipboard, APastedSheetHasItsWiresInTheSheetsNormalForm) {
    struct SCase {
        const char* what;
        const char* pcts;
        Texts pasted;
    };
    const SCase cases[] = {
        {"a dot on the middle of a wire where a third one ends",
         "<Pct type=\"dot\" p=\"4,0\" /><Pct type=\"wire\" p0=\"2,0\" p1=\"6,0\" />"
         "<Pct type=\"wire\" p0=\"4,0\" p1=\"4,3\" />",
         {"dot 4,0", "wire 2,0 4,0", "wire 4,0 4,3", "wire 4,0 6,0"}},
        {"a wire ending on the middle of another",
         "<Pct type=\"wire\" p0=\"2,0\" p1=\"6,0\" /><Pct type=\"wire\" p0=\"4,0\" p1=\"4,3\" />",
         {"wire 2,0 4,0", "wire 4,0 4,3", "wire 4,0 6,0"}},
        {"two overlapping wires",
         "<Pct type=\"wire\" p0=\"0,5\" p1=\"3,5\" /><Pct type=\"wire\" p0=\"2,5\" p1=\"6,5\" />",
         {"wire 0,5 6,5"}},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.what);
        Clip c;
        QGuiApplication::clipboard()->setText(
            QString("<KX9_sheet name=\"A\"><VC /><Curs /><Pcts>%1</Pcts><Cmps /></KX9_sheet>")
                .arg(k.pcts));
        ASSERT_TRUE(c.doc.GuiPasteSheet(true));
        Texts pasted = c.Saved(1);
        std::sort(pasted.begin(), pasted.end());
        EXPECT_EQ(pasted, k.pasted);
        const SSavedTwice saved = SaveOpenSave(c.doc);
        EXPECT_EQ(saved.second, saved.first);
    }
}

// A pasted sheet's pictures take fresh undo ids, as an opened sheet's do: a sheet text carries
// the ids of the sheet it was copied from, which the new sheet's own pictures would repeat,
// and undoing a step would then change another picture than the one it was recorded for.
TEST(Clipboard, APastedSheetsPicturesTakeFreshUndoIds) {
    Clip c;
    QGuiApplication::clipboard()->setText(
        "<KX9_sheet name=\"A\"><VC /><Curs /><Pcts>"
        "<Pct type=\"wire\" undo_id=\"2\" p0=\"0,0\" p1=\"3,0\" />"
        "<Pct type=\"wire\" undo_id=\"1\" p0=\"0,2\" p1=\"3,2\" /></Pcts><Cmps /></KX9_sheet>");
    ASSERT_TRUE(c.doc.GuiPasteSheet(true));
    ASSERT_EQ(c.doc.GetActiveSheetIndex(), 1);
    CPcts& list = c.List(1);
    std::vector<int> ids;
    for (const auto& p : list.m_pcts)
        ids.push_back(p->m_undoId);
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.m_undoCounter, 2);

    // A wire drawn on the new sheet and undone again leaves the pasted ones as they were.
    ASSERT_GE(list.AddLine({0, 9}, {3, 9}), 0);
    ASSERT_TRUE(c.doc.Undo(true, true));
    EXPECT_EQ(c.Saved(1), (Texts{"wire 0,0 3,0", "wire 0,2 3,2"}));
}

// A point outside the sheet, read or reached through the paste's offset, refuses the whole
// paste: nothing of it joins the sheet, and the status line says so.
TEST(Clipboard, APasteOutsideTheSheetIsRefusedWhole) {
    static_assert(kSheetLimit == 16777216);
    struct SCase {
        const char* what;
        TPoint cursor;
        const char* text;
    };
    const SCase cases[] = {
        {"a ground whose body point would pass the int range",
         {0, 0},
         "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"gnd\" p=\"2147483647,0\" dir=\"0\" />"
         "</Pcts><Cmps /></KX9_selection>"},
        {"an offset beyond the int range",
         {0, 0},
         "<KX9_selection p=\"-2147483648,0\"><Pcts><Pct type=\"wire\" p0=\"0,5\" p1=\"3,5\" />"
         "</Pcts><Cmps /></KX9_selection>"},
        {"one wire end a step outside",
         {0, 0},
         "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"wire\" p0=\"0,5\" p1=\"3,5\" />"
         "<Pct type=\"wire\" p0=\"0,-16777217\" p1=\"0,0\" /></Pcts><Cmps /></KX9_selection>"},
        {"a dot at the edge moved one step on",
         {1, 0},
         "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"dot\" p=\"16777216,3\" /></Pcts><Cmps />"
         "</KX9_selection>"},
        {"a label outside",
         {0, 0},
         "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"label\" id=\"9\" p=\"-16777217,0\" />"
         "</Pcts><Cmps><Cmp type=\"label\" id=\"9\" name=\"far\" model=\"Label\" /></Cmps>"
         "</KX9_selection>"},
        {"a component outside",
         {0, 0},
         "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"cmp\" id=\"9\" p=\"0,2147483647\" />"
         "</Pcts><Cmps><Cmp type=\"R_R\" id=\"9\" name=\"R9\" model=\"R\" /></Cmps>"
         "</KX9_selection>"},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.what);
        Clip c;
        c.Sheet()->Curs()->m_pos = k.cursor;
        const Texts before = c.Saved();
        QGuiApplication::clipboard()->setText(k.text);
        ASSERT_TRUE(c.Sheet()->PasteSelection(false));
        EXPECT_FALSE(c.Sheet()->PasteSelection(true));
        EXPECT_EQ(c.Saved(), before);
        EXPECT_EQ(c.cmps.list.size(), 2u);
        EXPECT_FALSE(c.doc.m_modified);
        EXPECT_EQ(c.doc.m_undoCount, 0);
        EXPECT_EQ(c.win.status,
                  "Clipboard text is not a readable schematic fragment; nothing pasted");
    }
    // At the edges themselves everything is pasted.
    Clip c;
    c.Sheet()->Curs()->m_pos = {1, 0};
    const Texts before = c.Saved();
    QGuiApplication::clipboard()->setText(
        "<KX9_selection p=\"0,0\"><Pcts><Pct type=\"dot\" p=\"16777215,-16777216\" />"
        "<Pct type=\"gnd\" p=\"-16777216,16777216\" dir=\"2\" /></Pcts><Cmps /></KX9_selection>");
    ASSERT_TRUE(c.Sheet()->PasteSelection(true));
    const Texts added = Added(before, c.Saved());
    EXPECT_EQ(added, (Texts{"dot 16777216,-16777216", "gnd -16777215,16777216"}));
}

// A block selection's rectangle moved beyond the sheet is held at its edge.
TEST(Clipboard, ABlockRectangleIsHeldWithinTheSheet) {
    Clip c;
    c.Sheet()->Curs()->m_pos = {5, -5};
    QGuiApplication::clipboard()->setText(
        "<KX9_selection p=\"0,0\" sel=\"true\" left=\"2147483647\" top=\"-2147483648\" "
        "right=\"2147483647\" bottom=\"1\"><Pcts><Pct type=\"dot\" p=\"1,1\" /></Pcts>"
        "<Cmps /></KX9_selection>");
    ASSERT_TRUE(c.Sheet()->PasteSelection(true));
    EXPECT_TRUE(c.Sheet()->Curs()->m_rectSelection);
    EXPECT_EQ(c.Sheet()->Curs()->m_selRect, (TRect{kSheetLimit, -kSheetLimit, kSheetLimit, -4}));
}

// A sheet text: a picture outside refuses it whole; a view and cursor far off are brought
// within reach, a view size out of range within its limits.
TEST(Clipboard, ASheetTextIsReadWithinTheSheet) {
    {
        Clip c;
        QGuiApplication::clipboard()->setText(
            "<KX9_sheet name=\"A\"><VC /><Curs /><Pcts><Pct type=\"wire\" p0=\"0,5\" p1=\"3,5\" />"
            "<Pct type=\"gnd\" p=\"2147483647,0\" /></Pcts><Cmps /></KX9_sheet>");
        ASSERT_TRUE(c.doc.GuiPasteSheet(false));
        EXPECT_FALSE(c.doc.GuiPasteSheet(true));
        EXPECT_EQ(c.doc.GetSheetCount(), 1);
        EXPECT_FALSE(c.doc.m_modified);
    }
    struct SCase {
        const char* vc;
        const char* curs;
        int size;
        double x, y;
        TPoint pos;
    };
    const double far = kViewLimit;
    const SCase cases[] = {
        {"size=\"0\" center_x=\"1e300\" center_y=\"-1e300\"",
         "p=\"2147483647,-2147483648\"",
         1,
         far,
         -far,
         {kViewLimit, -kViewLimit}},
        {"size=\"100000\" center_x=\"nan\" center_y=\"-8388608\"",
         "p=\"-8388608,8388608\"",
         128,
         0,
         -far,
         {-kViewLimit, kViewLimit}},
        {"size=\"-3\" center_x=\"2.5\" center_y=\"-7\"", "p=\"3,-2\"", 1, 2.5, -7, {3, -2}},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.vc);
        Clip c;
        QGuiApplication::clipboard()->setText(
            QString("<KX9_sheet name=\"A\"><VC %1 /><Curs %2 /><Pcts><Pct type=\"wire\" "
                    "p0=\"0,5\" p1=\"3,5\" /></Pcts><Cmps /></KX9_sheet>")
                .arg(k.vc, k.curs));
        ASSERT_TRUE(c.doc.GuiPasteSheet(true));
        CSheet* pasted = c.Sheet(1);
        EXPECT_EQ(pasted->VC()->m_size, k.size);
        EXPECT_EQ(pasted->VC()->m_centerX, k.x);
        EXPECT_EQ(pasted->VC()->m_centerY, k.y);
        EXPECT_EQ(pasted->Curs()->m_pos, k.pos);
        EXPECT_EQ(c.Saved(1), (Texts{"wire 0,5 3,5"}));
    }
}

} // namespace
} // namespace clipboard_test
