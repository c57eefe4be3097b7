#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/SubCir.h"
#include "gui/analysis/FreqThread.h"
#include "gui/analysis/TranThread.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/Preferences.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "solver/Calc.h"
#include "support/TempFolder.h"
#include "support/XmlText.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/RcSheet.h"
#include "support/gui/RunEnd.h"
#include "support/gui/StatusCirWin.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace run_consent_test {

namespace {

// The RC circuit with two DLL blocks beside it: X1 names a file, X2 carries an attachment.
// Neither is a loadable library, so a run that gets as far as loading fails with the loader's
// error and never with a refusal.
class RunConsent : public kx9test::TempFolderTest {
protected:
    kx9test::SRcSheet rc;
    CElemDll* named = nullptr;
    CElemDll* attached = nullptr;
    AnsiString file;
    kx9test::StatusCirWin win;
    bool autoSave = Preferences.DocAutoSaveOnStart;

    void SetUp() override {
        TempFolderTest::SetUp();
        Preferences.DocAutoSaveOnStart = false;
        file = Path("filter.so");
        WriteBytes(file, "not a shared object");
        CCmp* cmp = nullptr;
        rc.Place("X_DLL", {80, 0}, &cmp);
        named = static_cast<CElemDll*>(cmp);
        named->m_dll = file;
        named->m_main = "Calc";
        rc.Place("X_DLL", {120, 0}, &cmp);
        attached = static_cast<CElemDll*>(cmp);
        attached->attachment = "00AB7F";
        attached->m_main = "Calc";
        rc.Arrange();
        rc.doc->m_cirWin = &win;
    }
    void TearDown() override {
        rc.doc->m_cirWin = nullptr;
        rc.doc->StopTran(false);
        rc.doc->StopFreq();
        SetAttachedDllConsent({});
        Preferences.DocAutoSaveOnStart = autoSave;
        EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 0; }, 60000));
        TempFolderTest::TearDown();
    }
    CGuiDoc& Doc() { return *rc.doc; }
    bool NoWorker() {
        return !Doc().m_tranThread && !Doc().m_tranRunning && !Doc().m_freqThread &&
               !Doc().IsSimRunning(3);
    }
};

// Starts with f while the next message box, if one comes, is answered with button; the box's
// text, or "" when none came.
template <class F>
QString Answer(QMessageBox::StandardButton button, F&& f) {
    QString title, text;
    QTimer* timer = kx9test::CloseNextMessageBox(&title, &text, button);
    f();
    delete timer; // still waiting when no box came
    if (!text.isEmpty()) {
        EXPECT_EQ(title, "KX9");
    }
    return text;
}

TEST_F(RunConsent, NoRefusesTheStartAndIsRemembered) {
    const QString asked = Answer(QMessageBox::No, [this] { Doc().StartTran(0); });
    EXPECT_TRUE(asked.contains(
        QString::fromStdString("X1: " + CElemDll::FindLibrary(Doc().m_doc.get(), file))))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains("X2: library attached to it")) << asked.toStdString();
    EXPECT_TRUE(asked.endsWith("Run these libraries?"));
    EXPECT_TRUE(NoWorker());
    EXPECT_TRUE(Doc().m_doc->agreed_libraries.empty());
    EXPECT_EQ(win.status, "Not started: running its libraries was refused");
    EXPECT_TRUE(win.warn);
    EXPECT_TRUE(Doc().TransientStart(false));

    // The same libraries: refused again without a question, for the AC run too.
    EXPECT_EQ(Answer(QMessageBox::Yes, [this] { Doc().StartTran(0); }), "");
    EXPECT_TRUE(NoWorker());
    EXPECT_EQ(Answer(QMessageBox::Yes, [this] { Doc().StartFreq(true); }), "");
    EXPECT_TRUE(NoWorker());

    // Another attachment is another set: asked again.
    attached->attachment = "00AB7E";
    EXPECT_NE(Answer(QMessageBox::Yes, [this] { Doc().StartTran(0); }), "");
    EXPECT_NE(Doc().m_tranThread, nullptr);
    EXPECT_EQ(Doc().m_doc->agreed_libraries.size(), 2u);
}

TEST_F(RunConsent, YesStartsTheRunAndHoldsForTheSession) {
    EXPECT_NE(Answer(QMessageBox::Yes, [this] { Doc().StartTran(0); }), "");
    ASSERT_NE(Doc().m_tranThread, nullptr);
    EXPECT_TRUE(kx9test::StopTranAndWait(Doc()));
    EXPECT_EQ(Answer(QMessageBox::No, [this] { Doc().StartFreq(true); }), "");
    EXPECT_NE(Doc().m_freqThread, nullptr);
    EXPECT_TRUE(kx9test::StopFreqAndWait(Doc()));
    // X1 naming another file is a new set: asked again, and No refuses it.
    named->m_dll = Path("other.so");
    WriteBytes(named->m_dll, "neither");
    EXPECT_NE(Answer(QMessageBox::No, [this] { Doc().StartTran(0); }), "");
    EXPECT_TRUE(NoWorker());
    named->m_dll = file;

    // The worker's blocks load what was agreed: the run fails at the loader, not at a refusal.
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    Doc().StartTran(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Doc().m_tranThread == nullptr; }, 60000));
    const std::string loaded = "Transient error:\nt=0\nX1 : " + file + " : ";
    EXPECT_TRUE(text.startsWith(QString::fromStdString(loaded))) << text.toStdString();
    EXPECT_FALSE(text.contains("refused")) << text.toStdString();
}

TEST_F(RunConsent, ALibraryAddedWhilePausedIsAskedAtContinue) {
    EXPECT_NE(Answer(QMessageBox::Yes, [this] { Doc().StartTran(0); }), "");
    ASSERT_TRUE(kx9test::StopTranAndWait(Doc()));
    // A paused run (the worker's place taken by a stand-in that is never run) edited: X1 now
    // names another file.
    static int fake;
    Doc().m_tranThread = reinterpret_cast<CTranThread*>(&fake);
    named->m_dll = Path("other.so");
    WriteBytes(named->m_dll, "neither");
    Doc().m_doc->calc->commands.fetch_or(4);
    const QString asked =
        Answer(QMessageBox::No, [this] { EXPECT_FALSE(Doc().ContinueTran(true)); });
    Doc().m_tranThread = nullptr;
    EXPECT_TRUE(asked.contains("other.so")) << asked.toStdString();
    EXPECT_FALSE(Doc().m_tranRunning);
    EXPECT_FALSE(Doc().m_continueEvent->IsSet());
}

TEST_F(RunConsent, ABlockInsideASubcircuitIsNamed) {
    CDoc inner;
    auto* block = static_cast<CElemDll*>(inner.cmps->AddCmp("X_DLL"));
    block->name = "X9";
    block->m_dll = file;
    block->m_main = "Calc";
    CXMLNode cmps("Cmps");
    ASSERT_TRUE(inner.cmps->SerializeCmps(&cmps));
    CCmp* sub = Doc().m_doc->cmps->AddCmp("R_R");
    sub->model = MODEL_SUBCIR;
    sub->attachment =
        "<KX9><Version ver=\"3\" /><Doc><Cir>" + kx9test::OneLine(cmps) + "</Cir></Doc></KX9>";
    const QString asked = Answer(QMessageBox::No, [this] { Doc().StartTran(0); });
    const std::string line = sub->name + ".X9: " + CElemDll::FindLibrary(Doc().m_doc.get(), file);
    EXPECT_TRUE(asked.contains(QString::fromStdString(line))) << asked.toStdString();
    EXPECT_EQ(sub->subcir.m_cmps, nullptr); // read for the question alone
    EXPECT_TRUE(NoWorker());

    // The same subcircuit from a file beside the document, its block naming another library.
    Doc().m_doc->file_name = Path("main.kx9");
    block->m_dll = Path("third.so");
    WriteBytes(block->m_dll, "third");
    CXMLNode again("Cmps");
    ASSERT_TRUE(inner.cmps->SerializeCmps(&again));
    WriteBytes(Path("inner.kx9"), "<KX9><Version ver=\"3\" /><Doc><Cir>" + kx9test::OneLine(again) +
                                      "</Cir></Doc></KX9>");
    sub->attachment.clear();
    sub->subcir.m_file = "inner";
    const QString fromFile = Answer(QMessageBox::No, [this] { Doc().StartTran(0); });
    const std::string third =
        sub->name + ".X9: " + CElemDll::FindLibrary(Doc().m_doc.get(), Path("third.so"));
    EXPECT_TRUE(fromFile.contains(QString::fromStdString(third))) << fromFile.toStdString();
    EXPECT_EQ(sub->attachment, "");
    EXPECT_EQ(sub->subcir.m_cmps, nullptr);
    EXPECT_TRUE(NoWorker());

    // A subcircuit file of an older version is read as the run reads it, converted.
    block->m_dll = Path("fourth.so");
    WriteBytes(block->m_dll, "fourth");
    CXMLNode older("Cmps");
    ASSERT_TRUE(inner.cmps->SerializeCmps(&older));
    WriteBytes(Path("old.kx9"), "<KX9><Doc><Calc />" + kx9test::OneLine(older) + "</Doc></KX9>");
    sub->subcir.m_file = "old";
    const QString fromOld = Answer(QMessageBox::No, [this] { Doc().StartTran(0); });
    const std::string fourth =
        sub->name + ".X9: " + CElemDll::FindLibrary(Doc().m_doc.get(), Path("fourth.so"));
    EXPECT_TRUE(fromOld.contains(QString::fromStdString(fourth))) << fromOld.toStdString();
    EXPECT_EQ(sub->subcir.m_cmps, nullptr);
    EXPECT_TRUE(NoWorker());
}

TEST_F(RunConsent, ACircuitWithoutLibrariesAsksNothing) {
    kx9test::SRcSheet only;
    EXPECT_EQ(Answer(QMessageBox::No, [&only] { only.doc->StartTran(0); }), "");
    EXPECT_NE(only.doc->m_tranThread, nullptr);
    only.doc->StopTran(false);
}

} // namespace

} // namespace run_consent_test
