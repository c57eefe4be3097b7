/*
 * Checks what a trace works out from its runs and settings: bus numbers as text, lists of
 * interpolated values, ranges of value, phase and time, and the history of scales. The tests fill
 * runs point by point and then ask the trace, without a document. A trace built with no list acts
 * as a transient one; AC tests give it the list of a CTran made with false. The value range is
 * kept in the trace and widened by later calculations, so independent cases need a fresh trace.
 */
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "solver/Data.h"
#include "values/NumText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace trace_text_test {

namespace {

// With bits 0 the value is not cut, fp is the number of bits after the point, and prefix asks for
// none (0), lower case (1) or upper case (2).
struct BusRow {
    int format;
    int bits;
    int fp;
    int value;
    int prefix;
    const char* text;
};

// Worked by hand: octal 2.64 is 2 + 6/8 + 4/64 = 45/16, hex 7D.4 is 501/4, 1.F8 is 63/32.
const BusRow kBusRows[] = {
    {0, 8, 0, 5, 1, "0b101"},
    {0, 8, 0, 5, 2, "0B101"},
    {0, 8, 0, 5, 0, "101"},
    {0, 8, 0, 0, 1, "0"},
    {0, 8, 0, 1, 1, "1"},
    {0, 0, 2, 10, 0, "10.10"},
    {0, 0, 3, 0, 0, "0.000"},
    {0, 0, 2, 1, 1, "0b0.01"},
    {0, 8, 0, 0x1FF, 0, "11111111"},
    {0, 0, 0, -1, 0, "11111111111111111111111111111111"},
    {1, 0, 0, 7, 2, "07"},
    {1, 0, 0, 7, 1, "07"},
    {1, 0, 0, 0, 1, "0"},
    {1, 0, 0, 8, 0, "10"},
    {1, 0, 3, 45, 0, "5.5"},
    {1, 0, 4, 45, 0, "2.64"},
    {1, 4, 0, 0x1F, 0, "17"},
    {1, 0, 31, -1, 0, "37777777777.77777777774"},
    {2, 0, 0, 255, 1, "0xFF"},
    {2, 0, 0, 255, 2, "0XFF"},
    {2, 0, 4, 255, 0, "F.F"},
    {2, 0, 0, 0, 1, "0"},
    {2, 0, 2, 501, 0, "7D.4"},
    {2, 0, 5, 63, 1, "0x1.F8"},
    {2, 12, 0, -1, 0, "FFF"},
    {2, 0, 0, -1, 0, "FFFFFFFF"},
    {3, 0, 0, -6, 1, "-6"},
    {3, 2, 0, 10, 0, "10"},
    {3, 0, 2, 10, 0, "2.50"},
    {3, 0, 1, -3, 0, "-1.5"},
    {5, 0, 0, 1, 0, "n/a"},
    {-1, 0, 0, 1, 0, "n/a"},
};

// Binary, octal and hex keep the low bits, so 0x1FF with 8 bits gives eight ones and -1 with 12
// bits gives FFF. Decimal ignores bits, keeps the sign and divides by 2 to the power fp: 10 with
// fp 2 is 10/4, written 2.50.
TEST(TraceText, BusNumberStringInEveryFormat) {
    for (const BusRow& row : kBusRows) {
        CTrace trace;
        trace.bus_format = row.format;
        trace.bus_bits = row.bits;
        trace.bus_fp = row.fp;
        EXPECT_EQ(trace.GetBusNumberString(row.value, row.prefix), row.text)
            << row.format << " " << row.value << " fp " << row.fp;
    }
}

TEST(TraceText, BusDataBitsStandInForMissingBusBits) {
    CTrace trace;
    trace.bus_format = 2;
    trace.data_bits = 4;
    // Four data bits keep the low digit of 0x1F. Once bus_bits is 8, data_bits no longer counts.
    EXPECT_EQ(trace.GetBusNumberString(0x1F, 0), "F");
    trace.bus_bits = 8;
    EXPECT_EQ(trace.GetBusNumberString(0x1FF, 0), "FF");
}

TEST(TraceText, BusTextTable) {
    CTrace trace;
    trace.bus_format = 4;
    EXPECT_EQ(trace.GetBusNumberString(1, 0), "");
    // A line is split at its first comma, so the text may hold commas. Blanks around the number
    // are ignored, a line without a comma is skipped, and the first of the two entries for 1 wins.
    trace.bus_text = "0,off\r\n1,on\r\nno comma\r\n 2 ,two, and more\r\n-3,minus\r\n1,second";
    struct Row {
        int value;
        const char* text;
    };
    const Row rows[] = {{0, "off"}, {1, "on"}, {2, "two, and more"}, {-3, "minus"}, {4, ""}};
    for (const Row& row : rows)
        EXPECT_EQ(trace.GetBusNumberString(row.value, 1), row.text) << row.value;
}

// A run of the trace holding the given (x, y) points.
CData* RunWith(CTrace& trace, std::initializer_list<std::pair<double, double>> points) {
    CData* run = trace.CreateRunData(true);
    for (const auto& [x, y] : points)
        EXPECT_TRUE(run->AddDataPoint(x, y));
    return run;
}

// The first arguments are start, end and step. A step of 0, or an end before the start, gives the
// start value alone. One time outside the run turns the whole answer into a message: 0 to 2 in
// steps of 0.5 fails at 1.5.
TEST(TraceText, TransientValueList) {
    CTrace trace;
    EXPECT_EQ(trace.GetTraceString(0, 1, 0.25, 0, 0, 0), "No data");
    RunWith(trace, {{0.0, 0.0}, {1.0, 4.0}});
    EXPECT_EQ(trace.GetTraceString(0, 1, 0.25, 0, 0, 0), "0,1,2,3,4");
    EXPECT_EQ(trace.GetTraceString(0.5, 1, 0, 0, 0, 0), "2");
    EXPECT_EQ(trace.GetTraceString(0.25, 0.2, 0.25, 0, 0, 0), "1");
    EXPECT_EQ(trace.GetTraceString(0, 2, 0.5, 0, 0, 0), "No data at t=1.5");
    EXPECT_EQ(trace.GetTraceString(-1, 1, 0, 0, 0, 0), "No data at t=-1");
    // A run of id -1 serves when there is no run of id 0.
    CTrace stored;
    stored.CreateData(-1)->AddDataPoint(0.0, 3.0);
    EXPECT_EQ(stored.GetTraceString(0, 0, 0, 0, 0, 0), "3");
}

TEST(TraceText, AcValueList) {
    CTran ac(nullptr, false);
    CTrace trace(ac.traces.get());
    EXPECT_EQ(trace.GetTraceString(1, 3, 0, 3, 1, 0), "No data");
    CData* run = trace.CreateRunData(true);
    run->AddFreqDataPoint(1.0, 2.0, 10.0);
    run->AddFreqDataPoint(3.0, 4.0, 30.0);
    run->AddFreqDataPoint(100.0, 4.0, 30.0);
    EXPECT_EQ(trace.GetTraceString(0, 3, 0, 3, 0, 0), "Invalid range");
    EXPECT_EQ(trace.GetTraceString(1, 3, 0, 10001, 1, 0), "Number of points > 10000");
    // Three evenly spaced points from 1 to 3; the one at 2 lies halfway between magnitudes 2 and
    // 4. The last argument picks magnitude (0) or phase (1).
    EXPECT_EQ(trace.GetTraceString(1, 3, 0, 3, 1, 0), "2,3,4");
    EXPECT_EQ(trace.GetTraceString(1, 3, 0, 3, 1, 1), "10,20,30");
    EXPECT_EQ(trace.GetTraceString(1, 3, 0, 3, 1, 2), "");
    EXPECT_EQ(trace.GetTraceString(3, 1, 0, 3, 1, 0), "4");
    EXPECT_EQ(trace.GetTraceString(1, 3, 0, 0, 1, 0), "2");
    EXPECT_EQ(trace.GetTraceString(1, 200, 0, 2, 1, 0), "No data or invalid data at f=200");
    // Logarithmic spacing: 1, 10, 100.
    EXPECT_EQ(trace.GetTraceString(1, 100, 0, 3, 0, 1), "10," + sprintf3(30.0, 12) + ",30");
    // dB with a logarithmic magnitude axis.
    trace.ac_vlog = true;
    trace.ac_db = true;
    EXPECT_EQ(trace.GetTraceString(1, 3, 0, 2, 1, 0),
              sprintf3(20 * std::log10(2.0), 12) + "," + sprintf3(20 * std::log10(4.0), 12));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RangeRow {
    double x0;
    double x1;
    bool scaled;
    double lo;
    double hi;
};

// The values rise from 0 to 10 at x = 1 and fall back to 0. The ends of the range are
// interpolated, so 0.5 to 0.75 gives 5 to 7.5, and points between them count too. Scaled results
// are (v - mid) / scale, here (10 - 3) / 2 = 3.5.
TEST(TraceText, TransientValueRange) {
    const RangeRow rows[] = {
        {0.5, 2.0, false, 0.0, 10.0},  {0.5, 0.75, false, 5.0, 7.5}, // within one segment
        {1.5, 5.0, false, 0.0, 5.0},                                 // past the last point
        {0.0, 1.0, false, 0.0, 10.0},  {1.0, 1.0, false, 10.0, 10.0},
        {0.5, 2.0, true, -1.5, 3.5},   // (v - 3) / 2
        {-5.0, -1.0, false, 0.0, 0.0}, // before the run: its first value
    };
    for (const RangeRow& row : rows) {
        CTrace trace;
        trace.mid = 3.0;
        trace.scale = 2.0;
        CData* run = RunWith(trace, {{0.0, 0.0}, {1.0, 10.0}, {2.0, 0.0}});
        trace.CalcTraceMinMaxY(run, row.x0, row.x1, row.scaled, false);
        EXPECT_EQ(trace.min_y, row.lo) << row.x0 << " " << row.x1;
        EXPECT_EQ(trace.max_y, row.hi) << row.x0 << " " << row.x1;
    }
}

TEST(TraceText, RangeExtendsAndIgnoresBadBounds) {
    CTrace trace;
    CData* run = RunWith(trace, {{5.0, 10.0}, {8.0, 40.0}});
    // A null run and bounds that are NaN or infinite must leave the limits at NaN, which stands
    // for no value yet.
    trace.CalcTraceMinMaxY(nullptr, 0, 1, false, false);
    trace.CalcTraceMinMaxY(run, kNaN, 9, false, false);
    trace.CalcTraceMinMaxY(run, 0, std::numeric_limits<double>::infinity(), false, false);
    EXPECT_TRUE(std::isnan(trace.min_y));
    EXPECT_TRUE(std::isnan(trace.max_y));
    // A range before the first point takes no value from before the run.
    trace.CalcTraceMinMaxY(run, 1, 2, false, false);
    EXPECT_EQ(trace.min_y, 10.0);
    EXPECT_EQ(trace.max_y, 10.0);
    // At 6 and 7 the run gives 20 and 30. The upper limit moves from 10 to 30 but the lower one
    // stays, because a calculation does not reset the range.
    trace.min_y = -5.0;
    trace.CalcTraceMinMaxY(run, 6, 7, false, false);
    EXPECT_EQ(trace.min_y, -5.0);
    EXPECT_EQ(trace.max_y, 30.0);
}

// View 1 is magnitude times the cosine of the phase, view 2 times the sine. With ac_vlog the
// magnitude 1e-31 is left out of the value range, while its phase of -45 still counts.
TEST(TraceText, AcValueAndPhaseRange) {
    CTran ac(nullptr, false);
    struct Row {
        int view;
        bool vlog;
        double x1;
        double lo, hi, plo, phi;
    };
    // The limits are compared exactly, so this shortened value has to agree with the one used in
    // the calculation; with it, 4 times the cosine of 90 degrees is a tiny residue, not 0.
    const double pi = 3.14159265358;
    const Row rows[] = {
        {0, false, 100, 1e-31, 4, -45, 90},
        {0, true, 100, 2, 4, -45, 90},
        {0, false, 10, 2, 4, 0, 90},
        {2, false, 10, 0, 4 * std::sin(90 * pi / 180), 0, 90},
        {1, false, 10, 4 * std::cos(90 * pi / 180), 2, 0, 90},
    };
    for (const Row& row : rows) {
        CTrace trace(ac.traces.get());
        trace.ac_out = row.view;
        trace.ac_vlog = row.vlog;
        CData* run = trace.CreateRunData(true);
        run->AddFreqDataPoint(1, 2, 0);
        run->AddFreqDataPoint(10, 4, 90);
        run->AddFreqDataPoint(100, 1e-31, -45);
        trace.CalcTraceMinMaxY(run, 1, row.x1, false, false);
        EXPECT_EQ(trace.min_y, row.lo) << row.view << " " << row.x1;
        EXPECT_EQ(trace.max_y, row.hi) << row.view << " " << row.x1;
        EXPECT_EQ(trace.min_phase, row.plo);
        EXPECT_EQ(trace.max_phase, row.phi);
    }
}

// The limits come from different runs, -1 from b and 3 from a, and the run without points is
// passed over.
TEST(TraceText, TimeRangeOfTheRuns) {
    CTrace trace;
    EXPECT_TRUE(std::isnan(trace.GetMinT()));
    trace.CreateData(3); // no points
    EXPECT_TRUE(std::isnan(trace.GetMaxT()));
    CData* a = trace.CreateData(1);
    a->AddDataPoint(1.0, 0.0);
    a->AddDataPoint(3.0, 1.0);
    CData* b = trace.CreateData(2);
    b->AddDataPoint(-1.0, 0.0);
    b->AddDataPoint(2.0, 1.0);
    EXPECT_EQ(trace.GetMinT(), -1.0);
    EXPECT_EQ(trace.GetMaxT(), 3.0);
}

// A frequency of 0 has no logarithm, so it is skipped, and a run with no other point gives no
// limit.
TEST(TraceText, LogarithmicFrequencyAxisSkipsZero) {
    CTran ac(nullptr, false);
    CTrace trace(ac.traces.get());
    trace.ac_hlog = true;
    CData* lone = trace.CreateData(1);
    lone->AddFreqDataPoint(0, 1, 0);
    EXPECT_TRUE(std::isnan(trace.GetMinT()));
    EXPECT_TRUE(std::isnan(trace.GetMaxT()));
    CData* run = trace.CreateData(2);
    run->AddFreqDataPoint(0, 1, 0);
    run->AddFreqDataPoint(5, 1, 0);
    run->AddFreqDataPoint(50, 1, 0);
    EXPECT_EQ(trace.GetMinT(), 5.0);
    EXPECT_EQ(trace.GetMaxT(), 50.0);
    trace.ac_hlog = false;
    EXPECT_EQ(trace.GetMinT(), 0.0);
}

TEST(TraceText, ScaleHistoryNewestFirstWithoutRepeats) {
    CTrace trace;
    trace.AddScaleHistory();
    EXPECT_EQ(trace.scale_history, "10");
    trace.scale = 2.5;
    trace.AddScaleHistory();
    EXPECT_EQ(trace.scale_history, "2.5,10");
    trace.scale = 10;
    trace.AddScaleHistory();
    EXPECT_EQ(trace.scale_history, "10,2.5");
    // Ten entries are kept, so scales 1 and 2 drop out along with the older 2.5.
    for (int i = 1; i <= 12; ++i) {
        trace.scale = i;
        trace.AddScaleHistory();
    }
    EXPECT_EQ(trace.scale_history, "12,11,10,9,8,7,6,5,4,3");
    // A stored history longer than ten, with repeats, is brought back to ten.
    trace.scale_history = "1,2,3,4,5,6,7,8,9,1,2,3,4,5,6";
    trace.scale = 0.5;
    trace.AddScaleHistory();
    // Nine different old values and the new one make exactly ten.
    EXPECT_EQ(trace.scale_history, "500e-3,1,2,3,4,5,6,7,8,9");
}

} // namespace

} // namespace trace_text_test
