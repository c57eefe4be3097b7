#include "gui/shell/ToolWindows.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "document/Variable.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/ParamListFrame.h"
#include "gui/shell/VarWinForm.h"
#include "models/ElemR.h"
#include "platform/Thread.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "support/gui/RcSheet.h"
#include "values/Formula.h"
#include "values/XMLNode.h"

#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace tool_windows_test {
namespace {

struct DrawCounter : CCirWin {
    void SetCaption() override {}
    void NewPrefs() override {}
    void DrawCir() override {}
    void SetStatus(const AnsiString&, bool) override {}
};

bool WaitUntil(const std::function<bool()>& ready) {
    // Only a test that would hang reaches the bound.
    return QTest::qWaitFor(ready, 60000);
}

// The RC low-pass (V(C1) traced) with both tool windows bound to it, R1 shown in the
// Components window.
struct Fixture {
    SGuiShell keep = GuiShell;
    int statusTimer = Preferences.TranUpdateStatusTimer;
    bool autoSave = Preferences.DocAutoSaveOnStart;
    kx9test::GraphArea area{600, 400};
    kx9test::SRcSheet rc;
    CGuiDoc& doc = *rc.doc;
    DrawCounter cir;
    TElemWinForm elem{nullptr};
    TVarWinForm vars{nullptr};
    CTrace* trace = nullptr;

    Fixture() {
        Preferences.TranUpdateStatusTimer = 100;
        Preferences.DocAutoSaveOnStart = false;
        doc.m_doc->screen = 1e-3;
        doc.m_doc->step = 1e-5;
        trace = kx9test::AddTrace(*doc.m_doc->tran->traces, TRACE_V, rc.c->id, "V(C1)");
        doc.m_cirWin = &cir;
        ElemWinForm = &elem;
        VarWinForm = &vars;
        elem.SetShellHooks();
        vars.SetShellHooks();
        SetToolWindowHooks(true);
        elem.show();
        vars.show();
        elem.InitElemWin(&doc);
        vars.InitVarWin(&doc);
        elem.SelectElem(rc.r->id);
        QCoreApplication::processEvents();
    }
    ~Fixture() {
        if (doc.m_tranThread) doc.StopTran(true);
        EXPECT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
        doc.m_cirWin = nullptr;
        GuiShell = keep;
        Preferences.TranUpdateStatusTimer = statusTimer;
        Preferences.DocAutoSaveOnStart = autoSave;
    }
    // Text typed into the Components window's current row and left there, not accepted.
    void TypePending(const char* text) {
        QLineEdit* edit = elem.ParamFrame->ParamEdit;
        ASSERT_TRUE(edit->isVisible());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    void Enter() { QTest::keyClick(elem.ParamFrame->ParamEdit, Qt::Key_Return); }
    double R() const { return static_cast<CElemR*>(rc.r)->m_r.value; }
    int Records() const { return doc.m_undo->ChildCount(); }
    bool Waiting() const { return doc.m_tranThread && !doc.m_tranRunning; }
    // The last point of V(C1), at the end of the screen.
    bool Last(double& t, double& y) const {
        CTranLock lock(doc.m_doc->tran.get());
        CData* data = trace->current_run;
        return data && data->GetCount() > 0 && data->GetDataAt(data->GetCount() - 1, &t, &y, false);
    }
};

TEST(ToolWindows, TextPendingAtRunStartIsStoredAndTheRunUsesIt) {
    Fixture f;
    f.TypePending("2k");
    f.doc.StartTran(0);
    ASSERT_NE(f.doc.m_tranThread, nullptr);
    EXPECT_EQ(f.R(), 2000.0);
    EXPECT_EQ(f.Records(), 1);
    EXPECT_TRUE(f.doc.m_modified);
    ASSERT_TRUE(WaitUntil([&] { return f.Waiting(); }));
    // tau = 2 kOhm x 1 uF: at the screen's end (1 ms) 1 - exp(-t / 2 ms) of the step.
    double t = 0, y = 0;
    ASSERT_TRUE(f.Last(t, y));
    EXPECT_NEAR(t, 1e-3, 1e-5);
    EXPECT_NEAR(y, 1.0 - std::exp(-t / 2e-3), 1e-4);

    // Read-only while the run computed; editable at the screen's end, and the continued run
    // takes what was typed meanwhile too.
    f.elem.ParamFrame->SetIndex(0);
    ASSERT_TRUE(f.elem.ParamFrame->ParamEdit->isVisible());
    f.TypePending("500");
    ASSERT_TRUE(f.doc.ContinueTran(true));
    EXPECT_EQ(f.R(), 500.0);
    EXPECT_EQ(f.Records(), 2);
    EXPECT_FALSE(f.elem.ParamFrame->ParamEdit->isVisible());
    EXPECT_TRUE(f.doc.StopTran(false));
}

TEST(ToolWindows, TextPendingAtARefillIsStoredAsOneStep) {
    Fixture f;
    f.TypePending("3k");
    ASSERT_TRUE(GuiShell.elem_update);
    GuiShell.elem_update();
    EXPECT_EQ(f.R(), 3000.0);
    EXPECT_EQ(f.Records(), 1);
    EXPECT_TRUE(f.doc.m_modified);
    // Rebinding to another document stores into the one the text was typed for.
    f.TypePending("4k");
    f.elem.InitElemWin(nullptr);
    EXPECT_EQ(f.R(), 4000.0);
    EXPECT_EQ(f.Records(), 2);
}

TEST(ToolWindows, TextPendingAtAnUndoIsAStepOfItsOwnFirst) {
    Fixture f;
    f.TypePending("2k");
    f.Enter();
    ASSERT_EQ(f.R(), 2000.0);
    f.TypePending("5k");
    // The schematic window's Undo.
    f.doc.m_replay = true;
    ASSERT_TRUE(f.doc.Undo(true, true));
    f.doc.m_replay = false;
    EXPECT_EQ(f.R(), 2000.0);
    f.doc.m_replay = true;
    ASSERT_TRUE(f.doc.Undo(true, false));
    f.doc.m_replay = false;
    EXPECT_EQ(f.R(), 5000.0);
}

TEST(ToolWindows, RowsOfADeletedComponentGoBeforeItAndNothingPendingIsStored) {
    Fixture f;
    f.TypePending("7k");
    CSheet* sheet = f.doc.GetSheet(0);
    CPcts* pcts = sheet->Pcts();
    int at = -1;
    for (int i = 0; i < pcts->GetSize() && at < 0; ++i)
        if (pcts->GetAt(i) == f.rc.er) at = i;
    ASSERT_GE(at, 0);
    const int id = f.rc.r->id;
    sheet->DeletePct(at);
    ASSERT_EQ(f.doc.m_doc->cmps->GetCmp(id), nullptr);
    EXPECT_EQ(f.elem.ParamFrame->ParamCount, 0);
    EXPECT_EQ(f.elem.ParamFrame->Cmp, nullptr);
    EXPECT_FALSE(f.elem.ParamFrame->ParamEdit->isVisible());
    // The refill that follows lists what is left and records nothing.
    GuiShell.elem_update();
    EXPECT_EQ(f.Records(), 0);
    EXPECT_EQ(f.elem.CmpCount, 2);
}

TEST(ToolWindows, AVariableUndoneWhileItsRowIsShownTakesTheRowWithIt) {
    Fixture f;
    const int id = f.doc.AddVariable("Gain");
    ASSERT_GT(id, 0);
    f.vars.UpdateVarList();
    ASSERT_EQ(f.vars.ParamFrame->ParamCount, 1);
    QLineEdit* edit = f.vars.ParamFrame->ParamEdit;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "9");
    // Undo of "new_var" from the schematic: the typed value is a step of its own first, so
    // the undo takes that back and the variable stays.
    f.doc.m_replay = true;
    ASSERT_TRUE(f.doc.Undo(true, true));
    f.doc.m_replay = false;
    ASSERT_NE(f.doc.m_doc->cmps->GetCmp(id), nullptr);
    // The next undo removes the variable, and its row before it.
    f.doc.m_replay = true;
    ASSERT_TRUE(f.doc.Undo(true, true));
    f.doc.m_replay = false;
    EXPECT_EQ(f.doc.m_doc->cmps->GetCmp(id), nullptr);
    EXPECT_EQ(f.vars.ParamFrame->ParamCount, 0);
    EXPECT_EQ(f.vars.VarCount, 0);
}

} // namespace
} // namespace tool_windows_test
