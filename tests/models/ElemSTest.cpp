// The time-controlled switches: tables, document form, parameter binding and checks, contact
// stamps, pictures at rest, saved state, and stored circuits checked against closed forms.

#include "models/ElemS.h"

#include "ElemTestSupport.h"
#include "models/ElemD.h"
#include "models/ElemL.h"
#include "models/ElemV.h"
#include "support/DocRunner.h"
#include "support/XmlText.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace elem_s_test {

namespace {

using namespace kx9test;

constexpr std::int32_t kSwitchVIPS =
    TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER | TRACE_FLAG_STATE;

TEST(ElemS, TypesStandInTheRegistry) {
    const struct {
        const char* code;
        std::int32_t id, pins, orientation, extra;
        const SElemModel* models;
    } rows[] = {
        {"S_S", 56, 2, 1, 1, CElemS::m_models_s},
        {"S_S3", 57, 3, 0, 2, CElemS::m_models_s3},
        {"_S_S45", 64, 2, 2, 1, CElemS::m_models_s},
    };
    const char* order[] = {"Off",   "On",   "Step", "Single", "Pulse",
                           "Clock", "List", "File", "SubCir"};
    for (int i = 0; i < 3; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        ASSERT_EQ(row, &CElemS::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->orientation_rule, rows[i].orientation);
        EXPECT_EQ(row->models, rows[i].models);
        EXPECT_EQ(row->help_id, i == 1 ? 10560 : 10520);
        EXPECT_STREQ(row->display_name, i == 1 ? "SPDT switch" : "Switch");
        for (int m = 0; m < 9; ++m) {
            const SElemModel& model = row->models[m];
            ASSERT_NE(model.name, nullptr);
            EXPECT_STREQ(model.name, order[m]);
            EXPECT_EQ(model.extra, model.id == MODEL_SUBCIR ? 0 : rows[i].extra) << order[m];
            EXPECT_EQ(model.main_value, m >= 7 ? 0 : -1) << order[m];
        }
        EXPECT_EQ(row->models[9].name, nullptr);
    }
    const SElemModel* s = CElemS::m_models_s;
    EXPECT_EQ(s[0].flags, kSwitchVIPS);
    EXPECT_EQ(s[5].flags, TRACE_FLAG_VOLTAGE | TRACE_FLAG_STATE);
    EXPECT_EQ(s[8].flags, TRACE_FLAG_VOLTAGE);
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(CElemS::m_models_s3[m].flags, TRACE_FLAG_STATE);
    EXPECT_EQ(CElemS::m_models_s3[8].flags, 0);
    EXPECT_EQ(CElemS::m_elemtype[1].label_points[2].value, (TPoint{8, -24}));
    EXPECT_EQ(CElemS::m_elemtype[1].views[1].pins[2].position, (TPoint{2, 0}));
    EXPECT_TRUE(CElemS::m_elemtype[1].views[1].pins[2].first);
    EXPECT_EQ(CElemS::m_elemtype[2].views[0].pins[0].direction, -1);
}

TEST(ElemS, DefaultsAndParameterBinding) {
    CParamBinding binding;
    auto s = MakeElem<CElemS>("S_S", "S1");
    EXPECT_EQ(s->model, MODEL_OFF);
    EXPECT_EQ(s->m_active, 1);
    EXPECT_EQ(s->GetSignal(), &s->m_waveform);
    EXPECT_EQ(s->m_waveform.m_owner, s.get());
    EXPECT_EQ(s->GetParams(), nullptr);
    const CSignal& w = s->m_waveform;
    const struct {
        std::int32_t model;
        CParam* table;
        std::vector<const char*> names;
        std::vector<const void*> fields;
    } rows[] = {
        {MODEL_STEP, CElemS::m_param_step, {"Delay", "Active"}, {&w.m_d, &s->m_active}},
        {MODEL_SINGLE,
         CElemS::m_param_single,
         {"Width", "Delay", "Active"},
         {&w.m_w, &w.m_d, &s->m_active}},
        {MODEL_PULSE,
         CElemS::m_param_pulse,
         {"Period", "Width", "Delay", "Active"},
         {&w.m_p, &w.m_w, &w.m_d, &s->m_active}},
        {MODEL_CLOCK,
         CElemS::m_param_clock,
         {"Period", "Step", "Delay", "Active"},
         {&w.m_p, &w.m_cw, &w.m_d, &s->m_active}},
        {MODEL_LIST, CElemS::m_param_list, {"List", "Cycle", "Delay"}, {&w.m_list, &w.m_c, &w.m_d}},
        {MODEL_FILE, CElemS::m_param_file, {"File", "Cycle", "Delay"}, {&w.m_file, &w.m_c, &w.m_d}},
    };
    for (const auto& row : rows) {
        s->model = row.model;
        CParam* p = s->GetParams();
        ASSERT_EQ(p, row.table);
        for (std::size_t k = 0; k < row.names.size(); ++k) {
            EXPECT_STREQ(p[k].name, row.names[k]);
            EXPECT_EQ(p[k].value, row.fields[k]) << row.names[k];
        }
        EXPECT_EQ(p[row.names.size()].kind, CParam::kEnd);
    }
    EXPECT_EQ(CElemS::m_param_list[0].kind, CParam::kSwitchList);
    EXPECT_EQ(CElemS::m_param_file[0].kind, CParam::kDataFile);
    EXPECT_EQ(CElemS::m_param_pulse[3].kind, CParam::kOnOff);
    EXPECT_STREQ(CElemS::m_param_pulse[0].unit, "s");
    s->model = MODEL_PULSE;
    EXPECT_EQ(s->GetParams()[3].GetText(), "On");
}

// Every attribute of the switch is its own, none in a waveform child, and reads back exactly.
TEST(ElemS, AttributesWrittenAndReadBack) {
    auto s = MakeElem<CElemS>("S_S3", "S1");
    s->model = MODEL_CLOCK;
    s->m_active = 0;
    s->m_waveform.m_p.SetVal(2e-3);
    s->m_waveform.m_w.text = "=half";
    s->m_waveform.m_cw.SetVal(1e-6);
    s->m_waveform.m_d.SetVal(-0.25);
    s->m_waveform.m_list = "0,1,1m,0";
    s->m_waveform.m_file = "a b.txt";
    s->m_waveform.m_c = 1;
    CXMLNode node("Cmp");
    ASSERT_TRUE(s->SerializeCmp(&node, false, false));
    EXPECT_EQ(node.GetNode("Signal", 0), nullptr);
    const std::string text = OneLine(node);
    EXPECT_NE(text.find(R"( model="Clock" a="0" p="2e-3" w_str="%3dhalf" w="500e-3" cw="1e-6")"
                        R"( d="-250e-3" list="0%2c1%2c1m%2c0" file="a+b.txt" c="1")"),
              std::string::npos)
        << text;
    auto tree = ParseTree(text);
    auto back = MakeElem<CElemS>("S_S3", "");
    ASSERT_TRUE(back->SerializeCmp(tree.get(), false, false));
    EXPECT_EQ(back->model, MODEL_CLOCK);
    EXPECT_EQ(back->m_active, 0);
    EXPECT_EQ(back->m_waveform.m_cw.value, 1e-6);
    EXPECT_EQ(back->m_waveform.m_list, "0,1,1m,0");
    EXPECT_EQ(back->m_waveform.m_c, 1);
    CXMLNode again("Cmp");
    ASSERT_TRUE(back->SerializeCmp(&again, false, false));
    EXPECT_EQ(OneLine(again), text);
    EXPECT_FALSE(back->SerializeCmp(nullptr, false, false));
}

TEST_F(ElemCalc, SwitchChecksAreTheWaveformsOwn) {
    const struct {
        std::int32_t model;
        void (*setup)(CElemS&);
        const char* errors;
    } cases[] = {
        {MODEL_PULSE, [](CElemS& s) { s.m_waveform.m_p.SetVal(0); }, "S1 : Period <= 0\n"},
        {MODEL_SINGLE, [](CElemS& s) { s.m_waveform.m_w.invalid = true; },
         "S1 : Width : formula error\n"},
        {MODEL_STEP, [](CElemS& s) { s.m_waveform.m_d.invalid = true; },
         "S1 : Delay : formula error\n"},
        {MODEL_ON, [](CElemS& s) { s.m_waveform.m_p.SetVal(0); }, ""},
        {MODEL_OFF, [](CElemS& s) { s.m_waveform.m_w.invalid = true; }, ""},
    };
    for (const auto& c : cases) {
        calc.ClearError();
        auto s = MakeElem<CElemS>("S_S", "S1");
        s->model = c.model;
        c.setup(*s);
        EXPECT_EQ(s->CheckParams(&calc), *c.errors == 0) << c.errors;
        EXPECT_EQ(calc.GetError(), c.errors);
    }
}

TEST(ElemS, PictureAtRestAndTheDiagonalVariant) {
    const struct {
        std::int32_t model, active, on;
    } rows[] = {
        {MODEL_ON, 1, 1},    {MODEL_ON, 0, 1},     {MODEL_OFF, 0, 0},    {MODEL_PULSE, 1, 0},
        {MODEL_PULSE, 0, 1}, {MODEL_SINGLE, 0, 1}, {MODEL_STEP, 0, 1},   {MODEL_CLOCK, 0, 1},
        {MODEL_LIST, 0, 0},  {MODEL_FILE, 0, 0},   {MODEL_SUBCIR, 0, 0},
    };
    auto s = MakeElem<CElemS>("S_S", "S1");
    for (const auto& row : rows) {
        s->model = row.model;
        s->m_active = row.active;
        EXPECT_EQ(s->GetCmpPicts(), row.on) << row.model << " " << row.active;
    }
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(s->type_id, 64);
    EXPECT_EQ(s->type, &CElemS::m_elemtype[2]);
    EXPECT_EQ(s->model, MODEL_SUBCIR);
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_FROM_45, 0));
    EXPECT_EQ(s->type, &CElemS::m_elemtype[0]);
    auto s3 = MakeElem<CElemS>("S_S3", "S2");
    ASSERT_TRUE(s3->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(s3->type_id, 57);
}

TEST(ElemS, StateIsTheWaveformTime) {
    auto s = MakeElem<CElemS>("S_S", "S1");
    EXPECT_EQ(s->GetState(), "");
    EXPECT_EQ(s->SaveIC(true), "");
    s->model = MODEL_ON;
    EXPECT_EQ(s->GetState(), "");
    s->model = MODEL_PULSE;
    s->m_waveform.m_kind = MODEL_PULSE;
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_SOURCES, 2.25));
    EXPECT_EQ(s->SaveIC(false), "Delay");
    EXPECT_EQ(s->SaveIC(true), "Delay=-250e-3");
    EXPECT_EQ(s->m_waveform.m_d.value, -0.25);
}

class SwitchRun : public ElemRun {
protected:
    CElemS* AddS(const char* code, const char* name, std::vector<int> nets, std::int32_t model) {
        CElemS* s = AddElem<CElemS>(code, name, nets);
        s->model = model;
        return s;
    }
    void AddSource(int net, double v) { AddElem<CElemV>("V_V", "V1", {0, net})->m_v.SetVal(v); }
};

// 10 V through 1 k and the switch: closed, the branch current is the traced current and the
// switch drops nothing; open, its current is 0 and it holds the whole source.
TEST_F(SwitchRun, FixedContactsAreAShortOrAnOpenBranch) {
    doc.step = 1e-4;
    AddSource(1, 10);
    AddR("R1", 1, 2, 1000);
    CElemS* on = AddS("S_S", "S1", {0, 2}, MODEL_ON);
    AddR("R2", 1, 3, 1000);
    CElemS* off = AddS("_S_S45", "S2", {0, 3}, MODEL_OFF);
    CTestProbe* probe = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start() && RunTo(5e-4)) << calc.GetError();
    ASSERT_FALSE(probe->points.empty());
    for (const CTestProbe::SPoint& p : probe->points) {
        EXPECT_EQ(p.x[2], 0.0) << p.t;
        EXPECT_NEAR(p.x[on->first_extra], 10e-3, 1e-15) << p.t;
        EXPECT_EQ(p.x[3], 10.0) << p.t;
        EXPECT_EQ(p.x[off->first_extra], 0.0) << p.t;
    }
    EXPECT_EQ(on->state, 1);
    EXPECT_EQ(off->state, 0);
}

// In the AC analysis a closed switch joins R1 = 1 k to C1 = 1 uF (a low-pass of 1 ms) and an
// open one cuts the output off.
TEST_F(SwitchRun, ACPointSeesTheContactState) {
    for (std::int32_t model : {MODEL_ON, MODEL_OFF}) {
        doc.cmps->list.clear();
        CElemV* v = AddElem<CElemV>("V_V", "V1", {0, 1});
        v->model = MODEL_SIN;
        AddR("R1", 1, 2, 1000);
        AddS("S_S", "S1", {3, 2}, model);
        AddC("C1", 3, 0, 1e-6);
        AddR("R2", 3, 0, 1e9);
        ASSERT_NO_FATAL_FAILURE(PrepareAC());
        for (double f : {10.0, 159.15494309189535, 1e4}) {
            ASSERT_TRUE(calc.CalcFreq(f, v->first_extra)) << calc.GetError();
            const std::complex<double> out(calc.y[3], calc.y_imag[3]);
            const std::complex<double> exact =
                model == MODEL_ON
                    ? 1.0 / std::complex<double>(1 + 1e3 / 1e9, 2 * 3.14159265358979 * f * 1e-3)
                    : 0.0;
            EXPECT_NEAR(std::abs(out - exact), 0.0, 1e-9) << f << " " << model;
        }
        calc.ClearCalc();
    }
}

// A changeover switch on a clock of period 1 ms from 0.5 ms: pin 1 meets pin 0 (5 V through
// 1 k) while the edge is pending and pin 2 (5 V through 2 k) otherwise; each contact has its
// own current.
TEST_F(SwitchRun, ChangeoverClockAlternatesItsContacts) {
    doc.step = 1e-5;
    AddSource(1, 5);
    AddR("R1", 1, 2, 1000);
    CElemS* s = AddS("S_S3", "S1", {2, 3, 4}, MODEL_CLOCK);
    s->m_waveform.m_p.SetVal(1e-3);
    s->m_waveform.m_cw.SetVal(1e-5);
    s->m_waveform.m_d.SetVal(0.5e-3);
    AddR("R2", 3, 0, 1000);
    AddR("R3", 4, 1, 2000);
    CTestProbe* probe = Add<CTestProbe>("M1", 3);
    ASSERT_TRUE(calc.sim_start() && RunTo(3e-3)) << calc.GetError();
    int high = 0, low = 0;
    for (const CTestProbe::SPoint& p : probe->points) {
        const double i0 = p.x[s->first_extra];
        const double i2 = p.x[s->first_extra + 1];
        if (p.x[3] > 2) {
            ++high;
            EXPECT_NEAR(p.x[3], 2.5, 1e-12) << p.t;
            EXPECT_NEAR(std::fabs(i0), 2.5e-3, 1e-15) << p.t;
            EXPECT_EQ(i2, 0.0) << p.t;
        } else {
            ++low;
            EXPECT_NEAR(p.x[3], 5.0 / 3, 1e-12) << p.t;
            EXPECT_NEAR(std::fabs(i2), 5.0 / 3000, 1e-15) << p.t;
            EXPECT_EQ(i0, 0.0) << p.t;
        }
    }
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
}

// A buck of element units on entry rows, its switch on a pulse of 100 us: the solution at the
// end of each of 20 equal parts of 1 ms, and the stamping passes taken back and those stamped.
// With the stamp hook watching, every pass is stamped.
struct SBuckRun {
    std::vector<std::vector<double>> solutions;
    long long kept = 0;
    long long stamped = 0;
    bool ok = true;
    AnsiString error;
};

SBuckRun RunPulsedBuck(bool watched) {
    ElemRunDoc run;
    if (!watched) run.calc.stray_stamp_hook = nullptr;
    run.calc.sparse_rows_from = 0;
    run.calc.solve_path = CCalc::SOLVE_SPARSE;
    run.doc.step = 1e-6;
    run.AddElem<CElemV>("V_V", "V1", {0, 1})->m_v.SetVal(10);
    CElemS* s = run.AddElem<CElemS>("S_S", "S1", {1, 2});
    s->model = MODEL_PULSE;
    s->m_waveform.m_p.SetVal(1e-4);
    s->m_waveform.m_w.SetVal(0.4e-4);
    // Cathode first: the diode carries the coil's current while the switch is open.
    run.AddElem<CElemD>("D_D", "D1", {2, 0});
    run.AddElem<CElemL>("L_L", "L1", {2, 3})->m_l.SetVal(1e-3);
    run.AddC("C1", 3, 0, 1e-5);
    run.AddR("RL", 3, 0, 10);
    SBuckRun result;
    result.ok = run.calc.sim_start();
    for (int part = 1; part <= 20 && result.ok; part++) {
        result.ok = run.RunTo(part * 5e-5);
        result.solutions.push_back(run.calc.x);
    }
    result.error = run.calc.GetError();
    result.ok = result.ok && run.calc.sparse_solves > 0;
    result.kept = run.calc.kept_stamp_passes;
    result.stamped = run.calc.stamp_passes;
    return result;
}

// The switch's state is its waveform's, set before each stamping pass: the passes of the
// states the buck comes back to are taken back from the copies kept, and the run is the same
// to the bit as one that stamps every pass.
TEST(SwitchRunKept, PulsedBuckRunsTheSameAsWithEveryPassStamped) {
    const SBuckRun kept = RunPulsedBuck(false);
    const SBuckRun stamped = RunPulsedBuck(true);
    ASSERT_TRUE(kept.ok) << kept.error;
    ASSERT_TRUE(stamped.ok) << stamped.error;
    EXPECT_EQ(stamped.kept, 0);
    EXPECT_GT(kept.kept, 40) << kept.kept;
    EXPECT_LT(kept.stamped, stamped.stamped / 4) << kept.stamped << " " << stamped.stamped;
    ASSERT_EQ(kept.solutions.size(), stamped.solutions.size());
    for (std::size_t i = 0; i < kept.solutions.size(); i++)
        EXPECT_EQ(kept.solutions[i], stamped.solutions[i]) << "part " << i + 1;
    // The coil's current reaches the load: the switch and the diode both conducted.
    EXPECT_GT(kept.solutions.back()[3], 1.0);
}

// The capacitor voltage of an RC with time constant tau, charged to 10 V while a pulse of width
// w and period 2 w from delay d is high and discharged while it is low.
double SwitchedRC(double t, double d, double w, double tau) {
    if (t <= d) return 0.0;
    double start = 0;
    int k = 0;
    for (; d + (k + 1) * w < t; ++k) {
        const double target = k % 2 == 0 ? 10.0 : 0.0;
        start = target + (start - target) * std::exp(-w / tau);
    }
    const double target = k % 2 == 0 ? 10.0 : 0.0;
    return target + (start - target) * std::exp(-(t - d - k * w) / tau);
}

// A changeover switch on a pulse charges C1 (0.5 uF through 1 k) from 10 V and discharges it
// to ground; a switch with "Active" Off on the same pulse feeds 2 k while the pulse is low.
TEST(SwitchDocument, TimeControlledSwitchInAnRC) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/SwitchRC.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    const int cap = r.Column("V(C1)");
    const int current = r.Column("I(S2)");
    const int load = r.Column("V(R2)");
    ASSERT_GT(cap, 0);
    ASSERT_GT(current, 0);
    ASSERT_GT(load, 0);
    ASSERT_GT(r.rows.size(), 500u);
    int edges = 0;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        if (!std::isnan(row[cap])) {
            EXPECT_NEAR(row[cap], SwitchedRC(t, 0.5e-3, 1e-3, 0.5e-3), 2e-3) << t;
        }
        const double phase = std::fmod(t - 0.5e-3, 2e-3);
        const bool near_edge = std::fabs(phase) < 1e-8 || std::fabs(phase - 1e-3) < 1e-8 ||
                               std::fabs(phase - 2e-3) < 1e-8;
        edges += near_edge && t > 0.4e-3;
        if (near_edge || std::isnan(row[load])) continue;
        const bool closed = t < 0.5e-3 || phase > 1e-3;
        EXPECT_EQ(row[load], closed ? 10.0 : 0.0) << t;
        if (!std::isnan(row[current])) {
            EXPECT_NEAR(row[current], closed ? 5e-3 : 0.0, 1e-15) << t;
        }
    }
    EXPECT_GE(edges, 4);
}

// The ideal buck converter of the examples in its periodic steady state. Both phases share
// dx/dt = A (x - xs) for x = (i, v), A = [[0, -1/L], [1/C, -1/(R C)]], with xs = (Vin/R, Vin)
// while the switch is closed and 0 while it is open, so that each phase is
// x(t) = xs + exp(A t) (x(0) - xs) with the underdamped exp(A t) = exp(-a t) (cos(wd t) I +
// sin(wd t) / wd (A + a I)), a = 1 / (2 R C); x(0) is the fixed point of the period's map.
class BuckSteadyState {
public:
    BuckSteadyState(double vin, double l, double c, double r, double period)
        : m_vin(vin), m_l(l), m_c(c), m_r(r), m_half(period / 2), m_a(1 / (2 * r * c)),
          m_wd(std::sqrt(1 / (l * c) - m_a * m_a)) {
        // x0 = E(xh), xh = xs + E(x0 - xs) with E = exp(A T/2): (I - E^2) x0 = (E - E^2) xs.
        const State xs{vin / r, vin};
        const State e_xs = Evolve(xs, m_half);
        const State e2_xs = Evolve(e_xs, m_half);
        const State c0 = Evolve(Evolve(State{1, 0}, m_half), m_half);
        const State c1 = Evolve(Evolve(State{0, 1}, m_half), m_half);
        const double m00 = 1 - c0.i, m01 = -c1.i, m10 = -c0.v, m11 = 1 - c1.v;
        const double b0 = e_xs.i - e2_xs.i, b1 = e_xs.v - e2_xs.v;
        const double det = m00 * m11 - m01 * m10;
        m_start = State{(b0 * m11 - m01 * b1) / det, (m00 * b1 - m10 * b0) / det};
        m_mid = Add(xs, Evolve(Add(m_start, Scale(xs, -1)), m_half));
    }

    struct State {
        double i;
        double v;
    };

    // The state at t, the switch closing at every whole period and opening half way.
    State At(double t) const {
        const double p = std::fmod(t, 2 * m_half);
        if (p < m_half) {
            const State xs{m_vin / m_r, m_vin};
            return Add(xs, Evolve(Add(m_start, Scale(xs, -1)), p));
        }
        return Evolve(m_mid, p - m_half);
    }

private:
    static State Add(State x, State y) { return {x.i + y.i, x.v + y.v}; }
    static State Scale(State x, double f) { return {x.i * f, x.v * f}; }
    State Evolve(State y, double t) const {
        const double e = std::exp(-m_a * t);
        const double c = std::cos(m_wd * t);
        const double s = std::sin(m_wd * t) / m_wd;
        return {e * (c * y.i + s * (m_a * y.i - y.v / m_l)),
                e * (c * y.v + s * (y.i / m_c + (m_a - 1 / (m_r * m_c)) * y.v))};
    }

    double m_vin, m_l, m_c, m_r, m_half, m_a, m_wd;
    State m_start{};
    State m_mid{};
};

// The stored buck converter of the benchmarks: 12 V switched at 100 kHz with duty 0.5 into
// L = 100 uH, C = 10 uF and 5 ohm, with an ideal free-wheeling diode, started from its stored
// 1.05 A and 6 V, within a milliampere and a millivolt of the periodic steady state (the switch
// is open at the first point, so the diode carries the stored current). Over the last ten of
// the first hundred periods the output has the mean D Vin of continuous conduction and the
// ripple (1 - D) Vout / (8 L C f^2), and the inductor current the mean Vout / R and the ripple
// (Vin - Vout) D / (L f); every point lies on the exact periodic solution.
TEST(SwitchDocument, BuckConverterFollowsTheAveragedClosedForm) {
    const double vin = 12, duty = 0.5, l = 100e-6, c = 10e-6, f = 100e3, load = 5;
    const double vout = duty * vin;
    const double ripple = (1 - duty) * vout / (8 * l * c * f * f);
    const double current_ripple = (vin - vout) * duty / (l * f);
    const BuckSteadyState exact(vin, l, c, load, 1 / f);
    RunOptions options;
    options.until = 1e-3;
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/../../../bench/data/Buck1ms.kx9", options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    const int v = r.Column("V(C1)");
    const int i = r.Column("I(L1)");
    ASSERT_GT(v, 0);
    ASSERT_GT(i, 0);
    ASSERT_FALSE(r.rows.empty());
    EXPECT_EQ(r.rows[0][i], 1.05);
    EXPECT_EQ(r.rows[0][v], 6.0);
    // Time-weighted means, extremes and the largest distances from the exact solution over
    // the last ten periods.
    const double from = 1e-3 - 10 / f;
    double v_area = 0, i_area = 0, span = 0;
    double v_min = 1e9, v_max = -1e9, i_min = 1e9, i_max = -1e9;
    double v_off = 0, i_off = 0;
    const std::vector<double>* last = nullptr;
    for (const std::vector<double>& row : r.rows) {
        if (std::isnan(row[v]) || std::isnan(row[i])) continue;
        if (row[0] >= from - 1e-12) {
            v_min = std::min(v_min, row[v]);
            v_max = std::max(v_max, row[v]);
            i_min = std::min(i_min, row[i]);
            i_max = std::max(i_max, row[i]);
            const BuckSteadyState::State x = exact.At(row[0]);
            v_off = std::max(v_off, std::fabs(row[v] - x.v));
            i_off = std::max(i_off, std::fabs(row[i] - x.i));
            if (last && (*last)[0] >= from - 1e-12) {
                const double dt = row[0] - (*last)[0];
                v_area += 0.5 * (row[v] + (*last)[v]) * dt;
                i_area += 0.5 * (row[i] + (*last)[i]) * dt;
                span += dt;
            }
        }
        last = &row;
    }
    ASSERT_NEAR(span, 10 / f, 1e-9);
    EXPECT_NEAR(v_area / span, vout, 1e-4 * vout);
    // The voltage's extremes lie inside the phases, up to 0.45 us from the nearest stored
    // point (steps of 0.9 us): with |v''| = (Vin - Vout) / (L C) each falls short by up to
    // |v''| (0.45 us)^2 / 2, 0.6 mV.
    const double shortfall = (vin - vout) / (l * c) * 0.45e-6 * 0.45e-6;
    EXPECT_LE(v_max - v_min, ripple * 1.01);
    EXPECT_GE(v_max - v_min, ripple * 0.99 - shortfall);
    EXPECT_NEAR(i_area / span, vout / load, 2e-4 * vout / load);
    EXPECT_NEAR(i_max - i_min, current_ripple, 0.01 * current_ripple);
    // The backward-Euler steps after each switching (0.25 us) err by about |v''| h^2 / 2.
    EXPECT_LT(v_off, 4e-4);
    EXPECT_LT(i_off, 5e-5);
}

} // namespace

} // namespace elem_s_test
