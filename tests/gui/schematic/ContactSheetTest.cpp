/*
 * Draws every type in the element set in four directions, plain and mirrored, and tests each
 * picture three ways. The ink must stay within the symbol's box, an XOR drawing repeated must
 * leave its background as it was, and each type must show something in at least one orientation.
 * One cell is rendered and judged at a time, then copied into a sheet with a row per type, saved
 * as a picture for viewing. Failures are gathered by name and reported after the loop, so one run
 * lists them all.
 */
#include "document/ElemSet.h"
#include "gui/schematic/Element.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "platform/gui/Color.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace contact_sheet_test {
namespace {

constexpr int kScale = 12;     // pixels per grid unit
constexpr int kCellUnits = 10; // a cell is 10 x 10 grid units
constexpr int kCell = kScale * kCellUnits;

// The grid extent of a carried symbol: its body and its pins.
TRect GridExtentOf(const CElement& e) {
    // Pins can only widen the body's rectangle, so a symbol without pins keeps its body as the
    // extent.
    TRect r = e.GetBody();
    for (int i = 0; i < e.GetPctPinCount(); ++i) {
        const TPoint p = e.GetPctPinPoint(i);
        r.left = std::min(r.left, p.x), r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y), r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

// A background that differs from pixel to pixel, so that an XOR mistake cannot hide.
QImage PatternImage() {
    // The masks wrap each channel into a byte: at x = 40 red is 280 & 0xFF = 24.
    QImage image(kCell, kCell, QImage::Format_RGB32);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF));
    return image;
}

struct SCellResult {
    QImage image;
    bool inside = true;
    bool xor_restores = true;
};

// Draws the symbol in one orientation, centred in its cell.
SCellResult DrawCell(const SElemType* type, int dir, bool mir) {
    SCellResult result;
    CElement e;
    e.SetCursElement(type->code, {0, 0}, dir, 0);
    // Set before the extent is taken, so that centre and box are computed from the element as it
    // will be drawn.
    e.m_mir = mir;
    const TRect extent = GridExtentOf(e);
    CVC vc;
    vc.m_size = kScale;
    // Dividing by 2.0 keeps half units: an extent from -1 to 2 is centred on 0.5.
    vc.m_centerX = (extent.left + extent.right) / 2.0;
    vc.m_centerY = (extent.top + extent.bottom) / 2.0;
    vc.UpdateVC({0, 0, kCell, kCell});

    const TColor background = 0xFFFFFF;
    result.image = QImage(kCell, kCell, QImage::Format_RGB32);
    result.image.fill(kx9::ToQColor(background));
    {
        kx9::CCanvas canvas(result.image);
        e.m_elemColor = 0x000000;
        // This changes the global preferences and leaves them changed; the calling test puts them
        // back.
        Preferences.CirBckColor = background;
        e.DrawPct(nullptr, &canvas, &vc, true);
    }
    // The box: the extent widened by one grid unit on every side, for pin stubs and marks.
    const TPoint a = vc.GridToScreen({extent.left - 1, extent.top - 1});
    // An extent from -2 to 2 gives a box from -3 to 3, 72 of the cell's 120 pixels. The box fits
    // the cell while the extent is at most 8 units each way. Pixels on its edge count as inside.
    const TPoint b = vc.GridToScreen({extent.right + 1, extent.bottom + 1});
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            if ((result.image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF &&
                (x < a.x || x > b.x || y < a.y || y > b.y))
                result.inside = false;

    QImage pattern = PatternImage();
    // A deep copy, taken before any drawing, to compare with afterwards.
    const QImage before = pattern.copy();
    {
        kx9::CCanvas canvas(pattern);
        canvas.SetPenMode(kx9::PenMode::Xor);
        // As the cursor carries it: in background XOR cursor colour, with its diamond.
        e.m_cursor = true;
        e.DrawPct(nullptr, &canvas, &vc, true);
        // Both passes must use the same element state and view, since a pixel returns to its value
        // only after an even number of identical XORs.
        e.DrawPct(nullptr, &canvas, &vc, true);
    }
    result.xor_restores = pattern == before;
    return result;
}

TEST(GuiContactSheet, EveryTypeDrawsInsideItsBoxAndXorTwiceRestoresTheBackground) {
    const SPreferences saved = Preferences;
    const int types = int(ElemSet.Count());
    // A failed assertion leaves the test here, before DrawCell has touched the preferences.
    ASSERT_GT(types, 50);
    QImage sheet(8 * kCell, types * kCell, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    std::vector<std::string> outside, xor_broken, blank;
    {
        QPainter painter(&sheet);
        for (int i = 0; i < types; ++i) {
            const SElemType* type = ElemSet.GetElemType(i);
            bool drew = false;
            for (int k = 0; k < 8; ++k) {
                // Columns 0 to 3 are plain and 4 to 7 mirrored, so k = 6 is direction 2 mirrored.
                const SCellResult cell = DrawCell(type, k % 4, k >= 4);
                painter.drawImage(k * kCell, i * kCell, cell.image);
                const std::string name = std::string(type->code) + " dir " + std::to_string(k % 4) +
                                         (k >= 4 ? " mirrored" : "");
                if (!cell.inside) outside.push_back(name);
                if (!cell.xor_restores) xor_broken.push_back(name);
                // The flag lasts over all eight orientations, and the scan stops at the first
                // pixel that isn't white.
                for (int y = 0; y < kCell && !drew; ++y)
                    for (int x = 0; x < kCell && !drew; ++x)
                        drew = (cell.image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
            }
            if (!drew) blank.push_back(type->code);
            painter.setPen(Qt::lightGray);
            painter.drawLine(0, i * kCell, 8 * kCell, i * kCell);
        }
    }
    Preferences = saved;
    // Beside the test program, whatever folder it is started from.
    EXPECT_TRUE(sheet.save(QCoreApplication::applicationDirPath() + "/gui_contact_sheet.png"));
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& x : v)
            s += "\n  " + x;
        return s;
    };
    EXPECT_TRUE(blank.empty()) << "types without a picture:" << join(blank);
    EXPECT_TRUE(outside.empty()) << "pictures outside their box:" << join(outside);
    EXPECT_TRUE(xor_broken.empty()) << "XOR twice left traces:" << join(xor_broken);
}

} // namespace
} // namespace contact_sheet_test
