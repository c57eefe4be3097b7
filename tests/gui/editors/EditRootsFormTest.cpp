#include "gui/editors/EditRootsForm.h"

#include "gui/common/Preferences.h"
#include "support/gui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace edit_roots_form_test {
namespace {

using Boxes = kx9test::AnswerBoxes;
using Seen = std::vector<std::pair<std::string, std::string>>;

// The form shown (not modally) with a roots text, as the caller fills it.
class EditRootsFormTest : public ::testing::Test {
protected:
    TEditRootsForm form;

    void SetUp() override { Preferences.AppBeep = false; }

    void Show(const AnsiString& text) {
        form.RootsText = text;
        form.show();
        QCoreApplication::processEvents();
    }
    QTableWidget* Grid(bool poles) const {
        return poles ? form.PoleStringGrid : form.ZeroStringGrid;
    }
    // A table as its rows below the header: "arrow|re|im" each.
    std::vector<std::string> Rows(bool poles) const {
        std::vector<std::string> rows;
        QTableWidget* grid = Grid(poles);
        for (int r = 0; r < grid->rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < 3; ++c) {
                const QTableWidgetItem* item = grid->item(r, c);
                row += (c ? "|" : "") + (item ? item->text().toStdString() : std::string("?"));
            }
            rows.push_back(row);
        }
        return rows;
    }
    // What the user types into a cell of table row `row` (1 is the first below the header).
    void Type(bool poles, int row, int column, const char* text) {
        Grid(poles)->item(row - 1, column)->setText(text);
    }
    void Enter(bool poles) { QTest::keyClick(Grid(poles), Qt::Key_Return); }
};

TEST_F(EditRootsFormTest, RootsTextsComeBackAsTheTablesWriteThem) {
    struct SCase {
        const char* text;
        const char* message; // shown on opening, or null
        int zeros, poles;
        const char* back; // RootsText after OK
    };
    const SCase cases[] = {
        {"", nullptr, 0, 0, "0,0"},
        {"1,-2,0,0", nullptr, 1, 0, "1,-2,0,0"},
        {"1, -2 , 0, 0", nullptr, 1, 0, "1,-2,0,0"},
        {"0,2, -1.1030, 0.6368, -1.1030, -0.6368", nullptr, 0, 2,
         "0,2,-1.103,636.8e-3,-1.103,-636.8e-3"},
        // Scale letters; items after the last pole are ignored.
        {"1,-2k,0,1,-1,0,99,99", nullptr, 1, 1, "1,-2e+3,0,1,-1,0"},
        // A count that is no whole number counts as 0.
        {"x,1,-3,0", nullptr, 0, 1, "0,1,-3,0"},
        {"1,-2", nullptr, 0, 0, "0,0"},
        // A zero count ending inside a conjugate pair takes the whole pair.
        {"1,-1,1,-1,-1,0", nullptr, 2, 0, "2,-1,1,-1,-1,0"},
        {"1,abc,0,0", "Wrong roots data", 0, 0, "0,0"},
        {"1,-2,0", "Wrong roots data", 0, 0, "0,0"},
        {"0,6,1,0,2,0,3,0,4,0,5,0,6,0", "Wrong roots data", 0, 0, "0,0"},
        {"0,1,-1,1", "Wrong roots data", 0, 0, "0,0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        Boxes boxes;
        Show(c.text);
        const Seen expected = c.message ? Seen{{"", c.message}} : Seen{};
        EXPECT_EQ(boxes.Said(), expected);
        EXPECT_EQ(form.Zeros.count, c.zeros);
        EXPECT_EQ(form.Poles.count, c.poles);
        QTest::mouseClick(form.OkBtn, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.RootsText, c.back);
    }
}

// The tables refuse an infinite root, so a text that holds one would open a form whose OK can
// never succeed: such a text is wrong roots data.
TEST(RootsText, ATextWithAnInfiniteRootIsWrongData) {
    for (const char* text : {"2,inf,3,inf,-3,0", "1,-2,0,1,1e999,0", "0,1,-1,-inf"}) {
        SRootList zeros, poles;
        EXPECT_FALSE(ReadRootsText(text, zeros, poles)) << text;
        EXPECT_EQ(zeros.count, 0) << text;
        EXPECT_EQ(poles.count, 0) << text;
    }
}

TEST_F(EditRootsFormTest, TablesShowTheEntriesAnEmptyRowAndTheArrow) {
    Show("1,-2,0,2,-1.1030,0.6368,-1.1030,-0.6368");
    EXPECT_EQ(Grid(false)->horizontalHeaderItem(1)->text().toStdString(), "Re");
    EXPECT_EQ(Grid(false)->horizontalHeaderItem(2)->text().toStdString(), "Im");
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"|-2|0", "||"}));
    EXPECT_EQ(Rows(true),
              (std::vector<std::string>{"|-1.103|636.8e-3", "|-1.103|-636.8e-3", "||"}));
    EXPECT_EQ(form.Poles.entries[0].pairFirst, 1);
    EXPECT_EQ(form.Poles.entries[1].pairFirst, 0);
    // Choosing a row moves the arrow; the empty row leaves the choice.
    Grid(true)->setCurrentCell(1, 1);
    EXPECT_EQ(form.Poles.index, 1);
    EXPECT_EQ(Rows(true)[1], "-->|-1.103|-636.8e-3");
    Grid(true)->setCurrentCell(2, 1);
    EXPECT_EQ(form.Poles.index, 1);
    EXPECT_TRUE(form.PoleMinus->isEnabled());
    EXPECT_FALSE(form.ZeroMinus->isEnabled());
    EXPECT_TRUE(form.ZeroDelete->isEnabled());

    // Five entries: no empty row.
    form.hide();
    Show("5,1,0,2,0,3,0,4,0,5,0,0");
    EXPECT_EQ(Grid(false)->rowCount(), 5);
    EXPECT_EQ(Grid(true)->rowCount(), 1);
    EXPECT_FALSE(form.PoleDelete->isEnabled());
}

TEST_F(EditRootsFormTest, ARealRootGivenAnImaginaryPartBecomesAPair) {
    Show("1,-2,0,0");
    // Typed into the cell's editor and ended with Enter.
    QTableWidget* grid = Grid(false);
    form.activateWindow();
    grid->setFocus();
    grid->setCurrentCell(0, 2);
    grid->editItem(grid->item(0, 2));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "0.5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor's text is taken after the key
    ASSERT_EQ(form.Zeros.count, 2);
    EXPECT_EQ(form.Zeros.entries[0].re, -2.0);
    EXPECT_EQ(form.Zeros.entries[0].im, 0.5);
    EXPECT_EQ(form.Zeros.entries[0].pairFirst, 1);
    EXPECT_EQ(form.Zeros.entries[1].re, -2.0);
    EXPECT_EQ(form.Zeros.entries[1].im, -0.5);
    EXPECT_EQ(form.Zeros.entries[1].pairFirst, 0);
    // The cell chosen for typing chose its row.
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"-->|-2|500e-3", "|-2|-500e-3", "||"}));

    // The second row's changes win; a 0 in either imaginary cell makes the pair one real root.
    Type(false, 1, 1, "-3");
    Type(false, 2, 1, "-4");
    Type(false, 2, 2, "-2");
    Enter(false);
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"-->|-4|2", "|-4|-2", "||"}));
    Type(false, 1, 2, "7");
    Enter(false);
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"-->|-4|7", "|-4|-7", "||"}));
    Type(false, 2, 2, "0");
    form.ZeroUpdate->trigger();
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"-->|-4|0", "||"}));

    // A root typed into the empty row is appended, and its last entry chosen.
    Type(false, 2, 1, "1k");
    Type(false, 2, 2, "1");
    Enter(false);
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"|-4|0", "|1e+3|1", "-->|1e+3|-1", "||"}));
    EXPECT_EQ(form.Zeros.index, 2);
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
    EXPECT_EQ(form.RootsText, "3,-4,0,1e+3,1,1e+3,-1,0");
}

TEST_F(EditRootsFormTest, AFullListReadsNoImaginaryPartOfItsRealRoots) {
    Show("5,1,0,2,0,3,0,4,0,5,0,0");
    Type(false, 1, 2, "1");
    Enter(false);
    EXPECT_EQ(form.Zeros.count, 5);
    EXPECT_EQ(form.Zeros.entries[0].pairFirst, 0);
    EXPECT_EQ(Rows(false)[0], "|1|0");
    // Singles turned complex beyond five entries are refused.
    form.hide();
    Show("3,1,0,2,0,3,0,0");
    Boxes boxes;
    Type(false, 1, 2, "1");
    Type(false, 2, 2, "1");
    Type(false, 3, 2, "1");
    Enter(false);
    EXPECT_EQ(boxes.Said(), (Seen{{"", "Too many roots: at most 5"}}));
    EXPECT_EQ(form.Zeros.count, 3);
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"|1|0", "|2|0", "|3|0", "||"}));
}

TEST_F(EditRootsFormTest, RemoveTakesAPairWholeAndDeleteAllEmptiesTheList) {
    // A real root, then the pair -2 +- 1j, then a real root.
    Show("4,-1,0,-2,1,-2,-1,-5,0,0");
    ASSERT_EQ(form.Zeros.count, 4);
    Grid(false)->setCurrentCell(2, 1); // the pair's second row
    ASSERT_EQ(form.Zeros.index, 2) << Grid(false)->currentRow();
    form.ZeroMinus->trigger();
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"-->|-1|0", "|-5|0", "||"}));
    EXPECT_EQ(form.Zeros.index, 0);
    // The first entry: nothing is chosen after it.
    form.ZeroMinus->trigger();
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"|-5|0", "||"}));
    EXPECT_EQ(form.Zeros.index, -1);
    EXPECT_FALSE(form.ZeroMinus->isEnabled());

    form.hide();
    Show("4,-1,0,-2,1,-2,-1,-5,0,0");
    Grid(false)->setCurrentCell(1, 1); // the pair's first row
    form.ZeroMinus->trigger();
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"-->|-1|0", "|-5|0", "||"}));
    form.ZeroDelete->trigger();
    EXPECT_EQ(form.Zeros.count, 0);
    EXPECT_EQ(form.Zeros.index, -1);
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"||"}));
    EXPECT_FALSE(form.ZeroDelete->isEnabled());
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
    EXPECT_EQ(form.RootsText, "0,0");
}

TEST_F(EditRootsFormTest, AWrongCellIsReportedAndTheTableReturnsToItsRoots) {
    struct SCase {
        int row, column;
        const char* typed;
        const char* message;
    };
    const SCase cases[] = {
        {1, 1, "abc", "abc: invalid number"},
        {2, 1, "  x1 ", "x1: invalid number"},
        {1, 1, "", "Empty cell"},
        {2, 1, "", "Empty cell"},
        {1, 2, "inf", "Infinite value not allowed"},
        {3, 2, "-inf", "Infinite value not allowed"},
        {3, 1, "1e999", "Infinite value not allowed"},
        {4, 2, "zz", "zz: invalid number"}, // the empty row
    };
    Show("0,3,-1,0,-2,3,-2,-3");
    const std::vector<std::string> before = Rows(true);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.row == 4) Type(true, 4, 1, "1");
        Type(true, c.row, c.column, c.typed);
        Boxes boxes;
        Enter(true);
        EXPECT_EQ(boxes.Said(), (Seen{{"", c.message}}));
        EXPECT_EQ(Rows(true), before);
        EXPECT_EQ(form.Poles.count, 3);
    }
}

// OK with a wrong cell shows the message and keeps the form open with what the user typed,
// so that the edit is neither lost nor the form closed as if it had been taken.
TEST_F(EditRootsFormTest, OkWithAWrongCellKeepsTheFormOpenWithTheEntries) {
    for (const bool poles : {false, true}) {
        SCOPED_TRACE(poles ? "poles" : "zeros");
        Show("1,-2,0,1,-1,0");
        Type(poles, 1, 1, "-3x");
        {
            Boxes boxes;
            QTest::mouseClick(form.OkBtn, Qt::LeftButton);
            EXPECT_EQ(boxes.Said(), (Seen{{"", "-3x: invalid number"}}));
        }
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Grid(poles)->item(0, 1)->text().toStdString(), "-3x");
        Type(poles, 1, 1, "-3");
        QTest::mouseClick(form.OkBtn, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.RootsText, poles ? "1,-2,0,1,-3,0" : "1,-3,0,1,-1,0");
    }
}

bool IsColour(QRgb pixel, int r, int g, int b) {
    return qRed(pixel) == r && qGreen(pixel) == g && qBlue(pixel) == b;
}

TEST_F(EditRootsFormTest, ThePlotShowsAPoleAsABlueCrossAndAZeroAsARedCircle) {
    // 310 by 130: the frame inset to 300 by 120, the axes at cx = 155 and cy = 65. With the
    // largest part 1 the scale is 1.2 / 155 per pixel, so -1 lies 155 / 1.2 = 129.17 pixels
    // left of the vertical axis: column trunc(25.83) = 25; +1 at trunc(284.17) = 284.
    form.PaintBox->setFixedSize(310, 130);
    Show("1,1,0,1,-1,0");
    form.DrawRoots();
    const QImage& image = form.PlotImage();
    ASSERT_EQ(image.size(), QSize(310, 130));
    const int cy = 65, pole = 25, zero = 284;
    for (const auto& [dx, dy] :
         std::vector<std::pair<int, int>>{{0, 0}, {-3, 3}, {3, -3}, {3, 3}, {-3, -3}})
        EXPECT_TRUE(IsColour(image.pixel(pole + dx, cy + dy), 0, 0, 255)) << dx << "," << dy;
    EXPECT_TRUE(IsColour(image.pixel(pole, cy - 7), 0xEE, 0xEE, 0xEE));
    EXPECT_TRUE(IsColour(image.pixel(pole + 4, cy), 0x80, 0x80, 0x80)); // the real axis
    EXPECT_TRUE(IsColour(image.pixel(155, 30), 0x80, 0x80, 0x80));      // the imaginary axis
    EXPECT_TRUE(IsColour(image.pixel(5, 30), 0x80, 0x80, 0x80));        // the frame
    EXPECT_TRUE(IsColour(image.pixel(2, 30), 0xEE, 0xEE, 0xEE));
    // The zero's circle: red on its outline above the centre, not in the middle.
    int red = 0;
    for (int y = cy - 6; y <= cy - 4; ++y)
        for (int x = zero - 1; x <= zero + 1; ++x)
            red += IsColour(image.pixel(x, y), 255, 0, 0);
    EXPECT_GT(red, 0);
    EXPECT_FALSE(IsColour(image.pixel(zero, cy - 2), 255, 0, 0));
    // What is drawn is what the plot shows.
    const QImage shown = form.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(IsColour(shown.pixel(pole, cy), 0, 0, 255));

    // No roots: only the frame and the axes.
    form.DeleteRoots(false);
    form.DeleteRoots(true);
    const QImage& empty = form.PlotImage();
    for (int x = 6; x < 150; ++x)
        EXPECT_TRUE(IsColour(empty.pixel(x, cy - 3), 0xEE, 0xEE, 0xEE)) << x;
}

TEST_F(EditRootsFormTest, ExecuteGivesTheTextBackOnlyAfterOk) {
    auto drive = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* f = qobject_cast<TEditRootsForm*>(QApplication::activeModalWidget());
            if (!f) return;
            f->PoleStringGrid->item(0, 1)->setText("-7");
            QTest::mouseClick(ok ? f->OkBtn : f->CancelBtn, Qt::LeftButton);
        });
    };
    AnsiString text = "0,0";
    drive(false);
    EXPECT_FALSE(TEditRootsForm::Execute(nullptr, "Z1.Roots", text));
    EXPECT_EQ(text, "0,0");
    drive(true);
    EXPECT_TRUE(TEditRootsForm::Execute(nullptr, "Z1.Roots", text));
    EXPECT_EQ(text, "0,1,-7,0");
}

} // namespace
} // namespace edit_roots_form_test
