/*
 * Pins down how CScale holds and changes the visible range of a graph. Kind 1 uses a start and a
 * width, while kind 9 uses a frequency range, a magnitude range and a phase range, the first two
 * linear or logarithmic. Most tests run a table: each row builds a scale, applies a setter, a zoom
 * or a scroll, and compares the two ends of the axis with values worked out by hand. The rest
 * cover drag tracking, which keeps its starting range outside the scale object, the mapping
 * between pixels and values, and the XML form, where one method both writes and reads.
 */
#include "gui/analysis/Scale.h"

#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace scale_test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Relative closeness for values that pass through logarithms.
void ExpectRel(double actual, double expected, const char* what) {
    // The allowance follows the size of the expected value, so 100 may be off by 1e-10. The added
    // 1e-300 keeps it above zero when the expected value is 0.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-12 + 1e-300) << what;
}

// The fields are set directly and not through SetTranTime, so a test can begin with a range the
// setter might alter, such as the negative width in Tran(2, -4).
CScale Tran(double start, double screen) {
    CScale s(1);
    s.start = start;
    s.screen = screen;
    return s;
}

// An AC scale with both value axes linear unless asked.
CScale Freq(double left, double right, bool hlog, double bot = 0, double top = 10,
            bool vlog = false) {
    // The ranges go in unchecked, as in Tran. The phase bounds and db keep their constructor
    // values, which is why later checks find 180 and -180 on these scales.
    CScale s(9);
    s.hlog = hlog;
    s.left = left;
    s.right = right;
    s.vlog = vlog;
    s.bot = bot;
    s.top = top;
    return s;
}

TEST(Scale, ConstructorDefaultsByKind) {
    const CScale t(1);
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.start, 0.0);
    EXPECT_EQ(t.screen, 1.0);
    const CScale f(9);
    EXPECT_TRUE(f.hlog);
    EXPECT_TRUE(f.vlog);
    EXPECT_TRUE(f.db);
    EXPECT_EQ(f.left, 1.0);
    EXPECT_EQ(f.right, 1e6);
    EXPECT_EQ(f.top, 100.0);
    EXPECT_EQ(f.bot, 1e-4);
    EXPECT_EQ(f.pht, 180.0);
    EXPECT_EQ(f.phb, -180.0);
}

struct TranRow {
    double start, width;
    double expStart, expScreen;
};

// SetTranTime keeps the start and the end within 1e300 either way and the width at 1e-9 of the
// start's size or more. In the last row 9e299 + 5e299 would end at 1.4e300, so the start drops by
// 4e299 and the width survives. In the row before it the start is raised to -1e300 first, and its
// size then gives the least width, 1e291.
TEST(Scale, TranTimeKeepsBoundsAndMinimumWidth) {
    const TranRow rows[] = {
        {2, 3, 2, 3},
        {1e6, 1e-6, 1e6, 1e-3},       // 1e-9 of the start
        {-5, 1e-12, -5, 5e-9},        // positive width from a negative start
        {0, 3e300, -1e300, 2e300},    // the end stays at 1e300
        {-2e300, 1, -1e300, 1e291},   // start bounded, then widened
        {9e299, 5e299, 5e299, 5e299}, // start lowered so the end is 1e300
    };
    for (const TranRow& r : rows) {
        CScale s(1);
        s.SetTranTime(r.start, r.width);
        ExpectRel(s.start, r.expStart, "start");
        ExpectRel(s.screen, r.expScreen, "screen");
    }
}

TEST(Scale, NonFiniteRangesChangeNothing) {
    CScale s = Freq(10, 1000, true, 1e-3, 10, true);
    s.start = 4;
    s.screen = 2;
    // Each pair holds one bad member beside a 1 or, in the third and fourth, an infinity on either
    // side. The 1 differs from every stored bound, so a setter that took the good half and dropped
    // the bad one would be noticed.
    const double values[][2] = {{kNaN, 1}, {1, kNaN}, {kInf, 1}, {1, -kInf}};
    for (const auto& v : values) {
        CScale t = Tran(4, 2);
        t.SetTranTime(v[0], v[1]);
        EXPECT_EQ(t.start, 4.0);
        EXPECT_EQ(t.screen, 2.0);
        // The same scale goes through all four rounds without being rebuilt, because no round may
        // change it. One check after the loop is therefore enough.
        s.SetFreqHor(v[0], v[1]);
        s.SetFreqVert(v[0], v[1]);
        s.SetFreqPhase(v[0], v[1]);
    }
    EXPECT_EQ(s.left, 10.0);
    EXPECT_EQ(s.right, 1000.0);
    EXPECT_EQ(s.top, 10.0);
    EXPECT_EQ(s.bot, 1e-3);
    EXPECT_EQ(s.pht, 180.0);
    EXPECT_EQ(s.phb, -180.0);
    // A zoom that overflows leaves the scale as it was.
    CScale t = Tran(0, 1e300);
    // Each step out doubles the width, so 2000 steps ask for 2^2000 times 1e300, far beyond what a
    // double can hold.
    t.HorZoom(false, 2000, 0.5);
    EXPECT_EQ(t.start, 0.0);
    EXPECT_EQ(t.screen, 1e300);
}

// One row serves both axes: log is copied to hlog and vlog, and the same bounds are expected from
// the horizontal and the vertical setter.
struct RangeRow {
    bool log;
    double low, high;
    double expLow, expHigh;
};

// On a logarithmic axis the low end is held at 1e-30 or above and the high end must lie above it.
// For 100 and 50 the high end is lifted to 100 and then widened by 1e-9 of that, giving 100 +
// 1e-7. A linear axis only has its bounds limited and a minimum width kept, so 100 to 50 stays
// reversed.
TEST(Scale, FrequencyAndMagnitudeRangesKeepTheirBounds) {
    const RangeRow rows[] = {
        {true, -10, 100, 1e-30, 100},              // log: low at least 1e-30
        {true, 100, 50, 100, 100 + 1e-7},          // log: high above low, then widened
        {true, 10, 1e301, 10, 1e300},              // high bounded
        {true, 1e-40, 1e-40, 1e-30, 2e-30},        // both below the floor
        {false, -2e300, 5, -1e300, 5},             // linear: low bounded
        {false, 100, 50, 100, 50},                 // linear may be reversed
        {false, 1e6, 1e6 + 1e-6, 1e6, 1e6 + 1e-3}, // minimum relative width
        {false, -3, 2e300, -3, 1e300},
    };
    for (const RangeRow& r : rows) {
        CScale s(9);
        // The log flags must be set before the setters run, since the limits they apply depend on
        // them.
        s.hlog = r.log;
        s.vlog = r.log;
        s.SetFreqHor(r.low, r.high);
        ExpectRel(s.left, r.expLow, "left");
        ExpectRel(s.right, r.expHigh, "right");
        // SetFreqVert takes the top first, while SetFreqHor takes the low end first. Swapping the
        // arguments here would test the reversed range.
        s.SetFreqVert(r.high, r.low);
        ExpectRel(s.bot, r.expLow, "bot");
        ExpectRel(s.top, r.expHigh, "top");
    }
}

TEST(Scale, PhaseRangeIsBoundedByAMillionDegrees) {
    CScale s(9);
    s.SetFreqPhase(2e6, -2e6);
    EXPECT_EQ(s.pht, 1e6);
    EXPECT_EQ(s.phb, -1e6);
    s.SetFreqPhase(90, -90);
    EXPECT_EQ(s.pht, 90.0);
    EXPECT_EQ(s.phb, -90.0);
    // Equal bounds would leave an axis of no height, so the top is raised by 1e-9 of 100, which is
    // 1e-7.
    s.SetFreqPhase(100, 100);
    ExpectRel(s.pht, 100 + 1e-7, "pht");
}

// Zoom: steps, position and the expected range, by axis.
struct ZoomRow {
    const char* axis; // "tran", "hor", "vert", "phase"
    bool log;
    double low, high;
    bool in;
    // A step changes the width by a factor of two, and fractions of a step are allowed. The
    // position runs from 0 at the low end to 1 at the high end, and the value found there must not
    // move.
    double steps, pos;
    double expLow, expHigh;
};

// Zooming 0 to 10 in by one step at 0.5 holds 5 and halves the width, giving 2.5 to 7.5. A
// logarithmic axis does the same in decades: 10 to 1000 is two decades around 100, and one step
// out makes four, 1 to 10000. Half a step out multiplies 8 by the square root of 2. For the phase
// at position 1 the top stays at 180 and the width grows from 360 to 720, so the bottom falls to
// -540.
TEST(Scale, ZoomKeepsThePositionInPlace) {
    const ZoomRow rows[] = {
        {"tran", false, 0, 10, true, 1, 0.5, 2.5, 7.5},
        {"tran", false, 0, 10, false, 1, 0.5, -5, 15},
        {"tran", false, 0, 10, true, 1, 0, 0, 5},
        {"tran", false, 0, 10, true, 2, 1, 7.5, 10},
        {"hor", true, 10, 1000, false, 1, 0.5, 1, 10000},
        {"hor", true, 10, 1000, true, 1, 0.5, 31.6227766016838, 316.227766016838},
        {"hor", false, 0, 100, true, 1, 0.25, 12.5, 62.5},
        {"vert", false, 0, 10, true, 1, 0.5, 2.5, 7.5},
        {"vert", true, 1e-2, 1e2, false, 1, 0.5, 1e-4, 1e4},
        {"vert", false, 0, 8, false, 0.5, 0, 0, 8 * std::sqrt(2.0)},
        {"phase", false, -180, 180, true, 1, 0.5, -90, 90},
        {"phase", false, -180, 180, false, 1, 1, -540, 180},
    };
    for (const ZoomRow& r : rows) {
        // Held as a std::string so that the comparisons below look at the characters and not at
        // the addresses of two literals.
        const std::string axis = r.axis;
        // The transient scale wants a width, hence high minus low. For the other axes 1 to 10 is
        // only a valid beginning that the horizontal rows replace through the setter.
        CScale s = axis == "tran" ? Tran(r.low, r.high - r.low) : Freq(1, 10, r.log);
        double lo = 0, hi = 0;
        if (axis == "tran") {
            s.HorZoom(r.in, r.steps, r.pos);
            lo = s.start;
            hi = s.start + s.screen;
        } else if (axis == "hor") {
            s.SetFreqHor(r.low, r.high);
            s.HorZoom(r.in, r.steps, r.pos);
            lo = s.left;
            hi = s.right;
        } else if (axis == "vert") {
            // The vertical flag comes before the range, because Freq was given the row's log flag
            // for the horizontal axis only.
            s.vlog = r.log;
            s.SetFreqVert(r.high, r.low);
            s.VertZoom(r.in, r.steps, r.pos);
            lo = s.bot;
            hi = s.top;
        } else {
            s.SetFreqPhase(r.high, r.low);
            s.PhaseZoom(r.in, r.steps, r.pos);
            lo = s.phb;
            hi = s.pht;
        }
        SCOPED_TRACE(::testing::Message() << axis << " " << r.in << " " << r.pos);
        // The extra 1 gives an expected 0 an allowance of 1e-9, which the logarithms and powers
        // behind these values need.
        EXPECT_NEAR(lo, r.expLow, 1e-9 * (std::fabs(r.expLow) + 1));
        EXPECT_NEAR(hi, r.expHigh, 1e-9 * (std::fabs(r.expHigh) + 1));
    }
}

struct ScrollRow {
    const char* axis;
    bool log;
    double low, high;
    // The code picks direction and size together. On the horizontal axes 0 and 1 move by a tenth
    // of the width down and up, 2 and 3 by four tenths. On the vertical and phase axes 0 and 1
    // move by a twentieth up and down, 2 and 3 by a quarter.
    int code;
    // Multiplies the movement: code 1 with k = 2 shifts 0 to 10 by 2 and not by 1.
    double k;
    double expLow, expHigh;
};

// Both ends move by the same amount, so the width is kept. On a logarithmic axis the amount is in
// decades: 1 to 1e4 spans four, a quarter of that is one, and code 2 gives 10 to 1e5. For the
// phase, code 0 adds a twentieth of 360, which is 18, and turns -180 into -162.
TEST(Scale, ScrollMovesBothEndsByTheCodesFactor) {
    const ScrollRow rows[] = {
        {"tran", false, 0, 10, 3, 1, 4, 14},
        {"tran", false, 0, 10, 0, 1, -1, 9},
        {"tran", false, 0, 10, 1, 2, 2, 12},
        {"tran", false, 0, 10, 2, 1, -4, 6},
        {"tran", false, 0, 10, 7, 1, 0, 10}, // unknown code: nothing moves
        {"hor", true, 10, 1000, 1, 1, 10 * std::pow(100.0, 0.1), 1000 * std::pow(100.0, 0.1)},
        {"hor", false, 0, 100, 2, 1, -40, 60},
        {"vert", false, 0, 10, 0, 1, 0.5, 10.5},
        {"vert", false, 0, 10, 1, 1, -0.5, 9.5},
        {"vert", false, 0, 10, 2, 1, 2.5, 12.5},
        {"vert", false, 0, 10, 3, 2, -5, 5},
        {"vert", true, 1, 1e4, 2, 1, 10, 1e5},
        {"phase", false, -180, 180, 0, 1, -162, 198},
        {"phase", false, -180, 180, 3, 1, -270, 90},
    };
    for (const ScrollRow& r : rows) {
        const std::string axis = r.axis;
        CScale s = axis == "tran" ? Tran(r.low, r.high - r.low) : Freq(1, 10, r.log);
        double lo = 0, hi = 0;
        if (axis == "tran") {
            s.HorScroll(r.code, r.k);
            lo = s.start;
            hi = s.start + s.screen;
        } else if (axis == "hor") {
            s.SetFreqHor(r.low, r.high);
            s.HorScroll(r.code, r.k);
            lo = s.left;
            hi = s.right;
        } else if (axis == "vert") {
            s.vlog = r.log;
            s.SetFreqVert(r.high, r.low);
            s.VertScroll(r.code, r.k);
            lo = s.bot;
            hi = s.top;
        } else {
            s.SetFreqPhase(r.high, r.low);
            s.PhaseScroll(r.code, r.k);
            lo = s.phb;
            hi = s.pht;
        }
        SCOPED_TRACE(::testing::Message() << axis << " code " << r.code);
        EXPECT_NEAR(lo, r.expLow, 1e-9 * (std::fabs(r.expLow) + 1));
        EXPECT_NEAR(hi, r.expHigh, 1e-9 * (std::fabs(r.expHigh) + 1));
    }
}

TEST(Scale, TrackingShiftsByTheStoredHalfWidth) {
    CScale s = Freq(1, 10, true, 0, 10, false);
    // The first position of a drag takes the range; 250 units up shift it by half its width.
    EXPECT_TRUE(s.VertScrollTrack(false, 500));
    EXPECT_DOUBLE_EQ(s.bot, 0.0);
    EXPECT_DOUBLE_EQ(s.top, 10.0);
    EXPECT_TRUE(s.VertScrollTrack(true, 250));
    EXPECT_DOUBLE_EQ(s.bot, 5.0);
    EXPECT_DOUBLE_EQ(s.top, 15.0);
    // Later positions still count from the range the drag started with.
    EXPECT_TRUE(s.VertScrollTrack(true, 750));
    // 750 lies 250 below the first position, so the shift is -5 counted from 0 to 10. Counting
    // from the 5 to 15 left by the previous call would have given 0 to 10 again.
    EXPECT_DOUBLE_EQ(s.bot, -5.0);
    EXPECT_DOUBLE_EQ(s.top, 5.0);

    // A logarithmic axis shifts by decades: 1 to 1e4 is 4 decades, half of it is 2.
    CScale l = Freq(1, 10, true, 1, 1e4, true);
    l.VertScrollTrack(false, 500);
    l.VertScrollTrack(true, 250);
    // Two decades up multiply both ends by 100.
    ExpectRel(l.bot, 100, "bot");
    ExpectRel(l.top, 1e6, "top");

    CScale p = Freq(1, 10, true);
    EXPECT_TRUE(p.PhaseScrollTrack(false, 500));
    EXPECT_TRUE(p.PhaseScrollTrack(true, 0));
    // Position 0 is 500 units above the first one, twice the distance that shifts by half the
    // width, so the range moves by its full 360 degrees.
    EXPECT_DOUBLE_EQ(p.phb, 180.0);
    EXPECT_DOUBLE_EQ(p.pht, 540.0);

    // One drag at a time: the pair taken at its start serves whichever magnitude axis follows.
    CScale a = Freq(1, 10, true, 0, 10, false);
    CScale b = Freq(1, 10, true, 100, 200, false);
    a.VertScrollTrack(false, 500);
    // The result comes from the 0 to 10 taken by a, not from b's own 100 to 200, so the stored
    // range is shared between objects. A drag must therefore open with a false call on the scale
    // it is going to move.
    b.VertScrollTrack(true, 250);
    EXPECT_DOUBLE_EQ(b.bot, 5.0);
    EXPECT_DOUBLE_EQ(b.top, 15.0);

    // A transient scale has no such axis and answers its first argument.
    CScale t(1);
    EXPECT_FALSE(t.VertScrollTrack(false, 100));
    EXPECT_TRUE(t.PhaseScrollTrack(true, 100));
    EXPECT_EQ(t.start, 0.0);
    EXPECT_EQ(t.screen, 1.0);
}

// A kind 1 scale ignores the magnitude and phase operations, and kind 0 ignores the horizontal
// ones as well and maps everything to 0. Callers may thus pass an operation on without asking for
// the kind first.
TEST(Scale, OperationsOfAnotherKindDoNothing) {
    CScale t = Tran(0, 10);
    t.VertZoom(true, 1, 0.5);
    t.VertScroll(0, 1);
    t.PhaseZoom(true, 1, 0.5);
    t.PhaseScroll(0, 1);
    EXPECT_EQ(t.top, 100.0);
    EXPECT_EQ(t.pht, 180.0);
    CScale o(0);
    o.HorZoom(true, 1, 0.5);
    o.HorScroll(3, 1);
    EXPECT_EQ(o.start, 0.0);
    EXPECT_EQ(o.screen, 1.0);
    EXPECT_EQ(o.left, 1.0);
    EXPECT_EQ(o.GetT(10, 100), 0.0);
    EXPECT_EQ(o.GetCursX(0.5, 100), 0.0);
}

TEST(Scale, MapsPixelsAndValues) {
    const CScale t = Tran(2, 4);
    // 50 of 200 columns is a quarter of the width 4, added to the start 2.
    EXPECT_DOUBLE_EQ(t.GetT(50, 200), 3.0);
    // The way back adds half a pixel, so the cursor falls in the middle of its column: 3 gives 50
    // + 0.5. GetT followed by GetCursX does not return the same number.
    EXPECT_DOUBLE_EQ(t.GetCursX(3.0, 200), 50.5);
    EXPECT_DOUBLE_EQ(Tran(2, -4).GetCursX(3.0, 200), 0.0); // b not above a

    const CScale lin = Freq(100, 200, false);
    EXPECT_DOUBLE_EQ(lin.GetT(25, 100), 125.0);
    EXPECT_DOUBLE_EQ(lin.GetCursX(150, 100), 50.5);

    const CScale log = Freq(10, 1000, true);
    // 100 is halfway between 10 and 1000 in decades, so it falls on column 100 of 200, plus the
    // half pixel.
    EXPECT_NEAR(log.GetCursX(100, 200), 100.5, 1e-12);
    EXPECT_NEAR(log.GetT(100, 200), 100.0, 1e-10);
    EXPECT_EQ(log.GetCursX(0, 200), 0.0); // a value 0 has no place on a logarithmic axis
    EXPECT_EQ(log.GetCursX(-5, 200), 0.0);
    // A left bound of -1 has no logarithm, and the answer is 0 instead of a NaN.
    EXPECT_EQ(Freq(-1, 1000, true).GetT(100, 200), 0.0);

    // A plot without columns gives its left edge rather than a division by zero.
    EXPECT_EQ(t.GetT(10, 0), 2.0);
    EXPECT_EQ(lin.GetT(10, 0), 100.0);
}

TEST(Scale, XmlRoundTripByKind) {
    CXMLNode node("Scale");
    CScale t = Tran(1.5e-3, 2.25e-4);
    ASSERT_TRUE(t.SerializeScale(&node));
    // Only the values of the scale's own kind are written: start and screen here, nine attributes
    // for kind 9 below, none for kind 0.
    EXPECT_EQ(node.AttributeCount(), 2);
    CScale back(1);
    // The flag on the node turns the same call from writing to reading. A node starts out writing,
    // as the call above relies on.
    node.write = false;
    ASSERT_TRUE(back.SerializeScale(&node));
    // Compared exactly, so the text in the attribute must carry enough digits to give the same
    // double back.
    EXPECT_EQ(back.start, 1.5e-3);
    EXPECT_EQ(back.screen, 2.25e-4);

    CXMLNode fnode("Scale");
    CScale f = Freq(20, 2e4, true, 1e-3, 10, true);
    // Set against the constructor's true, so that a reader which skipped the attribute would be
    // caught.
    f.db = false;
    f.SetFreqPhase(90, -270);
    ASSERT_TRUE(f.SerializeScale(&fnode));
    // The order of the attributes is checked along with their names, so moving a line in
    // SerializeScale fails here.
    const char* order[] = {"pht", "phb", "top", "bot", "left", "right", "vlog", "db", "hlog"};
    ASSERT_EQ(fnode.AttributeCount(), 9);
    for (int i = 0; i < 9; ++i) {
        AnsiString name, value;
        fnode.GetAttribute(i, name, value);
        EXPECT_EQ(name, order[i]);
    }
    EXPECT_EQ(fnode.GetAttribute("db", ""), "false");
    CScale fb(9);
    fnode.write = false;
    fb.SerializeScale(&fnode);
    EXPECT_EQ(fb.left, 20.0);
    EXPECT_EQ(fb.right, 2e4);
    EXPECT_EQ(fb.bot, 1e-3);
    EXPECT_EQ(fb.top, 10.0);
    EXPECT_EQ(fb.pht, 90.0);
    EXPECT_EQ(fb.phb, -270.0);
    EXPECT_FALSE(fb.db);

    CXMLNode onode("Scale");
    CScale other(0);
    EXPECT_TRUE(other.SerializeScale(&onode));
    EXPECT_EQ(onode.AttributeCount(), 0);
    EXPECT_FALSE(other.SerializeScale(nullptr));
}

TEST(Scale, ReadingKeepsAbsentValuesAndRefusesDamagedOnes) {
    CXMLNode empty("Scale");
    empty.write = false;
    CScale t(1);
    // With no attribute present, reading leaves each field at what the constructor gave it.
    t.SerializeScale(&empty);
    EXPECT_EQ(t.start, 0.0);
    EXPECT_EQ(t.screen, 1.0);
    CScale f(9);
    f.SerializeScale(&empty);
    EXPECT_EQ(f.left, 1.0);
    EXPECT_EQ(f.right, 1e6);
    EXPECT_EQ(f.top, 100.0);
    EXPECT_EQ(f.bot, 1e-4);
    EXPECT_TRUE(f.hlog);

    // An infinite or inverted range from a damaged file is kept out the way the setters keep it.
    CXMLNode bad("Scale");
    // One node carries damaged values for both kinds, which works because each kind reads only its
    // own attributes.
    bad.SetAttribute("start", "inf");
    bad.SetAttribute("screen", "2");
    bad.SetAttribute("left", "-5");
    bad.SetAttribute("right", "100");
    bad.write = false;
    CScale bt(1);
    bt.SerializeScale(&bad);
    // The infinite start makes the whole pair fail, so the valid width 2 is not taken either.
    EXPECT_EQ(bt.start, 0.0);
    EXPECT_EQ(bt.screen, 1.0);
    CScale bf(9);
    bf.SerializeScale(&bad);
    // The scale is logarithmic by default, so -5 is lifted to the floor of 1e-30 and the valid
    // right bound is kept.
    EXPECT_EQ(bf.left, 1e-30);
    EXPECT_EQ(bf.right, 100.0);
}

} // namespace
} // namespace scale_test
