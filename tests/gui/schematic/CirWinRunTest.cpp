#include "document/Doc.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/document/GuiDoc.h"
#include "platform/Thread.h"
#include "solver/Calc.h"
#include "support/gui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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
        if (!doc) return;
        doc->m_freqThread = nullptr;
        doc->StopTran(true);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !doc->m_tranThread; }, 60000));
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
    // Until the worker's end has come through the event loop the run is stopping: nothing
    // may start or edit what it may still read.
    EXPECT_TRUE(w.doc->m_tranStopping);
    EXPECT_EQ(w.Gates(), "000000");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.doc->m_tranThread; }, 60000));
    EXPECT_EQ(w.Gates(), "100011");
    // An AC run refuses them all.
    static int fake;
    w.doc->m_freqThread = reinterpret_cast<CFreqThread*>(&fake);
    EXPECT_EQ(w.Gates(), "000000");
}

TEST(CirWinRun, ClosingAModifiedDocumentAsksFirstAndCancelKeepsTheRunGoing) {
    SRunWindow w;
    w.Trigger("TransientStartAction");
    ASSERT_NE(w.doc->m_tranThread, nullptr);
    w.doc->m_modified = true;
    const std::string question =
        "Do you want to save the changes you made to " + w.doc->m_doc->doc_name + " ?";
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        if (paused) {
            w.doc->PauseTran();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w.doc->m_tranRunning; }, 60000));
        }
        QString title, text;
        bool runningAtTheQuestion = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            runningAtTheQuestion = w.doc->m_tranThread && !w.doc->m_tranStopping;
            title = box->windowTitle();
            text = box->text();
            answer.stop();
            box->button(QMessageBox::Cancel)->click();
        });
        answer.start(2);
        EXPECT_FALSE(w.win->close());
        EXPECT_EQ(title, "KX9");
        EXPECT_EQ(text.toStdString(), question);
        EXPECT_TRUE(runningAtTheQuestion);
        EXPECT_TRUE(w.win->isVisible());
        // Cancelled, the run is as it was: not told to stop.
        ASSERT_NE(w.doc->m_tranThread, nullptr);
        EXPECT_FALSE(w.doc->m_tranStopping);
        EXPECT_FALSE(w.doc->m_doc->calc->terminate);
        EXPECT_EQ(w.doc->m_tranRunning, !paused);
    }
    // Going on after the question, the run computes further.
    const double t = w.doc->m_doc->calc->t;
    ASSERT_TRUE(w.doc->ContinueTran(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.doc->m_doc->calc->t > t; }, 60000));

    // No closes the window and only then tells the run to stop. The window goes, and the
    // document with it once its worker has ended.
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text, QMessageBox::No);
    EXPECT_TRUE(w.win->close());
    EXPECT_TRUE(w.doc->m_tranStopping);
    EXPECT_TRUE(w.doc->m_doc->calc->terminate);
    const QPointer<TCirWinForm> form = w.win.release();
    w.doc = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 0; }, 60000));
}

} // namespace
} // namespace cir_win_run_test
