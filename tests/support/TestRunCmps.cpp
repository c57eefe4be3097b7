/*
 * Supplies time-dependent sources, a hysteresis switch and a recording probe for whole runs, with
 * helpers that set the step mode and drive the solver. Both sources stamp a zero voltage equation
 * once, mark its row as a signal, and write the present value at CALC_SOURCES, so a new value
 * needs no new stamp. The switch changes its stamp through its state, which CheckState updates.
 * The probe copies the solution at each CALC_ACCEPT, and tests read it after RunTo returns.
 */
#include "support/TestRunCmps.h"

#include "document/Doc.h"
#include "document/ElemType.h"
#include "solver/Calc.h"
#include "values/Compare.h"

#include <cmath>

namespace kx9test {

namespace {

const CPin kPins1[] = {CPin({0, 0}, 0, true)};
const CPin kPins2[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false)};
const SElemView kViews1[] = {{kPins1, nullptr, nullptr}, {}};
const SElemView kViews2[] = {{kPins2, nullptr, nullptr}, {}};
const TRect kBody{1, 0, 1, 0};

const SElemModel kModelStep[] = {
    {.name = "Step", .id = MODEL_STEP, .extra = 1},
    {},
};
const SElemModel kModelSin[] = {
    {.name = "Sin", .id = MODEL_SIN, .extra = 1},
    {},
};
const SElemModel kModelSwitch[] = {
    {.name = "Switch", .id = MODEL_SWITCH},
    {},
};
const SElemModel kModelProbe[] = {
    {.name = "Voltmeter", .id = MODEL_V},
    {},
};

// The step and the sine share code and type_id with the plain voltage source of TestCmps.cpp and
// differ from it in their models; the switch likewise shares those of the flipping component.
const SElemType kTypeStep{.code = "V_V",
                          .type_id = 3,
                          .pins = 2,
                          .body = &kBody,
                          .views = kViews2,
                          .models = kModelStep,
                          .orientation_rule = 1,
                          .display_name = "V"};
const SElemType kTypeSin{.code = "V_V",
                         .type_id = 3,
                         .pins = 2,
                         .body = &kBody,
                         .views = kViews2,
                         .models = kModelSin,
                         .orientation_rule = 1,
                         .display_name = "V"};
const SElemType kTypeSwitch{.code = "S_S",
                            .type_id = 7,
                            .pins = 2,
                            .body = &kBody,
                            .views = kViews2,
                            .models = kModelSwitch,
                            .orientation_rule = 1,
                            .display_name = "S"};
const SElemType kTypeProbe{.code = "M_M",
                           .type_id = 8,
                           .pins = 1,
                           .body = &kBody,
                           .views = kViews1,
                           .models = kModelProbe,
                           .display_name = "M"};

// Two pi to eleven decimals; the sine's phase falls about 2e-11 radians short per period, which
// tolerances over long runs must allow for.
constexpr double kTwoPi = 6.28318530716;

} // namespace

// The time is tested before each call, so a run already at end makes none and succeeds. The last
// step may pass end, and reaching it on the last allowed call still counts.
bool RunTo(CCalc& calc, double end, int max_calls) {
    for (int i = 0; i < max_calls && calc.t < end; i++)
        if (!calc.sim_execute()) return false;
    return calc.t >= end;
}

void SetCustomSteps(CDoc& doc, double min_factor, double restart_factor) {
    doc.step_mode = STEP_CUSTOM;
    // The factors are stored per mode, so those of the other modes stay as they were.
    doc.step_min_factor[STEP_CUSTOM] = min_factor;
    doc.step_restart_factor[STEP_CUSTOM] = restart_factor;
}

CTestStepV::CTestStepV(const char* cmp_name, int a, int b, double low, double high, double time)
    : CTestCmp(&kTypeStep, cmp_name, a, b), v0(low), v1(high), at(time) {}

// The instant itself still belongs to the low side: with v0 = 0, v1 = 5 and at = 1e-3, t = 1e-3
// gives 0 and a later time gives 5.
double CTestStepV::Value(double t) const {
    return CompareValues(t, at) > 0 ? v1 : v0;
}

bool CTestStepV::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    if (op == CALC_STAMP && calc->stamp_pass == 0) {
        calc->SetV(nodes[0], nodes[1], first_extra, 0.0);
        calc->SetYsignal(first_extra);
    } else if (op == CALC_SOURCES) {
        calc->SetY(first_extra, Value(t));
    }
    return true;
}

void CTestStepV::CalcNewStep(CCalc*, double t, double& next, double&, double&) {
    // Proposed only while the instant lies ahead; at or after it, next keeps what the caller put
    // there, so the same event is not asked for twice.
    if (CompareValues(t, at) < 0) next = at;
}

CTestSine::CTestSine(const char* cmp_name, int a, int b, double amp, double freq)
    : CTestCmp(&kTypeSin, cmp_name, a, b), amplitude(amp), f(freq) {}

bool CTestSine::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    if (op == CALC_STAMP && calc->stamp_pass == 0) {
        calc->SetV(nodes[0], nodes[1], first_extra, 0.0);
        calc->SetYsignal(first_extra);
    } else if (op == CALC_SOURCES) {
        // An amplitude of 2 at 50 Hz gives 2 at t = 5 ms, a quarter period.
        calc->SetY(first_extra, amplitude * std::sin(kTwoPi * f * t));
    }
    return true;
}

CTestHystSwitch::CTestHystSwitch(const char* cmp_name, int a, int b, double on_r, double on_v,
                                 double off_v)
    : CTestCmp(&kTypeSwitch, cmp_name, a, b), r(on_r), von(on_v), voff(off_v) {}

bool CTestHystSwitch::CalcFunc(CCalc* calc, std::int32_t op, double) {
    // While off nothing is stamped, which leaves the pins open; a new state therefore shows in the
    // matrix only at the next stamping.
    if (op != CALC_STAMP || calc->stamp_pass != 0 || state == 0) return true;
    return calc->SetR(nodes[0], nodes[1], r) || calc->SetCmpError(this, nullptr);
}

bool CTestHystSwitch::CheckState(CCalc* calc, bool commit) {
    const double v = calc->x[nodes[0]] - calc->x[nodes[1]];
    // The threshold depends on the present state. With von = 2 and voff = 1, a voltage of 1.5
    // keeps either state, 2.5 turns the switch on and 0.8 turns it off. Exactly von does not turn
    // it on, but exactly voff turns it off.
    const int wanted = state ? (v > voff ? 1 : 0) : (v > von ? 1 : 0);
    // False reports that state and solution agree. A disagreement answers true even without
    // commit, when the state is left alone.
    if (wanted == state) return false;
    if (commit) state = wanted;
    return true;
}

bool CTestHystSwitch::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    min = 0;
    max = 1;
    return true;
}

CTestProbe::CTestProbe(const char* cmp_name, int net) : CTestCmp(&kTypeProbe, cmp_name, net, 0) {}

bool CTestProbe::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    // Counted before the failure test, so the call that fails is included.
    ops[op]++;
    if (op == fail_op) return silent ? false : calc->SetCmpError(this, "probe failure");
    // Adds its bits to those already set instead of replacing them.
    if (op == CALC_INIT) calc->commands.fetch_or(bits_on_init);
    if (op == CALC_ACCEPT)
        points.push_back({t, std::vector<double>(calc->x.begin(), calc->x.end())});
    return true;
}

} // namespace kx9test
