#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/Preferences.h"
#include "platform/gui/Canvas.h"
#include "values/NumText.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace gui_doc_grid_test {
namespace {

constexpr TColor kLine = 0xFFFFFF;
constexpr TColor kText = 0x0000FF;
constexpr int kFont = 13;
// A column that no dotted row (every 8 pixels) and no left label reaches.
constexpr int kProbe = 203;

// The document, an image with the pen and font a graph window sets, and the grid
// preferences, restored afterwards.
class GridTest : public ::testing::Test {
protected:
    CGuiDoc doc;
    QImage image;
    std::unique_ptr<kx9::CCanvas> canvas;
    int hor = Preferences.TranHorSize, vert = Preferences.TranVertSize;
    int leftRight = Preferences.TranLeftRight;

    void SetUp() override {
        Preferences.TranHorSize = 100;
        Preferences.TranVertSize = 150;
        Preferences.TranLeftRight = 0;
        NewImage(420, 320, kFont);
    }
    void TearDown() override {
        canvas.reset();
        Preferences.TranHorSize = hor;
        Preferences.TranVertSize = vert;
        Preferences.TranLeftRight = leftRight;
    }

    void NewImage(int w, int h, int fontHeight) {
        canvas.reset();
        image = QImage(w, h, QImage::Format_RGB32);
        image.fill(Qt::black);
        canvas = std::make_unique<kx9::CCanvas>(image);
        SetupCanvas(*canvas, fontHeight);
    }
    static void SetupCanvas(kx9::CCanvas& c, int fontHeight) {
        c.SetPenColor(kLine);
        c.SetPenStyle(kx9::PenStyle::Solid);
        kx9::CFont font{"Tahoma", 8, kText, false, false};
        c.SetFont(font, fontHeight);
    }

    TColor At(int x, int y) const { return canvas->GetPixel(x, y); }
    std::vector<int> LitRows(int x) const {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if (At(x, y) == kLine) rows.push_back(y);
        return rows;
    }
    std::vector<int> LitColumns(int y) const {
        std::vector<int> cols;
        for (int x = 0; x < image.width(); ++x)
            if (At(x, y) == kLine) cols.push_back(x);
        return cols;
    }
    int TextPixels(TRect r) const {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
                n += At(x, y) == kText;
        return n;
    }
    int TextPixelsAll() const { return TextPixels({0, 0, image.width(), image.height()}); }
    int LinePixelsAll() const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += At(x, y) == kLine;
        return n;
    }
    // True when the text pixels around (x, y) are exactly those of the text written alone
    // there with the same font: the label's place and its wording.
    bool LabelAt(int x, int y, const AnsiString& text, bool italic = false) const {
        QImage alone(image.width(), image.height(), QImage::Format_RGB32);
        alone.fill(Qt::black);
        int width = 0;
        {
            kx9::CCanvas c(alone);
            SetupCanvas(c, canvas->FontHeight());
            kx9::CFont f = c.Font();
            f.italic = italic;
            c.SetFont(f, canvas->FontHeight());
            c.TextOut(x, y, text);
            width = c.TextExtent(text).x;
        }
        int matched = 0;
        for (int yy = std::max(0, y - 2); yy < std::min(image.height(), y + kFont + 6); ++yy)
            for (int xx = std::max(0, x - 3); xx < std::min(image.width(), x + width + 3); ++xx) {
                const bool want = FromQ(alone.pixel(xx, yy)) == kText;
                const bool have = At(xx, yy) == kText;
                if (want != have) return false;
                matched += want;
            }
        return matched > 0;
    }
    static TColor FromQ(QRgb p) { return qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16); }
    int Width(const AnsiString& text) const { return canvas->TextExtent(text).x; }

    CTrace* AddTrace(double scale, double mid, bool selected = false, bool plot = true) {
        CTraces* traces = doc.m_doc->tran->traces.get();
        auto t = std::make_unique<CTrace>(traces);
        t->scale = scale;
        t->mid = mid;
        t->selected = selected;
        t->plot = plot;
        CTrace* p = t.get();
        traces->Add(std::move(t));
        return p;
    }
    bool Tran(TRect r, int plotHeight) {
        doc.GetAW(0)->plot_height = plotHeight;
        return doc.DrawTranGrid(canvas.get(), r, doc.m_tranSettings.get(), 0);
    }
    CScale& Freq() { return *doc.m_freqSettings->scale; }
};

// Rows lit at a column, each expected row allowed one pixel of rounding.
void ExpectRows(const std::vector<int>& lit, const std::vector<int>& expected) {
    ASSERT_EQ(lit.size(), expected.size()) << ::testing::PrintToString(lit);
    for (size_t i = 0; i < lit.size(); ++i)
        EXPECT_LE(std::abs(lit[i] - expected[i]), 1) << ::testing::PrintToString(lit);
}

TEST_F(GridTest, TranLinesAtTheStepsOfTheCommonScale) {
    AddTrace(1.0, 0.0);
    AddTrace(1.0000005, 0.0); // within the comparison's 1e-6
    const TRect pane{0, 0, 400, 300};
    ASSERT_TRUE(Tran(pane, 300));
    // Values -1 .. 1 over 300 rows; step 0.5 (lines 150 pixels apart at 2 x 100).
    EXPECT_EQ(LitRows(kProbe), (std::vector<int>{75, 150, 225, 300}));
    EXPECT_TRUE(LabelAt(6, 76, sprintf3(0.5, 10)));
    EXPECT_TRUE(LabelAt(6, 151, sprintf3(0.0, 10)));
    EXPECT_TRUE(LabelAt(6, 226, sprintf3(-0.5, 10)));
    // The comparison sees a label one pixel off and another wording.
    EXPECT_FALSE(LabelAt(7, 76, sprintf3(0.5, 10)));
    EXPECT_FALSE(LabelAt(6, 75, sprintf3(0.5, 10)));
    EXPECT_FALSE(LabelAt(6, 76, sprintf3(0.25, 10)));
    EXPECT_EQ(TextPixels({0, 290, 420, 320}), 0); // no label within two font heights of the bottom
}

TEST_F(GridTest, TranScalesMustAgreeUnlessOneIsSelected) {
    AddTrace(1.0, 0.0);
    CTrace* other = AddTrace(1.01, 0.0);
    AddTrace(5.0, 0.0, false, false); // not plotted: not compared
    const TRect pane{0, 0, 400, 300};
    EXPECT_FALSE(Tran(pane, 300));
    EXPECT_EQ(LinePixelsAll() + TextPixelsAll(), 0);

    // The selected trace gives the scale: -1.01 .. 1.01, step 0.5.
    other->selected = true;
    ASSERT_TRUE(Tran(pane, 300));
    EXPECT_EQ(LitRows(kProbe), (std::vector<int>{1, 75, 150, 224, 298}));

    // A second selected trace with another scale leaves no common one.
    NewImage(420, 320, kFont);
    AddTrace(2.0, 0.0, true);
    EXPECT_FALSE(Tran(pane, 300));
    EXPECT_EQ(LinePixelsAll(), 0);
}

TEST_F(GridTest, TranScaleZeroDrawsAsOne) {
    AddTrace(0.0, 0.0);
    AddTrace(1.0, 0.0);
    ASSERT_TRUE(Tran({0, 0, 400, 300}, 300));
    EXPECT_EQ(LitRows(kProbe), (std::vector<int>{75, 150, 225, 300}));
}

TEST_F(GridTest, TranNegativeScaleLabelsTheRealValues) {
    AddTrace(-1.0, 2.0);
    ASSERT_TRUE(Tran({0, 0, 400, 300}, 300));
    // A value v shows at (v - 2) / -1: 1.5 in the upper half, 2.5 in the lower.
    EXPECT_EQ(LitRows(kProbe), (std::vector<int>{75, 150, 225, 300}));
    EXPECT_TRUE(LabelAt(6, 76, sprintf3(1.5, 10)));
    EXPECT_TRUE(LabelAt(6, 151, sprintf3(2.0, 10)));
    EXPECT_TRUE(LabelAt(6, 226, sprintf3(2.5, 10)));
}

TEST_F(GridTest, TranPaneOffsetRightLabelsAndSwitches) {
    AddTrace(2.0, 10.0);
    Preferences.TranLeftRight = 1;
    // A pane from row 100 to 300 whose plot is 400 rows high: values 10 -/+ 1, step 0.5.
    const TRect pane{0, 100, 400, 300};
    ASSERT_TRUE(Tran(pane, 400));
    EXPECT_EQ(LitRows(kProbe), (std::vector<int>{150, 200, 250, 300}));
    const AnsiString text = sprintf3(10.5, 10);
    EXPECT_TRUE(LabelAt(400 - 4 - Width(text), 151, text));
    EXPECT_EQ(TextPixels({0, 100, 100, 300}), 0);

    NewImage(420, 320, kFont);
    doc.m_tranSettings->numbers = false;
    ASSERT_TRUE(Tran(pane, 400));
    EXPECT_EQ(TextPixelsAll(), 0);
    EXPECT_EQ(LitRows(kProbe).size(), 4u);
}

TEST_F(GridTest, TranWithoutRoomOrTracesDrawsNothing) {
    EXPECT_FALSE(Tran({0, 0, 400, 300}, 300)); // no plotted trace
    AddTrace(1.0, 0.0);
    EXPECT_TRUE(Tran({0, 0, 400, 300}, 0));  // no plot height
    EXPECT_TRUE(Tran({0, 0, 400, 25}, 300)); // lower than two font heights
    EXPECT_TRUE(doc.DrawTranGrid(canvas.get(), {0, 0, 400, 300}, doc.m_tranSettings.get(), 5));
    EXPECT_EQ(LinePixelsAll() + TextPixelsAll(), 0);
}

TEST_F(GridTest, MagnitudeDecadesWithTheLabelRule) {
    CScale& s = Freq();
    s.vlog = true;
    s.db = false;
    s.SetFreqVert(1000, 1);
    const TRect pane{0, 0, 400, 300};
    doc.DrawACGrid(canvas.get(), pane, doc.m_freqSettings.get(), true);
    // 15 pixels added at each end: decades 90 rows apart, 1 at row 285.
    ExpectRows(LitRows(kProbe), {15, 105, 195, 285});
    const int y1 = LitRows(kProbe).back();
    EXPECT_TRUE(LabelAt(6, y1 + 1 - 15, sprintf3(1.0, 12))); // lifted above the bottom rows
    EXPECT_TRUE(LabelAt(6, LitRows(kProbe)[1] + 1, sprintf3(100.0, 12)));
    EXPECT_TRUE(LabelAt(6, LitRows(kProbe)[0] + 1, sprintf3(1000.0, 12)));

    // In a pane of its own the bottom label is drawn unlifted.
    NewImage(420, 320, kFont);
    doc.DrawACGrid(canvas.get(), pane, doc.m_freqSettings.get(), false);
    EXPECT_TRUE(LabelAt(6, LitRows(kProbe).back() + 1, sprintf3(1.0, 12)));
}

TEST_F(GridTest, MagnitudeMinorRowsAndSkippedDecades) {
    CScale& s = Freq();
    s.vlog = true;
    s.db = false;
    s.SetFreqVert(100, 1);
    NewImage(420, 620, kFont);
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 600}, doc.m_freqSettings.get(), true);
    // 2 decades over 600 rows: decades 285 rows apart and dotted rows for 2 ... 9.
    ExpectRows(LitRows(kProbe), {15, 300, 585});
    // The row of 2: 600 - (log10 2 + 15 / 285) x 285 = 499.2.
    const std::vector<int> dots = LitColumns(499);
    ASSERT_FALSE(dots.empty());
    for (int x : dots)
        EXPECT_EQ(x % 8, 0) << x;
    EXPECT_EQ(dots.front(), 0);
    EXPECT_EQ(dots.back(), 392);

    // Twelve decades over 300 rows: a full line every fifth decade, dotted rows between.
    s.SetFreqVert(1e6, 1e-6);
    NewImage(420, 320, kFont);
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), true);
    ExpectRows(LitRows(kProbe), {37, 150, 262});
    for (int y : {285, 240}) {
        const std::vector<int> row = LitColumns(y);
        ASSERT_EQ(row.size(), 50u) << y;
        EXPECT_EQ(row[1], 8);
    }
    EXPECT_TRUE(LabelAt(6, LitRows(kProbe)[1] + 1, sprintf3(1.0, 12)));
}

TEST_F(GridTest, MagnitudeLinearStepsOnAShortLogarithmicAxis) {
    CScale& s = Freq();
    s.vlog = true;
    s.db = false;
    s.SetFreqVert(10, 1);
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), true);
    // 0.88 .. 11.4 after the extension: step 4, lines at 4 and 8 on the logarithmic rows.
    ExpectRows(LitRows(kProbe), {41, 122});
    EXPECT_TRUE(LabelAt(6, LitRows(kProbe)[1] + 1, sprintf3(4.0, 12)));
}

TEST_F(GridTest, MagnitudeDecibelsAndLinear) {
    // The default scale: 100 to 1e-4 in decibels, 40 to -80 dB.
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), true);
    ExpectRows(LitRows(kProbe), {105, 217});
    EXPECT_TRUE(LabelAt(6, LitRows(kProbe)[0] + 1, sprintf3(0.0, 12) + " dB"));
    EXPECT_TRUE(LabelAt(6, LitRows(kProbe)[1] + 1, sprintf3(-50.0, 12) + " dB"));

    CScale& s = Freq();
    s.vlog = false;
    s.SetFreqVert(10, 0);
    NewImage(420, 320, kFont);
    Preferences.TranLeftRight = 1;
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), true);
    ExpectRows(LitRows(kProbe), {69, 177, 285});
    const AnsiString four = sprintf3(4.0, 12);
    EXPECT_TRUE(LabelAt(400 - 4 - Width(four), LitRows(kProbe)[1] + 1, four));
}

TEST_F(GridTest, MagnitudeWithoutRoomOrRangeDrawsNothing) {
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 30}, doc.m_freqSettings.get(), true); // H' 0
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 20}, doc.m_freqSettings.get(), true);
    CScale& s = Freq();
    s.db = false;
    s.bot = -1; // no logarithm
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), true);
    s.vlog = false;
    s.top = s.bot = 0; // no width
    doc.DrawACGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), true);
    EXPECT_EQ(LinePixelsAll() + TextPixelsAll(), 0);
}

TEST_F(GridTest, PhaseLinesEveryNinetyDegrees) {
    canvas->SetPenStyle(kx9::PenStyle::Dot);
    canvas->SetPenStyle(kx9::PenStyle::Solid); // the lines are checked solid
    doc.DrawACPhaseGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), 2);
    // e = 15, n = 6, dd = 60: step 90 from -180 at row 285 to 180 at row 15.
    EXPECT_EQ(LitRows(kProbe), (std::vector<int>{15, 82, 150, 217, 285}));
    const AnsiString text = "-180";
    EXPECT_TRUE(LabelAt(400 - 10 - Width(text), 285 - 15, text, true));
    EXPECT_TRUE(LabelAt(400 - 10 - Width("90"), 82 - 15, "90", true));
    EXPECT_FALSE(canvas->Font().italic); // the font is restored
    EXPECT_EQ(canvas->GetPenStyle(), kx9::PenStyle::Dot);
}

TEST_F(GridTest, PhaseTicksInTheSharedPane) {
    canvas->SetPenStyle(kx9::PenStyle::Dot);
    doc.DrawACPhaseGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), 1);
    // Solid 10-pixel ticks at the right edge, nothing across the plot.
    EXPECT_TRUE(LitRows(kProbe).empty());
    const std::vector<int> tick = LitColumns(150);
    ASSERT_GE(tick.size(), 9u);
    EXPECT_EQ(tick.front(), 390);
    EXPECT_LE(tick.back(), 400);
    for (size_t i = 1; i < tick.size(); ++i)
        EXPECT_EQ(tick[i], tick[i - 1] + 1);

    NewImage(420, 320, kFont);
    Preferences.TranLeftRight = 1;
    doc.DrawACPhaseGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), 1);
    EXPECT_EQ(LitColumns(150).front(), 0);
    EXPECT_LE(LitColumns(150).back(), 10);
    EXPECT_TRUE(LabelAt(10, 150 - 15, "0", true));
}

TEST_F(GridTest, PhaseOffEqualEndsAndLowPanes) {
    doc.DrawACPhaseGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), 0);
    EXPECT_EQ(LinePixelsAll() + TextPixelsAll(), 0);
    // A pane too low for label rows draws what fits and stays bounded.
    doc.DrawACPhaseGrid(canvas.get(), {0, 0, 400, 20}, doc.m_freqSettings.get(), 2);
    EXPECT_EQ(LinePixelsAll(), 0);
    // Equal ends show 360 degrees upward from the bottom one.
    CScale& s = Freq();
    s.pht = s.phb = 0;
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    doc.DrawACPhaseGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), 2);
    EXPECT_EQ(LitRows(kProbe), (std::vector<int>{15, 82, 150, 217, 285}));
    EXPECT_TRUE(LabelAt(400 - 10 - Width("360"), 0, "360", true));
}

TEST_F(GridTest, FrequencyDecadesLabelEveryStep) {
    CScale& s = Freq();
    s.SetFreqHor(1, 1e6);
    doc.DrawACVertGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), 150);
    // 6 decades over 400 columns: step 4 decades, a line at 10k and dotted columns between.
    EXPECT_EQ(LitColumns(3), (std::vector<int>{266}));
    for (int x : {66, 133, 200, 333}) {
        EXPECT_EQ(At(x, 0), kLine) << x;
        EXPECT_EQ(At(x, 8), kLine) << x;
        EXPECT_NE(At(x, 3), kLine) << x;
    }
    const int labelY = 300 - kFont - 4;
    EXPECT_TRUE(LabelAt(4, labelY, sprintf3(1.0, 12)));
    EXPECT_TRUE(LabelAt(270, labelY, sprintf3(1e4, 12)));
    EXPECT_TRUE(LabelAt(270, 150 - kFont - 4, sprintf3(1e4, 12))); // above the split too
}

TEST_F(GridTest, FrequencyMinorColumnsAndShortRanges) {
    CScale& s = Freq();
    s.SetFreqHor(10, 1000);
    doc.DrawACVertGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), -1);
    // Every decade labelled, a line at 100 (none at the left edge) and dotted columns at 2, 4,
    // 6 and 8 times each decade.
    EXPECT_EQ(LitColumns(3), (std::vector<int>{200}));
    EXPECT_EQ(LitColumns(8), (std::vector<int>{60, 120, 156, 181, 200, 260, 320, 356, 381}));
    EXPECT_TRUE(LabelAt(4, 300 - kFont - 4, sprintf3(10.0, 12)));
    EXPECT_TRUE(LabelAt(204, 300 - kFont - 4, sprintf3(100.0, 12)));

    // Less than 20 to 1: equal steps of 40 on the logarithmic axis.
    s.SetFreqHor(10, 100);
    NewImage(420, 320, kFont);
    doc.DrawACVertGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), -1);
    EXPECT_EQ(LitColumns(3), (std::vector<int>{241, 361}));
}

TEST_F(GridTest, FrequencyLinearAndLabelsThatDoNotFit) {
    CScale& s = Freq();
    s.hlog = false;
    s.SetFreqHor(0, 1000);
    doc.DrawACVertGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), -1);
    EXPECT_EQ(LitColumns(3), (std::vector<int>{160, 320})); // none at the left edge
    EXPECT_TRUE(LabelAt(4, 300 - kFont - 4, sprintf3(0.0, 12)));
    EXPECT_TRUE(LabelAt(164, 300 - kFont - 4, sprintf3(400.0, 12)));

    // With a big font the label at column 376 would reach past the right edge.
    s.SetFreqHor(0, 85);
    NewImage(420, 320, 40);
    ASSERT_GE(Width(sprintf3(80.0, 12)) + 376, 398);
    doc.DrawACVertGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), -1);
    EXPECT_EQ(LitColumns(3), (std::vector<int>{188, 376}));
    EXPECT_EQ(TextPixels({370, 0, 420, 320}), 0);
    EXPECT_GT(TextPixels({190, 0, 370, 320}), 0);
}

TEST_F(GridTest, FrequencyEmptyLogarithmicRangeWidensToSixDecades) {
    CScale& s = Freq();
    s.left = 10;
    s.right = 5;
    doc.DrawACVertGrid(canvas.get(), {0, 0, 400, 300}, doc.m_freqSettings.get(), -1);
    EXPECT_EQ(s.right, 1e7);
    EXPECT_EQ(LitColumns(3), (std::vector<int>{200})); // 10k, every fourth decade
    EXPECT_EQ(At(0, 8), kLine);                        // 10 dotted
    NewImage(420, 320, kFont);
    doc.DrawACVertGrid(canvas.get(), {0, 0, 1, 300}, doc.m_freqSettings.get(), -1);
    EXPECT_EQ(LinePixelsAll() + TextPixelsAll(), 0);
}

} // namespace
} // namespace gui_doc_grid_test
