/*
 * Drives the symbol editor form as a user would and checks its controls, its pin state and the
 * pixels of its preview. A test places a component through Editor, may reshape it, shows the form,
 * then sends clicks or changes the size boxes. A click goes through the paint box into m_pins and
 * m_view, and from there shows in the names, the warning, the OK button and the picture. Table
 * cases build a fresh Editor each, so nothing carries over from one component to the next.
 */
#include "gui/editors/EditCmpForm.h"

#include "SymbolPins.h"
#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "document/CustomElemType.h"
#include "gui/common/Preferences.h"
#include "platform/gui/Color.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/SheetDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace edit_cmp_form_test {
namespace {

using kx9::SSymbolPins;

// A document with one component of the type and the editor shown on it (not modally).
struct Editor : kx9test::SheetDriver {
    // As a member of the derived struct the form is destroyed before the document in the base, so
    // its m_doc and m_cmp stay valid for as long as it lives.
    TEditCmpForm form;
    CCmp* cmp = nullptr;

    // The variables test plants a fake thread pointer in the document, which has to be gone before
    // the document itself is torn down.
    ~Editor() { doc.m_tranThread = nullptr; }

    // The component placed, its symbol shaped by shape, the editor shown.
    CCmp* Open(const char* code, const std::function<void(CCustomElemType&)>& shape = {}) {
        // A null result means that the component was not placed or has no custom symbol. The form
        // is not shown then, so callers assert on the result before they go on.
        cmp = Place(code, {8, 4});
        if (!cmp || !cmp->custom) return nullptr;
        if (shape) {
            shape(*cmp->custom);
            // shape writes the fields directly, so this call has to follow it and come before the
            // form gets the component.
            cmp->UpdateCustom();
        }
        // Both pointers must be set before show(), since the form takes its settings from them
        // when it appears.
        form.m_doc = &doc;
        form.m_cmp = cmp;
        form.show();
        return cmp;
    }
    // A click at a picture point (the scroll bars at 0: picture (0, 0) at pixel (50, 50)).
    void Click(int x, int y) {
        QTest::mouseClick(form.CmpPaintBox, Qt::LeftButton, {}, QPoint(x + 50, y + 50));
    }
    // Uses the same shift as Click(), so a test can click a spot and read it back with the same
    // numbers. This too holds only with the scroll bars at 0.
    QRgb Pixel(int x, int y) const { return form.PreviewImage().pixel(x + 50, y + 50); }
    static QRgb Rgb(TColor c) { return kx9::ToQColor(c).rgb(); }
    // The colours are read from Preferences at each call. Curs marks the editing aids, such as
    // boxes, crosses and filled circles; Elem is the symbol itself; Back is what a spot shows when
    // nothing is drawn there.
    static QRgb Curs() { return Rgb(Preferences.CirCursColor); }
    static QRgb Elem() { return Rgb(Preferences.CirElemColor); }
    static QRgb Back() { return Rgb(Preferences.CirBckColor); }
    QString In() const { return form.NamesInMemo->toPlainText(); }
    QString Out() const { return form.NamesOutMemo->toPlainText(); }
};

// Clears the whole side first, then sets one bit per row, 32 rows to a word: row 40 goes to bit 8
// of side[1]. The side must have 8 words and the rows must lie in 0 to 255.
void Mask(std::uint32_t* side, std::initializer_list<int> rows) {
    for (int k = 0; k < 8; ++k)
        side[k] = 0;
    for (int r : rows)
        side[r / 32] |= 1u << (r % 32);
}

TEST(EditCmpForm, CaptionAndControlsFollowTheComponent) {
    Editor e;
    ASSERT_NE(e.Open("X_C"), nullptr);
    EXPECT_EQ(e.form.windowTitle().toStdString(), "Edit " + e.cmp->name);
    EXPECT_EQ(e.form.HComboBox->count(), 256);
    EXPECT_EQ(e.form.WComboBox->count(), 32);
    EXPECT_EQ(e.form.CurrentWidth(), 2);
    EXPECT_EQ(e.form.CurrentHeight(), 3);
    // Entry i stands for height i + 1. Other tests rely on this when they set an index: 255 means
    // height 256 and 1 means height 2.
    EXPECT_EQ(e.form.HComboBox->itemText(255), "256");
    EXPECT_TRUE(e.form.NamesPageControl->isVisible());
    EXPECT_TRUE(e.form.DefaultCheckBox->isVisible());
    EXPECT_FALSE(e.form.YFunctionComboBox->isVisible());
    EXPECT_EQ(e.form.NamesPageControl->tabText(0), "In");
    // One name for each of the three left pins, at rows 0 to 2, that the component starts with.
    EXPECT_EQ(e.In(), "x1\nx2\nx3");
    EXPECT_TRUE(e.form.NamesInMemo->isReadOnly());
    EXPECT_GT(e.form.PreviewImage().width(), 200);
}

// L_CUSTOM and W_CUSTOM have a fixed width, so their box holds one entry and is disabled. X_KX9 is
// the one case with names but no default check box, and its first page is called Left. Y_CUSTOM
// alone offers the choice of a function.
TEST(EditCmpForm, EveryFamilyShowsItsOwnSettings) {
    struct Case {
        const char* code;
        int heights, widths;
        bool names, checkBox, varPage, dllButton, function, widthEnabled;
        const char* firstPage;
    };
    const Case cases[] = {
        {"F_CUSTOM", 8, 32, true, true, false, false, false, true, "In"},
        {"Y_FUNCTION", 8, 32, true, true, false, false, false, true, "In"},
        {"Y_BUS", 32, 32, false, false, false, false, false, true, "In"},
        {"L_CUSTOM", 32, 1, false, false, false, false, false, false, "In"},
        {"W_CUSTOM", 32, 1, false, false, false, false, false, false, "In"},
        {"X_CUSTOM", 32, 32, false, false, false, false, false, true, "In"},
        {"X_KX9", 256, 32, true, false, false, false, false, true, "Left"},
        {"X_C", 256, 32, true, true, false, false, false, true, "In"},
        {"X_DLL", 256, 32, true, true, true, true, false, true, "In"},
        {"Y_CUSTOM", 32, 32, false, false, false, false, true, true, "In"},
    };
    for (const Case& c : cases) {
        Editor e;
        ASSERT_NE(e.Open(c.code), nullptr) << c.code;
        const TEditCmpForm& f = e.form;
        EXPECT_EQ(f.HComboBox->count(), c.heights) << c.code;
        EXPECT_EQ(f.WComboBox->count(), c.widths) << c.code;
        EXPECT_EQ(f.WComboBox->isEnabled(), c.widthEnabled) << c.code;
        // Qt reports a child as visible only if its window is shown too, so these checks depend on
        // Open() having shown the form.
        EXPECT_EQ(f.NamesPageControl->isVisible(), c.names) << c.code;
        EXPECT_EQ(f.DefaultCheckBox->isVisible(), c.checkBox) << c.code;
        // The DLL variables page only for a library block.
        EXPECT_EQ(f.NamesPageControl->isTabVisible(2), c.varPage) << c.code;
        EXPECT_EQ(f.DLLVarsBtn->isVisible(), c.dllButton) << c.code;
        EXPECT_EQ(f.YFunctionComboBox->isVisible(), c.function) << c.code;
        EXPECT_EQ(f.YFunctionLabel->isVisible(), c.function) << c.code;
        EXPECT_EQ(f.NamesPageControl->tabText(0).toStdString(), c.firstPage) << c.code;
    }
}

// While default names are on, the input list is read-only and rebuilt from the pins, but the list
// of DLL variables stays editable. F_CUSTOM with left rows 0, 2 and 3 shows x1 to x3, and its one
// output is f without a number.
TEST(EditCmpForm, DefaultNamesOfCodeAndFunctionBlocks) {
    struct Case {
        const char* code;
        std::initializer_list<int> left, right;
        int h;
        const char* ins;
        const char* outs;
    };
    const Case cases[] = {
        {"X_C", {0, 2, 5}, {1, 3}, 6, "x1\nx2\nx3", "y1\ny2"},
        {"X_DLL", {3}, {0, 1, 2}, 4, "x1", "y1\ny2\ny3"},
        {"Y_FUNCTION", {0, 1}, {0}, 2, "b1\nb2", "f"},
        {"F_CUSTOM", {0, 2, 3}, {1}, 4, "x1\nx2\nx3", "f"},
    };
    for (const Case& c : cases) {
        Editor e;
        ASSERT_NE(e.Open(c.code,
                         [&](CCustomElemType& s) {
                             Mask(s.left, c.left);
                             Mask(s.right, c.right);
                             s.h = c.h;
                             // Set explicitly, so the result does not depend on the flag a new
                             // component comes with.
                             s.default_names = true;
                         }),
                  nullptr)
            << c.code;
        EXPECT_EQ(e.In().toStdString(), c.ins) << c.code;
        EXPECT_EQ(e.Out().toStdString(), c.outs) << c.code;
        EXPECT_TRUE(e.form.NamesInMemo->isReadOnly()) << c.code;
        EXPECT_FALSE(e.form.NamesVarMemo->isReadOnly()) << c.code;
    }
    // The names follow a click; unchecked, the lists are the user's again.
    Editor e;
    ASSERT_NE(e.Open("X_C"), nullptr);
    e.Click(-6, 96); // no row 3 at height 3: nothing
    EXPECT_EQ(e.In(), "x1\nx2\nx3");
    e.Click(-6, 32); // left pin of row 1 off
    EXPECT_EQ(e.In(), "x1\nx2");
    e.form.DefaultCheckBox->click();
    EXPECT_FALSE(e.form.NamesInMemo->isReadOnly());
    e.form.NamesInMemo->setPlainText("a\nb");
    // This puts the pin of row 1 back and makes three inputs, yet the two typed names stay because
    // the default box is off.
    e.Click(-6, 32);
    EXPECT_EQ(e.In(), "a\nb");
}

TEST(EditCmpForm, ClicksTogglePinsAndThePreviewShowsThem) {
    Editor e;
    ASSERT_NE(e.Open("X_C"), nullptr);
    // Row 1 starts with a pin: the box is crossed and the lead drawn.
    EXPECT_EQ(e.Pixel(-6, 32), Editor::Curs());
    // x -6 is the middle of the left box, where the cross runs, and x 8 lies on the lead. Both
    // must lose their colour when the pin goes.
    EXPECT_EQ(e.Pixel(8, 32), Editor::Elem());
    e.Click(-6, 32);
    EXPECT_FALSE(e.form.m_pins.Left(1));
    EXPECT_EQ(e.Pixel(-6, 32), Editor::Back());
    EXPECT_EQ(e.Pixel(8, 32), Editor::Back());
    EXPECT_EQ(e.Pixel(-12, 32), Editor::Curs()); // the box stays
    // A clock pin at column 1, then inverted by its circle.
    e.Click(64, 100);
    // Column 1 lies at x 64, so the clock lands in bit 1 of the mask.
    EXPECT_EQ(e.form.m_pins.bottom, 0b10u);
    EXPECT_EQ(e.Pixel(64, 96 + 32), Editor::Back()); // the circle's centre, not filled
    e.Click(64, 128);
    EXPECT_EQ(e.form.m_view, 1);
    EXPECT_EQ(e.Pixel(64, 128), Editor::Curs());
    // The pointer shows what a click would edit.
    QTest::mouseMove(e.form.CmpPaintBox, QPoint(44, 50));
    // Pixel (44, 50) is picture point (-6, 0), the left box of row 0, and gives pointer 13. Pixel
    // (120, 120) is point (70, 70), inside the symbol where a click edits nothing, and gives 10.
    EXPECT_EQ(e.form.CmpPaintBox->property("kx9Pointer").toInt(), 13);
    QTest::mouseMove(e.form.CmpPaintBox, QPoint(120, 120));
    EXPECT_EQ(e.form.CmpPaintBox->property("kx9Pointer").toInt(), 10);
}

kx9::SSymbolPins Pins(std::initializer_list<int> left, std::initializer_list<int> right,
                      std::uint32_t bottom = 0, std::uint32_t top = 0) {
    return kx9test::SymbolPins(left, right, bottom, top);
}

// Y_FUNCTION and Y_CUSTOM move their single output on a right click, while X_KX9 and X_DLL gain a
// second one. L_CUSTOM is hit at x 70 although w is set to 2: windings stay 1 wide, which puts
// their right boxes at x 64.
TEST(EditCmpForm, ClicksOnEveryFamily) {
    // Each symbol 2 wide (windings 1) and 3 high, with pins at left and right row 0; one click
    // at a picture point, and the pins it must leave.
    struct Case {
        const char* code;
        int x, y;
        SSymbolPins after;
    };
    const Case cases[] = {
        {"F_CUSTOM", 32, 100, Pins({0}, {0}, 0b01)}, {"Y_FUNCTION", 100, 64, Pins({0}, {2})},
        {"Y_BUS", -6, 32, Pins({0, 1}, {0})},        {"X_CUSTOM", 32, -38, Pins({0}, {0}, 0, 1)},
        {"X_KX9", 100, 32, Pins({0}, {0, 1})},       {"X_KX9", 32, 100, Pins({0}, {0})},
        {"X_DLL", 100, 64, Pins({0}, {0, 2})},       {"X_C", 64, 100, Pins({0}, {0}, 0b10)},
        {"Y_CUSTOM", 100, 32, Pins({0}, {1})},       {"Y_CUSTOM", -6, 0, Pins({0}, {0})},
        {"W_CUSTOM", -6, 64, Pins({0, 2}, {0})},     {"L_CUSTOM", 70, 32, Pins({0}, {0, 1})},
    };
    for (const Case& c : cases) {
        Editor e;
        ASSERT_NE(e.Open(c.code,
                         [](CCustomElemType& s) {
                             s.w = 2;
                             s.h = 3;
                             Mask(s.left, {0});
                             Mask(s.right, {0});
                             s.bottom = s.top = 0;
                         }),
                  nullptr)
            << c.code;
        e.Click(c.x, c.y);
        SSymbolPins pins = e.form.m_pins;
        // The table lists pins alone, so the dot bits are cleared in this copy before comparing;
        // the pins of the form are left as they are.
        pins.ldot = pins.rdot = 0;
        EXPECT_EQ(pins, c.after) << c.code << " " << c.x << "," << c.y;
    }
}

TEST(EditCmpForm, TheSizeCutsPinsAndSetsTheScrollRange) {
    Editor e;
    ASSERT_NE(e.Open("X_C"), nullptr);
    e.form.HComboBox->setCurrentIndex(255);
    EXPECT_EQ(e.form.VScrollBar->maximum(), 256);
    e.form.VScrollBar->setValue(3);
    // One step of the bar is one row of 32 units, so value 3 moves the origin from 50 to -46.
    EXPECT_EQ(e.form.m_y0, 50 - 96);
    e.form.HComboBox->setCurrentIndex(1); // height 2: row 2's pins go
    // The old value 3 would still fit the new range of 5, so this 0 shows that a change of height
    // returns the view to the top, rather than just clamping it.
    EXPECT_EQ(e.form.VScrollBar->value(), 0);
    EXPECT_EQ(e.form.m_y0, 50);
    // The range does not follow the height one to one: height 256 gives 256, but height 2 gives 5.
    EXPECT_EQ(e.form.VScrollBar->maximum(), 5);
    EXPECT_FALSE(e.form.m_pins.Left(2));
    EXPECT_FALSE(e.form.m_pins.Right(2));
    e.form.HComboBox->setCurrentIndex(2); // raised again: nothing comes back
    EXPECT_FALSE(e.form.m_pins.Left(2));
    // The new row 2 is empty, so two left pins remain and the default names shrink with them.
    EXPECT_EQ(e.In(), "x1\nx2");
    e.form.HScrollBar->setValue(1);
    EXPECT_EQ(e.form.m_x0, 50 - 32);
}

TEST(EditCmpForm, FunctionBlockClockAndGap) {
    Editor e;
    ASSERT_NE(e.Open("F_CUSTOM",
                     [](CCustomElemType& s) {
                         s.w = 3;
                         s.h = 2;
                         Mask(s.left, {0});
                         Mask(s.right, {});
                         s.bottom = 1u << 2;
                     }),
              nullptr);
    // No output: row 0 gets it as soon as the preview is drawn.
    EXPECT_TRUE(e.form.m_pins.Right(0));
    // The bottom edge of the body is at y 48. The clock in column 2 is centred at x 96, so the
    // edge is broken there but still drawn at x 80.
    const int edge = 32 * 2 - 16;
    EXPECT_EQ(e.Pixel(80, edge), Editor::Elem());
    EXPECT_EQ(e.Pixel(96, edge), Editor::Back());     // the gap between 93 and 99
    EXPECT_EQ(e.Pixel(100, 64 - 10), Editor::Elem()); // triangle base inside the body
    EXPECT_EQ(e.Pixel(96, 64 + 32), Editor::Back());
    // Inverting the clock moves its triangle: the base is found at y 54 before this click and at y
    // 44 after it. At height 2 the circle is centred at y 64 + 32 = 96.
    e.Click(96, 64 + 32);
    EXPECT_EQ(e.form.m_view, 1);
    EXPECT_EQ(e.Pixel(100, 64 - 10), Editor::Back());
    EXPECT_EQ(e.Pixel(100, 64 - 20), Editor::Elem()); // the base now outside
    EXPECT_EQ(e.Pixel(96, 64 + 32), Editor::Curs());  // the circle filled
}

// OK follows the number of windings: it is off with none and with ten, and on with one and with
// nine. The label gives the reason while OK is off and is hidden once a valid winding exists.
TEST(EditCmpForm, WindingsWarnWithNoneOrTooMany) {
    Editor e;
    ASSERT_NE(e.Open("W_CUSTOM",
                     [](CCustomElemType& s) {
                         // Height 24 leaves room for the 20 rows that the test fills further down;
                         // Open() would otherwise start with too few rows to click.
                         s.h = 24;
                         Mask(s.left, {});
                         Mask(s.right, {});
                     }),
              nullptr);
    EXPECT_TRUE(e.form.LWarningLabel->isVisible());
    EXPECT_EQ(e.form.LWarningLabel->text(), "No windings!");
    EXPECT_FALSE(e.form.OkBtn->isEnabled());
    // One pin is no winding yet; the second makes one, drawn with its dot square below.
    e.Click(-6, 0);
    EXPECT_FALSE(e.form.OkBtn->isEnabled());
    e.Click(-6, 32);
    EXPECT_TRUE(e.form.OkBtn->isEnabled());
    EXPECT_FALSE(e.form.LWarningLabel->isVisible());
    // The dot square sits 6 units below the lower pin, at y 38. Once the dot moves to the upper
    // pin, the square is 6 units above that one, at y -6.
    EXPECT_EQ(e.Pixel(15, 38), Editor::Elem());
    EXPECT_EQ(e.Pixel(-26, 32), Editor::Curs()); // the dot's circle filled at the lower pin
    EXPECT_EQ(e.Pixel(-26, 0), Editor::Back());
    e.Click(-26, 0); // the dot to the upper pin
    // The bit is kept at the lower row of the pair, row 1, even though the dot now sits at row 0.
    EXPECT_EQ(e.form.m_pins.ldot, 1u << 1);
    EXPECT_EQ(e.Pixel(15, -6), Editor::Elem());
    EXPECT_EQ(e.Pixel(-26, 0), Editor::Curs());
    // Ten windings: 20 pins on the left.
    for (int r = 2; r < 20; ++r)
        e.Click(-6, 32 * r);
    // The clicks on rows 2 to 19 add 18 pins to the two already there.
    EXPECT_EQ(SSymbolPins::Count(e.form.m_pins.left, 32), 20);
    EXPECT_EQ(e.form.LWarningLabel->text(), "Too many\nwindings!");
    EXPECT_FALSE(e.form.OkBtn->isEnabled());
    // Taking row 19 away leaves nine pairs and one loose pin, which is enough to allow OK again.
    e.Click(-6, 32 * 19);
    EXPECT_TRUE(e.form.OkBtn->isEnabled());
}

// The editor callback gets a caption and one name=value line for each library variable. If it
// returns true, the lines are read back into m_vars; if it returns false, they are dropped.
TEST(EditCmpForm, DllVariablesGoThroughTheTextListEditor) {
    Editor e;
    auto* dll = dynamic_cast<CElemDll*>(e.Place("X_DLL", {8, 4}));
    ASSERT_NE(dll, nullptr);
    // A paused run's table: one input, one output, then the library's two variables.
    dll->m_inputs = 1;
    dll->m_outputs = 1;
    dll->m_variables = 2;
    dll->m_vars.ClearVarList();
    for (const char* name : {"a", "y", "k", "gain"})
        dll->m_vars.AddVar(name, NUM_DOUBLE, 0);
    // 0.125 is exact in binary, and the list shows it as 125e-3.
    SetDoubleNumber(&dll->m_vars.Var(3)->elements[0], 0.125);
    e.form.m_doc = &e.doc;
    e.form.m_cmp = dll;
    e.form.show();
    EXPECT_TRUE(e.form.DLLVarsBtn->isVisible());
    EXPECT_FALSE(e.form.DLLVarsBtn->isEnabled()); // no run
    e.form.hide();
    // A non-null thread pointer is what marks a run here. It points at a plain int, so it may be
    // tested but not used as a thread.
    static int fake;
    e.doc.m_tranThread = reinterpret_cast<CTranThread*>(&fake);
    // The button is enabled or disabled when the form appears, so the form is hidden, the pointer
    // set and the form shown again.
    e.form.show();
    ASSERT_TRUE(e.form.DLLVarsBtn->isEnabled());

    // Without the editor joined the button does nothing.
    e.form.DLLVarsBtn->click();
    std::string caption;
    std::vector<std::string> shown;
    e.form.EditDllVariables = [&](const AnsiString& c, TStringList& lines) {
        caption = c;
        shown = lines.Items();
        lines.Clear();
        // Spaces around the name and the value are dropped, so the first line sets k to 2.5. The
        // blank line, the name in another case, the text that is no number and the unknown name
        // must all leave the variables as they are.
        for (const char* l : {"  k =  2.5 ", "", "GAIN=7", "gain=abc", "nothing=1"})
            lines.Add(l);
        return true;
    };
    // Must exist before the click, so that the error box raised during it is recorded in seen.
    kx9test::AnswerBoxes boxes;
    e.form.DLLVarsBtn->click();
    EXPECT_EQ(caption, dll->GetFullName() + " component variables");
    EXPECT_EQ(shown, (std::vector<std::string>{"k=0", "gain=125e-3"}));
    EXPECT_DOUBLE_EQ(dll->m_vars.Var(2)->elements[0].d, 2.5);
    EXPECT_DOUBLE_EQ(dll->m_vars.Var(3)->elements[0].d, 0.125); // another case, then no number
    // Five lines, four of them without effect, raise a single box between them.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Error");
    // Cancel changes nothing.
    e.form.EditDllVariables = [](const AnsiString&, TStringList& lines) {
        lines.Clear();
        // k=9 would be a valid entry, so it is the false result alone that keeps k at 2.5.
        lines.Add("k=9");
        return false;
    };
    e.form.DLLVarsBtn->click();
    EXPECT_DOUBLE_EQ(dll->m_vars.Var(2)->elements[0].d, 2.5);
}

} // namespace
} // namespace edit_cmp_form_test
