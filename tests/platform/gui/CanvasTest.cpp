/*
 * Tests the drawing layer on images in memory and on real widgets: colours, the canvas with its
 * pens, clipping and text boxes, message boxes, the choice of a monitor and the surface that shows
 * an image. Canvas results are read back pixel by pixel from the image drawn on. The message box
 * and surface tests need a running application, since they depend on its event loop.
 */
#include "platform/gui/Canvas.h"

#include "platform/gui/Color.h"
#include "platform/gui/DrawSurface.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Monitors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace canvas_test {
namespace {

QImage CanvasTestImage(TColor background) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(kx9::ToQColor(background));
    return image;
}

TEST(GuiColor, ConvertsBgrValuesAndKnowsNoColour) {
    // Red is in the lowest byte and blue in the third, the reverse of the usual RRGGBB order, so
    // 0x123456 has red 0x56.
    const QColor q = kx9::ToQColor(0x123456);
    EXPECT_EQ(q.red(), 0x56);
    EXPECT_EQ(q.green(), 0x34);
    EXPECT_EQ(q.blue(), 0x12);
    EXPECT_EQ(kx9::FromQColor(QColor(0x56, 0x34, 0x12)), 0x123456);
    EXPECT_FALSE(kx9::ToQColor(kx9::kNoColor).isValid());
    EXPECT_EQ(kx9::Rgb(1, 2, 3), 0x030201);
    // A system colour resolves to an opaque value without its flag.
    EXPECT_EQ(kx9::ResolveColor(kx9::kBtnFaceColor) & TColor(0xFF000000u), 0);
}

TEST(GuiCanvas, XorDrawingTwiceRestoresTheImage) {
    QImage image = CanvasTestImage(0x336699);
    const QImage before = image.copy();
    {
        // The canvas has a scope of its own so that it has let go of the image before the
        // comparison.
        kx9::CCanvas canvas(image);
        canvas.SetPenMode(kx9::PenMode::Xor);
        canvas.SetPenColor(0x00FF00);
        canvas.SetPenWidth(3);
        // Both passes draw the same shapes with the same colours, and a pixel combined twice with
        // one value returns to its start. This holds where shapes overlap too, because the order
        // of the combinations does not matter.
        for (int pass = 0; pass < 2; ++pass) {
            canvas.MoveTo(2, 2);
            canvas.LineTo(60, 40);
            canvas.SetBrushColor(0x0000FF);
            canvas.Ellipse(10, 10, 30, 30);
            canvas.FillRect({40, 5, 50, 15});
        }
    }
    EXPECT_EQ(image, before);
}

TEST(GuiCanvas, XorOfTheBackgroundAndACursorColourShowsTheCursorColour) {
    QImage image = CanvasTestImage(0x000000);
    {
        kx9::CCanvas canvas(image);
        canvas.SetPenMode(kx9::PenMode::Xor);
        // The pen is the background combined with the wanted colour, so drawing cancels the
        // background and leaves the wanted colour: b ^ (b ^ c) = c.
        canvas.SetPenColor(0x000000 ^ 0x0000FF);
        canvas.MoveTo(0, 10);
        canvas.LineTo(63, 10);
        EXPECT_EQ(canvas.GetPixel(30, 10), 0x0000FF);
        EXPECT_EQ(canvas.GetPixel(30, 20), 0x000000);
    }
}

// Each line takes the pen set last, also when the same pen is set again or a pixel or a text
// was drawn in another colour between.
TEST(GuiCanvas, LinesTakeThePenSetLast) {
    QImage image = CanvasTestImage(0xFFFFFF);
    kx9::CCanvas canvas(image);
    const auto line = [&canvas](int y) {
        canvas.MoveTo(0, y);
        canvas.LineTo(63, y);
    };
    canvas.SetPenColor(0x0000FF);
    line(4);
    canvas.SetPenColor(0x0000FF);
    canvas.SetPenWidth(1);
    line(8);
    canvas.SetPixel(30, 12, 0x00FF00);
    canvas.TextOut(0, 14, "x");
    line(26);
    canvas.SetPenColor(0xFF0000);
    line(30);
    canvas.SetPenWidth(3);
    line(36);
    canvas.SetPenStyle(kx9::PenStyle::Dot);
    line(42);
    EXPECT_EQ(canvas.GetPixel(20, 4), 0x0000FF);
    EXPECT_EQ(canvas.GetPixel(20, 8), 0x0000FF);
    EXPECT_EQ(canvas.GetPixel(30, 12), 0x00FF00);
    EXPECT_EQ(canvas.GetPixel(20, 26), 0x0000FF);
    EXPECT_EQ(canvas.GetPixel(20, 30), 0xFF0000);
    // The row above is still white, so the line at 30 was one pixel wide; the width of 3 was set
    // after it.
    EXPECT_EQ(canvas.GetPixel(20, 29), 0xFFFFFF);
    // Three pixels wide, one row either side.
    EXPECT_EQ(canvas.GetPixel(20, 35), 0xFF0000);
    EXPECT_EQ(canvas.GetPixel(20, 37), 0xFF0000);
    // Dotted: some of the row is left white.
    int white = 0;
    for (int x = 0; x < 64; ++x)
        white += canvas.GetPixel(x, 42) == 0xFFFFFF;
    // The limit is loose because the exact dot pattern is of no interest; a solid line would leave
    // no white at all.
    EXPECT_GT(white, 8);
}

TEST(GuiCanvas, ClipRegionLimitsDrawingForItsLifetime) {
    QImage image = CanvasTestImage(0xFFFFFF);
    kx9::CCanvas canvas(image);
    canvas.SetBrushColor(0x000000);
    {
        kx9::CClipRegion clip(&canvas, {0, 0, 10, 10});
        // The fill asks for the whole image, but only the ten by ten corner may change. The same
        // fill after the scope has to reach the rest.
        canvas.FillRect({0, 0, 64, 48});
    }
    EXPECT_EQ(canvas.GetPixel(5, 5), 0x000000);
    EXPECT_EQ(canvas.GetPixel(20, 20), 0xFFFFFF);
    canvas.FillRect({0, 0, 64, 48});
    EXPECT_EQ(canvas.GetPixel(20, 20), 0x000000);
}

// Ink of the canvas' font colour in the rectangle.
int Ink(const kx9::CCanvas& canvas, TRect r) {
    // Only exact black is counted, so grey pixels at softened glyph edges are left out, and the
    // right and bottom edges of the rectangle are exclusive.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += canvas.GetPixel(x, y) == 0x000000;
    return n;
}

TEST(GuiCanvas, KeptTextBoxesAreTheCellsAndApartTextsNeverMeet) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    kx9::CCanvas canvas(image);
    kx9::CFont font;
    font.color = 0x000000;
    canvas.SetFont(font, 16);
    // The cell is measured, not written as numbers, because it depends on the font the machine
    // provides.
    const TPoint cell = canvas.TextExtent("888");
    // The canvas gets the address of this vector and adds to it while drawing, so it has to stay
    // alive until the keeping is ended.
    std::vector<kx9::STextBox> boxes;

    // Only kept: every text is written and listed with its cell.
    canvas.KeepTextBoxes(&boxes, false);
    canvas.TextOut(10, 10, "888");
    canvas.TextOut(12, 12, "888");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].box, (TRect{12, 12, 12 + cell.x, 12 + cell.y}));
    EXPECT_EQ(boxes[1].text, "888");

    // Apart: a text meeting a listed cell is left out; one that only touches it is written.
    boxes.clear();
    canvas.KeepTextBoxes(&boxes, true);
    canvas.TextOut(10, 50, "888");
    // This text starts on the last column of the first cell and is dropped. The next starts one
    // pixel further, on the exclusive right edge, and is written, so three calls leave two boxes.
    canvas.TextOut(10 + cell.x - 1, 50, "888");
    canvas.TextOut(10 + cell.x, 50, "888");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].box.left, 10 + cell.x);
    // Being listed is not enough: black pixels prove the text was drawn too.
    EXPECT_GT(Ink(canvas, {10 + cell.x, 50, 10 + 2 * cell.x, 50 + cell.y}), 0);

    // Ended: nothing more is listed or left out.
    canvas.KeepTextBoxes(nullptr, false);
    canvas.TextOut(10, 50, "888");
    EXPECT_EQ(boxes.size(), 2u);
}

TEST(GuiCanvas, CoordinatesFarOutsideTheImageAreClamped) {
    QImage image = CanvasTestImage(0xFFFFFF);
    kx9::CCanvas canvas(image);
    canvas.SetPenColor(0x000000);
    // Each end fits a 32-bit int, but the distance between them, 4000000000, does not. The visible
    // part of the line must still be drawn.
    canvas.MoveTo(-2000000000, 20);
    canvas.LineTo(2000000000, 20);
    EXPECT_EQ(canvas.GetPixel(30, 20), 0x000000);
}

TEST(GuiMessageBox, CutsCaptionAndTextWithoutSplittingACharacter) {
    const std::string caption(300, 'c');
    EXPECT_EQ(kx9::CutCaption(caption).size(), 255u);
    // 1022 bytes and a two-byte character: the character does not fit and goes whole.
    const std::string text = std::string(1022, 't') + "\xc3\xa4" + "tail";
    // The limit is 1023 bytes, and 1022 + 2 is one more. What follows the character is dropped as
    // well, although a single byte would still fit.
    EXPECT_EQ(kx9::CutMessageText(text), std::string(1022, 't'));
    EXPECT_EQ(kx9::CutMessageText("short"), "short");
}

// Answers the next modal box with the given button and records its texts.
void AnswerNextBox(QMessageBox::StandardButton button, QString* title, QString* text) {
    // A modal box blocks its caller, so the answer has to come from a timer that is started before
    // the box is opened. Title and text are written later through the pointers, so both strings
    // must outlive the box.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, button, title, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box is not up yet; the next tick looks again.
        if (!box) return;
        *title = box->windowTitle();
        *text = box->text();
        if (QAbstractButton* b = box->button(button)) b->click();
        timer->stop();
        // The timer is inside its own signal here, so its deletion is left to the event loop.
        timer->deleteLater();
    });
    timer->start();
}

TEST(GuiMessageBox, ShowsTheCutTextsAndReportsTheAnswer) {
    QString title, text;
    AnswerNextBox(QMessageBox::No, &title, &text);
    EXPECT_FALSE(kx9::ShowMessageBox(kx9::MessageKind::Question, "Save", "Save changes?"));
    EXPECT_EQ(title, "Save");
    EXPECT_EQ(text, "Save changes?");
    AnswerNextBox(QMessageBox::Yes, &title, &text);
    EXPECT_TRUE(kx9::ShowMessageBox(kx9::MessageKind::Question, "Q", "Yes?"));
    AnswerNextBox(QMessageBox::Ok, &title, &text);
    kx9::ShowMessageBox(kx9::MessageKind::Warning, std::string(400, 'x'), std::string(2000, 'y'));
    // The sizes count UTF-16 units, which equal bytes for these plain letters.
    EXPECT_EQ(title.size(), 255);
    EXPECT_EQ(text.size(), 1023);
}

TEST(GuiMonitors, TheMonitorOfAWindowIsTheOneHoldingItsCentreElseTheNearest) {
    const std::vector<TRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    EXPECT_EQ(kx9::MonitorOf(monitors, {100, 100, 600, 500}), 0);
    // The window starts on the first monitor, but its centre is at x = 2100, past the border at
    // 1920. The next two have centres outside both monitors and take the nearest.
    EXPECT_EQ(kx9::MonitorOf(monitors, {1800, 100, 2400, 500}), 1);
    EXPECT_EQ(kx9::MonitorOf(monitors, {5000, 100, 5400, 500}), 1);
    EXPECT_EQ(kx9::MonitorOf(monitors, {-900, -900, -500, -500}), 0);
    // Without monitors there is no index to give, hence -1.
    EXPECT_EQ(kx9::MonitorOf({}, {0, 0, 10, 10}), -1);
    EXPECT_FALSE(kx9::MonitorRects().empty());
}

TEST(GuiDrawSurface, PaintsItsScreenImageAndKeepsItAcrossResizes) {
    kx9::CDrawSurface surface;
    surface.SetBackground(0x000080);
    surface.resize(80, 60);
    surface.ReplaceImage(surface.NewImage()); // the first image had the old background
    surface.show();
    // The long limit matters only on failure; the wait ends as soon as the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface, 60000));
    EXPECT_EQ(surface.ScreenImage().size(), QSize(80, 60));
    {
        // Drawing goes straight into the surface's own image, and the canvas is gone before the
        // surface is painted from it.
        kx9::CCanvas canvas(surface.ScreenImage());
        canvas.SetBrushColor(0x00FF00);
        canvas.FillRect({10, 10, 20, 20});
    }
    surface.Invalidate({10, 10, 20, 20});
    const QImage shown = surface.grab().toImage();
    EXPECT_EQ(kx9::FromQColor(QColor(shown.pixel(15, 15))), 0x00FF00);
    EXPECT_EQ(kx9::FromQColor(QColor(shown.pixel(40, 40))), 0x000080);
    surface.resize(100, 70);
    // The resize reaches the surface through the event loop.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return surface.ScreenImage().size() == QSize(100, 70); }, 60000));
    // The green square was drawn before the resize and has to survive it, while (90, 65) lies
    // outside the old 80 by 60 area and has to show the background.
    EXPECT_EQ(kx9::FromQColor(QColor(surface.ScreenImage().pixel(15, 15))), 0x00FF00);
    EXPECT_EQ(kx9::FromQColor(QColor(surface.ScreenImage().pixel(90, 65))), 0x000080);
    QImage full = surface.NewImage();
    full.fill(Qt::white);
    surface.ReplaceImage(std::move(full));
    // Replacing the image discards the kept drawing too, so the green square has turned white.
    EXPECT_EQ(kx9::FromQColor(QColor(surface.grab().toImage().pixel(15, 15))), 0xFFFFFF);
}

} // namespace
} // namespace canvas_test
