/*
 * Drives the parameter editors through the main window and checks that text confirmed with OK
 * reaches the component or list being edited, while a cancelled list keeps its old text. The
 * component tests open a document, add a component, make one of its rows current and click that
 * row's button. A callback registered before the click answers the modal editor, and the outcome
 * is then checked through undo and redo. The tests for libraries, DLL variables and the symbol
 * editor skip the row button and start from a function or an action instead.
 */
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "gui/document/GuiDoc.h"
#include "gui/editors/EditCmpForm.h"
#include "gui/editors/EditCodeForm.h"
#include "gui/editors/EditPWLForm.h"
#include "gui/editors/EditRootsForm.h"
#include "gui/editors/EditStringsForm.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/LibraryListEditor.h"
#include "gui/shell/ParamListFrame.h"
#include "platform/StringList.h"
#include "platform/gui/ActionUpdate.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/ModalDriver.h"
#include "values/Param.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace editor_joins_test {
namespace {

// A new document in the main window, its Components window shown; a row of a component is
// edited through the row's editor button as the user does.
class EditorJoins : public kx9test::MainFormFixture {
protected:
    // Set by Open and not owned here; it stays null in the tests that call only Start.
    CGuiDoc* doc = nullptr;

    void Open() {
        Start();
        form->FileNewDoc();
        Settle();
        doc = form->ActiveGuiDoc;
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(ElemWinForm, nullptr);
        ElemWinForm->show();
        Settle();
    }
    // A negative model keeps the one AddCmp chose. The undo list is cleared last, so a test can
    // count from position -1 with the adding itself left out.
    CCmp* Add(const char* code, int model = -1) {
        CCmp* cmp = doc->m_doc->cmps->AddCmp(code);
        if (cmp && model >= 0) cmp->model = model;
        ElemWinForm->Update();
        doc->ClearUndo();
        return cmp;
    }
    // The component's row named name made current; false when it has none.
    bool Current(CCmp* cmp, const char* name) {
        // The frame lists the rows of the selected component, so the selection has to come before
        // the search by name.
        if (!ElemWinForm->SelectElem(cmp->id)) return false;
        TParamListFrame& frame = *ElemWinForm->ParamFrame;
        for (int i = 0; i < frame.ParamCount; ++i)
            if (std::string(frame.Params[std::size_t(i)].name) == name) {
                frame.SetIndex(i);
                return frame.EditBtn->isVisible();
            }
        return false;
    }
    // Clicks the current row's editor button; answer runs in the editor of class T.
    template <class T>
    void ClickEdit(std::function<void(T&)> answer) {
        // Stays false if no editor of class T appears. Without this check the expectations inside
        // answer could be skipped unnoticed.
        bool answered = false;
        // The answer is registered before the click because the click runs the modal editor and
        // returns only once that is closed.
        kx9test::AnswerNextModal<T>([&](T& editor) {
            answered = true;
            answer(editor);
        });
        ElemWinForm->ParamFrame->EditBtn->click();
        EXPECT_TRUE(answered);
    }
    // Gives "?" for an unknown parameter or one without a value, so a failed comparison prints
    // something readable. Code is read as its raw text, other kinds through GetText.
    static std::string Value(CCmp* cmp, const char* name) {
        const std::optional<CParam> p = cmp->GetParameter(name);
        if (!p || !p->value) return "?";
        return p->kind == CParam::kCode ? *p->Text() : p->GetText();
    }
    // One undo step from before to after: undone, then redone.
    void OneStep(CCmp* cmp, const char* name, int undoBefore, const std::string& before,
                 const std::string& after) {
        // Leaves the new value in place at the end, since the redo comes last. The position check
        // rules out an edit recorded as two steps: from -1 it must arrive at 0.
        EXPECT_EQ(Value(cmp, name), after);
        EXPECT_EQ(doc->m_undoPos, undoBefore + 1);
        EXPECT_TRUE(doc->m_modified);
        ElemWinForm->ElemWinUndoAction->trigger();
        EXPECT_EQ(Value(cmp, name), before);
        ElemWinForm->ElemWinRedoAction->trigger();
        EXPECT_EQ(Value(cmp, name), after);
    }
};

TEST_F(EditorJoins, TheMainWindowMakesTheEditorsItsFormsJoin) {
    Start();
    EXPECT_NE(EditStringsForm, nullptr);
    ASSERT_NE(EditPWLForm, nullptr);
    EXPECT_EQ(EditPWLForm->parent(), form.get());
    ASSERT_NE(EditCmpForm, nullptr);
    // Tests that the hook is set, not what it returns; a later test calls it.
    EXPECT_TRUE(EditCmpForm->EditDllVariables);
    for (const int kind : {CParam::kTextList, CParam::kPWL, CParam::kCode, CParam::kRoots})
        EXPECT_NE(ParamEditorOfKind(kind), nullptr) << kind;
    // The PWL editor is a child of the main window and goes with it, so the global pointer must be
    // null afterwards instead of dangling.
    form.reset();
    EXPECT_EQ(EditPWLForm, nullptr);
}

TEST_F(EditorJoins, AListThroughTheTextListEditorIsOneStep) {
    Open();
    CCmp* block = Add("X_C");
    *block->GetParamsList().Find("IC")->Text() = "1, 2,,3";
    // The text was written straight into the parameter, which records no undo step, so the window
    // has to be refreshed by hand.
    ElemWinForm->Update();
    ASSERT_TRUE(Current(block, "IC"));
    ClickEdit<TEditStringsForm>([&](TEditStringsForm& e) {
        EXPECT_EQ(e.windowTitle().toStdString(), block->name + ".IC");
        EXPECT_FALSE(e.PlusBtn->isVisible());
        // The text is split at the commas alone: the blank before 2 and the empty third item both
        // reach the editor. They vanish on OK, which is why an untouched list still makes a step
        // from "1, 2,,3" to "1,2,3".
        EXPECT_EQ(e.Lines(), (std::vector<AnsiString>{"1", " 2", "", "3"}));
        e.OkBtn->click();
    });
    OneStep(block, "IC", -1, "1, 2,,3", "1,2,3");
}

TEST_F(EditorJoins, ACodeEditIsOneStepAndCtrlZBringsTheOldCodeBack) {
    Open();
    CCmp* block = Add("X_C");
    const std::string first = Value(block, "Code");
    const std::string second = "main() {\r\nout1 = 2 * in1;\r\n}";
    ASSERT_TRUE(Current(block, "Code"));
    // OK without a change: no step, not modified.
    ClickEdit<TEditCodeForm>([&](TEditCodeForm& e) {
        EXPECT_EQ(e.windowTitle().toStdString(), block->name + ".Code");
        e.OkBtn->click();
    });
    EXPECT_EQ(doc->m_undoPos, -1);
    EXPECT_FALSE(doc->m_modified);
    ClickEdit<TEditCodeForm>([&](TEditCodeForm& e) {
        e.SetMemoText(second);
        e.OkBtn->click();
    });
    OneStep(block, "Code", -1, first, second);
    // The redo in OneStep left the second code in place, so one Ctrl+Z has to bring the first
    // back. The key needs an active window and the focus in the grid.
    ElemWinForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ElemWinForm));
    ElemWinForm->CmpStringGrid->setFocus();
    QTest::keyClick(ElemWinForm->CmpStringGrid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Value(block, "Code"), first);
}

TEST_F(EditorJoins, RootsAndATableThroughTheirEditorsAreOneStepEach) {
    Open();
    CCmp* z = Add("Z_Z", MODEL_ROOTS);
    ASSERT_TRUE(Current(z, "Roots"));
    const std::string roots = Value(z, "Roots");
    ClickEdit<TEditRootsForm>([&](TEditRootsForm& e) {
        EXPECT_EQ(e.windowTitle().toStdString(), z->name + ".Roots");
        // Both calls come before the typing, so the expected text does not depend on the roots a
        // new component starts with.
        e.DeleteRoots(false);
        e.DeleteRoots(true);
        e.PoleStringGrid->item(0, 1)->setText("-7");
        QTest::mouseClick(e.OkBtn, Qt::LeftButton);
    });
    OneStep(z, "Roots", -1, roots, "0,1,-7,0");

    // Add clears the undo list again, so the table's step also counts from -1.
    CCmp* r = Add("R_R", MODEL_PWL);
    r->GetParamsList().Find("pwl")->PWLText()->m_text = "1,2,3";
    ElemWinForm->Update();
    ASSERT_TRUE(Current(r, "pwl"));
    ClickEdit<TEditPWLForm>([&](TEditPWLForm& e) {
        EXPECT_EQ(e.windowTitle().toStdString(), r->name + ".pwl");
        // Row 1, column 2 holds the third number of "1,2,3", hence "1,2,5".
        e.PWLStringGrid->item(1, 2)->setText("5");
        e.OkBtn->click();
    });
    OneStep(r, "pwl", -1, "1,2,3", "1,2,5");
}

TEST_F(EditorJoins, EditLibrariesRunsTheTextListEditorWithItsFolderButton) {
    Start();
    for (const bool ok : {false, true}) {
        // Both the input and the result of the call: replaced on OK, untouched on Cancel.
        AnsiString text = "/lib/a";
        kx9test::AnswerNextModal<TEditStringsForm>([ok](TEditStringsForm& e) {
            EXPECT_EQ(e.windowTitle(), "Edit Libraries");
            EXPECT_TRUE(e.PlusBtn->isVisible());
            EXPECT_EQ(e.Text(), "/lib/a");
            e.SetText("/lib/a\n/lib/b");
            (ok ? e.OkBtn : e.CancelBtn)->click();
        });
        EXPECT_EQ(EditLibraryList(form.get(), "Edit Libraries", text), ok);
        EXPECT_EQ(text, ok ? "/lib/a\n/lib/b" : "/lib/a");
    }
}

TEST_F(EditorJoins, DllVariablesRunTheTextListEditorWithItsHint) {
    Start();
    ASSERT_TRUE(EditCmpForm && EditCmpForm->EditDllVariables);
    TStringList lines;
    lines.Add("k=0");
    lines.Add("gain=125e-3");
    kx9test::AnswerNextModal<TEditStringsForm>([](TEditStringsForm& e) {
        EXPECT_EQ(e.windowTitle(), "X1 component variables");
        EXPECT_FALSE(e.PlusBtn->isVisible());
        EXPECT_TRUE(e.DLLVarsLabel->isVisible());
        EXPECT_EQ(e.Lines(), (std::vector<AnsiString>{"k=0", "gain=125e-3"}));
        e.SetLines({"k=2.5", "gain=1"});
        e.OkBtn->click();
    });
    ASSERT_TRUE(EditCmpForm->EditDllVariables("X1 component variables", lines));
    EXPECT_EQ(lines.Items(), (std::vector<std::string>{"k=2.5", "gain=1"}));
    // isHidden asks for the label's own state. isVisible would be false anyway once the editor is
    // closed, and would not show that the hint was taken away for the next list.
    EXPECT_TRUE(EditStringsForm->DLLVarsLabel->isHidden());
    // Cancel: the lines stay, the hint goes again.
    kx9test::AnswerNextModal<TEditStringsForm>([](TEditStringsForm& e) {
        e.SetLines({"k=9"});
        e.CancelBtn->click();
    });
    EXPECT_FALSE(EditCmpForm->EditDllVariables("X1 component variables", lines));
    EXPECT_EQ(lines.Items(), (std::vector<std::string>{"k=2.5", "gain=1"}));
    EXPECT_TRUE(EditStringsForm->DLLVarsLabel->isHidden());
}

TEST_F(EditorJoins, EditComponentOpensTheSymbolEditor) {
    Open();
    CCmp* r = Add("R_R");
    ElemWinForm->SelectElem(r->id);
    // Enabled states are refreshed only on an update, so one is forced before they are read.
    kx9::UpdateAllActions();
    EXPECT_FALSE(ElemWinForm->ElemWinEditCmp->isEnabled()); // no symbol of its own
    CCmp* block = Add("X_C");
    ElemWinForm->SelectElem(block->id);
    ASSERT_TRUE(doc->EditCmp(false, block->id, false, nullptr));
    kx9::UpdateAllActions();
    ASSERT_TRUE(ElemWinForm->ElemWinEditCmp->isEnabled());
    // Remains null if the editor never opens, which fails the last comparison.
    CCmp* shown = nullptr;
    kx9test::AnswerNextModal<TEditCmpForm>([&](TEditCmpForm& e) {
        shown = e.m_cmp;
        e.reject();
    });
    ElemWinForm->ElemWinEditCmp->trigger();
    EXPECT_EQ(shown, block);
}

} // namespace
} // namespace editor_joins_test
