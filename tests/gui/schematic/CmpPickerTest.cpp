/*
 * Checks the component picker bar: which tabs and entries it offers, how it sizes, paints and
 * scrolls its cells, and which requests a click sends out. The main fixture builds a picker of a
 * set size on a document with an empty library list and fills its hooks with lambdas that append a
 * text to one shared vector, so a test compares the order of the requests as well as their
 * content. Hooks and size are set before the list is built, since the cells are laid out from the
 * row's height. The library tests write component files to a temporary folder and read them once
 * through the loader alone and once through a picker with its own hooks.
 */
#include "gui/schematic/CmpPicker.h"

#include "document/Doc.h"
#include "document/ElemSet.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/LibCmps.h"
#include "support/TempFolder.h"
#include "support/gui/StatusCirWin.h"
#include "values/XMLNode.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cmp_picker_test {
namespace {

// Reduces entry pointers to their codes, keeping the order, so that a failed comparison prints
// readable names instead of addresses.
std::vector<std::string> Codes(const std::vector<const SElemType*>& entries) {
    std::vector<std::string> codes;
    for (const SElemType* t : entries)
        codes.push_back(t->code);
    return codes;
}

// Besides collecting the captions, this compares the picker's own caption with the text on the tab
// widget at the same index. The check is an EXPECT, so a mismatch is recorded and the whole list
// still comes back.
std::vector<std::string> Captions(const TCmpPicker& picker) {
    std::vector<std::string> captions;
    for (int i = 0; i < picker.TabCount(); ++i) {
        captions.push_back(picker.TabCaption(i));
        EXPECT_EQ(picker.SelectCmpTabSet->tabText(i).toStdString(), captions.back());
    }
    return captions;
}

// Searches the row of the tab now shown, not the registry. A type that belongs to another tab
// therefore gives -1, which callers must test before using the result as an index.
int ItemIndexOf(const TCmpPicker& picker, const std::string& code) {
    for (std::size_t i = 0; i < picker.Items().size(); ++i)
        if (picker.Items()[i].type->code == code) return int(i);
    return -1;
}


// A bar of a fixed size, shown offscreen, with hooks that record what the sheet was asked.
class CmpPickerTest : public ::testing::Test {
protected:
    // The document and the window are declared ahead of the picker. Members are destroyed in
    // reverse order, so both outlive the picker that was given the document's address.
    CGuiDoc doc;
    kx9test::StatusCirWin win;
    std::unique_ptr<TCmpPicker> picker;
    std::vector<std::string> calls;
    AnsiString carried;
    bool running = false, scrollMode = false;

    void SetUp() override {
        doc.m_cirWin = &win;
        // With no library folders the tabs come from the registry alone, which lets the tests
        // compare the complete list of captions and treat the tabs after the first as letters.
        doc.m_doc->libraries.clear();
        picker = std::make_unique<TCmpPicker>();
        picker->SetDoc(&doc);
        SCmpPickerHooks& h = picker->hooks;
        // The state hooks read the fixture's members at the moment they are called. A test can
        // flip running, scrollMode or carried after SetUp and the next query sees the new value.
        h.running = [this] { return running; };
        h.scroll_mode = [this] { return scrollMode; };
        h.carried_code = [this] { return carried; };
        h.begin_choice = [this] { calls.push_back("begin"); };
        h.place_fixed = [this](const SElemType* t) {
            calls.push_back(std::string("fixed ") + t->code);
        };
        h.carry = [this](const SElemType* t) { calls.push_back(std::string("carry ") + t->code); };
        h.draw_cursor = [this] { calls.push_back("cursor"); };
        h.refill_components = [this] { calls.push_back("refill"); };
        h.error_box = [this](const AnsiString& c, const AnsiString& t) {
            calls.push_back("error " + c + ": " + t);
        };
        // Showing the bar and processing the pending events gives the row its real height.
        // InitSelectCmpList comes after that, because the scale of the cells is a fraction of this
        // height.
        picker->resize(800, 90);
        picker->show();
        QCoreApplication::processEvents();
        picker->InitSelectCmpList();
    }
    // win is declared after doc and so is destroyed first. Clearing the pointer keeps the document
    // from holding the address of a dead window while it is being destroyed itself.
    void TearDown() override { doc.m_cirWin = nullptr; }

    int W() const { return picker->SelectCmpPaintBox->width(); }
    int H() const { return picker->SelectCmpPaintBox->height(); }
    // The x of an item's cell centre on the screen.
    int CellX(int i) const {
        // Item positions count from the tab's first cell, whatever is scrolled away; the screen
        // starts with the first visible item, one margin in. For an item from 40 to 80 that is
        // itself the first visible one, the centre 60 less 40 gives 20 plus the margin.
        const auto& items = picker->Items();
        const auto& it = items[std::size_t(i)];
        return (it.left + it.right) / 2 - items[std::size_t(picker->FirstVisible())].left +
               TCmpPicker::kMargin;
    }
    // Sends a press and a release at half the row's height. The x is a position in the row widget,
    // so for a cell it has to come from CellX and not from the item's own left and right.
    void Click(int x, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(picker->SelectCmpPaintBox, button, Qt::NoModifier, QPoint(x, H() / 2));
    }
    // A mouse move as the window system delivers it to the row.
    void Move(int x, int y) {
        QWidget* box = picker->SelectCmpPaintBox;
        // The event is built by hand with no button held and is delivered synchronously, so the
        // hint can be checked right after the call without running the event loop or moving the
        // real pointer.
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(box->mapToGlobal(QPoint(x, y))),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &e);
    }
    // Switches through the tab widget, as a user would, so the row follows from the widget's
    // change of index. A caption that does not exist leaves the tab as it was and fails the
    // assertion, but that ends just this helper: the calling test runs on.
    void SelectTab(const std::string& caption) {
        for (int i = 0; i < picker->TabCount(); ++i)
            if (picker->TabCaption(i) == caption) picker->SelectCmpTabSet->setCurrentIndex(i);
        ASSERT_EQ(picker->TabCaption(picker->CurrentTab()), caption);
    }
};

// Letters that begin no visible type, such as B or E, must be absent from the captions, and every
// tab must open with the four fixed entries before its own types.
TEST_F(CmpPickerTest, TabsAreAllThenEachLetterOfTheRegistryWithTheFixedEntriesFirst) {
    EXPECT_EQ(Captions(*picker),
              (std::vector<std::string>{" All ", " A ", " C ", " D ", " F ", " I ", " L ", " O ",
                                        " R ", " S ", " T ", " V ", " W ", " X ", " Y ", " Z "}));
    EXPECT_EQ(picker->CurrentTab(), 0);
    const std::vector<std::string> fixed{"Dot", "Ground", "Label", "File"};
    // A missing caption yields an empty list, so the comparison that follows fails with a readable
    // difference.
    auto tab = [&](const std::string& caption) {
        for (int i = 0; i < picker->TabCount(); ++i)
            if (picker->TabCaption(i) == caption) return Codes(picker->TabEntries(i));
        return std::vector<std::string>{};
    };
    std::vector<std::string> r = fixed;
    r.insert(r.end(), {"R_R", "R_Pot", "R_VCR", "R_CCR"});
    EXPECT_EQ(tab(" R "), r); // the hidden _R_R45 is in no tab
    // X_Delay stands apart from the other X types in the palette: registry order holds.
    std::vector<std::string> x = fixed;
    x.insert(x.end(), {"X_Delay", "X_Line", "X_SH", "X_DC", "X_B2", "X_B3", "X_B4", "X_B6", "X_B8",
                       "X_CUSTOM", "X_KX9", "X_C", "X_DLL"});
    EXPECT_EQ(tab(" X "), x);

    // " All ": the fixed entries, then every letter's types grouped from A to Z.
    const std::vector<std::string> all = tab(" All ");
    // The sum is 111. Four of these are the fixed entries, so the letter tabs together have to
    // supply 107 types.
    ASSERT_EQ(all.size(), 4u + 114u - 7u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 7),
              (std::vector<std::string>{"Dot", "Ground", "Label", "File", "A_A", "C_C", "C_VCC"}));
    EXPECT_EQ(all.back(), "Z_Z");
    std::vector<std::string> grouped(fixed);
    // Rebuilds the expected " All " list from the other tabs. It starts at tab 1 to leave out "
    // All " itself and skips the first four entries of each tab, because the fixed ones may appear
    // once only. A " Library " tab would break this count.
    for (int i = 1; i < picker->TabCount(); ++i) {
        const auto entries = Codes(picker->TabEntries(i));
        grouped.insert(grouped.end(), entries.begin() + 4, entries.end());
    }
    EXPECT_EQ(all, grouped);
    for (const std::string& code : all)
        EXPECT_NE(code[0], '_') << code;
    // Compares addresses: the tab must hold the static entry itself, which is what other code can
    // recognise it by, and not an equal copy.
    EXPECT_EQ(picker->TabEntries(0)[3], &TCmpPicker::kFileEntry);
}

// Pins down the values of the static entries. The codes and hints are compared as text, and the
// body is the one property in which "File" differs in kind from the other three.
TEST_F(CmpPickerTest, FixedEntriesHaveTheirCodesIdsHintsAndBodies) {
    struct SRow {
        const SElemType* entry;
        const char* code;
        int id;
        const char* hint;
        bool body;
    };
    const SRow rows[] = {{&TCmpPicker::kDotEntry, "Dot", 2, "Connection", false},
                         {&TCmpPicker::kGroundEntry, "Ground", 1, "Ground", false},
                         {&TCmpPicker::kLabelEntry, "Label", 5, "Label", false},
                         {&TCmpPicker::kFileEntry, "File", 3, "Load component", true}};
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_STREQ(row.entry->code, row.code);
        EXPECT_EQ(row.entry->type_id, row.id);
        EXPECT_STREQ(row.entry->display_name, row.hint);
        EXPECT_EQ(row.entry->pins, 1);
        EXPECT_NE(row.entry->picture, nullptr);
        // An ASSERT, since the check after the loop dereferences the body of "File". If that body
        // were missing, the test would end here and not crash there.
        ASSERT_EQ(row.entry->body != nullptr, row.body);
    }
    EXPECT_EQ(*TCmpPicker::kFileEntry.body, (TRect{1, 0, 1, 0}));
}

// Uses a small registry passed to the constructor and no document. R_R is expected ahead of R_Pot
// although it is added later and its code sorts after it, the same order as in the full registry;
// the hidden type brings neither a tab nor an entry.
TEST(CmpPickerOwnRegistry, OnlyLettersThatBeginATypeGetATab) {
    CElemSet own;
    for (const char* code : {"S_S", "R_Pot", "_R_R45", "R_R"})
        ASSERT_TRUE(own.AddType(ElemSet.GetElemType(std::string_view(code))));
    TCmpPicker picker(nullptr, &own);
    picker.resize(300, 80);
    picker.InitSelectCmpList();
    EXPECT_EQ(Captions(picker), (std::vector<std::string>{" All ", " R ", " S "}));
    EXPECT_EQ(Codes(picker.TabEntries(0)),
              (std::vector<std::string>{"Dot", "Ground", "Label", "File", "R_R", "R_Pot", "S_S"}));
    EXPECT_EQ(Codes(picker.TabEntries(1)),
              (std::vector<std::string>{"Dot", "Ground", "Label", "File", "R_R", "R_Pot"}));
    // Clearing has to empty three things together: the picker's tab list, the tab widget and the
    // laid out items. A leftover in one of them would leave indices that the others no longer
    // know.
    picker.ClearSelectCmpList();
    EXPECT_EQ(picker.TabCount(), 0);
    EXPECT_EQ(picker.SelectCmpTabSet->count(), 0);
    EXPECT_TRUE(picker.Items().empty());
}

// Checks the geometry at two row heights. The row has eight cells, the four fixed entries and the
// four visible R types, so index 4 is R_R and index 6 is R_VCR.
TEST_F(CmpPickerTest, CellsAreScaledToTheRowHeight) {
    SelectTab(" R ");
    auto check = [&](int h) {
        SCOPED_TRACE(h);
        const auto& items = picker->Items();
        ASSERT_EQ(items.size(), 8u);
        // Without a body: w = -1, h = 0. Resistor and File: a body of one point. R_VCR: one
        // unit high.
        struct SExpect {
            int scale, width, cx, cy;
        };
        // The scale is rounded down before it is multiplied by the cell's width in units. For a
        // row of 80 a dot has scale 26 and width 52, the resistor width 78, and R_VCR, being one
        // unit higher, scale 20 and width 60. Computing 2 * 80 / 3 would give 53 and not match.
        const SExpect expect[] = {{h / 3, 2 * (h / 3), 1, 0}, {h / 3, 2 * (h / 3), 1, 0},
                                  {h / 3, 2 * (h / 3), 1, 0}, {h / 3, 3 * (h / 3), 2, 0},
                                  {h / 3, 3 * (h / 3), 2, 0}, {h / 3, 3 * (h / 3), 2, 0},
                                  {h / 4, 3 * (h / 4), 2, 1}, {h / 4, 3 * (h / 4), 2, 1}};
        // x carries the right edge of the previous cell, so the loop also proves that the cells
        // begin at 0 and touch without gaps.
        int x = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(items[i].type->code);
            EXPECT_EQ(items[i].scale, expect[i].scale);
            EXPECT_EQ(items[i].left, x);
            EXPECT_EQ(items[i].right - items[i].left, expect[i].width);
            EXPECT_EQ(items[i].centerX, expect[i].cx);
            EXPECT_EQ(items[i].centerY, expect[i].cy);
            x = items[i].right;
        }
        EXPECT_EQ(items[4].hint, "Resistor");
        EXPECT_EQ(items[6].hint, "Voltage controlled\nresistor");
    };
    check(H());
    picker->resize(800, 150);
    QCoreApplication::processEvents();
    // The row must now be higher than the whole bar was before. Otherwise the second check could
    // pass on cells still laid out for the old height.
    ASSERT_GT(H(), 90);
    check(H());
}

TEST_F(CmpPickerTest, PaintingHighlightsTheCarriedTypeAndDrawsSymbolsSeparatorAndArrows) {
    SelectTab(" R ");
    carried = "R_Pot";
    // The row is rendered into an image, so colours can be read pixel by pixel without depending
    // on what a screen shows.
    const QImage image = picker->RenderRow();
    const auto& items = picker->Items();
    auto at = [&](int x, int y) { return kx9::FromQColor(image.pixelColor(x, y)); };
    // Adds the margin but subtracts no scroll offset, so it holds just while the first item is
    // visible, as it is in this short tab.
    auto cellLeft = [&](int i) { return items[std::size_t(i)].left + TCmpPicker::kMargin; };
    // Corners of the cells, away from the symbols.
    EXPECT_EQ(at(cellLeft(5) + 1, 1), TCmpPicker::kHighlightColor);
    EXPECT_EQ(at(cellLeft(4) + 1, 1), 0xFFFFFFu);
    EXPECT_EQ(at(cellLeft(6) + 1, 1), 0xFFFFFFu);
    // The resistor's leads run along its cell's middle in black.
    const int mid = H() / 2, lead = cellLeft(4) + items[4].scale / 2 + 1;
    bool black = false;
    for (int y = mid - 1; y <= mid + 1; ++y)
        black = black || at(lead, y) == 0x000000u;
    EXPECT_TRUE(black);
    // The separator after "File".
    EXPECT_EQ(at(items[3].right + TCmpPicker::kMargin, 1), TCmpPicker::kSeparatorColor);
    EXPECT_EQ(at(items[3].right + TCmpPicker::kMargin, H() - 2), TCmpPicker::kSeparatorColor);
    // Both buttons in the button face; nothing to scroll in this short tab, so both arrows
    // are silver.
    const TColor face = kx9::ResolveColor(kx9::kBtnFaceColor);
    EXPECT_EQ(at(1, 1), face);
    EXPECT_EQ(at(W() - 2, 1), face);
    EXPECT_FALSE(picker->CanScrollLeft());
    EXPECT_FALSE(picker->CanScrollRight());
    EXPECT_EQ(at(8, H() / 2), 0xC0C0C0u);
    EXPECT_EQ(at(W() - 8, H() / 2), 0xC0C0C0u);

    SelectTab(" All ");
    // The helper "at" stays bound to the first image, so the pixels of this tab are read from the
    // new image directly. At the row's start the right arrow turns black and the left one stays
    // silver.
    const QImage all = picker->RenderRow();
    EXPECT_TRUE(picker->CanScrollRight());
    EXPECT_EQ(kx9::FromQColor(all.pixelColor(W() - 8, H() / 2)), 0x000000u);
    EXPECT_EQ(kx9::FromQColor(all.pixelColor(8, H() / 2)), 0xC0C0C0u);
}

// The index of the hinted item and the tool tip text have to change together, and leaving the
// cells must clear both so that no old hint lingers over an empty place.
TEST_F(CmpPickerTest, HintFollowsTheMouseOverTheCells) {
    SelectTab(" R ");
    QWidget* box = picker->SelectCmpPaintBox;
    Move(CellX(4), H() / 2);
    EXPECT_EQ(picker->HintItem(), 4);
    EXPECT_EQ(box->toolTip().toStdString(), "Resistor");
    Move(CellX(0), H() / 2);
    EXPECT_EQ(picker->HintItem(), 0);
    EXPECT_EQ(box->toolTip().toStdString(), "Connection");
    Move(5, H() / 2); // the left margin
    EXPECT_EQ(picker->HintItem(), -1);
    EXPECT_TRUE(box->toolTip().isEmpty());
    Move(CellX(3), H() / 2);
    EXPECT_EQ(box->toolTip().toStdString(), "Load component");
    // Past the last cell.
    const int past = picker->Items().back().right + TCmpPicker::kMargin + 5;
    // Makes sure that the point lies between the last cell and the right margin. Further right,
    // the missing hint would come from the margin and prove nothing about the empty space.
    ASSERT_LT(past, W() - TCmpPicker::kMargin);
    Move(past, H() / 2);
    EXPECT_EQ(picker->HintItem(), -1);
}

// Each accepted click reports "begin" before the request itself, also when several entries are
// chosen one after another. Registry types arrive as "carry" and the entries clicked here from the
// fixed group as "fixed".
TEST_F(CmpPickerTest, AClickChoosesTheEntryUnderTheMouse) {
    SelectTab(" R ");
    Click(CellX(5));
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "carry R_Pot"}));
    calls.clear();
    Click(CellX(1));
    Click(CellX(2));
    Click(CellX(0));
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "fixed Ground", "begin", "fixed Label",
                                               "begin", "fixed Dot"}));
    calls.clear();
    // The right button, the scroll mode and a place past the last cell do nothing.
    Click(CellX(5), Qt::RightButton);
    scrollMode = true;
    Click(CellX(5));
    // Scroll mode is switched off again so that the next click is ignored for its position alone.
    scrollMode = false;
    Click(picker->Items().back().right + TCmpPicker::kMargin + 5);
    EXPECT_TRUE(calls.empty());
    // During a run: the warning and nothing else.
    running = true;
    Click(CellX(5));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(win.status, " Operation is not allowed while simulation is running");
    EXPECT_TRUE(win.warn);
}

// Follows a held arrow button in two ways: first by calling the timer's handler directly, which
// needs no waiting, then with the real timer.
TEST_F(CmpPickerTest, TheArrowsScrollAtOnceAfterHalfASecondAndThenEveryTenth) {
    const int n = int(picker->Items().size());
    QWidget* box = picker->SelectCmpPaintBox;
    const QPoint right(W() - 5, H() / 2);
    // A press without a release keeps the arrow held. The first step happens at the press itself,
    // and the timer starts with the longer delay.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(picker->FirstVisible(), 1);
    EXPECT_TRUE(picker->SelectCmpTimer->isActive());
    EXPECT_EQ(picker->SelectCmpTimer->interval(), TCmpPicker::kRepeatDelay);
    // The first tick scrolls and also shortens the interval from the delay to the repeat rate.
    picker->SelectCmpTimerTimer();
    EXPECT_EQ(picker->FirstVisible(), 2);
    EXPECT_EQ(picker->SelectCmpTimer->interval(), TCmpPicker::kRepeatInterval);
    int ticks = 0;
    // The limit of 1000 ticks turns a row that never reaches its end into a failed check instead
    // of an endless loop.
    while (picker->CanScrollRight() && ticks < 1000) {
        picker->SelectCmpTimerTimer();
        ++ticks;
    }
    const int last = picker->FirstVisible();
    picker->SelectCmpTimerTimer(); // nothing more to scroll
    EXPECT_EQ(picker->FirstVisible(), last);
    // The last item now ends within the row, or is the one cell that reaches past it.
    const auto& items = picker->Items();
    // Finds the first cell whose right edge passes the right margin, or keeps -1 if they all fit.
    // An index below n - 1 would mean that scrolling had stopped with further cells still hidden.
    int reach = -1;
    for (int i = last; i < n && reach < 0; ++i)
        if (items[std::size_t(i)].right - items[std::size_t(last)].left + TCmpPicker::kMargin >
            W() - TCmpPicker::kMargin)
            reach = i;
    EXPECT_TRUE(reach < 0 || reach == n - 1);
    // One item back is one that scrolling had hidden.
    EXPECT_GT(last, 10);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_FALSE(picker->SelectCmpTimer->isActive());

    const QPoint left(5, H() / 2);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, left);
    EXPECT_EQ(picker->FirstVisible(), last - 1);
    EXPECT_FALSE(picker->SelectCmpTimer->isActive());

    // The timer's own ticks: one step at the press, the next after the delay, then one at
    // every interval, until the release stops them.
    picker->CreateSelectCmpList();
    ASSERT_EQ(picker->FirstVisible(), 0);
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(picker->FirstVisible(), 1);
    EXPECT_EQ(picker->SelectCmpTimer->interval(), TCmpPicker::kRepeatDelay);
    // Three steps need the press, the tick after the delay and at least one tick at the repeat
    // rate. The condition is "at least 3" because a slow machine may deliver more ticks between
    // two checks; the minute is an upper limit, not a fixed wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->FirstVisible() >= 3; }, 60000));
    EXPECT_TRUE(picker->SelectCmpTimer->isActive());
    EXPECT_EQ(picker->SelectCmpTimer->interval(), TCmpPicker::kRepeatInterval);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_FALSE(picker->SelectCmpTimer->isActive());
}

// A splitter whose handle the test can move as a drag would.
struct SplitterForPickerTest : QSplitter {
    using QSplitter::moveSplitter;
    using QSplitter::QSplitter;
};

// Tests the limits first as plain arithmetic, on both edges and one step inside them, and then
// through a real splitter, where the picker has to hold its height against the drag.
TEST(CmpPickerBar, TheBarHeightIsKeptBetween50And200) {
    EXPECT_EQ(TCmpPicker::ClampBarHeight(30), 50);
    EXPECT_EQ(TCmpPicker::ClampBarHeight(50), 50);
    EXPECT_EQ(TCmpPicker::ClampBarHeight(51), 51);
    EXPECT_EQ(TCmpPicker::ClampBarHeight(199), 199);
    EXPECT_EQ(TCmpPicker::ClampBarHeight(200), 200);
    EXPECT_EQ(TCmpPicker::ClampBarHeight(260), 200);

    SplitterForPickerTest splitter(Qt::Vertical);
    // Both widgets have the splitter as their parent, which deletes them, so the test must not do
    // so.
    auto* picker = new TCmpPicker(&splitter);
    auto* sheet = new QWidget(&splitter);
    sheet->setMinimumHeight(0);
    splitter.addWidget(picker);
    splitter.addWidget(sheet);
    picker->FollowSplitter(&splitter);
    splitter.resize(500, 600);
    splitter.setSizes({100, 500});
    splitter.show();
    QCoreApplication::processEvents();
    picker->InitSelectCmpList();
    // Handle 1 lies between the two widgets, and its position counts from the top, so y is the
    // height asked for. The result is read after the events have run, when any correction has
    // taken effect: 30 gives 50 and 320 gives 200.
    auto dragTo = [&](int y) {
        splitter.moveSplitter(y, 1);
        QCoreApplication::processEvents();
        return picker->height();
    };
    EXPECT_EQ(dragTo(30), 50);
    EXPECT_EQ(dragTo(120), 120);
    const int row = picker->SelectCmpPaintBox->height();
    EXPECT_EQ(picker->Items()[4].scale, row / 3); // rebuilt for the new height
    EXPECT_EQ(dragTo(320), 200);
    EXPECT_EQ(picker->Items()[4].scale, picker->SelectCmpPaintBox->height() / 3);
    // What the limit takes from the bar must go to the sheet: the two heights still add up to the
    // splitter's 600 less its handle.
    EXPECT_EQ(splitter.sizes()[0] + splitter.sizes()[1], 600 - splitter.handleWidth());
}

TEST_F(CmpPickerTest, ANewTypeIsShownInItsLettersTabAndScrolledIntoView) {
    // True if the cell lies wholly between the two margins at the present scroll position. A code
    // that is not in the current tab counts as not visible.
    auto visible = [&](const std::string& code) {
        const int k = ItemIndexOf(*picker, code);
        if (k < 0) return false;
        const auto& items = picker->Items();
        const int x0 = items[std::size_t(picker->FirstVisible())].left;
        return items[std::size_t(k)].left - x0 >= 0 &&
               items[std::size_t(k)].right - x0 + TCmpPicker::kMargin <= W() - TCmpPicker::kMargin;
    };
    picker->SelectCmpNew(ElemSet.GetElemType(std::string_view("R_Pot")));
    EXPECT_EQ(picker->TabCaption(picker->CurrentTab()), " R ");
    EXPECT_TRUE(visible("R_Pot"));
    picker->SelectCmpNew(ElemSet.GetElemType(std::string_view("Y_BUS")));
    EXPECT_EQ(picker->TabCaption(picker->CurrentTab()), " Y ");
    EXPECT_GT(picker->FirstVisible(), 0);
    EXPECT_TRUE(visible("Y_BUS"));
    // Back to an early one of the same tab: the row scrolls back, the tab is not rebuilt.
    picker->SelectCmpNew(ElemSet.GetElemType(std::string_view("Y_2_AND")));
    EXPECT_TRUE(visible("Y_2_AND"));
    const int k = ItemIndexOf(*picker, "Y_2_AND");
    // Unless the row is at its very start, the shown item must not stand flush at the left edge;
    // some of what precedes it stays in view.
    EXPECT_TRUE(picker->FirstVisible() == 0 ||
                picker->Items()[std::size_t(k)].left -
                        picker->Items()[std::size_t(picker->FirstVisible())].left >=
                    TCmpPicker::kMargin);
    // A hidden variant has no letter tab: " All " is shown from its start.
    picker->SelectCmpNew(ElemSet.GetElemType(std::string_view("_R_R45")));
    EXPECT_EQ(picker->CurrentTab(), 0);
    EXPECT_EQ(picker->FirstVisible(), 0);
    // Null only repaints.
    SelectTab(" D ");
    picker->SelectCmpNew(nullptr);
    EXPECT_EQ(picker->TabCaption(picker->CurrentTab()), " D ");
}

// A library folder with a good component, a broken one and a file of another kind.
class CmpPickerLibraryTest : public kx9test::TempFolderTest {
protected:
    // The picture with id 7 refers to the component with the same id further down. Its type, R_R,
    // is the symbol that the tests expect the library entry to show.
    static constexpr const char* kDivider =
        "<?xml version=\"1.0\"?>\r\n<KX9_library_component>\r\n<Version major=\"3\" />\r\n"
        "<Cmp p=\"2,3\"><Pcts><Pct type=\"wire\" p=\"0,0\" p1=\"2,0\" />"
        "<Pct type=\"cmp\" id=\"7\" p=\"2,0\" /></Pcts>"
        "<Cmps><Cmp type=\"R_R\" id=\"7\" name=\"R1\" model=\"R\" r=\"1k\" /></Cmps></Cmp>\r\n"
        "</KX9_library_component>\r\n";
};

// A broken file makes the load report false but does not stop it: the good file is still listed,
// and each bad one adds a line to the errors.
TEST_F(CmpPickerLibraryTest, ReadsTheGoodFilesAndNamesTheBrokenOnes) {
    WriteBytes(Path("divider.kxc"), kDivider);
    WriteBytes(Path("broken.kxc"), "<KX9_library_component><Cmp><Pcts>");
    // Well formed, but without a "Cmp" element, which gives a message of its own. The capital
    // extension shows that its case does not matter.
    WriteBytes(Path("nocmp.KXC"), "<KX9_library_component><Version /></KX9_library_component>");
    // The same valid content under another extension must give neither an item nor an error.
    WriteBytes(Path("notes.txt"), kDivider);
    CLibCmps lib(ElemSet);
    // The folders are separated by line breaks. The empty line and the folder that does not exist
    // add nothing to the errors compared below.
    EXPECT_FALSE(lib.LoadFolders(dir_.string() + "\n\n/no/such/folder\n", ""));
    ASSERT_EQ(lib.Items().size(), 1u);
    const SLibCmp& item = *lib.Items()[0];
    EXPECT_EQ(item.file, Path("divider.kxc"));
    EXPECT_EQ(item.name, "divider");
    EXPECT_EQ(item.symbol, ElemSet.GetElemType(std::string_view("R_R")));
    EXPECT_EQ(item.record.picture, item.symbol->picture);
    EXPECT_STREQ(item.record.display_name, "divider");
    // The record's code must not be found in the registry, so a library entry cannot be taken for
    // a built-in type. Find leads back from the record's address to its item.
    EXPECT_EQ(ElemSet.GetElemType(std::string_view(item.record.code)), nullptr);
    EXPECT_EQ(lib.Find(&item.record), &item);
    EXPECT_EQ(lib.Errors(), Path("broken.kxc") + " : wrong file format\n" + Path("nocmp.KXC") +
                                " : wrong file format (no \"Cmp\" element)");

    // A relative folder beside the document; a fragment of wires only draws the folder.
    std::filesystem::create_directories(dir_ / "lib");
    WriteBytes(dir_ / "lib" / "wire.kxc",
               "<KX9_library_component><Cmp><Pcts><Pct type=\"wire\" p=\"0,0\" p1=\"1,0\" />"
               "</Pcts><Cmps /></Cmp></KX9_library_component>");
    CLibCmps beside(ElemSet);
    // The fallback supplies the picture when a fragment has no component to take a symbol from;
    // symbol itself stays null in that case.
    beside.SetFallbackSymbol(&TCmpPicker::kFileEntry);
    EXPECT_TRUE(beside.LoadFolders("lib", dir_.string() + "/"));
    ASSERT_EQ(beside.Items().size(), 1u);
    EXPECT_EQ(beside.Items()[0]->symbol, nullptr);
    EXPECT_EQ(beside.Items()[0]->record.picture, TCmpPicker::kFileEntry.picture);
    EXPECT_TRUE(beside.Errors().empty());
}

TEST_F(CmpPickerLibraryTest, TheLibraryTabListsTheFolderAndPlacesItsFiles) {
    WriteBytes(Path("divider.kxc"), kDivider);
    WriteBytes(Path("broken.kxc"), "not xml at all");
    CGuiDoc doc;
    doc.m_doc->libraries = dir_.string();
    TCmpPicker picker;
    picker.SetDoc(&doc);
    std::vector<std::string> calls;
    // Captured by reference, so the test can make the same hook fail later on.
    bool placed = true;
    // The hooks are in place before the list is built, because load errors are reported on the way
    // there and would otherwise leave no trace in calls.
    picker.hooks.library_errors = [&](const AnsiString& e) { calls.push_back("errors " + e); };
    picker.hooks.place_lib_cmp = [&](const AnsiString& f) {
        calls.push_back("place " + f);
        if (!placed) doc.SetGuiDocError(f + " : wrong file format");
        return placed;
    };
    picker.hooks.refill_components = [&] { calls.push_back("refill"); };
    picker.hooks.error_box = [&](const AnsiString& c, const AnsiString& t) {
        calls.push_back("box " + c + ": " + t);
    };
    picker.hooks.choose_file = [&](const AnsiString& folder) {
        calls.push_back("ask " + folder);
        return Path("divider.kxc");
    };
    picker.resize(400, 90);
    picker.show();
    QCoreApplication::processEvents();
    picker.InitSelectCmpList();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"errors " + Path("broken.kxc") + " : wrong file format"}));
    calls.clear();
    const int tab = picker.TabCount() - 1;
    ASSERT_EQ(picker.TabCaption(tab), " Library ");
    // Four fixed entries and the divider; the broken file gets no cell.
    ASSERT_EQ(picker.TabEntries(tab).size(), 5u);
    EXPECT_EQ(picker.TabEntries(tab)[3], &TCmpPicker::kFileEntry);
    picker.SelectCmpTabSet->setCurrentIndex(tab);
    const auto& items = picker.Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[4].hint, "divider");
    EXPECT_EQ(items[4].scale, picker.SelectCmpPaintBox->height() / 3); // the resistor's body

    const int y = picker.SelectCmpPaintBox->height() / 2;
    auto click = [&](int i) {
        // The 20 moves the point past the left margin, as kMargin does in CellX. No scroll offset
        // is subtracted, so the row must stand at its start.
        const int x = (items[std::size_t(i)].left + items[std::size_t(i)].right) / 2 + 20;
        QTest::mouseClick(picker.SelectCmpPaintBox, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    };
    click(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"place " + Path("divider.kxc"), "refill"}));
    calls.clear();
    placed = false;
    // Plants an earlier error to show that the box reports just the message of the placing that
    // failed. The components are refilled even after a failure.
    doc.m_error = "an old error";
    click(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"place " + Path("divider.kxc"),
                                               "box Load component: " + Path("divider.kxc") +
                                                   " : wrong file format",
                                               "refill"}));
    calls.clear();
    // "File" asks for the file, starting in the document's folder.
    placed = true;
    doc.m_doc->file_name = Path("circuit.kx9");
    click(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"ask " + dir_.string() + "/",
                                               "place " + Path("divider.kxc"), "refill"}));
    calls.clear();
    // A cancelled choice ends there: no placing, no error box and no refill may follow.
    picker.hooks.choose_file = [&](const AnsiString&) { return AnsiString(); }; // cancelled
    click(3);
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace cmp_picker_test
