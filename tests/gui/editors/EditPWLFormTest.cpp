/*
 * Drives the table dialog the way a user would and checks what comes out: grid cells, the
 * resulting text, saved files, messages and plot pixels. The table text alternates values and
 * breakpoints, so "1,0,2" is 1 below 0 and 2 above it, and a valid text has an odd number of
 * fields. Most tests call Open to hand the form its text, table and document, act through Type or
 * the buttons, then read the grid back as strings. An AnswerBoxes object has to exist before the
 * action that raises a message. The plot tests recompute the expected pixels from the table.
 */
#include "gui/editors/EditPWLForm.h"

#include "document/Cmp.h"
#include "document/ElemSet.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "solver/PWL.h"
#include "support/gui/DialogLayout.h"
#include "support/gui/MessageBoxes.h"
#include "values/NumText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace edit_pwl_form_test {
namespace {

using Boxes = kx9test::AnswerBoxes;
using Seen = std::vector<std::pair<std::string, std::string>>;

// Reduces the recorded boxes to title and text pairs, so that one comparison covers the number of
// messages, their order and their wording.
Seen SeenOf(const Boxes& boxes) {
    Seen seen;
    for (const auto& s : boxes.seen)
        seen.emplace_back(s.title, s.text);
    return seen;
}

// Binary mode keeps the \r\n line ends as they are on disk. A file that cannot be opened gives an
// empty string, not an error, so comparing two files alone would not prove that they were written.
std::string ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct EditPWLFormTest : ::testing::Test {
    // The order of these members matters: they are destroyed in reverse, so the form goes before
    // the capacitor and the document it holds pointers to.
    CGuiDoc doc;
    // A capacitor's C(V) table with its integral Q(V).
    std::unique_ptr<CCmp> capacitor = ElemSet.NewCmp("C_C", nullptr);
    TEditPWLForm form;

    void SetUp() override {
        Preferences.AppBeep = false;
        // A fatal failure here keeps the test body from running, so the tests use doc and
        // capacitor without checking them again.
        ASSERT_TRUE(doc.IsValid());
        ASSERT_NE(capacitor, nullptr);
    }
    void TearDown() override {
        if (form.isVisible()) form.reject();
    }
    // Can be called repeatedly in one test: a form still showing is rejected first. Text, PWL and
    // GuiDoc are set before open(), because the form fills its grid and labels from them when it
    // opens. Unlike exec(), open() returns at once, so the test goes on with the dialog showing;
    // processing events lets the pending work of showing it finish.
    void Open(const std::string& text) {
        if (form.isVisible()) form.reject();
        form.Text = text;
        form.PWL = &capacitor->pwl;
        form.GuiDoc = &doc;
        form.open();
        QCoreApplication::processEvents();
    }
    TPwlGrid* Grid() const { return form.PWLStringGrid; }
    std::vector<std::string> Column(int c) const {
        std::vector<std::string> texts;
        for (int r = 0; r < Grid()->rowCount(); ++r) {
            const QTableWidgetItem* item = Grid()->item(r, c);
            texts.push_back(item ? item->text().toStdString() : "<none>");
        }
        return texts;
    }
    std::vector<std::string> Arrows() const { return Column(0); }
    std::vector<std::string> Froms() const { return Column(1); }
    std::vector<std::string> Values() const { return Column(2); }
    std::vector<std::string> Tos() const { return Column(3); }
    // Types into a cell as a user does: the cell chosen, its editor opened, the text replaced,
    // and Enter when asked.
    void Type(int row, int column, const QString& text, bool enter) {
        Grid()->setFocus();
        Grid()->setCurrentCell(row, column);
        Grid()->editItem(Grid()->item(row, column));
        auto* editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
        // A fatal assertion leaves only this helper, not the calling test, which then runs on with
        // the cell unchanged.
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // The old text is deleted by a key of its own, so that an empty text also clears the cell;
        // keyClicks with an empty string would send nothing.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        if (enter) QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The second pass handles what the first one may have left queued, so the callers see the
        // grid after the edit has been dealt with.
        QCoreApplication::processEvents();
    }
};

TEST_F(EditPWLFormTest, HeadersComeFromTheUnitAndTheValueName) {
    Open("1.0");
    const QHeaderView* header = Grid()->horizontalHeader();
    ASSERT_EQ(Grid()->columnCount(), 4);
    const auto title = [this](int c) {
        return Grid()->horizontalHeaderItem(c)->text().toStdString();
    };
    EXPECT_EQ(title(1), "From, V");
    EXPECT_EQ(title(2), "C, F");
    EXPECT_EQ(title(3), "To, V");
    EXPECT_TRUE(header->isVisible());

    // The headers belong to the table passed in, not to the form: the same form that showed units
    // and "C, F" must fall back to the plain words when it is opened again with this one.
    CPWL bare; // no labels
    form.reject();
    form.Text = "1.0";
    form.PWL = &bare;
    form.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(title(1), "From");
    EXPECT_EQ(title(2), "Value");
    EXPECT_EQ(title(3), "To");
}

TEST_F(EditPWLFormTest, TextIsShownAsRowsAndAWrongCountIsReported) {
    Open("1.0");
    // A single value is a table with one row that runs from 0 to inf. With no breakpoint at or
    // below 0 it counts as symmetric, so From starts at 0 and not at -inf.
    EXPECT_EQ(Arrows(), std::vector<std::string>{"-->"});
    EXPECT_EQ(Froms(), std::vector<std::string>{"0"});
    EXPECT_EQ(Values(), std::vector<std::string>{"1"});
    EXPECT_EQ(Tos(), std::vector<std::string>{"inf"});
    EXPECT_TRUE(form.SymmBtn->isChecked());

    // The breakpoint at 0 makes the table non-symmetric: the first row now starts at -inf.
    Open("1,0,2");
    EXPECT_EQ(Froms(), (std::vector<std::string>{"-inf", "0"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Tos(), (std::vector<std::string>{"0", "inf"}));
    EXPECT_TRUE(form.NonSymmBtn->isChecked());

    // Both texts have an even number of fields, two and none when the empty text is taken as none,
    // so the last value is missing. The form reports it while opening, hence boxes before Open,
    // and shows the one-row table 1 up to inf.
    for (const char* text : {"1,2", ""}) {
        Boxes boxes;
        Open(text);
        EXPECT_EQ(SeenOf(boxes), (Seen{{"", "Wrong number of PWL parameters"}})) << text;
        EXPECT_EQ(Values(), std::vector<std::string>{"1"}) << text;
        EXPECT_EQ(Tos(), std::vector<std::string>{"inf"}) << text;
    }
}

TEST_F(EditPWLFormTest, TheArrowFollowsItsRowThroughASortAndAMerge) {
    Open("1,1,2,2,3,3,4");
    Grid()->setCurrentCell(2, 2);
    EXPECT_EQ(Arrows(), (std::vector<std::string>{"", "", "-->", ""}));
    // Row 2 held value 3 up to 3. With its To changed to 0.5 it sorts to the top and takes its
    // value along, so the values become 3, 1, 2, 4, and each From is recomputed from the To of the
    // row above.
    Type(2, 3, "0.5", true);
    EXPECT_EQ(Tos(), (std::vector<std::string>{"500e-3", "1", "2", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"3", "1", "2", "4"}));
    EXPECT_EQ(Arrows(), (std::vector<std::string>{"-->", "", "", ""}));
    EXPECT_EQ(Froms(), (std::vector<std::string>{"0", "500e-3", "1", "2"}));

    // A breakpoint equal to one above merges into it; the arrow stays with the lower row.
    Type(2, 3, "1", true);
    EXPECT_EQ(Tos(), (std::vector<std::string>{"500e-3", "1", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"3", "1", "4"}));
    EXPECT_EQ(Arrows(), (std::vector<std::string>{"", "-->", ""}));
}

TEST_F(EditPWLFormTest, AToOfZeroOrLessBringsThePreviousTableBack) {
    Open("1,2,3");
    Boxes boxes;
    // In a symmetric table the rows cover only x above 0, so a To of -1 has no place there. The
    // whole edit is undone: the breakpoint is 2 again.
    Type(0, 3, "-1", true);
    EXPECT_EQ(SeenOf(boxes), (Seen{{"", "To <= 0"}}));
    EXPECT_EQ(Tos(), (std::vector<std::string>{"2", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "3"}));
}

TEST_F(EditPWLFormTest, OkTakesTheCellBeingEditedAndOnlyATableThatPasses) {
    Open("1,2,3");
    // The 4 is still in the open cell editor when OK is clicked; it reaches Text only if OK
    // commits the editor first.
    Type(0, 2, "4", false); // no Enter
    form.OkBtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Text, "4,2,3");

    // An empty cell and one that is no number are both refused with exactly one message. The
    // dialog stays open, Text keeps what it was opened with, and the grid goes back to the last
    // good value.
    for (const char* cell : {"", "abc"}) {
        Open("1,2,3");
        Boxes boxes;
        Type(0, 2, cell, false);
        form.OkBtn->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.seen.size(), 1u) << cell;
        EXPECT_TRUE(form.isVisible()) << cell;
        EXPECT_EQ(form.Text, "1,2,3") << cell;
        EXPECT_EQ(Values(), (std::vector<std::string>{"1", "3"})) << cell;
    }
    // The Accepted of the first part must not linger: neither of the refused clicks may have set
    // the result again.
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(EditPWLFormTest, SplitAndRemoveTheSelectedRow) {
    Open("1.0");
    // The only row of a table cannot be removed, so the action is off until a split makes a second
    // one.
    EXPECT_FALSE(form.MinusBtn->isEnabled());
    // A split copies the value to both parts, so the table's function is unchanged. The row here
    // has no finite end to halve, so the new breakpoint is 1.
    form.PlusBtn->trigger();
    EXPECT_EQ(Tos(), (std::vector<std::string>{"1", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "1"}));
    EXPECT_TRUE(form.MinusBtn->isEnabled());
    Grid()->setCurrentCell(1, 2);
    form.PlusBtn->trigger(); // the last row: one above the breakpoint before it
    EXPECT_EQ(Tos(), (std::vector<std::string>{"1", "2", "inf"}));
    form.MinusBtn->trigger();
    EXPECT_EQ(Tos(), (std::vector<std::string>{"1", "inf"}));

    // Split and remove belong to the table page.
    form.PageControl->setCurrentWidget(form.AddRemoveTabSheet);
    EXPECT_FALSE(form.PlusBtn->isEnabled());
    EXPECT_FALSE(form.MinusBtn->isEnabled());
}

TEST_F(EditPWLFormTest, PointsAddedInTheRangeAndTheThousandPointQuestion) {
    Open("1.0");
    form.PageControl->setCurrentWidget(form.AddRemoveTabSheet);
    form.FromEdit->setText("-1"); // a symmetric table starts at 0
    form.ToEdit->setText("0.4");
    form.StepEdit->setText("0.1");
    form.AddBtn->click();
    // From is raised from -1 to 0 and 0 itself gets no breakpoint, which leaves the four points
    // 0.1 to 0.4 and the last row up to inf.
    EXPECT_EQ(Tos(), (std::vector<std::string>{"100e-3", "200e-3", "300e-3", "400e-3", "inf"}));

    Boxes boxes({QMessageBox::No});
    // A step of 0.0001 up to 0.4 means about 4000 points, well over the limit that brings the
    // question. Answering No leaves the five rows alone.
    form.StepEdit->setText("0.0001");
    form.AddBtn->click();
    EXPECT_EQ(SeenOf(boxes), (Seen{{"", "Number of points >= 1000\nAdd points anyway?"}}));
    EXPECT_EQ(Grid()->rowCount(), 5);

    // Removal takes the breakpoints inside the range: 0.1, 0.2 and 0.3 go, while 0.4 lies above
    // 0.35 and stays.
    form.ToEdit->setText("0.35");
    form.RemoveBtn->click();
    EXPECT_EQ(Tos(), (std::vector<std::string>{"400e-3", "inf"}));
}

TEST_F(EditPWLFormTest, SymmetricThenNonSymmetricRestoresTheNegativeRows) {
    Open("1,-1,2,0,3,1,4");
    // Kept for the comparison at the end. Switching to symmetric leaves only the rows above 0, so
    // the rows up to -1 and 0 can come back only from what the form remembers.
    const std::vector<std::string> tos = Tos(), values = Values();
    form.SymmBtn->trigger();
    EXPECT_TRUE(form.SymmBtn->isChecked());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"1", "inf"}));
    EXPECT_EQ(Froms(), (std::vector<std::string>{"0", "1"}));
    form.NonSymmBtn->trigger();
    EXPECT_TRUE(form.NonSymmBtn->isChecked());
    EXPECT_EQ(Tos(), tos);
    EXPECT_EQ(Values(), values);
    EXPECT_EQ(Froms().front(), "-inf");
}

TEST_F(EditPWLFormTest, DeleteAllDataAsksFirst) {
    Open("1,2,3");
    {
        Boxes boxes({QMessageBox::No});
        form.ClearBtn->trigger();
        EXPECT_EQ(SeenOf(boxes), (Seen{{"", "Do you want to delete all data?"}}));
        EXPECT_EQ(Grid()->rowCount(), 2);
    }
    // This time the deletion goes ahead. A cleared table is not empty: it keeps one row with the
    // value 1.
    Boxes boxes;
    form.ClearBtn->trigger();
    EXPECT_EQ(Values(), std::vector<std::string>{"1"});
}

TEST_F(EditPWLFormTest, EnterAtTheQuestionToDeleteAllDataKeepsIt) {
    Open("1,2,3");
    // The queued NoButton names no answer of its own, so the default button of the box decides. It
    // must be No, or a stray Enter would wipe the table.
    Boxes boxes({QMessageBox::NoButton});
    form.ClearBtn->trigger();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].byDefault, QMessageBox::No);
    EXPECT_EQ(Grid()->rowCount(), 2);
}

TEST_F(EditPWLFormTest, SavedDataReopensByteIdenticalAndABadFileChangesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first.txt"), second = dir.filePath("second.txt");
    QString answer;
    std::vector<std::string> titles;
    // Stands in for running the file dialog, so nothing waits for a user. answer is captured by
    // reference: each assignment below picks the file for the next save or open.
    form.RunFileDialog = [&](QFileDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        return answer;
    };
    // Suffixes and a negative breakpoint are chosen on purpose: 1u and 3k have to survive as 1e-6
    // and 3e+3 in the file.
    Open("2.5,-1,1u,0,3k,7,4");
    answer = first;
    form.SavePWLBtn->trigger();
    const std::vector<std::string> tos = Tos(), values = Values();

    Open("1.0");
    form.OpenPWLBtn->trigger();
    EXPECT_EQ(Tos(), tos);
    EXPECT_EQ(Values(), values);
    EXPECT_TRUE(form.NonSymmBtn->isChecked());
    answer = second;
    form.SavePWLBtn->trigger();
    EXPECT_EQ(ReadBytes(second.toStdString()), ReadBytes(first.toStdString()));
    // Pins the format itself, since two equally wrong files would pass the comparison above. Each
    // line holds a value and its To, the last To is inf, and the lines end in \r\n.
    EXPECT_EQ(ReadBytes(first.toStdString()), "2.5,-1\r\n1e-6,0\r\n3e+3,7\r\n4,inf\r\n");
    EXPECT_EQ(titles, (std::vector<std::string>{"Save data", "Open PWL data", "Save data"}));

    // The second line has a value but no To. The first line is good, so the test also shows that
    // rows read before the error do not get into the table.
    std::ofstream(first.toStdString(), std::ios::binary) << "5,1\r\n6\r\n7,inf\r\n";
    Open("8,2,9");
    Boxes boxes;
    answer = first;
    form.OpenPWLBtn->trigger();
    EXPECT_EQ(SeenOf(boxes), (Seen{{"Open PWL data", "Error: Line 2 has too few fields"}}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"8", "9"}));
    EXPECT_EQ(Tos(), (std::vector<std::string>{"2", "inf"}));
}

TEST_F(EditPWLFormTest, OneCallEditsATableAndCancelChangesNothing) {
    CPWL& pwl = capacitor->pwl;
    pwl.m_editor_function = "x";
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        AnsiString text = "1,2,3";
        // EditPWLTable blocks in the dialog's own event loop until it closes. The timer is
        // therefore set beforehand and fires inside that loop, where the dialog is the active
        // modal widget.
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<TEditPWLForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle().toStdString(), "C1.pwl");
            dialog->PWLStringGrid->item(1, 2)->setText("5");
            (ok ? dialog->OkBtn : dialog->CancelBtn)->click();
        });
        EXPECT_EQ(EditPWLTable("C1.pwl", text, pwl, &doc), ok);
        EXPECT_EQ(text, ok ? "1,2,5" : "1,2,3");
        // Editing values in the grid, whether accepted or cancelled, leaves the expression stored
        // with the table as it was.
        EXPECT_EQ(pwl.m_editor_function, "x");
    }
}

TEST_F(EditPWLFormTest, TwoXAsTheChargeOverTheExistingPointsGivesTwoEverywhere) {
    Open("1,0,5,1,7");
    ASSERT_EQ(form.FunctionComboBox->count(), 2);
    EXPECT_EQ(form.FunctionComboBox->itemText(0).toStdString(), "C(V)");
    EXPECT_EQ(form.FunctionComboBox->itemText(1).toStdString(), "Q(V)");
    form.PageControl->setCurrentWidget(form.ApproxTabSheet);
    form.FunctionComboBox->setCurrentIndex(1);
    form.FunctionEdit->setText("2*x");
    form.ApproximateBtn->click();
    // The expression is the charge, so each row gets its slope, and 2*x has slope 2 everywhere,
    // including the two outer rows without a finite end.
    EXPECT_EQ(Values(), (std::vector<std::string>{"2", "2", "2"}));
    EXPECT_TRUE(form.ApprFromEdit->isEnabled());

    // OK keeps the expression and what it gives with the component's table.
    form.OkBtn->click();
    EXPECT_EQ(form.Text, "2,0,2,1,2");
    EXPECT_EQ(capacitor->pwl.m_editor_function, "2*x");
    EXPECT_EQ(capacitor->pwl.m_editor_mode, 1);
    // The new text is symmetric, so the range starts at 0 and From is locked there. The expression
    // and its mode come from the component's table, not from the text.
    Open("1.0");
    EXPECT_EQ(form.FunctionEdit->text().toStdString(), "2*x");
    EXPECT_EQ(form.FunctionComboBox->currentIndex(), 1);
    EXPECT_FALSE(form.ApprFromEdit->isEnabled());
    EXPECT_EQ(form.ApprFromEdit->text().toStdString(), "0");
}

TEST_F(EditPWLFormTest, AutomaticUpdateApproximatesBothPartsOfASplitRow) {
    Open("1,0,5,1,7");
    form.FunctionComboBox->setCurrentIndex(1);
    form.FunctionEdit->setText("x*x");
    form.AutoCheckBox->click(); // ticking it approximates at once
    ASSERT_TRUE(form.AutoCheckBox->isChecked());
    ASSERT_EQ(Tos(), (std::vector<std::string>{"0", "1", "inf"}));
    // The chords of x^2 over its samples, near those of x^2 itself.
    const auto value = [this](int r) { return std::stod(Values()[r]); };
    EXPECT_NEAR(value(1), 1.0, 1e-5); // over [0, 1]
    // Row 1 spans 0 to 1 and is split at its middle. The slopes of x^2 become 0.25/0.5 = 0.5 for
    // the lower half and (1 - 0.25)/0.5 = 1.5 for the upper one; a mere copy of the value would
    // leave 1 in both.
    Grid()->setCurrentCell(1, 2);
    form.PlusBtn->trigger();
    EXPECT_EQ(Tos(), (std::vector<std::string>{"0", "500e-3", "1", "inf"}));
    EXPECT_NEAR(value(1), 0.5, 1e-5);
    EXPECT_NEAR(value(2), 1.5, 1e-5);
}

TEST_F(EditPWLFormTest, ApproximationInTheRangeWithItsQuestionAndMessages) {
    Open("1,0,1");
    form.PageControl->setCurrentWidget(form.ApproxTabSheet);
    form.FunctionComboBox->setCurrentIndex(1);
    form.FunctionEdit->setText("x*x");
    form.ApprFromEdit->setText("-1");
    form.ApprToEdit->setText("2");
    form.ApprIntervalsComboBox->setCurrentText("8");
    form.ApprIntervalBtn->click();
    EXPECT_EQ(Grid()->rowCount(), 10); // 8 in the range and the two outer ones
    EXPECT_TRUE(form.NonSymmBtn->isChecked());

    {
        Boxes boxes({QMessageBox::No});
        form.ApprIntervalsComboBox->setCurrentText("150");
        form.ApprIntervalBtn->click();
        EXPECT_EQ(SeenOf(boxes), (Seen{{"", "Number of intervals > 100\nContinue?"}}));
        EXPECT_EQ(Grid()->rowCount(), 10);
    }
    // The two bad ranges are tried in turn with the same box recorder: 2 to 1 runs backwards, and
    // 0 to 0 is empty. Neither may touch the ten rows of the first approximation.
    Boxes boxes;
    form.ApprIntervalsComboBox->setCurrentText("3");
    form.ApprFromEdit->setText("2");
    form.ApprToEdit->setText("1");
    form.ApprIntervalBtn->click();
    form.ApprFromEdit->setText("0");
    form.ApprToEdit->setText("0");
    form.ApprIntervalBtn->click();
    EXPECT_EQ(SeenOf(boxes), (Seen{{"", "To < From"}, {"", "Empty range"}}));
    EXPECT_EQ(Grid()->rowCount(), 10);
    form.ApprToEdit->setText("1");
    form.ApprIntervalBtn->click();
    // Four intervals from 0 to 1 plus the two outer rows make six. The breakpoints left from the
    // earlier range -1 to 2 are replaced, not added to.
    EXPECT_EQ(Grid()->rowCount(), 6); // 3 counts as 4
}

// A billion intervals once asked "Continue?" and then took gigabytes for their points: a count
// above the bound is refused where it is typed, before the question, with the table as it was.
TEST_F(EditPWLFormTest, AHugeCountOfIntervalsIsRefusedWithoutTheQuestionAndTheTableStays) {
    Open("1,0,1");
    form.PageControl->setCurrentWidget(form.ApproxTabSheet);
    form.FunctionComboBox->setCurrentIndex(0);
    form.FunctionEdit->setText("x*x");
    form.ApprFromEdit->setText("-1");
    form.ApprToEdit->setText("8");
    const std::vector<std::string> froms = Froms(), values = Values(), tos = Tos();
    const std::string text = form.Table.Text();
    // 100001 is the first count above the bound, 1111115113 still fits a 32-bit int, and the last
    // one exceeds even 64 bits, so a conversion that overflows must end in the same refusal.
    for (const char* count : {"1111115113", "100001", "99999999999999999999"}) {
        // Should Continue? come, the No queued answers it: nothing is allocated then either.
        Boxes boxes({QMessageBox::No});
        form.ApprIntervalsComboBox->lineEdit()->clear();
        QTest::keyClicks(form.ApprIntervalsComboBox->lineEdit(), count);
        form.ApprIntervalBtn->click();
        EXPECT_EQ(SeenOf(boxes), (Seen{{"", "Number of intervals > 100000 not allowed"}})) << count;
        EXPECT_EQ(Froms(), froms);
        EXPECT_EQ(Values(), values);
        EXPECT_EQ(Tos(), tos);
        EXPECT_EQ(form.Table.Text(), text);
    }
}

// The plot: the right rectangle (the integral) and the left one (the table) of a box w x h.
struct PlotRects {
    int w, h;
    // The 15 is three gaps of 5 pixels: left, between and right. With w = 215, half is 100, the
    // left rectangle runs from x = 5 to 105 and the right one from 110 to 210, both ends included.
    int half() const { return (w - 15) / 2; }
    QRect Left() const { return QRect(QPoint(5, 5), QPoint(5 + half(), h - 5)); }
    QRect Right() const { return QRect(QPoint(10 + half(), 5), QPoint(w - 5, h - 5)); }
};

// The match is exact, so a blended pixel of a line does not count as that line's colour.
bool Is(const QImage& image, int x, int y, QColor c) {
    return image.pixelColor(x, y) == c;
}
// The rows of column x between top and bottom whose pixel has the colour c.
std::vector<int> RowsOf(const QImage& image, int x, int top, int bottom, QColor c) {
    std::vector<int> rows;
    for (int y = top; y <= bottom; ++y)
        if (Is(image, x, y, c)) rows.push_back(y);
    return rows;
}
// One pixel of tolerance allows for rounding between the expected row and the drawn one. An empty
// list is never near.
bool Near(const std::vector<int>& rows, int y) {
    for (int r : rows)
        if (std::abs(r - y) <= 1) return true;
    return false;
}
// The row of v in a plot rectangle over ymin..ymax, computed by hand from its mapping.
int Row(const QRect& r, double v, double ymin, double ymax) {
    // Rows grow downwards, so ymin lies at the bottom. With b = 105, t = 5 and the range -1 to 1,
    // v = 0 gives 105 - 50 + 0.5, cut to row 55; the 0.5 turns the cut into rounding.
    const int b = r.bottom(), t = r.top();
    return int(b - (v - ymin) * (b - t) / (ymax - ymin) + 0.5);
}

const QColor kBlue(0, 0, 255), kGreen(0, 128, 0), kMagenta(255, 0, 255);

TEST_F(EditPWLFormTest, TheStaircaseAndTheIntegralOfASymmetricTableMeetInTheMiddle) {
    form.resize(600, 520);
    capacitor->pwl.m_editor_function = "";
    Open("1,1,2,2,3"); // C = 1 below 1, 2 below 2, 3 beyond; mirrored
    ASSERT_TRUE(form.Table.passedSymmetric);
    form.DrawPWL();
    const QImage& image = form.PlotImage();
    ASSERT_EQ(image.size(), form.PaintBox->size());
    const PlotRects rects{image.width(), image.height()};
    const QRect left = rects.Left(), right = rects.Right();

    // Values 0 to 3 with a tenth on each side: the staircase stands at 3 at both edges and at 1
    // in the middle.
    const int at3 = Row(left, 3.0, -0.3, 3.3), at1 = Row(left, 1.0, -0.3, 3.3);
    EXPECT_TRUE(Near(RowsOf(image, left.left() + 3, left.top(), left.bottom(), kBlue), at3));
    EXPECT_TRUE(Near(RowsOf(image, left.right() - 3, left.top(), left.bottom(), kBlue), at3));
    const int middle = int((left.right() - left.left()) * 0.5 + left.left() + 0.5);
    EXPECT_TRUE(Near(RowsOf(image, middle, left.top(), left.bottom(), kBlue), at1));
    EXPECT_FALSE(Near(RowsOf(image, middle, left.top(), left.bottom(), kBlue), at3));

    // The integral is odd: its line passes the middle of its rectangle.
    const int cx = int((right.right() - right.left()) * 0.5 + right.left() + 0.5);
    const int cy = (right.top() + right.bottom() + 1) / 2;
    EXPECT_TRUE(Near(RowsOf(image, cx, right.top(), right.bottom(), kGreen), cy));

    // With data points each breakpoint has a square: its left side, five pixels in a column.
    const double xMax = form.Table.range.xMax;
    // Maps x = 1 from the range -xMax to xMax to a pixel column, the same mapping that puts x = 0
    // in the middle.
    const int x1 =
        int((1.0 + xMax) * (right.right() - right.left()) / (2 * xMax) + right.left() + 0.5);
    // The integral at the right edge: 1 over the first unit, 2 over the second, then slope 3 from
    // 2 to xMax. The plot's y range is 1.2 times this on both sides of 0, and at x = 1 the
    // integral is 1.
    const double qMax = 1.0 + 2.0 + 3.0 * (xMax - 2.0);
    const int y1 = Row(right, 1.0, -1.2 * qMax, 1.2 * qMax);
    // Looks at the columns 3 pixels either side of the point and accepts one full side of the
    // square. It reads the plot through a reference, so after the click below it sees the redrawn
    // image.
    const auto squareSide = [&] {
        return RowsOf(image, x1 - 3, y1 - 2, y1 + 2, kGreen).size() == 5 ||
               RowsOf(image, x1 + 3, y1 - 2, y1 + 2, kGreen).size() == 5;
    };
    EXPECT_TRUE(squareSide());
    form.DataPointsCheckBox->click();
    EXPECT_FALSE(squareSide());

    // Without the graphs neither line is drawn and the data points are off.
    form.GraphsCheckBox->click();
    EXPECT_FALSE(form.DataPointsCheckBox->isEnabled());
    EXPECT_TRUE(RowsOf(form.PlotImage(), middle, left.top(), left.bottom(), kBlue).empty());
    EXPECT_TRUE(RowsOf(form.PlotImage(), cx, right.top(), right.bottom(), kGreen).empty());
}

// An error factor that was no number was drawn as 1 without a word.
TEST_F(EditPWLFormTest, AnErrorFactorThatIsNoNumberSaysWhyAndShowsTheFactorInUse) {
    form.resize(600, 520);
    capacitor->pwl.m_editor_function = "1";
    capacitor->pwl.m_editor_mode = 0;
    Open("1,1,2");
    form.FunctionCheckBox->setChecked(false);
    form.ErrScaleEdit->setText("1000");
    QTest::keyClick(form.ErrScaleEdit, Qt::Key_Return);
    // A copy, not a reference: the form redraws its image below, and this one has to keep the plot
    // drawn with the factor 1000.
    const QImage drawn = form.PlotImage();
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {{"abc", "Invalid value\nNot a number"}, {"1e999", "Infinite value not allowed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        form.ErrScaleEdit->setText(c.typed);
        Boxes boxes;
        QTest::keyClick(form.ErrScaleEdit, Qt::Key_Return);
        EXPECT_EQ(SeenOf(boxes), (Seen{{"", c.message}}));
        double shown = 0.0;
        // After a refusal the edit shows the factor still in use, so text and drawing agree, and
        // redrawing gives the same picture pixel for pixel.
        EXPECT_TRUE(indig(form.ErrScaleEdit->text().toStdString(), shown));
        EXPECT_EQ(shown, 1000.0);
        form.UpdateGraphs();
        EXPECT_EQ(form.PlotImage(), drawn);
    }
}

// Values of 1e308 in a table, and a function whose samples overflow, made the plot convert
// infinite and NaN pixels to ints, undefined (the sanitizers report it): both plots are drawn
// from bounded pixels.
TEST_F(EditPWLFormTest, HugeValuesAndOverflowingSamplesAreDrawnFromBoundedPixels) {
    form.resize(600, 520);
    capacitor->pwl.m_editor_function = "";
    const struct {
        const char* table;
        const char* function;
    } cases[] = {
        {"1e308,0,-1e308", ""},       // an integral that overflows between the breakpoints
        {"-1e308,1e-300,1e308", ""},  // a y range of 2e308, infinite
        {"1,0,1", "1e308*x*x"},       // samples beyond the y range, and their integral infinite
        {"1,0,1", "1e308/(x-0.5)"},   // samples up to infinity and back
    };
    for (const auto& c : cases) {
        Boxes boxes; // a table the check refuses says so
        Open(c.table);
        form.FunctionEdit->setText(c.function);
        form.ErrorCheckBox->setChecked(true);
        form.UpdateAllPWL();
        const QImage& image = form.PlotImage();
        ASSERT_FALSE(image.isNull());
        // The exact shape does not matter here; at least one blue pixel shows that the staircase
        // was drawn at all in spite of the extreme numbers.
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                blue += image.pixelColor(x, y) == kBlue;
        EXPECT_GT(blue, 0) << c.table << " " << c.function;
    }
}

TEST_F(EditPWLFormTest, TheErrorCurveIsTheTablesIntegralLessTheSampledOneTimesTheFactor) {
    form.resize(600, 520);
    capacitor->pwl.m_editor_function = "1"; // C = 1: the sampled charge is x
    capacitor->pwl.m_editor_mode = 0;
    Open("1,1,2"); // the table's charge: x up to 1, then 1 + 2 (x - 1); odd
    form.FunctionCheckBox->setChecked(false);
    form.ErrScaleEdit->setText("1");
    form.ErrorCheckBox->click();
    const QImage& image = form.PlotImage();
    const PlotRects rects{image.width(), image.height()};
    const QRect right = rects.Right();
    const double xMax = form.Table.range.xMax;
    const double qMax = 1.0 + 2.0 * (xMax - 1.0);
    const double ymin = -1.2 * qMax, ymax = 1.2 * qMax;
    // At the right end the error is (1 + 2 (xMax - 1)) - xMax = xMax - 1, at the left end its
    // negative; in the middle it is 0.
    const int end = right.left() + (right.right() - right.left());
    // One column inside the edge, where the error is already within a pixel of its end value.
    const std::vector<int> atEnd = RowsOf(image, end - 1, right.top(), right.bottom(), kMagenta);
    EXPECT_TRUE(Near(atEnd, Row(right, xMax - 1.0, ymin, ymax)));
    const std::vector<int> atStart =
        RowsOf(image, right.left() + 1, right.top(), right.bottom(), kMagenta);
    EXPECT_TRUE(Near(atStart, Row(right, 1.0 - xMax, ymin, ymax)));
    const int cx = right.left() + (right.right() - right.left()) / 2;
    EXPECT_TRUE(Near(RowsOf(image, cx, right.top(), right.bottom(), kMagenta),
                     Row(right, 0.0, ymin, ymax)));
    EXPECT_TRUE(
        RowsOf(image, rects.Left().left() + rects.half() / 2, 0, image.height() - 1, kMagenta)
            .empty());

    // Enter in the factor's edit ticks the box. A thousandfold error leaves the plot beyond
    // x = 1: one line up to the top edge on the right, down to the bottom on the left, and
    // nothing along the edges.
    form.ErrorCheckBox->setChecked(false);
    form.ErrScaleEdit->setText("1000");
    QTest::keyClick(form.ErrScaleEdit, Qt::Key_Return);
    EXPECT_TRUE(form.ErrorCheckBox->isChecked());
    const QImage& clipped = form.PlotImage();
    EXPECT_TRUE(RowsOf(clipped, end - 1, right.top(), right.bottom(), kMagenta).empty());
    EXPECT_TRUE(Near(RowsOf(clipped, cx, right.top(), right.bottom(), kMagenta),
                     Row(right, 0.0, ymin, ymax)));
    int top = 0, bottom = 0;
    // A hit in the expected half adds 1 and one in the other half takes off 100, so a single stray
    // pixel pushes the count below 1. The upper limit of 4 catches a curve that runs along the
    // edge instead of leaving through it.
    for (int x = right.left(); x <= right.right(); ++x)
        for (int d = 0; d < 2; ++d) {
            top += Is(clipped, x, right.top() + d, kMagenta) ? (x > cx ? 1 : -100) : 0;
            bottom += Is(clipped, x, right.bottom() - d, kMagenta) ? (x < cx ? 1 : -100) : 0;
        }
    EXPECT_GE(top, 1);
    EXPECT_LE(top, 4);
    EXPECT_GE(bottom, 1);
    EXPECT_LE(bottom, 4);
}

TEST(EditPWLFormLayout, NothingOverlapsOrClipsAtTheDefaultFontAndALargerOne) {
    Preferences.AppBeep = false;
    CGuiDoc doc;
    const std::unique_ptr<CCmp> capacitor = ElemSet.NewCmp("C_C", nullptr);
    // Each call builds a fresh form, so a case does not inherit the page or layout of another. The
    // lambda refers to doc and capacitor, which must outlive the cases.
    const auto make = [&doc, &capacitor] {
        auto form = std::make_unique<TEditPWLForm>();
        form->Text = "1,-1,2,0,3";
        form->PWL = &capacitor->pwl;
        form->GuiDoc = &doc;
        return std::unique_ptr<QDialog>(std::move(form));
    };
    const kx9test::SDialogCase cases[] = {
        {"table page", make, {394, 361}},
        {"add/remove page",
         make,
         {394, 361},
         [](QDialog* d) {
             // The static_cast is valid because every case gets its dialog from make, which
             // creates nothing but this form.
             auto* form = static_cast<TEditPWLForm*>(d);
             form->PageControl->setCurrentWidget(form->AddRemoveTabSheet);
         }},
        {"approximation page",
         make,
         {394, 361},
         [](QDialog* d) {
             auto* form = static_cast<TEditPWLForm*>(d);
             form->PageControl->setCurrentWidget(form->ApproxTabSheet);
         }},
    };
    kx9test::ExpectLaidOutAtBothFonts(cases);
}

} // namespace
} // namespace edit_pwl_form_test
