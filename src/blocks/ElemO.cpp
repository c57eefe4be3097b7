/*
 * Implements a family of amplifier elements, with voltage or current inputs and outputs, in one
 * class whose constructor turns the type into a few flags. Row first_extra states the element's
 * law, and the unknown of the same index is either the output's current or the output quantity
 * itself; Output tells which. StampOutput ties the output pins to that unknown, StampInput adds
 * the short of a current input, and StampModel writes the law, mostly through SetK. After a
 * solution CheckZone or CheckState compares the discrete state with it, and a committed change
 * alters the next stamp.
 */
#include "blocks/ElemO.h"

#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NameValue.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

// The ids are computed from the same code strings that m_elemtype lists, so a code changed in one
// place must change in the other.
enum : std::int32_t {
    kTypeO = palette::TypeId("O_O"),
    kTypeOD = palette::TypeId("O_OD"),
    kTypeOS = palette::TypeId("O_OS"),
    kTypeVCG = palette::TypeId("O_VCG"),
    kTypeCCG = palette::TypeId("O_CCG"),
    kTypeVC = palette::TypeId("O_VC"),
    kTypeCV = palette::TypeId("O_CV"),
    kTypeCC = palette::TypeId("O_CC"),
    kTypeFD = palette::TypeId("O_FD"),
    kTypeRef = palette::TypeId("O_REF"),
    kTypeOComp = palette::TypeId("O_O_COMP"),
    kTypeODComp = palette::TypeId("O_OD_COMP"),
};

// Trace sets: voltage alone, or voltage with current and power. The variants ending in S add the
// state trace, for the models that switch between states or segments.
constexpr std::int32_t kV = TRACE_FLAG_VOLTAGE;
constexpr std::int32_t kVS = kV | TRACE_FLAG_STATE;
constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
constexpr std::int32_t kVIPS = kVIP | TRACE_FLAG_STATE;

// The expression language's pi, as the pole of the gain row uses it.
constexpr double kPi = 3.14159265358;

constexpr SPicture M = 'm', L = 'l', C = 'c', T = 't';

} // namespace

// The stamps rely on the pin order: 0 is the input, 1 the output and, on the three-pin symbols, 2
// the second input. Coordinates are grid steps of 32 picture units, so {2, 0} meets the lead that
// ends at 64, 0.
const CPin CElemO::pin_2[2] = {{{0, 0}, 0, false}, {{2, 0}, 2, true}};
const CPin CElemO::pin_3[3] = {{{0, 0}, 0, false}, {{3, 1}, 2, true}, {{0, 2}, 0, false}};
// Pin 3 is the reference. The two views exchange the places of pins 0 and 2, so a flipped symbol
// keeps the same equations.
const CPin CElemO::pin_ref_0[4] = {
    {{0, 0}, 0, false}, {{3, 1}, 2, true}, {{0, 2}, 0, false}, {{2, 3}, 3, false}};
const CPin CElemO::pin_ref_1[4] = {
    {{0, 2}, 0, false}, {{3, 1}, 2, true}, {{0, 0}, 0, false}, {{2, 3}, 3, false}};
// Pins 1 and 3 are the outputs and pin 4 is the reference that both are centred on. The views
// exchange the places of the outputs while the inputs stay.
const CPin CElemO::pin_fd_0[5] = {{{0, 0}, 0, false},
                                  {{3, 0}, 2, true},
                                  {{0, 2}, 0, false},
                                  {{3, 2}, 2, false},
                                  {{0, 1}, 0, false}};
const CPin CElemO::pin_fd_1[5] = {{{0, 0}, 0, false},
                                  {{3, 2}, 2, true},
                                  {{0, 2}, 0, false},
                                  {{3, 0}, 2, false},
                                  {{0, 1}, 0, false}};
// Pins 2 and 3 are the control, not a second input. The second view exchanges their places, which
// turns the control's direction on the drawing.
const CPin CElemO::pin_4_0[4] = {
    {{0, 0}, 0, false}, {{2, 0}, 2, true}, {{0, 1}, 0, false}, {{2, 1}, 2, false}};
const CPin CElemO::pin_4_1[4] = {
    {{0, 0}, 0, false}, {{2, 0}, 2, true}, {{2, 1}, 2, false}, {{0, 1}, 0, false}};

// The small triangle of the two-pin symbols and the large one of the three-pin symbols with
// their leads; signs, arrows and control leads are drawn on top.
const SPicture CElemO::pict_2[] = {M, 12, -24, L,  12, 24, L,  52, 0, L,  12, -24, M,
                                   0, 0,  L,   12, 0,  M,  52, 0,  L, 64, 0,  0};
const SPicture CElemO::pict_2_comp[] = {M, 12, -24, L, 12, 24, L, 52, 0,  L, 12, -24, M, 0,  0,
                                        L, 12, 0,   M, 52, 0,  L, 64, 0,  M, 18, 6,   L, 30, 6,
                                        L, 30, -6,  M, 24, 6,  L, 24, -6, L, 36, -6,  0};
// There is no closing 0 in the macro, so that further strokes can follow; the array that uses it
// supplies the 0 that ends the picture.
#define KX9_TRIANGLE_3                                                                             \
    M, 16, -16, L, 16, 80, L, 80, 32, L, 16, -16, M, 0, 0, L, 16, 0, M, 0, 64, L, 16, 64, M, 80,   \
        32, L, 96, 32
// The plus stands beside pin 0 and the minus beside pin 2, which matches the weight of -1 that the
// second input gets.
#define KX9_SIGNS_3 M, 26, 16, L, 34, 16, M, 30, 12, L, 30, 20, M, 26, 48, L, 34, 48
const SPicture CElemO::pict_3[] = {KX9_TRIANGLE_3, KX9_SIGNS_3, 0};
const SPicture CElemO::pict_3_comp[] = {KX9_TRIANGLE_3,
                                        KX9_SIGNS_3,
                                        M,
                                        38,
                                        38,
                                        L,
                                        50,
                                        38,
                                        L,
                                        50,
                                        26,
                                        M,
                                        44,
                                        38,
                                        L,
                                        44,
                                        26,
                                        L,
                                        56,
                                        26,
                                        0};
// A single plus stands for two inputs that add: pin 2 has the weight +1 in this type.
const SPicture CElemO::pict_3s[] = {KX9_TRIANGLE_3, M, 28, 32, L, 36, 32, M, 32, 28, L, 32, 36, 0};
const SPicture CElemO::pict_vc[] = {
    KX9_TRIANGLE_3, KX9_SIGNS_3, M, 62, 26, L, 71, 32, L, 62, 38, 0};
// The arrow runs from pin 0 to pin 2, the path of the short that StampInput places.
const SPicture CElemO::pict_cv[] = {
    KX9_TRIANGLE_3, M, 28, 12, L, 28, 52, M, 24, 44, L, 28, 52, L, 32, 44, 0};
const SPicture CElemO::pict_cc[] = {KX9_TRIANGLE_3,
                                    M,
                                    28,
                                    12,
                                    L,
                                    28,
                                    52,
                                    M,
                                    24,
                                    44,
                                    L,
                                    28,
                                    52,
                                    L,
                                    32,
                                    44,
                                    M,
                                    62,
                                    26,
                                    L,
                                    71,
                                    32,
                                    L,
                                    62,
                                    38,
                                    0};
// Both inputs show a minus; the view's picture adds the upright stroke that turns one of them into
// a plus. The reference lead at x = 64 ends on the triangle's lower edge: 80 - 48 * 48 / 64 = 44.
const SPicture CElemO::pict_ref[] = {
    KX9_TRIANGLE_3, M, 26, 16, L, 34, 16, M, 26, 48, L, 34, 48, M, 64, 96, L, 64, 44, 0};
const SPicture CElemO::pict_ref_0[] = {M, 30, 12, L, 30, 20, 0};
const SPicture CElemO::pict_ref_1[] = {M, 30, 44, L, 30, 52, 0};
// The circle marks the upper output as the inverting one, whichever of pins 1 and 3 the view puts
// there.
const SPicture CElemO::pict_fd[] = {M,  16, -16, L,  16, 80, L,  80, 32, L,  16, -16, M,  0,  0, L,
                                    16, 0,  M,   0,  64, L,  16, 64, M,  0,  32, L,   16, 32, M, 52,
                                    0,  L,  96,  0,  C,  47, 0,  5,  M,  80, 32, L,   80, 64, L, 96,
                                    64, M,  26,  16, L,  34, 16, M,  26, 48, L,  34,  48, 0};
#undef KX9_TRIANGLE_3
#undef KX9_SIGNS_3
const SPicture CElemO::pict_4[] = {M, 12, -24, L,  12, 24, L,  52, 0, L,  12, -24, M,
                                   0, 0,  L,   12, 0,  M,  52, 0,  L, 64, 0,  0};
// The plus stands beside pin 3 in either view, in line with CheckZone, which takes the control
// voltage as pin 3 minus pin 2.
const SPicture CElemO::pict_vc1[] = {M,  0, 32, L,  20, 32, M,  64, 32, L,  44, 32, L,  32,
                                     16, M, 48, 40, L,  56, 40, M,  52, 36, L,  52, 44, 0};
const SPicture CElemO::pict_vc2[] = {M,  0, 32, L,  20, 32, L,  32, 16, M,  64, 32, L,  44,
                                     32, M, 8,  40, L,  16, 40, M,  12, 36, L,  12, 44, 0};
const SPicture CElemO::pict_cc1[] = {M,  0, 32, L,  64, 32, L,  32, 32, L,  32,
                                     16, M, 12, 28, L,  4,  32, L,  12, 36, 0};
const SPicture CElemO::pict_cc2[] = {M,  0, 32, L,  64, 32, L,  32, 32, L,  32,
                                     16, M, 52, 28, L,  60, 32, L,  52, 36, 0};
const SPicture CElemO::pict_comp2[] = {M,  18, 6, L,  30, 6, L,  30, -6, M,
                                       24, 6,  L, 24, -6, L, 36, -6, 0};
const SPicture CElemO::pict_comp3[] = {M,  38, 38, L,  50, 38, L,  50, 26, M,
                                       44, 38, L,  44, 26, L,  56, 26, 0};
// The first closing 0 ends the text and the second ends the picture.
const SPicture CElemO::pict_f2[] = {T, 28, 0, 8, 0, 'f', '(', 'x', ')', 0, 0};
const SPicture CElemO::pict_f3[] = {T, 48, 32, 8, 0, 'f', '(', 'x', ')', 0, 0};

const SElemView CElemO::view_2[] = {{pin_2, nullptr, nullptr}, {}};
const SElemView CElemO::view_3[] = {{pin_3, nullptr, nullptr}, {}};
const SElemView CElemO::view_ref[] = {
    {pin_ref_0, pict_ref_0, nullptr}, {pin_ref_1, pict_ref_1, nullptr}, {}};
// The inputs keep their places here, so the plus moves to pin 2 when the outputs are exchanged:
// with pin 3 on top, the upper output falls as pin 2 rises.
const SElemView CElemO::view_fd[] = {
    {pin_fd_0, pict_ref_0, nullptr}, {pin_fd_1, pict_ref_1, nullptr}, {}};
const SElemView CElemO::view_vcg[] = {
    {pin_4_0, pict_vc1, nullptr}, {pin_4_1, pict_vc2, nullptr}, {}};
const SElemView CElemO::view_ccg[] = {
    {pin_4_0, pict_cc1, nullptr}, {pin_4_1, pict_cc2, nullptr}, {}};

// The parameter tables from here on bind the same fields again and again; only labels and units
// differ. K is in V/V, A/V, V/A or A/A according to the input and output quantities.
CParam CElemO::m_param_lin[] = {elem::Row<&CElemO::m_gain>(CParam::kFormula, "K", "V/V"),
                                elem::Row<&CElemO::m_f1>(CParam::kFormula, "f1", "Hz"),
                                elem::Row<&CElemO::m_ic>(CParam::kFormula, "IC", "V"),
                                {}};
CParam CElemO::m_param_opamp[] = {elem::Row<&CElemO::m_gain>(CParam::kFormula, "K", "V/V"),
                                  elem::Row<&CElemO::m_f1>(CParam::kFormula, "f1", "Hz"),
                                  elem::Row<&CElemO::m_hi>(CParam::kFormula, "Vhi", "V"),
                                  elem::Row<&CElemO::m_lo>(CParam::kFormula, "Vlo", "V"),
                                  elem::Row<&CElemO::m_opamp_ic>(CParam::kFormula, "IC", "V"),
                                  {}};
// The hysteresis carries the unit of the input and the two levels that of the output. IC is a
// choice between High and Low, not a formula.
CParam CElemO::m_param_comp[] = {elem::Row<&CElemO::m_hyst>(CParam::kFormula, "Hysteresis", "V"),
                                 elem::Row<&CElemO::m_hi>(CParam::kFormula, "Vhi", "V"),
                                 elem::Row<&CElemO::m_lo>(CParam::kFormula, "Vlo", "V"),
                                 elem::Row<&CElemO::m_delay>(CParam::kFormula, "Delay", "s"),
                                 elem::Row<&CElemO::m_comp_ic>(CParam::kHighLow, "IC", ""),
                                 {}};
// The function stays an expression, because its value depends on the time and the input that
// CalculateY supplies.
CParam CElemO::m_param_func[] = {elem::Row<&CElemO::m_func>(CParam::kExpression, "f", "V"),
                                 elem::Row<&CElemO::m_func_ic>(CParam::kFormula, "IC", "V"),
                                 {}};
CParam CElemO::m_param_pwl[] = {elem::Row<&CElemO::pwl>(CParam::kPWL, "pwl", ""), {}};
CParam CElemO::m_param_lin_vc[] = {elem::Row<&CElemO::m_gain>(CParam::kFormula, "K", "A/V"),
                                   elem::Row<&CElemO::m_f1>(CParam::kFormula, "f1", "Hz"),
                                   elem::Row<&CElemO::m_ic>(CParam::kFormula, "IC", "A"),
                                   {}};
CParam CElemO::m_param_opamp_vc[] = {elem::Row<&CElemO::m_gain>(CParam::kFormula, "K", "A/V"),
                                     elem::Row<&CElemO::m_f1>(CParam::kFormula, "f1", "Hz"),
                                     elem::Row<&CElemO::m_hi>(CParam::kFormula, "Ihi", "A"),
                                     elem::Row<&CElemO::m_lo>(CParam::kFormula, "Ilo", "A"),
                                     elem::Row<&CElemO::m_opamp_ic>(CParam::kFormula, "IC", "A"),
                                     {}};
CParam CElemO::m_param_comp_vc[] = {elem::Row<&CElemO::m_hyst>(CParam::kFormula, "Hysteresis", "V"),
                                    elem::Row<&CElemO::m_hi>(CParam::kFormula, "Ihi", "A"),
                                    elem::Row<&CElemO::m_lo>(CParam::kFormula, "Ilo", "A"),
                                    elem::Row<&CElemO::m_delay>(CParam::kFormula, "Delay", "s"),
                                    elem::Row<&CElemO::m_comp_ic>(CParam::kHighLow, "IC", ""),
                                    {}};
CParam CElemO::m_param_func_c[] = {elem::Row<&CElemO::m_func>(CParam::kExpression, "f", "A"),
                                   elem::Row<&CElemO::m_func_ic>(CParam::kFormula, "IC", "A"),
                                   {}};
CParam CElemO::m_param_lin_cv[] = {elem::Row<&CElemO::m_gain>(CParam::kFormula, "K", "V/A"),
                                   elem::Row<&CElemO::m_f1>(CParam::kFormula, "f1", "Hz"),
                                   elem::Row<&CElemO::m_ic>(CParam::kFormula, "IC", "V"),
                                   {}};
CParam CElemO::m_param_opamp_cv[] = {elem::Row<&CElemO::m_gain>(CParam::kFormula, "K", "V/A"),
                                     elem::Row<&CElemO::m_f1>(CParam::kFormula, "f1", "Hz"),
                                     elem::Row<&CElemO::m_hi>(CParam::kFormula, "Vhi", "V"),
                                     elem::Row<&CElemO::m_lo>(CParam::kFormula, "Vlo", "V"),
                                     elem::Row<&CElemO::m_opamp_ic>(CParam::kFormula, "IC", "V"),
                                     {}};
CParam CElemO::m_param_comp_cv[] = {elem::Row<&CElemO::m_hyst>(CParam::kFormula, "Hysteresis", "A"),
                                    elem::Row<&CElemO::m_hi>(CParam::kFormula, "Vhi", "V"),
                                    elem::Row<&CElemO::m_lo>(CParam::kFormula, "Vlo", "V"),
                                    elem::Row<&CElemO::m_delay>(CParam::kFormula, "Delay", "s"),
                                    elem::Row<&CElemO::m_comp_ic>(CParam::kHighLow, "IC", ""),
                                    {}};
CParam CElemO::m_param_lin_cc[] = {elem::Row<&CElemO::m_gain>(CParam::kFormula, "K", "A/A"),
                                   elem::Row<&CElemO::m_f1>(CParam::kFormula, "f1", "Hz"),
                                   elem::Row<&CElemO::m_ic>(CParam::kFormula, "IC", "A"),
                                   {}};
CParam CElemO::m_param_opamp_cc[] = {elem::Row<&CElemO::m_gain>(CParam::kFormula, "K", "A/A"),
                                     elem::Row<&CElemO::m_f1>(CParam::kFormula, "f1", "Hz"),
                                     elem::Row<&CElemO::m_hi>(CParam::kFormula, "Ihi", "A"),
                                     elem::Row<&CElemO::m_lo>(CParam::kFormula, "Ilo", "A"),
                                     elem::Row<&CElemO::m_opamp_ic>(CParam::kFormula, "IC", "A"),
                                     {}};
CParam CElemO::m_param_comp_cc[] = {elem::Row<&CElemO::m_hyst>(CParam::kFormula, "Hysteresis", "A"),
                                    elem::Row<&CElemO::m_hi>(CParam::kFormula, "Ihi", "A"),
                                    elem::Row<&CElemO::m_lo>(CParam::kFormula, "Ilo", "A"),
                                    elem::Row<&CElemO::m_delay>(CParam::kFormula, "Delay", "s"),
                                    elem::Row<&CElemO::m_comp_ic>(CParam::kHighLow, "IC", ""),
                                    {}};

#define KX9_SUBCIR                                                                                 \
    { .name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = kV }
// The entry extra = 1 reserves first_extra, the unknown and the row that the stamps use. The
// overlays here fit the small triangle, so the three-pin types need tables of their own.
const SElemModel CElemO::m_models_o[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "OpAmp",
     .id = MODEL_OPAMP,
     .params = m_param_opamp,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS},
    {.name = "Comparator",
     .id = MODEL_COMPARATOR,
     .params = m_param_comp,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS,
     .overlay = pict_comp2},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_func,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP,
     .overlay = pict_f2},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    KX9_SUBCIR,
    {},
};
const SElemModel CElemO::m_models_od[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "OpAmp",
     .id = MODEL_OPAMP,
     .params = m_param_opamp,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS},
    {.name = "Comparator",
     .id = MODEL_COMPARATOR,
     .params = m_param_comp,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS,
     .overlay = pict_comp3},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_func,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP,
     .overlay = pict_f3},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    KX9_SUBCIR,
    {},
};
// The outputs of these two are driven rows of their own: no current or power trace.
const SElemModel CElemO::m_models_ref[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin,
     .main_value = 0,
     .extra = 1,
     .flags = kV},
    {.name = "OpAmp",
     .id = MODEL_OPAMP,
     .params = m_param_opamp,
     .main_value = 0,
     .extra = 1,
     .flags = kVS},
    {.name = "Comparator",
     .id = MODEL_COMPARATOR,
     .params = m_param_comp,
     .main_value = -1,
     .extra = 1,
     .flags = kVS,
     .overlay = pict_comp3},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_func,
     .main_value = 0,
     .extra = 1,
     .flags = kV,
     .overlay = pict_f3},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVS},
    KX9_SUBCIR,
    {},
};
const SElemModel CElemO::m_models_fd[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin,
     .main_value = 0,
     .extra = 1,
     .flags = kV},
    {.name = "OpAmp",
     .id = MODEL_OPAMP,
     .params = m_param_opamp,
     .main_value = 0,
     .extra = 1,
     .flags = kVS},
    {.name = "Comparator",
     .id = MODEL_COMPARATOR,
     .params = m_param_comp,
     .main_value = -1,
     .extra = 1,
     .flags = kVS,
     .overlay = pict_comp3},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_func,
     .main_value = 0,
     .extra = 1,
     .flags = kV,
     .overlay = pict_f3},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVS},
    KX9_SUBCIR,
    {},
};
const SElemModel CElemO::m_models_vc[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin_vc,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "OpAmp",
     .id = MODEL_OPAMP,
     .params = m_param_opamp_vc,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS},
    {.name = "Comparator",
     .id = MODEL_COMPARATOR,
     .params = m_param_comp_vc,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS,
     .overlay = pict_comp3},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_func_c,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP,
     .overlay = pict_f3},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    KX9_SUBCIR,
    {},
};
// The current input's short takes the second unknown.
const SElemModel CElemO::m_models_cv[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin_cv,
     .main_value = 0,
     .extra = 2,
     .flags = kVIP},
    {.name = "OpAmp",
     .id = MODEL_OPAMP,
     .params = m_param_opamp_cv,
     .main_value = 0,
     .extra = 2,
     .flags = kVIPS},
    {.name = "Comparator",
     .id = MODEL_COMPARATOR,
     .params = m_param_comp_cv,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS,
     .overlay = pict_comp3},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_func,
     .main_value = 0,
     .extra = 2,
     .flags = kVIP,
     .overlay = pict_f3},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS},
    KX9_SUBCIR,
    {},
};
const SElemModel CElemO::m_models_cc[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin_cc,
     .main_value = 0,
     .extra = 2,
     .flags = kVIP},
    {.name = "OpAmp",
     .id = MODEL_OPAMP,
     .params = m_param_opamp_cc,
     .main_value = 0,
     .extra = 2,
     .flags = kVIPS},
    {.name = "Comparator",
     .id = MODEL_COMPARATOR,
     .params = m_param_comp_cc,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS,
     .overlay = pict_comp3},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_func_c,
     .main_value = 0,
     .extra = 2,
     .flags = kVIP,
     .overlay = pict_f3},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS},
    KX9_SUBCIR,
    {},
};
const SElemModel CElemO::m_models_os[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "OpAmp",
     .id = MODEL_OPAMP,
     .params = m_param_opamp,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPS},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_func,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    KX9_SUBCIR,
    {},
};
#undef KX9_SUBCIR
// Only the table model exists here: the control selects a segment and its slope becomes the gain,
// see StampGainBlock.
const SElemModel CElemO::m_models_vcg[] = {
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {},
};
// The second unknown is the current through the short between the control pins.
const SElemModel CElemO::m_models_ccg[] = {
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS},
    {},
};

namespace {
constexpr std::array<SLabelPoints, 4> kLabels2 = {{{.name = {40, -32}, .value = {40, 32}},
                                                   {.name = {32, -40}, .value = {50, -40}},
                                                   {.name = {40, 32}, .value = {40, -32}},
                                                   {.name = {50, 40}, .value = {32, 40}}}};
constexpr std::array<SLabelPoints, 4> kLabels3 = {{{.name = {70, -18}, .value = {70, 0}},
                                                   {.name = {46, -20}, .value = {64, -20}},
                                                   {.name = {64, 88}, .value = {64, 70}},
                                                   {.name = {76, 70}, .value = {58, 70}}}};
constexpr std::array<SLabelPoints, 4> kLabelsRef = {{{.name = {70, -36}, .value = {70, -18}},
                                                     {.name = {46, -20}, .value = {64, -20}},
                                                     {.name = {64, 96}, .value = {64, 78}},
                                                     {.name = {76, 86}, .value = {58, 86}}}};
constexpr std::array<SLabelPoints, 4> kLabels4 = {{{.name = {40, -32}, .value = {32, 52}},
                                                   {.name = {32, -40}, .value = {50, -40}},
                                                   {.name = {32, 52}, .value = {40, -32}},
                                                   {.name = {40, 58}, .value = {24, 58}}}};
} // namespace

// The comparator entries share models and views with the plain amplifiers and differ in picture
// and name; the constructor gives them the same defaults. In an entry, pins has to equal the
// length of the pin arrays that its views point to.
const SElemType CElemO::m_elemtype[12] = {
    {.code = "O_O",
     .type_id = kTypeO,
     .createcmp = CreateCmp<CElemO>,
     .pins = 2,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2,
     .models = m_models_o,
     .display_name = "Amplifier",
     .label_points = kLabels2,
     .help_id = 10380},
    {.code = "O_O_COMP",
     .type_id = kTypeOComp,
     .createcmp = CreateCmp<CElemO>,
     .pins = 2,
     .body = &body_2,
     .picture = pict_2_comp,
     .views = view_2,
     .models = m_models_o,
     .display_name = "Comparator",
     .label_points = kLabels2,
     .help_id = 10380},
    {.code = "O_OD",
     .type_id = kTypeOD,
     .createcmp = CreateCmp<CElemO>,
     .pins = 3,
     .body = &body_3,
     .picture = pict_3,
     .views = view_3,
     .models = m_models_od,
     .orientation_rule = -1,
     .display_name = "Differential\namplifier",
     .label_points = kLabels3,
     .help_id = 10390},
    {.code = "O_OD_COMP",
     .type_id = kTypeODComp,
     .createcmp = CreateCmp<CElemO>,
     .pins = 3,
     .body = &body_3,
     .picture = pict_3_comp,
     .views = view_3,
     .models = m_models_od,
     .orientation_rule = -1,
     .display_name = "Differential\ncomparator",
     .label_points = kLabels3,
     .help_id = 10390},
    {.code = "O_REF",
     .type_id = kTypeRef,
     .createcmp = CreateCmp<CElemO>,
     .pins = 4,
     .body = &body_3,
     .picture = pict_ref,
     .views = view_ref,
     .models = m_models_ref,
     .orientation_rule = -1,
     .display_name = "Differential amplifier\nwith reference",
     .label_points = kLabelsRef,
     .help_id = 10400},
    {.code = "O_FD",
     .type_id = kTypeFD,
     .createcmp = CreateCmp<CElemO>,
     .pins = 5,
     .body = &body_3,
     .picture = pict_fd,
     .views = view_fd,
     .models = m_models_fd,
     .orientation_rule = -1,
     .display_name = "Fully differential\namplifier",
     .label_points = kLabelsRef,
     .help_id = 10410},
    {.code = "O_VC",
     .type_id = kTypeVC,
     .createcmp = CreateCmp<CElemO>,
     .pins = 3,
     .body = &body_3,
     .picture = pict_vc,
     .views = view_3,
     .models = m_models_vc,
     .orientation_rule = -1,
     .display_name = "Differential amplifier\nwith current output",
     .label_points = kLabels3,
     .help_id = 10420},
    {.code = "O_CV",
     .type_id = kTypeCV,
     .createcmp = CreateCmp<CElemO>,
     .pins = 3,
     .body = &body_3,
     .picture = pict_cv,
     .views = view_3,
     .models = m_models_cv,
     .orientation_rule = -1,
     .display_name = "Current amplifier",
     .label_points = kLabels3,
     .help_id = 10430},
    {.code = "O_CC",
     .type_id = kTypeCC,
     .createcmp = CreateCmp<CElemO>,
     .pins = 3,
     .body = &body_3,
     .picture = pict_cc,
     .views = view_3,
     .models = m_models_cc,
     .orientation_rule = -1,
     .display_name = "Current amplifier\nwith current output",
     .label_points = kLabels3,
     .help_id = 10440},
    {.code = "O_OS",
     .type_id = kTypeOS,
     .createcmp = CreateCmp<CElemO>,
     .pins = 3,
     .body = &body_3,
     .picture = pict_3s,
     .views = view_3,
     .models = m_models_os,
     .display_name = "Summing\namplifier",
     .label_points = kLabels3,
     .help_id = 10450},
    {.code = "O_VCG",
     .type_id = kTypeVCG,
     .createcmp = CreateCmp<CElemO>,
     .pins = 4,
     .body = &body_4,
     .picture = pict_4,
     .views = view_vcg,
     .models = m_models_vcg,
     .orientation_rule = -1,
     .display_name = "Voltage controlled\namplifier",
     .label_points = kLabels4,
     .help_id = 10460},
    {.code = "O_CCG",
     .type_id = kTypeCCG,
     .createcmp = CreateCmp<CElemO>,
     .pins = 4,
     .body = &body_4,
     .picture = pict_4,
     .views = view_ccg,
     .models = m_models_ccg,
     .orientation_rule = -1,
     .display_name = "Current controlled\namplifier",
     .label_points = kLabels4,
     .help_id = 10470},
};

// Has to stay below m_elemtype, since objects of one source file are initialised in the order of
// their definitions.
static const ElemTypeRegistration registration(CElemO::m_elemtype);

CElemO::CElemO(const SElemType* elem_type) : CCmp(elem_type) {
    // A palette comparator gets every default of the type it becomes.
    const std::int32_t as_type = type_id == kTypeOComp    ? kTypeO
                                 : type_id == kTypeODComp ? kTypeOD
                                                          : type_id;
    const double inf = std::numeric_limits<double>::infinity();
    // A current input needs a short and a second unknown, so a type that clears this flag must
    // have models with extra = 2.
    m_voltage_input = as_type != kTypeCV && as_type != kTypeCC;
    m_voltage_output = as_type != kTypeVC && as_type != kTypeCC;
    // The weight of pin 2 in the input: 0 leaves it out, where there is no such pin or it belongs
    // to the control, 1 adds it and -1 subtracts it. With 5 V on pin 0 and 3 V on pin 2 the input
    // is 5, 8 or 2 V.
    m_weight = as_type == kTypeO || as_type == kTypeVCG || as_type == kTypeCCG ? 0
               : as_type == kTypeOS                                            ? 1
                                                                               : -1;
    // Form 0 drives pin 1 directly, 1 puts the output on top of a reference pin, and 2 splits it
    // between two outputs about a reference.
    m_form = as_type == kTypeRef ? 1 : as_type == kTypeFD ? 2 : 0;
    // Infinity is a working value here, not a marker: SetK then forces the input to zero instead
    // of scaling it.
    m_gain.SetVal(as_type == kTypeO ? 1.0 : inf);
    // With f1 infinite the gain row has no pole and the output follows the input at once.
    m_f1.SetVal(inf);
    // Depends on the flag set above: the limits start at 15 V either way for a voltage output and
    // at 1 A for a current output.
    m_hi.SetVal(m_voltage_output ? 15.0 : 1.0);
    m_lo.SetVal(m_voltage_output ? -15.0 : -1.0);
    m_hyst.SetVal(0.1);
    m_func.assign(1, 'x'); // GCC 12 warns -Wrestrict, falsely, on = "x" here
    m_delay.SetVal(0.0);
    // Empty is not the same as 0 here: 0 would hold the output at zero at the start, while no
    // value lets StampLinear solve the output from the input.
    m_ic.SetEmpty();
    m_opamp_ic.SetVal(0.0);
    m_func_ic.SetVal(0.0);
    // The variables have to exist before CalculateY and Linearise give them values.
    elem::CreateInputVars(m_vars);

    // The labels name the units of the table's input and slope. The two gain blocks leave the
    // output label empty, as they use the slope alone.
    switch (as_type) {
    case kTypeVC:
        elem::SetPWLLabels(pwl, "V", "K, A/V", "K(V)", "I(V)");
        break;
    case kTypeCV:
        elem::SetPWLLabels(pwl, "A", "K, V/A", "K(I)", "V(I)");
        break;
    case kTypeCC:
        elem::SetPWLLabels(pwl, "A", "K, A/A", "K(I)", "I(I)");
        break;
    case kTypeVCG:
        elem::SetPWLLabels(pwl, "V", "K, V/V", "K(V)", "");
        break;
    case kTypeCCG:
        elem::SetPWLLabels(pwl, "A", "K, V/V", "K(I)", "");
        break;
    default:
        elem::SetPWLLabels(pwl, "V", "K, V/V", "K(V)", "V(V)");
        break;
    }
}

bool CElemO::IsGainBlock() const {
    return type_id == kTypeVCG || type_id == kTypeCCG;
}

// When a voltage output drives pin 1 directly, the law constrains the node itself and the extra
// unknown is its current. Otherwise the unknown is the output quantity: a current, or the voltage
// relative to the reference.
std::int32_t CElemO::Output() const {
    return m_voltage_output && m_form == 0 ? nodes[1] : first_extra;
}

// This test and the next one divide the OpAmp model: an ideal one settles its limits in
// CheckState, one with a finite pole in CheckZone. Neither holds for K = 0 or f1 = 0, so no change
// of limit is looked for then.
bool CElemO::IsIdealOpAmp() const {
    return model == MODEL_OPAMP && std::isinf(m_f1.value) && m_f1.value > 0 && m_gain.value != 0.0;
}

bool CElemO::HasFinitePole() const {
    return model == MODEL_OPAMP && std::isfinite(m_f1.value) && m_f1.value > 0 &&
           m_gain.value != 0.0;
}

bool CElemO::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    if (type_id == kTypeVCG) return true;
    node->SerializeFormula("k", &m_gain);
    node->SerializeFormula("f1", &m_f1);
    node->SerializeFormula("hi", &m_hi);
    node->SerializeFormula("lo", &m_lo);
    node->SerializeFormula("hyst", &m_hyst);
    m_func = node->Attribute("f", m_func);
    node->SerializeFormula("delay", &m_delay);
    if (with_ic) {
        m_comp_ic = node->AttributeInt("comp_ic", m_comp_ic);
        node->SerializeFormula("func_ic", &m_func_ic);
        node->SerializeFormula("opamp_ic", &m_opamp_ic);
        node->SerializeFormula("ic", &m_ic);
    }
    return true;
}

CParam* CElemO::GetParams() {
    return elem::BindModelParams(*this);
}

// The limits of OpAmp and Comparator, by the output's quantity.
bool CElemO::CheckLimits(elem::CParamChecks& check) {
    // Both limits are examined before the result is used, so a bad upper limit does not hide a bad
    // lower one. They are compared only when both are valid, and equal limits pass.
    const bool hi_ok = check.Formula(m_hi) && check.FiniteEq(m_hi);
    const bool lo_ok = check.Formula(m_lo) && check.FiniteEq(m_lo);
    if (hi_ok && lo_ok && m_lo.value > m_hi.value)
        return check.Fail(m_voltage_output ? "Vhi < Vlo" : "Ihi < Ilo");
    return hi_ok && lo_ok;
}

bool CElemO::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    switch (model) {
    case MODEL_FUNCTION:
        check.Formula(m_func_ic) && check.FiniteEq(m_func_ic);
        break;
    case MODEL_LINEAR:
        // There is no test for a finite value, because an infinite K and an infinite f1 are legal
        // and have branches of their own in SetK and StampLinear.
        check.Formula(m_gain);
        check.Formula(m_f1) && check.NotNegative(m_f1);
        break;
    case MODEL_OPAMP:
        check.Formula(m_gain);
        check.Formula(m_f1) && check.NotNegative(m_f1);
        CheckLimits(check);
        // Need not be finite, as Initialise brings the value inside the limits.
        check.Formula(m_opamp_ic);
        break;
    case MODEL_COMPARATOR:
        // A negative width would cross the two thresholds: with -0.1 and an input of 0,
        // NextComparatorState would turn high into low and low into high without end.
        check.Formula(m_hyst) && check.FiniteEq(m_hyst) && check.NotNegative(m_hyst);
        CheckLimits(check);
        check.Formula(m_delay) && check.FiniteEq(m_delay) && check.NotNegative(m_delay);
        break;
    default:
        break;
    }
    return check.Ok();
}

double CElemO::GetInput(const CCalc* calc) const {
    const double* x = calc->x.data();
    // The current of the input short is itself an unknown of the solution, so the pins are not
    // needed.
    if (!m_voltage_input) return x[first_extra + 1];
    double v = x[nodes[0]];
    // The test keeps nodes[2] from being read where the type has no such pin or uses it for the
    // control.
    if (m_weight != 0) v += m_weight * x[nodes[2]];
    return v;
}

// Writes the row y - K x = 0. With K infinite the output term is left out and the row becomes -x =
// 0, so the solver has to find the output that brings the input to zero. With K = 10 and a
// differential input the coefficients are 1 on the output, -10 on pin 0 and +10 on pin 2.
void CElemO::SetK(CCalc* calc, double k) const {
    const int e = first_extra;
    const double g = std::isinf(k) ? 1.0 : k;
    if (!std::isinf(k)) calc->SetB(e, Output(), 1.0);
    if (!m_voltage_input) {
        calc->AddB(e, e + 1, -g);
        return;
    }
    // Added, not set, because pins can share a node. A follower with K = 10 has pin 2 on its
    // output, whose coefficient must become 1 + 10 = 11. For the same reason the output's own term
    // is set before these.
    calc->AddB(e, nodes[0], -g);
    if (m_weight != 0) calc->AddB(e, nodes[2], -g * m_weight);
}

bool CElemO::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Initialise(calc);
    case CALC_GET_STATE:
        // A function's output stays as CalculateY computed it, since that is the value which
        // CALC_SOURCES passes on.
        if (model != MODEL_FUNCTION) m_out = calc->x[Output()];
        return true;
    case CALC_CHECK_IC:
        // If the matrix is singular at the row that holds the initial output, the condition is
        // given up. The NaN sends the next StampLinear to the branch that solves the output from
        // the input.
        if (model == MODEL_LINEAR && !std::isnan(m_out) && calc->singular[first_extra] != 0) {
            m_out = std::numeric_limits<double>::quiet_NaN();
            return elem::ReportIC(calc, *this, " : IC removed");
        }
        return true;
    case CALC_STAMP:
        if (IsGainBlock()) return elem::IsSecondPass(calc) || StampGainBlock(calc);
        // Out of two passes one is used: form 0 returns on the second, forms 1 and 2 on the first.
        // The latter replace whole node rows, and a row replaced too early could still be added to
        // by other elements.
        if (elem::IsSecondPass(calc) != (m_form != 0)) return true;
        if (!StampOutput(calc) || !StampInput(calc)) return false;
        StampModel(calc);
        return true;
    case CALC_OUTPUTS:
        // Evaluates the function whose value CALC_SOURCES then writes to the right side, so this
        // operation has to come first.
        return model != MODEL_FUNCTION || CalculateY(calc, t);
    case CALC_SOURCES:
        if (model == MODEL_FUNCTION) calc->SetY(first_extra, m_out);
        return true;
    case CALC_AC_LINEARISE:
        // StampModel reads the slope found here, so this has to run before the AC stamp.
        return model != MODEL_FUNCTION || Linearise(calc, t);
    case CALC_STAMP_FLOATING:
        // Pins with the same number are joined inside the element. The ends of a current input's
        // short share one: pins 0 and 2 in O_CV and O_CC, the control pins 2 and 3 in O_CCG.
        switch (type_id) {
        case kTypeO:
            elem::SetGroups(*this, {1, 0});
            break;
        case kTypeVCG:
        case kTypeRef:
            elem::SetGroups(*this, {1, 0, 2, 3});
            break;
        case kTypeCCG:
            elem::SetGroups(*this, {1, 0, 2, 2});
            break;
        case kTypeCV:
        case kTypeCC:
            elem::SetGroups(*this, {1, 0, 1});
            break;
        case kTypeFD:
            elem::SetGroups(*this, {1, 0, 2, 0, 3});
            break;
        default:
            elem::SetGroups(*this, {1, 0, 2});
            break;
        }
        return true;
    default:
        return true;
    }
}

bool CElemO::Initialise(CCalc* /*calc*/) {
    switch (model) {
    case MODEL_FUNCTION:
        // If run_model already names this model, the last output is kept and the initial condition
        // is not applied again.
        if (run_model != MODEL_FUNCTION) m_out = m_func_ic.value;
        break;
    case MODEL_LINEAR:
        if (run_model != 0) break;
        state = 0;
        m_out = m_ic.value;
        break;
    case MODEL_OPAMP:
        if (run_model != 0) break;
        state = 0;
        m_out = m_opamp_ic.value;
        // An initial output at or beyond a limit starts in that limit: IC = 20 with Vhi = 15 gives
        // an output of 15 and state 1. Without this the first stamp would treat the output as
        // linear.
        if (CompareValues(m_out, m_lo.value) <= 0) {
            m_out = m_lo.value;
            state = -1;
        } else if (CompareValues(m_out, m_hi.value) >= 0) {
            m_out = m_hi.value;
            state = 1;
        }
        break;
    case MODEL_COMPARATOR:
        if (run_model == MODEL_COMPARATOR) break;
        // The pending and the applied state start equal, which means that no change is waiting.
        m_pending = state = m_comp_ic;
        m_due = 0.0;
        break;
    default:
        break;
    }
    return true;
}

// Output forms 0 stamp in the first pass, the row-replacing forms 1 and 2 in the second.
bool CElemO::StampOutput(CCalc* calc) {
    const int e = first_extra;
    const int p1 = nodes[1];
    switch (m_form) {
    case 0:
        // A current output only adds a term to the node's balance and does not fix its voltage, so
        // the check is left out for it.
        if (m_voltage_output && !calc->CheckOut(p1, this, -1)) return false;
        calc->SetB(p1, e, 1.0);
        return true;
    case 1: {
        const int p3 = nodes[3];
        if (!calc->CheckOut(p1, this, -1)) return false;
        // The node's balance gives way to v(p1) = v(p3) + e. A reference of 2.5 V and 1 V in the
        // unknown put pin 1 at 3.5 V.
        calc->ClearB(p1);
        calc->AddB(p1, p3, -1.0);
        calc->AddB(p1, e, -1.0);
        return true;
    }
    default: {
        const int p3 = nodes[3];
        const int p4 = nodes[4];
        if (!calc->CheckOut(p1, this, -1) || !calc->CheckOut(p3, this, -1)) return false;
        // The outputs take half of e each, with opposite signs, about pin 4. With pin 4 at 5 V and
        // e = 2 V pin 1 goes to 4 V and pin 3 to 6 V, so it is pin 3 that rises with pin 0.
        calc->ClearB(p1);
        calc->AddB(p1, p4, -1.0);
        calc->AddB(p1, e, 0.5);
        calc->ClearB(p3);
        calc->AddB(p3, p4, -1.0);
        calc->AddB(p3, e, -0.5);
        return true;
    }
    }
}

// A current input is a short from pin 0 to pin 2 whose current is the second unknown.
bool CElemO::StampInput(CCalc* calc) {
    if (m_voltage_input) return true;
    const int p0 = nodes[0];
    const int p2 = nodes[2];
    // This index exists only because the models of O_CV and O_CC reserve two unknowns.
    const int s = first_extra + 1;
    const bool ok = model == MODEL_LINEAR || model == MODEL_OPAMP ? calc->SetV(p0, p2, s, 0.0)
                                                                  : calc->SetShort(p2, p0, s, 0.0);
    if (!ok) return elem::StampFailed(calc, this);
    calc->SetYzShort(p0, p2);
    return true;
}

// Writes the law of the Linear and OpAmp models. The order of the tests matters: a limit overrides
// everything else, a zero gain or bandwidth gives a zero output, an infinite f1 gives the plain
// gain, and only after these do the pole and the held start value count.
void CElemO::StampLinear(CCalc* calc) {
    const int e = first_extra;
    const int y = Output();
    if (state != 0) {
        // Held at a limit: the input is ignored.
        calc->SetB(e, y, 1.0);
        calc->SetU(e, state == 1 ? m_hi.value : m_lo.value);
        return;
    }
    const double k = m_gain.value;
    const double f1 = m_f1.value;
    // The negated comparison also catches a NaN in f1, which ends here with the output at zero.
    if (k == 0.0 || !(f1 > 0)) {
        calc->SetB(e, y, 1.0);
    } else if (std::isinf(f1)) {
        SetK(calc, k);
    } else if (elem::IsDynamic(calc)) {
        // y + tau dy/dt = K x: a pole at f1 / |K|; with K infinite tau dy/dt = x.
        double tau = (std::isinf(k) ? 1.0 : std::fabs(k)) * 0.5 / f1 / kPi;
        // For K = 1000 and f1 = 1 MHz tau is 1000 / (2 pi 1e6) = 159 us, a pole at 1 kHz. The
        // magnitude of K keeps tau positive for an inverting gain. In AC the time derivative turns
        // into a factor omega.
        if (elem::IsAC(calc)) tau *= calc->omega;
        SetK(calc, k);
        // Completes the row that SetK wrote. With K infinite that row has no output term, so the
        // two together integrate the input.
        calc->SetC(e, y, tau);
    } else if (!std::isnan(m_out)) {
        // Outside a dynamic calculation a known output is held, so that a run starts from it and
        // not from the settled value K x.
        calc->SetB(e, y, 1.0);
        calc->SetU(e, m_out);
    } else {
        // Without a start value the derivative counts as zero and the plain gain remains.
        SetK(calc, k);
    }
}

void CElemO::StampModel(CCalc* calc) {
    const int e = first_extra;
    const int y = Output();
    switch (model) {
    case MODEL_LINEAR:
    case MODEL_OPAMP:
        StampLinear(calc);
        break;
    case MODEL_COMPARATOR:
        // The input does not enter this row. It acts through state, which is changed by CheckZone
        // or, with a delay, by CalcNewStep.
        calc->SetB(e, y, 1.0);
        calc->SetU(e, state == 1 ? m_hi.value : m_lo.value);
        break;
    case MODEL_FUNCTION:
        // Outside AC the right side is the value from CALC_SOURCES, so the row itself does not
        // react to the input. In AC the slope takes the place of that value.
        calc->SetB(e, y, 1.0);
        if (elem::IsAC(calc))
            SetK(calc, m_slope);
        else
            calc->SetYsignal(e);
        break;
    case MODEL_PWL: {
        double k = 0.0;
        double u = 0.0;
        // The active segment is a straight line y = k x + u: with k = 2 and u = -1 an input of 3
        // gives 5. CheckZone selects another segment when the input leaves this one.
        pwl.GetKU(&k, &u);
        SetK(calc, k);
        calc->SetU(e, u);
        break;
    }
    default:
        break;
    }
}

// v(p1) = K v(p0), K the table's slope in the segment that the control selects.
bool CElemO::StampGainBlock(CCalc* calc) {
    const int e = first_extra;
    double k = 0.0;
    // The offset is not asked for, because the table gives a gain and not an output: a slope of 4
    // in the selected segment turns 0.5 V on pin 0 into 2 V, and a zero input gives zero whatever
    // the control is.
    pwl.GetKU(&k, nullptr);
    SetK(calc, k);
    if (!calc->CheckOut(nodes[1], this, -1)) return false;
    // Brings the output's current into the balance of its node; without it the gain row would be
    // one equation too many.
    calc->SetB(nodes[1], e, 1.0);
    if (type_id == kTypeCCG) {
        // The short carries the control current, which CheckZone reads from the second unknown.
        if (!calc->SetShort(nodes[2], nodes[3], e + 1, 0.0)) return elem::StampFailed(calc, this);
        calc->SetYzShort(nodes[2], nodes[3]);
    }
    return true;
}

bool CElemO::CalculateY(CCalc* calc, double t) {
    // The expression sees the time and the input of the present solution, so the variables are
    // refreshed before the evaluation.
    elem::SetInputVars(m_vars, t, GetInput(calc));
    double v = 0.0;
    if (!formula(m_func, v, calc->doc, &m_vars, owner, true))
        return calc->SetCmpError(this, m_global_errstr.c_str());
    // Reached only after a successful evaluation; a failing one leaves the last output as it was.
    m_out = v;
    return true;
}

// Finds the slope of the function at the present input: for x*x at an input of 3 it is 6, and the
// AC stamp then sees an amplifier with a gain of 6.
bool CElemO::Linearise(CCalc* calc, double t) {
    m_slope = 0.0;
    elem::SetInputVars(m_vars, t, GetInput(calc));
    return calc->LinearizeFunction(m_func, owner, &m_vars, &m_slope, 1);
}

AnsiString CElemO::GetState() const {
    AnsiString text;
    // SaveIC looks these keys up again, "v" for an output and "s" for the comparator's state, so
    // the names must stay the same in both.
    add_csv_hex(text, "v", m_out);
    add_csv_int(text, "s", state);
    return text;
}

AnsiString CElemO::SaveIC(bool store) {
    CFormula* ic = model == MODEL_FUNCTION ? &m_func_ic
                   : model == MODEL_LINEAR ? &m_ic
                   : model == MODEL_OPAMP  ? &m_opamp_ic
                                           : nullptr;
    if (ic) return elem::SaveICFromState(GetState(), store, {{"v", "IC", ic}});
    AnsiString result;
    // A model without an initial condition, such as PWL, ends here with an empty text.
    if (model != MODEL_COMPARATOR) return result;
    // Without store only the name of the condition is returned and m_comp_ic is left alone.
    if (!store) {
        add_csv(result, "IC");
        return result;
    }
    // Takes the applied state, so a change that still waits for its delay is not saved.
    m_comp_ic = get_csv_int(GetState(), "s", 0);
    add_csv_string(result, "IC", m_comp_ic != 0 ? "High" : "Low");
    return result;
}

// The comparator's threshold is 0 with a band of +-hyst/2.
std::int32_t CElemO::NextComparatorState(const CCalc* calc) const {
    // With a hysteresis of 0.1 the state goes high above 0.05 and low below -0.05. In between, and
    // exactly on a threshold, the old state stays, so even a zero hysteresis does not toggle at a
    // steady input of zero.
    const double x = GetInput(calc);
    const double half = m_hyst.value / 2;
    if (state == 1) return x + half < 0 ? 0 : 1;
    return x - half > 0 ? 1 : 0;
}

// The limit that the present solution asks an OpAmp for: entered when the output passes it,
// left when the input comes back inside hi/K and lo/K.
std::int32_t CElemO::NextLimitState(const CCalc* calc) const {
    const double k = m_gain.value;
    if (state == 0) {
        const double y = calc->x[Output()];
        double over = y;
        // The sum leaves y - hi in over, and further down y - lo in under. An output exactly at a
        // limit does not enter it.
        calc->sum_new(over, -m_hi.value);
        if (over > 0) return 1;
        double under = y;
        calc->sum_new(under, -m_lo.value);
        return under < 0 ? -1 : 0;
    }
    const double x = GetInput(calc);
    // Callers rule out K = 0 through IsIdealOpAmp or HasFinitePole, so the division is defined.
    // With K = 100 and Vhi = 15 the upper limit is left once the input falls below 0.15; with K
    // infinite the boundary is an input of zero.
    const double hi = std::isinf(k) ? 0.0 : m_hi.value / k;
    const double lo = std::isinf(k) ? 0.0 : m_lo.value / k;
    // A limit is left for state 0 and not straight for the opposite limit; a later solution
    // decides whether that one is entered.
    if (k > 0) {
        if (state == 1) return x < hi ? 0 : 1;
        return x > lo ? 0 : -1;
    }
    // A negative gain turns the comparisons round: K = -100 with Vhi = 15 puts the boundary at
    // -0.15, and the upper limit is left when the input rises above it.
    if (state == 1) return x > hi ? 0 : 1;
    return x < lo ? 0 : -1;
}

// Tells through changed whether the solution has left the region that the stamp assumed. With
// commit false the element's states stay as they are, so the same change is found again when it is
// committed.
bool CElemO::CheckZone(CCalc* calc, bool commit, bool& changed) {
    const double* x = calc->x.data();
    if (IsGainBlock()) {
        // Pin 3 is the positive end of the control voltage; O_CCG takes the current of its short
        // instead.
        const double control = type_id == kTypeVCG ? x[nodes[3]] - x[nodes[2]] : x[first_extra + 1];
        changed = pwl.CheckPWL(control, commit);
        return true;
    }
    if (model == MODEL_PWL) {
        changed = pwl.CheckPWL(GetInput(calc), commit);
        return true;
    }
    if (model == MODEL_COMPARATOR) {
        const std::int32_t next = NextComparatorState(calc);
        // Compared with the pending state, not the applied one. Otherwise a change waiting for its
        // delay would look new at every check, and its due time would keep moving away.
        if (next == m_pending) return true;
        changed = true;
        if (!commit) return true;
        // If the input falls back before the due time, next returns to the applied state and
        // replaces the pending one. A pulse shorter than the delay therefore never reaches the
        // output.
        m_pending = next;
        if (m_delay.value > 0)
            m_due = calc->t + m_delay.value;
        else
            state = next;
        return true;
    }
    if (HasFinitePole()) {
        const std::int32_t next = NextLimitState(calc);
        if (next == state) return true;
        changed = true;
        if (commit) state = next;
    }
    return true;
}

// A pending comparator state applies when the time reaches its due time.
void CElemO::CalcNewStep(CCalc* /*calc*/, double t, double& next, double& max_step,
                         double& /*cap*/) {
    // Without a delay CheckZone has already applied the new state, so there is nothing to wait
    // for.
    if (model != MODEL_COMPARATOR || !(m_delay.value > 0)) return;
    if (CompareValues(t, m_due) >= 0) {
        state = m_pending;
    } else if (state != m_pending) {
        // Asks for a time point at the due time: with a delay of 1 us, a change found at 5 us is
        // applied at 6 us. Until then the stamp keeps the old level.
        next = m_due;
        max_step = m_delay.value;
    }
}

bool CElemO::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = 0;
    // Forms 1 and 2 trace the unknown itself, the output without its reference: outputs at 4 V and
    // 6 V about 5 V show as 2 V.
    second_node = m_form == 0 ? nodes[1] : first_extra;
    extra = first_extra;
    r = 0.0;
    return true;
}

// Offers a range of states for the ideal OpAmp alone: lower limit, linear and upper limit. The
// other models move their states or segments in CheckZone.
bool CElemO::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    if (!IsIdealOpAmp()) return false;
    min = -1;
    max = 1;
    return true;
}

bool CElemO::StateFollowsSolution() const {
    return false;
}

// An ideal OpAmp whose output the circuit leaves undetermined goes to a limit.
bool CElemO::CheckState(CCalc* calc, bool commit) {
    if (!IsIdealOpAmp()) return false;
    const std::int32_t next = NextLimitState(calc);
    if (next != state) {
        // True is returned for a trial call as well, to say that the present state does not fit
        // the solution.
        if (commit) state = next;
        return true;
    }
    // Reached when the state agrees with the solution. An undetermined output is acted on only
    // under commit, so a trial call reports nothing for it.
    if (!commit || calc->singular[Output()] == 0) return false;
    // The linear state and the lower limit both lead to the upper limit, and that one leads to the
    // lower, so repeated calls try both.
    state = state == 1 ? -1 : 1;
    return true;
}
