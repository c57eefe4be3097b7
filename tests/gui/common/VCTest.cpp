#include "gui/common/VC.h"

#include "gui/common/Preferences.h"
#include "platform/gui/Color.h"
#include "support/gui/PrintTypes.h"
#include "values/XMLNode.h"

#include <QImage>
#include <gtest/gtest.h>

namespace vc_test {
namespace {

CVC ViewForVCTest(int size, double cx, double cy, TRect screen) {
    CVC vc;
    vc.m_size = size;
    vc.m_centerX = cx;
    vc.m_centerY = cy;
    vc.UpdateVC(screen);
    return vc;
}

TEST(GuiVC, StartsAtScale32AroundTheOrigin) {
    CVC vc;
    EXPECT_EQ(vc.m_size, 32);
    EXPECT_EQ(vc.m_centerX, 0.0);
    EXPECT_EQ(vc.m_gridRect, TRect{});
    vc.UpdateVC({0, 0, 640, 480});
    EXPECT_EQ(vc.m_screenCenter, (TPoint{320, 240}));
    EXPECT_EQ(vc.GridToScreen({1, 1}), (TPoint{352, 272}));
    EXPECT_EQ(vc.m_gridRect, (TRect{-9, -6, 9, 7}));
    EXPECT_EQ(vc.m_screenRect, (TRect{0, 0, 640, 480}));
}

enum class ConvForVCTest { GridToScreen, ScreenToGrid, ScreenToPct, PctToScreen };

struct ConvRow {
    int size;
    double cx, cy;
    ConvForVCTest conversion;
    TPoint in, expected;
};

// Screen 640 x 480 at (0, 0): screen centre (320, 240). Expected values by hand.
TEST(GuiVC, ConversionsFloorAndTruncateAsTheyShould) {
    using C = ConvForVCTest;
    const ConvRow rows[] = {
        {32, 0, 0, C::GridToScreen, {1, 1}, {352, 272}},
        {32, 0, 0, C::GridToScreen, {-3, 2}, {224, 304}},
        {32, 0, 0, C::ScreenToGrid, {336, 240}, {1, 0}}, // 16 pixels: the next point
        {32, 0, 0, C::ScreenToGrid, {335, 240}, {0, 0}}, // 15 pixels: the same one
        {32, 0, 0, C::ScreenToGrid, {304, 223}, {0, -1}},
        {32, 0, 0, C::ScreenToPct, {321, 239}, {1, -1}},
        {32, 0, 0, C::PctToScreen, {16, -16}, {336, 224}},
        // Centre (0.5, -0.25) at scale 3: 318.5 and 240.75 truncate to 318 and 240.
        {3, 0.5, -0.25, C::GridToScreen, {0, 0}, {318, 240}},
        {3, 0.5, -0.25, C::GridToScreen, {-1, 2}, {315, 246}},
        {3, 0.5, -0.25, C::ScreenToGrid, {320, 240}, {1, 0}},
        {3, 0.5, -0.25, C::ScreenToGrid, {318, 241}, {0, 0}},
        {3, 0.5, -0.25, C::ScreenToGrid, {310, 235}, {-3, -2}},
        {3, 0.5, -0.25, C::ScreenToPct, {320, 240}, {16, -8}},  // 16.5 and -7.5 floored
        {3, 0.5, -0.25, C::ScreenToPct, {317, 243}, {-16, 24}}, // -15.5 and 24.5
        {3, 0.5, -0.25, C::PctToScreen, {16, 32}, {320, 243}},  // 2 + 318.5, 3 + 240.75
        {3, 0.5, -0.25, C::PctToScreen, {-5, -40}, {318, 236}}, // 0 + 318.5, -4 + 240.75
    };
    for (const ConvRow& r : rows) {
        const CVC vc = ViewForVCTest(r.size, r.cx, r.cy, {0, 0, 640, 480});
        TPoint got{};
        switch (r.conversion) {
        case C::GridToScreen:
            got = vc.GridToScreen(r.in);
            break;
        case C::ScreenToGrid:
            got = vc.ScreenToGrid(r.in);
            break;
        case C::ScreenToPct:
            got = vc.ScreenToPct(r.in);
            break;
        case C::PctToScreen:
            got = vc.PctToScreen(r.in);
            break;
        }
        EXPECT_EQ(got, r.expected)
            << int(r.conversion) << " of (" << r.in.x << ", " << r.in.y << ") at scale " << r.size;
    }
}

TEST(GuiVC, TruncationTowardsZeroOnNegativeScreenCoordinates) {
    // Screen centre (0, 0): grid 0 at centre 0.5 and scale 3 is -1.5 pixels, truncated to -1
    // (a floor would give -2); picture point -5 is floor(-15/32 + 0.5) - 1.5 = -1.5 -> -1.
    const CVC vc = ViewForVCTest(3, 0.5, 0.5, {-10, -10, 10, 10});
    EXPECT_EQ(vc.m_screenCenter, (TPoint{0, 0}));
    EXPECT_EQ(vc.GridToScreen({0, 0}), (TPoint{-1, -1}));
    EXPECT_EQ(vc.PctToScreen({-5, -5}), (TPoint{-1, -1}));
    double x = 0, y = 0;
    vc.ScreenToDoubleGrid({3, -6}, x, y);
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_DOUBLE_EQ(y, -1.5);
    EXPECT_EQ(CVC::PctToGrid({16, -16}), (TPoint{1, 0}));
    EXPECT_EQ(CVC::PctToGrid({-17, 47}), (TPoint{-1, 1}));
    EXPECT_EQ(CVC::GridToPct({-2, 3}), (TPoint{-64, 96}));
}

TEST(GuiVC, ZoomStepsInAndOut) {
    CVC vc;
    vc.m_size = 1;
    const int in_steps[] = {2, 3, 4, 5, 7, 9, 12, 16, 22, 30, 42, 58, 81, 113, 128};
    for (int expected : in_steps) {
        ASSERT_TRUE(vc.Zoom(1));
        EXPECT_EQ(vc.m_size, expected);
    }
    EXPECT_FALSE(vc.Zoom(1));
    EXPECT_EQ(vc.m_size, 128);
    for (int expected : {91, 65, 46, 32, 22, 15, 10, 7, 5, 3, 2, 1}) {
        ASSERT_TRUE(vc.Zoom(-1));
        EXPECT_EQ(vc.m_size, expected);
    }
    EXPECT_FALSE(vc.Zoom(0));
    EXPECT_EQ(vc.m_size, 1);
}

TEST(GuiVC, ZoomAtAPointKeepsThatPointInPlace) {
    CVC vc = ViewForVCTest(32, 0, 0, {0, 0, 640, 480});
    // dx = 100: the new scale 44, q = 3200 / 44 = 72, the centre moves (100 - 72) / 32.
    ASSERT_TRUE(vc.ZoomPoint(true, {420, 140}));
    EXPECT_EQ(vc.m_size, 44);
    EXPECT_DOUBLE_EQ(vc.m_centerX, 28.0 / 32);
    EXPECT_DOUBLE_EQ(vc.m_centerY, -28.0 / 32); // dy = -100, q = -72 (towards zero)
    vc.m_size = 128;
    const double cx = vc.m_centerX;
    EXPECT_FALSE(vc.ZoomPoint(true, {0, 0}));
    EXPECT_EQ(vc.m_centerX, cx);
    vc.m_size = 1;
    EXPECT_FALSE(vc.ZoomPoint(false, {0, 0}));
}

struct ZoomRectRow {
    TRect r;
    double cx, cy;
    int size;
};

TEST(GuiVC, ZoomRectCentresAndFits) {
    const ZoomRectRow rows[] = {
        {{0, 0, 0, 0}, 0, 0, 128},      // width 0 counts as 1
        {{0, 0, 10, 5}, 5, 2, 58},      // 11 x 5: 640 / 11
        {{2, 3, 2, 9}, 2, 6, 68},       // 1 x 7: 480 / 7
        {{-100, 0, 900, 1}, 400, 0, 1}, // never below 1
    };
    for (const ZoomRectRow& row : rows) {
        CVC vc = ViewForVCTest(32, 7, 7, {0, 0, 640, 480});
        vc.ZoomRect(row.r);
        EXPECT_EQ(vc.m_centerX, row.cx);
        EXPECT_EQ(vc.m_centerY, row.cy);
        EXPECT_EQ(vc.m_size, row.size);
    }
}

TEST(GuiVC, OutsideAndShiftOfTheVisibleGrid) {
    CVC vc = ViewForVCTest(32, 0, 0, {0, 0, 640, 480}); // grid rect (-9, -6, 9, 7)
    EXPECT_TRUE(vc.OutsideGridRect(TPoint{-12, 0}, 2));
    EXPECT_FALSE(vc.OutsideGridRect(TPoint{-11, 0}, 2));
    EXPECT_TRUE(vc.OutsideGridRect(TPoint{0, 10}, 2));
    EXPECT_FALSE(vc.OutsideGridRect(TPoint{0, 9}, 2));
    EXPECT_TRUE(vc.OutsideGridRect(TRect{12, 0, 14, 2}, 2));
    EXPECT_FALSE(vc.OutsideGridRect(TRect{11, 0, 14, 2}, 2));
    EXPECT_FALSE(vc.OutsideGridRect(TRect{-20, -20, 20, 20}, 0));

    EXPECT_FALSE(vc.ShiftGridRect({0, 0}));
    EXPECT_TRUE(vc.ShiftGridRect({20, 0}));
    EXPECT_EQ(vc.m_centerX, 4.0); // 18 / 4
    EXPECT_EQ(vc.m_centerY, 0.0);
    vc.m_centerX = 0;
    EXPECT_TRUE(vc.ShiftGridRect({-20, -20}));
    EXPECT_EQ(vc.m_centerX, -4.0); // -18 / 4 towards zero
    EXPECT_EQ(vc.m_centerY, -3.0); // -13 / 4
}

TEST(GuiVC, XmlRoundTripAndDefaults) {
    CVC vc;
    vc.m_size = 46;
    vc.m_centerX = 1.5;
    vc.m_centerY = -2.25;
    CXMLNode node("VC");
    ASSERT_TRUE(vc.SerializeVC(&node));
    EXPECT_EQ(node.GetAttribute("size", ""), "46");
    node.write = false;
    CVC back;
    back.SerializeVC(&node);
    EXPECT_EQ(back.m_size, 46);
    EXPECT_EQ(back.m_centerX, 1.5);
    EXPECT_EQ(back.m_centerY, -2.25);
    CXMLNode partial("VC");
    partial.write = false;
    partial.CreateAttribute("size", "16");
    back.SerializeVC(&partial);
    EXPECT_EQ(back.m_size, 16);
    EXPECT_EQ(back.m_centerX, 1.5);
    EXPECT_FALSE(back.SerializeVC(nullptr));
}

// The bounding box of the pixels that differ from the background; empty when none.
TRect InkBoxForVCTest(const QImage& image, QRgb background) {
    TRect box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
    return box;
}

struct StreamImageForVCTest {
    QImage image{128, 128, QImage::Format_RGB32};
    CVC vc;
    explicit StreamImageForVCTest(int size) {
        image.fill(Qt::white);
        vc.m_size = size;
        vc.UpdateVC({0, 0, 128, 128}); // grid point (0, 0) at (64, 64)
    }
    TRect Draw(const std::vector<std::int32_t>& stream, int dir = 0, bool mir = false) {
        {
            kx9::CCanvas canvas(image);
            vc.PictDraw(&canvas, {0, 0}, dir, mir, stream.data(), 0x000000, 1, 0x000000);
        }
        return InkBoxForVCTest(image, 0xFFFFFF);
    }
};

TEST(GuiPictDraw, SmallCirclesKeepTheirMinimumRadius) {
    StreamImageForVCTest s(8);
    const TRect box = s.Draw({'c', 0, 0, 1, 0});
    EXPECT_GE(box.right - box.left, 4);
    EXPECT_LE(box.right - box.left, 5);
    StreamImageForVCTest disc(8);
    const TRect dot = disc.Draw({'e', 0, 0, 1, 0});
    EXPECT_GE(dot.right - dot.left, 1);
    EXPECT_LE(dot.right - dot.left, 3);
}

TEST(GuiPictDraw, ThinBarsAreWidenedToTwoLineWidths) {
    StreamImageForVCTest s(32);
    const TRect box = s.Draw({'b', 0, -16, 0, 16, 0});
    EXPECT_EQ(box.right - box.left + 1, 2);
    EXPECT_EQ(box.top, 48);
    EXPECT_EQ(box.bottom, 79);
}

TEST(GuiPictDraw, PointsAreTurnedOffsetAndScaled) {
    // A line from (0, 0) to (32, 0) turned by 1 runs down from the anchor.
    StreamImageForVCTest turned(32);
    const TRect down = turned.Draw({'m', 0, 0, 'l', 32, 0, 0}, 1);
    EXPECT_EQ(down.left, 64);
    EXPECT_EQ(down.right, 64);
    EXPECT_EQ(down.top, 64);
    EXPECT_GE(down.bottom, 95);
    // "o" shifts the points; "s" 64 halves the unit; "t" operands are not shifted.
    StreamImageForVCTest shifted(32);
    const TRect moved = shifted.Draw({'s', 64, 'o', 32, 0, 'm', 0, 0, 'l', 0, 32, 0});
    EXPECT_EQ(moved.left, 80);
    EXPECT_EQ(moved.top, 64);
    EXPECT_GE(moved.bottom, 79);
    EXPECT_LE(moved.bottom, 80);
    // Mirroring negates y before the turn.
    StreamImageForVCTest mirrored(32);
    const TRect up = mirrored.Draw({'m', 0, 0, 'l', 0, 32, 0}, 0, true);
    EXPECT_LE(up.top, 33);
    EXPECT_GE(up.bottom, 63);
    EXPECT_LE(up.bottom, 64);
}

TEST(GuiPictDraw, UnknownOpcodesSkipFourOperandsAndNullStreamsDrawNothing) {
    StreamImageForVCTest s(32);
    const TRect box = s.Draw({'q', 40, 40, 40, 40, 'm', 0, 0, 'l', 32, 0, 0});
    EXPECT_EQ(box.top, 64);
    EXPECT_EQ(box.bottom, 64);
    StreamImageForVCTest empty(32);
    EXPECT_EQ(empty.Draw({0}).right, -1);
    {
        kx9::CCanvas canvas(empty.image);
        empty.vc.PictDraw(&canvas, {0, 0}, 0, false, nullptr, 0, 1, 0);
    }
    EXPECT_EQ(InkBoxForVCTest(empty.image, 0xFFFFFF).right, -1);
}

std::vector<std::int32_t> TextStreamForVCTest(int textDir) {
    std::vector<std::int32_t> s{'t', 0, 0, 10, textDir};
    for (char c : std::string("WWWWWW"))
        s.push_back(c);
    s.push_back(0);
    s.push_back(0);
    return s;
}

TEST(GuiPictDraw, StreamTextsAreNeverUpsideDownAndReadUpwards) {
    // Text direction 1 on a symbol turned by 1 gives 2, drawn as 0: horizontal.
    StreamImageForVCTest flat(32);
    const TRect horizontal = flat.Draw(TextStreamForVCTest(1), 1);
    ASSERT_GE(horizontal.right, 0) << "no font drew the text";
    EXPECT_GT(horizontal.right - horizontal.left, horizontal.bottom - horizontal.top);
    // Text direction 0 on a symbol turned by 1 gives 1, drawn as 3: vertical.
    StreamImageForVCTest upright(32);
    const TRect vertical = upright.Draw(TextStreamForVCTest(0), 1);
    EXPECT_GT(vertical.bottom - vertical.top, vertical.right - vertical.left);
}

TEST(GuiPictDraw, TextsDrawNothingInXorMode) {
    StreamImageForVCTest s(32);
    {
        kx9::CCanvas canvas(s.image);
        canvas.SetPenMode(kx9::PenMode::Xor);
        const std::vector<std::int32_t> stream = TextStreamForVCTest(0);
        s.vc.PictDraw(&canvas, {0, 0}, 0, false, stream.data(), 0x00FF00, 1, 0x00FF00);
    }
    EXPECT_EQ(InkBoxForVCTest(s.image, 0xFFFFFF).right, -1);
}

TEST(GuiTextDraw, AlignmentModesPlaceTheTextAroundTheAnchor) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    CVC vc;
    vc.UpdateVC({0, 0, 200, 200}); // grid (0, 0) at (100, 100)
    kx9::CCanvas canvas(image);
    const kx9::CFont font{"Tahoma", 10, 0, false, false};
    canvas.SetFont(font, 20);
    const TPoint size = canvas.TextExtent("Abc");
    const int w = size.x, h = size.y;
    auto draw = [&](int textDir, int align, const AnsiString& text = "Abc") {
        return vc.TextDraw(&canvas, &font, {0, 0}, 0, false, {0, 0}, textDir, text, 0, 100, false,
                           align);
    };
    EXPECT_EQ(draw(0, -2), (TRect{100 - h / 2, 100 - h / 2, 100 - h / 2 + w, 100 - h / 2 + h}));
    EXPECT_EQ(draw(0, -4), (TRect{100 - w + h / 2, 100 - h / 2, 100 + h / 2, 100 - h / 2 + h}));
    EXPECT_EQ(draw(0, -3), (TRect{100 - w / 2, 100 - h / 2, 100 - w / 2 + w, 100 - h / 2 + h}));
    // Reading upwards from half a line height below the anchor.
    EXPECT_EQ(draw(3, -2), (TRect{100 - h / 2, 100 + h / 2 - w, 100 - h / 2 + h, 100 + h / 2}));
    EXPECT_EQ(draw(0, 0), (TRect{100 - w / 2, 100 - h / 2, 100 + w / 2, 100 + h / 2}));
    // Two lines stack their heights.
    const TRect block = draw(0, -1, "Abc\nAbc");
    EXPECT_EQ(block.bottom - block.top, 2 * (h / 1) - (2 * h) % 2);
    EXPECT_EQ(block.left, 100 - w / 2);
    // The offset is turned with the symbol: (32, 0) turned by 1 is 32 pixels down.
    const TRect moved =
        vc.TextDraw(&canvas, &font, {0, 0}, 1, false, {32, 0}, 0, "Abc", 0, 100, false, -3);
    EXPECT_EQ(moved.top, 132 - h / 2);
    EXPECT_EQ(canvas.FontHeight(), 20); // 2 * MulDiv(32, 1000, 3200)
}

} // namespace
} // namespace vc_test
