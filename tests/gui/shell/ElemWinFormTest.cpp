/*
 * Checks the Components window: its grid of components and labels, the model box, the parameter
 * frame, the toolbar actions and the way focus and selection move between them. Most tests build a
 * Fixture, which binds a window of its own to a small circuit and installs the shell hooks; they
 * then act through those hooks, typed keys or direct calls and compare the grid, the component,
 * the undo tree or the saved text. The last test uses the real main window instead, to follow the
 * active document. Values written straight into a component show up in the grid only after Update.
 */
#include "gui/shell/ElemWinForm.h"

#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/editors/EditPWLStringsForm.h"
#include "gui/shell/ParamListFrame.h"
#include "gui/shell/ToolWindows.h"
#include "gui/shell/VarWinForm.h"
#include "models/ElemR.h"
#include "platform/gui/ActionUpdate.h"
#include "solver/Calc.h"
#include "support/gui/DialogLayout.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/PlotInput.h"
#include "support/gui/RcSheet.h"
#include "support/gui/ToolBars.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace elem_win_form_test {
namespace {

// Stands in for the schematic window, so that a test can tell whether a change asked for a redraw
// without drawing anything.
struct DrawCounter : CCirWin {
    int draws = 0;
    void SetCaption() override {}
    void NewPrefs() override {}
    void DrawCir() override { ++draws; }
    void SetStatus(const AnsiString&, bool) override {}
};

// The RC circuit with a net label and a variable, in a Components window bound to it.
struct Fixture {
    SGuiShell keep = GuiShell;
    kx9test::SRcSheet rc;
    CGuiDoc& doc = *rc.doc;
    DrawCounter cir;
    TElemWinForm form{nullptr};

    // The order matters: the name and the additional components are in place before InitElemWin
    // fills the title and the grid, and the hooks are set before a test sends anything through
    // GuiShell.
    Fixture() {
        doc.m_doc->doc_name = "rc";
        doc.m_doc->cmps->AddLabel("out");
        doc.m_doc->cmps->AddVariable("Var1");
        doc.m_cirWin = &cir;
        ElemWinForm = &form;
        form.SetShellHooks();
        SetToolWindowHooks(true);
        form.show();
        form.InitElemWin(&doc);
        QCoreApplication::processEvents();
    }
    // Runs while the members still exist. The false thread pointer is taken back and the document
    // let go of cir, which is destroyed before it; restoring GuiShell last removes the hooks that
    // lead to this form.
    ~Fixture() {
        SetRunning(0);
        doc.m_cirWin = nullptr;
        GuiShell = keep;
    }
    // One string for each row, from the top; a cell without an item gives an empty string, so
    // indexes match the grid's rows.
    std::vector<std::string> Column(int c) {
        std::vector<std::string> cells;
        for (int r = 0; r < form.CmpStringGrid->rowCount(); ++r) {
            const QTableWidgetItem* item = form.CmpStringGrid->item(r, c);
            cells.push_back(item ? item->text().toStdString() : "");
        }
        return cells;
    }
    // The document as saved, its date of change left out. A component edit first puts an AC
    // source id that names no component to -1.
    std::string Saved() {
        // Called before the first edit too, so the -1 described above is already in the text that
        // later saves are compared with. The fixed date keeps two saves of the same content equal.
        doc.CmpModified();
        doc.m_modifiedDate = "fixed";
        CXMLNode root("KX9");
        // Puts the node in writing mode, so that SaveDocNode fills it instead of reading from it.
        root.write = true;
        doc.SaveDocNode(&root);
        AnsiString text;
        root.WriteToString(text);
        return text;
    }
    // Replaces the text as a user would: select, erase, type, and Return to commit. The edit has
    // to be visible, which means that a row must be current and no run may be computing.
    void Type(const char* text) {
        QLineEdit* edit = form.ParamFrame->ParamEdit;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The cast is unchecked and relies on rc.r being the circuit's resistor. The value is in base
    // units, so 2.2k reads as 2200.
    double R() const { return static_cast<CElemR*>(rc.r)->m_r.value; }
    // 0 idle, 1 the transient computes, 2 the transient paused.
    void SetRunning(int state) {
        // Only its address is used, as a thread pointer that is not null; nothing may treat it as
        // a real thread. It is static so the address stays valid. Paused is the state with a
        // thread set but m_tranRunning false.
        static int fakeWorker = 0;
        doc.m_tranThread = state ? reinterpret_cast<CTranThread*>(&fakeWorker) : nullptr;
        doc.m_tranRunning = state == 1;
        if (GuiShell.set_running_forms) GuiShell.set_running_forms(state == 1);
    }
    // Looks two levels down: the operations are children of the undo tree's top nodes. A node
    // whose name equals op adds 1, another adds 0.
    int UndoSteps(const char* op) {
        int count = 0;
        for (int i = 0; i < doc.m_undo->ChildCount(); ++i)
            for (int k = 0; k < doc.m_undo->GetNode(i)->ChildCount(); ++k)
                count += doc.m_undo->GetNode(i)->GetNode(k)->name == op;
        return count;
    }
};

TEST(ElemWinForm, ListsComponentsAndLabelsButNoVariablesAndTagsTheAcSource) {
    Fixture f;
    EXPECT_EQ(f.form.windowTitle(), "rc - Components");
    EXPECT_EQ(f.form.CmpStringGrid->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(f.form.CmpStringGrid->horizontalHeaderItem(1)->text(), "Value");
    // Two of the additions are told apart here: the label "out" is listed, the variable "Var1" is
    // not, which leaves three components and one label.
    EXPECT_EQ(f.form.CmpCount, 4);
    EXPECT_EQ(f.Column(0), (std::vector<std::string>{"C1", "R1", "V1", "out"}));
    EXPECT_EQ(f.Column(1)[1], GetMainValue(f.rc.r, true));

    f.doc.m_doc->ac_source = f.rc.v->id;
    // ac_source was set directly, so the tag appears only after this refill.
    f.form.Update();
    EXPECT_EQ(f.Column(0)[2], "V1 (AC)");
    // The first listed is selected after a refill that kept nothing.
    EXPECT_EQ(f.form.SelectedId, f.rc.c->id);
    EXPECT_EQ(f.form.ElemNamePanel->text(), "C1");

    // Without a document the grid still keeps one row, while the selection falls back to 0 and the
    // parameter rows go.
    f.form.InitElemWin(nullptr);
    EXPECT_EQ(f.form.windowTitle(), "Components");
    EXPECT_EQ(f.form.CmpStringGrid->rowCount(), 1);
    EXPECT_EQ(f.form.SelectedId, 0);
    EXPECT_EQ(f.form.ParamFrame->ParamCount, 0);
}

TEST(ElemWinForm, TheValueColumnShowsAnInductorsInductanceAsItShowsR) {
    Fixture f;
    CCmps& cmps = *f.doc.m_doc->cmps;
    // A single inductor and a coupled pair, whose first coil's inductance is listed.
    CCmp* single = cmps.AddCmp("L_L");
    CCmp* coupled = cmps.AddCmp("L_CL");
    ASSERT_NE(single, nullptr);
    ASSERT_NE(coupled, nullptr);
    // Finds the parameter by name and sets its formula to a plain number, bypassing the window and
    // the undo list. Rows without a name are skipped, since a string cannot be built from null.
    auto set = [](CCmp* cmp, const char* name, double value) {
        CParamRows rows = cmp->GetParamsList();
        for (CParam& p : rows)
            if (p.name && std::string(p.name) == name) p.Formula()->SetVal(value);
    };
    set(single, "L", 2e-3);
    set(coupled, "L1", 4.7e-6);
    set(coupled, "L2", 1e-3);
    f.form.Update();
    const std::vector<std::string> names = f.Column(0);
    const std::vector<std::string> values = f.Column(1);
    // Looks the component up by its displayed name, because the order of the rows is not what is
    // tested. A missing name gives "?", not an index past the end.
    auto value = [&](const std::string& name) {
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? std::string("?") : values[at - names.begin()];
    };
    EXPECT_EQ(value("R1"), "1e+3");
    EXPECT_EQ(value(single->name), "2e-3");
    // L1 and L2 were given different values, so this fails if the second coil were listed.
    EXPECT_EQ(value(coupled->name), "4.7e-6");
}

TEST(ElemWinForm, ASchematicSelectionShowsTheComponentsModelsAndParameters) {
    Fixture f;
    ASSERT_TRUE(GuiShell.elem_select);
    // The hook through which the schematic reports a selection; calling it directly replaces a
    // click on the drawing.
    GuiShell.elem_select(f.rc.r);
    EXPECT_EQ(f.form.SelectedId, f.rc.r->id);
    EXPECT_EQ(f.form.CmpStringGrid->currentRow(), 1);
    EXPECT_EQ(f.form.ElemNamePanel->text(), "R1");
    EXPECT_EQ(f.form.ModelsComboBox->currentText(), "R");
    EXPECT_GT(f.form.ModelsComboBox->count(), 1);
    ASSERT_EQ(f.form.ParamFrame->ParamCount, 1);
    EXPECT_STREQ(f.form.ParamFrame->Params[0].name, "R");
    EXPECT_EQ(f.form.ParamFrame->CmpName, "R1");
    // An id that no component has is refused and reported, so callers can tell that nothing was
    // selected.
    EXPECT_FALSE(f.form.SelectElem(9999));
}

TEST(ElemWinForm, AParameterChangeIsOneUndoStepAndUndoGivesTheSavedFileBack) {
    Fixture f;
    GuiShell.elem_select(f.rc.r);
    // Taken after the selection and before the edit, for comparison with the save made after the
    // undo.
    const std::string before = f.Saved();
    // Cleared so that the bit tested below can only come from this edit.
    f.doc.m_doc->calc->commands = 0;
    f.Type("2.2k");
    EXPECT_EQ(f.R(), 2200.0);
    EXPECT_EQ(f.UndoSteps("param_cmp"), 1);
    EXPECT_TRUE(f.doc.m_modified);
    EXPECT_TRUE(f.doc.m_doc->calc->commands & 4);
    // The grid and the schematic must both follow: at least one redraw, and the value in R1's row
    // equal to the component's main value.
    EXPECT_GT(f.cir.draws, 0);
    EXPECT_EQ(f.Column(1)[1], GetMainValue(f.rc.r, true));

    f.form.ElemWinUndoAction->trigger();
    EXPECT_EQ(f.R(), 1000.0);
    EXPECT_EQ(f.Saved(), before);
    f.form.ElemWinRedoAction->trigger();
    EXPECT_EQ(f.R(), 2200.0);
}

// The row of a kind in the frame, after choosing the first model of the component that has one.
int RowOfKind(Fixture& f, CCmp* cmp, int kind) {
    // Leaves the component on the model it found, or on the last one when it returns -1. Trying
    // the models goes through the window, so it may add model_cmp steps to the undo tree; callers
    // should count only the operation they test.
    GuiShell.elem_select(cmp);
    for (int m = 0; m < f.form.ModelsComboBox->count(); ++m) {
        // Choosing a model rebinds the frame, so the rows below belong to model m and not to the
        // one before.
        f.form.ModelsComboBoxChange(m);
        for (int i = 0; i < f.form.ParamFrame->ParamCount; ++i)
            if (f.form.ParamFrame->Params[i].kind == kind) return i;
    }
    return -1;
}

TEST(ElemWinForm, EveryDataListAndTableOpensItsEditorAndOkIsOneUndoStep) {
    struct Case {
        const char* code;
        int kind;
        const char* lines; // typed into the list (kinds 4 to 7)
        const char* stored;
    };
    // Lines typed into the editor are stored joined by commas: "0,0" and "1m,5" become "0,0,1m,5",
    // the suffix kept as typed. The two-dimensional table has no texts here, since its expected
    // value depends on the lists the component starts with.
    const Case cases[] = {
        {"V_V", CParam::kSourceList, "0,0\n1m,5", "0,0,1m,5"},
        {"Y_LG", CParam::kLogicList, "0,0\n1,1", "0,0,1,1"},
        {"S_S", CParam::kSwitchList, "0,1\n2,0", "0,1,2,0"},
        {"F_1", CParam::kTable, "2,1\n0,0", "2,1,0,0"},
        {"F_2", CParam::kTable2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new circuit and undo tree for each case, so one component's steps cannot leak into the
        // next.
        Fixture f;
        CCmp* cmp = f.doc.m_doc->cmps->AddCmp(c.code);
        ASSERT_NE(cmp, nullptr);
        const int row = RowOfKind(f, cmp, c.kind);
        ASSERT_GE(row, 0);
        const AnsiString name = f.form.ParamFrame->Params[row].name;
        // Read after RowOfKind has settled the model, because the parameter belongs to that model.
        const AnsiString before = cmp->GetParameter(name)->GetText();
        AnsiString xList, yList, stored = c.stored ? c.stored : "";
        if (c.kind == CParam::kTable2) {
            // The grid of the component's lists, its first cell typed over: the cells row by
            // row, 0 where the table has no value.
            xList = cmp->GetParameter("X")->GetText();
            yList = cmp->GetParameter("Y")->GetText();
            const auto items = [](const AnsiString& text) {
                std::vector<AnsiString> list;
                for (int i = 0; i < get_csv_count(text); ++i)
                    list.push_back(get_csv(text, i));
                return list;
            };
            // The product of the two list lengths, an empty list counting as 1. With two X items
            // and three Y items there are 6 cells.
            const size_t cells =
                std::max<size_t>(1, items(xList).size()) * std::max<size_t>(1, items(yList).size());
            std::vector<AnsiString> values = items(before);
            // Fills up with zeros what the table lacks. Of 6 cells with 4 stored values, the last
            // two become 0; the first is then overwritten with the 7 that the editor's cell will
            // receive.
            values.resize(cells, "0");
            values[0] = "7";
            stored.clear();
            for (size_t i = 0; i < cells; ++i)
                stored += (i ? "," : "") + values[i];
        }
        // The starting count, so that the checks below measure this edit alone.
        const int steps = f.UndoSteps("param_cmp");
        f.form.ParamFrame->SetIndex(row);
        ASSERT_TRUE(f.form.ParamFrame->EditBtn->isVisible());

        QString caption;
        int kind = 0;
        AnsiString xText, yText;
        // The callback copies what the editor shows into locals, so it can be compared after the
        // editor has closed.
        kx9test::AnswerNextModal<TEditPWLStringsForm>([&](TEditPWLStringsForm& e) {
            caption = e.windowTitle();
            kind = e.Kind;
            xText = e.XText;
            yText = e.YText;
            if (c.lines)
                e.EditStringsMemo->setPlainText(c.lines);
            else
                e.TableStringGrid->item(1, 1)->setText("7");
            e.OkBtn->click();
        });
        f.form.ParamFrame->EditBtn->click();
        EXPECT_EQ(caption, QString::fromStdString(cmp->name + "." + name));
        EXPECT_EQ(kind, c.kind);
        // For the one-dimensional kinds both expected lists are empty: their editor must receive
        // no X or Y text.
        EXPECT_EQ(xText, xList);
        EXPECT_EQ(yText, yList);
        // Makes sure that the two comparisons above had real text to compare for this kind.
        if (c.kind == CParam::kTable2) {
            EXPECT_FALSE(xList.empty());
        }
        EXPECT_EQ(cmp->GetParameter(name)->GetText(), stored);
        EXPECT_EQ(f.UndoSteps("param_cmp"), steps + 1);
        EXPECT_TRUE(f.doc.m_modified);

        // Cancel changes nothing.
        kx9test::AnswerNextModal<TEditPWLStringsForm>(
            [](TEditPWLStringsForm& e) { e.CancelBtn->click(); });
        f.form.ParamFrame->EditBtn->click();
        EXPECT_EQ(f.UndoSteps("param_cmp"), steps + 1);

        // A single undo is enough to reach the old text only because Cancel recorded no step in
        // between.
        f.form.ElemWinUndoAction->trigger();
        EXPECT_EQ(cmp->GetParameter(name)->GetText(), before);
    }
}

TEST(ElemWinForm, AModelChangeIsOneUndoStepAndRebindsTheParameters) {
    Fixture f;
    GuiShell.elem_select(f.rc.r);
    const std::string before = f.Saved();
    // The index is looked up by its text, so the test does not depend on the order of the models.
    const int pwl = f.form.ModelsComboBox->findText("PWL");
    ASSERT_GE(pwl, 0);
    f.form.ModelsComboBoxChange(pwl);
    EXPECT_EQ(f.rc.r->model, MODEL_PWL);
    EXPECT_EQ(f.UndoSteps("model_cmp"), 1);
    // Changing the model swaps the rows as well: the frame now shows "pwl" in place of "R".
    ASSERT_EQ(f.form.ParamFrame->ParamCount, 1);
    EXPECT_STREQ(f.form.ParamFrame->Params[0].name, "pwl");
    EXPECT_TRUE(f.doc.m_modified);
    // The same model again records nothing.
    f.form.ModelsComboBoxChange(pwl);
    EXPECT_EQ(f.UndoSteps("model_cmp"), 1);

    f.form.ElemWinUndoAction->trigger();
    EXPECT_EQ(f.rc.r->model, MODEL_R);
    // The whole saved text is compared, not just the model number, so any setting the change left
    // behind would show.
    EXPECT_EQ(f.Saved(), before);
    f.form.ElemWinRedoAction->trigger();
    EXPECT_EQ(f.rc.r->model, MODEL_PWL);
}

TEST(ElemWinForm, ReadOnlyWhileARunComputesAndEditableWhilePaused) {
    Fixture f;
    GuiShell.elem_select(f.rc.r);
    // Goes through the shell hook, as a run does, so the window locks itself without being asked.
    f.SetRunning(1);
    EXPECT_FALSE(f.form.ParamFrame->ParamEdit->isVisible());
    EXPECT_FALSE(f.form.ModelsComboBox->isEnabled());
    // Choosing a row must not bring the edit back while the run computes.
    f.form.ParamFrame->SetIndex(0);
    EXPECT_FALSE(f.form.ParamFrame->ParamEdit->isVisible());
    f.SetRunning(2);
    EXPECT_TRUE(f.form.ModelsComboBox->isEnabled());
    // The edit was hidden by the run, so the row is chosen again once the run is paused.
    f.form.ParamFrame->SetIndex(0);
    EXPECT_TRUE(f.form.ParamFrame->ParamEdit->isVisible());
    f.Type("3k");
    EXPECT_EQ(f.R(), 3000.0);
}

TEST(ElemWinForm, EditFromTheSchematicOpensTheFirstRowWithTheFocus) {
    Fixture f;
    ASSERT_TRUE(GuiShell.elem_edit);
    // Hidden first, so being visible afterwards is the work of elem_edit.
    f.form.hide();
    GuiShell.elem_edit(f.rc.c);
    EXPECT_TRUE(f.form.isVisible());
    EXPECT_EQ(f.form.SelectedId, f.rc.c->id);
    // 1 means that the focus goes back to the main window after Enter, 2 that it goes to the grid,
    // and 0 that no return is pending.
    EXPECT_EQ(f.form.FocusReturn, 1);
    EXPECT_TRUE(f.form.ParamFrame->ParamEdit->isVisible());
    EXPECT_EQ(f.form.focusWidget(), f.form.ParamFrame->ParamEdit);
}

TEST(ElemWinForm, PreferencesElementKeepsTheWidths) {
    Fixture f;
    f.form.ParamFrame->ParamWidth = 77;
    f.form.CmpStringGrid->setColumnWidth(0, 55);
    CXMLNode node("Components");
    // The same function saves and loads; this flag on the node decides which. The first pass
    // writes the widths 77 and 55.
    node.write = true;
    EXPECT_TRUE(f.form.SerializeElemWin(&node));
    EXPECT_EQ(node.GetAttributeInt("param_width", 0), 77);
    EXPECT_EQ(node.GetAttributeInt("name", 0), 55);
    EXPECT_TRUE(node.GetAttributeBool("visible", false));
    // Changed between the two passes, so that finding 77 again proves the value was read from the
    // node.
    f.form.ParamFrame->ParamWidth = 60;
    node.write = false;
    // Turns the stored flag over while the window is open, so loading has to hide it.
    node.SetAttributeBool("visible", false);
    EXPECT_TRUE(f.form.SerializeElemWin(&node));
    EXPECT_EQ(f.form.ParamFrame->ParamWidth, 77);
    EXPECT_FALSE(f.form.isVisible());
    // No element to read or write is reported as false.
    EXPECT_FALSE(f.form.SerializeElemWin(nullptr));
}

TEST(ElemWinForm, HelpOpensTheSelectedTypesContextElseTheWindows) {
    Fixture f;
    EXPECT_EQ(f.form.property("helpContext").toInt(), TElemWinForm::kHelpContext);
    GuiShell.elem_select(f.rc.r);
    ASSERT_NE(f.rc.r->type, nullptr);
    // The two contexts have to differ, or the check after the trigger would pass without any
    // change.
    ASSERT_NE(f.rc.r->type->help_id, TElemWinForm::kHelpContext);
    {
        // The missing help file is reported once per run, perhaps here.
        kx9test::AnswerBoxes boxes;
        f.form.ElemWinHelp->trigger();
    }
    EXPECT_EQ(f.form.property("helpContext").toInt(), f.rc.r->type->help_id);
    // With no document nothing is selected, so help falls back to the window's own context.
    f.form.InitElemWin(nullptr);
    kx9test::AnswerBoxes boxes;
    EXPECT_EQ(f.form.ElemWinHelpExecute(), TElemWinForm::kHelpContext);
    EXPECT_EQ(f.form.property("helpContext").toInt(), TElemWinForm::kHelpContext);
}

TEST(ElemWinForm, AnEncipheredComponentShowsItsFileAsItsOnlyModelAndDisablesItsCommands) {
    Fixture f;
    // Set before the selection, since selecting is what fills the model box and the parameter
    // rows.
    f.rc.r->enciphered = true;
    f.rc.r->file_name = "secret.lib";
    GuiShell.elem_select(f.rc.r);
    ASSERT_EQ(f.form.ModelsComboBox->count(), 1);
    EXPECT_EQ(f.form.ModelsComboBox->currentText(), "secret.lib");
    EXPECT_EQ(f.form.ParamFrame->ParamCount, 0);
    kx9::UpdateAllActions();
    EXPECT_FALSE(f.form.ElemWinEditCmp->isEnabled());
    EXPECT_FALSE(f.form.ElemWinAttachment->isEnabled());
    EXPECT_EQ(f.form.ElemWinAttachment->toolTip(), "Attachment");
    const int model = f.rc.r->model;
    // The box's single entry is a file name, not a model. Choosing it must leave the model, the
    // undo tree and the modified flag as they were.
    f.form.ModelsComboBoxChange(0);
    EXPECT_EQ(f.rc.r->model, model);
    EXPECT_EQ(f.UndoSteps("model_cmp"), 0);
    EXPECT_FALSE(f.doc.m_modified);
}

TEST(ElemWinForm, ADllBlockCanBeAttachedOnlyWhenItsLibraryIsFound) {
    Fixture f;
    auto* dll = dynamic_cast<CElemDll*>(f.doc.m_doc->cmps->AddCmp("X_DLL"));
    // Null if AddCmp gave another type, and the assertion then ends the test before the pointer is
    // used.
    ASSERT_NE(dll, nullptr);
    f.form.Update();
    GuiShell.elem_select(dll);
    ASSERT_EQ(f.form.SelectedId, dll->id);
    // Removed with its contents at the end of the test, so the file exists throughout the cases
    // below.
    QTemporaryDir dir;
    const QString path = dir.filePath("filter.so");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x01", 1);
    }
    struct Case {
        const char* library;
        bool enabled;
    };
    // An empty name and a name that leads nowhere disable the command. The null entry stands for
    // the path of the file just written, known only at run time.
    const Case cases[] = {{"", false}, {"nowhere.so", false}, {nullptr, true}};
    for (const Case& c : cases) {
        dll->m_dll = c.library ? AnsiString(c.library) : path.toStdString();
        kx9::UpdateAllActions();
        EXPECT_EQ(f.form.ElemWinAttachment->isEnabled(), c.enabled) << dll->m_dll;
        EXPECT_FALSE(f.form.ElemWinAttachment->isChecked());
        EXPECT_EQ(f.form.ElemWinAttachment->toolTip(), "Attach DLL");
    }
    // An attached library can always be removed, found or not.
    dll->m_dll.clear();
    dll->attachment = "01";
    kx9::UpdateAllActions();
    EXPECT_TRUE(f.form.ElemWinAttachment->isEnabled());
    EXPECT_TRUE(f.form.ElemWinAttachment->isChecked());
    EXPECT_EQ(f.form.ElemWinAttachment->toolTip(), "Remove attachment");
}

TEST(ElemWinForm, EnterSendsTheFocusBackToTheGridOrTheMainWindow) {
    // The main window outlives the window it owns here.
    QWidget main;
    // Declared after main so it is destroyed first. The form is a member of the fixture, and a
    // parent destroyed before it would try to delete it as its child.
    Fixture f;
    main.resize(300, 200);
    main.show();
    // Passing the old flags keeps the form a window of its own instead of embedding it in main.
    // Changing the parent hides a widget, hence the second show.
    f.form.setParent(&main, f.form.windowFlags());
    f.form.show();
    f.form.activateWindow();
    // Focus and key events are dependable only in an active window, so the test stops here if
    // activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    // Enter on a grid row edits its first parameter; Enter there gives the grid the focus.
    f.form.CmpStringGrid->setFocus();
    f.form.CmpStringGrid->setCurrentCell(1, 0);
    QTest::keyClick(f.form.CmpStringGrid, Qt::Key_Return);
    EXPECT_EQ(f.form.FocusReturn, 2);
    ASSERT_EQ(f.form.focusWidget(), f.form.ParamFrame->ParamEdit);
    QTest::keyClick(f.form.ParamFrame->ParamEdit, Qt::Key_Return);
    EXPECT_EQ(f.form.FocusReturn, 0);
    EXPECT_EQ(f.form.focusWidget(), f.form.CmpStringGrid);
    // Editing asked for by the schematic ends in the main window.
    GuiShell.elem_edit(f.rc.r);
    EXPECT_EQ(f.form.FocusReturn, 1);
    ASSERT_EQ(f.form.focusWidget(), f.form.ParamFrame->ParamEdit);
    QTest::keyClick(f.form.ParamFrame->ParamEdit, Qt::Key_Return);
    EXPECT_EQ(f.form.FocusReturn, 0);
    // Lets the pending activation of the main window take effect before the focus window is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::focusWindow(), main.windowHandle());
}

TEST(ElemWinForm, EveryToolBarButtonHasAPictureOfItsOwn) {
    Fixture f;
    EXPECT_EQ(kx9test::CheckToolBarButtons(f.form.ToolBar1), 4);
    kx9test::ExpectOwnPictures(f.form.ToolBar1);
}

TEST(ElemWinForm, TheWheelOverTheGridScrollsAndKeepsTheSelectionWithinItsColumns) {
    Fixture f;
    // Thirty labels more than the circuit's four entries, so the grid has something to scroll.
    for (int i = 0; i < 30; ++i)
        f.doc.m_doc->cmps->AddLabel(("n" + std::to_string(i)).c_str());
    f.form.Update();
    QTableWidget* grid = f.form.CmpStringGrid;
    // Starts in the second, last column, where a step sideways would leave the grid.
    grid->setCurrentCell(1, 1);
    const int id = f.form.SelectedId;
    ASSERT_EQ(id, f.rc.r->id);
    QWidget* port = grid->viewport();
    const QPoint at(port->width() / 2, port->height() / 2);
    // One notch of the wheel towards the user, sent to the viewport, where a real wheel event
    // would arrive.
    kx9test::SendWheel(port, at, -120);
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(f.form.SelectedId, id);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_GE(grid->currentColumn(), 0);
    EXPECT_LE(grid->currentColumn(), grid->columnCount() - 1);
}

// The grid's column titles and values as far as the grid shows them: what does not fit, one
// text each.
std::vector<std::string> GridClipped(const QTableWidget* grid) {
    // An empty result means that the titles and values all fit. Each entry names the text and its
    // measurements, for use as a failure message.
    std::vector<std::string> clipped;
    const QHeaderView* header = grid->horizontalHeader();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A cell's text keeps the item view's focus frame margin on both sides.
    const int cellMargin =
        2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int c = 0; c < grid->columnCount(); ++c) {
        // The part of the column inside the viewport. A column at 60 that is 80 wide ends at 140;
        // in a viewport of 120 pixels only 120 - 60 = 60 are shown.
        const int shown = std::min(header->sectionViewportPosition(c) + header->sectionSize(c),
                                   grid->viewport()->width()) -
                          std::max(0, header->sectionViewportPosition(c));
        const QString title = grid->horizontalHeaderItem(c)->text();
        // The titles of the selected row's columns are drawn in bold.
        QFont bold = header->font();
        // Measured in bold, the wider case, so a title does not become clipped when its column is
        // selected.
        bold.setBold(true);
        const int need = QFontMetrics(bold).horizontalAdvance(title) + margin;
        // Centred in its section, which may reach past the grid's edge.
        const int left = header->sectionViewportPosition(c) + (header->sectionSize(c) - need) / 2;
        if (left < 0 || left + need > grid->viewport()->width())
            clipped.push_back("the title \"" + title.toStdString() + "\" at " +
                              std::to_string(left) + " to " + std::to_string(left + need) + " of " +
                              std::to_string(grid->viewport()->width()));
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QTableWidgetItem* item = grid->item(r, c);
            // Empty cells need no room, and a missing item has no text to measure.
            if (!item || item->text().isEmpty()) continue;
            const int width =
                QFontMetrics(grid->font()).horizontalAdvance(item->text()) + cellMargin;
            if (width > shown)
                clipped.push_back("\"" + item->text().toStdString() + "\" needs " +
                                  std::to_string(width) + " pixels of " + std::to_string(shown));
        }
    }
    return clipped;
}

// The second column's title read "Valu" at the window's first size, which its first placement
// beside the document area keeps, with the grid's vertical scroll bar shown.
TEST(ElemWinForm, TheGridShowsItsTitlesAndValuesWholeAtItsFirstSizeAndALargerFont) {
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "at a larger font" : "at the default font");
        // The larger font is set before the fixture is built, so the window computes its first
        // size with it. Being declared earlier, it also outlasts the window.
        std::optional<kx9test::CLargerAppFont> font;
        if (larger) font.emplace();
        Fixture f;
        // Enough rows to bring up the vertical scroll bar, which takes width away from the
        // columns.
        for (int i = 0; i < 30; ++i)
            f.doc.m_doc->cmps->AddLabel(("n" + std::to_string(i)).c_str());
        static_cast<CElemR*>(f.rc.r)->m_r.value = 4.7e-3;
        f.form.Update();
        QCoreApplication::processEvents();
        // Confirms that the window still has its first, narrowest size; a wider one would hide a
        // clipped title.
        EXPECT_LE(f.form.width(), f.form.minimumWidth());
        QTableWidget* grid = f.form.CmpStringGrid;
        ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
        // A maximum of 0 means that there is nothing to scroll sideways.
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << "the columns reach past the grid";
        for (const std::string& text : GridClipped(grid))
            ADD_FAILURE() << text;
    }
}

// The main window binds the window to the active document and lets go of a closed one.
class ElemWinMainTest : public kx9test::MainFormFixture {};

TEST_F(ElemWinMainTest, TheWindowFollowsTheActiveDocumentAndF3ShowsIt) {
    Start();
    ASSERT_NE(ElemWinForm, nullptr);
    EXPECT_EQ(ElemWinForm->GuiDoc, nullptr);
    // Two documents, the second active because it was made last; the window has to change over
    // when the first is activated.
    form->FileNewDoc();
    form->FileNewDoc();
    Settle();
    ASSERT_EQ(form->GetGuiDocCount(), 2);
    CGuiDoc* first = form->GetGuiDoc(0);
    CGuiDoc* second = form->GetGuiDoc(1);
    EXPECT_EQ(ElemWinForm->GuiDoc, second);
    EXPECT_EQ(ElemWinForm->windowTitle().toStdString(), second->m_doc->doc_name + " - Components");
    form->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->m_cirWin->Form()));
    Settle();
    EXPECT_EQ(ElemWinForm->GuiDoc, first);

    QAction* f3 = form->Actions["WindowElemAction"];
    form->UpdateActions();
    ASSERT_TRUE(f3->isEnabled());
    // The window may start shown or hidden, so the test looks for a change of state, not for a
    // fixed one.
    const bool shown = ElemWinForm->isVisible();
    f3->trigger();
    EXPECT_NE(ElemWinForm->isVisible(), shown);
    form->UpdateActions();
    EXPECT_EQ(f3->isChecked(), ElemWinForm->isVisible());
    // Shown again if the toggle hid it, so the rest runs with the window visible.
    if (!ElemWinForm->isVisible()) f3->trigger();
    // F4 likewise for the Variables window, bound to the same document.
    ASSERT_NE(VarWinForm, nullptr);
    EXPECT_EQ(VarWinForm->GuiDoc, first);
    QAction* f4 = form->Actions["WindowVarAction"];
    form->UpdateActions();
    ASSERT_TRUE(f4->isEnabled());
    const bool varShown = VarWinForm->isVisible();
    f4->trigger();
    EXPECT_NE(VarWinForm->isVisible(), varShown);

    // A component of the bound document shows its rows; closing the document lets them go.
    CCmp* r = first->m_doc->cmps->AddCmp("R_R");
    ElemWinForm->Update();
    ElemWinForm->SelectElem(r->id);
    EXPECT_EQ(ElemWinForm->ParamFrame->ParamCount, 1);
    // The active subwindow is the first document's. From here on first and r must not be used;
    // both tool windows have to move to the document that remains.
    delete form->MdiArea->activeSubWindow();
    Settle();
    EXPECT_EQ(ElemWinForm->GuiDoc, second);
    EXPECT_EQ(VarWinForm->GuiDoc, second);
}

} // namespace
} // namespace elem_win_form_test
