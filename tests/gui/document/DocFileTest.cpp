/*
 * Drives CGuiDoc through saving and opening .kx9 documents in a real temporary folder and checks
 * the bytes written, the backup beside them, the questions put to the user and the text left in
 * m_error. The usual path is to lay down a file with WriteBytes or a first save, call SaveGuiDoc
 * or OpenGuiDoc, then compare the file, the folder's entries and the document's state. Failures
 * are provoked by helpers that act for one scope: a file size limit, an ordinary user's rights,
 * prepared answers to message boxes. The DocFile fixture sets the shared Preferences and GuiShell
 * globals around each of its tests, so their order does not matter to one another.
 */
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "support/AsUser.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/gui/FormlessGraph.h"
#include "support/gui/MessageBoxes.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace doc_file_test {
namespace {

namespace fs = std::filesystem;

// Stands in for the schematic window. A save takes the bar's state from the two getters, an open
// puts it back through the two setters, and the counters show which calls were really made.
struct CirWinForDocFileTest : CCirWin {
    bool barVisible = true;
    int barHeight = 64;
    int lists = 0, shown = 0, hidden = 0;
    void SetCaption() override {}
    void NewPrefs() override {}
    void DrawCir() override {}
    void SetStatus(const AnsiString&, bool) override {}
    bool ComponentsBarVisible() const override { return barVisible; }
    int ComponentsBarHeight() const override { return barHeight; }
    void SetComponentsBarHeight(int h) override { barHeight = h; }
    void ShowComponentsBar(bool show) override {
        barVisible = show;
        // The conditional yields the counter itself, so one increment serves both:
        // ShowComponentsBar(false) takes hidden from 0 to 1 and leaves shown alone.
        ++(show ? shown : hidden);
    }
    void InitSelectCmpList() override { ++lists; }
};

// Gives each test its folder and known global settings. The base class is set up first and torn
// down last, so what is done here lies within the folder's lifetime.
class DocFile : public kx9test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Preferences outlives a test, and BackupAtTheFirstSaveAndWhenItHasGone ends with
        // DocBackup off, so the values are set anew each time rather than restored.
        Preferences.DocBackup = true;
        Preferences.DocClearUndo = true;
        Preferences.AppBeep = false;
    }
    void TearDown() override {
        // WindowLayoutGoesWithTheDocument installs lambdas that hold references to its local
        // variables. Left in place, they would make a later open reach into a stack frame that is
        // gone.
        GuiShell.make_cir_window = nullptr;
        GuiShell.make_graph_window = nullptr;
        TempFolderTest::TearDown();
    }
};

// A document with two sheets, the second active with a resistor on it, and properties of
// its own.
void MakeTwoSheets(CGuiDoc& doc) {
    // A new document already has one sheet, so only the second has to be added. AddSheet also
    // makes it the active one, which the round trip sees as activeSheet 1.
    doc.GetSheet(0)->SetName("Power stage");
    doc.m_sheets->AddSheet("Control");
    auto r = std::make_unique<CElement>();
    r->m_pos = {4, 2};
    // The component goes into the document's own list and the element on the sheet refers to it.
    // The file keeps the same split: Cmps holds the components, and the pictures name them by id.
    CCmp* cmp = doc.m_doc->cmps->AddCmp("R_R");
    cmp->name = "Rload";
    r->SetCmp(cmp);
    // The sheet takes the element over and r is empty afterwards, so its position and component
    // have to be set before this call.
    doc.GetSheet(1)->Pcts()->AddPct(std::move(r));
    // Quotes, a comma and a line break are what XML text can lose or alter on its way, so the
    // title and comments carry them and the round trip compares the strings whole.
    doc.m_title = "Buck \"12 V\", 5 A";
    doc.m_comments = "line one\nline two";
    doc.m_displayMode = 1;
    doc.m_phase = 1;
    // 0.75 is exact in binary, so the value read back from text can be compared with == and needs
    // no tolerance.
    doc.m_phaseRatio = 0.75;
}

// Lists the child elements in file order. A null node gives an empty list, so a missing element
// shows as a failed comparison and not as a crash.
std::vector<AnsiString> ChildNames(CXMLNode* node) {
    std::vector<AnsiString> names;
    for (int i = 0; node && i < node->ChildCount(); ++i)
        names.push_back(node->GetNode(i)->name);
    return names;
}

TEST_F(DocFile, SavedFileFramingAndRoundTrip) {
    CGuiDoc doc;
    MakeTwoSheets(doc);
    // Sets the modified mark first, as otherwise its absence after the save would prove nothing.
    doc.Modified();
    ASSERT_TRUE(doc.SaveGuiDoc(Path("circuit"))) << doc.m_error;
    const std::string file = Path("circuit.kx9");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(doc.m_modified);
    EXPECT_EQ(doc.m_doc->file_name, file);
    EXPECT_EQ(doc.m_doc->doc_name, "circuit");

    const std::string bytes = ReadBytes(file);
    // The expected text stops after the ver attribute, since attributes such as the date follow it
    // and their values are not fixed. Lines end in CR LF, which is why the file is compared as
    // bytes.
    const std::string head = "<?xml version=\"1.0\"?>\r\n"
                             "<KX9>\r\n"
                             "  <c>======================================</c>\r\n"
                             "  <c> CAUTION: DO NOT MODIFY THIS FILE !!! </c>\r\n"
                             "  <c>     ...if you don't know how...      </c>\r\n"
                             "  <c>======================================</c>\r\n"
                             "  <Version ver=\"3\" ";
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // Version 2 files keep their sheets directly under Doc, and the file ends with one such sheet
    // whose only picture is a text saying that the new format is not supported. The real sheets
    // are in Cir/Sheets, and reading the file back gives two sheets, so this one is not counted
    // among them.
    const std::string tail = "    <Sheet>\r\n"
                             "      <Pcts>\r\n"
                             "        <Pct type=\"pict\" pict=\"3\" txt=\"New KX9 file format "
                             "not supported\">\r\n"
                             "          <Font Color=\"0,255,255\" />\r\n"
                             "        </Pct>\r\n"
                             "      </Pcts>\r\n"
                             "    </Sheet>\r\n"
                             "  </Doc>\r\n"
                             "</KX9>\r\n";
    // Checked first because the sizes are unsigned: with a shorter file the subtraction below
    // would wrap to a huge position and substr would throw.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

    CXMLNode root("KX9");
    ASSERT_TRUE(root.ReadFromFile(file));
    EXPECT_EQ(ChildNames(&root), (std::vector<AnsiString>{"c", "c", "c", "c", "Version", "Doc"}));
    CXMLNode* version = root.GetNode("Version", 0);
    AnsiString first, value;
    // Attributes are fetched by index, which pins their order as well: ver at 0 and date at 4, the
    // last of five.
    version->GetAttribute(0, first, value);
    EXPECT_EQ(first, "ver");
    EXPECT_EQ(version->AttributeCount(), 5);
    version->GetAttribute(4, first, value);
    EXPECT_EQ(first, "date");
    CXMLNode* body = root.GetNode("Doc", 0);
    const std::vector<AnsiString> docChildren = ChildNames(body);
    // Guards the index size() - 2 below, which would wrap round for a list of fewer than two
    // names.
    ASSERT_GE(docChildren.size(), 3u);
    EXPECT_EQ(docChildren.front(), "Cir");
    EXPECT_EQ(docChildren[docChildren.size() - 2], "Properties");
    EXPECT_EQ(docChildren.back(), "Sheet");
    CXMLNode* cir = body->GetNode("Cir", 0);
    // The fallback -1 differs from the expected 1, so a missing attribute fails here too. The
    // value is the m_displayMode set by MakeTwoSheets.
    EXPECT_EQ(cir->GetAttributeInt("mode", -1), 1);
    CXMLNode* sheets = cir->GetNode("Sheets", 0);
    ASSERT_NE(sheets, nullptr);
    EXPECT_EQ(sheets->GetAttributeInt("activeSheet", -1), 1);
    EXPECT_EQ(sheets->ChildCount(), 2);

    // Read back into a new document, and written again: the same bytes.
    CGuiDoc back;
    ASSERT_TRUE(back.OpenGuiDoc(file)) << back.m_error;
    ASSERT_EQ(back.GetSheetCount(), 2);
    EXPECT_EQ(back.GetSheet(0)->Name(), "Power stage");
    EXPECT_EQ(back.GetSheet(1)->Name(), "Control");
    EXPECT_EQ(back.GetActiveSheetIndex(), 1);
    // An empty first sheet beside one picture on the second shows that pictures return to their
    // own sheet and are not gathered on one.
    EXPECT_EQ(back.GetSheet(0)->Pcts()->GetSize(), 0);
    ASSERT_EQ(back.GetSheet(1)->Pcts()->GetSize(), 1);
    const CPct* picture = back.GetSheet(1)->Pcts()->GetAt(0);
    EXPECT_EQ(picture->m_pos, (TPoint{4, 2}));
    ASSERT_NE(picture->m_cmp, nullptr);
    EXPECT_EQ(picture->m_cmp->name, "Rload");
    EXPECT_EQ(back.m_title, doc.m_title);
    EXPECT_EQ(back.m_comments, doc.m_comments);
    EXPECT_EQ(back.m_author, doc.m_author);
    EXPECT_EQ(back.m_created, doc.m_created);
    EXPECT_EQ(back.m_modifiedDate, doc.m_modifiedDate);
    EXPECT_EQ(back.m_displayMode, 1);
    EXPECT_EQ(back.m_phase, 1);
    EXPECT_EQ(back.m_phaseRatio, 0.75);
    EXPECT_EQ(back.m_doc->file_name, file);
    EXPECT_EQ(back.m_doc->doc_name, "circuit");
    EXPECT_TRUE(back.m_error.empty()) << back.m_error;
    const std::string again = Path("again.kx9");
    ASSERT_TRUE(back.SaveGuiDoc(again));
    // Nothing called Modified() on back, and its dates were read as they had been written, so the
    // second file has no reason to differ. A field lost by either the reader or the writer would
    // show here even without a check of its own above.
    EXPECT_EQ(ReadBytes(again), bytes);
}

TEST_F(DocFile, ExtensionIsAddedOnlyWhenMissing) {
    CGuiDoc doc;
    ASSERT_TRUE(doc.SaveGuiDoc(Path("circuit.txt")));
    EXPECT_TRUE(fs::exists(Path("circuit.txt")));
    // doc_name is the file name without its folder and without its extension, whichever extension
    // that is.
    EXPECT_EQ(doc.m_doc->doc_name, "circuit");
    ASSERT_TRUE(doc.SaveGuiDoc(Path("plain")));
    EXPECT_TRUE(fs::exists(Path("plain.kx9")));
    // Two documents and nothing else: neither name had an old version, so no backup was made, and
    // the save under a second name left the first file alone.
    EXPECT_EQ(Entries(), 2u);
}

// The backup keeps the version from before the document was first saved here, not the one before
// the latest save. A save makes it when it is the document's first or when the backup file is
// missing, and leaves it alone otherwise.
TEST_F(DocFile, BackupAtTheFirstSaveAndWhenItHasGone) {
    const std::string file = Path("a.kx9");
    const std::string backup = file + "~";
    WriteBytes(file, "the old document");
    WriteBytes(backup, "an older backup");
    CGuiDoc doc;
    ASSERT_TRUE(doc.SaveGuiDoc(file));
    EXPECT_EQ(ReadBytes(backup), "the old document"); // replaces the older backup
    const std::string firstSave = ReadBytes(file);
    EXPECT_NE(firstSave.find("<KX9>"), std::string::npos);

    // A new title makes each save differ from the last, so that the backup's content tells which
    // version it came from.
    doc.m_title = "second";
    ASSERT_TRUE(doc.SaveGuiDoc(file));
    EXPECT_EQ(ReadBytes(backup), "the old document"); // kept while the document stays open
    const std::string secondSave = ReadBytes(file);
    EXPECT_NE(secondSave, firstSave);

    fs::remove(backup);
    doc.m_title = "third";
    ASSERT_TRUE(doc.SaveGuiDoc(file));
    EXPECT_EQ(ReadBytes(backup), secondSave);
    EXPECT_EQ(Entries(), 2u);

    // An opened document makes its backup at its first save again.
    CGuiDoc opened;
    // The backup holds the second save at this point. A newly opened document owes a backup of its
    // own, so its first save replaces that with the third.
    ASSERT_TRUE(opened.OpenGuiDoc(file));
    const std::string thirdSave = ReadBytes(file);
    ASSERT_TRUE(opened.SaveGuiDoc(file));
    EXPECT_EQ(ReadBytes(backup), thirdSave);

    // Without the preference no backup is made.
    Preferences.DocBackup = false;
    const std::string other = Path("b.kx9");
    WriteBytes(other, "old b");
    CGuiDoc plain;
    ASSERT_TRUE(plain.SaveGuiDoc(other));
    EXPECT_FALSE(fs::exists(other + "~"));
}

// A save that fails must change nothing: the old file and its backup keep their bytes, no
// temporary file stays, and the document keeps its modified mark, its empty name and its due
// backup. That holds only if the new content is complete on the disk before either old file is
// touched.
TEST_F(DocFile, FailedSaveKeepsTheFileAndItsBackupAndReportsIt) {
    const std::string folder = Path("docs");
    fs::create_directory(folder);
    const std::string file = folder + "/a.kx9";
    WriteBytes(file, "the old document");
    WriteBytes(file + "~", "the old backup");
    CGuiDoc doc;
    doc.Modified();
    // Starts as true so that the false checked below can only come from the call. The checks stand
    // after the block, where the limit no longer applies to anything they write.
    bool written = true;
    {
        // A full disk (the file size limit stands in).
        kx9test::CFileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        written = doc.SaveGuiDoc(file);
    }
    EXPECT_FALSE(written);
    // The first line names the document, the second gives the system's own reason.
    EXPECT_EQ(doc.m_error, file + " : error saving file\nFile too large");
    EXPECT_EQ(ReadBytes(file), "the old document");
    EXPECT_EQ(ReadBytes(file + "~"), "the old backup");
    // Counts the entries of docs itself: the file and its backup, so the partly written new file
    // has been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    EXPECT_TRUE(doc.m_modified);
    // The document takes the file's name only once a save has succeeded.
    EXPECT_TRUE(doc.m_doc->file_name.empty());
    EXPECT_TRUE(doc.m_backup); // the backup is still due

    // A folder that is a file.
    WriteBytes(Path("plain"), "x");
    // Emptied so that the exact comparison below sees the text of this save alone.
    doc.m_error.clear();
    EXPECT_FALSE(doc.SaveGuiDoc(Path("plain") + "/a.kx9"));
    // The reason names the parent, plain, because the obstacle is there and not at a.kx9.
    EXPECT_EQ(doc.m_error,
              Path("plain") + "/a.kx9 : error saving file\n" + Path("plain") + ": Not a folder");
    EXPECT_EQ(ReadBytes(Path("plain")), "x");

    // A folder in the document's place.
    const std::string inPlace = Path("b.kx9");
    fs::create_directory(inPlace);
    doc.m_error.clear();
    EXPECT_FALSE(doc.SaveGuiDoc(inPlace));
    EXPECT_EQ(doc.m_error, inPlace + " : error saving file\nIs a folder");
    EXPECT_TRUE(fs::is_empty(inPlace));
}

// A document whose folder the user may not write, though the file can be: every save needs a
// new name there, so the user is asked, the folder named, No the default; Yes writes the file
// in place without a backup, and the backup stays due.
TEST_F(DocFile, AFolderThatCannotBeWrittenAsksToSaveInPlace) {
    const std::string folder = Path("docs");
    fs::create_directory(folder);
    const std::string file = folder + "/a.kx9";
    WriteBytes(file, "the old document");
    // The mode is set by chmod, since a mode given at creation is cut down by the umask. With 0666
    // the file itself can be written by the ordinary user, which leaves the folder as the only
    // obstacle.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // Without write permission on the folder no entry in it can be created, renamed or removed, so
    // neither a new file nor a backup is possible. The mode goes back to 0755 after the block, as
    // clearing the folder needs that permission too.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    CGuiDoc doc;
    doc.Modified();
    const std::string question = "The folder cannot be written:\n" + folder +
                                 ": Permission denied\n\nSave " + file +
                                 " in place, without a backup?";
    {
        // Root is not held back by permission bits, so the saves have to run with an ordinary
        // user's rights for the question to come up at all.
        kx9test::CAsUser user;
        ASSERT_TRUE(user.Active());
        {
            // NoButton means that no button is chosen, which is how these tests play Enter: the
            // box's default decides, here No.
            kx9test::AnswerBoxes boxes({QMessageBox::NoButton});
            EXPECT_FALSE(doc.SaveGuiDoc(file));
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].title, "Save");
            EXPECT_EQ(boxes.seen[0].text, question);
            EXPECT_EQ(boxes.seen[0].byDefault, QMessageBox::No);
        }
        EXPECT_EQ(ReadBytes(file), "the old document");
        // A refusal is the user's own choice and not an error, so SaveGuiDoc returns false with
        // m_error empty. The caller has to tell the two apart by that text.
        EXPECT_TRUE(doc.m_error.empty());
        EXPECT_TRUE(doc.m_modified);
        {
            kx9test::AnswerBoxes boxes({QMessageBox::Yes});
            EXPECT_TRUE(doc.SaveGuiDoc(file)) << doc.m_error;
            EXPECT_EQ(boxes.Said(),
                      (std::vector<std::pair<std::string, std::string>>{{"Save", question}}));
        }
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_NE(ReadBytes(file).find("<KX9>"), std::string::npos);
    EXPECT_FALSE(doc.m_modified);
    EXPECT_EQ(doc.m_doc->file_name, file);
    EXPECT_TRUE(doc.m_backup);
    // Writing in place leaves just the document: no backup and no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A document that cannot be read names the file and says why, where its entry tells.
TEST_F(DocFile, OpenSaysWhichFileCannotBeOpenedAndWhy) {
    const std::string folder = Path("folder.kx9");
    fs::create_directory(folder);
    const std::string locked = Path("locked.kx9");
    WriteBytes(locked, "<KX9></KX9>");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    struct Case {
        const char* what;
        std::string file;
        bool asUser; // where only an ordinary user is stopped
        std::string reason;
    };
    const Case cases[] = {
        {"a folder", folder, false, "Is a folder"},
        {"a file the user may not read", locked, true, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGuiDoc doc;
        // Starts as true for the same reason as in the failed save above: only the call can make
        // it false.
        bool opened = true;
        {
            // The change of user is made only for the case that needs it, and it ends with the
            // block, before the checks run.
            std::optional<kx9test::CAsUser> user;
            if (c.asUser) user.emplace();
            // The test of asUser comes first because user is empty in the other case and must not
            // be dereferenced then.
            ASSERT_TRUE(!c.asUser || user->Active());
            opened = doc.OpenGuiDoc(c.file);
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(doc.m_error, "Cannot open file:\n" + c.file + "\n" + c.reason);
    }
}

// Room on the disk for the new file but not for a copy of the old one (the file size limit
// stands in): the old version still goes to the backup, as a second name needs no room.
TEST_F(DocFile, SaveWithoutRoomForACopyKeepsTheOldVersion) {
    const std::string file = Path("a.kx9");
    const std::string old(256 * 1024, 'o');
    WriteBytes(file, old);
    CGuiDoc doc;
    bool written = false;
    {
        // 128 KiB leaves ample room for the new document but only half of what a copy of the 256
        // KiB old file would need. A backup made by copying would stop at 131072 of 262144 bytes,
        // so a complete backup shows that no bytes were copied.
        kx9test::CFileSizeLimit limit(128 * 1024);
        ASSERT_TRUE(limit.Active());
        written = doc.SaveGuiDoc(file);
    }
    ASSERT_TRUE(written) << doc.m_error;
    EXPECT_NE(ReadBytes(file).find("<KX9>"), std::string::npos);
    EXPECT_EQ(ReadBytes(file + "~"), old);
    // The backup has been made, so it is no longer due, unlike after a failed save or one written
    // in place.
    EXPECT_FALSE(doc.m_backup);
    EXPECT_EQ(Entries(), 2u);
}

// A folder at the backup name: no backup can be made, so the user says whether the old version
// may go; a No keeps it and reports nothing more.
TEST_F(DocFile, AFolderAtTheBackupNameAsksBeforeTheOldVersionGoes) {
    const std::string file = Path("a.kx9");
    const std::string backup = file + "~";
    WriteBytes(file, "the old document");
    fs::create_directory(backup);
    // A file inside lets the end of the test show that the folder was neither emptied nor
    // replaced.
    WriteBytes(backup + "/inside", "kept");
    CGuiDoc doc;
    doc.Modified();
    {
        kx9test::AnswerBoxes boxes({QMessageBox::No});
        EXPECT_FALSE(doc.SaveGuiDoc(file));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "Save");
        EXPECT_EQ(boxes.seen[0].text, "No backup of the old file can be made:\n" + backup +
                                          " is a folder\n\nSave " + file + " without a backup?");
    }
    EXPECT_EQ(ReadBytes(file), "the old document");
    EXPECT_TRUE(doc.m_error.empty());
    EXPECT_TRUE(doc.m_modified);
    EXPECT_TRUE(doc.m_doc->file_name.empty());
    {
        kx9test::AnswerBoxes boxes({QMessageBox::Yes});
        // The No before changed nothing, so the same obstacle is met and the question comes once
        // more. This time the answer lets the save go on.
        EXPECT_TRUE(doc.SaveGuiDoc(file));
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_NE(ReadBytes(file).find("<KX9>"), std::string::npos);
    EXPECT_FALSE(doc.m_modified);
    EXPECT_TRUE(fs::is_directory(backup));
    EXPECT_EQ(ReadBytes(backup + "/inside"), "kept");
    // The document and the folder at the backup name, so no backup was put under some other name.
    EXPECT_EQ(Entries(), 2u);
}

// Enter at the question whether to save without a backup keeps the old version: No is its
// default.
TEST_F(DocFile, EnterAtTheQuestionToSaveWithoutABackupKeepsTheOldVersion) {
    const std::string file = Path("a.kx9");
    WriteBytes(file, "the old document");
    fs::create_directory(file + "~");
    CGuiDoc doc;
    doc.Modified();
    kx9test::AnswerBoxes boxes({QMessageBox::NoButton});
    EXPECT_FALSE(doc.SaveGuiDoc(file));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].byDefault, QMessageBox::No);
    EXPECT_EQ(ReadBytes(file), "the old document");
    EXPECT_TRUE(doc.m_modified);
}

// A link at the backup name is replaced by the backup; the file it named is not written.
TEST_F(DocFile, ALinkAtTheBackupNameIsReplacedNotWrittenThrough) {
    const std::string file = Path("a.kx9");
    const std::string backup = file + "~";
    const std::string linked = Path("private.txt");
    WriteBytes(file, "the old document");
    WriteBytes(linked, "private");
    // A mode of its own makes a change of permissions through the link visible as well as a change
    // of content.
    ASSERT_EQ(::chmod(linked.c_str(), 0600), 0);
    fs::create_symlink(linked, backup);
    CGuiDoc doc;
    ASSERT_TRUE(doc.SaveGuiDoc(file)) << doc.m_error;
    // is_symlink looks at the entry itself and does not follow it, so this tells a real file at
    // the backup name from the old link.
    EXPECT_FALSE(fs::is_symlink(backup));
    EXPECT_EQ(ReadBytes(backup), "the old document");
    EXPECT_EQ(ReadBytes(linked), "private");
    struct stat st {};
    ASSERT_EQ(::stat(linked.c_str(), &st), 0);
    // The mask 07777 drops the file type bits from st_mode and leaves the permission bits to
    // compare.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(), 3u);
}

TEST_F(DocFile, SaveDropsTheRedoRecords) {
    // With DocClearUndo off a save keeps the undo records that are still in force and drops only
    // those that could be redone.
    Preferences.DocClearUndo = false;
    CGuiDoc doc;
    doc.StartUndo();
    doc.AddUndo("newl_sheet");
    doc.StartUndo();
    doc.AddUndo("rename_sheet");
    // m_undoPos is the index of the last record in force. Of the records 0 and 1 the second now
    // counts as undone, so the save has to bring m_undoCount from 2 down to 1.
    doc.m_undoPos = 0; // one record undone
    ASSERT_TRUE(doc.SaveGuiDoc(Path("u.kx9")));
    EXPECT_EQ(doc.m_undoCount, 1);
    EXPECT_EQ(doc.m_undoPos, doc.m_undoCount - 1); // nothing left to redo
    Preferences.DocClearUndo = true;
    ASSERT_TRUE(doc.SaveGuiDoc(Path("u.kx9")));
    // With DocClearUndo on, the records go altogether. Position -1 with count 0 keeps the rule
    // that the position is count - 1 when nothing can be redone.
    EXPECT_EQ(doc.m_undoCount, 0);
    EXPECT_EQ(doc.m_undoPos, -1);
}

struct BadFile {
    // Serves both as the trace label and as the file's name, so it has to differ from case to case
    // and be fit for a file name.
    const char* name;
    const char* text;
    const char* error; // part of the error text
};

TEST_F(DocFile, RefusedDocumentsKeepTheOldNameAndSayWhy) {
    // The encrypted case has a Cir and yet is refused with a message of its own, because of the
    // Encr1 attribute on Doc. The others lack a Cir, its Sheets, the Doc or any XML, and share the
    // general message.
    const BadFile cases[] = {
        {"encrypted", R"(<KX9><Version ver="3" /><Doc Encr1="00ff"><Cir /></Doc></KX9>)",
         "Encrypted document not supported"},
        {"no_cir", R"(<KX9><Version ver="3" /><Doc><Tran /></Doc></KX9>)", " : wrong file format"},
        {"no_sheets", R"(<KX9><Version ver="3" /><Doc><Cir /></Doc></KX9>)",
         " : wrong file format"},
        {"no_doc", R"(<KX9><Version ver="3" /></KX9>)", " : wrong file format"},
        {"not_xml", "just text", " : wrong file format"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(std::string(c.name) + ".kx9");
        WriteBytes(file, c.text);
        CGuiDoc doc;
        // Taken before the open, since a refused file must leave the document under the name it
        // had and not half renamed.
        const AnsiString name = doc.m_doc->doc_name;
        EXPECT_FALSE(doc.OpenGuiDoc(file));
        EXPECT_NE(doc.m_error.find(c.error), AnsiString::npos) << doc.m_error;
        EXPECT_TRUE(doc.m_doc->file_name.empty());
        EXPECT_EQ(doc.m_doc->doc_name, name);
    }
    CGuiDoc missing;
    EXPECT_FALSE(missing.OpenGuiDoc(Path("none.kx9")));
    EXPECT_FALSE(missing.m_error.empty());
}

// A picture whose point lies outside the sheet is not read, and the open says which; the
// rest of the document opens, and a far label offset is only moved in. The dot in the
// sheet's corner joins three wire ends there, so that it belongs to the sheet's normal form.
TEST_F(DocFile, PicturesOutsideTheSheetAreDroppedWithTheReason) {
    const std::string file = Path("far.kx9");
    WriteBytes(file,
               R"(<KX9><Version ver="3" /><Doc><Cir><Cmps>)"
               R"(<Cmp type="R_R" id="1" name="R1" model="R" /></Cmps><Sheets><Sheet name="S">)"
               R"(<Pcts><Pct type="gnd" p="2147483647,0" />)"
               R"(<Pct type="wire" p0="0,0" p1="0,-16777217" />)"
               R"(<Pct type="dot" p="-16777216,16777216" />)"
               R"(<Pct type="wire" p0="-16777216,16777216" p1="-16777215,16777216" />)"
               R"(<Pct type="wire" p0="-16777216,16777216" p1="-16777214,16777216" />)"
               R"(<Pct type="wire" p0="-16777216,16777215" p1="-16777216,16777216" />)"
               R"(<Pct type="cmp" id="1" p="2,3" text0="2147483647,-2147483648" /></Pcts>)"
               R"(</Sheet></Sheets></Cir></Doc></KX9>)");
    CGuiDoc doc;
    ASSERT_TRUE(doc.OpenGuiDoc(file)) << doc.m_error;
    // The open has succeeded and still left text in m_error, so a caller cannot take a true result
    // to mean that everything was read.
    EXPECT_NE(doc.m_error.find("Wrong value of attribute p: 2147483647,0"), AnsiString::npos)
        << doc.m_error;
    EXPECT_NE(doc.m_error.find("Wrong value of attribute p1: 0,-16777217"), AnsiString::npos)
        << doc.m_error;
    const CPcts* pcts = doc.GetSheet(0)->Pcts();
    // The file has seven pictures. The ground at 2147483647 and the wire down to -16777217 are
    // dropped, which leaves the dot, three wires and the component.
    ASSERT_EQ(pcts->GetSize(), 5);
    // The component stands last in the file but first in the list, so opening has put the pictures
    // in an order of its own.
    EXPECT_EQ(pcts->GetAt(0)->GetPctType(), PCT_ELEMENT);
    // Each coordinate is moved to the nearest limit by itself: 2147483647 becomes kSheetLimit and
    // -2147483648 becomes -kSheetLimit.
    EXPECT_EQ(pcts->GetAt(0)->m_textPos[0], (TPoint{kSheetLimit, -kSheetLimit}));
    int dots = 0;
    for (int i = 0; i < pcts->GetSize(); ++i) {
        if (pcts->GetAt(i)->GetPctType() != PCT_DOT) continue;
        ++dots;
        // The dot was written at -16777216,16777216 and keeps its place, so the limits themselves
        // still belong to the sheet. The wire end at -16777217 lies just one step beyond.
        EXPECT_EQ(pcts->GetAt(i)->m_pos, (TPoint{-kSheetLimit, kSheetLimit}));
    }
    EXPECT_EQ(dots, 1);
}

// Malformed sheets, each opened, saved, opened and saved: the second open takes the first
// save without a complaint, and both saves are the same file.
TEST_F(DocFile, MalformedSheetsSaveTheSameFileTwice) {
    // pcts is only the inside of the Pcts element. The loop adds the same frame round each case,
    // with three components of ids 1 to 3 for the pictures to refer to.
    const struct {
        const char* name;
        const char* pcts;
    } cases[] = {
        // Three resistors on one spot at the sheet's right edge: their common right pin lies
        // past it, where a dot could not be read back.
        {"edge",
         R"(<Pct type="cmp" id="1" p="16777215,0" /><Pct type="cmp" id="2" p="16777215,0" />)"
         R"(<Pct type="cmp" id="3" p="16777215,0" />)"},
        // A dot joining nothing beside a ground stored twice on a wire's end: with the dot
        // gone the wires are compressed and one ground goes, so that two connections are left
        // at the end, which then needs no dot.
        {"twice",
         R"(<Pct type="dot" p="4,0" /><Pct type="gnd" p="0,0" dir="1" />)"
         R"(<Pct type="gnd" p="0,0" dir="1" /><Pct type="wire" p0="0,0" p1="4,0" />)"},
        // A lone dot, and a junction of three wires without one.
        {"dots",
         R"(<Pct type="dot" p="9,9" /><Pct type="wire" p0="0,5" p1="3,5" />)"
         R"(<Pct type="wire" p0="3,5" p1="6,5" /><Pct type="wire" p0="3,5" p1="3,8" />)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(std::string(c.name) + ".kx9");
        WriteBytes(file, std::string(R"(<KX9><Version ver="3" /><Doc><Cir><Cmps>)"
                                     R"(<Cmp type="R_R" id="1" name="R1" model="R" />)"
                                     R"(<Cmp type="R_R" id="2" name="R2" model="R" />)"
                                     R"(<Cmp type="R_R" id="3" name="R3" model="R" />)"
                                     R"(</Cmps><Sheets><Sheet name="S"><Pcts>)") +
                             c.pcts + "</Pcts></Sheet></Sheets></Cir></Doc></KX9>");
        CGuiDoc doc;
        ASSERT_TRUE(doc.OpenGuiDoc(file)) << doc.m_error;
        const std::string saved = Path(std::string(c.name) + "-1.kx9");
        ASSERT_TRUE(doc.SaveGuiDoc(saved)) << doc.m_error;
        CGuiDoc back;
        ASSERT_TRUE(back.OpenGuiDoc(saved)) << back.m_error;
        // A true result is not enough here, since an open can succeed and still report dropped
        // pictures. The first open is not held to this, as its input is malformed.
        EXPECT_EQ(back.m_error, "");
        const std::string again = Path(std::string(c.name) + "-2.kx9");
        ASSERT_TRUE(back.SaveGuiDoc(again)) << back.m_error;
        // The first save is already in normal form, so putting it in order a second time must
        // change nothing. Any difference would mean that a file goes on changing with each open
        // and save.
        EXPECT_EQ(ReadBytes(again), ReadBytes(saved));
    }
}

// A missing Properties element is no error, but the new document's own values must not pass for
// the file's, so the fields checked here have to come out empty.
TEST_F(DocFile, ReadingWithoutPropertiesLeavesThemEmpty) {
    const std::string file = Path("bare.kx9");
    WriteBytes(file,
               R"(<KX9><Version ver="3" /><Doc><Cir><Sheets><Sheet name="S" /></Sheets></Cir>)"
               R"(<Tran><AnalogWindows /></Tran></Doc></KX9>)");
    CGuiDoc doc;
    // Gives the open something to deal with. Afterwards GetAWSize() is 1 although AnalogWindows in
    // the file is empty, and the undo just started is gone.
    doc.m_aws.push_back(std::make_unique<CAW>());
    doc.StartUndo();
    ASSERT_TRUE(doc.OpenGuiDoc(file)) << doc.m_error;
    EXPECT_EQ(doc.m_title, "");
    EXPECT_EQ(doc.m_revision, "");
    EXPECT_EQ(doc.m_project, "");
    EXPECT_EQ(doc.m_created, "");
    EXPECT_EQ(doc.GetAWSize(), 1);
    EXPECT_EQ(doc.m_undoCount, 0);
    EXPECT_EQ(doc.m_undoPos, -1);
    ASSERT_EQ(doc.GetSheetCount(), 1);
    EXPECT_EQ(doc.GetSheet(0)->Name(), "S");
}

TEST_F(DocFile, OlderFormatIsConvertedOrRefusedWithTheReason) {
    const std::string file = Path("old.kx9");
    // The version 2 layout has Calc, Cmps and the sheets side by side under Doc, with no Cir round
    // them and no active sheet noted, so the first sheet is the active one after the conversion.
    WriteBytes(file, R"(<KX9><Version ver="2" /><Doc><Calc /><Cmps />)"
                     R"(<Sheet name="First" /><Sheet name="Second" /></Doc></KX9>)");
    CGuiDoc doc;
    ASSERT_TRUE(doc.OpenGuiDoc(file)) << doc.m_error;
    ASSERT_EQ(doc.GetSheetCount(), 2);
    EXPECT_EQ(doc.GetSheet(1)->Name(), "Second");
    EXPECT_EQ(doc.GetActiveSheetIndex(), 0);

    const std::string broken = Path("broken.kx9");
    WriteBytes(broken, R"(<KX9><Version ver="2" /><Doc><Cmps /></Doc></KX9>)");
    CGuiDoc refused;
    QString title, text;
    // Has to be arranged before the open, because the box is shown inside OpenGuiDoc and waits
    // there for an answer. The two strings receive what it said.
    kx9test::CloseNextMessageBox(&title, &text);
    EXPECT_FALSE(refused.OpenGuiDoc(broken));
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(text, "Wrong file format");
    EXPECT_TRUE(refused.m_doc->file_name.empty());
}

TEST_F(DocFile, WindowLayoutGoesWithTheDocument) {
    CGuiDoc doc;
    CirWinForDocFileTest win;
    win.barVisible = false;
    win.barHeight = 90;
    // Only the schematic and transient windows exist at the save. m_freqWin stays empty, so its
    // placement has to come from m_freqSettings and the file must record it as closed.
    doc.m_cirWin = &win;
    doc.m_tranWin = std::make_unique<kx9test::SFormlessGraph>();
    doc.m_freqSettings->left = 5;
    doc.m_freqSettings->top = 6;
    doc.m_freqSettings->width = 400;
    doc.m_freqSettings->height = 300;
    const std::string file = Path("w.kx9");
    ASSERT_TRUE(doc.SaveGuiDoc(file));
    // The document holds a plain pointer, and win, declared after doc, is destroyed first. Without
    // this the document's destructor would run with a pointer to a window that is gone.
    doc.m_cirWin = nullptr;

    CXMLNode root("KX9");
    ASSERT_TRUE(root.ReadFromFile(file));
    CXMLNode* cir = root.GetNode("Doc", 0)->GetNode("Cir", 0);
    const std::vector<AnsiString> names = ChildNames(cir);
    // Only the last three names are pinned, whatever stands before them, and this guards the
    // indexes counted from the end.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 3], "Sheets");
    EXPECT_EQ(names[names.size() - 2], "Win");
    EXPECT_EQ(names.back(), "ComponentsBar");
    CXMLNode* bar = cir->GetNode("ComponentsBar", 0);
    EXPECT_EQ(bar->GetAttribute("visible", ""), "false");
    EXPECT_EQ(bar->GetAttributeInt("size", 0), 90);

    CirWinForDocFileTest made;
    int windows = 0;
    // The open gets its windows from these factories. The schematic window is returned as a plain
    // pointer to a local of this test, while a graph window is handed over to the document.
    GuiShell.make_cir_window = [&](CGuiDoc*) { return &made; };
    GuiShell.make_graph_window = [&](CGuiDoc*, bool) -> std::unique_ptr<CGraphWin> {
        ++windows;
        return std::make_unique<kx9test::SFormlessGraph>();
    };
    CGuiDoc back;
    ASSERT_TRUE(back.OpenGuiDoc(file)) << back.m_error;
    EXPECT_EQ(back.m_cirWin, &made);
    // made starts visible with height 64, so 90 and the hidden state can only have come from the
    // file.
    EXPECT_EQ(made.barHeight, 90);
    EXPECT_FALSE(made.barVisible);
    EXPECT_EQ(made.hidden, 1);
    EXPECT_EQ(made.lists, 1);
    EXPECT_EQ(windows, 1); // the transient window was open, the AC window was not
    EXPECT_NE(back.m_tranWin, nullptr);
    EXPECT_EQ(back.m_freqWin, nullptr);
    EXPECT_EQ(back.m_freqSettings->left, 5);
    EXPECT_EQ(back.m_freqSettings->top, 6);
    EXPECT_EQ(back.m_freqSettings->width, 400);
    EXPECT_EQ(back.m_freqSettings->height, 300);
    // made belongs to this test and not to the document, so the document lets go of it before it
    // is destroyed.
    back.m_cirWin = nullptr;
}

TEST(WinSettingsXml, PlacementAndSwitchesBothWaysAndTheOlderForm) {
    // The argument tells which window the settings are for. With 1 the node also gets Attributes,
    // Legend and Scale for the switches; with 0, used further down, it gets Win alone.
    CWinSettings tran(1);
    tran.visible = true;
    tran.state = 2;
    tran.left = 20;
    tran.top = 30;
    tran.width = 600;
    tran.height = 400;
    tran.names = false;
    CXMLNode node("Window");
    ASSERT_TRUE(tran.SerializeWinSettings(&node));
    EXPECT_EQ(ChildNames(&node), (std::vector<AnsiString>{"Win", "Attributes", "Legend", "Scale"}));
    CXMLNode* normal = node.GetNode("Win", 0)->GetNode("Normal", 0);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->GetAttributeInt("width", 0), 600);
    EXPECT_EQ(normal->GetAttributeInt("height", 0), 400);
    // SerializeWinSettings works both ways and node.write chooses: true, as in a new node, writes
    // the fields into it, and false fills them from it. One function for both keeps the two
    // directions in step.
    node.write = false;
    CWinSettings back(1);
    ASSERT_TRUE(back.SerializeWinSettings(&node));
    EXPECT_TRUE(back.visible);
    EXPECT_EQ(back.state, 2);
    EXPECT_EQ(back.left, 20);
    EXPECT_EQ(back.top, 30);
    EXPECT_EQ(back.width, 600);
    EXPECT_EQ(back.height, 400);
    // names was switched off and numbers left as it was, so a mix-up between the two switches
    // would show.
    EXPECT_FALSE(back.names);
    EXPECT_TRUE(back.numbers);

    // The schematic's settings have no switches; older files keep the placement on "Win".
    CXMLNode old;
    ASSERT_GT(old.ExecuteNode(R"(<Cir><Win visible="true" state="0" left="5" top="6" )"
                              R"(width="100" height="50" /></Cir>)",
                              0),
              0);
    old.write = false;
    CWinSettings cir(0);
    ASSERT_TRUE(cir.SerializeWinSettings(&old));
    // TRect only holds four numbers here so that one comparison covers them all; the third and
    // fourth are the width and height. In the older form they stand on Win itself and not in its
    // Normal child.
    EXPECT_EQ((TRect{cir.left, cir.top, cir.width, cir.height}), (TRect{5, 6, 100, 50}));
    CXMLNode out("Cir");
    cir.SerializeWinSettings(&out);
    EXPECT_EQ(ChildNames(&out), (std::vector<AnsiString>{"Win"}));
    // A null node is refused with false, so a caller may pass on the result of a search that found
    // nothing.
    EXPECT_FALSE(cir.SerializeWinSettings(nullptr));
}

TEST_F(DocFile, AttachmentHoldsTheDocumentWithoutTheComments) {
    CGuiDoc sub;
    sub.GetSheet(0)->SetName("Inner");
    sub.Modified();
    // With nowhere to put the text the document counts as unsaved, so the modified mark has to
    // stay.
    sub.SaveGuiDocToAttachment(nullptr); // no component: nothing
    EXPECT_TRUE(sub.m_modified);

    CCmps parent(nullptr);
    CCmp* x = parent.AddCmp("R_R");
    ASSERT_NE(x, nullptr);
    // Some earlier text shows that the attachment is replaced and not added to.
    x->attachment = "old text";
    sub.SaveGuiDocToAttachment(x);
    EXPECT_FALSE(sub.m_modified);
    // rfind with position 0 can match only at the very start, so this is a test of the beginning.
    // It also shows that the XML line which opens a saved file is left out.
    EXPECT_EQ(x->attachment.rfind("<KX9><Version ver=\"3\" ", 0), 0u) << x->attachment;
    CXMLNode root;
    ASSERT_GT(root.ExecuteNode(x->attachment, 0), 0);
    // The file has four c elements before Version. The attachment has none, and the rest is laid
    // out the same, so OpenGuiDoc can read it back from a file below.
    EXPECT_EQ(ChildNames(&root), (std::vector<AnsiString>{"Version", "Doc"}));
    // A document read from the attachment has the sheet.
    const std::string file = Path("sub.kx9");
    WriteBytes(file, x->attachment);
    CGuiDoc back;
    ASSERT_TRUE(back.OpenGuiDoc(file)) << back.m_error;
    EXPECT_EQ(back.GetSheet(0)->Name(), "Inner");
}

// Two windows on one file, or another program writing it: a save over a file that has changed
// since this document read or wrote it asks first, No (also Enter) keeping the other's version;
// Yes writes over it, and the saves after this document's own save ask no more. The file is
// replaced by a rename each time, so its inode differs whatever the clock's resolution.
TEST_F(DocFile, ASaveOverAFileChangedElsewhereAsksFirst) {
    const std::string file = Path("shared.kx9");
    struct SCase {
        const char* what;
        std::function<void()> change;
        // Also looked for after the overwrite, where it must be gone, so it may not occur in what
        // this document writes.
        const char* left; // what the change wrote
    };
    const SCase cases[] = {
        {"another window's save",
         [&] {
             CGuiDoc other;
             ASSERT_TRUE(other.OpenGuiDoc(file)) << other.m_error;
             other.m_title = "TheOtherWindow";
             other.Modified();
             kx9test::AnswerBoxes none;
             // An ASSERT inside a lambda leaves only the lambda. The test then goes on and fails
             // further down, where it looks for the text in left.
             ASSERT_TRUE(other.SaveGuiDoc(file)) << other.m_error;
             EXPECT_TRUE(none.seen.empty());
         },
         "TheOtherWindow"},
        {"another program's rename",
         [&] {
             // Written beside the file and then renamed over it, so the name leads to a different
             // file at one stroke, as with this program's own saves.
             WriteBytes(Path("new"), "AnotherProgram");
             fs::rename(Path("new"), file);
         },
         "AnotherProgram"},
    };
    const std::string question = file + " has been changed by another program or window since "
                                        "it was opened or saved here.\n\nOverwrite it and "
                                        "lose those changes?";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CGuiDoc first;
            // In the second case the file is still there from the first. This document has neither
            // read nor written it, so there is no earlier state to compare and nothing is asked.
            ASSERT_TRUE(first.SaveGuiDoc(file));
        }
        CGuiDoc doc;
        ASSERT_TRUE(doc.OpenGuiDoc(file)) << doc.m_error;
        c.change();
        doc.m_title = "ThisWindow";
        doc.Modified();
        // Two refusals in a row, once by the button and once by Enter. The second question shows
        // that a No does not make the document take the changed file as known.
        for (QMessageBox::StandardButton refusal : {QMessageBox::No, QMessageBox::NoButton}) {
            kx9test::AnswerBoxes boxes({refusal});
            EXPECT_FALSE(doc.SaveGuiDoc(file));
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].title, "Save");
            EXPECT_EQ(boxes.seen[0].text, question);
            EXPECT_EQ(boxes.seen[0].byDefault, QMessageBox::No);
            EXPECT_NE(ReadBytes(file).find(c.left), std::string::npos);
            EXPECT_TRUE(doc.m_modified);
            EXPECT_TRUE(doc.m_error.empty());
        }
        {
            kx9test::AnswerBoxes boxes({QMessageBox::Yes});
            EXPECT_TRUE(doc.SaveGuiDoc(file)) << doc.m_error;
            EXPECT_EQ(boxes.seen.size(), 1u);
        }
        EXPECT_NE(ReadBytes(file).find("ThisWindow"), std::string::npos);
        EXPECT_EQ(ReadBytes(file).find(c.left), std::string::npos);
        EXPECT_FALSE(doc.m_modified);
        // Its own saves, and one over a file that has gone since, ask nothing.
        kx9test::AnswerBoxes none;
        // The save after the Yes has noted the file's new state, so this one finds the file as the
        // document left it.
        doc.Modified();
        EXPECT_TRUE(doc.SaveGuiDoc(file)) << doc.m_error;
        // With the file gone there is no other version to lose, so the save writes a new one
        // without a question.
        fs::remove(file);
        doc.Modified();
        EXPECT_TRUE(doc.SaveGuiDoc(file)) << doc.m_error;
        EXPECT_NE(ReadBytes(file).find("ThisWindow"), std::string::npos);
        EXPECT_TRUE(none.seen.empty());
    }
}

} // namespace
} // namespace doc_file_test
