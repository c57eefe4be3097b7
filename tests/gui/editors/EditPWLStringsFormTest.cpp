#include "gui/editors/EditPWLStringsForm.h"

#include "gui/common/Pixel.h"
#include "gui/common/Preferences.h"
#include "gui/editors/PwlDataText.h"
#include "support/gui/DialogLayout.h"
#include "support/gui/MessageBoxes.h"
#include "values/NameValue.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace edit_pwl_strings_form_test {
namespace {

const QColor kBlue(0, 0, 255), kGrey(128, 128, 128);
constexpr double kInf = std::numeric_limits<double>::infinity();

struct EditPWLStringsFormTest : ::testing::Test {
    TEditPWLStringsForm form;

    void SetUp() override {
        Preferences.AppBeep = false;
        form.resize(320, 420);
    }
    void TearDown() override {
        if (form.isVisible()) form.reject();
    }
    void Open(int kind, const std::string& text, const std::string& x = "",
              const std::string& y = "") {
        if (form.isVisible()) form.reject();
        form.Kind = kind;
        form.Text = text;
        form.XText = x;
        form.YText = y;
        form.open();
        QCoreApplication::processEvents();
    }
    std::string Memo() const { return form.EditStringsMemo->toPlainText().toStdString(); }
    std::string Cell(int c, int r) const {
        const QTableWidgetItem* item = form.TableStringGrid->item(r, c);
        return item ? item->text().toStdString() : "<none>";
    }
    // The plot's rectangle: the paint box inset by 5.
    QRect Plot() const {
        const QImage& image = form.PlotImage();
        return QRect(QPoint(5, 5), QPoint(image.width() - 5, image.height() - 5));
    }
    std::vector<int> RowsOf(int x, QColor c) const {
        std::vector<int> rows;
        for (int y = Plot().top(); y <= Plot().bottom(); ++y)
            if (form.PlotImage().pixelColor(x, y) == c) rows.push_back(y);
        return rows;
    }
    int Row(double v, double ymin, double ymax) const {
        return int(Plot().bottom() - (v - ymin) * (Plot().bottom() - Plot().top()) / (ymax - ymin) +
                   0.5);
    }
    static bool Near(const std::vector<int>& rows, int y) {
        for (int r : rows)
            if (std::abs(r - y) <= 1) return true;
        return false;
    }
    int Count(QColor c) const {
        int n = 0;
        const QImage& image = form.PlotImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == c;
        return n;
    }
};

TEST_F(EditPWLStringsFormTest, PairsOpenOnePerLineAndRefreshSortsThemByXUnderTheirHeading) {
    Open(4, "0,0,1,5,0.5,2");
    EXPECT_EQ(Memo(), "0,0\n1,5\n0.5,2");
    form.UpdateBtn->trigger();
    EXPECT_EQ(Memo(), "0,0\n0.5,2\n1,5");

    form.EditStringsMemo->setPlainText("t,v\n2,1\n1,3");
    form.UpdateBtn->trigger();
    EXPECT_EQ(Memo(), "t,v\n1,3\n2,1");
    form.OkBtn->click();
    EXPECT_EQ(form.Text, "t,v,1,3,2,1");
}

// The buttons hidden for the kind shown stayed on the tool bar, greyed: the table views for a
// list of pairs, Delete all for a grid.
TEST_F(EditPWLStringsFormTest, TheToolBarShowsOnlyTheButtonsOfTheKind) {
    const auto shown = [this](const char* name) {
        const auto* b = form.findChild<QToolButton*>(QString(name) + "Button");
        return b && b->isVisible();
    };
    for (int round = 0; round < 2; ++round) { // the kinds in turn, the same form shown again
        SCOPED_TRACE(round);
        Open(4, "0,0,1,5");
        EXPECT_TRUE(shown("ClearBtn"));
        EXPECT_TRUE(shown("UpdateBtn"));
        EXPECT_FALSE(shown("LTXBtn"));
        EXPECT_FALSE(shown("LTYBtn"));
        Open(8, "1,2,3,4", "0,1", "0,1");
        EXPECT_FALSE(shown("ClearBtn"));
        EXPECT_FALSE(shown("SepToolButton"));
        EXPECT_TRUE(shown("UpdateBtn"));
        EXPECT_TRUE(shown("LTXBtn"));
        EXPECT_TRUE(shown("LTYBtn"));
    }
}

TEST_F(EditPWLStringsFormTest, AnXThatIsNoNumberStopsTheSortAndKeepsTheText) {
    Open(4, "");
    form.EditStringsMemo->setPlainText("0,0\nq,1\n-1,2");
    kx9test::AnswerBoxes boxes;
    form.UpdateBtnClick();
    ASSERT_GE(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "PWL data");
    EXPECT_EQ(boxes.seen[0].text.rfind("Error: ", 0), 0u);
    EXPECT_EQ(Memo(), "0,0\nq,1\n-1,2");
}

TEST_F(EditPWLStringsFormTest, ATwoDimensionalTableFillsItsGridAndOkReturnsTheCellsOnly) {
    Open(8, "1,2,3,4", "1,2,3", "10,20");
    EXPECT_EQ(form.PWLPageControl->currentWidget(), form.LookupTabSheet);
    EXPECT_FALSE(form.ClearBtn->isVisible());
    EXPECT_TRUE(form.LTXBtn->isVisible());
    ASSERT_EQ(form.TableStringGrid->columnCount(), 4);
    ASSERT_EQ(form.TableStringGrid->rowCount(), 3);
    EXPECT_EQ(
        (std::vector<std::string>{Cell(1, 0), Cell(2, 0), Cell(3, 0), Cell(0, 1), Cell(0, 2)}),
        (std::vector<std::string>{"1", "2", "3", "10", "20"}));
    EXPECT_EQ((std::vector<std::string>{Cell(1, 1), Cell(2, 1), Cell(3, 1), Cell(1, 2), Cell(2, 2),
                                        Cell(3, 2)}),
              (std::vector<std::string>{"1", "2", "3", "4", "0", "0"}));

    // The X view: a curve per row, the chosen row's in blue.
    form.TableStringGrid->setCurrentCell(2, 1);
    EXPECT_EQ(form.ChosenRow(), 1);
    EXPECT_GT(Count(kBlue), 0);
    EXPECT_GT(Count(kGrey), 0);

    form.OkBtn->click();
    EXPECT_EQ(form.Text, "1,2,3,4,0,0");
}

// "1,2,0" holds the point (1, 2) and a lone 0: re-pairing it as (0, 1) and (2, ...) would
// change the data without a word.
TEST_F(EditPWLStringsFormTest, SortOfAnOddCountOfValuesIsReportedAndKeepsThePairs) {
    for (const char* text : {"1,2,0", "t,v,3,1,2"}) {
        Open(4, text);
        const std::string memo = Memo();
        kx9test::AnswerBoxes boxes;
        form.UpdateBtnClick();
        ASSERT_GE(boxes.seen.size(), 1u) << text;
        EXPECT_EQ(boxes.seen[0].title, "PWL data");
        EXPECT_EQ(boxes.seen[0].text, "Error: Odd number of values: the last one has no pair");
        EXPECT_EQ(Memo(), memo) << text;
    }
}

// The values come back as parse_params reads them, however often the text is opened and
// taken with OK: a cell "(" must not take the next cells in, nor an "=" or an empty cell
// split or lose one.
TEST_F(EditPWLStringsFormTest, OkWithoutAnEditGivesBackTheSameItems) {
    const struct {
        int kind;
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {8, "1,\"(\",3,4", {"1", "(", "3", "4"}},
        {8, "\"\",\"a=b\",\"x y\",(", {"", "a=b", "x y", "("}},
        {4, "\"a b\",1,\"(\",2", {"a b", "1", "(", "2"}},
        {7, "0,1,\"2,5\",3", {"0", "1", "2,5", "3"}},
    };
    // The plot reports the values that are no numbers.
    kx9test::AnswerBoxes boxes;
    for (const auto& c : cases) {
        std::string text = c.text;
        for (int round = 0; round < 3; ++round) {
            Open(c.kind, text, "1,2", "10,20");
            form.OkBtn->click();
            std::vector<std::string> items;
            parse_params(form.Text, items);
            EXPECT_EQ(items, c.items) << c.text << " round " << round << ": " << form.Text;
            text = form.Text;
        }
    }
}

TEST(PwlDataText, AValueWithAQuoteThatReadsBackOnlyInQuotesIsRefused) {
    AnsiString text = "kept", message;
    EXPECT_FALSE(JoinPwlDataValues({"1", "\"x", "2"}, text, message));
    EXPECT_EQ(message, "The value \"x cannot be stored");
    EXPECT_EQ(text, "kept");
    // A quote inside a value that reads back bare is no obstacle; an open bracket last neither.
    EXPECT_TRUE(JoinPwlDataValues({"a\"b", "f(x"}, text, message));
    EXPECT_EQ(text, "a\"b,f(x");
}

TEST_F(EditPWLStringsFormTest, OnePointOfATableIsALineAcrossThePlot) {
    Open(7, "2,3");
    // x from 1 to 3 without margins, y from -0.3 to 3.3.
    const int at3 = Row(3.0, -0.3, 3.3);
    EXPECT_TRUE(Near(RowsOf(Plot().left() + 2, kBlue), at3));
    EXPECT_TRUE(Near(RowsOf(Plot().right() - 2, kBlue), at3));
}

TEST_F(EditPWLStringsFormTest, ALogicListIsDrawnAsLevelsZeroAndOne) {
    Open(5, "0,0,1,3,2,0");
    // x from 0 to 2; the level 1 between x = 1 and 2, the level 0 before.
    const int one = Row(1.0, -0.2, 1.2), zero = Row(0.0, -0.2, 1.2);
    const int w = Plot().right() - Plot().left();
    EXPECT_TRUE(Near(RowsOf(Plot().left() + w / 4, kBlue), zero));
    EXPECT_FALSE(Near(RowsOf(Plot().left() + w / 4, kBlue), one));
    EXPECT_TRUE(Near(RowsOf(Plot().left() + 3 * w / 4, kBlue), one));
}

// Data whose range is infinite (or 1e308 wide) made the plot convert NaN and infinite pixels
// to ints, undefined (the sanitizers report it): the curve is drawn, from bounded pixels.
TEST_F(EditPWLStringsFormTest, DataOfAnInfiniteOrHugeRangeIsDrawnFromBoundedPixels) {
    const struct {
        int kind;
        const char* text;
    } cases[] = {
        {4, "0,0,1e308,1"},       // one x of 1e308
        {7, "-1e308,0,1e308,1"},  // an infinite width
        {4, "0,-1e308,1,1e308"},  // an infinite height
        {7, "0,-1e308,1,1e308"},  // both, with the lines extended to the edges
        {5, "-1e308,0,1e308,1"},  // a logic list
        {4, "0,1e-320,1e-310,0"}, // a width that is subnormal
    };
    for (const auto& c : cases) {
        Open(c.kind, c.text);
        EXPECT_GT(Count(kBlue), 0) << c.text;
    }
    // Its mapping of the infinite width: every x at the left edge, no undefined pixel.
    EXPECT_EQ(kx9::PlotPixel(1e308, -kInf, kInf, Plot().left(), Plot().right()), Plot().left());
}

TEST_F(EditPWLStringsFormTest, AnUnreadableValueIsReportedOnceForItsDataAndOnlyTheFrameIsDrawn) {
    kx9test::AnswerBoxes boxes;
    Open(4, "0,0,1,2q");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "PWL data");
    EXPECT_EQ(boxes.seen[0].text.rfind("Error: ", 0), 0u);
    EXPECT_EQ(Count(kBlue), 0);

    // Painting, a new size and a refresh of the same data say nothing more.
    for (int i = 0; i < 3; ++i) {
        form.PaintBox->repaint();
        form.resize(form.width() + 10, form.height() + 10);
        QCoreApplication::processEvents();
    }
    form.UpdateBtn->trigger();
    form.DataPointsCheckBox->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(Count(kBlue), 0);

    // Other data with a fault are reported again; readable data draw their curve.
    form.EditStringsMemo->setPlainText("0,0\n1,3q");
    form.UpdateBtn->trigger();
    EXPECT_EQ(boxes.seen.size(), 2u);
    form.EditStringsMemo->setPlainText("0,0\n1,3");
    form.UpdateBtn->trigger();
    EXPECT_EQ(boxes.seen.size(), 2u);
    EXPECT_GT(Count(kBlue), 0);
}

TEST(EditPWLStringsFormLayout, NothingOverlapsOrClipsAtTheDefaultFontAndALargerOne) {
    Preferences.AppBeep = false;
    const auto make = [](int kind) {
        return [kind] {
            auto form = std::make_unique<TEditPWLStringsForm>();
            form->Kind = kind;
            form->Text = "0,0,1,1";
            form->XText = "0,1";
            form->YText = "0,1";
            return std::unique_ptr<QDialog>(std::move(form));
        };
    };
    const kx9test::SDialogCase cases[] = {
        {"list", make(4), {310, 360}},
        {"grid", make(8), {310, 360}},
        {"settings",
         make(4),
         {310, 360},
         [](QDialog* d) {
             auto* form = static_cast<TEditPWLStringsForm*>(d);
             form->Settings1Click();
         }},
    };
    kx9test::ExpectLaidOutAtBothFonts(cases);
}

} // namespace
} // namespace edit_pwl_strings_form_test
