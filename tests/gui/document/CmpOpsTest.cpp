/*
 * Checks a schematic document's editing commands: the value and name texts of components,
 * selection, the component editor, delete, variables, attachments, library components and new
 * traces. Most tests use a Fixture, whose document draws into a window that only counts redraws.
 * Three build a real TCirWinForm, to show that its actions and hooks reach the same document
 * commands. Dialogs and side windows are observed through GuiShell callbacks and through Boxes,
 * which answers message boxes and records them in order. A run is imitated by setting the
 * document's thread pointers and running flag, and "nothing changed" is judged by comparing saved
 * XML, file bytes or the undo position before and after.
 */
#include "blocks/ElemCode.h"
#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/schematic/CmpPicker.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "solver/Signal.h"
#include "support/TempFolder.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/SheetDriver.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace cmp_ops_test {
namespace {

// The caption, preference and status overrides are empty, so the document can call them without a
// visible window. DrawCir only counts, which lets a test prove a redraw by comparing the count
// before and after a command.
struct CountingCirWin : CCirWin {
    int draws = 0;
    void SetCaption() override {}
    void NewPrefs() override {}
    void DrawCir() override { ++draws; }
    void SetStatus(const AnsiString&, bool) override {}
};

using Boxes = kx9test::AnswerBoxes;

// A document whose active sheet is driven by the sheet's own mouse handlers over an image.
struct Fixture : kx9test::SheetDriver {
    // Copied before a test installs its own callbacks and put back by the destructor. Those
    // callbacks capture test locals by reference, so they must not stay in the global GuiShell
    // once the test has returned.
    SGuiShell savedShell = GuiShell;
    CountingCirWin win;
    // Only its address matters: it gives the thread pointers a non-null value without starting a
    // thread.
    static inline int fakeWorker = 0;

    Fixture() { doc.m_cirWin = &win; }
    // The thread pointers and the window pointer are cleared here because doc belongs to the base
    // class and is destroyed after this body and after win. Without this the document would be
    // torn down while still pointing at a thread that does not exist and at a window already gone.
    ~Fixture() {
        SetRunning(0);
        doc.m_cirWin = nullptr;
        GuiShell = savedShell;
    }

    // 0 idle, 1 the transient computes, 2 the transient paused (worker waiting), 3 an AC run.
    void SetRunning(int state) {
        // States 1 and 2 both set the transient's thread pointer, and only m_tranRunning tells
        // them apart: a paused run is a thread that is present but not running. The AC run has no
        // such flag, so its pointer alone means it is busy.
        doc.m_tranThread =
            state == 1 || state == 2 ? reinterpret_cast<CTranThread*>(&fakeWorker) : nullptr;
        doc.m_tranRunning = state == 1;
        doc.m_freqThread = state == 3 ? reinterpret_cast<CFreqThread*>(&fakeWorker) : nullptr;
    }
    // Shortcut for a wire with a single end point. The base class name is needed in the call
    // because this method hides the inherited Wire.
    void Wire(TPoint a, TPoint b) { SheetDriver::Wire(a, {b}); }
    // Clears the old selection first, so that what is selected afterwards comes from this mouse
    // action alone.
    void SelectAt(TPoint g) {
        UnselectAll();
        Mouse(g, {});
    }
    // The names of the "Cmp" children of the saved components.
    std::vector<std::string> SavedNames() {
        // Reads the names back from the serialized form instead of from the component list, so a
        // test sees what a saved file would hold, in its order.
        CXMLNode root("Cmps");
        Cmps()->SerializeCmps(&root);
        std::vector<std::string> names;
        for (int i = 0; i < root.ChildCount(); ++i)
            names.push_back(root.GetNode(i)->GetAttributeSafe("name", ""));
        return names;
    }
};

// ---- display texts

TEST(CmpOpsDisplay, MainValuesOfComponentKinds) {
    Fixture f;
    struct Row {
        const char* what;
        const char* code;
        int model; // -1: the type's first
        const char* inPictures;
        const char* inList;
    };
    const Row rows[] = {
        {"a parameter as value", "R_R", -1, "1", "1"},
        {"index -1: the model's name", "V_V", MODEL_STEP, "Step", "Step"},
        {"index -2: only the list names the model", "A_A", -1, "", "Amperemeter"},
    };
    for (const Row& row : rows) {
        CCmp* cmp = f.Cmps()->AddCmp(row.code);
        ASSERT_NE(cmp, nullptr) << row.what;
        // Rows with -1 keep the model that AddCmp chose. For the others the model is switched
        // before either text is asked for.
        if (row.model >= 0) cmp->model = row.model;
        EXPECT_EQ(f.doc.GetValueToDisplay(cmp), row.inPictures) << row.what;
        EXPECT_EQ(GetMainValue(cmp, true), row.inList) << row.what;
    }

    // A file source's path shows as its file name with extension only.
    CCmp* v = f.Cmps()->AddCmp("V_V");
    v->model = MODEL_FILE;
    ASSERT_NE(v->GetSignal(), nullptr);
    v->GetSignal()->m_file = "/data/runs/wave.csv";
    EXPECT_EQ(f.doc.GetValueToDisplay(v), "wave.csv");

    // Enciphered: the file it came from, in both places.
    CCmp* e = f.Cmps()->AddCmp("R_R");
    // A plain R_R shows "1", as the table above has it. Once enciphered, the same component must
    // show file_name instead, so its value does not appear in the picture or in the list.
    e->enciphered = true;
    e->file_name = "filter";
    EXPECT_EQ(f.doc.GetValueToDisplay(e), "filter");
    EXPECT_EQ(GetMainValue(e, true), "filter");

    // Names: " (AC)" only for the AC source.
    f.doc.m_doc->ac_source = v->id;
    EXPECT_EQ(f.doc.GetNameToDisplay(v, f.doc.IsACSource(v)), v->name + " (AC)");
    EXPECT_EQ(f.doc.GetNameToDisplay(e, f.doc.IsACSource(e)), e->name);
}

// ---- selection and the component editor

TEST(CmpOpsSelect, SelectsOnEverySheetAndShowsAVariable) {
    Fixture f;
    CCmp* r = f.Place("R_R", {4, 4});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(f.doc.GetOneSelectedCmp(), nullptr);
    f.SelectAt({4, 4});
    EXPECT_EQ(f.doc.GetOneSelectedCmp(), r);
    f.UnselectAll();

    std::vector<int> shown;
    GuiShell.select_var = [&](CGuiDoc* d, int id) {
        EXPECT_EQ(d, &f.doc);
        shown.push_back(id);
    };
    // Remembered so that the check after SelectCmp proves a redraw caused by that call, whatever
    // was drawn while placing and clicking.
    const int draws = f.win.draws;
    f.doc.SelectCmp(r->id, true);
    EXPECT_EQ(f.Sheet()->Pcts()->GetSelectedCount(), 1);
    EXPECT_EQ(f.doc.GetOneSelectedCmp(), r);
    EXPECT_GT(f.win.draws, draws);
    // A component that has a symbol on the sheet is selected there and is not reported to
    // select_var. A variable goes the other way: the callback receives its id, exactly once.
    EXPECT_TRUE(shown.empty());
    const int var = f.doc.AddVariable("gain");
    f.doc.SelectCmp(var, true);
    EXPECT_EQ(shown, std::vector<int>{var});
}

TEST(CmpOpsSelect, EditorAppliesToCustomSymbolsOnly) {
    Fixture f;
    CCmp* r = f.Place("R_R", {3, 3});
    CCmp* block = f.Place("X_C", {8, 3});
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->custom, nullptr);
    // Starts as true so that the false expected below must have been written by EditCmp itself.
    bool found = true;
    // With false as first argument EditCmp only answers whether editing is possible. The return
    // value gives the answer and found tells why: it is false when there is no editable component,
    // as for this resistor without a custom symbol or for id -1 with nothing selected.
    EXPECT_FALSE(f.doc.EditCmp(false, r->id, true, &found));
    EXPECT_FALSE(found);
    EXPECT_FALSE(f.doc.EditCmp(false, -1, true, &found)); // nothing selected
    EXPECT_FALSE(found);
    EXPECT_TRUE(f.doc.EditCmp(false, block->id, true, &found));
    EXPECT_TRUE(found);

    // Cancelled: true, nothing changed.
    std::vector<bool> undoFlags;
    bool accept = false;
    // Takes the place of the editor dialog. It returns accept, so the same callback plays Cancel
    // first and OK later, and it logs the undo argument of each call.
    GuiShell.edit_cmp_form = [&](CGuiDoc*, CCmp* c, bool undo) {
        EXPECT_EQ(c, block);
        undoFlags.push_back(undo);
        return accept;
    };
    f.doc.m_modified = false;
    // A null found pointer is allowed. The result is true although the form was cancelled, so
    // callers cannot take true to mean that something changed; m_modified shows that.
    EXPECT_TRUE(f.doc.EditCmp(true, block->id, false, nullptr));
    EXPECT_FALSE(f.doc.m_modified);
    // OK: modified, the component shown selected.
    accept = true;
    std::vector<bool> holds;
    GuiShell.elem_params_hold = [&](bool h) { holds.push_back(h); };
    EXPECT_TRUE(f.doc.EditCmp(true, block->id, true, nullptr));
    // The third argument of EditCmp reaches the form unchanged: false from the cancelled call,
    // true from the accepted one.
    EXPECT_EQ(undoFlags, (std::vector<bool>{false, true}));
    // The hold callback was installed only for the accepted edit. It must be raised once and then
    // released, in that order, or the parameters window would be left on hold.
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
    EXPECT_TRUE(f.doc.m_modified);
    EXPECT_EQ(f.doc.GetOneSelectedCmp(), block);

    // Enciphered, a run, or a cursor in wire mode refuse it.
    {
        kx9::CCanvas canvas(f.image);
        f.Sheet()->SetSheetCursMode(true, &canvas, {0, 0}, 1);
    }
    // Here found stays true while the result is false: the component could be edited, but the
    // cursor mode forbids it for now. The computing run below answers the same way, whereas an
    // enciphered component gives found as false, like one that has no editor.
    EXPECT_FALSE(f.doc.EditCmp(false, block->id, true, &found));
    EXPECT_TRUE(found);
    {
        kx9::CCanvas canvas(f.image);
        f.Sheet()->SetSheetCursMode(true, &canvas, {0, 0}, 0);
    }
    f.SetRunning(1);
    EXPECT_FALSE(f.doc.EditCmp(false, block->id, true, &found));
    EXPECT_TRUE(found);
    f.SetRunning(0);
    block->enciphered = true;
    EXPECT_FALSE(f.doc.EditCmp(false, block->id, true, &found));
    EXPECT_FALSE(found);
}

// ---- Delete

class CmpOpsFiles : public kx9test::TempFolderTest {
protected:
    // The saved file with its modification time held still (it is part of the file).
    std::string Saved(Fixture& f, const char* name) {
        f.doc.m_modifiedDate = "2026-12-15 12:00:00";
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so
        // cannot be used in a function that returns a string.
        EXPECT_TRUE(f.doc.SaveGuiDoc(Path(name)));
        return ReadBytes(Path(name));
    }
    // A resistor with a wire at its left pin, in group "g1".
    static constexpr const char* kDivider =
        "<?xml version=\"1.0\"?>\r\n<KX9_library_component>\r\n<Version major=\"3\" />\r\n"
        "<Cmp p=\"2,3\"><Pcts><Pct type=\"wire\" p=\"0,0\" p1=\"2,0\" />"
        "<Pct type=\"cmp\" id=\"7\" p=\"2,0\" /></Pcts>"
        "<Cmps><Cmp type=\"R_R\" id=\"7\" name=\"R1\" model=\"R\" r=\"1k\" group=\"g1\" "
        "/></Cmps></Cmp>\r\n</KX9_library_component>\r\n";
};

TEST_F(CmpOpsFiles, DeleteAndUndoGiveTheIdenticalFile) {
    Fixture f;
    f.Wire({1, 2}, {9, 2});
    CCmp* r = f.Place("R_R", {4, 6});
    f.Place("C_C", {8, 6});
    ASSERT_NE(r, nullptr);
    // Saving would drop the undo records otherwise.
    struct Keep {
        // The old setting is restored by a destructor, so it comes back even when one of the
        // ASSERT lines below leaves the test early.
        bool was = Preferences.DocClearUndo;
        ~Keep() { Preferences.DocClearUndo = was; }
    } keep;
    Preferences.DocClearUndo = false;
    EXPECT_FALSE(f.doc.DeleteSelected(false)); // nothing selected
    const std::string before = Saved(f, "before.kx9");
    f.doc.SelectCmp(r->id, true); // the cursor stays where it was
    ASSERT_TRUE(f.doc.DeleteSelected(false));
    // Counted after the query call with false and before the real delete, so the difference of one
    // belongs to the delete alone.
    const int cmps = f.Cmps()->Count();
    ASSERT_TRUE(f.doc.DeleteSelected(true));
    EXPECT_EQ(f.Cmps()->Count(), cmps - 1);
    EXPECT_EQ(f.Sheet()->Pcts()->GetSelectedCount(), 0);
    ASSERT_TRUE(f.doc.Undo(true, true));
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(f.Cmps()->Count(), cmps - 1);
    EXPECT_NE(Saved(f, "deleted.kx9"), before);
    // A single undo has to lead back to the first file byte for byte. That also shows that
    // DeleteSelected(false) neither changed the document nor left an undo record of its own.
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(Saved(f, "after.kx9"), before);
}

TEST(CmpOpsDelete, ACarriedComponentIsDroppedAndNothingDeleted) {
    Fixture f;
    f.Place("R_R", {4, 6});
    const std::string before = f.Xml();
    const int records = f.doc.m_undoPos;
    f.Sheet()->Curs()->SetElem("C_C");
    // With a component on the cursor the command is available and its execution only empties the
    // cursor. The saved XML and the undo position stay as they were, so there is nothing for the
    // user to undo.
    EXPECT_TRUE(f.doc.DeleteSelected(false));
    EXPECT_TRUE(f.doc.DeleteSelected(true));
    EXPECT_EQ(f.Sheet()->Curs()->m_elem, nullptr);
    EXPECT_EQ(f.Xml(), before);
    EXPECT_EQ(f.doc.m_undoPos, records);
}

// The window's Delete action runs the document's command and its gate.
TEST(CmpOpsDelete, TheWindowsDeleteActionAndItsRunGate) {
    auto* doc = new CGuiDoc;
    TCirWinForm win(nullptr, doc);
    win.resize(800, 600);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win, 60000));
    CSheet* sheet = doc->GetSheet(-1);
    sheet->Curs()->m_pos = {5, 5};
    sheet->Connect(nullptr); // a junction dot at the cursor
    ASSERT_EQ(sheet->Pcts()->GetSize(), 1);
    // Set by hand so that the first check does not depend on whether Connect leaves the new dot
    // selected.
    sheet->Pcts()->GetAt(0)->m_selected = false;
    // The test changes fields directly and no window event follows, so the actions have to be
    // refreshed before their state is read.
    auto enabled = [&] {
        win.UpdateActions();
        return win.Action("EditDeleteAction")->isEnabled();
    };
    EXPECT_FALSE(enabled());
    sheet->Pcts()->GetAt(0)->m_selected = true;
    EXPECT_TRUE(enabled());
    static int fake;
    // The action is off with the thread present and running, on again with the thread present but
    // not running, and off whenever the AC thread pointer is set. Both pointers are null again
    // before the action is triggered and the window is destroyed.
    doc->m_tranThread = reinterpret_cast<CTranThread*>(&fake);
    doc->m_tranRunning = true;
    EXPECT_FALSE(enabled());
    doc->m_tranRunning = false; // paused: editing is allowed
    EXPECT_TRUE(enabled());
    doc->m_tranThread = nullptr;
    doc->m_freqThread = reinterpret_cast<CFreqThread*>(&fake);
    EXPECT_FALSE(enabled());
    doc->m_freqThread = nullptr;
    ASSERT_TRUE(enabled());
    win.Action("EditDeleteAction")->trigger();
    EXPECT_EQ(sheet->Pcts()->GetSize(), 0);
}

// ---- the gates during a run

TEST(CmpOpsGates, ChangingCommandsRefuseWhileAnAnalysisRuns) {
    // The two busy states of SetRunning: a computing transient and an AC run. Each pass builds a
    // new Fixture, so the second does not inherit the first one's changes.
    for (const int state : {1, 3}) {
        Fixture f;
        f.Place("R_R", {4, 6});
        const int var = f.doc.AddVariable("k");
        f.SelectAt({4, 6});
        const std::string before = f.Xml();
        f.SetRunning(state);
        EXPECT_FALSE(f.doc.DeleteSelected(false)) << state;
        EXPECT_FALSE(f.doc.DeleteSelected(true)) << state;
        EXPECT_EQ(f.doc.AddVariable("gain"), -1) << state;
        // The results of these two calls are not used, so the XML comparison further down is what
        // shows that they were refused.
        f.doc.RemoveVariable(f.Cmps()->GetCmp(var));
        f.doc.DeleteVariables();
        Boxes boxes;
        f.doc.AttachmentExecute(nullptr);
        EXPECT_TRUE(boxes.seen.empty()) << state;
        // Emptied first so that the text checked next comes from this call. The path does not
        // exist, yet the error speaks of the running simulation, which shows that the run is
        // checked before the file is opened.
        f.doc.m_error.clear();
        EXPECT_FALSE(f.doc.PlaceLibCmp("/nowhere/lib.kxc")) << state;
        EXPECT_EQ(f.doc.m_error, kSimRunningText) << state;
        EXPECT_EQ(f.Xml(), before) << state;
        // Paused: allowed again.
        f.SetRunning(2);
        EXPECT_TRUE(f.doc.DeleteSelected(false)) << state;
        EXPECT_GE(f.doc.AddVariable("gain"), 0) << state;
    }
}

// ---- variables

TEST(CmpOpsVariables, AddedAndRemovedThroughTheSavedComponents) {
    Fixture f;
    f.Place("R_R", {4, 6});
    const std::vector<std::string> start = f.SavedNames();
    const std::string xml0 = f.Xml();
    f.doc.m_modified = false;
    // The blanks around the name are trimmed: the saved components hold "gain". The result is the
    // new component's id, and -1 means that none was made.
    const int gain = f.doc.AddVariable(" gain ");
    ASSERT_GE(gain, 0);
    EXPECT_TRUE(f.doc.m_modified);
    EXPECT_TRUE(f.Cmps()->GetCmp(gain)->IsVariable());
    std::vector<std::string> names = start;
    names.push_back("gain");
    EXPECT_EQ(f.SavedNames(), names);
    // No name, and a name another component has, make no variable.
    EXPECT_EQ(f.doc.AddVariable("  "), -1);
    EXPECT_EQ(f.doc.AddVariable("gain"), -1);
    EXPECT_EQ(f.doc.AddVariable(f.Cmps()->GetAt(0)->name), -1);
    EXPECT_EQ(f.SavedNames(), names);

    // One undo returns to the state before "gain", although three refused calls came in between.
    // Refused names therefore must not leave undo records.
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Xml(), xml0);
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(f.SavedNames(), names);

    // A component that is no variable is not removed as one.
    f.doc.RemoveVariable(f.Cmps()->GetAt(0));
    f.doc.RemoveVariable(nullptr);
    EXPECT_EQ(f.SavedNames(), names);
    // Makes the variable the document's AC source, so that its removal must also reset the
    // reference to -1 and not leave the id of a component that is gone.
    f.doc.m_doc->ac_source = gain;
    f.doc.RemoveVariable(f.Cmps()->GetCmp(gain));
    EXPECT_EQ(f.SavedNames(), start);
    EXPECT_EQ(f.doc.m_doc->ac_source, -1);
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.SavedNames(), names);
}

TEST(CmpOpsVariables, DeleteVariablesIsOneRecordLastFirst) {
    Fixture f;
    f.Place("R_R", {4, 6});
    for (const char* n : {"A", "B", "C"})
        ASSERT_GE(f.doc.AddVariable(n), 0);
    const std::string all = f.Xml();
    const int pos = f.doc.m_undoPos;
    f.doc.DeleteVariables();
    EXPECT_EQ(f.Cmps()->Count(), 1);
    ASSERT_EQ(f.doc.m_undoPos, pos + 1);
    // m_undoPos is the index of the newest record, so after one more operation it names the record
    // just written. Its child nodes are the single steps.
    CXMLNode* record = f.doc.m_undo->GetNode(f.doc.m_undoPos);
    ASSERT_NE(record, nullptr);
    std::vector<std::string> steps;
    for (int i = 0; i < record->ChildCount(); ++i)
        steps.push_back(record->GetNode(i)->name + " " +
                        record->GetNode(i)->GetAttributeSafe("name", ""));
    // A, B and C were added in that order and are taken out from the end. The one undo that
    // follows must bring back the same XML as before, order included.
    EXPECT_EQ(steps, (std::vector<std::string>{"del_var C", "del_var B", "del_var A"}));
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Xml(), all);
    // With no variable left, no record is left either.
    f.doc.DeleteVariables();
    const int afterOne = f.doc.m_undoPos;
    f.doc.DeleteVariables();
    EXPECT_EQ(f.doc.m_undoPos, afterOne);
}

// ---- attachments

TEST_F(CmpOpsFiles, EnterAtTheQuestionToRemoveAnAttachmentKeepsIt) {
    Fixture f;
    CCmp* x = f.Cmps()->AddCmp("R_R");
    x->model = MODEL_SUBCIR;
    x->attachment = "<KX9 />";
    // The component already has an attachment, so the command asks about removing it. NoButton as
    // the answer means that no button was chosen, and the attachment must survive it just as it
    // survives a No.
    Boxes boxes({QMessageBox::NoButton});
    f.doc.AttachmentExecute(x);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].byDefault, QMessageBox::No);
    EXPECT_EQ(x->attachment, "<KX9 />");
}

TEST_F(CmpOpsFiles, SubcircuitAttachments) {
    Fixture f;
    // Gives the document a place in the temporary folder, since relative names such as "inner" are
    // looked up beside this file.
    f.doc.m_doc->file_name = Path("main.kx9");
    CCmp* x = f.Cmps()->AddCmp("R_R");
    x->model = MODEL_SUBCIR;
    ASSERT_TRUE(x->CanAttach());

    // No file named: what a new, empty document writes, without the comment lines.
    {
        // Without a list of answers Boxes says Yes, so the command goes on to attach. seen still
        // holds the question, whose title is the component's name.
        Boxes boxes;
        f.doc.AttachmentExecute(x);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, x->name);
        EXPECT_EQ(boxes.seen[0].text, "Do you want to attach a file to the component?");
    }
    CXMLNode read("KX9");
    // The attachment must be readable as XML from its first character; a result above zero is
    // taken as success. The checks after it look for the Version and Doc nodes and for the absence
    // of "c" nodes and line feeds.
    ASSERT_GT(read.ExecuteNode(x->attachment, 0), 0) << x->attachment;
    EXPECT_NE(read.GetNode("Version", 0), nullptr);
    EXPECT_NE(read.GetNode("Doc", 0), nullptr);
    EXPECT_EQ(read.GetNode("c", 0), nullptr);
    EXPECT_EQ(x->attachment.find('\n'), AnsiString::npos);

    // Removing asks; No keeps it, Yes empties it.
    const AnsiString attached = x->attachment;
    {
        Boxes boxes({QMessageBox::No});
        f.doc.AttachmentExecute(x);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, "Do you want to remove attachment from the component?");
    }
    EXPECT_EQ(x->attachment, attached);
    {
        Boxes boxes;
        f.doc.AttachmentExecute(x);
    }
    EXPECT_EQ(x->attachment, "");

    // A subcircuit file beside the document, named without its extension.
    CGuiDoc sub;
    // The title is written into the saved file, so finding "inner" in the attachment later ties it
    // to this file and not to an empty document.
    sub.m_title = "inner";
    ASSERT_TRUE(sub.SaveGuiDoc(Path("inner.kx9")));
    x->subcir.m_file = "inner";
    {
        Boxes boxes;
        f.doc.AttachmentExecute(x);
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    CXMLNode inner("KX9");
    ASSERT_GT(inner.ExecuteNode(x->attachment, 0), 0);
    EXPECT_NE(inner.GetNode("Doc", 0), nullptr);
    EXPECT_NE(x->attachment.find("inner"), AnsiString::npos);

    // A file that does not read: the reason in the error box, no attachment, but modified.
    x->attachment.clear();
    WriteBytes(Path("broken.kx9"), "<KX9><Doc>");
    x->subcir.m_file = "broken.kx9";
    f.doc.m_modified = false;
    {
        Boxes boxes;
        f.doc.AttachmentExecute(x);
        // The first box is the question and the second the error, so an entry at index 1 is what
        // marks a failed attachment here and in the tests below.
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[1].title, "Attach subcircuit");
        EXPECT_FALSE(boxes.seen[1].text.empty());
    }
    EXPECT_EQ(x->attachment, "");
    EXPECT_TRUE(f.doc.m_modified);
}

TEST_F(CmpOpsFiles, FileAndDllAttachments) {
    Fixture f;
    f.doc.m_doc->file_name = Path("main.kx9");

    // A file source without file name: one blank; with a file: its lines.
    CCmp* v = f.Cmps()->AddCmp("V_V");
    v->model = MODEL_FILE;
    int paramUpdates = 0;
    GuiShell.elem_update_params = [&] { ++paramUpdates; };
    {
        Boxes boxes;
        f.doc.AttachmentExecute(v);
    }
    // One blank keeps the attachment from being empty. An empty string means that nothing is
    // attached, and the command would then offer to attach again instead of to remove.
    EXPECT_EQ(v->attachment, " ");
    EXPECT_EQ(paramUpdates, 1); // the Components window shows the new attachment
    // Has to be emptied before the next round, because AttachmentExecute asks about removal when
    // an attachment is present.
    v->attachment.clear();
    WriteBytes(Path("wave.txt"), "0 1\r\n1 2\n");
    v->GetSignal()->m_file = Path("wave.txt");
    {
        Boxes boxes;
        f.doc.AttachmentExecute(v);
    }
    EXPECT_EQ(v->attachment, "0 1\r\n1 2\r\n"); // the text list's line ends
    v->attachment.clear();
    v->GetSignal()->m_file = Path("missing.txt");
    {
        Boxes boxes;
        f.doc.AttachmentExecute(v);
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[1].title, "Attach file");
        EXPECT_EQ(boxes.seen[1].text, "Error: Cannot open file");
    }
    EXPECT_EQ(v->attachment, "");

    // A C-code block's file is looked up beside the document.
    auto* code = dynamic_cast<CElemCode*>(f.Cmps()->AddCmp("X_C"));
    ASSERT_NE(code, nullptr);
    code->model = MODEL_CODE_FILE;
    WriteBytes(Path("law.c"), "y = x;\n");
    code->m_file = "law.c";
    // With false the name comes back as the component stores it; with true it is completed with
    // the document's folder.
    EXPECT_EQ(f.doc.GetCmpFileName(code, false), "law.c");
    EXPECT_EQ(f.doc.GetCmpFileName(code, true), Path("law.c"));
    {
        Boxes boxes;
        f.doc.AttachmentExecute(code);
    }
    EXPECT_EQ(code->attachment, "y = x;\r\n");

    // A library: every byte as two hexadecimal digits; read, never loaded. The ".dll" name
    // finds the shared object beside the document.
    auto* dll = dynamic_cast<CElemDll*>(f.Cmps()->AddCmp("X_DLL"));
    ASSERT_NE(dll, nullptr);
    ASSERT_EQ(dll->model, MODEL_DLL);
    // The length is given explicitly because the first byte is zero, and a string built from the
    // bare literal would end there. The three bytes 00, AB and 7F become the six characters
    // "00AB7F".
    WriteBytes(Path("filter.so"), std::string("\x00\xAB\x7F", 3));
    dll->m_dll = "filter.dll";
    f.doc.m_modified = false;
    {
        Boxes boxes;
        f.doc.AttachmentExecute(dll);
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_EQ(dll->attachment, "00AB7F");
    EXPECT_TRUE(f.doc.m_modified);
    // A library found nowhere is named in the error box; nothing changes.
    dll->attachment.clear();
    dll->m_dll = "nowhere.dll";
    f.doc.m_modified = false;
    {
        Boxes boxes;
        f.doc.AttachmentExecute(dll);
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[1].title, "Attach DLL");
        EXPECT_EQ(boxes.seen[1].text, "Can't find nowhere.dll");
    }
    EXPECT_EQ(dll->attachment, "");
    // Unlike the unreadable subcircuit file, which leaves the document marked as modified, a
    // library that is not found leaves the flag alone.
    EXPECT_FALSE(f.doc.m_modified);

    // Enciphered components and models without attachment ask nothing.
    CCmp* r = f.Cmps()->AddCmp("R_R");
    // v has no attachment at this point and its model allows one, so being enciphered is the only
    // reason why no question appears. The resistor r is left out because of its model.
    v->enciphered = true;
    {
        Boxes boxes;
        f.doc.AttachmentExecute(v);
        f.doc.AttachmentExecute(r);
        EXPECT_TRUE(boxes.seen.empty());
    }
    EXPECT_EQ(v->attachment, "");
    EXPECT_EQ(r->attachment, "");
}

// A FIFO would make the attachment's read wait for ever for a writer: a data file, a code file,
// a subcircuit and a library that is one are refused at once with its name, nothing attached.
TEST_F(CmpOpsFiles, AttachingAFifoIsRefusedAtOnce) {
    Fixture f;
    f.doc.m_doc->file_name = Path("main.kx9");
    // "filter.so" is created while the block names "filter.dll", so the library case also passes
    // through the change of extension before the file is refused.
    for (const char* name : {"wave.txt", "law.c", "stage.kx9", "filter.so"})
        ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0) << name;
    CCmp* v = f.Cmps()->AddCmp("V_V");
    v->model = MODEL_FILE;
    v->GetSignal()->m_file = Path("wave.txt");
    auto* code = dynamic_cast<CElemCode*>(f.Cmps()->AddCmp("X_C"));
    ASSERT_NE(code, nullptr);
    code->model = MODEL_CODE_FILE;
    code->m_file = "law.c";
    auto* dll = dynamic_cast<CElemDll*>(f.Cmps()->AddCmp("X_DLL"));
    ASSERT_NE(dll, nullptr);
    dll->m_dll = "filter.dll";
    CCmp* x = f.Cmps()->AddCmp("R_R");
    x->model = MODEL_SUBCIR;
    x->subcir.m_file = "stage.kx9";
    struct Row {
        CCmp* cmp;
        std::string title, text;
    };
    // The messages name the full path even where the component stores a bare name. Only the
    // "Attach file" texts begin with "Error: ".
    for (const Row& r :
         {Row{v, "Attach file", "Error: " + Path("wave.txt") + " is not a regular file"},
          Row{code, "Attach file", "Error: " + Path("law.c") + " is not a regular file"},
          Row{x, "Attach subcircuit", Path("stage.kx9") + " is not a regular file"},
          Row{dll, "Attach DLL", Path("filter.so") + " is not a regular file"}}) {
        Boxes boxes;
        f.doc.AttachmentExecute(r.cmp);
        ASSERT_EQ(boxes.seen.size(), 2u) << r.title;
        EXPECT_EQ(boxes.seen[1].title, r.title);
        EXPECT_EQ(boxes.seen[1].text, r.text);
        EXPECT_EQ(r.cmp->attachment, "") << r.title;
    }
}

// The component menu's "Edit component..." and "Attachment" run the document's commands,
// enabled by their gates.
TEST_F(CmpOpsFiles, TheWindowsComponentMenuEditsAndAttaches) {
    // No Fixture here, so the test saves the global callbacks itself and restores them at its end.
    const SGuiShell saved = GuiShell;
    auto* doc = new CGuiDoc;
    TCirWinForm win(nullptr, doc);
    win.resize(800, 600);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win, 60000));
    doc->m_doc->file_name = Path("main.kx9");
    WriteBytes(Path("filter.so"), std::string("\x00\xAB\x7F", 3));
    CSheet* sheet = doc->GetSheet(-1);
    // Adds the component to the document's list and then an element that shows it on the sheet.
    // The sheet takes over the element, while the returned pointer is the one AddCmp gave.
    auto place = [&](const char* code, TPoint p) {
        CCmp* cmp = doc->m_doc->cmps->AddCmp(code);
        auto e = std::make_unique<CElement>();
        e->m_pos = p;
        e->m_dir = 0;
        e->SetCmp(cmp);
        sheet->Pcts()->AddPct(std::move(e));
        return cmp;
    };
    auto* dll = dynamic_cast<CElemDll*>(place("X_DLL", {10, 10}));
    ASSERT_NE(dll, nullptr);
    ASSERT_NE(dll->custom, nullptr);
    dll->m_dll = "filter.dll";
    CCmp* r = place("R_R", {40, 10});
    // The entries are picked by position, so the text checks below guard against a changed menu
    // order.
    QAction* edit = win.EditComponentMenu->actions()[1];
    QAction* attach = win.EditComponentMenu->actions()[3];
    ASSERT_EQ(edit->text(), "Edit component...");
    ASSERT_EQ(attach->text(), "Attachment");
    // Null selects nothing. The test of cmp before the comparison is needed because a sheet object
    // without a component would otherwise match null. The menu is not opened, so its aboutToShow
    // signal is sent by hand to refresh the entries.
    auto select = [&](const CCmp* cmp) {
        for (int i = 0; i < sheet->Pcts()->GetSize(); ++i)
            sheet->Pcts()->GetAt(i)->m_selected = cmp && sheet->Pcts()->GetAt(i)->m_cmp == cmp;
        emit win.EditMenu->aboutToShow();
    };
    select(nullptr);
    EXPECT_FALSE(win.EditComponentMenu->menuAction()->isVisible());
    select(r); // neither a custom symbol nor a model with attachment
    EXPECT_TRUE(win.EditComponentMenu->menuAction()->isVisible());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(attach->isEnabled());
    select(dll);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(attach->isEnabled());

    int edits = 0;
    GuiShell.edit_cmp_form = [&](CGuiDoc* d, CCmp* cmp, bool recordUndo) {
        ++edits;
        EXPECT_EQ(d, doc);
        EXPECT_EQ(cmp, dll);
        EXPECT_TRUE(recordUndo);
        return false;
    };
    edit->trigger();
    EXPECT_EQ(edits, 1);
    {
        Boxes boxes;
        attach->trigger();
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_EQ(dll->attachment, "00AB7F");

    // While the transient computes both are disabled and do nothing; paused they work again.
    static int fake;
    doc->m_tranThread = reinterpret_cast<CTranThread*>(&fake);
    doc->m_tranRunning = true;
    // Selecting again is what refreshes the entries after the run state was changed behind the
    // window's back.
    select(dll);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(attach->isEnabled());
    {
        Boxes boxes;
        attach->trigger();
        edit->trigger();
        EXPECT_TRUE(boxes.seen.empty());
    }
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(dll->attachment, "00AB7F");
    doc->m_tranRunning = false;
    select(dll);
    EXPECT_TRUE(attach->isEnabled());
    {
        Boxes boxes; // removing: one question, Yes
        attach->trigger();
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_EQ(dll->attachment, "");
    doc->m_tranThread = nullptr;
    GuiShell = saved;
}

// ---- library components

TEST_F(CmpOpsFiles, LibraryComponentPlacedAtTheCursor) {
    Fixture f;
    WriteBytes(Path("divider.kxc"), kDivider);
    WriteBytes(Path("nocmp.kxc"), "<KX9_library_component><Version /></KX9_library_component>");
    WriteBytes(Path("broken.kxc"), "<KX9_library_component><Cmp><Pcts>");
    // A ground beyond the sheet, and a wire that the offset would carry beyond it.
    WriteBytes(Path("far.kxc"),
               "<KX9_library_component><Cmp p=\"0,0\"><Pcts><Pct type=\"gnd\" "
               "p=\"2147483647,0\" /></Pcts><Cmps /></Cmp></KX9_library_component>");
    // The offset is the cursor minus the fragment's point: 6 - (-16777216) = 16777222. The wire's
    // x of 16777216 would then become 33554438. In the file before, 2147483647 + 6 already exceeds
    // a signed 32-bit number.
    WriteBytes(Path("offset.kxc"),
               "<KX9_library_component><Cmp p=\"-16777216,0\"><Pcts><Pct type=\"wire\" "
               "p0=\"16777216,0\" p1=\"16777216,2\" /></Pcts><Cmps /></Cmp>"
               "</KX9_library_component>");
    const std::string empty = f.Xml();
    f.Sheet()->Curs()->m_pos = {6, 5};

    // Each file must be refused with a reason and without leaving parts behind in the document.
    // "missing.kxc" has to stay last, because the check after the loop reads the error it left.
    for (const char* bad : {"nocmp.kxc", "broken.kxc", "far.kxc", "offset.kxc", "missing.kxc"}) {
        f.doc.m_error.clear();
        EXPECT_FALSE(f.doc.PlaceLibCmp(Path(bad))) << bad;
        EXPECT_FALSE(f.doc.m_error.empty()) << bad;
        EXPECT_EQ(f.Xml(), empty) << bad;
    }
    EXPECT_NE(f.doc.m_error.find("Cannot open file"), AnsiString::npos) << f.doc.m_error;

    f.doc.m_error.clear();
    ASSERT_TRUE(f.doc.PlaceLibCmp(Path("divider.kxc"))) << f.doc.m_error;
    ASSERT_EQ(f.Cmps()->Count(), 1);
    CCmp* r = f.Cmps()->GetAt(0);
    EXPECT_EQ(r->name, "R1");
    // The file puts the resistor in group "g1"; placing clears the group and records the file's
    // name without extension instead.
    EXPECT_EQ(r->group, "");
    EXPECT_EQ(r->file_name, "divider");
    // Offset: cursor (6, 5) minus the fragment's point (2, 3).
    CPcts* pcts = f.Sheet()->Pcts();
    // The offset is (6 - 2, 5 - 3) = (4, 2). The wire at (0, 0) lands on "4,2" and the resistor at
    // (2, 0) on "6,2". The list is sorted because the order of the placed objects is not part of
    // the check.
    std::vector<std::string> placed;
    for (int i = 0; i < pcts->GetSize(); ++i)
        placed.push_back(std::to_string(pcts->GetAt(i)->m_pos.x) + "," +
                         std::to_string(pcts->GetAt(i)->m_pos.y) +
                         (pcts->GetAt(i)->m_selected ? " selected" : ""));
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::string>{"4,2 selected", "6,2 selected"}));
    EXPECT_TRUE(f.doc.m_modified);
    // Recorded for undo as one operation.
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Xml(), empty);
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(f.Cmps()->Count(), 1);
}

// The component bar's library entries reach the document through the schematic window.
TEST_F(CmpOpsFiles, TheBarPlacesALibraryComponentThroughTheWindow) {
    WriteBytes(Path("divider.kxc"), kDivider);
    auto* doc = new CGuiDoc;
    TCirWinForm win(nullptr, doc);
    ASSERT_NE(win.SelectCmpPanel, nullptr);
    // The hook must be filled by the window before it is called, since calling an empty
    // std::function throws.
    ASSERT_TRUE(bool(win.SelectCmpPanel->hooks.place_lib_cmp));
    EXPECT_TRUE(win.SelectCmpPanel->hooks.place_lib_cmp(Path("divider.kxc")));
    ASSERT_EQ(doc->m_doc->cmps->Count(), 1);
    EXPECT_EQ(doc->m_doc->cmps->GetAt(0)->file_name, "divider");
    EXPECT_FALSE(win.SelectCmpPanel->hooks.place_lib_cmp(Path("missing.kxc")));
}

// ---- traces

TEST(CmpOpsTraces, NewTraceColourAndAddedTrace) {
    Fixture f;
    CTran* tran = f.doc.m_doc->tran.get();
    ASSERT_NE(tran, nullptr);
    const TColor c0 = Preferences.TranTraceColor[0];
    EXPECT_EQ(f.doc.GetNewTraceColor(tran), c0);
    EXPECT_EQ(f.doc.GetNewTraceColor(nullptr), c0);

    std::vector<std::string> calls;
    // AddTrace is expected to call this first and settings_add_trace second, once each per trace.
    // Eight traces thus give 16 entries, from "show tran" to "add tran".
    GuiShell.settings_show_analysis = [&](CGuiDoc*, bool t) {
        calls.push_back(t ? "show tran" : "show ac");
    };
    GuiShell.settings_add_trace = [&](CTrace*, bool t) {
        calls.push_back(t ? "add tran" : "add ac");
    };
    const int oldWidth = Preferences.TranLineWidth, oldPhase = Preferences.TranPhaseWidth;
    Preferences.TranLineWidth = 3;
    Preferences.TranPhaseWidth = 2;
    std::vector<CTrace*> added;
    for (int i = 0; i < 7; ++i) {
        // The document takes over the trace, and the returned pointer is only for looking at it.
        // The loop runs seven times because the colour choice looks at the last seven traces.
        CTrace* t = f.doc.AddTrace(std::make_unique<CTrace>(tran->traces.get()), TRACE_FUNCTION, 0,
                                   "t*" + std::to_string(i + 1));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->color, TColor(Preferences.TranTraceColor[i])) << i;
        added.push_back(t);
        if (i == 0) {
            // Changed only after the first trace is in the list, so that the second shows the
            // values copied from its predecessor. The widths come from Preferences instead.
            t->scale = 0.5;
            t->mid = 2.0;
        }
    }
    // Colours 0 to 6 among the last seven: 7.
    EXPECT_EQ(f.doc.GetNewTraceColor(tran), TColor(Preferences.TranTraceColor[7]));
    EXPECT_EQ(added[1]->width, 3);
    EXPECT_EQ(added[1]->phase_width, 2);
    EXPECT_DOUBLE_EQ(added[1]->scale, 0.5); // from the last trace of the list then
    EXPECT_DOUBLE_EQ(added[1]->mid, 2.0);
    // The oldest falls out of the last seven: its colour 0 comes again.
    CTrace* eighth =
        f.doc.AddTrace(std::make_unique<CTrace>(tran->traces.get()), TRACE_FUNCTION, 0, "t*8");
    ASSERT_NE(eighth, nullptr);
    EXPECT_EQ(eighth->color, TColor(Preferences.TranTraceColor[7]));
    // The last seven traces now hold colours 1 to 7, so the first colour not among them is 0.
    EXPECT_EQ(f.doc.GetNewTraceColor(tran), TColor(Preferences.TranTraceColor[0]));
    EXPECT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls.front(), "show tran");
    EXPECT_EQ(calls.back(), "add tran");
    EXPECT_NE(f.doc.m_doc->calc->commands & 2, 0);
    Preferences.TranLineWidth = oldWidth;
    Preferences.TranPhaseWidth = oldPhase;
}

} // namespace
} // namespace cmp_ops_test
