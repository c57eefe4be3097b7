/*
 * Tests the window that lists a document's variables: its rows, adding, removing and editing, the
 * undo records these leave, its stored settings, its tool bar and its refusals during a transient
 * run. Each test builds a Fixture, which ties one window to one document through the global shell,
 * then drives the window and checks the window or the document behind it. Dialogs and message
 * boxes are modal, so a test sets up their answers before the call that opens them.
 */
#include "gui/shell/VarWinForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Variable.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/RenameForm.h"
#include "gui/shell/ParamListFrame.h"
#include "gui/shell/ToolWindows.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ToolBars.h"
#include "values/Formula.h"
#include "values/XMLNode.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace var_win_form_test {
namespace {

struct Fixture {
    // Members are initialised in declaration order, so this copy holds the shell as it was before
    // the document, the form and the hooks set in the constructor.
    SGuiShell keep = GuiShell;
    CGuiDoc doc;
    TVarWinForm form{nullptr};

    explicit Fixture(std::vector<const char*> vars = {}) {
        doc.m_doc->doc_name = "vars";
        // The variables go straight into the document before the window is attached, so the undo
        // list holds only what a test does through the window; the ChildCount checks rely on that.
        for (const char* v : vars)
            doc.m_doc->cmps->AddVariable(v);
        VarWinForm = &form;
        form.SetShellHooks();
        SetToolWindowHooks(true);
        form.show();
        form.InitVarWin(&doc);
        QCoreApplication::processEvents();
    }
    // The shell is restored while the form and the document still exist; after this body the form
    // is destroyed first, then the document it shows.
    ~Fixture() { GuiShell = keep; }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (const CParam& p : form.ParamFrame->Params)
            names.emplace_back(p.name);
        return names;
    }
    CVariable* Var(const char* name) {
        // Gives null when the component found under this name is not a variable, as the cast is
        // checked at run time.
        return dynamic_cast<CVariable*>(doc.m_doc->cmps->GetCmp(AnsiString(name)));
    }
    // Answers the "Add variable" dialog with name (empty: Cancel), keeping what it proposed.
    QString Add(const char* name) {
        QString proposed;
        // The answer is armed before VarPlus opens the dialog. It runs inside that call, so
        // capturing the local by reference is sound, and the proposal is read before the edit is
        // overwritten.
        kx9test::AnswerNextModal<TRenameForm>([&proposed, name](TRenameForm& d) {
            EXPECT_EQ(d.windowTitle(), "Add variable");
            EXPECT_EQ(d.Label->text(), "Name");
            proposed = d.Edit->text();
            if (!*name) return d.CancelBtn->click();
            d.Edit->setText(name);
            d.OkBtn->click();
        });
        form.VarPlus(true);
        return proposed;
    }
};

TEST(VarWinForm, RowsAreTheVariablesByName) {
    Fixture f({"Gain", "Vin"});
    EXPECT_EQ(f.form.windowTitle(), "vars - Variables");
    EXPECT_EQ(f.form.property("helpContext").toInt(), TVarWinForm::kHelpContext);
    EXPECT_EQ(f.form.VarCount, 2);
    EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"Gain", "Vin"}));
    EXPECT_EQ(f.form.ParamFrame->Params[0].kind, CParam::kFormula);
    // Detaching the document must leave no rows behind, and the title loses its document name.
    f.form.InitVarWin(nullptr);
    EXPECT_EQ(f.form.windowTitle(), "Variables");
    EXPECT_EQ(f.form.ParamFrame->ParamCount, 0);
}

TEST(VarWinForm, AddProposesTheFirstFreeVarNumberAndRefusesANameInUse) {
    Fixture f;
    EXPECT_EQ(f.Add("Var1"), "Var1");
    f.Add("Var3");
    // Var1 and Var3 are taken, so the proposal fills the gap at 2 instead of continuing with 4.
    // The empty name cancels, so the count below stays at 2.
    EXPECT_EQ(f.Add(""), "Var2");
    EXPECT_EQ(f.form.VarCount, 2);
    EXPECT_EQ(f.form.ParamFrame->Index, 1); // Var3, the last added, is current

    // A component that is not a variable takes the name R1: names are shared by all components,
    // while VarCount counts variables only.
    f.doc.m_doc->cmps->AddCmp("R_R");
    kx9test::AnswerBoxes boxes;
    f.Add("R1");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Add variable");
    EXPECT_EQ(boxes.seen[0].text, "R1 : name is already used by another component");
    EXPECT_EQ(f.form.VarCount, 2);
}

TEST(VarWinForm, RemovingTheLastOfThreeMakesTheNewLastCurrent) {
    Fixture f({"A", "B", "C"});
    f.form.ParamFrame->SetIndex(2);
    kx9test::AnswerBoxes boxes;
    EXPECT_TRUE(f.form.VarMinus(true));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Do you want to remove variable 'C' ?");
    EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"A", "B"}));
    // Index 2 no longer exists with two rows left, so the selection drops to 1, which is B.
    EXPECT_EQ(f.form.ParamFrame->Index, 1);
}

TEST(VarWinForm, DeleteAllIsOneRecordOfAStepPerVariable) {
    Fixture f({"A", "B", "C"});
    kx9test::AnswerBoxes boxes({QMessageBox::No});
    EXPECT_FALSE(f.form.VarDelete(true));
    EXPECT_EQ(f.form.VarCount, 3);
    boxes.answers = {QMessageBox::Yes};
    EXPECT_TRUE(f.form.VarDelete(true));
    EXPECT_EQ(boxes.seen.back().text, "Do you want to delete all variables?");
    EXPECT_EQ(f.form.VarCount, 0);
    // The refused attempt left no record, and the confirmed one left a single record holding three
    // del_var steps.
    ASSERT_EQ(f.doc.m_undo->ChildCount(), 1);
    CXMLNode* record = f.doc.m_undo->GetNode(0);
    ASSERT_EQ(record->ChildCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(record->GetNode(i)->name, "del_var");
    // With no variables left there is nothing to delete, and the call reports that by returning
    // false.
    EXPECT_FALSE(f.form.VarDelete(false));
}

TEST(VarWinForm, EnterAtTheQuestionsToRemoveVariablesKeepsThem) {
    Fixture f({"A", "B"});
    f.form.ParamFrame->SetIndex(1);
    // NoButton stands for pressing Enter, so each box gives its default button; one entry serves
    // each of the two questions.
    kx9test::AnswerBoxes boxes({QMessageBox::NoButton, QMessageBox::NoButton});
    EXPECT_FALSE(f.form.VarMinus(true));
    EXPECT_FALSE(f.form.VarDelete(true));
    ASSERT_EQ(boxes.seen.size(), 2u);
    for (const auto& seen : boxes.seen)
        EXPECT_EQ(seen.byDefault, QMessageBox::No) << seen.text;
    EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"A", "B"}));
}

TEST(VarWinForm, AValueChangeIsOneStepAndItsUndoSelectsThatVariable) {
    Fixture f({"A", "B", "C"});
    f.form.ParamFrame->SetIndex(1);
    QLineEdit* edit = f.form.ParamFrame->ParamEdit;
    edit->setFocus();
    edit->selectAll();
    // Clears the selected old text; Return then commits the formula, which is evaluated, so 3*4 is
    // stored as 12.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "3*4");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(f.Var("B")->val.value, 12.0);
    EXPECT_TRUE(f.doc.m_modified);
    ASSERT_EQ(f.doc.m_undo->ChildCount(), 1);
    EXPECT_EQ(f.doc.m_undo->GetNode(0)->GetNode(0)->name, "param_cmp");

    // Moves the selection away from B, so that index 1 after the undo can only come from the undo
    // itself.
    f.form.ParamFrame->SetIndex(0);
    f.form.VarWinUndoAction->trigger();
    EXPECT_EQ(f.Var("B")->val.value, 0.0);
    EXPECT_EQ(f.form.ParamFrame->Index, 1);
    f.form.VarWinRedoAction->trigger();
    EXPECT_EQ(f.Var("B")->val.value, 12.0);
}

TEST(VarWinForm, PreferencesElementKeepsVisibilityPlacementAndTheValueColumn) {
    Fixture f;
    f.form.ParamFrame->ParamWidth = 91;
    CXMLNode node("Variables");
    node.write = true;
    EXPECT_TRUE(f.form.SerializeVarWin(&node));
    EXPECT_TRUE(node.GetAttributeBool("visible", false));
    EXPECT_EQ(node.GetAttributeInt("param_width", 0), 91);
    CXMLNode* win = node.GetNode("Win", 0);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->GetAttributeInt("width", 0), f.form.width());

    // A different width is set before reading, so getting 91 back proves that it came from the
    // node. The write flag decides the direction of the same call.
    f.form.ParamFrame->ParamWidth = 60;
    node.write = false;
    node.SetAttributeBool("visible", false);
    EXPECT_TRUE(f.form.SerializeVarWin(&node));
    EXPECT_EQ(f.form.ParamFrame->ParamWidth, 91);
    EXPECT_FALSE(f.form.isVisible());
    node.SetAttributeBool("visible", true);
    EXPECT_TRUE(f.form.SerializeVarWin(&node));
    EXPECT_TRUE(f.form.isVisible());
    EXPECT_FALSE(f.form.SerializeVarWin(nullptr));
}

TEST(VarWinForm, EveryToolBarButtonHasAPictureOfItsOwn) {
    Fixture f;
    EXPECT_EQ(kx9test::CheckToolBarButtons(f.form.ToolBar), 3);
    kx9test::ExpectOwnPictures(f.form.ToolBar);
}

TEST(VarWinForm, NothingIsAddedOrRemovedDuringARun) {
    Fixture f({"A"});
    static int fakeWorker = 0;
    // Only a non-null pointer is needed to look like a run in progress; no CTranThread lives at
    // this address, so nothing may use it as one.
    f.doc.m_tranThread = reinterpret_cast<CTranThread*>(&fakeWorker);
    f.doc.m_tranRunning = true;
    EXPECT_FALSE(f.form.VarPlus(false));
    EXPECT_FALSE(f.form.VarMinus(false));
    // A is still there, so this false comes from the run and not from an empty list.
    EXPECT_FALSE(f.form.VarDelete(false));
    f.doc.m_tranThread = nullptr;
    f.doc.m_tranRunning = false;
    // The same calls succeed once the run's marks are cleared. Passing false skips the dialog and
    // the question, so no answers are prepared.
    EXPECT_TRUE(f.form.VarPlus(false));
    EXPECT_TRUE(f.form.VarMinus(false));
}

} // namespace
} // namespace var_win_form_test
