#include "gui/common/GuiFuncs.h"

#include "gui/common/Preferences.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/PrintTypes.h"
#include "values/XMLNode.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace gui_funcs_test {
namespace {

struct DirRow {
    TPoint p;
    int dir;
    bool mirror;
    TPoint expected;
};

TEST(GuiDir, TurnsClockwiseOnTheScreenAfterMirroring) {
    const DirRow rows[] = {
        {{1, 0}, 0, false, {1, 0}},   {{1, 0}, 1, false, {0, 1}},  {{1, 0}, 2, false, {-1, 0}},
        {{1, 0}, 3, false, {0, -1}},  {{1, 0}, 0, true, {1, 0}},   {{0, 1}, 0, true, {0, -1}},
        {{2, 3}, 1, false, {-3, 2}},  {{2, 3}, 1, true, {3, 2}},   {{2, 3}, 5, true, {3, 2}},
        {{2, 3}, -1, false, {3, -2}}, {{2, 3}, 7, false, {3, -2}}, {{2, 3}, 2, true, {-2, 3}},
    };
    for (const DirRow& r : rows)
        EXPECT_EQ(Dir(r.p, r.dir, r.mirror), r.expected) << r.dir << " " << r.mirror;
}

TEST(GuiHelpWords, LookupIgnoresCaseAndKnowsEveryGroup) {
    EXPECT_EQ(GetHelpContext("LOG10"), 216);
    EXPECT_EQ(GetHelpContext("scope.on"), 644);
    EXPECT_EQ(GetHelpContext("sin"), 211);
    EXPECT_EQ(GetHelpContext("tg"), 211);
    EXPECT_EQ(GetHelpContext("int64"), 234);
    EXPECT_EQ(GetHelpContext("Default"), 255);
    EXPECT_EQ(GetHelpContext("return"), 258);
    EXPECT_EQ(GetHelpContext("open"), 621);
    EXPECT_EQ(GetHelpContext("storetext"), 637);
    EXPECT_EQ(GetHelpContext("sleep"), 639);
    EXPECT_EQ(GetHelpContext("cmd"), 658);
    EXPECT_EQ(GetHelpContext("scope.image"), 659);
    EXPECT_EQ(GetHelpContext("nosuchword"), -1);
    EXPECT_EQ(GetHelpContext(""), -1);
}

TEST(GuiHelpWords, FindsTheWordAroundTheCaret) {
    const AnsiString text = "y = scope.get(1)";
    EXPECT_EQ(FindHelpWord(text, 9), "scope.get");
    EXPECT_EQ(FindHelpWord(text, 4), "scope.get");  // at its start
    EXPECT_EQ(FindHelpWord(text, 13), "scope.get"); // at its end
    EXPECT_EQ(FindHelpWord(text, 0), "y");
    EXPECT_EQ(FindHelpWord("a  b", 2), "");
    EXPECT_EQ(FindHelpWord("abc", 99), "");
    EXPECT_EQ(FindHelpWord("", 0), "");
}

TEST(GuiSerializeFont, WritesLowerCaseAndReadsTheOlderCapitalisedForm) {
    kx9::CFont font{"Arial", 12, 0x0000FF, true, false};
    CXMLNode out("Font");
    SerializeFont(&out, &font);
    ASSERT_EQ(out.AttributeCount(), 5);
    AnsiString name, value;
    out.GetAttribute(0, name, value);
    EXPECT_EQ(name, "name");
    EXPECT_EQ(value, "Arial");
    out.write = false;
    kx9::CFont back{"Other", 5, 0, false, true};
    SerializeFont(&out, &back);
    EXPECT_EQ(back, font);

    CXMLNode old("Font");
    old.write = false;
    old.CreateAttribute("Name", "Courier");
    old.CreateAttribute("name", "Ignored");
    old.CreateAttribute("size", "30");
    old.CreateAttribute("Italic", "true");
    kx9::CFont read{"Tahoma", 10, 0x123456, true, false};
    SerializeFont(&old, &read);
    EXPECT_EQ(read.name, "Courier");
    EXPECT_EQ(read.size, 10); // "size" is not read in the older form
    EXPECT_EQ(read.color, 0x123456);
    EXPECT_FALSE(read.bold);
    EXPECT_TRUE(read.italic);
    SerializeFont(nullptr, &read);
}

CXMLNode* WinOf(CXMLNode& parent, int monitor, int left, int top, int width, int height) {
    CXMLNode* win = parent.CreateNode("Win");
    win->CreateAttributeInt("monitor", monitor);
    win->CreateAttributeInt("left", left);
    win->CreateAttributeInt("top", top);
    win->CreateAttributeInt("width", width);
    win->CreateAttributeInt("height", height);
    parent.write = false;
    win->write = false;
    return win;
}

struct WinRow {
    int monitor, left, top, width, height;
    TRect expected;
};

TEST(GuiSerializeWin, PlacesTheWindowOnItsMonitorWithinReach) {
    const std::vector<TRect> monitors{{0, 0, 1920, 1080}, {1920, -200, 3200, 824}};
    const WinRow rows[] = {
        {0, 10, 10, 500, 400, {10, 10, 510, 410}},
        {1, 10, 20, 500, 400, {1930, -180, 2430, 220}},
        {3, 50, 60, 500, 400, {50, 60, 550, 460}},      // no such monitor: the first
        {-2, 50, 60, 500, 400, {50, 60, 550, 460}},     // a negative number too
        {0, 10, -500, 500, 400, {10, 10, 510, 410}},    // above the top: 10 below it
        {0, 10, 2000, 500, 400, {10, 980, 510, 1380}},  // below: bottom - 100
        {0, -800, 10, 500, 400, {-400, 10, 100, 410}},  // ends at left + 100
        {0, 5000, 10, 500, 400, {1820, 10, 2320, 410}}, // right - 100
        {1, -500, 1000, 300, 200, {1720, 724, 2020, 924}},
    };
    for (const WinRow& r : rows) {
        CXMLNode parent("Form");
        WinOf(parent, r.monitor, r.left, r.top, r.width, r.height);
        TRect bounds{1, 2, 3, 4};
        SerializeWin(&parent, bounds, monitors);
        EXPECT_EQ(bounds, r.expected) << r.monitor << " " << r.left << " " << r.top;
    }
}

TEST(GuiSerializeWin, DefaultsAndMissingElementAndRoundTrip) {
    const std::vector<TRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    CXMLNode empty_win("Form");
    empty_win.CreateNode("Win");
    empty_win.write = false;
    TRect bounds{};
    SerializeWin(&empty_win, bounds, monitors);
    EXPECT_EQ(bounds, (TRect{10, 10, 510, 410}));

    CXMLNode none("Form");
    none.write = false;
    TRect untouched{1, 2, 3, 4};
    SerializeWin(&none, untouched, monitors);
    EXPECT_EQ(untouched, (TRect{1, 2, 3, 4}));
    SerializeWin(nullptr, untouched, monitors);

    CXMLNode out("Form");
    TRect on_second{2000, 50, 2600, 550};
    SerializeWin(&out, on_second, monitors);
    SerializeWin(&out, on_second, monitors); // writing again updates the one element
    ASSERT_EQ(out.ChildCount(), 1);
    CXMLNode* win = out.GetNode("Win", 0);
    EXPECT_EQ(win->GetAttributeInt("monitor", -1), 1);
    EXPECT_EQ(win->GetAttributeInt("left", -1), 80);
    EXPECT_EQ(win->AttributeCount(), 5);
    out.write = false;
    TRect back{};
    SerializeWin(&out, back, monitors);
    EXPECT_EQ(back, on_second);
}

TEST(GuiMessageBoxes, ErrShowsTheFirst1023Characters) {
    Preferences.AppBeep = false;
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    Err("Check", AnsiString(2000, 'e'));
    EXPECT_EQ(title, "Check");
    EXPECT_EQ(text, QString(1023, 'e'));
    kx9test::CloseNextMessageBox(&title, &text);
    Done("Done", "ok");
    EXPECT_EQ(text, "ok");
}

TEST(GuiMessageBoxes, MissingHelpFileIsReportedOncePerRun) {
    Preferences.AppBeep = false;
    Preferences.HelpFileName = "/nonexistent/kx9-help/index.html";
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    HelpFileCheck();
    EXPECT_EQ(title, "Help");
    EXPECT_EQ(text, "Help file not found:\n/nonexistent/kx9-help/index.html");
    title.clear();
    QPointer<QTimer> guard = kx9test::CloseNextMessageBox(&title, &text);
    HelpFileCheck();
    EXPECT_TRUE(title.isEmpty());
    delete guard.data();
}

TEST(GuiCustomColors, TextRoundTrip) {
    EXPECT_EQ(CustomColorsToText({0xFF, 0x00FF00}), "255,65280");
    EXPECT_EQ(CustomColorsFromText("255, 65280,,$FF0000"),
              (std::vector<TColor>{0xFF, 0x00FF00, 0xFF0000}));
    EXPECT_TRUE(CustomColorsFromText("").empty());
}

int GreyCountForGuiFuncsTest(const QImage& image, bool row, int at) {
    int n = 0;
    for (int k = 0; k < (row ? image.width() : image.height()); ++k)
        if ((image.pixel(row ? k : at, row ? at : k) & 0xFFFFFF) == 0x808080) ++n;
    return n;
}

TEST(GuiPWLAxes, AxesAtZeroAndStepsOfTwoFourFiveOrTen) {
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        kx9::CCanvas canvas(image);
        // Only the axes: y = 0 at row 50, x = 0 at column 50.
        DrawPWLAxes(&canvas, {0, 0, 100, 100}, -1, 1, -1, 1, false, false, true, 46, 36);
    }
    EXPECT_GE(GreyCountForGuiFuncsTest(image, true, 50), 100);
    EXPECT_GE(GreyCountForGuiFuncsTest(image, false, 50), 100);
    EXPECT_EQ(GreyCountForGuiFuncsTest(image, true, 20), 1); // the vertical axis only

    QImage plot(120, 120, QImage::Format_RGB32);
    plot.fill(Qt::white);
    {
        kx9::CCanvas canvas(plot);
        canvas.SetFont({"Tahoma", 8, 0, false, false}, 8);
        // y 0..10 on 100 pixels: 36 * 10 / 100 = 3.6 gives a step of 4 (rows 60 and 20);
        // x 0..10: 46 * 10 / 100 = 4.6 gives 5 (column 50).
        DrawPWLAxes(&canvas, {0, 0, 100, 100}, 0, 10, 0, 10, false, true, true, 46, 36);
    }
    for (int row : {60, 20}) {
        const int dots = GreyCountForGuiFuncsTest(plot, true, row);
        EXPECT_GT(dots, 20) << row;
        EXPECT_LT(dots, 90) << row; // dotted, not solid
    }
    EXPECT_LE(GreyCountForGuiFuncsTest(plot, true, 40), 1);
    const int column = GreyCountForGuiFuncsTest(plot, false, 50);
    EXPECT_GT(column, 20);
    EXPECT_LT(column, 90);
    // A range without extent draws nothing, and does not loop.
    QImage flat(50, 50, QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        kx9::CCanvas canvas(flat);
        DrawPWLAxes(&canvas, {0, 0, 40, 40}, 1, 1, 0, 10, true, true, true, 46, 36);
    }
    EXPECT_EQ(GreyCountForGuiFuncsTest(flat, true, 20), 0);
}

} // namespace
} // namespace gui_funcs_test
