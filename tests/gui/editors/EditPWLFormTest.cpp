#include "gui/editors/EditPWLForm.h"

#include "document/Cmp.h"
#include "document/ElemSet.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "solver/PWL.h"
#include "support/gui/DialogLayout.h"
#include "support/gui/MessageBoxes.h"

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

Seen SeenOf(const Boxes& boxes) {
    Seen seen;
    for (const auto& s : boxes.seen)
        seen.emplace_back(s.title, s.text);
    return seen;
}

std::string ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct EditPWLFormTest : ::testing::Test {
    CGuiDoc doc;
    // A capacitor's C(V) table with its integral Q(V).
    std::unique_ptr<CCmp> capacitor = ElemSet.NewCmp("C_C", nullptr);
    TEditPWLForm form;

    void SetUp() override {
        Preferences.AppBeep = false;
        ASSERT_TRUE(doc.IsValid());
        ASSERT_NE(capacitor, nullptr);
    }
    void TearDown() override {
        if (form.isVisible()) form.reject();
    }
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
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        if (enter) QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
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
    EXPECT_EQ(Arrows(), std::vector<std::string>{"-->"});
    EXPECT_EQ(Froms(), std::vector<std::string>{"0"});
    EXPECT_EQ(Values(), std::vector<std::string>{"1"});
    EXPECT_EQ(Tos(), std::vector<std::string>{"inf"});
    EXPECT_TRUE(form.SymmBtn->isChecked());

    Open("1,0,2");
    EXPECT_EQ(Froms(), (std::vector<std::string>{"-inf", "0"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Tos(), (std::vector<std::string>{"0", "inf"}));
    EXPECT_TRUE(form.NonSymmBtn->isChecked());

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
    Type(0, 3, "-1", true);
    EXPECT_EQ(SeenOf(boxes), (Seen{{"", "To <= 0"}}));
    EXPECT_EQ(Tos(), (std::vector<std::string>{"2", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "3"}));
}

TEST_F(EditPWLFormTest, OkTakesTheCellBeingEditedAndOnlyATableThatPasses) {
    Open("1,2,3");
    Type(0, 2, "4", false); // no Enter
    form.OkBtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Text, "4,2,3");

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
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(EditPWLFormTest, SplitAndRemoveTheSelectedRow) {
    Open("1.0");
    EXPECT_FALSE(form.MinusBtn->isEnabled());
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
    EXPECT_EQ(Tos(), (std::vector<std::string>{"100e-3", "200e-3", "300e-3", "400e-3", "inf"}));

    Boxes boxes({QMessageBox::No});
    form.StepEdit->setText("0.0001");
    form.AddBtn->click();
    EXPECT_EQ(SeenOf(boxes), (Seen{{"", "Number of points >= 1000\nAdd points anyway?"}}));
    EXPECT_EQ(Grid()->rowCount(), 5);

    form.ToEdit->setText("0.35");
    form.RemoveBtn->click();
    EXPECT_EQ(Tos(), (std::vector<std::string>{"400e-3", "inf"}));
}

TEST_F(EditPWLFormTest, SymmetricThenNonSymmetricRestoresTheNegativeRows) {
    Open("1,-1,2,0,3,1,4");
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
    Boxes boxes;
    form.ClearBtn->trigger();
    EXPECT_EQ(Values(), std::vector<std::string>{"1"});
}

TEST_F(EditPWLFormTest, SavedDataReopensByteIdenticalAndABadFileChangesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first.txt"), second = dir.filePath("second.txt");
    QString answer;
    std::vector<std::string> titles;
    form.RunFileDialog = [&](QFileDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        return answer;
    };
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
    EXPECT_EQ(ReadBytes(first.toStdString()), "2.5,-1\r\n1e-6,0\r\n3e+3,7\r\n4,inf\r\n");
    EXPECT_EQ(titles, (std::vector<std::string>{"Save data", "Open PWL data", "Save data"}));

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
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<TEditPWLForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle().toStdString(), "C1.pwl");
            dialog->PWLStringGrid->item(1, 2)->setText("5");
            (ok ? dialog->OkBtn : dialog->CancelBtn)->click();
        });
        EXPECT_EQ(EditPWLTable("C1.pwl", text, pwl, &doc), ok);
        EXPECT_EQ(text, ok ? "1,2,5" : "1,2,3");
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
    EXPECT_EQ(Values(), (std::vector<std::string>{"2", "2", "2"}));
    EXPECT_TRUE(form.ApprFromEdit->isEnabled());

    // OK keeps the expression and what it gives with the component's table.
    form.OkBtn->click();
    EXPECT_EQ(form.Text, "2,0,2,1,2");
    EXPECT_EQ(capacitor->pwl.m_editor_function, "2*x");
    EXPECT_EQ(capacitor->pwl.m_editor_mode, 1);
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
    EXPECT_EQ(Grid()->rowCount(), 6); // 3 counts as 4
}

TEST(EditPWLFormLayout, NothingOverlapsOrClipsAtTheDefaultFontAndALargerOne) {
    Preferences.AppBeep = false;
    CGuiDoc doc;
    const std::unique_ptr<CCmp> capacitor = ElemSet.NewCmp("C_C", nullptr);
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
