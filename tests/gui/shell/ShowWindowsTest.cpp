#include "gui/analysis/GraphWinBase.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/shell/MainForm.h"
#include "support/gui/MainFormFixture.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

namespace show_windows_test {
namespace {

class ShowWindowsTest : public kx9test::MainFormFixture {
protected:
    CGuiDoc* NewDoc() {
        form->Actions["FileNewDocAction"]->trigger();
        Settle();
        return form->ActiveGuiDoc;
    }
    // The key as the user gives it: to the widget with the focus in the active main window.
    void Key(Qt::Key key) {
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, key);
        Settle();
    }
};

TEST_F(ShowWindowsTest, F2F5AndF8BringEachWindowBack) {
    Start();
    CGuiDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_tranWin, nullptr);

    // F5 opens the transient window, which a close takes away and F5 brings back.
    Key(Qt::Key_F5);
    ASSERT_NE(doc->m_tranWin, nullptr);
    doc->m_tranWin->Form()->close();
    ASSERT_TRUE(Until([&] { return doc->m_tranWin == nullptr; }));
    ASSERT_EQ(form->ActiveGuiDoc, doc);
    Key(Qt::Key_F5);
    ASSERT_NE(doc->m_tranWin, nullptr);
    EXPECT_TRUE(doc->m_tranWin->Form()->isVisible());

    // The same for the AC window with F8, from the transient window.
    Key(Qt::Key_F8);
    ASSERT_NE(doc->m_freqWin, nullptr);
    doc->m_freqWin->Form()->close();
    ASSERT_TRUE(Until([&] { return doc->m_freqWin == nullptr; }));
    Key(Qt::Key_F8);
    ASSERT_NE(doc->m_freqWin, nullptr);

    // F2 restores and activates the schematic window.
    auto* schematic = qobject_cast<QMdiSubWindow*>(doc->m_cirWin->Form());
    ASSERT_NE(schematic, nullptr);
    schematic->showMinimized();
    Settle();
    Key(Qt::Key_F2);
    EXPECT_FALSE(schematic->isMinimized());
    EXPECT_EQ(form->MdiArea->activeSubWindow(), schematic);
}

TEST_F(ShowWindowsTest, TheSchematicWindowsBarsHoldTheShowButtons) {
    Start();
    CGuiDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    QWidget* cir = doc->m_cirWin->Form();
    int found = 0;
    for (QToolBar* bar : cir->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a == form->Actions["WindowShowTranAction"] ||
                a == form->Actions["WindowShowACAction"])
                ++found;
    EXPECT_EQ(found, 2);
    // Their buttons bring the windows back as the keys do.
    form->Actions["WindowShowACAction"]->trigger();
    Settle();
    EXPECT_NE(doc->m_freqWin, nullptr);
}

} // namespace
} // namespace show_windows_test
