#include "blocks/ElemCode.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqThread.h"
#include "gui/analysis/TranThread.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "platform/Thread.h"
#include "platform/gui/Canvas.h"
#include "solver/Data.h"
#include "support/DocRunner.h"
#include "support/TempFolder.h"
#include "support/gui/ExampleDocs.h"
#include "support/gui/GraphArea.h"
#include "support/gui/SheetBox.h"

#include <QImage>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <string>

namespace examples_test {

// The runner's options for the AC sweep.
kx9test::RunOptions AcRun() {
    kx9test::RunOptions options;
    options.ac = true;
    return options;
}
namespace {

// This folder has no data folder of its own, so the path is shortened before it is used.
const std::string kFolder =
    std::filesystem::path(KX9_TEST_DATA_DIR "/../../../../examples/").lexically_normal().string();

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The saved text without its "Version" and "Properties" lines, which carry the day of the save.
std::string WithoutVersion(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.find("<Version ") == std::string::npos &&
            line.find("<Properties ") == std::string::npos)
            out += line + "\n";
    return out;
}

bool WaitUntil(const std::function<bool()>& ready) {
    return QTest::qWaitFor(ready, 120000);
}

class Examples : public kx9test::TempFolderTest,
                 public ::testing::WithParamInterface<kx9test::SExample> {
protected:
    kx9test::GraphArea area{800, 600};
    bool autoSave = Preferences.DocAutoSaveOnStart;
    bool backup = Preferences.DocBackup;

    void SetUp() override {
        TempFolderTest::SetUp();
        Preferences.DocAutoSaveOnStart = false;
        Preferences.DocBackup = false;
    }
    void TearDown() override {
        Preferences.DocAutoSaveOnStart = autoSave;
        Preferences.DocBackup = backup;
        EXPECT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
        TempFolderTest::TearDown();
    }
    std::string File() const { return kFolder + GetParam().file; }
};

TEST_P(Examples, TheCheckedInFileIsWhatTheGeneratorWrites) {
    const std::unique_ptr<CGuiDoc> doc = GetParam().make();
    ASSERT_TRUE(doc->SaveGuiDoc(Path(GetParam().file))) << doc->m_error;
    EXPECT_EQ(WithoutVersion(ReadText(File())), WithoutVersion(ReadText(Path(GetParam().file))))
        << "run scripts/make-examples";
}

TEST_P(Examples, OpensDrawsAndPassesTheCheck) {
    CGuiDoc doc;
    ASSERT_TRUE(doc.OpenGuiDoc(File())) << doc.m_error;
    EXPECT_TRUE(doc.m_error.empty()) << doc.m_error;
    ASSERT_GE(doc.GetSheetCount(), 1);
    CSheet* sheet = doc.GetSheet(0);
    EXPECT_GT(sheet->Pcts()->GetSize(), 3);
    QImage image(1200, 800, QImage::Format_RGB32);
    const QRgb background = qRgb(0, 0, 0);
    image.fill(background);
    kx9test::ShowAt32Pixels(sheet);
    {
        kx9::CCanvas canvas(image);
        sheet->DrawSheet(&canvas, -1, true); // every picture
    }
    EXPECT_TRUE(doc.m_error.empty()) << doc.m_error;
    // Symbols, wires and texts leave their marks.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != background;
    EXPECT_GT(drawn, 1000);
    doc.DoDotsVerifyNodes(GetParam().ac ? 9 : 1, true);
    for (int i = 0; i < doc.GetMessagesCount(); ++i)
        ADD_FAILURE() << doc.GetMessageW(i)->name << ": " << doc.GetMessageW(i)->text;
    EXPECT_FALSE(doc.m_doc->tran->traces->IsEmpty());
}

// A new user sees the graph when starting the run: the transient window opens with the file.
TEST_P(Examples, OpensWithItsTransientGraphWindow) {
    int made = 0;
    GuiShell.make_graph_window = [&made](CGuiDoc*, bool transient) -> std::unique_ptr<CGraphWin> {
        if (transient) ++made;
        return std::make_unique<kx9test::SFormlessGraph>();
    };
    {
        CGuiDoc doc;
        ASSERT_TRUE(doc.OpenGuiDoc(File())) << doc.m_error;
        EXPECT_NE(doc.m_tranWin, nullptr);
    }
    GuiShell.make_graph_window = nullptr;
    EXPECT_EQ(made, 1);
}

// One screen through the transient worker gives the points that the runner gives for the
// same file.
TEST_P(Examples, AScreenOfTheWorkerEqualsTheRunner) {
    const kx9test::RunResult want = kx9test::RunDocument(File());
    ASSERT_TRUE(want.ok) << want.error;
    CGuiDoc doc;
    ASSERT_TRUE(doc.OpenGuiDoc(File())) << doc.m_error;
    doc.StartTran(1);
    ASSERT_TRUE(WaitUntil([&] { return doc.m_tranThread && !doc.m_tranRunning; }));
    {
        CTranLock lock(doc.m_doc->tran.get());
        const CTraces& traces = *doc.m_doc->tran->traces;
        for (int k = 0; k < traces.Count(); ++k) {
            const CTrace* trace = traces.GetAt(k);
            const int column = want.Column(trace->GetTraceName());
            ASSERT_GE(column, 0) << trace->GetTraceName();
            const CData* data = trace->current_run;
            ASSERT_NE(data, nullptr);
            // A logic trace keeps only its edges; the run reached the screen's end.
            ASSERT_GT(data->GetCount(), 2);
            EXPECT_GE(data->GetLastTime(), doc.m_doc->screen - doc.m_doc->step)
                << trace->GetTraceName();
            double scale = 0;
            for (const auto& row : want.rows)
                if (!std::isnan(row[column])) scale = std::max(scale, std::abs(row[column]));
            // The runner's rows hold every trace: a row for each stored point of any of them.
            std::size_t r = 0;
            for (int i = 0; i < data->GetCount(); ++i) {
                double t = 0, y = 0;
                ASSERT_TRUE(data->GetDataAt(i, &t, &y, false));
                while (r < want.rows.size() &&
                       (want.rows[r][0] < t - 1e-15 || std::isnan(want.rows[r][column])))
                    ++r;
                ASSERT_LT(r, want.rows.size()) << trace->GetTraceName() << " t=" << t;
                EXPECT_NEAR(want.rows[r][0], t, 1e-12);
                EXPECT_NEAR(want.rows[r][column], y, 1e-9 * scale + 1e-12)
                    << trace->GetTraceName() << " t=" << t;
            }
        }
    }
    ASSERT_TRUE(doc.StopTran(true));
}

TEST_P(Examples, TheSweepOfTheWorkerEqualsTheRunner) {
    if (!GetParam().ac) GTEST_SKIP() << "no AC part";
    const kx9test::RunResult want = kx9test::RunDocument(File(), AcRun());
    ASSERT_TRUE(want.ok) << want.error;
    CGuiDoc doc;
    ASSERT_TRUE(doc.OpenGuiDoc(File())) << doc.m_error;
    ASSERT_TRUE(doc.ACStart(true));
    ASSERT_TRUE(WaitUntil([&] { return !doc.m_freqThread && kx9::CThread::Alive() == 0; }));
    CTranLock lock(doc.m_doc->freq.get());
    const CTraces& traces = *doc.m_doc->freq->traces;
    ASSERT_GT(traces.Count(), 0);
    for (int k = 0; k < traces.Count(); ++k) {
        const CTrace* trace = traces.GetAt(k);
        const int column = want.Column(trace->GetTraceName());
        ASSERT_GE(column, 0) << trace->GetTraceName();
        const CData* data = trace->current_run;
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(std::size_t(data->GetCount()), want.rows.size());
        for (int i = 0; i < data->GetCount(); ++i) {
            double f = 0, a = 0, b = 0;
            ASSERT_TRUE(data->GetFreqDataAt(i, &f, &a, &b));
            EXPECT_NEAR(want.rows[i][0], f, 1e-9 * f);
            EXPECT_NEAR(want.rows[i][column], a, 1e-9 * std::abs(a) + 1e-15) << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Gallery, Examples, ::testing::ValuesIn(kx9test::Examples()),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// ---- the key values of the examples against their closed forms

kx9test::RunResult RunExample(const char* file, kx9test::RunOptions options = {}) {
    kx9test::RunResult r = kx9test::RunDocument(kFolder + file, options);
    EXPECT_TRUE(r.ok) << file << ": " << r.error;
    return r;
}

// The mean of a column over the rows with t at from or later, weighted by the time steps.
double Mean(const kx9test::RunResult& r, int column, double from) {
    double sum = 0, span = 0, lastT = NAN, lastY = NAN;
    for (const auto& row : r.rows) {
        if (std::isnan(row[column])) continue;
        if (!std::isnan(lastT) && lastT >= from) {
            sum += 0.5 * (row[column] + lastY) * (row[0] - lastT);
            span += row[0] - lastT;
        }
        lastT = row[0];
        lastY = row[column];
    }
    return span > 0 ? sum / span : NAN;
}

TEST(ExampleValues, TheRcStepChargesWithItsTimeConstant) {
    const kx9test::RunResult r = RunExample("RcStep.kx9");
    const int v = r.Column("V(C1)");
    ASSERT_GE(v, 0);
    const double tau = 1e3 * 1e-6;
    for (const auto& row : r.rows) {
        if (!std::isnan(row[v])) {
            EXPECT_NEAR(row[v], 5.0 * (1 - std::exp(-row[0] / tau)), 5e-3);
        }
    }
}

TEST(ExampleValues, TheRcLowPassIsDownThreeDecibelsAtItsCorner) {
    const kx9test::RunResult r = RunExample("RcLowPass.kx9", AcRun());
    const int v = r.Column("V(C1)");
    const int phase = r.Column("V(C1).phase");
    ASSERT_GE(v, 0);
    ASSERT_GE(phase, 0);
    const double fc = 1.0 / (2 * std::numbers::pi * 1e3 * 100e-9);
    for (const auto& row : r.rows) {
        const double x = row[0] / fc;
        EXPECT_NEAR(row[v], 1.0 / std::sqrt(1 + x * x), 1e-6) << row[0];
        EXPECT_NEAR(row[phase], -std::atan(x) * 180 / std::numbers::pi, 1e-4) << row[0];
    }
}

// 12 V at duty 0.5 in continuous conduction: the output's mean is D Vin, the inductor's mean
// current Vout / R; the stored start lies within millivolts of the periodic state.
TEST(ExampleValues, TheBuckGivesHalfItsInputAtDutyOneHalf) {
    const kx9test::RunResult r = RunExample("Buck.kx9");
    const int v = r.Column("V(C1)");
    const int i = r.Column("I(L1)");
    ASSERT_GE(v, 0);
    ASSERT_GE(i, 0);
    const double from = 1e-3 - 10 * 10e-6;
    EXPECT_NEAR(Mean(r, v, from), 0.5 * 12, 0.01);
    EXPECT_NEAR(Mean(r, i, from), 6.0 / 5, 0.01);
}

// The ripple of a column over the rows with t at from or later: its highest less its lowest.
double Ripple(const kx9test::RunResult& r, int column, double from) {
    double low = INFINITY, high = -INFINITY;
    for (const auto& row : r.rows)
        if (row[0] >= from && !std::isnan(row[column])) {
            low = std::min(low, row[column]);
            high = std::max(high, row[column]);
        }
    return high - low;
}

// A capacitor filter discharges by I T / C between its recharges, T the period of the
// rectified wave: 1/f for one diode, 1/(2f) for the bridge. The estimate takes the load's
// current at the peak and the whole period for the discharge; the current falls by half the
// ripple over the peak (1 % for the half-wave, 0.5 % for the bridge) and the recharge takes
// acos(1 - ripple/peak) of the wave (3.2 % and 4.5 % of T), so the ripple lies below the
// estimate by some 4 to 5 %, within 8 %; the peak stays at the source's 10 V.
TEST(ExampleValues, TheRectifiersRippleIsTheLoadCurrentOverFrequencyAndCapacitance) {
    struct SCase {
        const char* file;
        double pulses; // rectified pulses in one period of the source
    };
    for (const SCase& c : {SCase{"HalfWave.kx9", 1}, SCase{"Bridge.kx9", 2}}) {
        const kx9test::RunResult r = RunExample(c.file);
        const int v = r.Column("V(C1)");
        ASSERT_GE(v, 0) << c.file;
        const double f = 50, cap = 1000e-6, load = 10.0 / 1e3;
        const double estimate = load / (c.pulses * f * cap);
        const double ripple = Ripple(r, v, 40e-3);
        EXPECT_LT(ripple, estimate) << c.file;
        EXPECT_NEAR(ripple, estimate, 0.08 * estimate) << c.file;
        double peak = -INFINITY;
        for (const auto& row : r.rows)
            if (!std::isnan(row[v])) peak = std::max(peak, row[v]);
        EXPECT_NEAR(peak, 10, 1e-6) << c.file;
    }
}

// 5 V at duty 0.5 in continuous conduction with ideal devices: the output's mean is
// Vin / (1 - D), within the capacitor's ripple of Iout D T / C = 0.05 V; the inductor's mean
// current Iout / (1 - D) and its ripple Vin D T / L = 0.25 A.
TEST(ExampleValues, TheBoostDoublesItsInputAtDutyOneHalf) {
    const kx9test::RunResult r = RunExample("Boost.kx9");
    const int v = r.Column("V(C1)");
    const int i = r.Column("I(L1)");
    ASSERT_GE(v, 0);
    ASSERT_GE(i, 0);
    const double from = 1e-3 - 10 * 10e-6;
    EXPECT_NEAR(Mean(r, v, from), 5 / (1 - 0.5), 0.05);
    EXPECT_NEAR(Mean(r, i, from), (10.0 / 10) / (1 - 0.5), 0.01);
    EXPECT_NEAR(Ripple(r, i, from), 5 * 0.5 * 10e-6 / 100e-6, 0.005);
}

// The column's values over the rows with t in [from, to].
std::vector<double> Values(const kx9test::RunResult& r, int column, double from, double to) {
    std::vector<double> out;
    for (const auto& row : r.rows)
        if (row[0] >= from && row[0] <= to && !std::isnan(row[column])) out.push_back(row[column]);
    return out;
}

// The column's value at t, on the line between the stored points around it (the store keeps
// the points where the trace bends).
double At(const kx9test::RunResult& r, int column, double t) {
    double lastT = NAN, lastY = NAN;
    for (const auto& row : r.rows) {
        if (std::isnan(row[column])) continue;
        if (row[0] >= t)
            return std::isnan(lastT) || row[0] == t
                       ? row[column]
                       : lastY + (row[column] - lastY) * (t - lastT) / (row[0] - lastT);
        lastT = row[0];
        lastY = row[column];
    }
    return lastY;
}

// The step of 1 V behind the line's own impedance sends V Z0 / (Rs + Z0) = 0.5 V into it; the
// load sees that wave and its reflection, (1 + G) times it with G = (RL - Z0) / (RL + Z0), one
// delay later, and the source end the reflection two delays later, where the matched source
// takes it without a reflection of its own.
TEST(ExampleValues, TheLineReflectsItsStepByTheMismatchOfItsLoad) {
    const kx9test::RunResult r = RunExample("Line.kx9");
    const int a = r.Column("V(A)");
    const int b = r.Column("V(B)");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const double z0 = 50, rs = 50, rl = 150, delay = 1e-6, edge = 0.5e-6, rise = 0.2e-6;
    const double incident = 1.0 * z0 / (rs + z0);
    const double gamma = (rl - z0) / (rl + z0);
    struct SPlateau {
        int column;
        double from, to, value;
    };
    const double end = 4e-6;
    for (const SPlateau& p : {SPlateau{a, 0, edge, 0},
                              SPlateau{a, edge + rise, edge + 2 * delay, incident},
                              SPlateau{a, edge + 2 * delay + rise, end, incident * (1 + gamma)},
                              SPlateau{b, 0, edge + delay, 0},
                              SPlateau{b, edge + delay + rise, end, incident * (1 + gamma)}}) {
        const std::vector<double> v = Values(r, p.column, p.from, p.to);
        ASSERT_FALSE(v.empty()) << p.from;
        for (double y : v)
            EXPECT_NEAR(y, p.value, 1e-9) << r.names[std::size_t(p.column)] << " from " << p.from;
    }
    // The reflected step at the source end against the incident one.
    const double before = At(r, a, edge + delay);
    const double after = At(r, a, end);
    EXPECT_NEAR((after - before) / before, gamma, 1e-9);
}

// Two equal RC stages, the second loading the first: Vout / Vin = 1 / (T^2 s^2 + 3 T s + 1)
// with T = RC, poles p1, p2 = (-3 +- sqrt 5) / (2 T); the step gives
// Vout = 1 + (p2 e^(p1 t) - p1 e^(p2 t)) / (p1 - p2), and the middle node, (1 + T s) times
// Vout, adds T dVout/dt = T p1 p2 (e^(p1 t) - e^(p2 t)) / (p1 - p2).
TEST(ExampleValues, TheTwoSubcircuitStagesFollowTheSecondOrderStep) {
    const kx9test::RunResult r = RunExample("SubCircuit.kx9");
    const int mid = r.Column("V(mid)");
    const int out = r.Column("V(out)");
    ASSERT_GE(mid, 0);
    ASSERT_GE(out, 0);
    const double tau = 1e3 * 1e-6;
    const double p1 = (-3 + std::sqrt(5.0)) / (2 * tau), p2 = (-3 - std::sqrt(5.0)) / (2 * tau);
    int checked = 0;
    for (const auto& row : r.rows) {
        const double t = row[0];
        const double e1 = std::exp(p1 * t), e2 = std::exp(p2 * t);
        const double vout = 1 + (p2 * e1 - p1 * e2) / (p1 - p2);
        const double vmid = vout + tau * p1 * p2 * (e1 - e2) / (p1 - p2);
        if (!std::isnan(row[out])) {
            EXPECT_NEAR(row[out], vout, 1e-4) << t;
        }
        if (!std::isnan(row[mid])) {
            EXPECT_NEAR(row[mid], vmid, 1e-4) << t;
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
    EXPECT_GT(At(r, out, 10e-3), 0.97);
}

// The inverting low-pass: gain -R2/R1 below its corner fc = 1/(2 pi R2 C1); the input's step
// of 0.1 V gives -0.1 R2/R1 (1 - exp(-t / (R2 C1))); the sweep's magnitude is
// (R2/R1) / sqrt(1 + (f/fc)^2), down 3 dB at fc, and its phase 180 - atan(f/fc) degrees.
TEST(ExampleValues, TheOpAmpLowPassHasItsGainAndCorner) {
    const double r1 = 10e3, r2 = 100e3, c1 = 10e-9, k = r2 / r1;
    const double fc = 1 / (2 * std::numbers::pi * r2 * c1);
    const kx9test::RunResult step = RunExample("OpAmp.kx9");
    const int v = step.Column("V(out)");
    ASSERT_GE(v, 0);
    for (const auto& row : step.rows)
        if (!std::isnan(row[v])) {
            EXPECT_NEAR(row[v], -0.1 * k * (1 - std::exp(-row[0] / (r2 * c1))), 1e-4) << row[0];
        }
    const kx9test::RunResult sweep = RunExample("OpAmp.kx9", AcRun());
    const int a = sweep.Column("V(out)");
    const int phase = sweep.Column("V(out).phase");
    ASSERT_GE(a, 0);
    ASSERT_GE(phase, 0);
    ASSERT_GT(sweep.rows.size(), 40u);
    for (const auto& row : sweep.rows) {
        const double x = row[0] / fc;
        EXPECT_NEAR(row[a], k / std::sqrt(1 + x * x), 1e-6 * k) << row[0];
        EXPECT_NEAR(row[phase], 180 - std::atan(x) * 180 / std::numbers::pi, 1e-4) << row[0];
    }
}

// The times where a column crosses the logic threshold, either way, on the line between the
// stored points.
std::vector<double> Crossings(const kx9test::RunResult& r, int column, double threshold) {
    std::vector<double> out;
    double lastT = NAN, lastY = NAN;
    for (const auto& row : r.rows) {
        if (std::isnan(row[column])) continue;
        if (!std::isnan(lastY) && (lastY < threshold) != (row[column] < threshold))
            out.push_back(lastT + (threshold - lastY) * (row[0] - lastT) / (row[column] - lastY));
        lastT = row[0];
        lastY = row[column];
    }
    return out;
}

// G1's falling edges at 0.5 ms + j ms each toggle Q0, and Qk's falling edges toggle Qk+1: bit
// k changes every 2^k ms, a period of 2^(k+1) ms, first at the 2^k-th falling edge of the
// clock; between the edges the bits read the edges counted so far, modulo 8. The flip-flops
// have no delay, but each passes its edge on a solver step later, within a microsecond or few.
TEST(ExampleValues, TheCounterBitsHalveTheClockStageByStage) {
    const kx9test::RunResult r = RunExample("Counter.kx9");
    const double period = 1e-3, first = 0.5e-3, ripple = 20e-6;
    int bits[3];
    for (int k = 0; k < 3; ++k) {
        bits[k] = r.Column("V(Q" + std::to_string(k) + ")");
        ASSERT_GE(bits[k], 0) << k;
        const std::vector<double> edges = Crossings(r, bits[k], 2.5);
        const double half = period * (1 << k);
        ASSERT_EQ(edges.size(), std::size_t(10 >> k)) << "Q" << k;
        EXPECT_NEAR(edges[0], first + half - period, ripple) << "Q" << k;
        for (std::size_t i = 1; i < edges.size(); ++i)
            EXPECT_NEAR(edges[i] - edges[i - 1], half, 1e-9) << "Q" << k << " edge " << i;
    }
    for (int j = 0; j < 9; ++j) {
        const double t = first + j * period + period / 2;
        int count = 0;
        for (int k = 0; k < 3; ++k)
            count |= (At(r, bits[k], t) > 2.5 ? 1 : 0) << k;
        EXPECT_EQ(count, (j + 1) % 8) << "t=" << t;
    }
}

// The bridge gives C1's network a square wave of +-Vdc, whose fundamental has the amplitude
// 4 Vdc / pi; the filter passes it by |H| = 1 / |1 - w^2 L C + j w L / R|. Its transient
// decays by exp(-T / (2 R C)) = exp(-3.3) a period, so over the last two of the ten periods
// the output's fundamental, found by projecting onto sin and cos, is the steady one.
TEST(ExampleValues, TheInvertersOutputCarriesTheFilteredFundamental) {
    const kx9test::RunResult r = RunExample("Inverter.kx9");
    const int v = r.Column("V(C1)");
    const int i = r.Column("I(L1)");
    ASSERT_GE(v, 0);
    ASSERT_GE(i, 0);
    const double vdc = 24, f = 50, l = 100e-3, c = 200e-6, rl = 15;
    const double w = 2 * std::numbers::pi * f;
    const double from = 0.16, to = 0.2;
    // Trapezoids of v sin and v cos over the stored points, which the store keeps where the
    // trace bends.
    double s = 0, co = 0, lastT = NAN, lastS = 0, lastC = 0;
    for (const auto& row : r.rows) {
        if (std::isnan(row[v]) || row[0] < from || row[0] > to) continue;
        const double ys = row[v] * std::sin(w * row[0]), yc = row[v] * std::cos(w * row[0]);
        if (!std::isnan(lastT)) {
            s += 0.5 * (ys + lastS) * (row[0] - lastT);
            co += 0.5 * (yc + lastC) * (row[0] - lastT);
        }
        lastT = row[0];
        lastS = ys;
        lastC = yc;
    }
    const double amplitude = 2 / (to - from) * std::hypot(s, co);
    const double gain = 1 / std::hypot(1 - w * w * l * c, w * l / rl);
    EXPECT_NEAR(amplitude, 4 * vdc / std::numbers::pi * gain, 1e-3 * amplitude);
    // The inductor's mean current is zero, as the bridge's square wave has no mean.
    EXPECT_NEAR(Mean(r, i, from), 0, 0.01);
}

// The controller samples y at its clock's rising edges t_k = 0.05 ms + k Ts and holds
// u_k = kp e_k + s_k, s_k = s_(k-1) + ki e_k, e_k = 1 V - y_k, until the next; over a hold the
// plant moves as y_(k+1) = a y_k + (1 - a) u_k with a = exp(-Ts / RC). The block takes an edge
// at the solver's first step after it, so it samples and switches a little after t_k, by the
// same delay at every edge: the recurrence holds at those instants. The loop settles on the set
// point, as the integral part leaves no error.
TEST(ExampleValues, TheCodeControllerFollowsItsDiscreteLoop) {
    const kx9test::RunResult r = RunExample("Controller.kx9");
    const int y = r.Column("V(y)");
    const int u = r.Column("V(u)");
    ASSERT_GE(y, 0);
    ASSERT_GE(u, 0);
    const double ts = 0.1e-3, first = 0.05e-3, tau = 1e3 * 1e-6, kp = 0.5, ki = 0.2, set = 1,
                 step = 10e-6;
    // The delay: from the first edge to the last point before u leaves 0.
    double delay = NAN;
    for (const auto& row : r.rows) {
        if (std::isnan(row[u])) continue;
        if (row[u] != 0) break;
        delay = row[0] - first;
    }
    ASSERT_GE(delay, 0);
    ASSERT_LE(delay, step);
    const double a = std::exp(-ts / tau);
    double yk = 0, uk = 0, sk = 0;
    int k = 0;
    for (; first + k * ts < 20e-3 - ts; ++k) {
        const double t = first + k * ts + delay;
        EXPECT_NEAR(At(r, y, t), yk, 1e-4) << "k=" << k;
        const double ek = set - yk;
        sk += ki * ek;
        uk = kp * ek + sk;
        // The hold's middle, clear of the edge that sets it; u sums the samples' small
        // integration errors.
        EXPECT_NEAR(At(r, u, t + ts / 2), uk, 1e-3) << "k=" << k;
        yk = a * yk + (1 - a) * uk;
    }
    EXPECT_GT(k, 150);
    EXPECT_NEAR(At(r, y, 20e-3), set, 2e-3);
}

// The help's worked page on the code block teaches with the controller's own program, so the
// run the page describes is the run checked above.
TEST(ExampleValues, TheHelpsCodeBlockPageShowsTheControllersProgram) {
    const std::string page = ReadText(
        std::filesystem::path(KX9_TEST_DATA_DIR "/../../../../src/gui/help/codeblock.html")
            .lexically_normal()
            .string());
    const auto open = page.find("<pre>\n"), close = page.find("</pre>");
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    const std::string shown = page.substr(open + 6, close - open - 6);
    CGuiDoc doc;
    ASSERT_TRUE(doc.OpenGuiDoc(kFolder + "Controller.kx9")) << doc.m_error;
    const CCmp* block = doc.m_doc->cmps->GetCmp(AnsiString("X1"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<const CElemCode*>(block)->m_code, shown);
}

} // namespace
} // namespace examples_test
