/*
 * Tests the window that lists the findings of a schematic check. Most tests open a window first,
 * which binds its handlers into the global GuiShell, and then build a small circuit straight into
 * a document. CirCheck runs the check and reaches the window through those hooks, after which the
 * tests compare the rows, click rows, headers or menu items, and read the cursor and selection
 * back from the document. Because the circuit is declared after the window, it is destroyed first,
 * while the window can still be told about it. The last two tests cover saving and restoring the
 * window's placement through XML.
 */
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Ground.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Wire.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/MessagesWinForm.h"
#include "gui/shell/Prefs.h"
#include "support/ScopedEnv.h"
#include "support/gui/PrintTypes.h"
#include "values/XMLNode.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A resistor at p in direction 0 has pin 1 at p, pin 0 at p + (2, 0) and its body at
// p + (1, 0); a ground at p in direction 1 has its pin at p and its body at p + (0, 1).

namespace messages_win_test {
namespace {

// A document built straight into its sheet's list, with every warning on.
struct SCircuit {
    // Preferences is global. This copy is taken before the constructor body turns the warnings on,
    // and the destructor writes it back, so later tests see the settings they would have had
    // without this one.
    SPreferences keep = Preferences;
    CGuiDoc doc;

    SCircuit() {
        Preferences.CirWarnings = true;
        for (bool& on : Preferences.CirWarning)
            on = true;
        // The name shows up in the window caption as "amp - Check schematic".
        doc.m_doc->doc_name = "amp";
    }
    ~SCircuit() { Preferences = keep; }
    CPcts& List() { return *doc.GetSheet(0)->Pcts(); }
    CCurs& Curs() { return *doc.GetSheet(0)->Curs(); }
    void Wire(TPoint a, TPoint b) { Add(std::make_unique<CWire>(a, b)); }
    void Ground(TPoint p) { Add(std::make_unique<CGround>(p, 1)); }
    CElement* Resistor(TPoint p) {
        auto e = std::make_unique<CElement>();
        // Taken before the move, since e is null afterwards. Ownership goes to the sheet's list,
        // so the returned pointer is for looking at the element and must not be deleted by the
        // caller.
        CElement* raw = e.get();
        e->m_pos = p;
        e->SetCmp(doc.m_doc->cmps->AddCmp("R_R"));
        Add(std::move(e));
        return raw;
    }
    // Both pins of a resistor at p wired down to a ground of their own.
    void Ground2(TPoint p) {
        // For p = (6, 2) the pins are at (6, 2) and (8, 2), so the wires run down to (6, 5) and
        // (8, 5), where the two grounds have their pins.
        Wire(p, {p.x, p.y + 3});
        Ground({p.x, p.y + 3});
        Wire({p.x + 2, p.y}, {p.x + 2, p.y + 3});
        Ground({p.x + 2, p.y + 3});
    }
    // Each test that runs a check calls this after adding its elements and before CirCheck.
    void Arrange() { List().ArrangePcts(); }

private:
    void Add(std::unique_ptr<CPct> p) { List().AddPct(std::move(p)); }
};

// The Messages window with the shell's hooks bound to it, shown offscreen.
struct SWindow {
    TMessagesWinForm form{nullptr};
    SWindow() {
        form.SetShellHooks();
        form.show();
        // Lets the pending show and layout events run, so that the item and header positions used
        // for clicks are settled.
        QCoreApplication::processEvents();
    }
    QTableWidget& List() { return *form.MessagesListView; }
    std::vector<std::pair<std::string, std::string>> Rows() {
        std::vector<std::pair<std::string, std::string>> rows;
        // item() returns null for a cell that was never given an item, so this relies on the
        // window filling both columns of each row, even where the text is empty.
        for (int r = 0; r < List().rowCount(); ++r)
            rows.emplace_back(List().item(r, 0)->text().toStdString(),
                              List().item(r, 1)->text().toStdString());
        return rows;
    }
    bool RowImage(int row, int image) {
        // Copies of a QIcon share one cache key, so equal keys mean the row carries that very
        // entry of ImageList and not just a similar picture.
        return List().item(row, 0)->icon().cacheKey() ==
               form.ImageList[std::size_t(image)].cacheKey();
    }
    void ClickRow(int row) {
        const QRect r = List().visualItemRect(List().item(row, 1));
        // visualItemRect gives viewport coordinates, so the click has to go to the viewport and
        // not to the table itself.
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, r.center());
    }
    void ClickHeader(int column) {
        QHeaderView* header = List().horizontalHeader();
        // The middle of the section. Column 0 is 80 pixels wide, so with its left edge at 0 the
        // click lands at x = 40.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
};

using Rows = std::vector<std::pair<std::string, std::string>>;
const char* const kNoGround = "Possibly floating schematic (no ground)";

TEST(MessagesWindow, LayoutCaptionAndHooks) {
    SWindow w;
    EXPECT_TRUE(w.form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.List().columnCount(), 2);
    EXPECT_EQ(w.List().horizontalHeaderItem(0)->text(), "");
    EXPECT_EQ(w.List().horizontalHeaderItem(1)->text(), "  < Click here to check again  >");
    EXPECT_EQ(w.List().horizontalHeader()->sectionSize(0), 80);
    EXPECT_EQ(w.List().rowCount(), 0); // no document bound yet
    EXPECT_TRUE(GuiShell.show_messages && GuiShell.hide_messages && GuiShell.doc_deleted);

    SCircuit s;
    // Hidden first, so that being visible afterwards can be credited to the hook and not to the
    // constructor of SWindow.
    w.form.hide();
    GuiShell.show_messages(&s.doc);
    EXPECT_TRUE(w.form.isVisible());
    EXPECT_EQ(w.form.GuiDoc, &s.doc);
    EXPECT_EQ(w.form.windowTitle(), "amp - Check schematic");
    GuiShell.hide_messages();
    EXPECT_FALSE(w.form.isVisible());
    // Binding null is allowed: the document's name leaves the caption and the list is emptied.
    w.form.InitMessages(nullptr);
    EXPECT_EQ(w.form.windowTitle(), "Check schematic");
    EXPECT_EQ(w.List().rowCount(), 0);
}

TEST(MessagesWindow, HooksAreClearedWithTheWindow) {
    { SWindow w; }
    // The hooks live in a global that outlasts the window. If they stayed set, the next call
    // through them would reach a destroyed form.
    EXPECT_FALSE(GuiShell.show_messages);
    EXPECT_FALSE(GuiShell.hide_messages);
    EXPECT_FALSE(GuiShell.doc_deleted);
}

TEST(MessagesWindow, ACleanCheckShowsOneOkRowWhoseClickDoesNothing) {
    SWindow w;
    SCircuit s;
    s.Resistor({6, 2});
    s.Ground2({6, 2});
    s.Arrange();
    // Parked away from the circuit, so that a click which wrongly moved the cursor would be
    // noticed.
    s.Curs().m_pos = {30, 30};
    w.form.hide();
    // The result does not tell whether the schematic is in order: it is true here with no findings
    // and also true in the next test with two.
    ASSERT_TRUE(s.doc.CirCheck(true));
    EXPECT_TRUE(w.form.isVisible()); // the check shows the window
    EXPECT_EQ(s.doc.GetMessagesCount(), 0);
    // The document holds no messages, yet the list has one row: "OK" is made by the window and has
    // no finding behind it, which is why clicking it must do nothing.
    ASSERT_EQ(w.Rows(), (Rows{{"OK", ""}}));
    EXPECT_TRUE(w.RowImage(0, 0));
    w.ClickRow(0);
    EXPECT_EQ(s.Curs().m_pos, (TPoint{30, 30}));
    for (int i = 0; i < s.List().GetSize(); ++i)
        EXPECT_FALSE(s.List().GetAt(i)->m_selected);
}

TEST(MessagesWindow, AFaultyCheckListsTheFindingsAndAClickLocatesOne) {
    SWindow w;
    SCircuit s;
    CElement* r = s.Resistor({6, 2});
    // This wire touches nothing, but it gets no row of its own: the expected list holds just the
    // resistor and the missing ground.
    s.Wire({20, 20}, {24, 20});
    s.Arrange();
    ASSERT_TRUE(s.doc.CirCheck(true));
    // A finding tied to an element has its name in the first column. One that concerns the whole
    // schematic leaves that column empty and has no place to go to.
    ASSERT_EQ(w.Rows(), (Rows{{"R1", "Not connected"}, {"", kNoGround}}));
    EXPECT_TRUE(w.RowImage(0, 1));
    EXPECT_TRUE(w.RowImage(1, 1));

    // The finding without a place changes nothing.
    w.ClickRow(1);
    EXPECT_EQ(s.Curs().m_pos, (TPoint{0, 0}));
    EXPECT_FALSE(r->m_selected);

    // The resistor's body is at (7, 2): the cursor goes there and the resistor is selected.
    w.ClickRow(0);
    EXPECT_EQ(s.Curs().m_pos, (TPoint{7, 2}));
    EXPECT_TRUE(r->m_selected);

    // Clicked again after the cursor moved away: located again.
    s.Curs().m_pos = {0, 0};
    // Row 0 is already the current row here, so a handler that reacts just to a change of current
    // row would miss this click.
    w.ClickRow(0);
    EXPECT_EQ(s.Curs().m_pos, (TPoint{7, 2}));

    // A second finding reached with the keyboard is located as it is selected.
    s.Wire({40, 40}, {44, 40});
    CElement* r2 = s.Resistor({30, 10});
    s.Arrange();
    ASSERT_TRUE(s.doc.CirCheck(true));
    // A new check replaces the old findings. Had it appended, there would be five rows, two old
    // and three new.
    ASSERT_EQ(w.Rows(), (Rows{{"R1", "Not connected"}, {"R2", "Not connected"}, {"", kNoGround}}));
    w.ClickRow(0);
    EXPECT_EQ(s.Curs().m_pos, (TPoint{7, 2}));
    QTest::keyClick(&w.List(), Qt::Key_Down);
    // The second resistor was placed at (30, 10), so its body is at (31, 10). Locating it also
    // drops the selection of the first one.
    EXPECT_EQ(s.Curs().m_pos, (TPoint{31, 10}));
    EXPECT_TRUE(r2->m_selected);
    EXPECT_FALSE(r->m_selected);
}

TEST(MessagesWindow, OnlyTheSecondHeaderChecksAgain) {
    SWindow w;
    SCircuit s;
    s.Resistor({6, 2});
    s.Arrange();
    ASSERT_TRUE(s.doc.CirCheck(true));
    const Rows faulty{{"R1", "Not connected"}, {"", kNoGround}};
    ASSERT_EQ(w.Rows(), faulty);

    // Mended: the list keeps the old findings until the schematic is checked again.
    s.Ground2({6, 2});
    s.Arrange();
    EXPECT_EQ(w.Rows(), faulty);
    w.ClickHeader(0);
    EXPECT_EQ(w.Rows(), faulty);
    // The document's own messages are just as old as the rows, which shows that the first header
    // did not start a check whose result merely failed to appear.
    EXPECT_EQ(s.doc.GetMessagesCount(), 2);
    // Clicking this header runs the check on the bound document, taking its messages from 2 to 0
    // and refilling the list.
    w.ClickHeader(1);
    EXPECT_EQ(s.doc.GetMessagesCount(), 0);
    EXPECT_EQ(w.Rows(), (Rows{{"OK", ""}}));
}

TEST(MessagesWindow, PopupMenuCommands) {
    SWindow w;
    QMenu& menu = *w.form.MessagesPopupMenu;
    std::vector<std::string> items;
    for (QAction* a : menu.actions())
        items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(items,
              (std::vector<std::string>{"Close window", "Check schematic", "-", "Preferences..."}));
    EXPECT_EQ(w.form.PreferencesItem->toolTip(), "Edit preferences");

    // Without a document or a preferences dialog the two commands are off.
    emit menu.aboutToShow();
    EXPECT_FALSE(w.form.CheckSchematicItem->isEnabled());
    EXPECT_FALSE(w.form.PreferencesItem->isEnabled());

    SCircuit s;
    s.Resistor({0, 0});
    s.Arrange();
    std::string page;
    GuiShell.edit_preferences_at = [&](const char* p) { page = p; };
    w.form.InitMessages(&s.doc);
    // Emitting the signal by hand runs the code that enables the commands without opening the
    // menu. It is repeated here because a document and a preferences hook have arrived since the
    // first time.
    emit menu.aboutToShow();
    EXPECT_TRUE(w.form.CheckSchematicItem->isEnabled());
    EXPECT_TRUE(w.form.PreferencesItem->isEnabled());
    EXPECT_EQ(w.Rows(), (Rows{{"OK", ""}})); // not checked yet
    w.form.CheckSchematicItem->trigger();
    EXPECT_EQ(w.Rows(), (Rows{{"R1", "Not connected"}, {"", kNoGround}}));
    w.form.PreferencesItem->trigger();
    EXPECT_EQ(page, "WarningsTabSheet");
    // The hook is global and its lambda refers to the local string page, so it must be cleared
    // before this function returns.
    GuiShell.edit_preferences_at = nullptr;
    w.form.CloseWindowItem->trigger();
    EXPECT_FALSE(w.form.isVisible());
}

TEST(MessagesWindow, ADeletedDocumentIsLetGo) {
    SWindow w;
    // Created after the window, so its deletion below happens while the window's doc_deleted hook
    // is bound.
    auto other = std::make_unique<CGuiDoc>();
    {
        SCircuit s;
        s.Resistor({0, 0});
        s.Arrange();
        ASSERT_TRUE(s.doc.CirCheck(true));
        other.reset(); // another document going leaves the window alone
        EXPECT_EQ(w.form.GuiDoc, &s.doc);
        EXPECT_TRUE(w.form.isVisible());
    }
    // The document died at the end of the block while the window was showing it. The window must
    // drop its pointer, or the menu and header used below would work on a destroyed document.
    EXPECT_EQ(w.form.GuiDoc, nullptr);
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(w.List().rowCount(), 0);
    emit w.form.MessagesPopupMenu->aboutToShow();
    EXPECT_FALSE(w.form.CheckSchematicItem->isEnabled());
    w.ClickHeader(1); // nothing to check
}

TEST(MessagesWindow, PlacementWrittenAndReadBack) {
    TMessagesWinForm form(nullptr);
    EXPECT_FALSE(form.SerializeMessages(nullptr));
    form.setGeometry(120, 90, 400, 250);
    CXMLNode out("Messages");
    // The write flag of the node picks the direction: SerializeMessages stores the placement when
    // it is true and applies the stored one when it is false.
    out.write = true;
    ASSERT_TRUE(form.SerializeMessages(&out));
    CXMLNode* win = out.GetNode("Win", 0);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->GetAttributeInt("width", 0), 400);
    EXPECT_EQ(win->GetAttributeInt("height", 0), 250);
    EXPECT_TRUE(win->AttributeExists("monitor"));

    // A second form with a geometry of its own, so that a match can come just from the node.
    TMessagesWinForm read(nullptr);
    out.write = false;
    ASSERT_TRUE(read.SerializeMessages(&out));
    EXPECT_EQ(read.geometry(), QRect(120, 90, 400, 250));
}

TEST(MessagesWindow, ThePreferencesFileKeepsTheMessagesElement) {
    QTemporaryDir dir;
    // Where the main window looks first.
    const kx9test::CScopedEnv configHome("XDG_CONFIG_HOME", dir.path().toStdString());
    const AnsiString file = (dir.path() + "/p.kxp").toStdString();
    TMainForm main(dir.path().toStdString() + "/", nullptr);
    // The messages window exists after this call, with its shell hooks already bound.
    main.CreateSingleForms();
    ASSERT_NE(main.MessagesWinForm, nullptr);
    EXPECT_EQ(main.MessagesWinForm->objectName(), "MessagesWinForm");
    EXPECT_TRUE(GuiShell.show_messages);
    main.MessagesWinForm->setGeometry(150, 60, 320, 140);
    ASSERT_TRUE(main.SaveLoadPreferences(true, file, true, false));

    // The file is parsed separately from the main window, so the saved element is checked by
    // itself before loading is tried.
    CXMLNode root("KX9_preferences");
    ASSERT_TRUE(root.ReadFromFile(file));
    CXMLNode* messages = root.GetNode("Messages", 0);
    ASSERT_NE(messages, nullptr);
    CXMLNode* win = messages->GetNode("Win", 0);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->GetAttributeInt("width", 0), 320);
    EXPECT_EQ(win->GetAttributeInt("height", 0), 140);

    // Moved and resized so that the load has something to undo. The first argument of
    // SaveLoadPreferences is true to save and false to load.
    main.MessagesWinForm->setGeometry(10, 10, 500, 300);
    ASSERT_TRUE(main.SaveLoadPreferences(false, file, true, false));
    EXPECT_EQ(main.MessagesWinForm->geometry(), QRect(150, 60, 320, 140));
    EXPECT_FALSE(main.MessagesWinForm->isVisible()); // visibility is not kept
}

} // namespace
} // namespace messages_win_test
