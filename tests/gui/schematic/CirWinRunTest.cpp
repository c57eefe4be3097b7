#include "document/Doc.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/document/GuiDoc.h"
#include "support/gui/MessageBoxes.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace cir_win_run_test {
namespace {

// The run commands of the schematic window follow the document's gates.
struct SRunWindow {
    CGuiDoc* doc = new CGuiDoc; // the window deletes it
    std::unique_ptr<TCirWinForm> win = std::make_unique<TCirWinForm>(nullptr, doc);

    SRunWindow() {
        // An empty circuit steps on through a screen that lasts far longer than the test.
        doc->m_doc->screen = 1e4;
        doc->m_doc->step = 1e-4;
        win->resize(600, 400);
        win->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(win.get(), 60000));
    }
    ~SRunWindow() {
        doc->m_freqThread = nullptr;
        doc->StopTran(true);
    }
    bool Enabled(const char* name) {
        win->UpdateActions();
        return win->Action(name)->isEnabled();
    }
    void Trigger(const char* name) {
        win->UpdateActions();
        win->Action(name)->trigger();
    }
    std::string Gates() {
        std::string s;
        for (const char* name :
             {"TransientStartAction", "TransientPauseAction", "TransientContinueAction",
              "TransientStopAction", "CirSettingsAction", "CirCheckAction"})
            s += Enabled(name) ? '1' : '0';
        return s;
    }
};

TEST(CirWinRun, RunActionsFollowTheRunState) {
    SRunWindow w;
    EXPECT_EQ(w.Gates(), "100011");
    w.Trigger("TransientStartAction");
    ASSERT_NE(w.doc->m_tranThread, nullptr);
    EXPECT_EQ(w.Gates(), "010100");
    w.Trigger("TransientPauseAction");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.doc->m_tranRunning; }, 60000));
    EXPECT_EQ(w.Gates(), "101111");
    w.Trigger("TransientContinueAction");
    EXPECT_TRUE(w.doc->IsTranRunning());
    EXPECT_EQ(w.Gates(), "010100");
    w.Trigger("TransientStopAction");
    EXPECT_EQ(w.doc->m_tranThread, nullptr);
    EXPECT_EQ(w.Gates(), "100011");
    // An AC run refuses them all.
    static int fake;
    w.doc->m_freqThread = reinterpret_cast<CFreqThread*>(&fake);
    EXPECT_EQ(w.Gates(), "000000");
}

TEST(CirWinRun, ClosingTheWindowStopsAPausedRunAndAsksForUnsavedChanges) {
    SRunWindow w;
    w.Trigger("TransientStartAction");
    w.doc->PauseTran();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.doc->m_tranRunning; }, 60000));
    w.doc->m_modified = true;
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text, QMessageBox::Cancel);
    EXPECT_FALSE(w.win->close());
    EXPECT_EQ(w.doc->m_tranThread, nullptr); // stopped before the question
    EXPECT_EQ(title, "KX9");
    EXPECT_EQ(text.toStdString(),
              "Do you want to save the changes you made to " + w.doc->m_doc->doc_name + " ?");
    EXPECT_TRUE(w.win->isVisible());
}

} // namespace
} // namespace cir_win_run_test
