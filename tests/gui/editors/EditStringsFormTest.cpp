#include "gui/editors/EditStringsForm.h"

#include "gui/editors/CommaList.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/ModalDriver.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace edit_strings_form_test {
namespace {

using Lines = std::vector<AnsiString>;

// Runs the next editor shown: what it showed, then the test's changes, then OK or Cancel.
struct Seen {
    QString caption;
    Lines lines;
    bool plus = false;
};
void Answer(Seen& seen, bool ok, std::function<void(TEditStringsForm&)> change = {}) {
    kx9test::AnswerNextModal<TEditStringsForm>([&seen, ok, change](TEditStringsForm& form) {
        seen = {form.windowTitle(), form.Lines(), form.PlusBtn->isVisible()};
        if (change) change(form);
        (ok ? form.OkBtn : form.CancelBtn)->click();
    });
}

void WriteFile(const QString& path, const std::string& text) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
}

TEST(EditStringsForm, CommaListOpensItemByItemAndComesBackTrimmedWithoutEmptyItems) {
    AnsiString value = "1, 2,,3";
    Seen seen;
    Answer(seen, true);
    EXPECT_TRUE(EditStringsCommaList("X1.IC", value));
    EXPECT_EQ(seen.caption, "X1.IC");
    EXPECT_FALSE(seen.plus);
    EXPECT_EQ(seen.lines, (Lines{"1", " 2", "", "3"}));
    EXPECT_EQ(value, "1,2,3");
}

// A field with an open round bracket ends only at a tab: OK without an edit must keep the
// tab there, not join the next field to it with a comma.
TEST(EditStringsForm, CommaListOkWithoutEditKeepsAFieldAfterAnOpenBracket) {
    AnsiString value = "(a,b\t,c";
    Seen seen;
    Answer(seen, true);
    EXPECT_TRUE(EditStringsCommaList("X1.L", value));
    EXPECT_EQ(seen.lines, (Lines{"(a,b", ",c"}));
    EXPECT_EQ(value, "(a,b\t,c");
    EXPECT_EQ(CommaListItems(value), (Lines{"(a,b", ",c"}));
    // Trimmed lines without empty ones come back; commas wherever they separate.
    const struct {
        Lines lines;
        const char* joined;
    } cases[] = {
        {{"1", " 2", "", "3"}, "1,2,3"},
        {{"a)", "b", "c"}, "a)\tb\tc"},
        {{"f(x", "y)", "z"}, "f(x\ty),z"},
        {{"{a,b}", "c"}, "{a,b},c"},
        {{"{a", "b"}, "{a,b"}, // no separator keeps an open brace apart
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinCommaList(c.lines), c.joined) << c.joined;
}

// An item holding a line break (a document's "%0a") came back as two items after OK without an
// edit: it is shown on one line with its break as \n, and every item comes back byte for byte.
TEST(EditStringsForm, CommaListOkWithoutEditGivesAnItemWithALineBreakBackWhole) {
    const struct {
        const char* value;
        Lines shown;
    } cases[] = {
        {"a\nb,c", {"a\\nb", "c"}},
        {"a\r\nb", {"a\\r\\nb"}},
        {"x\n", {"x\\n"}},
        // A backslash is doubled only where it would read as an escape.
        {"C:\\new,C:\\tmp", {"C:\\\\new", "C:\\tmp"}},
        {"\\\\\n,\\", {"\\\\\\\\\\n", "\\"}},
        {"{a\nb,c},(d\ne,f", {"{a\\nb,c}", "(d\\ne,f"}},
    };
    for (const auto& c : cases) {
        AnsiString value = c.value;
        Seen seen;
        Answer(seen, true);
        EXPECT_TRUE(EditStringsCommaList("V1.List", value));
        EXPECT_EQ(seen.lines, c.shown) << c.value;
        EXPECT_EQ(value, c.value);
    }
    // Typed escapes are read the same way.
    AnsiString value = "a";
    Seen seen;
    Answer(seen, true,
           [](TEditStringsForm& f) { f.EditStringsMemo->setPlainText("p\\nq\nr\\\\n\ns\\t"); });
    EXPECT_TRUE(EditStringsCommaList("V1.List", value));
    EXPECT_EQ(value, "p\nq,r\\n,s\\t");
}

TEST(EditStringsForm, ClearThenCancelLeavesTheCallersDataAlone) {
    AnsiString value = "a,b";
    Seen seen;
    Answer(seen, false, [](TEditStringsForm& f) { f.ClearBtn->trigger(); });
    EXPECT_FALSE(EditStringsCommaList("R1.List", value));
    EXPECT_EQ(value, "a,b");

    AnsiString folders = "/lib/a\n/lib/b";
    Answer(seen, false, [](TEditStringsForm& f) { f.ClearBtn->trigger(); });
    EXPECT_FALSE(EditStringsText("Edit Libraries", folders, true));
    EXPECT_EQ(folders, "/lib/a\n/lib/b");
    EXPECT_TRUE(seen.plus);

    // Clear with OK empties both forms.
    Answer(seen, true, [](TEditStringsForm& f) { f.ClearBtn->trigger(); });
    EXPECT_TRUE(EditStringsCommaList("R1.List", value));
    EXPECT_EQ(value, "");
}

TEST(EditStringsForm, WholeTextComesBackAsTypedAndTheFolderButtonAppendsEvenWhenListed) {
    AnsiString folders = "/lib/a";
    Seen seen;
    Answer(seen, true, [](TEditStringsForm& f) {
        f.RunFileDialog = [](QFileDialog& d) -> AnsiString {
            EXPECT_EQ(d.fileMode(), QFileDialog::Directory);
            return "/lib/a";
        };
        f.PlusBtn->trigger();
    });
    EXPECT_TRUE(EditStringsText("Edit Libraries", folders, true));
    EXPECT_EQ(seen.caption, "Edit Libraries");
    EXPECT_EQ(seen.lines, (Lines{"/lib/a"}));
    EXPECT_EQ(folders, "/lib/a\n/lib/a");
}

TEST(EditStringsForm, OpenAppendsTheFilesLinesAfterThoseInTheMemo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const std::string longLine(10000, 'x');
    WriteFile(path, "c\r\n" + longLine + "\nd");
    TEditStringsForm form;
    form.SetLines({"a", "b"});
    QStringList titles;
    form.RunFileDialog = [&](QFileDialog& d) {
        titles << d.windowTitle();
        return path.toStdString();
    };
    form.OpenBtn->trigger();
    EXPECT_EQ(form.Lines(), (Lines{"a", "b", "c", longLine, "d"}));
    EXPECT_EQ(titles, QStringList{"Open text"});

    // A file that cannot be read: the box, and the memo as it was.
    form.RunFileDialog = [&](QFileDialog&) { return (dir.path() + "/missing.txt").toStdString(); };
    kx9test::AnswerBoxes boxes;
    form.OpenBtn->trigger();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Open text");
    EXPECT_EQ(boxes.seen[0].text, "Error: Cannot open file");
    EXPECT_EQ(form.Lines().size(), 5u);
}

TEST(EditStringsForm, SaveWritesOneLinePerLineAndReportsAFileThatCannotBeMade) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    TEditStringsForm form;
    form.SetLines({"one", "", "three"});
    form.RunFileDialog = [&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Save data");
        return path.toStdString();
    };
    form.SaveBtn->trigger();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one\n\nthree\n"));

    form.RunFileDialog = [&](QFileDialog&) {
        return (dir.path() + "/no/such/folder/out.txt").toStdString();
    };
    kx9test::AnswerBoxes boxes;
    form.SaveBtn->trigger();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Save text");
    EXPECT_EQ(boxes.seen[0].text.rfind("Error: ", 0), 0u) << boxes.seen[0].text;
}

} // namespace
} // namespace edit_strings_form_test
