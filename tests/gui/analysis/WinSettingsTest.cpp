#include "gui/analysis/WinSettings.h"

#include "document/Trace.h"
#include "document/Traces.h"
#include "gui/common/Preferences.h"
#include "platform/gui/Canvas.h"
#include "support/TestTraces.h"
#include "values/XMLNode.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace win_settings_test {
namespace {

AnsiString Written(CWinSettings& ws) {
    CXMLNode node("Window");
    EXPECT_TRUE(ws.SerializeWinSettings(&node));
    AnsiString text;
    node.WriteToString(text);
    return text;
}

// Reads the settings back from the text form, as a document file gives them.
void ReadInto(CWinSettings& ws, const AnsiString& text) {
    CXMLNode node;
    ASSERT_GT(node.ExecuteNode(text, 0), 0) << text;
    node.write = false;
    ASSERT_TRUE(ws.SerializeWinSettings(&node));
}

TEST(WinSettings, ConstructorGivesEachKindItsNameIconAndPage) {
    const struct {
        int kind;
        const char* name;
        int image;
        const char* page;
    } rows[] = {{0, "Schematic", 124, "TranTracesTabSheet"},
                {1, "Transient", 137, "TranTracesTabSheet"},
                {9, "AC", 110, "FreqTracesTabSheet"},
                {5, "", -1, ""}};
    for (const auto& r : rows) {
        CWinSettings ws(r.kind);
        EXPECT_EQ(ws.Kind(), r.kind);
        EXPECT_EQ(ws.name, r.name);
        EXPECT_EQ(ws.image_index, r.image);
        EXPECT_EQ(ws.settings_page, r.page);
        ASSERT_TRUE(ws.scale);
        EXPECT_EQ(ws.scale->kind, r.kind);
        EXPECT_FALSE(ws.visible);
        EXPECT_EQ(ws.width, 0);
        EXPECT_TRUE(ws.numbers && ws.names && ws.vert_grid && ws.hor_grid);
        EXPECT_EQ(ws.legend_x, 0.95);
        EXPECT_EQ(ws.legend_y, 0.05);
    }
}

TEST(WinSettings, XmlOfNewSettingsAndItsRoundTrip) {
    CWinSettings tran(1);
    const AnsiString text = Written(tran);
    for (const char* part :
         {"<Win visible=\"false\">",
          "<Normal state=\"0\" left=\"0\" top=\"0\" width=\"0\" "
          "height=\"0\"",
          "<Attributes numbers=\"true\" names=\"true\" vert_grid=\"true\" hor_grid=\"true\"",
          "<Legend x=", "<Scale "})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    CXMLNode node;
    node.ExecuteNode(text, 0);
    CXMLNode* scale = node.GetNode("Scale", 0);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(node.GetNode("Legend", 0)->GetAttributeDouble("x", 0), 0.95);
    EXPECT_EQ(node.GetNode("Legend", 0)->GetAttributeDouble("y", 0), 0.05);
    EXPECT_EQ(scale->GetAttribute("start", "?"), "0");
    EXPECT_EQ(scale->GetAttribute("screen", "?"), "1");

    // The schematic window keeps only its placement.
    CWinSettings cir(0);
    CXMLNode cirNode("Window");
    cir.SerializeWinSettings(&cirNode);
    ASSERT_EQ(cirNode.ChildCount(), 1);
    EXPECT_EQ(cirNode.GetNode(0)->name, "Win");

    // Every field written comes back.
    CWinSettings ac(9);
    ac.visible = true;
    ac.state = 2;
    ac.left = 12;
    ac.top = -30;
    ac.width = 640;
    ac.height = 480;
    ac.numbers = false;
    ac.names = false;
    ac.vert_grid = false;
    ac.hor_grid = true;
    ac.legend_x = 0.123456789012;
    ac.legend_y = 0.7;
    ac.scale->left = 10.0;
    ac.scale->right = 2.5e5;
    const AnsiString acText = Written(ac);
    CWinSettings back(9);
    ReadInto(back, acText);
    EXPECT_TRUE(back.visible);
    EXPECT_EQ(back.state, 2);
    EXPECT_EQ(back.left, 12);
    EXPECT_EQ(back.top, -30);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
    EXPECT_FALSE(back.numbers);
    EXPECT_FALSE(back.names);
    EXPECT_FALSE(back.vert_grid);
    EXPECT_TRUE(back.hor_grid);
    EXPECT_EQ(back.legend_x, 0.123456789012);
    EXPECT_EQ(back.legend_y, 0.7);
    EXPECT_EQ(back.scale->left, 10.0);
    EXPECT_EQ(back.scale->right, 2.5e5);
    EXPECT_EQ(Written(back), acText);

    // Absent elements leave the fields as they are.
    CWinSettings keep(1);
    keep.legend_x = 0.5;
    ReadInto(keep, "<Window><Win visible=\"true\" /></Window>");
    EXPECT_TRUE(keep.visible);
    EXPECT_EQ(keep.legend_x, 0.5);
    EXPECT_FALSE(keep.SerializeWinSettings(nullptr));
}

TEST(WinSettings, OlderDocumentsKeepThePlacementOnWin) {
    CWinSettings ws(1);
    ReadInto(ws, "<Window><Win visible=\"true\" state=\"1\" left=\"5\" top=\"6\" width=\"300\" "
                 "height=\"200\"><Normal left=\"99\" /></Win></Window>");
    EXPECT_EQ(ws.state, 1);
    EXPECT_EQ(ws.left, 5);
    EXPECT_EQ(ws.top, 6);
    EXPECT_EQ(ws.width, 300);
    EXPECT_EQ(ws.height, 200);
}

// A window saved while maximised wrote a width and height of 0, which were read back over
// the placement and left the window small.
TEST(WinSettings, APlacementNeverTakenIsSkippedOnReading) {
    for (const char* form :
         {"<Window><Win visible=\"true\"><Normal state=\"2\" left=\"0\" top=\"0\" "
          "width=\"0\" height=\"0\" /></Win></Window>",
          "<Window><Win visible=\"true\" state=\"2\" left=\"1\" top=\"1\" width=\"-5\" "
          "height=\"9\" /></Window>"}) {
        CWinSettings ws(0);
        ws.left = 5;
        ws.top = 6;
        ws.width = 300;
        ws.height = 200;
        ReadInto(ws, form);
        EXPECT_TRUE(ws.visible) << form;
        EXPECT_EQ(ws.state, 0) << form;
        EXPECT_EQ(ws.left, 5) << form;
        EXPECT_EQ(ws.top, 6) << form;
        EXPECT_EQ(ws.width, 300) << form;
        EXPECT_EQ(ws.height, 200) << form;
    }
}

TEST(WinSettings, PlacementIsTakenFromAndGivenToAWindow) {
    CWinSettings ws(1);
    QWidget form;
    form.move(40, 50);
    form.resize(320, 240);
    ws.SetWinSettings(&form); // never taken: the window stays where it is
    EXPECT_EQ(form.pos(), QPoint(40, 50));
    EXPECT_EQ(form.size(), QSize(320, 240));

    ws.GetWinSettings(&form);
    EXPECT_TRUE(ws.visible);
    EXPECT_EQ(ws.state, 0);
    EXPECT_EQ(ws.left, 40);
    EXPECT_EQ(ws.top, 50);
    EXPECT_EQ(ws.width, 320);
    EXPECT_EQ(ws.height, 240);
    ws.GetWinSettings(nullptr);
    EXPECT_FALSE(ws.visible);
    EXPECT_EQ(ws.width, 320);

    QWidget other;
    ws.left = 70;
    ws.top = -20;
    ws.width = 410;
    ws.height = 230;
    ws.state = 0;
    ws.SetWinSettings(&other);
    EXPECT_EQ(other.pos(), QPoint(70, 0));
    EXPECT_EQ(other.size(), QSize(410, 230));
    ws.state = 1;
    ws.SetWinSettings(&other);
    EXPECT_TRUE(other.windowState() & Qt::WindowMinimized);
    ws.state = 0;
    ws.SetWinSettings(&other);
    EXPECT_FALSE(other.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));

    // A window maximised already takes the stored bounds as its normal ones.
    QWidget maximised;
    maximised.setWindowState(Qt::WindowMaximized);
    ws.state = 2;
    ws.SetWinSettings(&maximised);
    EXPECT_TRUE(maximised.windowState() & Qt::WindowMaximized);
    ws.GetWinSettings(&maximised);
    EXPECT_EQ(ws.state, 2);
    EXPECT_EQ(ws.width, 410);
    EXPECT_EQ(ws.height, 230);
}

struct LegendTest : ::testing::Test {
    CTraces traces;
    CWinSettings ws{1};
    QImage image{400, 300, QImage::Format_RGB32};

    void SetUp() override {
        Preferences.LegendFontSize = 8;
        Preferences.LegendFrameWidth = 2;
        Preferences.LegendColorBox = false;
        Preferences.LegendColorText = false;
        Preferences.LegendBckColor = 0x101010;
        Preferences.LegendBckSelectedColor = 0x400000;
        Preferences.LegendFrameColor = 0x808080;
        image.fill(Qt::white);
    }
    CTrace* Add(const char* name, bool plot, TColor colour) {
        CTrace* t = kx9test::AddTrace(traces, TRACE_V, -1, name, TRACE_ANALOG);
        t->plot = plot;
        t->color = colour;
        return t;
    }
    void Draw() {
        kx9::CCanvas canvas(image);
        ws.DrawLegend(&canvas, nullptr, TRect{0, 0, 400, 300}, &traces);
    }
    TColor At(int x, int y) const { return TColor(image.pixel(x, y) & 0xFFFFFF); }
};

// TColor is blue in its high byte; a QImage pixel has red there.
TColor Rgb32(TColor c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TEST_F(LegendTest, SizePositionAndRowsOfALineSampleLegend) {
    // Names narrower than 20 pixels: the text column is 20 wide.
    Add("a", true, 0x00FF00);
    Add("b", false, 0x0000FF);
    Add("c", true, 0xFF0000)->selected = true;
    Add("d", true, 0x00FFFF);
    Draw();
    EXPECT_EQ(ws.row_height, 20); // 8 + 8 / 3 + 10
    // Line sample 2 * (2 + 8) + 20 = 40: width 20 + 40 + 4; right edge at 0.95 of 400.
    EXPECT_EQ(ws.legend_rect, (TRect{316, 15, 380, 79}));
    EXPECT_EQ(ws.legend_frame_rect, (TRect{312, 11, 384, 83}));
    // Body, the selected row, the line samples in the traces' colours.
    EXPECT_EQ(At(318, 30), Rgb32(0x101010));
    EXPECT_EQ(At(318, 45), Rgb32(0x400000));
    EXPECT_EQ(At(316 + 20, 15 + 10), Rgb32(0x00FF00));
    EXPECT_EQ(At(316 + 20, 35 + 10), Rgb32(0xFF0000));
    EXPECT_EQ(At(316 + 20, 55 + 10), Rgb32(0x00FFFF));
    EXPECT_EQ(At(315, 50), Rgb32(0x808080)); // the frame, 1 outside

    // Rows count the plotted traces only: 25 below the top is the second plotted, "c".
    EXPECT_EQ(ws.SelectLegendTrace(TPoint{330, 15 + 25}, nullptr, &traces), 2);
    EXPECT_EQ(ws.SelectLegendTrace(TPoint{330, 15 + 5}, nullptr, &traces), 0);
    EXPECT_EQ(ws.SelectLegendTrace(TPoint{330, 15 + 59}, nullptr, &traces), 3);
    EXPECT_EQ(ws.SelectLegendTrace(TPoint{330, 15 + 60}, nullptr, &traces), -1);

    EXPECT_TRUE(ws.GetLegend(TPoint{312, 11}));
    EXPECT_TRUE(ws.GetLegend(TPoint{384, 83}));
    EXPECT_FALSE(ws.GetLegend(TPoint{311, 40}));
    EXPECT_FALSE(ws.GetLegend(TPoint{350, 84}));
    EXPECT_TRUE(ws.GetLegendFrame(TPoint{317, 40}));
    EXPECT_TRUE(ws.GetLegendFrame(TPoint{350, 78}));
    EXPECT_FALSE(ws.GetLegendFrame(TPoint{318, 40}));
    EXPECT_FALSE(ws.GetLegendFrame(TPoint{378, 77}));
}

TEST_F(LegendTest, ColourBoxesAndTheLimitsOfThePosition) {
    Preferences.LegendColorBox = true;
    Add("a", true, 0x00FF00);
    Draw();
    // Box trunc(20 * 1.7) = 34: width 20 + 34 + 4 = 58.
    EXPECT_EQ(ws.legend_rect, (TRect{322, 15, 380, 39}));
    EXPECT_EQ(At(322 + 10, 15 + 10), Rgb32(0x00FF00)); // inside the box
    EXPECT_EQ(At(322 + 1, 15 + 10), Rgb32(0xFFFFFF));  // its white outline
    EXPECT_EQ(At(322 + 2, 15 + 10), Rgb32(0x000000));  // and the black one

    const struct {
        double x, y;
        TRect rect;
    } rows[] = {
        {5.0, 5.0, TRect{400 - 30, 270, 400 + 28, 294}},   // 30 pixels stay inside
        {-1.0, -1.0, TRect{30 - 58, 6, 30, 30}},           // 30 inside, the bottom 30 down
        {std::nan(""), INFINITY, TRect{322, 15, 380, 39}}, // no number: the default place
    };
    for (const auto& r : rows) {
        ws.legend_x = r.x;
        ws.legend_y = r.y;
        Draw();
        EXPECT_EQ(ws.legend_rect, r.rect) << r.x << " " << r.y;
    }
}

TEST_F(LegendTest, NoPlottedTraceShowsNoTracesAndSelectsNothing) {
    Add("hidden", false, 0x00FF00);
    Preferences.LegendTextColor = 0x00FFFF;
    Draw();
    EXPECT_EQ(ws.legend_rect.bottom - ws.legend_rect.top, 20 + 4);
    int text = 0;
    for (int x = ws.legend_rect.left; x < ws.legend_rect.right; ++x)
        for (int y = ws.legend_rect.top; y < ws.legend_rect.bottom; ++y)
            text += At(x, y) == Rgb32(0x00FFFF);
    EXPECT_GT(text, 10);
    EXPECT_EQ(ws.SelectLegendTrace(TPoint{ws.legend_rect.left + 5, ws.legend_rect.top + 5}, nullptr,
                                   &traces),
              -1);
    CTraces empty;
    EXPECT_EQ(ws.SelectLegendTrace(TPoint{0, 0}, nullptr, &empty), -1);
    CWinSettings fresh(1); // never drawn: row height 0
    EXPECT_EQ(fresh.SelectLegendTrace(TPoint{0, 0}, nullptr, &traces), -1);
}

TEST_F(LegendTest, DragOutlineDrawnTwiceLeavesNoTrace) {
    Add("a", true, 0x00FF00);
    Draw();
    const QImage before = image.copy();
    {
        kx9::CCanvas canvas(image);
        canvas.SetPenColor(0x123456);
        canvas.SetPenWidth(3);
        canvas.SetPenStyle(kx9::PenStyle::Dot);
        ws.DrawDragLegendRect(&canvas, TRect{100, 100, 200, 150});
        EXPECT_EQ(canvas.PenColor(), 0x123456);
        EXPECT_EQ(canvas.PenWidth(), 3);
        EXPECT_EQ(canvas.GetPenStyle(), kx9::PenStyle::Dot);
        EXPECT_FALSE(canvas.IsXor());
    }
    EXPECT_NE(image, before);
    {
        kx9::CCanvas canvas(image);
        ws.DrawDragLegendRect(&canvas, TRect{100, 100, 200, 150});
    }
    EXPECT_EQ(image, before);
}

} // namespace
} // namespace win_settings_test
