#include "gui/schematic/CirWinForm.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/shell/MainForm.h"
#include "platform/gui/DrawSurface.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/ToolBars.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace main_form_menus_test {
namespace {

class MainFormMenusTest : public kx9test::MainFormFixture {
protected:
    // The menu bar's titles in order, blank-separated.
    std::string BarTitles() const {
        QStringList titles;
        for (QAction* a : form->menuBar()->actions())
            titles << a->text().remove('&');
        return titles.join(' ').toStdString();
    }
    bool Enabled(const char* name) const { return form->Actions.at(name)->isEnabled(); }
    CGuiDoc* NewDoc() {
        form->Actions["FileNewDocAction"]->trigger();
        Settle();
        return form->ActiveGuiDoc;
    }
    static TCirWinForm* Win(CGuiDoc* doc) { return static_cast<TCirWinForm*>(doc->m_cirWin); }
    void Activate(QWidget* form_) {
        form->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form_));
        Settle();
    }
    // A key released in a widget: input, after which the program refreshes its commands.
    static void KeyRelease(QWidget* w) {
        QKeyEvent e(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

const std::string kMainOnly = "File Window Help";

TEST_F(MainFormMenusTest, CommandsFollowTheProgramStateWithoutOpeningAMenu) {
    Start();
    // No document: nothing to save or close, and no window to show.
    EXPECT_TRUE(Until([&] { return !Enabled("FileSaveDocAction"); }));
    EXPECT_FALSE(Enabled("FileSaveDocAsAction"));
    EXPECT_FALSE(Enabled("FileCloseDocAction"));
    EXPECT_FALSE(Enabled("WindowShowTranAction"));
    EXPECT_TRUE(Enabled("FileNewDocAction"));

    CGuiDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Until([&] { return Enabled("FileSaveDocAction"); }));
    EXPECT_TRUE(Enabled("WindowShowTranAction"));
    EXPECT_TRUE(Enabled("WindowShowCirAction"));

    // The schematic's commands follow its sheet after input reaches the window.
    TCirWinForm* win = Win(doc);
    QAction* selectAll = win->Action("CirSelectAllAction");
    EXPECT_TRUE(Until([&] { return !selectAll->isEnabled(); }));
    win->GetSheet()->Pcts()->AddLine({1, 1}, {5, 1});
    KeyRelease(win->PaintBox);
    EXPECT_TRUE(Until([&] { return selectAll->isEnabled(); }));

    // Closed again: Save goes back to disabled.
    form->Actions["FileCloseDocAction"]->trigger();
    Settle();
    ASSERT_EQ(form->GetGuiDocCount(), 0);
    EXPECT_TRUE(Until([&] { return !Enabled("FileSaveDocAction"); }));
    EXPECT_FALSE(Enabled("WindowShowTranAction"));
}

TEST_F(MainFormMenusTest, DocumentWindowMenusJoinTheMainMenuBarInGroupOrder) {
    Start();
    EXPECT_EQ(BarTitles(), kMainOnly);

    CGuiDoc* first = NewDoc();
    ASSERT_NE(first, nullptr);
    const std::string schematic = "File Edit View Schematic Transient AC Window Help";
    EXPECT_EQ(BarTitles(), schematic);
    // The menus are the window's own, and the window has no menu row of its own.
    EXPECT_EQ(form->menuBar()->actions()[1], Win(first)->EditMenu->menuAction());
    EXPECT_TRUE(Win(first)->findChildren<QMenuBar*>().isEmpty());

    // A second document: its window's menus replace the first one's.
    CGuiDoc* second = NewDoc();
    ASSERT_NE(second, first);
    EXPECT_EQ(BarTitles(), schematic);
    EXPECT_EQ(form->menuBar()->actions()[1], Win(second)->EditMenu->menuAction());

    // The graph windows bring theirs: the transient window its Transient menu, the AC window
    // its View and AC menus.
    second->OpenTran(true);
    Settle();
    EXPECT_EQ(BarTitles(), "File Transient Window Help");
    second->OpenFreq(true);
    Settle();
    EXPECT_EQ(BarTitles(), "File View AC Window Help");

    Activate(first->m_cirWin->Form());
    EXPECT_EQ(BarTitles(), schematic);
    EXPECT_EQ(form->menuBar()->actions()[1], Win(first)->EditMenu->menuAction());

    // The active AC window closes: the document's transient window, which becomes active,
    // brings its menu.
    Activate(second->m_freqWin->Form());
    second->m_freqWin->Form()->close();
    Settle();
    ASSERT_EQ(second->m_freqWin, nullptr);
    EXPECT_EQ(BarTitles(), "File Transient Window Help");

    // With the last document window gone only the main window's menus show.
    for (int n = form->GetGuiDocCount(); n > 0; --n) {
        form->Actions["FileCloseDocAction"]->trigger();
        Settle();
    }
    ASSERT_EQ(form->GetGuiDocCount(), 0);
    EXPECT_EQ(BarTitles(), kMainOnly);
}

TEST_F(MainFormMenusTest, SchematicToolBarsShowEveryButtonWithItsPictureAtTheDefaultSize) {
    Start(); // the first start: maximised
    CGuiDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    TCirWinForm* win = Win(doc);
    ASSERT_GE(win->findChildren<QToolBar*>().size(), 2);
    // The schematic's commands and the main window's show-transient and show-AC buttons.
    EXPECT_EQ(kx9test::CheckToolBarButtons(win), 25 + 2 + 7);
    EXPECT_EQ(win->Action("TransientPauseAction")->toolTip(), "Pause transient");

    EXPECT_EQ(kx9test::CheckToolBarButtons(form->MainToolBar), 7);
}

} // namespace
} // namespace main_form_menus_test
