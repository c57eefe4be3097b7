/*
 * Models the diode family for the circuit solver: diodes, Zeners, four-diode bridges and rings,
 * and gated thyristors, told apart by Kind() and by the chosen model. Static tables describe pins,
 * pictures, parameters and models. Init sets state, m_phase and m_q at the start of a run, Stamp
 * turns them into equations, and CheckState and CheckZone compare the solution in calc->x with
 * them and move them on. state tells which way the element conducts, m_phase the firing or
 * recovery progress, m_q the stored charge. Branch currents start at first_extra, so each model's
 * extra count must cover the unknowns that Stamp uses.
 */
#include "models/ElemD.h"

#include "document/Doc.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

using enum EPassMarks;

// The ids are compile-time constants worked out from the type codes, which lets Kind use them as
// case labels. Each string must match the code in the m_elemtype row that carries the same id.
enum : std::int32_t {
    kTypeD = palette::TypeId("D_D"),
    kTypeZ = palette::TypeId("D_Z"),
    kTypeZS = palette::TypeId("D_ZS"),
    kTypeVCT = palette::TypeId("D_VCT"),
    kTypeCCT = palette::TypeId("D_CCT"),
    kTypeLCT = palette::TypeId("D_LCT"),
    kTypeBR = palette::TypeId("D_BR"),
    kTypeRing = palette::TypeId("D_RING"),
    kTypeD45 = palette::TypeId("_D_D45"),
    kTypeZ45 = palette::TypeId("_D_Z45"),
    kTypeZS45 = palette::TypeId("_D_ZS45"),
};

constexpr std::int32_t kVIPS =
    TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER | TRACE_FLAG_STATE;

// Picture codes. In the lists below M and L take two numbers, E three and B four, and a 0 where a
// code is expected ends the list. Zeros inside the lists are coordinates, told apart by position
// alone, so a dropped number shifts everything after it.
constexpr SPicture M = 'm', L = 'l', E = 'e', B = 'b';

// Anode and cathode pins of the four diodes of the bridge and of the ring.
struct SDiodePins {
    int anode;
    int cathode;
};
// Pin 0 feeds two anodes and pin 1 collects two cathodes, so pin 1 is the plus output and pins 2
// and 3 take the alternating input. With pin 2 above pin 3, diodes 2 and 1 conduct, which is state
// 0b0110 = 6; with pin 3 above, diodes 3 and 0 conduct, state 9.
constexpr SDiodePins kBridge[4] = {{0, 2}, {0, 3}, {2, 1}, {3, 1}};
// The diodes follow one another head to tail: pin 0 to 2, 2 to 1, 1 to 3 and 3 back to 0. The
// index in the table is also the diode's bit in state and its offset from first_extra.
constexpr SDiodePins kRing[4] = {{0, 2}, {3, 0}, {2, 1}, {1, 3}};

// Shifts before masking: for mask 6, bits 1 and 2 give true, bits 0 and 3 false.
bool Bit(std::int32_t mask, int i) {
    return (mask >> i & 1) != 0;
}

} // namespace

// Pin 0 is the cathode and pin 1 the anode of every diode and thyristor.
const CPin CElemD::pin[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
// Pin positions are in grid steps of 32 picture units: {2, -1} here is the point 64, -32 where the
// diagonal pictures end. The second field is 0 on the left, 1 at the top, 2 on the right and 3 at
// the bottom; the diagonal pins have -1.
const CPin CElemD::pin_45[2] = {{{2, -1}, -1, false}, {{0, 1}, -1, false}};
const CPin CElemD::pin_1[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{2, 1}, 2, false}, {{0, 1}, 0, false}};
// Same as pin_1 with the two control pins swapped, which turns the control direction round without
// touching the diode.
const CPin CElemD::pin_2[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 1}, 2, false}};
const CPin CElemD::pin_lc[3] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}, {{1, 1}, 3, false}};
// Pins 0 and 1 are the left and right corners, 2 the top and 3 the bottom one. kBridge and kRing
// rely on this numbering to agree with the drawn diodes.
const CPin CElemD::pin_br[4] = {
    {{0, 0}, 0, false}, {{2, 0}, 2, true}, {{1, -1}, 1, false}, {{1, 1}, 3, false}};

// The anode on the left, the cathode on the right.
const SPicture CElemD::pict_d[] = {M,  0, 0, L,  24,  0, M,  40, 0, L,  64, 0, M,  24,  12, L,
                                   40, 0, L, 24, -12, L, 24, 12, M, 40, 12, L, 40, -12, 0};
const SPicture CElemD::pict_z[] = {M,  0,  0,  L,  24, 0,  M,   40,  0,  L,   64, 0, M,
                                   24, 12, L,  40, 0,  L,  24,  -12, L,  24,  12, M, 45,
                                   12, L,  40, 12, L,  40, -12, L,   35, -12, 0};
const SPicture CElemD::pict_zs[] = {M,  0,  0,   L,  16,  0,   M,   48, 0,  L,  64, 0,  M,  16,
                                    12, L,  32,  0,  L,   16,  -12, L,  16, 12, M,  48, 12, L,
                                    32, 0,  L,   48, -12, L,   48,  12, M,  37, 12, L,  32, 12,
                                    L,  32, -12, L,  27,  -12, E,   56, -7, 2,  0};
const SPicture CElemD::pict_d_45[] = {M,   0,  32, L,  24, 8,  M,  40,  -8, L, 64,
                                      -32, M,  32, 16, L,  40, -8, L,   16, 0, L,
                                      32,  16, M,  48, 0,  L,  32, -16, 0};
const SPicture CElemD::pict_z_45[] = {M,  0,  32, L,  24, 8,  M,   40, -8, L,   64, -32, M,
                                      32, 16, L,  40, -8, L,  16,  0,  L,  32,  16, M,   53,
                                      -5, L,  48, 0,  L,  32, -16, L,  27, -11, 0};
const SPicture CElemD::pict_zs_45[] = {M,  0,  32, L,  16,  16, M,  48, -16, L,  64, -32, M,  24,
                                       24, L,  32, 0,  L,   8,  8,  L,  24,  24, M,  56,  -8, L,
                                       32, 0,  L,  40, -24, L,  56, -8, M,   45, 3,  L,   40, 8,
                                       L,  24, -8, L,  19,  -3, E,  51, -29, 2,  0};
// Voltage control: two sensing bars between short leads, the plus beside pin 3.
const SPicture CElemD::pict_vc1[] = {M,  0,  32, L,  12, 32, M,  52, 32, L,  64, 32,
                                     B,  19, 26, 21, 38, B,  43, 26, 45, 38, M,  16,
                                     46, L,  24, 46, M,  20, 42, L,  20, 50, 0};
const SPicture CElemD::pict_vc2[] = {M,  0,  32, L,  12, 32, M,  52, 32, L,  64, 32,
                                     B,  19, 26, 21, 38, B,  43, 26, 45, 38, M,  40,
                                     46, L,  48, 46, M,  44, 42, L,  44, 50, 0};
// Current control: the sensing short with an arrow from pin 3 to pin 2.
const SPicture CElemD::pict_cc1[] = {M, 0, 32, L, 64, 32, M, 28, 28, L, 36, 32, L, 28, 36, 0};
const SPicture CElemD::pict_cc2[] = {M, 0, 32, L, 64, 32, M, 36, 28, L, 28, 32, L, 36, 36, 0};
const SPicture CElemD::pict_lc[] = {M, 32, 32, L, 32, 6, 0};
// A square on its corner, pins 0, 2, 1, 3 at the corners.
const SPicture CElemD::pict_br[] = {
    M, 0,  0,  L, 32, -32, L, 64, 0,   L, 32, 32,  L, 0,  0,   M, 17, -7, L, 20, -20, L, 7,  -17,
    L, 17, -7, M, 25, -15, L, 15, -25, M, 7,  17,  L, 20, 20,  L, 17, 7,  L, 7,  17,  M, 15, 25,
    L, 25, 15, M, 39, -15, L, 52, -12, L, 49, -25, L, 39, -15, M, 47, -7, L, 57, -17, M, 49, 25,
    L, 52, 12, L, 39, 15,  L, 49, 25,  M, 57, 17,  L, 47, 7,   0};
const SPicture CElemD::pict_ring[] = {
    M, 0,  0,  L, 32, -32, L, 64, 0,   L, 32, 32,  L, 0,  0,   M, 17, -7, L, 20, -20, L, 7,  -17,
    L, 17, -7, M, 25, -15, L, 15, -25, M, 25, 15,  L, 12, 12,  L, 15, 25, L, 25, 15,  M, 17, 7,
    L, 7,  17, M, 39, -15, L, 52, -12, L, 49, -25, L, 39, -15, M, 47, -7, L, 57, -17, M, 47, 7,
    L, 44, 20, L, 57, 17,  L, 47, 7,   M, 39, 15,  L, 49, 25,  0};

// An empty entry ends each list of views, as it does for the parameter and model lists below.
const SElemView CElemD::view[] = {{pin, nullptr, nullptr}, {}};
const SElemView CElemD::view_45[] = {{pin_45, nullptr, nullptr}, {}};
// Each pin layout is paired with the control picture drawn for it. Crossing the pairs would put
// the plus sign beside pin 2 while ThyristorControl still takes pin 3 as the positive side.
const SElemView CElemD::view_vc[] = {{pin_1, pict_vc1, nullptr}, {pin_2, pict_vc2, nullptr}, {}};
const SElemView CElemD::view_cc[] = {{pin_1, pict_cc1, nullptr}, {pin_2, pict_cc2, nullptr}, {}};
const SElemView CElemD::view_lc[] = {{pin_lc, pict_lc, nullptr}, {}};
const SElemView CElemD::view_br[] = {{pin_br, nullptr, nullptr}, {}};

// The order matters: the index less 1 is the start state, so Minus is -1, Off 0 and Plus 1. Init
// and SaveIC both convert this way.
const char* const CElemD::m_zic_text[] = {"Minus", "Off", "Plus", nullptr};

CParam CElemD::m_param_d[] = {elem::Row<&CElemD::m_vd>(CParam::kFormula, "Vd", "V"),
                              elem::Row<&CElemD::m_ic>(CParam::kOnOff, "IC", ""),
                              {}};
// There is no IC row: Init starts all four diodes blocking, and SaveIC has nothing to store for a
// bridge or ring.
CParam CElemD::m_param_br[] = {elem::Row<&CElemD::m_vd>(CParam::kFormula, "Vd", "V"), {}};
// SaveIC reports its values under the names IC and ICQ, so those must stay equal to the row names
// here.
CParam CElemD::m_param_dstor[] = {elem::Row<&CElemD::m_vd>(CParam::kFormula, "Vd", "V"),
                                  elem::Row<&CElemD::m_t>(CParam::kFormula, "t", "s"),
                                  elem::Row<&CElemD::m_ic>(CParam::kOnOff, "IC", ""),
                                  elem::Row<&CElemD::m_icq>(CParam::kFormula, "ICQ", "A*s"),
                                  {}};
CParam CElemD::m_param_dsoft[] = {elem::Row<&CElemD::m_vd>(CParam::kFormula, "Vd", "V"),
                                  elem::Row<&CElemD::m_t>(CParam::kFormula, "t", "s"),
                                  elem::Row<&CElemD::m_ts>(CParam::kFormula, "ts", "s"),
                                  elem::Row<&CElemD::m_ic>(CParam::kOnOff, "IC", ""),
                                  elem::Row<&CElemD::m_icq>(CParam::kFormula, "ICQ", "A*s"),
                                  {}};
CParam CElemD::m_param_z[] = {elem::Row<&CElemD::m_v>(CParam::kFormula, "V", "V"),
                              elem::Row<&CElemD::m_vd>(CParam::kFormula, "Vd", "V"),
                              elem::Row<&CElemD::m_zener_ic>(CParam::kChoice, "IC", ""),
                              {}};
// One voltage serves both directions, as Stamp uses V for state 1 and -V for state -1. There is no
// Vd row, and CheckParams skips Vd for this kind.
CParam CElemD::m_param_zs[] = {elem::Row<&CElemD::m_v>(CParam::kFormula, "V", "V"),
                               elem::Row<&CElemD::m_zener_ic>(CParam::kChoice, "IC", ""),
                               {}};
CParam CElemD::m_param_pwl[] = {elem::Row<&CElemD::pwl>(CParam::kPWL, "pwl", ""), {}};
CParam CElemD::m_param_vct[] = {elem::Row<&CElemD::m_vd>(CParam::kFormula, "Vd", "V"),
                                elem::Row<&CElemD::m_hold>(CParam::kFormula, "Ihold", "A"),
                                elem::Row<&CElemD::m_thr>(CParam::kFormula, "Threshold", "V"),
                                elem::Row<&CElemD::m_ic>(CParam::kOnOff, "IC", ""),
                                {}};
// The threshold is in amperes here, because ThyristorControl compares it with the gate current
// rather than with a voltage.
CParam CElemD::m_param_cct[] = {elem::Row<&CElemD::m_vd>(CParam::kFormula, "Vd", "V"),
                                elem::Row<&CElemD::m_hold>(CParam::kFormula, "Ihold", "A"),
                                elem::Row<&CElemD::m_thr>(CParam::kFormula, "Threshold", "A"),
                                elem::Row<&CElemD::m_ic>(CParam::kOnOff, "IC", ""),
                                {}};
// No threshold row: the gate level is compared with the logic threshold of the document.
CParam CElemD::m_param_lct[] = {elem::Row<&CElemD::m_vd>(CParam::kFormula, "Vd", "V"),
                                elem::Row<&CElemD::m_hold>(CParam::kFormula, "Ihold", "A"),
                                elem::Row<&CElemD::m_ic>(CParam::kOnOff, "IC", ""),
                                {}};

// Every row but SubCir is quiet in steps: CalcFunc does nothing for the outputs, sources and
// accepting ops.
const SElemModel CElemD::m_models_d[] = {
    {.name = "Diode",
     .id = MODEL_DIODE,
     .params = m_param_d,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS,
     .passes = kFirstPassOnly | kQuietInSteps | kStampsByState},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS,
     .passes = kQuietInSteps},
    {.name = "Storage",
     .id = MODEL_STORAGE,
     .params = m_param_dstor,
     .main_value = 0,
     .extra = 2,
     .flags = kVIPS,
     .passes = kQuietInSteps},
    {.name = "Soft",
     .id = MODEL_SOFT,
     .params = m_param_dsoft,
     .main_value = 0,
     .extra = 2,
     .flags = kVIPS,
     .passes = kQuietInSteps},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
const SElemModel CElemD::m_models_z[] = {
    {.name = "Zener",
     .id = MODEL_DIODE,
     .params = m_param_z,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS,
     .passes = kQuietInSteps | kStampsByState},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS,
     .passes = kQuietInSteps},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
const SElemModel CElemD::m_models_zs[] = {
    {.name = "Zener",
     .id = MODEL_DIODE,
     .params = m_param_zs,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS,
     .passes = kQuietInSteps | kStampsByState},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS,
     .passes = kQuietInSteps},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
// Four extra unknowns, one current per diode, at first_extra + 0 to first_extra + 3. Power is the
// sole trace, since a bridge has no single voltage or current to show.
const SElemModel CElemD::m_models_br[] = {
    {.name = "Diode",
     .id = MODEL_DIODE,
     .params = m_param_br,
     .main_value = 0,
     .extra = 4,
     .flags = TRACE_FLAG_POWER,
     .passes = kQuietInSteps | kStampsByState},
    {},
};
// Unlike the Zener and bridge rows, the thyristor rows do not carry kStampsByState: their stamp
// depends on m_phase as well as on state.
const SElemModel CElemD::m_models_lct[] = {
    {.name = "Thyristor",
     .id = MODEL_DIODE,
     .params = m_param_lct,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS,
     .passes = kQuietInSteps},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
const SElemModel CElemD::m_models_vct[] = {
    {.name = "Thyristor",
     .id = MODEL_DIODE,
     .params = m_param_vct,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS,
     .passes = kQuietInSteps},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
// The second extra unknown is the gate current through the sensing short, at first_extra + 1.
const SElemModel CElemD::m_models_cct[] = {
    {.name = "Thyristor",
     .id = MODEL_DIODE,
     .params = m_param_cct,
     .main_value = 0,
     .extra = 2,
     .flags = kVIPS,
     .passes = kQuietInSteps},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};

// The order is fixed by CalcFunc, which pairs rows 0, 1 and 2 with their diagonal forms in rows 8,
// 9 and 10. A row inserted before the end must be matched there. The diagonal rows share the
// models of their upright partners, so the calculation is the same for both.
const SElemType CElemD::m_elemtype[11] = {
    {.code = "D_D",
     .type_id = kTypeD,
     .createcmp = CreateCmp<CElemD>,
     .pins = 2,
     .body = &body,
     .picture = pict_d,
     .views = view,
     .models = m_models_d,
     .orientation_rule = 1,
     .display_name = "Diode",
     .label_points = {{{.name = {32, -24}, .value = {32, 24}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 24}, .value = {32, -24}},
                       {.name = {40, 34}, .value = {24, 34}}}},
     .help_id = 10150},
    {.code = "D_Z",
     .type_id = kTypeZ,
     .createcmp = CreateCmp<CElemD>,
     .pins = 2,
     .body = &body,
     .picture = pict_z,
     .views = view,
     .models = m_models_z,
     .orientation_rule = 1,
     .display_name = "Zener",
     .label_points = {{{.name = {32, -24}, .value = {32, 24}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 24}, .value = {32, -24}},
                       {.name = {40, 34}, .value = {24, 34}}}},
     .help_id = 10160},
    {.code = "D_ZS",
     .type_id = kTypeZS,
     .createcmp = CreateCmp<CElemD>,
     .pins = 2,
     .body = &body,
     .picture = pict_zs,
     .views = view,
     .models = m_models_zs,
     .orientation_rule = 1,
     .display_name = "Bidirectional\nzener",
     .label_points = {{{.name = {32, -24}, .value = {32, 24}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 24}, .value = {32, -24}},
                       {.name = {40, 34}, .value = {24, 34}}}},
     .help_id = 10170},
    {.code = "D_BR",
     .type_id = kTypeBR,
     .createcmp = CreateCmp<CElemD>,
     .pins = 4,
     .body = &body,
     .picture = pict_br,
     .views = view_br,
     .models = m_models_br,
     .orientation_rule = 1,
     .display_name = "Bridge\nrectifier",
     .label_points = {{{.name = {64, -32}, .value = {64, 32}},
                       {.name = {0, -32}, .value = {64, -32}},
                       {.name = {0, 32}, .value = {0, -32}},
                       {.name = {64, 32}, .value = {0, 32}}}},
     .help_id = 10180},
    {.code = "D_RING",
     .type_id = kTypeRing,
     .createcmp = CreateCmp<CElemD>,
     .pins = 4,
     .body = &body,
     .picture = pict_ring,
     .views = view_br,
     .models = m_models_br,
     .orientation_rule = 1,
     .display_name = "Diode ring",
     .label_points = {{{.name = {64, -32}, .value = {64, 32}},
                       {.name = {0, -32}, .value = {64, -32}},
                       {.name = {0, 32}, .value = {0, -32}},
                       {.name = {64, 32}, .value = {0, 32}}}},
     .help_id = 10181},
    {.code = "D_LCT",
     .type_id = kTypeLCT,
     .createcmp = CreateCmp<CElemD>,
     .pins = 3,
     .body = &body,
     .picture = pict_d,
     .views = view_lc,
     .models = m_models_lct,
     .orientation_rule = 1,
     .display_name = "Logic controlled\nthyristor",
     .label_points = {{{.name = {32, -30}, .value = {52, 16}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {12, 16}, .value = {32, -30}},
                       {.name = {48, 20}, .value = {16, 20}}}},
     .help_id = 10190},
    {.code = "D_VCT",
     .type_id = kTypeVCT,
     .createcmp = CreateCmp<CElemD>,
     .pins = 4,
     .body = &body_vcc,
     .picture = pict_d,
     .views = view_vc,
     .models = m_models_vct,
     .orientation_rule = 1,
     .display_name = "Voltage controlled\nthyristor",
     .label_points = {{{.name = {32, -30}, .value = {32, 42}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {32, 48}, .value = {32, -30}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10200},
    {.code = "D_CCT",
     .type_id = kTypeCCT,
     .createcmp = CreateCmp<CElemD>,
     .pins = 4,
     .body = &body_vcc,
     .picture = pict_d,
     .views = view_cc,
     .models = m_models_cct,
     .orientation_rule = 1,
     .display_name = "Current controlled\nthyristor",
     .label_points = {{{.name = {32, -30}, .value = {32, 42}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {32, 48}, .value = {32, -30}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10210},
    {.code = "_D_D45",
     .type_id = kTypeD45,
     .createcmp = CreateCmp<CElemD>,
     .pins = 2,
     .body = &body,
     .picture = pict_d_45,
     .views = view_45,
     .models = m_models_d,
     .orientation_rule = 2,
     .display_name = "Diode",
     .label_points = {{{.name = {32, -24}, .value = {32, 24}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 24}, .value = {32, -24}},
                       {.name = {40, 34}, .value = {24, 34}}}},
     .help_id = 10150},
    {.code = "_D_Z45",
     .type_id = kTypeZ45,
     .createcmp = CreateCmp<CElemD>,
     .pins = 2,
     .body = &body,
     .picture = pict_z_45,
     .views = view_45,
     .models = m_models_z,
     .orientation_rule = 2,
     .display_name = "Zener",
     .label_points = {{{.name = {32, -24}, .value = {32, 24}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 24}, .value = {32, -24}},
                       {.name = {40, 34}, .value = {24, 34}}}},
     .help_id = 10160},
    {.code = "_D_ZS45",
     .type_id = kTypeZS45,
     .createcmp = CreateCmp<CElemD>,
     .pins = 2,
     .body = &body,
     .picture = pict_zs_45,
     .views = view_45,
     .models = m_models_zs,
     .orientation_rule = 2,
     .display_name = "Bidirectional\nzener",
     .label_points = {{{.name = {32, -24}, .value = {32, 24}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 24}, .value = {32, -24}},
                       {.name = {40, 34}, .value = {24, 34}}}},
     .help_id = 10170},
};

// Constructed during static initialisation. The table must stand above it in this file, since
// objects of one file are initialised in the order of their definitions.
static const ElemTypeRegistration registration(CElemD::m_elemtype);

// Sets usable defaults. With t at 0 the Storage and Soft models behave as a plain diode with drop
// Vd, because the charge is then held at 0 and the recovery branches all ask for t above 0.
CElemD::CElemD(const SElemType* elem_type) : CCmp(elem_type) {
    m_vd.SetVal(0.0);
    m_v.SetVal(8.0);
    m_t.SetVal(0.0);
    m_ts.SetVal(0.0);
    m_icq.SetVal(0.0);
    m_thr.SetVal(5.0);
    m_hold.SetVal(1.0);
    pwl.m_text = "1.0, 0.0, 1.0";
    pwl.m_arg_label = "V";
    pwl.m_slope_label = "R, Ohm";
    pwl.m_table_title = "R(V)";
    pwl.m_function_title = "I(V)";
    pwl.m_inverse = true;
    state = 0;
}

// Maps upright and diagonal types to one kind, so the other methods need no case for the drawing.
// Type ids not listed fall to kDiode, so a new type needs its own case here.
CElemD::EKind CElemD::Kind() const {
    switch (type_id) {
    case kTypeZ:
    case kTypeZ45:
        return EKind::kZener;
    case kTypeZS:
    case kTypeZS45:
        return EKind::kZenerS;
    case kTypeBR:
        return EKind::kBridge;
    case kTypeRing:
        return EKind::kRing;
    case kTypeLCT:
        return EKind::kLogicT;
    case kTypeVCT:
        return EKind::kVoltageT;
    case kTypeCCT:
        return EKind::kCurrentT;
    default:
        return EKind::kDiode;
    }
}

bool CElemD::IsThyristor() const {
    const EKind k = Kind();
    return k == EKind::kLogicT || k == EKind::kVoltageT || k == EKind::kCurrentT;
}

bool CElemD::IsFourDiode() const {
    return Kind() == EKind::kBridge || Kind() == EKind::kRing;
}

// Looks up the pins of diode i, which must be 0 to 3, and turns them into node numbers. The
// cathode comes first, in the order SetD expects.
void CElemD::FourDiode(int i, int& cathode, int& anode) const {
    const SDiodePins& p = Kind() == EKind::kRing ? kRing[i] : kBridge[i];
    cathode = nodes[p.cathode];
    anode = nodes[p.anode];
}

// Chooses the fields by kind and not by model, so t and ts of a diode pass through even while its
// model is Diode or PWL. Start values are touched just when with_ic is set.
bool CElemD::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    switch (Kind()) {
    case EKind::kDiode:
        node->SerializeFormula("vd", &m_vd);
        node->SerializeFormula("t", &m_t);
        node->SerializeFormula("ts", &m_ts);
        if (with_ic) {
            m_ic = node->AttributeInt("ic", m_ic);
            node->SerializeFormula("icq", &m_icq);
        }
        // Holds the start charge at 0 or above, whether or not it was just read: a stored charge
        // of -1e-6 becomes 0.
        if (m_icq.value <= 0.0) m_icq.SetVal(0.0);
        break;
    case EKind::kZener:
        node->SerializeFormula("v", &m_v);
        node->SerializeFormula("vd", &m_vd);
        if (with_ic) m_zener_ic.index = node->AttributeInt("ic", m_zener_ic.index);
        break;
    case EKind::kZenerS:
        node->SerializeFormula("v", &m_v);
        if (with_ic) m_zener_ic.index = node->AttributeInt("ic", m_zener_ic.index);
        break;
    case EKind::kBridge:
    case EKind::kRing:
        node->SerializeFormula("vd", &m_vd);
        break;
    // The three thyristors share one set of fields. The logic-controlled one passes its threshold
    // through too, although ThyristorControl does not use it.
    default:
        node->SerializeFormula("vd", &m_vd);
        node->SerializeFormula("thr", &m_thr);
        node->SerializeFormula("hold", &m_hold);
        if (with_ic) m_ic = node->AttributeInt("ic", m_ic);
        break;
    }
    return true;
}

CParam* CElemD::GetParams() {
    return elem::BindModelParams(*this);
}

// In each chain a later test runs only if the formula before it passed, and the outcomes gather in
// check, so several parameters can be tested before Ok gives the verdict.
bool CElemD::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    const EKind kind = Kind();
    if (model == MODEL_DIODE || model == MODEL_STORAGE || model == MODEL_SOFT) {
        // The zener pair has no forward drop; Soft checks Vd as Storage does.
        if (kind != EKind::kZenerS) check.Formula(m_vd) && check.NotNegative(m_vd);
    }
    if (model == MODEL_DIODE) {
        if (kind == EKind::kZener || kind == EKind::kZenerS)
            check.Formula(m_v) && check.NotNegative(m_v);
        // The hold current matters for thyristors alone; 0 is accepted and means that the latch
        // lets go once the current is no longer positive.
        if (IsThyristor()) check.Formula(m_hold) && check.NotNegative(m_hold);
        // No sign test here: a negative threshold is allowed and makes the gate count as high
        // already at a control value of 0.
        if (kind == EKind::kVoltageT || kind == EKind::kCurrentT)
            check.Formula(m_thr) && check.FiniteEq(m_thr);
    }
    if (model == MODEL_STORAGE || model == MODEL_SOFT) {
        check.Formula(m_t) && check.FiniteEq(m_t) && check.NotNegative(m_t);
        check.Formula(m_icq) && check.FiniteEq(m_icq) && check.NotNegative(m_icq);
    }
    if (model == MODEL_SOFT)
        check.Formula("tsr", m_ts) && check.FiniteEq("tsr", m_ts) && check.NotNegative("tsr", m_ts);
    return check.Ok();
}

// The gate of the logic-controlled thyristor is the one pin of type 2; every other pin of the
// family is type 1.
std::int32_t CElemD::GetCmpPinType(std::int32_t pin_index) const {
    return Kind() == EKind::kLogicT && pin_index == 2 ? 2 : 1;
}

// Dispatches the solver's operations. The names cross over: CALC_STAMP_SECOND runs StampFloating,
// while CALC_STAMP_FLOATING only assigns the pins to groups. Operations not listed succeed without
// doing anything.
bool CElemD::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT:
        // A continued run with the same model carries its states, phases and charges on.
        if (run_model != model) Init(calc);
        return true;
    case CALC_GET_STATE:
        // Keeps the solved charge for GetState, SaveIC and the static solutions that hold it. A
        // value slightly below 0, as at the end of recovery, is kept as 0.
        if (model == MODEL_STORAGE || model == MODEL_SOFT) {
            const double q = calc->x[first_extra + 1];
            m_q = q > 0.0 ? q : 0.0;
        }
        return true;
    case CALC_STAMP:
        // On a second pass this returns true without stamping, so the equations are not entered
        // twice.
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_STAMP_SECOND:
        return StampFloating(calc);
    case CALC_STAMP_FLOATING:
        switch (Kind()) {
        case EKind::kVoltageT:
            elem::SetPassiveGroups(*this, elem::EControl::kVoltage);
            break;
        case EKind::kCurrentT:
            elem::SetPassiveGroups(*this, elem::EControl::kCurrent);
            break;
        case EKind::kLogicT:
            // Anode and cathode belong together, while the gate stands in a group of its own
            // because the diode gives it no path to them.
            elem::SetGroups(*this, {1, 1, 2});
            break;
        case EKind::kBridge:
        case EKind::kRing:
            elem::SetGroups(*this, {1, 1, 1, 1});
            break;
        default:
            elem::SetPassiveGroups(*this, elem::EControl::kNone);
            break;
        }
        return true;
    case CALC_TO_45:
    case CALC_FROM_45:
        // Each call handles one upright and diagonal pair; the indices are positions in
        // m_elemtype.
        elem::Switch45(*this, op, m_elemtype[0], m_elemtype[8]);
        elem::Switch45(*this, op, m_elemtype[1], m_elemtype[9]);
        return elem::Switch45(*this, op, m_elemtype[2], m_elemtype[10]);
    default:
        return true;
    }
}

// Sets the start state from the IC parameters. A direction whose voltage is infinite cannot
// conduct, so a start state asking for it falls back to 0. PWL leaves here with state 0, as its
// position is kept in pwl.
void CElemD::Init(CCalc* /*calc*/) {
    state = 0;
    if (model == MODEL_STORAGE || model == MODEL_SOFT) {
        state = m_ic;
        m_phase = 0;
        // A start charge needs a diode that starts on and a t above 0; otherwise it is 0, whatever
        // ICQ says.
        m_q = m_ic != 0 && m_t.value > 0.0 ? m_icq.value : 0.0;
        return;
    }
    if (model != MODEL_DIODE) return;
    const bool vd_inf = std::isinf(m_vd.value);
    switch (Kind()) {
    case EKind::kDiode:
        state = vd_inf ? 0 : m_ic;
        break;
    case EKind::kZener:
        state = m_zener_ic.index - 1;
        // Plus conducts at Vd and Minus at V, so each is refused by its own infinite voltage. With
        // V = 8 and an infinite Vd, Plus becomes Off but Minus stays.
        if ((state > 0 && vd_inf) || (state < 0 && std::isinf(m_v.value))) state = 0;
        break;
    case EKind::kZenerS:
        state = std::isinf(m_v.value) ? 0 : m_zener_ic.index - 1;
        break;
    case EKind::kBridge:
    case EKind::kRing:
        break;
    default:
        if (vd_inf) {
            m_phase = 0;
        } else {
            state = m_ic;
            // Starting on means starting latched, phase 2, so the thyristor conducts without a
            // gate signal until CheckThyristor finds the current or voltage too low.
            m_phase = m_ic >= 1 ? 2 : 0;
        }
        break;
    }
}

// Enters the equations for the present state and phase; it decides nothing about them. The branch
// current is unknown k, positive from anode to cathode, which CheckZone and the power sum rely on.
bool CElemD::Stamp(CCalc* calc) {
    const int c = nodes[0];
    const int a = nodes[1];
    const int k = first_extra;
    const bool alt = forced; // the search's alternative blocking
    const double vd = m_vd.value;
    bool ok = true;
    switch (model) {
    case MODEL_PWL: {
        double slope = 0.0;
        double offset = 0.0;
        // Takes the slope and offset of the segment in force, chosen earlier by CheckPWL. The
        // control voltage is the element's own, between cathode and anode.
        pwl.GetKU(&slope, &offset);
        calc->SetVCCS(a, c, c, a, k, slope);
        calc->SetU(k, offset);
        return true;
    }
    case MODEL_STORAGE:
        return StampStorage(calc);
    case MODEL_SOFT:
        return StampSoft(calc);
    case MODEL_DIODE:
        break;
    default:
        return true;
    }
    switch (Kind()) {
    case EKind::kDiode:
        ok = calc->SetD(c, a, k, state, vd, alt);
        break;
    case EKind::kZener:
        // In breakdown the anode sits V below the cathode, hence the minus: with V = 8 and Vd =
        // 0.7, state -1 stamps -8 and state 1 stamps 0.7.
        ok = calc->SetD(c, a, k, state, state < 0 ? -m_v.value : vd, alt);
        break;
    case EKind::kZenerS:
        ok = calc->SetD(c, a, k, state, state < 0 ? -m_v.value : m_v.value, alt);
        break;
    case EKind::kBridge:
    case EKind::kRing:
        // The loop stops at the first diode that cannot be stamped, and the failure is reported
        // once below.
        for (int i = 0; i < 4 && ok; i++) {
            int cathode = 0;
            int anode = 0;
            FourDiode(i, cathode, anode);
            ok = calc->SetD(cathode, anode, k + i, Bit(state, i) ? 1 : 0, vd, alt);
        }
        break;
    case EKind::kCurrentT:
        // The gate current enters at pin 3 and leaves at pin 2.
        ok = calc->SetShort(nodes[2], nodes[3], k + 1, 0.0);
        calc->SetYzShort(nodes[2], nodes[3]);
        // The gate short is this type's only extra part; the anode path is the same for all three
        // thyristors, so it is stamped by the shared case.
        [[fallthrough]];
    default:
        // A blocking thyristor blocks whatever its diode state says.
        ok = ok && calc->SetD(c, a, k, m_phase != 0 ? state : 0, vd, alt);
        break;
    }
    return ok || elem::StampFailed(calc, this);
}

// The diode, then the charge q (unknown k + 1): dq/dt = i - q/t in a step, held in a static
// solution.
bool CElemD::StampStorage(CCalc* calc) {
    const int k = first_extra;
    const int kq = k + 1;
    const double t = m_t.value;
    // State -1 is reverse conduction on stored charge. It has no drop, while state 1 has Vd.
    const bool ok = calc->SetD(nodes[0], nodes[1], k, state, state == -1 ? 0.0 : m_vd.value, false);
    if (!calc->transient) {
        // The small-signal charge is 0; its row must not stay empty.
        calc->SetB(kq, kq, 1);
    } else if (!elem::IsDynamic(calc)) {
        // The row reads q = m_q, so the static solution keeps the charge reached so far instead of
        // letting it decay.
        calc->SetB(kq, kq, 1);
        calc->SetU(kq, m_q);
    } else if (t > 0.0) {
        // The row reads i - q/t - dq/dt = 0. At a steady 10 A with t = 1e-6 s the charge settles
        // at i * t = 1e-5 A*s.
        calc->SetB(kq, k, 1);
        // With an infinite t there is no decay term, and q is the plain integral of the current.
        if (!std::isinf(t)) calc->SetB(kq, kq, -1 / t);
        calc->SetC(kq, kq, -1);
    } else {
        // With t at 0 the row reads -q = 0. It must still be stamped, or the unknown kq would have
        // an empty row.
        calc->SetB(kq, kq, -1);
    }
    return ok || elem::StampFailed(calc, this);
}

// Phase 0 holds the drop whatever the current while q integrates it; phase 1 forces the
// current to -q/ts while q runs out by dq/dt = q0 - q/ts.
bool CElemD::StampSoft(CCalc* calc) {
    const int c = nodes[0];
    const int a = nodes[1];
    const int k = first_extra;
    const int kq = k + 1;
    const double t = m_t.value;
    const double ts = m_ts.value;
    bool ok = true;
    // Without charge to follow, this is an ordinary diode and q is tied to 0 so that its row is
    // not empty. This covers small-signal runs, a t of 0 and the blocking state.
    if (!calc->transient || !(t > 0.0) || state == 0) {
        ok = calc->SetD(c, a, k, state, m_vd.value, false);
        calc->SetB(kq, kq, -1);
        calc->SetU(kq, 0.0);
        return ok || elem::StampFailed(calc, this);
    }
    const bool dynamic = elem::IsDynamic(calc);
    if (m_phase == 0) {
        // A short with drop Vd, not a diode, because the current must be free to turn negative
        // while charge remains.
        ok = calc->SetShort(c, a, k, m_vd.value);
        if (dynamic) {
            calc->SetB(kq, k, 1);
            calc->SetB(kq, kq, -1 / t);
            calc->SetC(kq, kq, -1);
        }
    } else {
        // The control is the charge unknown itself. Dividing by ts is possible since CheckZone
        // cannot enter phase 1 with ts at 0: the product ts * i would be 0 and so below any
        // positive q.
        ok = calc->SetVCCS(a, c, kq, 0, k, 1 / ts);
        calc->SetU(kq, -m_q0);
        if (dynamic) {
            calc->SetB(kq, kq, -1 / ts);
            calc->SetC(kq, kq, -1);
        }
    }
    // Outside a dynamic step the charge has no rate of change, so its row is given the saved m_q
    // instead.
    if (!dynamic) {
        calc->SetB(kq, kq, 1);
        calc->SetU(kq, m_q);
    }
    return ok || elem::StampFailed(calc, this);
}

// The empty-row pass: a blocking diode on a node that nothing else holds gets a resistance
// of 0.1 / zero across it. False when one was stamped.
bool CElemD::StampFloating(CCalc* calc) {
    if (model != MODEL_DIODE) return true;
    const auto empty = [calc](int n) {
        // Ground, excluded nodes and numbers beyond the node and current unknowns do not count as
        // empty. The others do if neither matrix has an entry in their row.
        return n > 0 && n < calc->unknown_count && !calc->excluded[n] && !calc->RowHasB(n) &&
               !calc->RowHasC(n);
    };
    // Large enough to leave the circuit almost undisturbed: if Zero() were 1e-9, r would be 1e8
    // ohm.
    const double r = 0.1 / calc->Zero();
    bool stamped = false;
    const auto fix = [&](int cathode, int anode) {
        if (!empty(cathode) && !empty(anode)) return;
        calc->SetR(anode, cathode, r);
        stamped = true;
    };
    if (IsFourDiode()) {
        for (int i = 0; i < 4; i++) {
            // A conducting diode already ties its two nodes together, so only the blocking ones
            // are looked at. Emptiness is tested afresh for each diode, after earlier ones may
            // have filled a row.
            if (Bit(state, i)) continue;
            int cathode = 0;
            int anode = 0;
            FourDiode(i, cathode, anode);
            fix(cathode, anode);
        }
    } else if (state == 0) {
        fix(nodes[0], nodes[1]);
    }
    return !stamped;
}

AnsiString CElemD::GetState() const {
    AnsiString text;
    add_csv_int(text, "s", state);
    if (model == MODEL_STORAGE || model == MODEL_SOFT) add_csv_hex(text, "q", m_q);
    return text;
}

// Reads the present state back through the text of GetState and, with store set, makes it the
// start state of the next run. Without store nothing is changed and the result carries just the
// parameter names. Bridges and rings give an empty result.
AnsiString CElemD::SaveIC(bool store) {
    const AnsiString saved = GetState();
    AnsiString result;
    const EKind kind = Kind();
    if (kind == EKind::kZener || kind == EKind::kZenerS) {
        if (store) {
            // Shifts the state to the list index: breakdown, -1, becomes 0 (Minus), and a missing
            // value becomes 1 (Off).
            m_zener_ic.index = get_csv_int(saved, "s", 0) + 1;
            add_csv_text(result, "IC", &m_zener_ic);
        } else {
            add_csv(result, "IC");
        }
    } else if (!IsFourDiode()) {
        if (store) {
            m_ic = get_csv_int(saved, "s", 0);
            add_csv_offon(result, "IC", m_ic);
        } else {
            add_csv(result, "IC");
        }
    }
    if (model == MODEL_STORAGE || model == MODEL_SOFT) {
        if (store) {
            const double q = get_csv_hex(saved, "q", 0.0);
            m_icq.SetVal(q);
            add_csv_double(result, "ICQ", q);
        } else {
            add_csv(result, "ICQ");
        }
    }
    return result;
}

// Returns the control value less its threshold. Above 0 the gate is high; exactly 0 counts as low.
// With a threshold of 5 V, 7 V on pin 3 and 1 V on pin 2, the result is 1 and the gate is high.
double CElemD::ThyristorControl(const CCalc* calc) const {
    const double* x = calc->x.data();
    switch (Kind()) {
    case EKind::kVoltageT:
        return x[nodes[3]] - x[nodes[2]] - m_thr.value;
    case EKind::kCurrentT:
        return x[first_extra + 1] - m_thr.value;
    default:
        return x[nodes[2]] - calc->doc->logic_threshold;
    }
}

// Finds the changes of firing and recovery that CheckState does not make. Without commit it only
// reports; with commit it also moves the phase or state. changed is set but not cleared here, so
// the caller has to clear it first.
bool CElemD::CheckZone(CCalc* calc, bool commit, bool& changed) {
    const double* x = calc->x.data();
    const int k = first_extra;
    // Thyristor phases: 0 blocks, 1 has the gate high and acts as a plain diode, 2 is latched with
    // the gate low. Phase 2 ends here if the gate rises again, or in CheckThyristor when the
    // current dies.
    if (model == MODEL_DIODE && IsThyristor()) {
        const double d = ThyristorControl(calc);
        if (m_phase == 1) {
            if (d <= 0.0) {
                changed = true;
                // When the gate falls, the present current decides: with a hold current of 1 A, 3
                // A latches and 0.5 A turns the thyristor off.
                if (commit) m_phase = x[k] > m_hold.value ? 2 : 0;
            }
        } else if (d > 0.0) {
            changed = true;
            if (commit) m_phase = 1;
        }
    } else if (model == MODEL_STORAGE && m_t.value > 0.0) {
        const double q = x[k + 1];
        // Phase 1 means that charge is present, which allows CheckState to pick reverse
        // conduction. A q of exactly 0 changes the phase in neither direction.
        if (q > 0.0 && m_phase == 0) {
            changed = true;
            if (commit) m_phase = 1;
        } else if (q < 0.0 && m_phase == 1) {
            // The reverse conduction ends when the charge is spent.
            changed = true;
            if (commit) {
                m_phase = 0;
                if (state == -1) state = 0;
            }
        }
    } else if (model == MODEL_SOFT && state != 0 && m_t.value > 0.0) {
        const double q = x[k + 1];
        const double i = x[k];
        // Tested first, in both phases: without charge the diode stops conducting. m_phase may
        // still be 1 then; CheckState resets it before the diode can turn on again.
        if (q <= 0.0) {
            changed = true;
            if (commit) state = 0;
        } else if (m_phase == 1) {
            // Forward voltage has returned during recovery, so the diode goes back to holding its
            // drop and gathering charge.
            if (x[nodes[1]] - x[nodes[0]] >= m_vd.value) {
                changed = true;
                if (commit) m_phase = 0;
            }
        } else if (-(m_ts.value * i) >= q) {
            // Recovery starts when the reverse current reaches q/ts, so that -q/ts takes over
            // without a jump. With ts = 1e-6 s and i = -10 A this happens once q has fallen to
            // 1e-5 A*s.
            changed = true;
            if (commit) {
                m_phase = 1;
                // i is negative here, and so is q0. It makes q head for ts * q0, 1 % below zero,
                // instead of for zero itself, so q crosses 0 after about 4.6 ts (ln 101) and
                // recovery ends. A pure exponential would not get there.
                m_q0 = 0.01 * i;
            }
        }
    }
    return true;
}

bool CElemD::GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& r) {
    // Four diodes have no single pair of nodes or current that could stand for the element.
    if (IsFourDiode()) return false;
    return CCmp::GetTraceNodes(calc, kind, first_node, second_node, extra, r);
}

// The power of a bridge or ring: the sum of its four diodes' powers.
void CElemD::GetTraceData(CCalc* calc, std::int32_t kind, double* a, double* b) {
    // The base fills both outputs first; for the power of a bridge or ring, kind 2, only *a is
    // then replaced.
    CCmp::GetTraceData(calc, kind, a, b);
    if (!IsFourDiode() || kind != 2 || !a) return;
    double p = 0.0;
    for (int i = 0; i < 4; i++) {
        int cathode = 0;
        int anode = 0;
        FourDiode(i, cathode, anode);
        // Voltage from anode to cathode times that diode's own current. Two diodes conducting 2 A
        // at 0.7 V give 2.8 W, and blocking ones without current add nothing.
        p += (calc->x[anode] - calc->x[cathode]) * calc->x[first_extra + i];
    }
    *a = p;
}

// Gives the range in which state may currently lie. False means that there is no choice of state
// to offer, and min and max are then not to be relied on.
bool CElemD::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    switch (model) {
    case MODEL_PWL:
        return elem::PWLRange(pwl, min, max);
    case MODEL_STORAGE:
        // State -1 is open only while there is stored charge, matching the last argument that
        // CheckState passes.
        min = m_t.value > 0.0 && m_phase > 0 ? -1 : 0;
        max = 1;
        return true;
    case MODEL_SOFT:
        min = 0;
        max = 1;
        // Once a Soft diode conducts, CheckZone ends it through the charge, so a choice is offered
        // just from the blocking state.
        return state == 0;
    case MODEL_DIODE:
        break;
    default:
        return false;
    }
    switch (Kind()) {
    case EKind::kDiode:
        min = 0;
        max = 1;
        return true;
    case EKind::kZener:
    case EKind::kZenerS:
        min = -1;
        max = 1;
        return true;
    case EKind::kBridge:
    case EKind::kRing:
        min = 0;
        // One bit per diode: 15 is all four conducting.
        max = 15;
        return true;
    default:
        min = 0;
        // In phase 0 the range shrinks to 0 alone and the result is false.
        max = m_phase != 0 ? 1 : 0;
        return min < max;
    }
}

// The plain diodes, Zeners, bridges and rings follow their voltages and currents; the
// thyristors and the soft and storage models also follow their firing and recovery.
bool CElemD::StateFollowsSolution() const {
    if (model != MODEL_DIODE) return false;
    switch (Kind()) {
    case EKind::kDiode:
    case EKind::kZener:
    case EKind::kZenerS:
    case EKind::kBridge:
    case EKind::kRing:
        return true;
    default:
        return false;
    }
}

// Tests the state against the solution and returns true if it does not fit; with commit the state
// is also corrected. The last three values given to CheckDState are the forward drop, the reverse
// voltage and whether reverse conduction is allowed.
bool CElemD::CheckState(CCalc* calc, bool commit) {
    const int c = nodes[0];
    const int a = nodes[1];
    const int k = first_extra;
    const double vd = m_vd.value;
    switch (model) {
    case MODEL_PWL:
        return pwl.CheckPWL(calc->x[a] - calc->x[c], commit);
    case MODEL_STORAGE:
        return calc->CheckDState(commit, state, c, a, k, vd, 0.0, m_phase == 1);
    case MODEL_SOFT:
        // While charge is being followed, the voltage and current must not switch the diode off;
        // that is left to CheckZone.
        if (state != 0 && m_t.value > 0.0) return false;
        // A new conduction has to begin in phase 0. The reset happens even without commit, which
        // does no harm because the phase is not read while state is 0 or t is 0.
        m_phase = 0;
        return calc->CheckDState(commit, state, c, a, k, vd, 0.0, false);
    case MODEL_DIODE:
        break;
    default:
        return false;
    }
    switch (Kind()) {
    case EKind::kDiode:
        return calc->CheckDState(commit, state, c, a, k, vd, 0.0, false);
    case EKind::kZener:
        return calc->CheckDState(commit, state, c, a, k, vd, -m_v.value, true);
    case EKind::kZenerS:
        return calc->CheckDState(commit, state, c, a, k, m_v.value, -m_v.value, true);
    case EKind::kBridge:
    case EKind::kRing:
        return CheckFourDiodes(calc, commit);
    default:
        return CheckThyristor(calc, commit);
    }
}

// Tests the diodes in turn, each against its own bit of state.
bool CElemD::CheckFourDiodes(CCalc* calc, bool commit) {
    bool any = false;
    for (int i = 0; i < 4; i++) {
        int cathode = 0;
        int anode = 0;
        FourDiode(i, cathode, anode);
        if (!elem::CheckDiodeBit(calc, commit, state, i, cathode, anode, first_extra + i,
                                 m_vd.value))
            continue;
        // Without commit one misfit is enough of an answer. With one_change set, a single diode is
        // flipped per call, so the next solution can show whether the others still need to change;
        // otherwise all misfits are flipped together.
        if (!commit || calc->one_change) return true;
        any = true;
    }
    return any;
}

// Phase 0 needs no test, since Stamp blocks whatever state says. In phase 1 the diode test alone
// decides, so a gated thyristor may go on and off freely, below the hold current too.
bool CElemD::CheckThyristor(CCalc* calc, bool commit) {
    if (m_phase == 0) return false;
    const int c = nodes[0];
    const int a = nodes[1];
    const int k = first_extra;
    // Runs in phase 2 as well, where its result is not returned but a commit still keeps state in
    // step with the solution.
    const bool r = calc->CheckDState(commit, state, c, a, k, m_vd.value, 0.0, false);
    if (m_phase == 1) return r;
    // Latched: the hold current and the anode voltage decide, whatever the diode says.
    if (calc->x[k] <= m_hold.value || calc->x[a] - calc->x[c] < 0.0) {
        // Only the phase is cleared; Stamp then blocks by itself. With a hold current of 1 A, a
        // current of exactly 1 A already ends the latch.
        if (commit) m_phase = 0;
        return true;
    }
    return false;
}
