/*
 * Turns the solver's callbacks into the entries of simple circuit elements whose expected results
 * a test can work out by hand. The constant tables describe pins, views and models, and each
 * constructor hands its type to the base and stores the pins' nets. CalcFunc then receives an
 * operation code: the circuit elements stamp in pass 0 and the block output in pass 1, while other
 * operations mostly answer true without effect. The diode and the flipping component also keep a
 * state, which CheckState compares with the solution.
 */
#include "support/TestCmps.h"

#include "document/ElemType.h"
#include "solver/Calc.h"

#include <cmath>
#include <limits>

namespace kx9test {

namespace {

const CPin kPins1[] = {CPin({0, 0}, 0, true)};
const CPin kPins2[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false)};
// The view and model lists carry no count; an empty entry closes each of them, so a new entry goes
// before it.
const SElemView kViews1[] = {{kPins1, nullptr, nullptr}, {}};
const SElemView kViews2[] = {{kPins2, nullptr, nullptr}, {}};
const TRect kBody{1, 0, 1, 0};

const SElemModel kModelR[] = {
    {.name = "R", .id = MODEL_R},
    {},
};
const SElemModel kModelC[] = {
    {.name = "C", .id = MODEL_C},
    {},
};
// The one extra gives the component an unknown of its own, which its stamp addresses through
// first_extra. Models without it must not use first_extra.
const SElemModel kModelV[] = {
    {.name = "V", .id = MODEL_V, .extra = 1},
    {},
};
const SElemModel kModelD[] = {
    {.name = "Diode", .id = MODEL_DIODE, .extra = 1},
    {},
};
const SElemModel kModelOut[] = {
    {.name = "Linear", .id = MODEL_LINEAR},
    {},
};
const SElemModel kModelFlip[] = {
    {.name = "Switch", .id = MODEL_SWITCH},
    {},
};

const SElemType kTypeR{.code = "R_R",
                       .type_id = 1,
                       .pins = 2,
                       .body = &kBody,
                       .views = kViews2,
                       .models = kModelR,
                       .orientation_rule = 1,
                       .display_name = "R"};
const SElemType kTypeC{.code = "C_C",
                       .type_id = 2,
                       .pins = 2,
                       .body = &kBody,
                       .views = kViews2,
                       .models = kModelC,
                       .orientation_rule = 1,
                       .display_name = "C"};
const SElemType kTypeV{.code = "V_V",
                       .type_id = 3,
                       .pins = 2,
                       .body = &kBody,
                       .views = kViews2,
                       .models = kModelV,
                       .orientation_rule = 1,
                       .display_name = "V"};
// The current source borrows the voltage source's model table, since its stamp passes first_extra
// to SetI and so needs the same single extra.
const SElemType kTypeI{.code = "I_I",
                       .type_id = 4,
                       .pins = 2,
                       .body = &kBody,
                       .views = kViews2,
                       .models = kModelV,
                       .orientation_rule = 1,
                       .display_name = "I"};
const SElemType kTypeD{.code = "D_D",
                       .type_id = 5,
                       .pins = 2,
                       .body = &kBody,
                       .views = kViews2,
                       .models = kModelD,
                       .orientation_rule = 1,
                       .display_name = "D"};
const SElemType kTypeOut{.code = "Y_O",
                         .type_id = 6,
                         .pins = 1,
                         .body = &kBody,
                         .views = kViews1,
                         .models = kModelOut,
                         .display_name = "Y"};
const SElemType kTypeFlip{.code = "S_S",
                          .type_id = 7,
                          .pins = 2,
                          .body = &kBody,
                          .views = kViews2,
                          .models = kModelFlip,
                          .orientation_rule = 1,
                          .display_name = "S"};

} // namespace

// The guards keep b out of nodes for a one-pin type, so CTestOut can pass a meaningless 0 there.
CTestCmp::CTestCmp(const SElemType* elem_type, const char* cmp_name, int a, int b)
    : CCmp(elem_type) {
    name = cmp_name;
    if (node_count > 0) nodes[0] = a;
    if (node_count > 1) nodes[1] = b;
}

CTestR::CTestR(const char* cmp_name, int a, int b, double value)
    : CTestCmp(&kTypeR, cmp_name, a, b), r(value) {}

// In the floating-section pass the group numbers go behind the two nets, pin 0 in nodes[2] and pin
// 1 in nodes[3]. Equal numbers put both pins in one group, while the capacitor's 1 and 2 keep them
// apart.
bool CTestR::CalcFunc(CCalc* calc, std::int32_t op, double) {
    if (op == CALC_STAMP_FLOATING) {
        // The resistor joins its two pins.
        nodes[2] = 1;
        nodes[3] = 1;
        return true;
    }
    if (op != CALC_STAMP || calc->stamp_pass != 0) return true;
    // When SetR answers false, the component is reported through SetCmpError, and that call's
    // answer becomes the result.
    return calc->SetR(nodes[0], nodes[1], r) || calc->SetCmpError(this, nullptr);
}

CTestV::CTestV(const char* cmp_name, int a, int b, double value)
    : CTestCmp(&kTypeV, cmp_name, a, b), v(value) {}

bool CTestV::CalcFunc(CCalc* calc, std::int32_t op, double) {
    if (op != CALC_STAMP || calc->stamp_pass != 0) return true;
    return calc->SetV(nodes[0], nodes[1], first_extra, v) || calc->SetCmpError(this, nullptr);
}

// Pin 1 is the plus side because the stamp holds x[nodes[1]] - x[nodes[0]] at v; swapping the nets
// in CalcFunc would make these names wrong.
AnsiString CTestV::GetPinName(std::int32_t pin) const {
    return pin == 1 ? "+" : "-";
}

CTestI::CTestI(const char* cmp_name, int a, int b, double value)
    : CTestCmp(&kTypeI, cmp_name, a, b), i(value) {}

bool CTestI::CalcFunc(CCalc* calc, std::int32_t op, double) {
    if (op != CALC_STAMP || calc->stamp_pass != 0) return true;
    return calc->SetI(nodes[0], nodes[1], first_extra, i);
}

CTestC::CTestC(const char* cmp_name, int a, int b, double value)
    : CTestCmp(&kTypeC, cmp_name, a, b), c(value) {}

bool CTestC::CalcFunc(CCalc* calc, std::int32_t op, double) {
    if (op == CALC_STAMP_FLOATING) {
        // No direct current through a capacitor: each pin is a group of its own.
        nodes[2] = 1;
        nodes[3] = 2;
        return true;
    }
    if (op != CALC_STAMP || calc->stamp_pass != 0) return true;
    // A transient step takes the bare capacitance, an AC point the susceptance: 1e-6 F at omega
    // 1000 gives k = 1e-3. omega is read only outside a transient run.
    const double k = calc->transient ? c : calc->omega * c;
    const int a = nodes[0];
    const int b = nodes[1];
    // With both pins on one net the four entries would fall on the same cell and add up to -k + k
    // + k - k = 0, so they are skipped.
    if (a == b) return true;
    // Each row and each column of the four entries sums to zero, so only the voltage difference
    // between the pins counts, not their common level.
    calc->AddC(a, a, -k);
    calc->AddC(a, b, k);
    calc->AddC(b, a, k);
    calc->AddC(b, b, -k);
    return true;
}

CTestD::CTestD(const char* cmp_name, int anode, int cathode, double drop)
    : CTestCmp(&kTypeD, cmp_name, anode, cathode), vf(drop) {}

bool CTestD::CalcFunc(CCalc* calc, std::int32_t op, double) {
    if (op != CALC_STAMP || calc->stamp_pass != 0) return true;
    // The cathode net goes first and the anode net second, the reverse of the pin order.
    return calc->SetD(nodes[1], nodes[0], first_extra, state, vf, false);
}

// The nets, extra unknown and drop must match those given to SetD in CalcFunc, or the check would
// judge another diode than the one stamped.
bool CTestD::CheckState(CCalc* calc, bool commit) {
    return calc->CheckDState(commit, state, nodes[1], nodes[0], first_extra, vf,
                             std::numeric_limits<double>::infinity(), false);
}

bool CTestD::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    min = 0;
    max = 1;
    return true;
}

CTestOut::CTestOut(const char* cmp_name, int net, double value)
    : CTestCmp(&kTypeOut, cmp_name, net, 0), v(value) {}

// Stamps in pass 1, after the pass in which the circuit elements stamp. SetFunction is reached
// only if CheckOut accepts the net; otherwise the false ends the stamp here.
bool CTestOut::CalcFunc(CCalc* calc, std::int32_t op, double) {
    if (op != CALC_STAMP || calc->stamp_pass != 1) return true;
    if (!calc->CheckOut(nodes[0], this, 0)) return false;
    return calc->SetFunction(this, nodes[0], 0, 1, v);
}

std::int32_t CTestOut::GetCmpPinType(std::int32_t) const {
    return 2;
}

AnsiString CTestOut::GetPinName(std::int32_t pin) const {
    return pin == 0 ? "out" : "";
}

CTestFlip::CTestFlip(const char* cmp_name, int a, int b) : CTestCmp(&kTypeFlip, cmp_name, a, b) {}

// True means that the state does not fit the solution, and it is answered whether or not commit is
// set. Only a committed check moves the state, 0 to 1 and back to 0, so a search for a consistent
// state finds none here.
bool CTestFlip::CheckState(CCalc*, bool commit) {
    if (commit) state = 1 - state;
    return true;
}

// The range has to cover both values that 1 - state can take.
bool CTestFlip::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    min = 0;
    max = 1;
    return true;
}

} // namespace kx9test
