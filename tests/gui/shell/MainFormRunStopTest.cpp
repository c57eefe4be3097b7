#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/shell/MainForm.h"
#include "platform/Thread.h"
#include "platform/gui/SyncDispatcher.h"
#include "solver/Calc.h"
#include "support/gui/HeldRun.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/MessageBoxes.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace main_form_run_stop_test {
namespace {

// The repository's top folder, from this folder's data folder.
const std::filesystem::path kTop =
    std::filesystem::path(KX9_TEST_DATA_DIR "/../../../..").lexically_normal();

// Documents of the main window whose runs a test holds in the hold block's read.
class MainFormRunStop : public kx9test::MainFormFixture {
protected:
    std::unique_ptr<kx9test::CHeldRun> held;

    void SetUp() override {
        MainFormFixture::SetUp();
        held = std::make_unique<kx9test::CHeldRun>(files.path().toStdString());
        Start();
    }
    void TearDown() override {
        const bool timedOut = held->TimedOut();
        held.reset();
        EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 0; }, 60000));
        // The watchdog let the worker go: the code under test had waited for it.
        EXPECT_FALSE(timedOut);
        MainFormFixture::TearDown();
    }
    // A new document running a screen far longer than the test; with hold its worker stays in
    // the hold block's read.
    CGuiDoc* StartRun(bool hold) {
        form->FileNewDoc();
        CGuiDoc* doc = form->ActiveGuiDoc;
        doc->m_doc->screen = 1e4;
        doc->m_doc->step = 1e-4;
        if (hold) kx9test::CHeldRun::AddBlock(*doc, {80, 0});
        doc->StartTran(0);
        EXPECT_NE(doc->m_tranThread, nullptr);
        return doc;
    }
    // The RC low-pass example, V1 its AC source, whose AC sweep's worker stays inside its
    // first point.
    CGuiDoc* StartSweep() {
        const std::string file = files.filePath("RcLowPass.kx9").toStdString();
        std::filesystem::copy_file(kTop / "examples/RcLowPass.kx9", file);
        form->OpenGuiDocMain(file);
        CGuiDoc* doc = form->ActiveGuiDoc;
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        doc->m_doc->ac_source = doc->m_doc->cmps->GetCmp(AnsiString("V1"))->id;
        doc->m_freqPointHook = held->Hook();
        doc->StartFreq(false);
        EXPECT_NE(doc->m_freqThread, nullptr);
        return doc;
    }
};

TEST_F(MainFormRunStop, ClosingAndExitDuringAHeldSweepAnswerAtOnce) {
    CGuiDoc* const doc = StartSweep();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return held->Held(); }, 60000));
    // The schematic, the transient and the AC window.
    const QList<QMdiSubWindow*> windows = form->MdiArea->subWindowList();
    ASSERT_EQ(windows.size(), 3);
    const std::pair<std::string, std::string> refused{"Close",
                                                      "Cannot close: simulation is running"};
    {
        // Refused at once, running or stopping, every window and the run kept.
        kx9test::AnswerBoxes boxes;
        std::vector<std::pair<std::string, std::string>> said{
            {"Close", "Cannot close document: simulation is running"}};
        EXPECT_FALSE(form->FileClose(true));
        for (const bool stopping : {false, true}) {
            if (stopping) {
                ASSERT_TRUE(doc->ACStop(true));
                EXPECT_TRUE(doc->m_freqStopping);
            }
            for (QMdiSubWindow* sub : windows) {
                EXPECT_FALSE(sub->close());
                said.push_back(refused);
            }
            EXPECT_FALSE(form->close());
            said.push_back(refused);
        }
        Settle();
        EXPECT_EQ(boxes.Said(), said);
    }
    EXPECT_EQ(form->GetGuiDocCount(), 1);
    EXPECT_EQ(form->MdiArea->subWindowList(), windows);
    EXPECT_TRUE(doc->m_freqStopping);

    // Once the worker has ended the program exits without a question.
    held->Release();
    ASSERT_TRUE(QTest::qWaitFor([doc] { return doc->m_freqThread == nullptr; }, 60000));
    EXPECT_TRUE(form->close());
    Settle();
    EXPECT_EQ(form->GetGuiDocCount(), 0);
    EXPECT_TRUE(form->MdiArea->subWindowList().isEmpty());
}

TEST_F(MainFormRunStop, ClosingADocumentWhoseWorkerIsBlockedAnswersAtOnce) {
    CGuiDoc* const other = StartRun(false);
    CGuiDoc* const doc = StartRun(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return held->Held(); }, 60000));
    ASSERT_EQ(form->ActiveGuiDoc, doc);
    EXPECT_TRUE(form->FileClose(true));
    Settle();
    // The window and the listing have gone; the document waits for its worker out of sight.
    EXPECT_EQ(form->GetGuiDocCount(), 1);
    EXPECT_EQ(form->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(form->ActiveGuiDoc, other);
    // The other document's run goes on meanwhile.
    EXPECT_TRUE(other->IsTranRunning());
    const double t = other->m_doc->calc->t;
    EXPECT_TRUE(QTest::qWaitFor([&] { return other->m_doc->calc->t > t; }, 60000));
    EXPECT_EQ(kx9::CThread::Alive(), 2);

    held->Release();
    EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 1; }, 60000));
    EXPECT_TRUE(other->IsTranRunning());
    EXPECT_TRUE(other->StopTran(false));
}

TEST_F(MainFormRunStop, ExitWithABlockedWorkerSavesAndClosesEverythingWithoutIt) {
    CGuiDoc* const other = StartRun(false);
    CGuiDoc* const doc = StartRun(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return held->Held(); }, 60000));
    doc->Modified();
    other->Modified();
    dialogAnswer = Path("held.kx9");
    {
        // Yes for the held document: its run is told to stop and its changes are saved
        // although the worker does not end; No for the other.
        kx9test::AnswerBoxes boxes({QMessageBox::No, QMessageBox::Yes});
        EXPECT_TRUE(form->close());
        Settle();
        EXPECT_EQ(boxes.seen.size(), 2u);
    }
    EXPECT_TRUE(std::filesystem::exists(Path("held.kx9")));
    EXPECT_EQ(form->GetGuiDocCount(), 0);
    EXPECT_TRUE(form->MdiArea->subWindowList().isEmpty());
    // The exit's wait for the workers ends without the held one.
    EXPECT_FALSE(kx9::ServeEventsUntil([] { return kx9::CThread::Alive() == 0; }, 100));
    EXPECT_GE(kx9::CThread::Alive(), 1);

    held->Release();
    EXPECT_TRUE(kx9::ServeEventsUntil([] { return kx9::CThread::Alive() == 0; }, 60000));
}

} // namespace
} // namespace main_form_run_stop_test
