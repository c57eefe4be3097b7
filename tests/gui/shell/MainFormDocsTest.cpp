/*
 * Drives the main form through the life of its documents: making, opening, saving, closing, and
 * leaving the program. The tests call the form's methods or trigger its actions, let events run
 * with Settle, and then check the document list, ActiveGuiDoc, the subwindows and the files on
 * disk. File dialogs are answered through dialogAnswer, where an empty answer cancels, and
 * dialogTitles records which ones were asked for; two tests set RunFileDialog to null to use the
 * real dialog. Message boxes block the call that shows them, so their answers are always arranged
 * beforehand.
 */
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/SubCir.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/schematic/Sheets.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/ShellServices.h"
#include "platform/gui/DrawSurface.h"
#include "support/gui/FileDialogDriver.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/MessageBoxes.h"
#include "values/XMLNode.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace main_form_docs_test {
namespace {

namespace fs = std::filesystem;

class MainFormDocsTest : public kx9test::MainFormFixture {
protected:
    static AnsiString Name(const CGuiDoc* doc) { return doc->m_doc->doc_name; }
    static QString Caption(const CGuiDoc* doc) {
        return static_cast<TCirWinForm*>(doc->m_cirWin)->windowTitle();
    }
    // Activates the document's schematic window and runs the pending events, because ActiveGuiDoc
    // follows the subwindow's activation. Callers can check ActiveGuiDoc straight afterwards. The
    // document must still have its schematic window.
    void Activate(CGuiDoc* doc) {
        auto* sub = qobject_cast<QMdiSubWindow*>(doc->m_cirWin->Form());
        ASSERT_NE(sub, nullptr);
        form->MdiArea->setActiveSubWindow(sub);
        QCoreApplication::processEvents();
    }
    // A stored document with two sheets, written without the main window.
    std::string WriteTwoSheetDocument(const char* name) {
        // A new document already has one sheet, Sheet1, so adding Control makes two. This
        // temporary document also uses up one of the kxN names, which is why tests compare names
        // relative to the first one they see.
        CGuiDoc doc;
        doc.m_sheets->AddSheet("Control");
        const std::string file = Path(name);
        EXPECT_TRUE(doc.SaveGuiDoc(file));
        return file;
    }
};

TEST_F(MainFormDocsTest, NewDocumentsAreNamedInTurnAndListedAfterTheActiveOne) {
    Start();
    // With false, FileClose only tells whether there is a document to close. It answers true
    // further down, and all four documents are still open after it.
    EXPECT_FALSE(form->FileClose(false));
    form->UpdateActions();
    EXPECT_TRUE(form->Actions["FileNewDocAction"]->isEnabled());
    EXPECT_FALSE(form->Actions["FileSaveDocAction"]->isEnabled());
    EXPECT_FALSE(form->Actions["FileCloseDocAction"]->isEnabled());

    for (int i = 0; i < 4; ++i)
        form->Actions["FileNewDocAction"]->trigger();
    Settle();
    ASSERT_EQ(form->GetGuiDocCount(), 4);
    // Valid indexes run from 0 to 3 here; one past the end and a negative index both give null.
    EXPECT_EQ(form->GetGuiDoc(4), nullptr);
    EXPECT_EQ(form->GetGuiDoc(-1), nullptr);
    // Every construction counts: the names run kxN, kxN+1, ...
    const AnsiString first = Name(form->GetGuiDoc(0));
    ASSERT_EQ(first.substr(0, 2), "kx");
    // The starting number depends on how many documents this process has made before, so it is
    // read from the first name. If that is kx7, the others must be kx8, kx9 and kx10, and the
    // fifth document below kx11.
    const int n = std::stoi(first.substr(2));
    for (int i = 0; i < 4; ++i) {
        CGuiDoc* doc = form->GetGuiDoc(i);
        EXPECT_EQ(Name(doc), "kx" + std::to_string(n + i));
        ASSERT_NE(doc->m_cirWin, nullptr);
        // The caption starts with a space, so a document named kx7 shows " kx7 - Schematic".
        EXPECT_EQ(Caption(doc).toStdString(), " " + Name(doc) + " - Schematic");
    }
    EXPECT_EQ(form->ActiveGuiDoc, form->GetGuiDoc(3));
    EXPECT_EQ(form->MdiArea->subWindowList().size(), 4);
    EXPECT_TRUE(form->FileClose(false));
    form->UpdateActions();
    EXPECT_TRUE(form->Actions["FileSaveDocAction"]->isEnabled());
    EXPECT_TRUE(form->Actions["FileCloseDocAction"]->isEnabled());

    // Made while the second is active, the new one is listed third.
    CGuiDoc* second = form->GetGuiDoc(1);
    Activate(second);
    EXPECT_EQ(form->ActiveGuiDoc, second);
    EXPECT_EQ(form->ActiveWinKind, 0);
    form->FileNewDoc();
    Settle();
    ASSERT_EQ(form->GetGuiDocCount(), 5);
    // The second document has index 1, so the new one goes in at index 2 and the former third and
    // fourth move up by one.
    EXPECT_EQ(form->GetGuiDoc(2), form->ActiveGuiDoc);
    // Only the place in the list depends on the active document. The name still takes the next
    // number, n + 4, after the four made before.
    EXPECT_EQ(Name(form->GetGuiDoc(2)), "kx" + std::to_string(n + 4));
}

TEST_F(MainFormDocsTest, ClosingMovesTheActiveDocumentToItsNeighbour) {
    Start();
    for (int i = 0; i < 3; ++i)
        form->FileNewDoc();
    Settle();
    CGuiDoc* a = form->GetGuiDoc(0);
    CGuiDoc* b = form->GetGuiDoc(1);
    CGuiDoc* c = form->GetGuiDoc(2);
    // The first goes: the second is active at once, before any activation arrives.
    Activate(a);
    // Guards the case under test: if the activation had not arrived, another document would be
    // closed and the neighbour rule would be checked on the wrong one.
    ASSERT_EQ(form->ActiveGuiDoc, a);
    EXPECT_TRUE(form->FileClose(true));
    Settle();
    EXPECT_EQ(form->GetGuiDocCount(), 2);
    // The first document has none before it, so the one after it, b, takes over.
    EXPECT_EQ(form->ActiveGuiDoc, b);
    // Any other: the one before it.
    Activate(c);
    form->FileClose(true);
    Settle();
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    EXPECT_EQ(form->ActiveGuiDoc, b);
    // The only one: none.
    form->FileClose(true);
    Settle();
    EXPECT_EQ(form->GetGuiDocCount(), 0);
    EXPECT_EQ(form->ActiveGuiDoc, nullptr);
    // With no document left there is nothing to close, and FileClose says so even when told to
    // close.
    EXPECT_FALSE(form->FileClose(true));
}

TEST_F(MainFormDocsTest, OpeningAMissingFileReportsItAndLeavesNoDocument) {
    Start();
    struct SCase {
        const char* name;
        const char* reported;
    };
    // Without an extension ".kx9" is added; any other extension stays.
    for (const SCase& c : {SCase{"absent", "absent.kx9"}, SCase{"absent.txt", "absent.txt"}}) {
        QString title, text;
        // Arranged before the open, because OpenGuiDocMain does not return until the box has been
        // closed.
        kx9test::CloseNextMessageBox(&title, &text);
        // OpenGuiDocMain returns 0 when nothing was opened and 1 when the document is open,
        // including when it already was.
        EXPECT_EQ(form->OpenGuiDocMain(Path(c.name)), 0);
        EXPECT_EQ(title, "Open");
        // For "absent" the message must name absent.kx9, the file really looked for, and not the
        // name as given.
        EXPECT_EQ(text.toStdString(), "File not found:\n" + Path(c.reported));
        EXPECT_EQ(form->GetGuiDocCount(), 0);
        EXPECT_EQ(form->ActiveGuiDoc, nullptr);
    }
    // A file that is no document: its reason is shown, and no half-read document stays.
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the open below reads it.
        std::ofstream(Path("broken.kx9")) << "<KX9><Version ver=\"3\"/></KX9>";
        QString title, text;
        kx9test::CloseNextMessageBox(&title, &text);
        EXPECT_EQ(form->OpenGuiDocMain(Path("broken.kx9")), 0);
        Settle();
        EXPECT_EQ(title, "Open");
        EXPECT_TRUE(text.contains("wrong file format")) << text.toStdString();
        EXPECT_EQ(form->GetGuiDocCount(), 0);
        EXPECT_EQ(form->ActiveGuiDoc, nullptr);
        // Checked after Settle, so a subwindow whose removal waits for the event loop is gone by
        // now.
        EXPECT_TRUE(form->MdiArea->subWindowList().isEmpty());
    }
    // A failed open beside an open document keeps that one listed and active.
    form->FileNewDoc();
    CGuiDoc* kept = form->ActiveGuiDoc;
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    EXPECT_EQ(form->OpenGuiDocMain(Path("broken.kx9")), 0);
    Settle();
    EXPECT_EQ(form->GetGuiDocCount(), 1);
    // The failed document must not take the active place, nor leave it null, when another document
    // is open.
    EXPECT_EQ(form->ActiveGuiDoc, kept);
}

// A folder named to open, with its extension or without, says it is a folder.
TEST_F(MainFormDocsTest, OpeningAFolderSaysItIsAFolder) {
    Start();
    fs::create_directory(Path("somefolder"));
    fs::create_directory(Path("folder.kx9"));
    for (const char* name : {"somefolder", "folder", "folder.kx9"}) {
        SCOPED_TRACE(name);
        kx9test::AnswerBoxes boxes;
        EXPECT_EQ(form->OpenGuiDocMain(Path(name)), 0);
        // "somefolder" exists as named, so the message keeps that name. "folder" does not exist,
        // so the extension is added and the folder found is folder.kx9, the same as for the third
        // name.
        const std::string shown = std::string(name) == "somefolder" ? name : "folder.kx9";
        EXPECT_EQ(boxes.Said(), (std::vector<std::pair<std::string, std::string>>{
                                    {"Open", Path(shown.c_str()) + " is a folder"}}));
        EXPECT_EQ(form->GetGuiDocCount(), 0);
    }
}

TEST_F(MainFormDocsTest, OpenShowsTheStoredDocumentWithItsSheets) {
    const std::string file = WriteTwoSheetDocument("two.kx9");
    Start();
    // The fixture answers the file dialog with this path; no dialog has to be worked by hand.
    dialogAnswer = file;
    EXPECT_TRUE(form->FileOpenDoc());
    Settle();
    ASSERT_EQ(dialogTitles, QStringList{"Open schematic"});
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    // The document takes its name from the file without folder and extension: two.kx9 gives "two".
    EXPECT_EQ(Name(doc), "two");
    EXPECT_EQ(doc->m_doc->file_name, file);
    auto* win = static_cast<TCirWinForm*>(doc->m_cirWin);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->Form()->isVisible());
    EXPECT_EQ(Caption(doc), " two - Schematic");
    ASSERT_EQ(win->SheetTabControl->count(), 2);
    EXPECT_EQ(win->SheetTabControl->tabText(0), "Sheet1");
    EXPECT_EQ(win->SheetTabControl->tabText(1), "Control");
    // The dialog starts in the active document's folder; cancelling opens nothing.
    dialogAnswer.clear();
    form->FileOpenDoc();
    EXPECT_EQ(fs::path(form->findChild<QFileDialog*>("OpenFileDialog")
                           ->directory()
                           .absolutePath()
                           .toStdString()),
              fs::path(file).parent_path());
    EXPECT_EQ(form->GetGuiDocCount(), 1);
}

TEST_F(MainFormDocsTest, TheCommandLineDocumentIsOpenedAtStart) {
    const std::string file = WriteTwoSheetDocument("started.kx9");
    // Cuts the 4 characters of ".kx9", so the document can be found only if the extension is put
    // back.
    Start(file.substr(0, file.size() - 4)); // the extension is added
    Settle();
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    EXPECT_EQ(Name(form->ActiveGuiDoc), "started");
}

// Every document the command line names is opened, in turn; one that is not there says so
// with its name, and the others open all the same.
TEST_F(MainFormDocsTest, EveryCommandLineDocumentIsOpenedAtStart) {
    const std::string first = WriteTwoSheetDocument("first.kx9");
    const std::string second = WriteTwoSheetDocument("second.kx9");
    kx9test::AnswerBoxes boxes;
    Start(std::vector<AnsiString>{first, Path("missing.kx9"), second});
    // The documents on the command line may be opened after Start returns, so the test waits both
    // for the two documents and for the message about the missing one.
    ASSERT_TRUE(Until([&] { return form->GetGuiDocCount() == 2 && !boxes.seen.empty(); }));
    Settle();
    std::vector<AnsiString> names;
    for (int i = 0; i < form->GetGuiDocCount(); ++i)
        names.push_back(Name(form->GetGuiDoc(i)));
    // Sorted, because the place in the list depends on which document was active at each opening,
    // and that order is not what is tested here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<AnsiString>{"first", "second"}));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Open");
    EXPECT_EQ(boxes.seen[0].text, "File not found:\n" + Path("missing.kx9"));
}

// A file open here already is brought forward, not opened a second time: named twice on the
// command line, again by File > Open, or by another name of the same file.
TEST_F(MainFormDocsTest, OpeningAnOpenFileAgainBringsItsWindowForward) {
    const std::string file = WriteTwoSheetDocument("twice.kx9");
    const std::string other = WriteTwoSheetDocument("other.kx9");
    // The two links reach the same file in different ways: the symbolic link resolves to its path,
    // while the hard link is an equal name for the same data that no path comparison can
    // recognise.
    fs::create_symlink(file, Path("link.kx9"));
    fs::create_hard_link(file, Path("hard.kx9"));
    Start(std::vector<AnsiString>{file, file});
    ASSERT_TRUE(Until([&] { return form->GetGuiDocCount() == 1; }));
    Settle();
    // Counted again after Settle, as a second opening of the repeated name could still arrive
    // after the wait above ended at one document.
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    CGuiDoc* const doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    const auto sameName = Path("twice");
    const auto dotted = fs::path(file).parent_path().string() + "/./twice.kx9";
    for (const AnsiString& name :
         {AnsiString(file), sameName, dotted, Path("link.kx9"), Path("hard.kx9")}) {
        SCOPED_TRACE(name);
        // Makes the other document active, so that coming back to the first is a visible change.
        // It is opened in the first round only; in later rounds it is itself an open file brought
        // forward, and still returns 1.
        ASSERT_EQ(form->OpenGuiDocMain(other), 1);
        Settle();
        ASSERT_NE(form->ActiveGuiDoc, doc);
        // The plain name goes through File > Open and the other spellings through the direct call,
        // so both ways in are covered.
        if (name == file) {
            dialogAnswer = name;
            EXPECT_TRUE(form->FileOpenDoc());
        } else {
            EXPECT_EQ(form->OpenGuiDocMain(name), 1);
        }
        Settle();
        EXPECT_EQ(form->GetGuiDocCount(), 2);
        EXPECT_EQ(form->ActiveGuiDoc, doc);
        EXPECT_EQ(form->MdiArea->activeSubWindow(), doc->m_cirWin->Form());
        // Opening by a link must not change where the document is saved; it keeps the path it was
        // first opened with.
        EXPECT_EQ(doc->m_doc->file_name, file);
    }
}

TEST_F(MainFormDocsTest, SaveAsWritesTheFileAndRenamesTheDocument) {
    Start();
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    const AnsiString oldName = Name(doc);
    // Cancelled: nothing written, nothing renamed.
    EXPECT_FALSE(form->SaveGuiDocMain(doc, false));
    ASSERT_EQ(dialogTitles.size(), 1);
    // The dialog was asked for because a new document has no file yet, and its title carries the
    // document's current name.
    EXPECT_EQ(dialogTitles[0].toStdString(), "Save " + oldName + " As");
    EXPECT_EQ(Name(doc), oldName);

    // Marks the document as changed, so that the check for a cleared flag after the save means
    // something.
    doc->Modified();
    // Given without an extension; the save must add ".kx9" to the file but leave it out of the
    // document's name.
    dialogAnswer = Path("circuit");
    form->Actions["FileSaveDocAsAction"]->trigger();
    EXPECT_TRUE(fs::exists(Path("circuit.kx9")));
    EXPECT_EQ(Name(doc), "circuit");
    EXPECT_FALSE(doc->m_modified);
    EXPECT_EQ(Caption(doc), " circuit - Schematic");

    // Save now writes under its own name without asking.
    fs::remove(Path("circuit.kx9"));
    dialogTitles.clear();
    doc->Modified();
    form->Actions["FileSaveDocAction"]->trigger();
    EXPECT_TRUE(dialogTitles.isEmpty());
    // The file was removed above, so finding it again proves that Save wrote it, while the empty
    // title list proves that no dialog was asked for.
    EXPECT_TRUE(fs::exists(Path("circuit.kx9")));

    // A document read from a backup is saved through the dialog, never over the backup.
    fs::copy_file(Path("circuit.kx9"), Path("circuit.kx9~"));
    // The name ending in "~" marks the file as a backup. Save must then ask for another name,
    // though the document has a file name.
    doc->m_doc->file_name = Path("circuit.kx9~");
    const auto before = fs::last_write_time(Path("circuit.kx9~"));
    dialogAnswer.clear();
    EXPECT_FALSE(form->SaveGuiDocMain(doc, false));
    EXPECT_EQ(dialogTitles.size(), 1);
    EXPECT_EQ(fs::last_write_time(Path("circuit.kx9~")), before);
}

// The box of a failed save says why.
TEST_F(MainFormDocsTest, AFailedSaveShowsWhy) {
    Start();
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    std::ofstream(Path("plain")) << "x";
    // Uses a regular file as if it were a folder. That fails for every user, whereas a folder
    // without write permission would still accept files from an administrator.
    doc->m_doc->file_name = Path("plain") + "/a.kx9";
    doc->Modified();
    kx9test::AnswerBoxes boxes;
    EXPECT_FALSE(form->SaveGuiDocMain(doc, false));
    EXPECT_EQ(boxes.Said(), (std::vector<std::pair<std::string, std::string>>{
                                {"Save", Path("plain") + "/a.kx9 : error saving file\n" +
                                             Path("plain") + ": Not a folder"}}));
    // The changes are not on disk, so the document has to stay marked as modified, or closing it
    // would lose them without a question.
    EXPECT_TRUE(doc->m_modified);
}

// A save the user calls off at the question whether to save without a backup says no more.
TEST_F(MainFormDocsTest, ASaveCalledOffAtTheBackupQuestionShowsNoErrorBox) {
    Start();
    Preferences.DocBackup = true;
    Preferences.AppBeep = false;
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    std::ofstream(Path("a.kx9")) << "the old document";
    // A folder already has the name the backup needs, so the backup cannot be made and the save
    // has to ask whether to go on without one.
    fs::create_directory(Path("a.kx9~"));
    doc->m_doc->file_name = Path("a.kx9");
    doc->Modified();
    kx9test::AnswerBoxes boxes({QMessageBox::No});
    EXPECT_FALSE(form->SaveGuiDocMain(doc, false));
    // Just the question itself: after the answer No, a second box reporting a failed save would be
    // wrong.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Save");
    EXPECT_TRUE(doc->m_modified);
    std::ifstream in(Path("a.kx9"));
    // The file on disk must be untouched, which requires the question to come before anything is
    // written to a.kx9.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old document");
}

// A subcircuit document opened from a component of another document: Save writes it back
// into that component, not to a file.
TEST_F(MainFormDocsTest, SaveWritesASubcircuitDocumentIntoItsComponent) {
    Start();
    form->FileNewDoc();
    CGuiDoc* parent = form->ActiveGuiDoc;
    CCmp* x = parent->m_doc->cmps->AddCmp("R_R");
    // Only a component with the subcircuit model can take a document as its attachment; the DLL
    // case below shows the refusal.
    x->model = MODEL_SUBCIR;
    form->FileNewDoc();
    CGuiDoc* sub = form->ActiveGuiDoc;
    // The component and the label are looked for again by name once the attachment has been read
    // back.
    sub->m_doc->cmps->AddCmp("R_R")->name = "Rin";
    sub->m_doc->cmps->AddLabel("IN");
    sub->m_title = "inner";
    sub->Modified();
    // Cleared so that the parent's modified flag, checked after the successful save, can only come
    // from that save.
    parent->m_modified = false;
    Preferences.AppBeep = false;

    struct SCase {
        const char* what;
        AnsiString parentName;
        int cmpId;
        const char* error; // null: written
    };
    // The link from a subcircuit document to its place is the parent's name plus the component's
    // id. Each case breaks one half of it, and each has its own message.
    const SCase refused[] = {
        {"no such document", "elsewhere", x->id, "Document with this attachment not found"},
        {"no such component", Name(parent), x->id + 100,
         "Component with this attachment not found"},
    };
    for (const SCase& c : refused) {
        SCOPED_TRACE(c.what);
        sub->m_parentDocName = c.parentName;
        sub->m_parentCmpId = c.cmpId;
        kx9test::AnswerBoxes boxes;
        EXPECT_FALSE(form->SaveGuiDocMain(sub, false));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "Save");
        EXPECT_EQ(boxes.seen[0].text, c.error);
        // A refused save must change neither side: the component stays without an attachment and
        // the subcircuit document stays modified.
        EXPECT_TRUE(x->attachment.empty());
        EXPECT_TRUE(sub->m_modified);
    }
    // A component of another model never takes a document in place of its own attachment.
    sub->m_parentDocName = Name(parent);
    sub->m_parentCmpId = x->id;
    x->model = MODEL_DLL;
    // Any text will do here, as it only has to be found unchanged after the refused save.
    x->attachment = "00AB7F";
    {
        kx9test::AnswerBoxes boxes;
        EXPECT_FALSE(form->SaveGuiDocMain(sub, false));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, "Component with this attachment not found");
    }
    EXPECT_EQ(x->attachment, "00AB7F");
    x->model = MODEL_SUBCIR;
    x->attachment.clear();

    // The parent's analysis: refused while it computes; a paused transient asks first.
    static int fakeWorker = 0;
    // The pointer really refers to an int, so the save may only compare it with null. It must be
    // null again before anything uses it as a thread.
    parent->m_freqThread = reinterpret_cast<CFreqThread*>(&fakeWorker);
    {
        kx9test::AnswerBoxes boxes;
        EXPECT_FALSE(form->SaveGuiDocMain(sub, false));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, "Operation is not allowed while simulation is running");
    }
    parent->m_freqThread = nullptr;
    // The frequency pointer is null again by now, so the question can only come from the
    // transient. Unlike a running AC analysis, it leaves the choice to the user.
    parent->m_tranThread = reinterpret_cast<CTranThread*>(&fakeWorker);
    {
        kx9test::AnswerBoxes boxes({QMessageBox::No});
        EXPECT_FALSE(form->SaveGuiDocMain(sub, false));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, "Transient is not stopped.\nSave attachment anyway?");
    }
    // After the answer No nothing may have been written; the Yes below is the first save that
    // reaches the component.
    EXPECT_TRUE(x->attachment.empty());
    {
        kx9test::AnswerBoxes boxes({QMessageBox::Yes});
        EXPECT_TRUE(form->SaveGuiDocMain(sub, false));
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    // Reset before the parent is used further, since the later save and the closing of the
    // documents must not see a worker that does not exist.
    parent->m_tranThread = nullptr;

    // Written: no dialog, no file; the document is saved, the parent now holds the change.
    EXPECT_TRUE(dialogTitles.isEmpty());
    // The test folder is still empty, so the successful save went into the component alone.
    EXPECT_TRUE(fs::is_empty(files.path().toStdString()));
    EXPECT_FALSE(sub->m_modified);
    EXPECT_TRUE(parent->m_modified);
    CXMLNode root("KX9");
    // The attachment is parsed as XML, and a result above 0 means it was read. Its content must
    // sit under a Doc node.
    ASSERT_GT(root.ExecuteNode(x->attachment, 0), 0) << x->attachment;
    EXPECT_EQ(root.GetNode("c", 0), nullptr);
    ASSERT_NE(root.GetNode("Doc", 0), nullptr);
    // The component reads it back as its subcircuit.
    ASSERT_TRUE(x->subcir.LoadAttachment(parent->m_doc.get()));
    // Loading must give real components, both the named part and the label. The label is found by
    // the same lookup as a component.
    ASSERT_NE(x->subcir.m_cmps, nullptr);
    EXPECT_NE(x->subcir.m_cmps->GetCmp(AnsiString("Rin")), nullptr);
    EXPECT_NE(x->subcir.m_cmps->GetCmp(AnsiString("IN")), nullptr);
    x->subcir.ClearSubCir();

    // Saving the parent keeps the subcircuit inside its file.
    dialogAnswer = Path("outer.kx9");
    EXPECT_TRUE(form->SaveGuiDocMain(parent, false));
    CXMLNode file("KX9");
    ASSERT_TRUE(file.ReadFromFile(Path("outer.kx9")));
    CXMLNode* storedCmps = CSubCir::DocCmpsNode(file);
    ASSERT_NE(storedCmps, nullptr);
    // SerializeCmps works in both directions and the node's write flag chooses which; false makes
    // it read the components from the file.
    storedCmps->write = false;
    CCmps reread(parent->m_doc.get());
    reread.SerializeCmps(storedCmps);
    // Found by id, the same key that links a subcircuit document to its component, so ids have to
    // survive the save as well.
    const CCmp* stored = reread.GetCmp(x->id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->attachment, x->attachment);
    parent->m_modified = false;
}

// The desktop's own Save As dialog takes the activation while it is open; when it closes, the
// document that was saved (or not) is the active one again, not the first of the list.
TEST_F(MainFormDocsTest, SaveAsKeepsTheSavedDocumentActive) {
    Start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->FileNewDoc();
    CGuiDoc* first = form->ActiveGuiDoc;
    form->FileNewDoc();
    CGuiDoc* second = form->ActiveGuiDoc;
    ASSERT_NE(first, second);
    Activate(second);
    static_cast<TCirWinForm*>(second->m_cirWin)->PaintBox->setFocus();
    Settle();
    ASSERT_EQ(form->ActiveGuiDoc, second);

    // Without the replacement, SaveGuiDocMainAs runs the real dialog, which takes the activation
    // and the focus as it would for a user.
    form->RunFileDialog = nullptr;
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        // SaveGuiDocMainAs blocks until its dialog closes, so the dialog is worked from a timer
        // that fires inside the dialog's own event loop. The flag save is captured by value
        // because the lambda runs later.
        QTimer::singleShot(0, [this, save] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (save) {
                // The name box is found by the object name Qt gives it in its own, non-native file
                // dialog.
                auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(edit, nullptr);
                edit->setText(QString::fromStdString(Path("second.kx9")));
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                dialog->reject();
            }
        });
        EXPECT_EQ(form->SaveGuiDocMainAs(second), save);
        // The window manager gives the activation back to the main window.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        Settle();
        EXPECT_EQ(form->ActiveGuiDoc, second);
        EXPECT_EQ(form->MdiArea->activeSubWindow(), second->m_cirWin->Form());
        // The focus must return to the drawing area too, or keys typed after the dialog would no
        // longer reach the schematic.
        EXPECT_EQ(QApplication::focusWidget(),
                  static_cast<TCirWinForm*>(second->m_cirWin)->PaintBox);
    }
    EXPECT_TRUE(fs::exists(Path("second.kx9")));
}

// The name box of the file dialog completes names in a list window of its own; choosing a
// file from it with Return closes the dialog and the list with it.
TEST_F(MainFormDocsTest, TheCompletionListGoesWithTheOpenDialog) {
    Start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Both names begin with "alp", so the completion list has two entries and a real choice has to
    // be made.
    for (const char* name : {"alpha.kx9", "alpine.kx9"})
        WriteTwoSheetDocument(name);
    form->RunFileDialog = nullptr;
    bool listShown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(files.path());
        // Types "alp" and takes the entry that completes it with "ha.kx9", which gives alpha.kx9
        // and not alpine.kx9.
        listShown = kx9test::ReturnInTheCompletionList(*dialog, "alp", "ha.kx9");
    });
    form->FileOpenDoc();
    ASSERT_TRUE(listShown);
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    EXPECT_EQ(Name(form->ActiveGuiDoc), "alpha");
    Settle();
    // The list is a window of its own, so it could stay on the screen after the dialog has gone;
    // none may be shown now.
    EXPECT_TRUE(kx9test::ShownListWindows().empty());
}

TEST_F(MainFormDocsTest, FailedSaveShowsItsMessageAndKeepsTheName) {
    Start();
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    const AnsiString name = Name(doc);
    // The folder is never created, so the write fails after the user has already chosen a name.
    dialogAnswer = Path("missing-folder/circuit.kx9");
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    EXPECT_FALSE(form->SaveGuiDocMainAs(doc));
    EXPECT_EQ(title, "Save");
    EXPECT_EQ(Name(doc), name);
    // Name and path change only after a successful write. With the path still empty, the next Save
    // asks for a file again instead of retrying the failed one.
    EXPECT_TRUE(doc->m_doc->file_name.empty());
}

TEST_F(MainFormDocsTest, TextPendingInAnEditorIsTakenBeforeTheSave) {
    Start();
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    QWidget window;
    auto* edit = new QLineEdit(&window);
    // A QLineEdit emits editingFinished when Return is pressed or the focus is lost, not while
    // typing. The title is therefore still missing from the document when the save begins.
    QObject::connect(edit, &QLineEdit::editingFinished,
                     [doc, edit] { doc->m_title = edit->text().toStdString(); });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60000));
    edit->setFocus();
    QTest::keyClicks(edit, "Buck stage");
    // The focus must still be in the box here; if it had moved, the text would already be taken
    // and the test would prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), edit);
    dialogAnswer = Path("typed.kx9");
    EXPECT_TRUE(form->SaveGuiDocMain(doc, false));
    std::ifstream in(Path("typed.kx9"));
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(doc->m_title, "Buck stage");
    // Read from the file and not just from the document, as the title has to be taken before the
    // writing and not merely before the save returns.
    EXPECT_NE(saved.find("Buck"), std::string::npos);
}

TEST_F(MainFormDocsTest, CloseAsksAboutChangesAndCancelKeepsTheDocument) {
    Start();
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    const AnsiString name = Name(doc);
    doc->Modified();
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text, QMessageBox::Cancel);
    // FileClose returns true even though the user cancels: the result tells that there was a
    // document to close, not that it was closed.
    EXPECT_TRUE(form->FileClose(true));
    Settle();
    EXPECT_EQ(text.toStdString(), "Do you want to save the changes you made to " + name + " ?");
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    EXPECT_EQ(form->ActiveGuiDoc, doc);

    // Yes saves through the dialog; a cancelled dialog keeps the document open too.
    kx9test::CloseNextMessageBox(&title, &text, QMessageBox::Yes);
    form->FileClose(true);
    Settle();
    // One dialog in all: the cancelled question asked for none, and Yes asked for one because the
    // document has no file yet. dialogAnswer is still empty, so that dialog is cancelled.
    EXPECT_EQ(dialogTitles.size(), 1);
    ASSERT_EQ(form->GetGuiDocCount(), 1);

    dialogAnswer = Path("closed.kx9");
    // The document survived both attempts with its changes, so the question is asked a third time,
    // and now the dialog has a file to give.
    kx9test::CloseNextMessageBox(&title, &text, QMessageBox::Yes);
    form->FileClose(true);
    Settle();
    EXPECT_TRUE(fs::exists(Path("closed.kx9")));
    EXPECT_EQ(form->GetGuiDocCount(), 0);
    EXPECT_EQ(form->ActiveGuiDoc, nullptr);

    // No closes without writing.
    form->FileNewDoc();
    // A fresh document without a file; with No it must go without a save dialog or a file.
    form->ActiveGuiDoc->Modified();
    kx9test::CloseNextMessageBox(&title, &text, QMessageBox::No);
    form->FileClose(true);
    Settle();
    EXPECT_EQ(form->GetGuiDocCount(), 0);
}

TEST_F(MainFormDocsTest, ExitCancelledAtASaveQuestionClosesNoDocument) {
    Start();
    // Listed in turn: an unmodified one, a modified one, another unmodified one.
    for (int i = 0; i < 3; ++i)
        form->FileNewDoc();
    Settle();
    ASSERT_EQ(form->GetGuiDocCount(), 3);
    // Only the middle one is modified. If the exit closed documents while still asking, the first
    // would be gone by the time the question is cancelled.
    form->GetGuiDoc(1)->Modified();
    {
        kx9test::AnswerBoxes boxes({QMessageBox::Cancel});
        EXPECT_FALSE(form->close());
        Settle();
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    ASSERT_EQ(form->GetGuiDocCount(), 3);
    ASSERT_EQ(form->MdiArea->subWindowList().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(form->GetGuiDoc(i)->m_cirWin, nullptr) << i;

    // Answered No, the question is not asked again as the windows close.
    {
        // Two answers are prepared though one is expected, so a repeated question would be
        // answered and counted instead of leaving the test waiting.
        kx9test::AnswerBoxes boxes({QMessageBox::No, QMessageBox::No});
        EXPECT_TRUE(form->close());
        Settle();
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_EQ(form->GetGuiDocCount(), 0);
}

TEST_F(MainFormDocsTest, OpenDialogStartsInTheLastDocumentsFolderNeverTheProgramsFolder) {
    const std::string file = WriteTwoSheetDocument("kept.kx9");
    Start();
    const auto openFolder = [this] {
        return fs::path(form->findChild<QFileDialog*>("OpenFileDialog")
                            ->directory()
                            .absolutePath()
                            .toStdString());
    };
    // An empty answer cancels the dialog, but the folder it was given can still be read from it
    // afterwards.
    dialogAnswer.clear();
    form->FileOpenDoc();
    const fs::path programFolder = fs::path(program.path().toStdString());
    EXPECT_NE(openFolder(), programFolder);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // On a system without a documents folder, the home folder is expected instead, so the test
    // does not depend on the machine's setup.
    const QString expected = QDir(documents).exists() ? documents : QDir::homePath();
    EXPECT_EQ(openFolder(), fs::path(QDir(expected).absolutePath().toStdString()));

    // A new document has no folder of its own: the one last opened gives it.
    dialogAnswer = file;
    form->FileOpenDoc();
    Settle();
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    // The new document becomes the active one and has no path, so the folder can no longer come
    // from the active document.
    form->FileNewDoc();
    Settle();
    dialogAnswer.clear();
    form->FileOpenDoc();
    EXPECT_EQ(openFolder(), fs::path(file).parent_path());
    // So does it for Save As.
    EXPECT_FALSE(form->SaveGuiDocMainAs(form->ActiveGuiDoc));
    // The save was cancelled as dialogAnswer is still empty, yet its dialog was already set to the
    // folder of the last opened file.
    EXPECT_EQ(fs::path(form->findChild<QFileDialog*>("SaveDocDialog")
                           ->directory()
                           .absolutePath()
                           .toStdString()),
              fs::path(file).parent_path());
}

} // namespace
} // namespace main_form_docs_test
