/*
 * Drives a document's sheet commands, then the dialogs over them, and compares sheet names, active
 * index, modified flag and undo steps with what is expected. A command called with false only
 * reports whether it is allowed, while true carries it out. Commands that open a modal dialog
 * block their caller, so a test first arms a timer that answers from inside the dialog's own event
 * loop, and only then runs the command. What the dialog showed lands in a record the test reads
 * after the command returns. A QApplication must exist before these tests run.
 */
#include "gui/schematic/Sheets.h"

#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/RenameForm.h"
#include "gui/schematic/SheetsForm.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace sheets_test {
namespace {

// Counts the calls a document makes on its window and draws nothing, so a test can check for a tab
// refresh or a redraw by number.
struct CirWinForSheetsTest : CCirWin {
    int tabs = 0, draws = 0, captions = 0;
    void SetCaption() override { ++captions; }
    void NewPrefs() override {}
    void DrawCir() override { ++draws; }
    void SetStatus(const AnsiString&, bool) override {}
    void UpdateSheetTab() override { ++tabs; }
};

// What the next Rename dialog showed.
struct RenameSeen {
    // upper takes the text of ErrorLabel, which the sheet commands use as a heading such as "Add
    // new sheet"; label takes the prompt beside the edit field.
    QString caption, upper, label, text;
    // Set by an answer and never reset, so a record reused for a second dialog proves only that
    // the first one appeared.
    bool shown = false;
};

// Answers the next Rename dialog: keeps what it shows, then acts on it (types, clicks, keys).
void AnswerNextRename(RenameSeen* seen, std::function<void(TRenameForm*)> act) {
    // The timer belongs to the application because it must outlive this call. It polls until a
    // Rename dialog turns up, so each call needs exactly one dialog to follow, and the record
    // behind seen must live until then.
    auto* timer = new QTimer(qApp);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, act] {
        auto* form = dynamic_cast<TRenameForm*>(QApplication::activeModalWidget());
        // Ticks that come before the dialog is visible, or while another modal widget is active,
        // do nothing and leave the next tick to try again.
        if (!form || !form->isVisible()) return;
        // Stopped before acting, since the simulated input may run events and let another tick
        // answer twice. Deletion is deferred because the timer is still emitting the signal that
        // runs this lambda.
        timer->stop();
        timer->deleteLater();
        seen->shown = true;
        seen->caption = form->windowTitle();
        seen->upper = form->ErrorLabel->text();
        seen->label = form->Label->text();
        seen->text = form->Edit->text();
        // Comes last, because the action usually closes the dialog and the texts have to be read
        // as they were first shown.
        act(form);
    });
    timer->start();
}

// The text is copied into the returned function, which runs later from the timer. The field is
// cleared first because the dialog opens with a proposed or old name in it, and typing would
// otherwise add to that.
std::function<void(TRenameForm*)> Type(const QString& text) {
    return [text](TRenameForm* form) {
        form->Edit->clear();
        QTest::keyClicks(form->Edit, text);
        QTest::mouseClick(form->OkBtn, Qt::LeftButton);
    };
}

std::function<void(TRenameForm*)> Accept() {
    return [](TRenameForm* form) { QTest::mouseClick(form->OkBtn, Qt::LeftButton); };
}

std::vector<AnsiString> Names(const CGuiDoc& doc) {
    std::vector<AnsiString> names;
    for (int i = 0; i < doc.GetSheetCount(); ++i)
        names.push_back(doc.GetSheet(i)->Name());
    return names;
}

std::vector<QString> Rows(const TSheetsForm& form) {
    std::vector<QString> rows;
    for (int i = 0; i < form.SheetsListBox->count(); ++i)
        rows.push_back(form.SheetsListBox->item(i)->text());
    return rows;
}

// A null node gives an empty list, so an absent record shows up as a failed comparison instead of
// a crash.
std::vector<AnsiString> ChildNames(CXMLNode* node) {
    std::vector<AnsiString> names;
    for (int i = 0; node && i < node->ChildCount(); ++i)
        names.push_back(node->GetNode(i)->name);
    return names;
}

// Gives the last step of the undo record at the current position, or null when there is no record
// or it holds no step.
CXMLNode* LastStep(CGuiDoc& doc) {
    CXMLNode* record = doc.m_undo->GetNode(doc.m_undoPos);
    return record && record->ChildCount() ? record->GetNode(record->ChildCount() - 1) : nullptr;
}

TEST(Sheets, ProposedNameIsTheFirstFreeExactName) {
    CGuiDoc doc;
    // The document starts with "Sheet1", so it now holds numbers 1 and 3. The proposal fills the
    // gap with 2 and does not count on from the number of sheets, which would give 3.
    doc.m_sheets->AddSheet("Sheet3");
    EXPECT_EQ(doc.m_sheets->GetNewSheetName(), "Sheet2");
    CGuiDoc other;
    other.m_sheets->AddSheet("sheet2"); // names compare exactly
    EXPECT_EQ(other.m_sheets->GetNewSheetName(), "Sheet2");
    // A new sheet is always "Sheet1", even beside another "Sheet1".
    ASSERT_NE(other.m_sheets->NewSheet(), nullptr);
    EXPECT_EQ(Names(other), (std::vector<AnsiString>{"Sheet1", "sheet2", "Sheet1"}));
    EXPECT_EQ(other.GetActiveSheetIndex(), 2);
}

TEST(Sheets, AddAsksWithTheProposedNameAndMarksTheDocumentModified) {
    CGuiDoc doc;
    CirWinForSheetsTest win;
    doc.m_cirWin = &win;
    doc.m_sheets->AddSheet("Sheet3");
    // With the first sheet active, a new sheet placed after the active one would get index 1. The
    // expected index 2 shows that adding appends at the end.
    doc.m_sheets->SetActiveSheetIndex(0);
    RenameSeen seen;
    // The blanks around the typed name are there to be trimmed: the sheet ends up as "Power
    // stage", with the inner space kept.
    AnswerNextRename(&seen, Type("  Power stage "));
    ASSERT_TRUE(doc.GuiInsertSheet(true));
    EXPECT_EQ(seen.caption, "Sheet");
    EXPECT_EQ(seen.upper, "Add new sheet");
    EXPECT_EQ(seen.label, "Enter sheet name:");
    EXPECT_EQ(seen.text, "Sheet2");
    EXPECT_EQ(Names(doc), (std::vector<AnsiString>{"Sheet1", "Sheet3", "Power stage"}));
    EXPECT_EQ(doc.GetActiveSheetIndex(), 2);
    EXPECT_TRUE(doc.m_modified);
    // The count runs from the moment the window was attached, so the direct AddSheet and
    // SetActiveSheetIndex calls above are included and the whole sequence gives a single tab
    // refresh.
    EXPECT_EQ(win.tabs, 1);
    EXPECT_EQ(doc.m_undoCount, 1);
    CXMLNode* step = LastStep(doc);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->name, "newl_sheet");
    // The step identifies the sheet by its Id and not by its position, which changes when sheets
    // are moved or removed.
    EXPECT_EQ(step->GetAttributeInt("sheet_id", 0), doc.GetSheet(2)->Id());
}

TEST(Sheets, BlankOrCancelledNameAddsNothing) {
    CGuiDoc doc;
    RenameSeen seen;
    AnswerNextRename(&seen, Type("   "));
    EXPECT_FALSE(doc.GuiInsertSheet(true));
    // Without this check the refusal could also come from a command that never asked. It shows
    // that the blank name was entered and then turned down.
    EXPECT_TRUE(seen.shown);
    AnswerNextRename(&seen, [](TRenameForm* form) { QTest::keyClick(form->Edit, Qt::Key_Escape); });
    EXPECT_FALSE(doc.GuiInsertSheet(true));
    AnswerNextRename(&seen,
                     [](TRenameForm* form) { QTest::mouseClick(form->CancelBtn, Qt::LeftButton); });
    EXPECT_FALSE(doc.GuiInsertSheet(true));
    EXPECT_EQ(doc.GetSheetCount(), 1);
    // A refused attempt must not leave an empty record behind, as that would become an undo step
    // that does nothing.
    EXPECT_EQ(doc.m_undoCount, 0);
    EXPECT_FALSE(doc.m_modified);
}

TEST(Sheets, RemoveNeedsTwoSheetsAndActivatesTheOneBefore) {
    CGuiDoc doc;
    // A document keeps at least one sheet, so removal is refused both as a query and as a real
    // command.
    EXPECT_FALSE(doc.GuiDeleteSheet(false, false));
    EXPECT_FALSE(doc.GuiDeleteSheet(true, false));
    // Puts one picture backed by one component on the first sheet, so the removal record below has
    // something to hold: one child under Pcts and one under Cmps.
    auto r = std::make_unique<CElement>();
    r->SetCmp(doc.m_doc->cmps->AddCmp("R_R"));
    doc.GetSheet(0)->Pcts()->AddPct(std::move(r));
    doc.m_sheets->AddSheet("B");
    doc.m_sheets->AddSheet("C");
    // The first of three: the former second becomes the first and stays active.
    doc.m_sheets->SetActiveSheetIndex(0);
    ASSERT_TRUE(doc.GuiDeleteSheet(true, false));
    EXPECT_EQ(Names(doc), (std::vector<AnsiString>{"B", "C"}));
    EXPECT_EQ(doc.GetActiveSheetIndex(), 0);
    EXPECT_TRUE(doc.m_modified);
    CXMLNode* removed = LastStep(doc);
    EXPECT_EQ(removed->name, "del_sheet");
    EXPECT_EQ(removed->GetAttributeSafe("name", ""), "Sheet1");
    // The whole sheet is kept: its pictures with their components, its view and its cursor.
    EXPECT_EQ(ChildNames(removed), (std::vector<AnsiString>{"Pcts", "Cmps", "VC", "Curs"}));
    EXPECT_EQ(removed->GetNode("Pcts", 0)->ChildCount(), 1);
    EXPECT_EQ(removed->GetNode("Cmps", 0)->ChildCount(), 1);
    EXPECT_TRUE(doc.m_doc->calc != nullptr);

    CGuiDoc three;
    three.m_sheets->AddSheet("B");
    three.m_sheets->AddSheet("C");
    // Removing index 1 of three activates index 0, the sheet before it, and not "C", which moves
    // into the freed place.
    three.m_sheets->SetActiveSheetIndex(1);
    ASSERT_TRUE(three.GuiDeleteSheet(true, true)); // as the undo replay: no record
    EXPECT_EQ(Names(three), (std::vector<AnsiString>{"Sheet1", "C"}));
    EXPECT_EQ(three.GetActiveSheetIndex(), 0);
    EXPECT_EQ(three.m_undoCount, 0);
}

TEST(Sheets, RenameShowsTheOldNameAndRecordsIt) {
    CGuiDoc doc;
    RenameSeen seen;
    AnswerNextRename(&seen, Type(" Control "));
    ASSERT_TRUE(doc.GuiRenameSheet(true));
    EXPECT_EQ(seen.upper, "Rename sheet Sheet1");
    EXPECT_EQ(seen.label, "Enter new sheet name:");
    EXPECT_EQ(seen.text, "Sheet1");
    EXPECT_EQ(doc.GetSheet(0)->Name(), "Control");
    EXPECT_TRUE(doc.m_modified);
    ASSERT_NE(LastStep(doc), nullptr);
    EXPECT_EQ(LastStep(doc)->name, "rename_sheet");
    // The step stores the old name, because after the rename the sheet itself holds only the new
    // one.
    EXPECT_EQ(LastStep(doc)->GetAttributeSafe("name", ""), "Sheet1");
    // An empty name is refused and changes nothing: the sheet stays "Control" and the undo count
    // stays at the one earlier rename.
    AnswerNextRename(&seen, Type(""));
    EXPECT_FALSE(doc.GuiRenameSheet(true));
    EXPECT_EQ(doc.GetSheet(0)->Name(), "Control");
    EXPECT_EQ(doc.m_undoCount, 1);
}

TEST(Sheets, RenameDialogDefaults) {
    TRenameForm form;
    EXPECT_EQ(form.windowTitle(), "Rename");
    EXPECT_EQ(form.Label->text(), "Enter new name:");
    EXPECT_EQ(form.ErrorLabel->text(), "");
    EXPECT_TRUE(form.OkBtn->isDefault());
    form.InitRename("Parameter", "Formula not allowed", "Enter new expression :", "1k");
    form.show();
    QApplication::processEvents();
    EXPECT_GE(form.width(), 250);
    EXPECT_EQ(form.Edit->echoMode(), QLineEdit::Normal);
    // Equal limits mean the height is fixed, so the user can change only the width.
    EXPECT_EQ(form.minimumHeight(), form.maximumHeight());
    AnsiString text = "x";
    RenameSeen seen;
    AnswerNextRename(&seen, Accept());
    // The text goes in as the initial value and comes back as the result, so accepting without
    // typing returns true and leaves "x".
    EXPECT_TRUE(ExecuteRename("Parameter", "Formula not allowed", "Enter new expression :", text));
    EXPECT_EQ(text, "x");
    EXPECT_EQ(seen.caption, "Parameter");
}

TEST(Sheets, ReadingReplacesTheDefaultSheetAndKeepsTheActiveOneInside) {
    struct Case {
        const char* xml;
        std::vector<AnsiString> names;
        int active;
    };
    // An active index outside the list is pulled to the nearest end: with two sheets, 7 becomes 1
    // and -3 becomes 0. A missing index means 0. A list without sheets still yields one "Sheet1"
    // with index 0, whatever index it asked for.
    const Case cases[] = {
        {R"(<Sheets activeSheet="2"><Sheet name="A"/><Sheet name="B"/><Sheet name="C"/></Sheets>)",
         {"A", "B", "C"},
         2},
        {R"(<Sheets><Sheet name="A"/><Sheet name="B"/></Sheets>)", {"A", "B"}, 0},
        {R"(<Sheets activeSheet="7"><Sheet name="A"/><Sheet name="B"/></Sheets>)", {"A", "B"}, 1},
        {R"(<Sheets activeSheet="-3"><Sheet name="A"/><Sheet name="B"/></Sheets>)", {"A", "B"}, 0},
        {R"(<Sheets activeSheet="4"></Sheets>)", {"Sheet1"}, 0},
        {R"(<Sheets />)", {"Sheet1"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        CGuiDoc doc;
        CXMLNode node;
        ASSERT_GT(node.ExecuteNode(c.xml, 0), 0);
        // SerializeSheets works in both directions and this flag selects reading. The writing test
        // below leaves the flag as constructed.
        node.write = false;
        const int defaultId = doc.GetSheet(0)->Id();
        ASSERT_TRUE(doc.m_sheets->SerializeSheets(&node));
        EXPECT_EQ(Names(doc), c.names);
        EXPECT_EQ(doc.GetActiveSheetIndex(), c.active);
        // No sheet may keep the Id of the default one, not even in the cases without sheets, where
        // the resulting "Sheet1" is a newly made sheet.
        for (int i = 0; i < doc.GetSheetCount(); ++i)
            EXPECT_NE(doc.GetSheet(i)->Id(), defaultId);
    }
    CGuiDoc doc;
    EXPECT_FALSE(doc.m_sheets->SerializeSheets(nullptr));
}

TEST(Sheets, WritingStoresTheActiveIndexAndEverySheetInOrder) {
    CGuiDoc doc;
    doc.m_sheets->AddSheet("Power");
    doc.m_sheets->AddSheet("Control");
    doc.m_sheets->SetActiveSheetIndex(1);
    CXMLNode node("Sheets");
    ASSERT_TRUE(doc.m_sheets->SerializeSheets(&node));
    // The fallback of -1 is no valid index, so a missing attribute fails here and cannot pass for
    // a stored value.
    EXPECT_EQ(node.GetAttributeInt("activeSheet", -1), 1);
    ASSERT_EQ(node.ChildCount(), 3);
    EXPECT_EQ(node.GetNode(2)->name, "Sheet");
    EXPECT_EQ(node.GetNode(2)->GetAttributeSafe("name", ""), "Control");
}

TEST(Sheets, MoveExchangesNeighboursWithTheActiveIndex) {
    CGuiDoc doc;
    doc.m_sheets->AddSheet("B");
    doc.m_sheets->AddSheet("C");
    // AddSheet leaves the added sheet active, so "C" at index 2 is the one that moves. It trades
    // places with "B" and the active index follows it to 1.
    doc.m_sheets->MoveSheet(true);
    EXPECT_EQ(Names(doc), (std::vector<AnsiString>{"Sheet1", "C", "B"}));
    EXPECT_EQ(doc.GetActiveSheetIndex(), 1);
    doc.m_sheets->SetActiveSheetIndex(0);
    doc.m_sheets->MoveSheet(true); // no sheet before the first
    // The refused move left "Sheet1" active at index 0, so moving it towards the end swaps it with
    // "C" and takes the active index to 1.
    doc.m_sheets->MoveSheet(false);
    EXPECT_EQ(Names(doc), (std::vector<AnsiString>{"C", "Sheet1", "B"}));
    EXPECT_EQ(doc.GetActiveSheetIndex(), 1);
}

TEST(SheetsForm, ListButtonsAndMoves) {
    CGuiDoc doc;
    doc.m_doc->doc_name = "buck";
    CirWinForSheetsTest win;
    doc.m_cirWin = &win;
    TSheetsForm form(&doc);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), " buck - Sheets");
    EXPECT_EQ(Rows(form), (std::vector<QString>{"Sheet1"}));
    EXPECT_FALSE(form.RemoveBtn->isEnabled()); // the last sheet stays
    EXPECT_TRUE(form.AddBtn->isEnabled());
    EXPECT_TRUE(form.RenameBtn->isEnabled());
    EXPECT_FALSE(form.UpBtn->isEnabled());
    EXPECT_FALSE(form.DownBtn->isEnabled());
    EXPECT_EQ(form.AddBtn->toolTip(), "Add new sheet");
    EXPECT_EQ(form.DownBtn->toolTip(), "Move down");

    RenameSeen seen;
    // Accepting the proposal unchanged lets the second addition show that proposals take earlier
    // ones into account: "Sheet2" first, then "Sheet3".
    AnswerNextRename(&seen, Accept());
    QTest::mouseClick(form.AddBtn, Qt::LeftButton);
    EXPECT_EQ(seen.text, "Sheet2");
    AnswerNextRename(&seen, Accept());
    QTest::mouseClick(form.AddBtn, Qt::LeftButton);
    EXPECT_EQ(seen.text, "Sheet3");
    EXPECT_EQ(Rows(form), (std::vector<QString>{"Sheet1", "Sheet2", "Sheet3"}));
    // The list selects the added sheet. As it is the last of three rows, it can move up but not
    // down.
    EXPECT_EQ(form.SheetsListBox->currentRow(), 2);
    EXPECT_TRUE(form.RemoveBtn->isEnabled());
    EXPECT_TRUE(form.UpBtn->isEnabled());
    EXPECT_FALSE(form.DownBtn->isEnabled());

    // A move is saved with the document, so it marks it modified; it records no undo step.
    doc.m_modified = false;
    // Taken after the two additions, which record steps of their own, so the comparison below
    // measures the move alone.
    const int records = doc.m_undoCount;
    QTest::mouseClick(form.UpBtn, Qt::LeftButton);
    EXPECT_EQ(Rows(form), (std::vector<QString>{"Sheet1", "Sheet3", "Sheet2"}));
    EXPECT_EQ(form.SheetsListBox->currentRow(), 1);
    EXPECT_EQ(doc.GetActiveSheetIndex(), 1);
    EXPECT_TRUE(doc.m_modified);
    EXPECT_EQ(doc.m_undoCount, records);
    const int tabs = win.tabs;
    QTest::mouseClick(form.DownBtn, Qt::LeftButton);
    EXPECT_EQ(Rows(form), (std::vector<QString>{"Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_EQ(win.tabs, tabs + 1);

    // A click on a row makes that sheet active and redraws.
    const QRect first = form.SheetsListBox->visualItemRect(form.SheetsListBox->item(0));
    // An item view receives its mouse events on the viewport, and visualItemRect gives viewport
    // coordinates, so the click has to go there and not to the list box itself.
    QTest::mouseClick(form.SheetsListBox->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(doc.GetActiveSheetIndex(), 0);
    // Only a lower bound, because the count also includes redraws from the earlier steps of this
    // test.
    EXPECT_GE(win.draws, 1);
    EXPECT_FALSE(form.UpBtn->isEnabled());

    // No answer is armed because removal opens no Rename dialog. The active first sheet goes, and
    // "Sheet2" takes over row 0.
    QTest::mouseClick(form.RemoveBtn, Qt::LeftButton);
    EXPECT_EQ(Rows(form), (std::vector<QString>{"Sheet2", "Sheet3"}));
    EXPECT_EQ(form.SheetsListBox->currentRow(), 0);

    AnswerNextRename(&seen, Type("Output"));
    QTest::mouseClick(form.RenameBtn, Qt::LeftButton);
    EXPECT_EQ(Rows(form), (std::vector<QString>{"Output", "Sheet3"}));
}

TEST(SheetsForm, TheSheetsCommandShowsTheDialogForItsDocument) {
    CGuiDoc doc;
    doc.m_doc->doc_name = "filter";
    doc.m_sheets->AddSheet("B");
    QString caption;
    std::vector<QString> rows;
    // Queued before the command, since CirSheets returns only once the dialog closes. The dialog's
    // event loop runs this function, and accept ends that loop; the locals captured by reference
    // are still alive then.
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TSheetsForm*>(QApplication::activeModalWidget());
        if (!form) return;
        caption = form->windowTitle();
        rows = Rows(*form);
        form->accept();
    });
    ASSERT_TRUE(doc.CirSheets(true));
    EXPECT_EQ(caption, " filter - Sheets");
    EXPECT_EQ(rows, (std::vector<QString>{"Sheet1", "B"}));
}

TEST(SheetsForm, CommandsAreRefusedDuringARun) {
    CGuiDoc doc;
    doc.m_sheets->AddSheet("B");
    // A non-null worker pointer is all the document needs to see a run, so no thread is started.
    // Nothing reached from here may use the pointer as a real worker, and both thread pointers are
    // null again before the document is destroyed.
    int worker = 0;
    doc.m_tranThread = reinterpret_cast<CTranThread*>(&worker);
    doc.m_tranRunning = true;
    EXPECT_FALSE(doc.GuiInsertSheet(false));
    EXPECT_FALSE(doc.GuiDeleteSheet(false, false));
    EXPECT_FALSE(doc.GuiRenameSheet(false));
    EXPECT_FALSE(doc.GuiCopySheet(false));
    EXPECT_FALSE(doc.GuiPasteSheet(false));
    EXPECT_FALSE(doc.CirSheets(false));
    TSheetsForm form(&doc);
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(form.AddBtn->isEnabled());
    EXPECT_FALSE(form.RemoveBtn->isEnabled());
    EXPECT_FALSE(form.RenameBtn->isEnabled());
    EXPECT_TRUE(form.UpBtn->isEnabled()); // moving is not a run matter

    // A paused run blocks no editing; an AC run blocks all of it.
    doc.m_tranRunning = false;
    EXPECT_TRUE(doc.GuiDeleteSheet(false, false));
    // The paused transient run is still in place and was just shown to allow deletion, so this
    // refusal comes from the AC worker alone.
    doc.m_freqThread = reinterpret_cast<CFreqThread*>(&worker);
    EXPECT_FALSE(doc.GuiDeleteSheet(false, false));
    doc.m_freqThread = nullptr;
    // A running flag left without a worker does not survive the test.
    doc.m_tranThread = nullptr;
    doc.m_tranRunning = true;
    // The query also repairs the state: finding the flag set without a worker, it returns false
    // and clears the flag, as the next check confirms.
    EXPECT_FALSE(doc.IsTranRunning());
    EXPECT_FALSE(doc.m_tranRunning);
}

TEST(SheetsForm, CommandsWaitWhileAComponentIsCarried) {
    CGuiDoc doc;
    doc.m_sheets->AddSheet("B");
    doc.GetSheet(-1)->Curs()->SetElem("R_R");
    // If no component were picked up, the refusals below would have another cause and prove
    // nothing about carrying.
    ASSERT_NE(doc.GetSheet(-1)->Curs()->m_elem, nullptr);
    // A valid sheet is on the clipboard from the start, so the paste is refused only because of
    // the carried component. The same text is accepted once the component is dropped.
    QGuiApplication::clipboard()->setText("<KX9_sheet name=\"P\" />");
    EXPECT_FALSE(doc.GuiInsertSheet(false));
    EXPECT_FALSE(doc.GuiDeleteSheet(false, false));
    EXPECT_FALSE(doc.GuiRenameSheet(false));
    EXPECT_FALSE(doc.GuiPasteSheet(false));
    EXPECT_FALSE(doc.CirSheets(false));
    doc.GetSheet(-1)->Curs()->ClearElem();
    // These are queries only, so none of them changes the document for the next, and the two
    // sheets that deletion needs are still there.
    EXPECT_TRUE(doc.GuiInsertSheet(false));
    EXPECT_TRUE(doc.GuiDeleteSheet(false, false));
    EXPECT_TRUE(doc.GuiPasteSheet(false));
    EXPECT_TRUE(doc.CirSheets(false));
    // The clipboard is shared by the whole application, so it is emptied to keep this text out of
    // later tests.
    QGuiApplication::clipboard()->clear();
}

TEST(SheetsForm, PasteNeedsASheetOnTheClipboard) {
    CGuiDoc doc;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    EXPECT_FALSE(doc.GuiPasteSheet(false));
    clipboard->setText("<KX9_selection p=\"0,0\"><Pcts/></KX9_selection>");
    EXPECT_FALSE(doc.GuiPasteSheet(false));
    // The sheet tag has to open the text; a mention further inside does not count as a sheet.
    clipboard->setText("text that names <KX9_sheet> further inside");
    EXPECT_FALSE(doc.GuiPasteSheet(false));
    clipboard->setText("<KX9_sheet name=\"Power\"><VC /></KX9_sheet>");
    ASSERT_TRUE(doc.GuiPasteSheet(false));
    doc.m_sheets->AddSheet("B");
    doc.m_sheets->SetActiveSheetIndex(0);
    // The stored name "Power" is not used. The sheet becomes "Sheet1" although that name is
    // already taken, just as with NewSheet.
    ASSERT_TRUE(doc.GuiPasteSheet(true));
    // The pasted sheet comes last, named as a new sheet, and is active.
    EXPECT_EQ(Names(doc), (std::vector<AnsiString>{"Sheet1", "B", "Sheet1"}));
    EXPECT_EQ(doc.GetActiveSheetIndex(), 2);
    EXPECT_TRUE(doc.m_modified);
    ASSERT_NE(LastStep(doc), nullptr);
    // Pasting records the same kind of step as adding, again with the Id of the new sheet.
    EXPECT_EQ(LastStep(doc)->name, "newl_sheet");
    EXPECT_EQ(LastStep(doc)->GetAttributeInt("sheet_id", 0), doc.GetSheet(2)->Id());
    clipboard->clear();
}

TEST(SheetsForm, UndoRecordsOfANewOperationDropTheUndoneOnes) {
    CGuiDoc doc;
    // StartUndo opens a record and AddUndo puts a step into the open one, so the two rounds leave
    // records 0 and 1, with one step each.
    doc.StartUndo();
    doc.AddUndo("newl_sheet");
    doc.StartUndo();
    doc.AddUndo("rename_sheet");
    EXPECT_EQ(doc.m_undoCount, 2);
    doc.m_undoPos = 0; // as an undo leaves it
    // With the position back at 0, record 1 counts as undone. It is dropped and the new record
    // takes its place, so the count is still 2 and the position becomes 1.
    doc.StartUndo();
    EXPECT_EQ(doc.m_undo->ChildCount(), 2);
    EXPECT_EQ(doc.m_undoCount, 2);
    EXPECT_EQ(doc.m_undoPos, 1);
    doc.CleanUndo(); // the new record stayed empty
    EXPECT_EQ(doc.m_undoCount, 1);
    EXPECT_EQ(doc.m_undoPos, 0);
    // Once the empty record is gone, the open record must point at the remaining one and not at
    // the removed node.
    EXPECT_EQ(doc.m_undoRecord, doc.m_undo->GetNode(0));
    doc.ClearUndo();
    EXPECT_EQ(doc.m_undo->ChildCount(), 0);
    EXPECT_EQ(doc.m_undoRecord, nullptr);
    doc.AddUndo("newl_sheet"); // no record open: nothing
    EXPECT_EQ(doc.m_undo->ChildCount(), 0);
}

} // namespace
} // namespace sheets_test
