/*
 * Tests the undo log of CGuiDoc by comparing the document's saved XML before and after each undo
 * and redo. An operation opens a record with StartUndo, adds steps to it with AddUndo and changes
 * the document; undoing a record stores in its steps what redo needs later. UndoFixture draws
 * through the sheet's mouse handlers and marks states to walk back and forth. The first tests take
 * single situations, such as refusal during a run or steps whose target is gone, and the StepCase
 * table then sends each step kind through the same two rounds.
 */
#include "blocks/CodeBlock.h"
#include "document/Cmp.h"
#include "document/CustomElemType.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Variable.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "platform/gui/Canvas.h"
#include "support/gui/SheetDriver.h"
#include "values/Formula.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace undo_test {
namespace {

// Counts redraws and sheet tab updates, which the tests read to see that replaying a record also
// refreshes the window.
struct CirWinForUndoTest : CCirWin {
    int tabs = 0, draws = 0;
    void SetCaption() override {}
    void NewPrefs() override {}
    void DrawCir() override { ++draws; }
    void SetStatus(const AnsiString&, bool) override {}
    void UpdateSheetTab() override { ++tabs; }
};

// A document whose active sheet is driven by the sheet's own mouse handlers over an image.
struct UndoFixture : kx9test::SheetDriver {
    CirWinForUndoTest win;

    UndoFixture() { doc.m_cirWin = &win; }
    // The document lives in the base class and outlives win, so it must let go of the window here.
    // The thread pointer is cleared too, because one test sets it to the address of a plain int,
    // which the document must not treat as a thread when it is destroyed.
    ~UndoFixture() {
        doc.m_tranThread = nullptr;
        doc.m_tranRunning = false;
        doc.m_cirWin = nullptr;
    }

    // The saved state with the position of its newest done record: one user operation may
    // leave several records (every wire leg opens one).
    struct State {
        int pos;
        std::string xml;
    };
    std::vector<State> states;
    // Stores the log position together with the XML, so that CheckUndoRedo knows how many records
    // lie between two states.
    void Mark() { states.push_back({doc.m_undoPos, Xml()}); }

    // Undo back to the first state, redo up to the last, checking every state on both ways.
    void CheckUndoRedo() {
        // The last state is the current one, so the walk starts at the one before it.
        for (int i = int(states.size()) - 2; i >= 0; --i) {
            // Replays records until the position of that state is reached. With positions 2 and 5,
            // for instance, three records are undone. The call with false only asks whether undo
            // is possible, and its answer must agree with the real call after it.
            while (doc.m_undoPos > states[i].pos) {
                ASSERT_TRUE(doc.Undo(false, true)) << i;
                ASSERT_TRUE(doc.Undo(true, true)) << i;
            }
            EXPECT_EQ(Xml(), states[i].xml) << "after undo to state " << i;
        }
        // Only a first state marked with an empty log, at position -1, has nothing before it.
        // Otherwise older records remain and undo is still possible.
        if (states[0].pos < 0) {
            EXPECT_FALSE(doc.Undo(false, true));
        }
        for (std::size_t i = 1; i < states.size(); ++i) {
            while (doc.m_undoPos < states[i].pos) {
                ASSERT_TRUE(doc.Redo(false)) << i;
                ASSERT_TRUE(doc.Redo(true)) << i;
            }
            EXPECT_EQ(Xml(), states[i].xml) << "after redo to state " << i;
        }
        // The last marked state must belong to the newest record, so a test has to call Mark after
        // its final operation.
        EXPECT_FALSE(doc.Redo(false));
    }
};

TEST(Undo, WiresComponentsAndMovesGoBackAndComeAgain) {
    UndoFixture f;
    f.Mark();
    f.Wire({2, 2}, {{4, 2}, {6, 2}, {6, 4}});
    f.Mark();
    ASSERT_NE(f.states[1].xml, f.states[0].xml);
    CCmp* r = f.Place("R_R", {4, 8});
    ASSERT_NE(r, nullptr);
    f.Mark();
    f.Wire({9, 3}, {{12, 3}});
    f.Mark();
    // The resistor dragged by its body two grid units to the right.
    f.Mouse({4, 8}, {{5, 8}, {6, 8}});
    f.UnselectAll();
    f.Mark();
    // States count from 0 for the empty sheet: 1 is the first wire, 2 the resistor, 3 the second
    // wire and 4 the moved resistor.
    ASSERT_NE(f.states[4].xml, f.states[3].xml);
    f.CheckUndoRedo();
    // A second round gives the same states: the redo records stored by the first undo serve.
    f.CheckUndoRedo();
    EXPECT_GT(f.win.draws, 0);
}

TEST(Undo, AResistorDroppedOnAWireComesOffWhole) {
    UndoFixture f;
    f.Wire({1, 6}, {{9, 6}});
    const std::string before = f.Xml();
    const int cmps = f.doc.m_doc->cmps->Count();
    f.Place("R_R", {4, 6}); // cuts the wire at its pins
    const std::string after = f.Xml();
    ASSERT_EQ(f.doc.m_doc->cmps->Count(), cmps + 1);
    // Placing the resistor and cutting the wire share one record, so a single undo must remove the
    // part and make the wire whole again.
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Xml(), before);
    EXPECT_EQ(f.doc.m_doc->cmps->Count(), cmps);
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(f.Xml(), after);
}

TEST(Undo, ADeletedSelectionAndA45DegreeSwitch) {
    UndoFixture f;
    f.Wire({1, 2}, {{9, 2}});
    CCmp* r = f.Place("R_R", {4, 6});
    ASSERT_NE(r, nullptr);
    // Drops the records of the drawing above, so the first state has position -1 and undo must
    // stop there.
    f.doc.ClearUndo();
    f.Mark();
    CSheet* sheet = f.Sheet();
    CPcts* pcts = sheet->Pcts();
    // The component picture switched to its 45-degree variant.
    CElement* elem = nullptr;
    for (int i = 0; i < pcts->GetSize() && !elem; ++i)
        elem = dynamic_cast<CElement*>(pcts->GetAt(i));
    ASSERT_NE(elem, nullptr);
    f.doc.StartUndo();
    // Added before the switch, while the picture and its component still have their old type.
    f.doc.AddUndo("45_on", elem);
    ASSERT_TRUE(r->CalcFunc(nullptr, CALC_TO_45, 0.0));
    // CalcFunc changes the type of the component; the picture keeps its own pointer to the type
    // and has to follow.
    elem->m_type = r->type;
    f.Mark();
    ASSERT_NE(f.states[1].xml, f.states[0].xml);
    // Everything selected and deleted as one step.
    pcts->Select(nullptr, nullptr, true, -1);
    f.doc.StartUndo();
    // Added while the pictures are still there and selected, since the step has to keep what is
    // about to be deleted.
    f.doc.AddUndo("del_sel");
    // Runs from the end, so a deletion does not shift the indexes still to be visited.
    for (int i = pcts->GetSize() - 1; i >= 0; --i)
        sheet->DeletePct(i);
    f.Mark();
    // Deleting the last picture of a component deletes the component as well, so undo has to bring
    // back both.
    EXPECT_EQ(f.doc.m_doc->cmps->Count(), 0);
    f.CheckUndoRedo();
    f.CheckUndoRedo();
}

TEST(Undo, StepsOfOneRecordReplayInReverse) {
    UndoFixture f;
    f.Wire({2, 2}, {{6, 2}});
    const std::string before = f.Xml();
    CPct* wire = f.Sheet()->Pcts()->GetAt(0);
    ASSERT_NE(wire, nullptr);
    // Two edits of one object in one record: undo must end at the state before the first.
    f.doc.StartUndo();
    f.doc.AddUndo("edit_pct", wire);
    wire->m_pos.y += 1;
    // This step stores the wire with y already raised by 1. Replayed in the order of recording,
    // the undo would finish with this later state; in reverse it finishes with the first step's
    // original position.
    f.doc.AddUndo("edit_pct", wire);
    wire->m_pos.x += 3;
    f.doc.Modified();
    const std::string after = f.Xml();
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Xml(), before);
    // The first undo gave each step a redo child.
    CXMLNode* record = f.doc.m_undo->GetNode(f.doc.m_undoPos + 1);
    // Undo moves the position back by one, so the record just undone is the one after m_undoPos.
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < record->ChildCount(); ++i)
        EXPECT_NE(record->GetNode(i)->GetNode("redo", 0), nullptr);
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(f.Xml(), after);
}

TEST(Undo, AParameterChangeAndAModelChange) {
    UndoFixture f;
    CCmp* r = f.Place("R_R", {4, 6});
    ASSERT_NE(r, nullptr);
    const int id = r->id;
    f.doc.ClearUndo();
    f.Mark();
    // Changes one parameter as a user edit would. The component is looked up by its id each time
    // instead of through a pointer kept from earlier.
    auto set = [&](const char* name, const char* text) {
        CCmp* cmp = f.doc.m_doc->cmps->GetCmp(id);
        CParamRows rows = cmp->GetParamsList();
        CParam* p = rows.Find(name);
        ASSERT_NE(p, nullptr);
        f.doc.StartUndo();
        // Must come before SetText, because the step stores the text it finds in the row.
        f.doc.AddUndo("param_cmp", cmp, p);
        bool ok = false;
        p->SetText(text, f.doc.m_doc.get(), ok);
        ASSERT_TRUE(ok) << text;
        f.doc.Modified();
        f.Mark();
    };
    set("R", "2.2k");
    ASSERT_NE(f.states[1].xml, f.states[0].xml);
    set("R", "47");
    f.CheckUndoRedo();
    // The value itself, not only its text, comes back.
    while (f.doc.Undo(true, true)) {
    }
    CCmp* cmp = f.doc.m_doc->cmps->GetCmp(id);
    std::optional<CParam> p = cmp->GetParameter("R");
    ASSERT_TRUE(p);
    ASSERT_TRUE(f.doc.Redo(true));
    // Read again after the redo, since p holds the parameter as it was fetched before. The first
    // record set "2.2k", which is 2200.
    p = cmp->GetParameter("R");
    EXPECT_DOUBLE_EQ(p->GetDoubleValue(), 2200.0);

    // A model change records the old model index and redo takes the newer one.
    f.doc.StartUndo();
    f.doc.AddUndo("model_cmp", cmp, nullptr);
    const int old = cmp->model;
    // The new index is not known when the step is recorded, so undo has to save it before putting
    // the old one back; otherwise redo could not return to old + 7.
    cmp->model = old + 7;
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(cmp->model, old);
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(cmp->model, old + 7);
}

TEST(Undo, VariablesAddedAndRemoved) {
    UndoFixture f;
    CCmps* cmps = f.doc.m_doc->cmps.get();
    f.Mark();
    const std::string none = f.Xml();
    // Adding through CCmps leaves no undo record, so the test writes the step itself. AddVariable
    // of the document, used in the table below, records its own.
    const int id = cmps->AddVariable("gain");
    ASSERT_GT(id, 0);
    auto* var = static_cast<CVariable*>(cmps->GetCmp(id));
    var->val.text = "3*2";
    var->val.value = 6;
    f.doc.StartUndo();
    // Comes after the variable has been created and filled, as the step refers to an existing
    // component.
    f.doc.AddUndo("new_var", var, nullptr);
    f.Mark();
    const std::string added = f.Xml();
    ASSERT_NE(added, none);
    // A formula change of the variable.
    f.doc.StartUndo();
    CParamRows rows = var->GetParamsList();
    f.doc.AddUndo("param_cmp", var, rows.Find("Val"));
    // Text and value are written directly, without SetText to derive one from the other, so both
    // have to be set.
    var->val.text = "7";
    var->val.value = 7;
    f.Mark();
    f.doc.StartUndo();
    // Recorded before DeleteCmp, while var still points to a live variable.
    f.doc.AddUndo("del_var", var, nullptr);
    cmps->DeleteCmp(id);
    f.Mark();
    EXPECT_EQ(f.states.back().xml, none);
    f.CheckUndoRedo();
}

// What the parameter list does on the code editor's OK, and then its host window: the row's
// CodeEdited flag from the stored code, then, when it is set, one undo record with a
// "param_cmp" step before the (already stored) change.
bool EditCodeAsTheFrameDoes(CGuiDoc& doc, CCmp* cmp, const AnsiString& code) {
    CParamRows rows = cmp->GetParamsList();
    CParam* row = rows.Find("Code");
    if (!row) return false;
    // Stores the code in the component and returns whether it differs from the old one. The
    // document keeps the replaced code for the step that follows.
    const bool edited = doc.StoreEditedCode(cmp, *row, code);
    if (edited) {
        doc.StartUndo();
        // Unlike other parameter edits, this step is added after the change. It takes the old code
        // that StoreEditedCode kept, so undo returns to the code before the edit and not to the
        // one now in the row.
        doc.AddUndo("param_cmp", cmp, row);
        doc.Modified();
    }
    return edited;
}

// Returns "?" when the component has no code parameter or the parameter has no value.
AnsiString CodeOf(CCmp* cmp) {
    const std::optional<CParam> p = cmp->GetParameter("Code");
    return p && p->value ? *p->Text() : AnsiString("?");
}

TEST(Undo, ACodeEditKeepsTheOldCodeForUndo) {
    UndoFixture f;
    CCmp* block = f.doc.m_doc->cmps->AddCmp("X_C");
    ASSERT_NE(block, nullptr);
    const AnsiString first = "main() {\r\nout1 = in1;\r\n}\r\n";
    const AnsiString second = "main() {\r\nout1 = 2 * in1;\r\n}\r\n";
    const AnsiString third = "main() {\r\nout1 = -in1;\r\n}\r\n";
    {
        // Text() points to the component's own string, so this sets the starting code without
        // going through the editor path.
        CParamRows rows = block->GetParamsList();
        *rows.Find("Code")->Text() = first;
    }
    f.doc.ClearUndo();

    // OK without a change: no flag, no record.
    EXPECT_FALSE(EditCodeAsTheFrameDoes(f.doc, block, first));
    EXPECT_EQ(f.doc.m_undoPos, -1);

    ASSERT_TRUE(EditCodeAsTheFrameDoes(f.doc, block, second));
    EXPECT_EQ(CodeOf(block), second);
    ASSERT_TRUE(EditCodeAsTheFrameDoes(f.doc, block, third));
    // Two edits make two records, at positions 0 and 1; the unchanged OK before them added none.
    EXPECT_EQ(f.doc.m_undoPos, 1);

    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(CodeOf(block), second);
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(CodeOf(block), first);
    EXPECT_FALSE(f.doc.Undo(false, true));
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(CodeOf(block), second);
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(CodeOf(block), third);
    // Undone again, the first undo's stored redo value serves.
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(CodeOf(block), second);
}

TEST(Undo, ACodeEditOnlyStoresIntoItsOwnComponentsCodeRow) {
    UndoFixture f;
    CCmp* a = f.doc.m_doc->cmps->AddCmp("X_C");
    CCmp* b = f.doc.m_doc->cmps->AddCmp("X_C");
    ASSERT_TRUE(a && b);
    CParamRows rowsA = a->GetParamsList();
    CParamRows rowsB = b->GetParamsList();
    const AnsiString before = CodeOf(a);
    // A row of b handed in with a: nothing stored, nothing kept.
    EXPECT_FALSE(f.doc.StoreEditedCode(a, *rowsB.Find("Code"), "x = 1;"));
    EXPECT_EQ(CodeOf(b), before);
    // Not a code row.
    EXPECT_FALSE(f.doc.StoreEditedCode(a, *rowsA.Find("IC"), "x = 1;"));

    // A stored edit whose host recorded nothing is not taken by a later step of a code that
    // changed meanwhile: that step keeps the code it finds.
    ASSERT_TRUE(f.doc.StoreEditedCode(a, *rowsA.Find("Code"), "x = 1;"));
    *rowsA.Find("Code")->Text() = "x = 2;";
    f.doc.ClearUndo();
    f.doc.StartUndo();
    // The code kept by the edit above is outdated, since the row has since become "x = 2;". The
    // step must store that text, so undoing "x = 3;" gives "x = 2;" and not the code from before
    // "x = 1;".
    f.doc.AddUndo("param_cmp", a, rowsA.Find("Code"));
    *rowsA.Find("Code")->Text() = "x = 3;";
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(CodeOf(a), "x = 2;");
}

TEST(Undo, SheetsAddedRenamedAndDeleted) {
    UndoFixture f;
    f.Sheet()->SetName("Main");
    f.Wire({2, 2}, {{6, 2}});
    f.doc.ClearUndo();
    f.Mark();
    // A new sheet with a wire and a resistor on it.
    f.doc.m_sheets->AddSheet("Power");
    f.doc.StartUndo();
    // Recorded after the sheet has been added, as the step is about a sheet that exists.
    f.doc.AddUndo("newl_sheet");
    UndoFixture::Show(f.Sheet());
    f.Mark();
    f.Wire({1, 1}, {{1, 5}});
    f.Place("R_R", {4, 6});
    f.Mark();
    f.doc.StartUndo();
    // Recorded before SetName, because the step keeps the name the sheet has at that moment.
    f.doc.AddUndo("rename_sheet");
    f.Sheet()->SetName("Supply");
    f.Mark();
    // GuiDeleteSheet writes its own undo record, so no StartUndo or AddUndo is needed here.
    ASSERT_TRUE(f.doc.GuiDeleteSheet(true, false));
    ASSERT_EQ(f.doc.GetSheetCount(), 1);
    f.Mark();
    // Taken just before the replay, so the later comparison counts only the tab updates caused by
    // undo and redo.
    const int tabs = f.win.tabs;
    f.CheckUndoRedo();
    EXPECT_GT(f.win.tabs, tabs);
}

TEST(Undo, RenameTwiceWithARedoBetweenLeavesTheOldName) {
    UndoFixture f;
    f.Sheet()->SetName("Old");
    f.doc.StartUndo();
    f.doc.AddUndo("rename_sheet");
    f.Sheet()->SetName("New");
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Sheet()->Name(), "Old");
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(f.Sheet()->Name(), "New");
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Sheet()->Name(), "Old");
    CXMLNode* step = f.doc.m_undo->GetNode(0)->GetNode(0);
    // The step holds the old name in "name" and the new one in "rename". A second undo must leave
    // both as they are; if they were swapped, the next redo would give the old name.
    EXPECT_EQ(step->GetAttributeSafe("rename", ""), "New");
    EXPECT_EQ(step->GetAttributeSafe("name", ""), "Old");
}

TEST(Undo, ANewOperationOrASaveDropsTheRedo) {
    UndoFixture f;
    f.Wire({2, 2}, {{6, 2}});
    f.Wire({2, 4}, {{6, 4}});
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_TRUE(f.doc.Redo(false));
    // The new record takes the place of the undone one, so the second wire can no longer be
    // redone.
    f.Wire({2, 6}, {{6, 6}});
    EXPECT_FALSE(f.doc.Redo(false));
    const std::string three = f.Xml();
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_TRUE(f.doc.Redo(false));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool clear = Preferences.DocClearUndo;
    // With this preference off, the save keeps the undo records, and the test can see that only
    // the redo part is dropped. The old value is restored because Preferences is global.
    Preferences.DocClearUndo = false;
    ASSERT_TRUE(f.doc.SaveGuiDoc(dir.filePath("a.kx9").toStdString()));
    Preferences.DocClearUndo = clear;
    EXPECT_FALSE(f.doc.Redo(false));
    // What was done before the save can still be undone.
    const std::string saved = f.Xml();
    // The saved document has only the first wire, as the second and the third were both undone.
    // The last undo below removes that one too.
    ASSERT_NE(saved, three);
    EXPECT_TRUE(f.doc.Undo(true, true));
    EXPECT_NE(f.Xml(), saved);
}

TEST(Undo, RefusedWhileATransientComputesAllowedWhilePaused) {
    UndoFixture f;
    f.Wire({2, 2}, {{6, 2}});
    static int worker = 0;
    // The address only has to be non-null: undo and redo look at whether there is a worker and
    // whether it runs, and must not use the object behind the pointer.
    f.doc.m_tranThread = reinterpret_cast<CTranThread*>(&worker);
    f.doc.m_tranRunning = true;
    const std::string drawn = f.Xml();
    // Both the question and the real call are refused, and the drawing stays untouched.
    EXPECT_FALSE(f.doc.Undo(false, true));
    EXPECT_FALSE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Xml(), drawn);
    f.doc.m_tranRunning = false; // paused: the worker waits
    EXPECT_TRUE(f.doc.Undo(false, true));
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_NE(f.Xml(), drawn);
    f.doc.m_tranRunning = true;
    EXPECT_FALSE(f.doc.Redo(false));
    f.doc.m_tranRunning = false;
    EXPECT_TRUE(f.doc.Redo(false));
    // A component carried for placing is placed or dropped first.
    f.doc.m_tranThread = nullptr;
    // A component on the cursor blocks redo although the redo record is still there; clearing the
    // cursor makes it available again.
    f.Sheet()->Curs()->SetElem("R_R");
    EXPECT_FALSE(f.doc.Redo(false));
    f.Sheet()->Curs()->ClearElem();
    EXPECT_TRUE(f.doc.Redo(false));
}

TEST(Undo, StepsThatFindNothingDoNothing) {
    UndoFixture f;
    f.Wire({2, 2}, {{6, 2}});
    const std::string drawn = f.Xml();
    f.doc.StartUndo();
    // The record is filled by hand with steps whose targets do not exist: an unknown sheet, an
    // unknown picture on a real sheet, an unknown component and an unknown step name.
    CXMLNode* record = f.doc.m_undoRecord;
    ASSERT_NE(record, nullptr);
    CXMLNode* a = record->CreateNode("edit_pct");
    a->CreateAttributeInt("sheet_id", 99999);
    a->CreateAttributeInt("undo_id", 1);
    CXMLNode* b = record->CreateNode("new_pct");
    b->CreateAttributeInt("sheet_id", f.Sheet()->Id());
    b->CreateAttributeInt("undo_id", 4242);
    record->CreateNode("param_cmp")->CreateAttributeInt("id", 777);
    record->CreateNode("unknown_step");
    // Undo still succeeds and moves the position, so one step without a target does not block the
    // older records behind it.
    ASSERT_TRUE(f.doc.Undo(true, true));
    EXPECT_EQ(f.Xml(), drawn);
    ASSERT_TRUE(f.doc.Redo(true));
    EXPECT_EQ(f.Xml(), drawn);
}

// A symbol edit undone: the symbol and the view come back into the component's own symbol, so
// its pictures keep a live record and the block's other settings stay.
TEST(Undo, ASymbolEditComesBackIntoTheSameSymbol) {
    UndoFixture f;
    auto* block = dynamic_cast<CCodeBlock*>(f.Place("X_C", {6, 4}));
    ASSERT_NE(block, nullptr);
    block->m_ic = "k=2";
    // Kept to check after the rounds that undo wrote into this symbol object and did not put a new
    // one in its place.
    const CCustomElemType* symbol = block->custom.get();
    f.Mark();
    f.doc.StartUndo();
    // Recorded before the symbol and the view change, as the step stores both as they are now.
    f.doc.AddUndo("edit_cmp", block, nullptr);
    block->custom->left[0] = 0b1;
    block->custom->bottom = 0b1;
    block->view = 1;
    block->UpdateCustom();
    f.Mark();
    f.CheckUndoRedo();
    EXPECT_EQ(block->custom.get(), symbol);
    EXPECT_EQ(block->m_ic, "k=2");
    EXPECT_EQ(block->view, 1);
    const CPcts* pcts = f.Sheet()->Pcts();
    for (int i = 0; i < pcts->GetSize(); ++i) {
        const auto* e = dynamic_cast<const CElement*>(pcts->GetAt(i));
        if (e && e->m_cmp == block) {
            // Each picture has its own type pointer, which must match the block's current type
            // after the last redo.
            EXPECT_EQ(e->m_type, block->type);
        }
    }
}

// ---- every step kind, done, undone and redone

// The picture of the component, selected alone.
CElement* SelectElementOf(UndoFixture& f, const CCmp* cmp) {
    CPcts* pcts = f.Sheet()->Pcts();
    for (int i = 0; i < pcts->GetSize(); ++i) {
        auto* e = dynamic_cast<CElement*>(pcts->GetAt(i));
        if (!e || e->m_cmp != cmp) continue;
        // Selecting repaints the pictures, so a canvas over the fixture's image is needed even
        // though nobody looks at it.
        kx9::CCanvas canvas(f.image);
        f.Sheet()->UnselectAll(&canvas);
        f.Sheet()->Select(&canvas, true, i);
        return e;
    }
    return nullptr;
}

// Works on the selected picture, so SelectElementOf has to run first. The same call switches to 45
// degrees and back, which is how the table gets both "45_on" and "45_off".
bool Switch45(UndoFixture& f) {
    kx9::CCanvas canvas(f.image);
    return f.Sheet()->Set45degrees(true, &canvas, nullptr);
}

// A failed ASSERT only leaves this helper, not the test that called it; the caller has to check
// HasFatalFailure.
void SetParam(UndoFixture& f, CCmp* cmp, const char* name, const char* text) {
    CParamRows rows = cmp->GetParamsList();
    CParam* p = rows.Find(name);
    ASSERT_NE(p, nullptr) << name;
    f.doc.StartUndo();
    f.doc.AddUndo("param_cmp", cmp, p);
    bool ok = false;
    p->SetText(text, f.doc.m_doc.get(), ok);
    ASSERT_TRUE(ok) << text;
    f.doc.Modified();
}

// Finds the last added component as the one just below the next free id: if the next id is 5, it
// returns 4. Call it before anything else is added.
CCmp* Newest(UndoFixture& f) {
    return f.Cmps()->GetCmp(f.Cmps()->GetNewCmpId() - 1);
}

// One row of the table. Both functions return void, so they can use ASSERT macros, and the test
// checks for a failure after each of them.
struct StepCase {
    const char* name;
    const char* step; // the step kind the operation records
    // The document before the operation (its undo records are dropped), and the operation.
    std::function<void(UndoFixture&)> setup, act;
};

void WireAndResistor(UndoFixture& f) {
    f.Wire({1, 2}, {{9, 2}});
    // Placed last, so that Newest finds the resistor.
    ASSERT_NE(f.Place("R_R", {4, 6}), nullptr);
}

// Leaves the second sheet active, so the rename and delete cases act on it and the first one
// remains.
void SecondSheet(UndoFixture& f) {
    f.Sheet()->SetName("Main");
    f.Wire({2, 2}, {{6, 2}});
    f.doc.m_sheets->AddSheet("Power");
    UndoFixture::Show(f.Sheet());
}

const StepCase kStepCases[] = {
    {.name = "SelectionDeleted",
     .step = "del_sel",
     .setup = WireAndResistor,
     .act =
         [](UndoFixture& f) {
             f.Sheet()->Pcts()->Select(nullptr, nullptr, true, -1);
             // DeleteSelected records its own step, while the next case uses DeletePct and has to
             // record by hand.
             f.Sheet()->DeleteSelected();
         }},
    {.name = "WireDeleted",
     .step = "del_pct",
     .setup = WireAndResistor,
     .act =
         [](UndoFixture& f) {
             CPcts* pcts = f.Sheet()->Pcts();
             int wire = -1;
             for (int i = 0; i < pcts->GetSize() && wire < 0; ++i)
                 if (pcts->GetAt(i)->GetPctType() == PCT_WIRE) wire = i;
             ASSERT_GE(wire, 0);
             f.doc.StartUndo();
             f.doc.AddUndo("del_pct", pcts->GetAt(wire));
             f.Sheet()->DeletePct(wire);
             f.doc.Modified();
         }},
    {.name = "ResistorPlaced",
     .step = "new_pct",
     .setup =
         [](UndoFixture& f) {
             f.Wire({1, 2}, {{9, 2}});
         },
     .act =
         [](UndoFixture& f) {
             ASSERT_NE(f.Place("R_R", {4, 6}), nullptr);
         }},
    {.name = "WireDrawn",
     .step = "new_pct",
     .setup = WireAndResistor,
     .act =
         [](UndoFixture& f) {
             f.Wire({9, 4}, {{12, 4}, {12, 8}});
         }},
    {.name = "ResistorMoved",
     .step = "edit_pct",
     .setup = WireAndResistor,
     .act =
         [](UndoFixture& f) {
             f.Mouse({4, 6}, {{5, 6}, {6, 7}});
             f.UnselectAll();
         }},
    {.name = "ResistorRotated",
     .step = "edit_pct",
     .setup = WireAndResistor,
     .act =
         [](UndoFixture& f) {
             ASSERT_NE(SelectElementOf(f, Newest(f)), nullptr);
             kx9::CCanvas canvas(f.image);
             // Rotate acts on the selection and records its own step.
             ASSERT_TRUE(f.Sheet()->Rotate(true, &canvas, 1));
         }},
    {.name = "SheetAdded",
     .step = "newl_sheet",
     .setup =
         [](UndoFixture& f) {
             f.Wire({2, 2}, {{6, 2}});
         },
     .act =
         [](UndoFixture& f) {
             f.doc.m_sheets->AddSheet("Power");
             f.doc.StartUndo();
             f.doc.AddUndo("newl_sheet");
             UndoFixture::Show(f.Sheet());
             f.doc.Modified();
         }},
    {.name = "SheetDeleted",
     .step = "del_sheet",
     .setup =
         [](UndoFixture& f) {
             SecondSheet(f);
             // The sheet gets a wire and a resistor, so undoing its deletion has to restore its
             // contents and not just an empty sheet.
             f.Wire({1, 1}, {{1, 5}});
             ASSERT_NE(f.Place("R_R", {4, 6}), nullptr);
         },
     .act = [](UndoFixture& f) { ASSERT_TRUE(f.doc.GuiDeleteSheet(true, false)); }},
    {.name = "SheetRenamed",
     .step = "rename_sheet",
     .setup = SecondSheet,
     .act =
         [](UndoFixture& f) {
             f.doc.StartUndo();
             f.doc.AddUndo("rename_sheet");
             f.Sheet()->SetName("Supply");
             f.doc.Modified();
         }},
    {.name = "SymbolEdited",
     .step = "edit_cmp",
     .setup =
         [](UndoFixture& f) {
             ASSERT_NE(f.Place("X_C", {6, 4}), nullptr);
         },
     .act =
         [](UndoFixture& f) {
             CCmp* block = Newest(f);
             f.doc.StartUndo();
             f.doc.AddUndo("edit_cmp", block, nullptr);
             block->custom->left[0] = 0b1;
             block->custom->bottom = 0b1;
             block->view = 1;
             block->UpdateCustom();
             f.doc.Modified();
         }},
    {.name = "SwitchedTo45Degrees",
     .step = "45_on",
     .setup =
         [](UndoFixture& f) {
             WireAndResistor(f);
             ASSERT_NE(SelectElementOf(f, Newest(f)), nullptr);
         },
     .act = [](UndoFixture& f) { ASSERT_TRUE(Switch45(f)); }},
    {.name = "SwitchedFrom45Degrees",
     .step = "45_off",
     .setup =
         [](UndoFixture& f) {
             WireAndResistor(f);
             ASSERT_NE(SelectElementOf(f, Newest(f)), nullptr);
             // The first switch belongs to the setup, so its record is dropped and the operation
             // is only the switch back.
             ASSERT_TRUE(Switch45(f));
         },
     .act = [](UndoFixture& f) { ASSERT_TRUE(Switch45(f)); }},
    {.name = "ModelChanged",
     .step = "model_cmp",
     .setup = WireAndResistor,
     .act =
         [](UndoFixture& f) {
             CCmp* r = Newest(f);
             f.doc.StartUndo();
             f.doc.AddUndo("model_cmp", r, nullptr);
             // Takes the id of the type's second model, so the type must have at least two. The
             // component stores this id and not the place in the list.
             r->model = r->type->models[1].id;
             f.doc.Modified();
         }},
    {.name = "NumberChanged",
     .step = "param_cmp",
     .setup = WireAndResistor,
     .act = [](UndoFixture& f) { SetParam(f, Newest(f), "R", "2.2k"); }},
    {.name = "TextChanged",
     .step = "param_cmp",
     .setup =
         [](UndoFixture& f) {
             ASSERT_NE(f.Place("X_C", {6, 4}), nullptr);
         },
     .act = [](UndoFixture& f) { SetParam(f, Newest(f), "IC", "k=3"); }},
    {.name = "CodeChanged",
     .step = "param_cmp",
     .setup =
         [](UndoFixture& f) {
             ASSERT_NE(f.Place("X_C", {6, 4}), nullptr);
         },
     .act =
         [](UndoFixture& f) {
             ASSERT_TRUE(
                 EditCodeAsTheFrameDoes(f.doc, Newest(f), "main() {\r\nout1 = -in1;\r\n}\r\n"));
         }},
    {.name = "VariableChanged",
     .step = "param_cmp",
     .setup = [](UndoFixture& f) { ASSERT_GT(f.doc.AddVariable("gain"), 0); },
     .act = [](UndoFixture& f) { SetParam(f, f.Cmps()->GetCmp("gain"), "Val", "3*2"); }},
    {.name = "VariableAdded",
     .step = "new_var",
     .setup = WireAndResistor,
     .act = [](UndoFixture& f) { ASSERT_GT(f.doc.AddVariable("gain"), 0); }},
    {.name = "VariableRemoved",
     .step = "del_var",
     .setup =
         [](UndoFixture& f) {
             WireAndResistor(f);
             ASSERT_GT(f.doc.AddVariable("gain"), 0);
         },
     .act = [](UndoFixture& f) { f.doc.RemoveVariable(f.Cmps()->GetCmp("gain")); }},
};

// Looks only at done records, from 0 up to and including m_undoPos; those after it have been
// undone. At -1 the loop does not run and the result is false.
bool Recorded(const CGuiDoc& doc, const char* step) {
    for (int r = 0; r <= doc.m_undoPos; ++r)
        if (CXMLNode* record = doc.m_undo->GetNode(r))
            for (int i = 0; i < record->ChildCount(); ++i)
                if (record->GetNode(i)->name == step) return true;
    return false;
}

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in its
// messages, so it must stay in the namespace of StepCase.
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name << " (" << c.step << ")";
}

// What the document saves once the window has drawn it, as it does after every change: a
// component picture places its automatic labels when drawn.
std::string Drawn(UndoFixture& f) {
    {
        kx9::CCanvas canvas(f.image);
        f.Sheet()->DrawSheet(&canvas, -1, true);
    }
    return f.Xml();
}

class UndoStep : public ::testing::TestWithParam<StepCase> {};

// The saved document after undo is the one before the operation and after redo the one after
// it; a second round replays the redo children the first undo stored.
TEST_P(UndoStep, GoesBackAndComesAgain) {
    const StepCase& c = GetParam();
    UndoFixture f;
    c.setup(f);
    // An ASSERT that fails in setup returns only from that function, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    // Without this the loop below would undo the setup as well and go past the state in before.
    f.doc.ClearUndo();
    const std::string before = Drawn(f);
    c.act(f);
    ASSERT_FALSE(HasFatalFailure());
    const std::string after = Drawn(f);
    // Guards the comparisons that follow: if the operation changed nothing, they would hold even
    // with an undo that does nothing.
    ASSERT_NE(after, before);
    ASSERT_TRUE(Recorded(f.doc, c.step)) << c.step;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(f.doc.Undo(false, true));
        // One operation may leave several records, such as one for each leg of a wire, so undo
        // runs until nothing is left.
        while (f.doc.Undo(true, true)) {
        }
        EXPECT_EQ(Drawn(f), before);
        ASSERT_TRUE(f.doc.Redo(false));
        while (f.doc.Redo(true)) {
        }
        EXPECT_EQ(Drawn(f), after);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UndoStep, ::testing::ValuesIn(kStepCases),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             // The case name becomes part of the test name, so it must be unique
                             // and consist of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(Undo, EveryStepKindHasACase) {
    // This list is kept by hand. A step kind added to the table must be added here too, and one
    // added here fails the test until the table has a case for it.
    const std::set<std::string> kinds = {
        "del_sel",  "del_pct", "new_pct", "edit_pct",  "newl_sheet", "del_sheet", "rename_sheet",
        "edit_cmp", "45_on",   "45_off",  "model_cmp", "param_cmp",  "new_var",   "del_var"};
    std::set<std::string> covered;
    for (const StepCase& c : kStepCases)
        covered.insert(c.step);
    EXPECT_EQ(covered, kinds);
}

} // namespace
} // namespace undo_test
