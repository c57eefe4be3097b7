// Source waveforms: their XML form, parameter checks and table preparation, and their values,
// events and step limits driven the way the step control drives them, against closed forms.

#include "solver/Signal.h"

#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TempFolder.h"
#include "support/TestCmps.h"
#include "support/XmlText.h"
#include "values/Compare.h"
#include "values/XMLNode.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace signal_test {

namespace {

using namespace kx9test;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

// One point of a walk: the time, the value there, and the maximum step and cap the waveform
// asked for from that point on.
struct SPoint {
    double t, v, max_step, cap;
};

class SignalTest : public TempFolderTest {
protected:
    SignalTest() {
        calc.y.assign(2, 0.0);
        sig.m_owner = &owner;
    }

    void Prepare(std::int32_t model) {
        owner.model = model;
        ASSERT_TRUE(sig.CreateSignal(&calc)) << calc.GetError();
        sig.InitSignal(&calc, 0, true);
    }

    double Value(double t) {
        EXPECT_TRUE(sig.FillSignalY(&calc, t, 1));
        return -calc.y[1];
    }

    // Steps from 0 to end as the step control does: nominal step h, never past the next event
    // or the end, at most the positive maximum step and cap; each value is computed before
    // the waveform is asked for the next step. The events reported later than the present
    // time are collected in order.
    std::vector<SPoint> Walk(double end, double h) {
        std::vector<SPoint> points;
        double t = 0;
        double v = Value(0);
        for (int n = 0; n < 1000000 && CompareValues(t, end) < 0; ++n) {
            double next = kNaN;
            double max_step = h;
            double cap = 0;
            calc.h_nominal = h;
            sig.CalcSignalNewStep(&calc, t, next, max_step, cap);
            points.push_back({t, v, max_step, cap});
            double dt = max_step > 0 && max_step < h ? max_step : h;
            if (cap > 0 && cap < dt) dt = cap;
            if (!std::isnan(next) && CompareValues(next, t) > 0) {
                if (events.empty() || CompareValues(events.back(), next) != 0)
                    events.push_back(next);
                dt = std::min(dt, next - t);
            }
            dt = std::min(dt, end - t);
            t = CompareValues(t + dt, end) == 0 ? end : t + dt;
            v = Value(t);
        }
        points.push_back({t, v, 0, 0});
        return points;
    }

    // The value at time end after a walk from 0.
    double ValueAt(double end, double h) { return Walk(end, h).back().v; }

    CDoc doc;
    CCalc calc{&doc};
    CTestV owner{"V1", 0, 1, 0.0};
    CSignal sig;
    std::vector<double> events;
};

TEST_F(SignalTest, NewSignalIsWrittenWithEveryAttributeInItsOrder) {
    CXMLNode cmp("Cmp");
    ASSERT_TRUE(sig.SerializeSignal(&cmp));
    EXPECT_EQ(OneLine(*cmp.GetNode("Signal", 0)),
              R"(<Signal u0="0" u1="10" p="1" w="500e-3" cw="0" s="0" r="0" f="0" d="0" dec="0" )"
              R"(ph="0" list="0%2c0" function="10" file="" trace="" c="0" type="0" f0="100" )"
              R"(f1="10e+3" />)");
}

TEST_F(SignalTest, WrittenSignalReadsBackExactly) {
    sig.m_u0.SetVal(-2.5);
    sig.m_u1.text = "=2*k";
    sig.m_u1.value = 7;
    sig.m_p.SetVal(1e-3);
    sig.m_s.index = 2;
    sig.m_d.SetVal(kInf);
    sig.m_list = "0, 1, 2m, 3 <x>";
    sig.m_function = "sin(t) + \"q\"";
    sig.m_file = "data file.csv";
    sig.m_trace = "V(R1)";
    sig.m_c = 1;
    sig.m_type.index = 1;
    sig.m_f1.SetVal(12345.6789);
    CXMLNode cmp("Cmp");
    ASSERT_TRUE(sig.SerializeSignal(&cmp));
    const std::string text = OneLine(cmp);
    auto tree = ParseTree(text);
    CSignal back(&owner);
    ASSERT_TRUE(back.SerializeSignal(tree.get()));
    EXPECT_EQ(back.m_u0.value, -2.5);
    EXPECT_EQ(back.m_u1.text, "=2*k");
    EXPECT_EQ(back.m_u1.value, 7.0);
    EXPECT_EQ(back.m_p.value, 1e-3);
    EXPECT_EQ(back.m_s.index, 2);
    EXPECT_EQ(back.m_d.value, kInf);
    EXPECT_EQ(back.m_list, sig.m_list);
    EXPECT_EQ(back.m_function, sig.m_function);
    EXPECT_EQ(back.m_file, sig.m_file);
    EXPECT_EQ(back.m_trace, sig.m_trace);
    EXPECT_EQ(back.m_c, 1);
    EXPECT_EQ(back.m_type.index, 1);
    EXPECT_EQ(back.m_f1.value, 12345.6789);
    CXMLNode again("Cmp");
    ASSERT_TRUE(back.SerializeSignal(&again));
    EXPECT_EQ(OneLine(again), text);
}

TEST_F(SignalTest, OwnerWithoutSignalElementKeepsEveryParameter) {
    sig.m_w.SetVal(3);
    sig.m_list = "1,2";
    auto tree = ParseTree(R"(<Cmp type="V_V" />)");
    EXPECT_FALSE(sig.SerializeSignal(tree.get()));
    EXPECT_FALSE(sig.SerializeSignal(nullptr));
    EXPECT_EQ(sig.m_w.value, 3.0);
    EXPECT_EQ(sig.m_list, "1,2");
}

struct SCheckCase {
    const char* name;
    std::int32_t model;
    std::function<void(CSignal&)> setup;
    const char* errors; // the whole error text, one message a line
};

class SignalCheck : public SignalTest, public testing::WithParamInterface<SCheckCase> {};

TEST_P(SignalCheck, ReportsEveryFaultOfTheKind) {
    const SCheckCase& c = GetParam();
    owner.model = c.model;
    c.setup(sig);
    EXPECT_EQ(sig.CheckSignalParams(&calc), *c.errors == 0);
    EXPECT_EQ(calc.GetError(), c.errors);
}

void Invalid(CFormula& f, double stale) {
    f.value = stale;
    f.invalid = true;
}

const SCheckCase kCheckCases[] = {
    {"DefaultsPass", MODEL_PULSE, [](CSignal&) {}, ""},
    {"LevelsFirst", MODEL_SINGLE,
     [](CSignal& s) {
         Invalid(s.m_u1, 0);
         s.m_u0.SetVal(-kInf);
         s.m_w.SetVal(-1);
         s.m_r.SetVal(kInf);
         s.m_f.SetVal(-1);
         Invalid(s.m_d, 0);
     },
     "V1 : V1 : formula error\nV1 : V0 : infinite\nV1 : Width < 0\nV1 : Rise = infinite\n"
     "V1 : Fall < 0\nV1 : Delay : formula error\n"},
    {"FormulaErrorHidesValueChecks", MODEL_PULSE,
     [](CSignal& s) {
         Invalid(s.m_p, -1);
         Invalid(s.m_w, -1);
         Invalid(s.m_r, -1);
     },
     "V1 : Period : formula error\nV1 : Width : formula error\nV1 : Rise : formula error\n"},
    {"InfiniteWidthPeriodAndDelayAllowed", MODEL_PULSE,
     [](CSignal& s) {
         s.m_p.SetVal(kInf);
         s.m_w.SetVal(kInf);
         s.m_d.SetVal(kInf);
         s.m_r.SetVal(kNaN);
     },
     ""},
    {"PulsePeriodNotPositive", MODEL_PULSE, [](CSignal& s) { s.m_p.SetVal(0); },
     "V1 : Period <= 0\n"},
    {"StepRise", MODEL_STEP, [](CSignal& s) { s.m_r.SetVal(-1e-3); }, "V1 : Rise < 0\n"},
    {"SinPeriodPhaseDecay", MODEL_SIN,
     [](CSignal& s) {
         s.m_p.SetVal(kInf);
         s.m_ph.SetVal(kInf);
         s.m_dec.SetVal(-1);
     },
     "V1 : Period = infinite\nV1 : Phase = infinite \nV1 : Decay < 0\n"},
    {"SinInfiniteDecay", MODEL_SIN, [](CSignal& s) { s.m_dec.SetVal(kInf); },
     "V1 : Decay = infinite \n"},
    {"ClockStalePeriodCheckedToo", MODEL_CLOCK,
     [](CSignal& s) {
         Invalid(s.m_p, 0);
         s.m_cw.SetVal(-1);
     },
     "V1 : Period : formula error\nV1 : Period <= 0\nV1 : Step < 0\n"},
    {"ClockStalePositivePeriod", MODEL_CLOCK, [](CSignal& s) { Invalid(s.m_p, 1); },
     "V1 : Period : formula error\n"},
    {"Sweep", MODEL_SWEEP,
     [](CSignal& s) {
         s.m_w.SetVal(0);
         s.m_f0.SetVal(kInf);
         s.m_f1.SetVal(-5);
     },
     "V1 : Width <= 0\nV1 : F0 = infinite\nV1 : F1 < 0\n"},
    {"ListDelayOnly", MODEL_LIST,
     [](CSignal& s) {
         Invalid(s.m_d, 0);
         Invalid(s.m_u1, 0);
     },
     "V1 : Delay : formula error\n"},
    {"FunctionNothing", MODEL_FUNCTION, [](CSignal& s) { Invalid(s.m_d, 0); }, ""},
};

INSTANTIATE_TEST_SUITE_P(Kinds, SignalCheck, testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignalTest, LevelMessagesBeginWithTheOwnersTypeLetter) {
    CTestI current("I1", 0, 1, 0.0);
    sig.m_owner = &current;
    current.model = MODEL_STEP;
    sig.m_u1.SetVal(kInf);
    EXPECT_FALSE(sig.CheckSignalParams(&calc));
    EXPECT_EQ(calc.GetError(), "I1 : I1 : infinite\n");
}

TEST_F(SignalTest, InfinitePeriodOrWidthSelectsSingleOrStep) {
    sig.m_p.SetVal(kInf);
    Prepare(MODEL_PULSE);
    EXPECT_EQ(sig.m_kind, MODEL_SINGLE);
    sig.m_w.SetVal(kInf);
    Prepare(MODEL_PULSE);
    EXPECT_EQ(sig.m_kind, MODEL_STEP);
    sig.m_p.SetVal(1);
    Prepare(MODEL_SINGLE);
    EXPECT_EQ(sig.m_kind, MODEL_STEP);
}

TEST_F(SignalTest, ListIgnoresAnOddLastItemAndAHeaderPair) {
    sig.m_list = "0, 0, 1m, 5, 2m";
    Prepare(MODEL_LIST);
    ASSERT_EQ(sig.m_point_count, 2);
    EXPECT_EQ(sig.m_points[2], 0.001);
    EXPECT_EQ(sig.m_points[3], 5.0);
    sig.m_list = "x, 1, 1, 2";
    Prepare(MODEL_LIST);
    ASSERT_EQ(sig.m_point_count, 1);
    EXPECT_EQ(sig.m_points[0], 1.0);
    EXPECT_EQ(sig.m_points[1], 2.0);
}

TEST_F(SignalTest, ListFaults) {
    owner.model = MODEL_LIST;
    sig.m_list = "1";
    EXPECT_FALSE(sig.CreateSignal(&calc));
    EXPECT_EQ(calc.GetError(), ""); // the run reports its generic failure
    sig.m_list = "0, 0, 1, nope";
    EXPECT_FALSE(sig.CreateSignal(&calc));
    EXPECT_EQ(calc.GetError().rfind("V1 : Error: ", 0), 0u) << calc.GetError();
    EXPECT_NE(calc.GetError().find("nope"), std::string::npos) << calc.GetError();
}

TEST_F(SignalTest, DataFileWithHeaderLine) {
    WriteBytes(Path("wave.txt"), "time,value\r\n0,1\n\n1m, 2k\n2m\t-3\n3m\n");
    sig.m_file = Path("wave.txt");
    Prepare(MODEL_FILE);
    ASSERT_EQ(sig.m_point_count, 3);
    const double expected[] = {0, 1, 1e-3, 2000, 2e-3, -3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sig.m_points[i], expected[i]) << i;
    EXPECT_EQ(sig.m_loaded_file, sig.m_file);
    // A continued run with the same name keeps the table; every new run reads it again.
    WriteBytes(Path("wave.txt"), "0,7\n");
    Prepare(MODEL_FILE);
    EXPECT_EQ(sig.m_point_count, 3);
    sig.ClearSignal();
    EXPECT_EQ(sig.m_point_count, 0);
    EXPECT_EQ(sig.m_loaded_file, "");
    Prepare(MODEL_FILE);
    ASSERT_EQ(sig.m_point_count, 1);
    EXPECT_EQ(sig.m_points[1], 7.0);
}

TEST_F(SignalTest, DataFileFaults) {
    owner.model = MODEL_FILE;
    const auto fails = [&](const std::string& message) {
        calc.ClearError();
        EXPECT_FALSE(sig.CreateSignal(&calc));
        EXPECT_EQ(sig.m_point_count, 0);
        EXPECT_EQ(sig.m_loaded_file, "");
        return calc.GetError().rfind("V1 : " + message, 0) == 0;
    };
    EXPECT_TRUE(fails("No file name\n"));
    sig.m_file = Path("absent.txt");
    EXPECT_TRUE(fails("File not found\n")) << calc.GetError();
    WriteBytes(Path("late.txt"), "0,1\ntime,value\n");
    sig.m_file = Path("late.txt");
    EXPECT_TRUE(fails("Error: ")) << calc.GetError();
    WriteBytes(Path("empty.txt"), "time,value\n\n\n");
    sig.m_file = Path("empty.txt");
    EXPECT_TRUE(fails("Empty file '" + sig.m_file + "'\n")) << calc.GetError();
    owner.attachment = "\n\n";
    EXPECT_TRUE(fails("Attachment is empty\n")) << calc.GetError();
}

// A FIFO would make the run wait for ever in its open, /dev/zero would fill the memory: both are
// refused at once, in this thread, naming the file.
TEST_F(SignalTest, DataFileThatIsAFifoOrADeviceIsRefusedAtOnce) {
    owner.model = MODEL_FILE;
    const std::string fifo = Path("wave.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {fifo, std::string("/dev/zero")}) {
        sig.m_file = file;
        calc.ClearError();
        EXPECT_FALSE(sig.CreateSignal(&calc)) << file;
        EXPECT_EQ(calc.GetError(), "V1 : " + file + " is not a regular file\n");
        EXPECT_EQ(sig.m_point_count, 0);
    }
}

TEST_F(SignalTest, AttachmentIsReadBeforeTheFile) {
    owner.attachment = "t,v\n0,4\n1,6\n";
    sig.m_file = Path("absent.txt");
    Prepare(MODEL_FILE);
    ASSERT_EQ(sig.m_point_count, 2);
    EXPECT_EQ(sig.m_points[3], 6.0);
    EXPECT_EQ(sig.m_loaded_file, "");
    EXPECT_DOUBLE_EQ(ValueAt(0.25, 0.1), 4.5);
}

TEST_F(SignalTest, TraceWaveformReplaysAStoredRun) {
    owner.model = MODEL_TRACE;
    sig.m_trace = "V(R1)";
    EXPECT_FALSE(sig.CreateSignal(&calc));
    EXPECT_EQ(calc.GetError(), "V1 : Trace V(R1) not found\n");
    auto trace = std::make_unique<CTrace>();
    trace->name = "V(R1)";
    CTrace* raw = trace.get();
    doc.tran->traces->AddToTraces(std::move(trace));
    calc.ClearError();
    EXPECT_FALSE(sig.CreateSignal(&calc));
    EXPECT_EQ(calc.GetError(), "V1 : Trace V(R1): no data\n");
    CData* run = raw->CreateData(-1);
    ASSERT_NE(run, nullptr);
    // y = 10 t on [1, 3].
    for (double t : {1.0, 2.0, 3.0})
        ASSERT_TRUE(run->AddDataPoint(t, 10 * t));
    sig.m_d.SetVal(0.5);
    Prepare(MODEL_TRACE);
    EXPECT_EQ(Value(1.0), 10.0); // before the first point
    EXPECT_EQ(Value(3.0), 25.0); // 2.5 after the delay
    EXPECT_EQ(Value(9.0), 30.0); // held last value
    sig.m_c = 1;
    EXPECT_EQ(Value(4.0), 15.0);  // 3.5 - 2 = 1.5 in the repeat
    EXPECT_EQ(Value(21.0), 25.0); // 20.5 - 9 x 2 = 2.5
}

// The Part's example: edges at 1, 1.1, 2 and 2.2 ms.
TEST_F(SignalTest, SingleReportsItsEdgesInTurnAndFollowsThem) {
    sig.m_w.SetVal(1e-3);
    sig.m_r.SetVal(0.1e-3);
    sig.m_f.SetVal(0.2e-3);
    sig.m_d.SetVal(1e-3);
    Prepare(MODEL_SINGLE);
    const std::vector<SPoint> points = Walk(4e-3, 0.25e-3);
    ASSERT_EQ(events.size(), 4u);
    const double edges[] = {1e-3, 1.1e-3, 2e-3, 2.2e-3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CompareValues(events[i], edges[i]), 0) << i;
    for (const SPoint& p : points) {
        const double tau = p.t - 1e-3;
        double v = 0;
        if (tau > 0 && tau <= 0.1e-3) v = 10 * tau / 0.1e-3;
        if (tau > 0.1e-3 && tau <= 1e-3) v = 10;
        if (tau > 1e-3 && tau < 1.2e-3) v = 10 - 10 * (tau - 1e-3) / 0.2e-3;
        EXPECT_NEAR(p.v, v, 1e-9) << p.t;
    }
    sig.InitSignal(&calc, 0, true);
    EXPECT_NEAR(ValueAt(1.05e-3, 0.25e-3), 5, 1e-9);
    sig.InitSignal(&calc, 0, true);
    EXPECT_NEAR(ValueAt(2.1e-3, 0.25e-3), 5, 1e-9);
    sig.InitSignal(&calc, 0, true);
    EXPECT_EQ(ValueAt(3e-3, 0.25e-3), 0.0);
}

// The phase of the pulse at each point, and the quarter of that phase's length as the limit.
TEST_F(SignalTest, PulseLandsOnEveryEdgeWithAQuarterOfEachPhaseAsStep) {
    const double p = 1e-3, w = 0.4e-3, r = 0.1e-3, f = 0.2e-3, d = 0.5e-3;
    sig.m_p.SetVal(p);
    sig.m_w.SetVal(w);
    sig.m_r.SetVal(r);
    sig.m_f.SetVal(f);
    sig.m_d.SetVal(d);
    sig.m_u0.SetVal(-1);
    sig.m_u1.SetVal(3);
    Prepare(MODEL_PULSE);
    const std::vector<SPoint> points = Walk(3.5e-3, 1e-3);
    std::vector<double> edges = {d};
    for (int k = 0; k < 3; ++k)
        for (double e : {r, w, w + f, p})
            edges.push_back(d + k * p + e);
    ASSERT_EQ(events.size(), edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i)
        EXPECT_NEAR(events[i], edges[i], 1e-15) << i;
    for (const SPoint& pt : points) {
        if (pt.t < d || pt.max_step == 0) continue;
        // Offsets within 1e-12 of an edge belong to the phase after it.
        double tau = std::fmod(pt.t - d + 1e-15, p);
        double v = -1, limit = (p - w - f) / 4;
        if (tau < r) {
            v = -1 + 4 * tau / r;
            limit = r / 4;
        } else if (tau < w) {
            v = 3;
            limit = (w - r) / 4;
        } else if (tau < w + f) {
            v = 3 - 4 * (tau - w) / f;
            limit = f / 4;
        }
        EXPECT_NEAR(pt.max_step, limit, 1e-15) << pt.t;
        // The value at a point comes from the state before it: at an edge, the end of the
        // phase that ends there.
        if (std::fabs(tau) > 1e-12 && std::fabs(tau - r) > 1e-12 && std::fabs(tau - w) > 1e-12) {
            EXPECT_NEAR(pt.v, v, 1e-9) << pt.t;
        }
    }
}

TEST_F(SignalTest, PulseFallIsCutAtThePeriodEnd) {
    sig.m_p.SetVal(1e-3);
    sig.m_w.SetVal(0.6e-3);
    sig.m_f.SetVal(0.8e-3);
    Prepare(MODEL_PULSE);
    Walk(1.5e-3, 1e-3);
    ASSERT_GE(events.size(), 3u);
    EXPECT_NEAR(events[0], 0.6e-3, 1e-15);
    EXPECT_NEAR(events[1], 1e-3, 1e-15);
    EXPECT_NEAR(events[2], 1.6e-3, 1e-15);
}

TEST_F(SignalTest, PulseStartedInsideAPeriodTakesTheStateOfItsOffset) {
    sig.m_p.SetVal(1);
    sig.m_w.SetVal(0.5);
    sig.m_r.SetVal(0.1);
    sig.m_f.SetVal(0.1);
    owner.model = MODEL_PULSE;
    ASSERT_TRUE(sig.CreateSignal(&calc));
    const struct {
        double t;
        int state;
        double start;
    } cases[] = {{2.05, 1, 2}, {3.3, 2, 3}, {4.55, 3, 4}, {5.9, 4, 5}, {2.0, 4, 2}};
    for (const auto& c : cases) {
        sig.InitSignal(&calc, c.t, true);
        EXPECT_EQ(sig.m_state, c.state) << c.t;
        EXPECT_NEAR(sig.m_start_t, c.start, 1e-12) << c.t;
    }
    // At a period boundary the value is u0, and the next step puts it into its rise.
    EXPECT_EQ(Value(2.0), 0.0);
    double next = kNaN, max_step = 1, cap = 0;
    sig.CalcSignalNewStep(&calc, 2.0, next, max_step, cap);
    EXPECT_EQ(sig.m_state, 1);
    EXPECT_NEAR(next, 2.1, 1e-12);
}

// The pulse's start after many periods at once (a long step, a period far below the step) is
// the start of the period that holds t, found without adding one period at a time.
TEST_F(SignalTest, PulseManyPeriodsAheadTakesThePhaseOfItsOffsetAtOnce) {
    // 2^36 periods of 2^-20 s: t's offset in its period is exact to 1e-5 of a period.
    const double p = 0x1p-20;
    const double whole = 0x1p16;
    sig.m_p.SetVal(p);
    sig.m_w.SetVal(0.5 * p);
    const struct {
        double phase;
        int state;
        double next_event; // in periods after the start
    } cases[] = {{.phase = 0.3, .state = 2, .next_event = 0.5},
                 {.phase = 0.7, .state = 4, .next_event = 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        Prepare(MODEL_PULSE);
        double next = kNaN, max_step = 1, cap = 0;
        sig.CalcSignalNewStep(&calc, whole + c.phase * p, next, max_step, cap);
        EXPECT_EQ(sig.m_start_t, whole);
        EXPECT_EQ(sig.m_state, c.state);
        EXPECT_NEAR(next, whole + c.next_event * p, 1e-9 * p);
    }
}

// Periods far below the time's resolution (down to a denormal one) end at once, at most one
// period before t, where no phase is left to tell.
TEST_F(SignalTest, PulseWithATinyPeriodFindsItsPeriodAtOnce) {
    for (const double p : {2e-34, 1e-320}) {
        for (const double t : {1e-6, 1e-3, 1.0}) {
            SCOPED_TRACE(std::to_string(t) + " " + std::to_string(p));
            sig.m_p.SetVal(p);
            sig.m_w.SetVal(0.5 * p);
            Prepare(MODEL_PULSE);
            double next = kNaN, max_step = 1, cap = 0;
            sig.CalcSignalNewStep(&calc, t, next, max_step, cap);
            EXPECT_LE(sig.m_start_t, t);
            EXPECT_LE(t - sig.m_start_t, p);
        }
    }
}

// Where adding one period at a time ends in reasonable time, the start is the one it reaches
// (up to the rounding that the additions gather), t within the comparison tolerance before a
// start included; with a binary period the additions are exact and so is the start.
TEST_F(SignalTest, PulseStartAfterManyPeriodsIsTheOnePeriodAtATimeStart) {
    const auto added_one_by_one = [](double t, double p) {
        double s = 0;
        while (CompareValues(t, s + p) >= 0 && s + p > s)
            s += p;
        return s;
    };
    const double binary = 0x1p-10;
    const double boundary = 12346 * binary;
    const struct {
        double p, t;
    } cases[] = {{.p = 1e-3, .t = 0.0035},
                 {.p = 1e-3, .t = 0.0123},
                 {.p = 1e-3, .t = 12.3456},
                 {.p = 1e-3, .t = 97.0001},
                 {.p = binary, .t = 12.3456},
                 {.p = binary, .t = boundary * (1 - 5e-13)},
                 {.p = binary, .t = boundary * (1 - 2e-12)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p) + " " + std::to_string(c.t));
        const double w = 0.4 * c.p;
        sig.m_p.SetVal(c.p);
        sig.m_w.SetVal(w);
        Prepare(MODEL_PULSE);
        double next = kNaN, max_step = 1, cap = 0;
        sig.CalcSignalNewStep(&calc, c.t, next, max_step, cap);
        const double want = added_one_by_one(c.t, c.p);
        if (c.p == binary)
            EXPECT_EQ(sig.m_start_t, want);
        else
            EXPECT_NEAR(sig.m_start_t, want, c.t / c.p * c.t * 0x1p-52);
        EXPECT_EQ(sig.m_state, CompareValues(c.t, want + w) >= 0 ? 4 : 2);
    }
}

// A transient run refuses a period or width it cannot step through: below 1e-10 of the end of
// its first screen; a width of 0 is a pulse of no width, and an AC run steps through no time.
TEST_F(SignalTest, IntervalsTooShortForTheRunAreRefusedNamingTheParameter) {
    const std::string tail =
        " too short: below 100e-15 s, the shortest interval the run resolves\n";
    const std::string period = "V1 : Period" + tail;
    const std::string width = "V1 : Width" + tail;
    const struct {
        std::int32_t model;
        double p, w;
        bool transient;
        std::string error;
    } cases[] = {
        {.model = MODEL_PULSE, .p = 1e-320, .w = 0.5, .transient = true, .error = period},
        {.model = MODEL_PULSE, .p = 1, .w = 1e-14, .transient = true, .error = width},
        {.model = MODEL_PULSE, .p = 2e-34, .w = 1e-34, .transient = true, .error = period + width},
        {.model = MODEL_SINGLE, .p = 1, .w = 1e-14, .transient = true, .error = width},
        {.model = MODEL_SIN, .p = 2e-34, .w = 0.5, .transient = true, .error = period},
        {.model = MODEL_CLOCK, .p = 2e-34, .w = 0.5, .transient = true, .error = period},
        {.model = MODEL_PULSE, .p = 1e-13, .w = 0, .transient = true, .error = ""},
        {.model = MODEL_PULSE, .p = 1e-320, .w = 1e-321, .transient = false, .error = ""},
    };
    calc.tran_start = 0;
    calc.tran_screen = 1e-3;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.p));
        calc.transient = c.transient;
        calc.ClearError();
        owner.model = c.model;
        sig.m_p.SetVal(c.p);
        sig.m_w.SetVal(c.w);
        EXPECT_EQ(sig.CheckSignalParams(&calc), c.error.empty());
        EXPECT_EQ(calc.GetError(), c.error);
    }
}

TEST_F(SignalTest, ExpEdgesReachTheirLevelsExactly) {
    sig.m_s.index = 2;
    sig.m_w.SetVal(1);
    sig.m_r.SetVal(0.25);
    sig.m_f.SetVal(0.2);
    Prepare(MODEL_SINGLE);
    Walk(0.5, 0.1);
    EXPECT_NEAR(Value(0.5), 10 * (1 - std::exp(-2.0)) / (1 - std::exp(-4.0)), 1e-12);
    EXPECT_EQ(Value(1.0), 10.0);
    Walk(1.2, 0.1);
    EXPECT_NEAR(Value(1.2), 10 * std::exp(-1.0), 1e-12);
    // Pulse: the fall ends at u0 at the end of the period.
    sig.m_p.SetVal(2);
    Prepare(MODEL_PULSE);
    Walk(1.5, 0.1);
    const double scale = 1 - std::exp(-5.0);
    EXPECT_NEAR(Value(1.5), 10 - 10 * (1 - std::exp(-2.5)) / scale, 1e-12);
    EXPECT_NEAR(Value(2.0), 0.0, 1e-12);
    // Arguments of 300 and above give exactly 0.
    sig.m_r.SetVal(1e-3);
    Prepare(MODEL_STEP);
    Walk(0.3, 0.1);
    EXPECT_EQ(Value(0.3), 10.0);
}

TEST_F(SignalTest, StepJumpsAtItsDelay) {
    sig.m_d.SetVal(1);
    sig.m_u0.SetVal(2);
    Prepare(MODEL_STEP);
    const std::vector<SPoint> points = Walk(2, 0.3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], 1.0);
    for (const SPoint& p : points)
        EXPECT_EQ(p.v, p.t > 1 + 1e-12 ? 10.0 : 2.0) << p.t;
    // A linear rise of 0.5 from the delay on.
    sig.m_r.SetVal(0.5);
    Prepare(MODEL_STEP);
    events.clear();
    EXPECT_NEAR(ValueAt(1.2, 0.3), 2 + 8 * 0.4, 1e-12);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], 1.5);
    // Exp with rise 0 is u1 from the delay on.
    sig.m_r.SetVal(0);
    sig.m_s.index = 2;
    Prepare(MODEL_STEP);
    EXPECT_EQ(ValueAt(1.01, 0.3), 10.0);
}

TEST_F(SignalTest, SinStartsAtItsDelayWithItsPhase) {
    const double p = 1e-3, d = 0.3e-3, ph = 30, u0 = 1, u1 = 2;
    sig.m_p.SetVal(p);
    sig.m_d.SetVal(d);
    sig.m_ph.SetVal(ph);
    sig.m_u0.SetVal(u0);
    sig.m_u1.SetVal(u1);
    Prepare(MODEL_SIN);
    const std::vector<SPoint> points = Walk(3e-3, 0.1e-3);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], d);
    for (const SPoint& pt : points) {
        const double v =
            pt.t < d + 1e-12 ? u0 : u0 + u1 * std::sin(2 * kPi * (pt.t - d) / p + ph * kPi / 180);
        EXPECT_NEAR(pt.v, v, 1e-9) << pt.t;
        if (pt.t >= d && pt.max_step > 0) {
            EXPECT_EQ(pt.max_step, p / 16);
        }
    }
    // A decay multiplies the sine by exp(-dec (t - d)).
    sig.m_dec.SetVal(500);
    Prepare(MODEL_SIN);
    const double t = 2.05e-3;
    EXPECT_NEAR(ValueAt(t, 0.1e-3),
                u0 + u1 * std::sin(2 * kPi * (t - d) / p + ph * kPi / 180) *
                         std::exp(-500 * (t - d)),
                1e-9);
}

TEST_F(SignalTest, ListWithRepeatedTimesStepsAndRepeats) {
    sig.m_list = "0,0, 1,1, 1,5, 2,5";
    Prepare(MODEL_LIST);
    EXPECT_EQ(ValueAt(1, 0.3), 5.0);
    EXPECT_EQ(events, (std::vector<double>{1}));
    EXPECT_EQ(ValueAt(3, 0.3), 5.0);
    EXPECT_EQ(sig.m_segment, -2);
    EXPECT_FALSE(sig.GetSignalState()); // past the end without repetition
    sig.m_c = 1;
    sig.m_list = "0,0, 1,1, 1,5, 2,-5";
    Prepare(MODEL_LIST);
    const double half = ValueAt(0.5, 0.3);
    EXPECT_NEAR(half, 0.5, 1e-12);
    EXPECT_NEAR(Value(2.5), half, 1e-12);
    EXPECT_NEAR(Value(3.5), 0.0, 1e-12);
    EXPECT_NEAR(Value(1.25), 2.5, 1e-12);
}

TEST_F(SignalTest, TableLogicStateIsTheValueAtTheSegmentStart) {
    sig.m_list = "0,1, 1,0, 2,1, 3,0";
    sig.m_d.SetVal(1);
    Prepare(MODEL_LIST);
    EXPECT_EQ(Value(0.5), 1.0);
    EXPECT_FALSE(sig.GetSignalState()); // before the table
    EXPECT_NEAR(Value(1.9), 0.1, 1e-12);
    EXPECT_TRUE(sig.GetSignalState());
    EXPECT_NEAR(Value(2.1), 0.1, 1e-12);
    EXPECT_FALSE(sig.GetSignalState());
    sig.InitSignal(&calc, 2.5, true);
    EXPECT_EQ(sig.m_segment, 1);
}

TEST_F(SignalTest, ClockIsHighOnlyWhileItsEdgeIsPending) {
    sig.m_p.SetVal(1e-3);
    sig.m_cw.SetVal(1e-6);
    sig.m_d.SetVal(0.5e-3);
    Prepare(MODEL_CLOCK);
    double t = 0;
    std::vector<double> edges;
    for (int n = 0; n < 100 && t < 3e-3; ++n) {
        double next = kNaN, max_step = 1e-3, cap = 0;
        sig.CalcSignalNewStep(&calc, t, next, max_step, cap);
        if (sig.m_state == 2) {
            edges.push_back(t);
            EXPECT_EQ(cap, 1e-6) << t;
            EXPECT_EQ(Value(t), 10.0);
            sig.m_state = 3; // the owner accepts the edge
            EXPECT_EQ(Value(t), 0.0);
            double n2 = kNaN, m2 = 1e-3, c2 = 0;
            sig.CalcSignalNewStep(&calc, t + 1e-6, n2, m2, c2);
            EXPECT_EQ(c2, 1e-6) << "the step after the edge";
            EXPECT_EQ(sig.m_state, 4);
            t += 1e-6;
            continue;
        }
        double dt = std::min(max_step, 1e-3);
        if (!std::isnan(next) && CompareValues(next, t) > 0) dt = std::min(dt, next - t);
        t += dt;
    }
    ASSERT_EQ(edges.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(edges[i], 0.5e-3 + i * 1e-3, 1e-15) << i;
}

TEST_F(SignalTest, SweepFrequenciesHoldWholeCycles) {
    sig.m_w.SetVal(1);
    Prepare(MODEL_SWEEP);
    EXPECT_EQ(sig.m_sweep_f0, 100.0);
    EXPECT_EQ(sig.m_sweep_f1, 10000.0);
    sig.m_f1.SetVal(10001);
    Prepare(MODEL_SWEEP);
    EXPECT_EQ(sig.m_sweep_f1, 10002.0);
    EXPECT_EQ(sig.m_f1.value, 10001.0);
    sig.m_f0.SetVal(2.5);
    sig.m_f1.SetVal(2.5);
    Prepare(MODEL_SWEEP);
    EXPECT_EQ(sig.m_sweep_f0, 3.0);
    EXPECT_EQ(sig.m_sweep_f1, 3.0);
    // Exponential: the count approaches the next whole number from below.
    sig.m_type.index = 1;
    sig.m_f0.SetVal(10);
    sig.m_f1.SetVal(100);
    Prepare(MODEL_SWEEP);
    const double cycles = (sig.m_sweep_f1 - 10) / std::log(sig.m_sweep_f1 / 10);
    EXPECT_LT(cycles, 40.0);
    EXPECT_GT(cycles, 40.0 * (1 - 1e-7));
    EXPECT_EQ(sig.m_sweep_f0, 10.0);
}

TEST_F(SignalTest, LinearSweepValueAndSteps) {
    const double w = 0.1, f0 = 100, f1 = 900, d = 0.01;
    sig.m_w.SetVal(w);
    sig.m_f0.SetVal(f0);
    sig.m_f1.SetVal(f1);
    sig.m_d.SetVal(d);
    Prepare(MODEL_SWEEP);
    const std::vector<SPoint> points = Walk(0.13, 1e-3);
    for (const SPoint& p : points) {
        const double tau = p.t - d;
        double v = 0;
        if (tau > 1e-12 && tau < w - 1e-12)
            v = 10 * std::sin(2 * kPi * ((f1 - f0) * tau * tau / (2 * w) + f0 * tau));
        EXPECT_NEAR(p.v, v, 1e-7) << p.t;
    }
    // 16 steps of 1 ms make 62.5 Hz, below the start: every band of a factor e from the start
    // frequency on is stepped at 1/16 of the period at its upper frequency.
    for (const SPoint& p : points) {
        const double tau = p.t - d;
        if (tau < 0 || tau >= w - 1e-12 || p.max_step <= 0) continue;
        const double f = f0 + (f1 - f0) * tau / w;
        const double band = f0 * std::exp(std::trunc(std::log(f / f0)) + 1);
        EXPECT_NEAR(p.max_step, std::min(1e-3, 1 / (16 * band)), 1e-15) << p.t;
    }
    EXPECT_EQ(CompareValues(events.back(), d + w), 0);
}

TEST_F(SignalTest, FunctionOfTime) {
    sig.m_function = "3*t + 1";
    Prepare(MODEL_FUNCTION);
    EXPECT_DOUBLE_EQ(Value(2.0), 7.0);
    sig.m_origin_t = 1.5;
    EXPECT_DOUBLE_EQ(Value(2.0), 2.5);
    sig.m_running = 0;
    EXPECT_EQ(Value(2.0), 0.0);
    sig.m_running = 1;
    sig.m_function = "1/nothing";
    EXPECT_FALSE(sig.FillSignalY(&calc, 2.0, 1));
    EXPECT_EQ(calc.GetError().rfind("V1 : ", 0), 0u);
    EXPECT_NE(calc.GetError().find("nothing"), std::string::npos) << calc.GetError();
}

TEST_F(SignalTest, StaticSolveAlsoEvaluatesTheFunctionOneStepAhead) {
    sig.m_function = "log(1m - t)";
    Prepare(MODEL_FUNCTION);
    calc.integration = 1;
    calc.tran_step = 1e-3;
    EXPECT_DOUBLE_EQ(Value(0.0), std::log(1e-3));
    calc.integration = 0;
    EXPECT_FALSE(sig.FillSignalY(&calc, 0.0, 1));
    EXPECT_EQ(calc.GetError(), "V1 : Function 'log' : argument <= 0\n");
}

TEST_F(SignalTest, StoppedWaveformsGiveTheirStoppedValue) {
    sig.m_u0.SetVal(-4);
    for (std::int32_t model : {MODEL_PULSE, MODEL_STEP, MODEL_SIN, MODEL_CLOCK, MODEL_SWEEP}) {
        Prepare(model);
        sig.m_running = 0;
        EXPECT_EQ(ValueAt(0.75, 0.1), -4.0) << model;
        EXPECT_FALSE(sig.GetSignalState());
        sig.m_running = 1;
    }
    // A kind without a waveform gives 0.
    Prepare(MODEL_V);
    EXPECT_EQ(Value(1.0), 0.0);
}

TEST_F(SignalTest, SavedStateBecomesTheDelay) {
    owner.model = MODEL_PULSE;
    ASSERT_TRUE(sig.CreateSignal(&calc));
    sig.SaveSignalStateToIC(2.3);
    EXPECT_NEAR(sig.m_d.value, -0.3, 1e-12);
    EXPECT_EQ(sig.m_last_t, 2.3);
    // A pulse restarted at 0 with that delay stands where it stood at 2.3.
    sig.m_p.SetVal(1);
    sig.InitSignal(&calc, 0, true);
    EXPECT_EQ(sig.m_state, 2);
    sig.m_d.text = "=dly";
    sig.m_d.SetVal(1);
    owner.model = MODEL_SINGLE;
    ASSERT_TRUE(sig.CreateSignal(&calc));
    sig.SaveSignalStateToIC(2.3);
    EXPECT_NEAR(sig.m_d.value, -1.3, 1e-12);
    EXPECT_EQ(sig.m_d.text, "");
    // The delay lies in [-p, 0): whole periods give -p; rounding noise against p gives 0; a
    // later delay only moves.
    owner.model = MODEL_SIN;
    ASSERT_TRUE(sig.CreateSignal(&calc));
    sig.m_d.SetVal(0.25);
    sig.SaveSignalStateToIC(3.25);
    EXPECT_EQ(sig.m_d.value, -1.0);
    sig.m_d.SetVal(0);
    sig.SaveSignalStateToIC(1 + 1e-14);
    EXPECT_EQ(sig.m_d.value, 0.0);
    sig.m_d.SetVal(5);
    sig.SaveSignalStateToIC(3.25);
    EXPECT_EQ(sig.m_d.value, 1.75);
    owner.model = MODEL_FUNCTION;
    ASSERT_TRUE(sig.CreateSignal(&calc));
    sig.SaveSignalStateToIC(7);
    EXPECT_EQ(sig.m_d.value, 1.75);
}

} // namespace

} // namespace signal_test
