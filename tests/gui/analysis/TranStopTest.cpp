#include "document/Doc.h"
#include "document/Tran.h"
#include "gui/analysis/TranThread.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/Thread.h"
#include "solver/Calc.h"
#include "support/TempFolder.h"
#include "support/gui/GraphArea.h"
#include "support/gui/HeldRun.h"
#include "support/gui/RcSheet.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace tran_stop_test {

namespace {

// The RC low-pass with the hold block beside it: its worker stays in the block's read at the
// first step until the test lets it go.
class TranStop : public kx9test::TempFolderTest {
protected:
    kx9test::GraphArea area{800, 600};
    bool autoSave = Preferences.DocAutoSaveOnStart;
    std::unique_ptr<kx9test::CHeldRun> held;
    std::unique_ptr<kx9test::SRcSheet> rc;

    void SetUp() override {
        TempFolderTest::SetUp();
        Preferences.DocAutoSaveOnStart = false;
        held = std::make_unique<kx9test::CHeldRun>(dir_.string());
        rc = std::make_unique<kx9test::SRcSheet>();
        rc->doc->m_doc->screen = 100.0; // longer than any test
        rc->doc->m_doc->step = 1e-5;
        kx9test::CHeldRun::AddBlock(*rc->doc, {80, 0});
    }
    void TearDown() override {
        const bool timedOut = held->TimedOut();
        held.reset();
        rc.reset();
        Preferences.DocAutoSaveOnStart = autoSave;
        EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 0; }, 60000));
        // The watchdog let the worker go: the code under test had waited for it.
        EXPECT_FALSE(timedOut);
        TempFolderTest::TearDown();
    }
    CGuiDoc& Doc() { return *rc->doc; }
    QString Hint() {
        auto* win = dynamic_cast<TTranWinForm*>(Doc().m_tranWin.get());
        return win ? win->TranProgressPanel->toolTip() : QString();
    }
};

TEST_F(TranStop, StopAnswersAtOnceWhileTheWorkerIsBlockedAndEndsTheRunWhenItReturns) {
    CGuiDoc& d = Doc();
    d.StartTran(1);
    ASSERT_NE(d.m_tranThread, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return held->Held(); }, 60000));

    ASSERT_TRUE(d.TransientStop(true));
    EXPECT_TRUE(d.m_doc->calc->terminate);
    // Stopping: the worker may still read the circuit, so the run counts as running.
    EXPECT_NE(d.m_tranThread, nullptr);
    EXPECT_TRUE(d.m_tranStopping);
    EXPECT_TRUE(d.IsTranRunning());
    EXPECT_EQ(Hint(), "Stopping...");
    for (const bool allowed :
         {d.TransientStart(false), d.TransientStop(false), d.TransientPause(false),
          d.TransientContinue(false), d.ACStart(false), d.CirCheck(false)})
        EXPECT_FALSE(allowed);
    // The window goes on answering; the worker stays where it is.
    QApplication::processEvents();
    EXPECT_TRUE(d.m_tranStopping);

    held->Release();
    ASSERT_TRUE(QTest::qWaitFor([&d] { return d.m_tranThread == nullptr; }, 60000));
    EXPECT_FALSE(d.m_tranStopping);
    EXPECT_FALSE(d.IsTranRunning());
    EXPECT_EQ(Hint(), "Stopped");
    EXPECT_TRUE(d.TransientStart(false));
    EXPECT_TRUE(d.CirCheck(false));
}

TEST_F(TranStop, AStartWhilePausedWaitsForTheOldWorkerToEnd) {
    CGuiDoc& d = Doc();
    held->Release(); // this run is not held
    d.StartTran(0);
    ASSERT_TRUE(QTest::qWaitFor([&d] { return d.m_doc->calc->t > 1e-4; }, 60000));
    {
        CTranLock lock(d.m_doc->tran.get());
        d.PauseTran();
    }
    ASSERT_TRUE(QTest::qWaitFor([&d] { return d.m_tranThread && !d.m_tranRunning; }, 60000));
    // A start from the paused run stops it and starts afresh once the old worker has ended.
    ASSERT_TRUE(d.TransientStart(true));
    EXPECT_TRUE(d.m_tranStopping);
    ASSERT_TRUE(QTest::qWaitFor([&d] { return d.m_tranThread && !d.m_tranStopping; }, 60000));
    EXPECT_TRUE(d.IsTranRunning());
    EXPECT_TRUE(d.m_tranRunning);
    d.StopTran(false);
}

} // namespace

} // namespace tran_stop_test
