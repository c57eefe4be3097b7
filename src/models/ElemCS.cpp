/*
 * Models switches driven by a logic level, a voltage or a current, each as a single contact or as
 * a changeover whose second contact works in opposition. Control reduces the input to one signed
 * distance from the threshold, CheckZone turns that into changes of state, and Stamp turns the
 * state into contacts or resistances. The Steps model adds an index m_j that StepsZone starts
 * moving and CalcNewStep advances in time. Init must run first, because it sets m_n, the starting
 * state and the timers. The logic family can also take its state from the waveform object
 * m_waveform.
 */
#include "models/ElemCS.h"

#include "document/Doc.h"
#include "models/ElemS.h"
#include "values/Compare.h"
#include "values/XMLNode.h"

#include <cmath>
#include <limits>

namespace {

// These must be compile-time constants, as Family and CalcFunc use them as case labels. Each
// string repeats the .code of a row in m_elemtype.
enum : std::int32_t {
    kTypeVCS = palette::TypeId("S_VCS"),
    kTypeCCS = palette::TypeId("S_CCS"),
    kTypeVCS3 = palette::TypeId("S_VCS3"),
    kTypeCCS3 = palette::TypeId("S_CCS3"),
    kTypeLCS = palette::TypeId("S_LCS"),
    kTypeLCS3 = palette::TypeId("S_LCS3"),
};

// The single contacts use this full set for the models that switch, except that Clock in S_LCS
// leaves out current and power. The changeover elements, which have two contacts with a current
// each, offer only kS.
constexpr std::int32_t kVIPS =
    TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER | TRACE_FLAG_STATE;
constexpr std::int32_t kVS = TRACE_FLAG_VOLTAGE | TRACE_FLAG_STATE;
constexpr std::int32_t kS = TRACE_FLAG_STATE;
constexpr std::int32_t kV = TRACE_FLAG_VOLTAGE;

// M and L take two numbers, E three, and a 0 where a command is expected ends the list. A 0 among
// the coordinates is plain data, so one missing number would shift the meaning of everything after
// it.
constexpr SPicture M = 'm', L = 'l', E = 'e';

constexpr CParam::Kind kNum = CParam::kFormula;
constexpr CParam::Kind kOnOff = CParam::kOnOff;

// The blade (open or closed), the control leads (logic, voltage, current, each in two
// orientations) and, on a changeover switch, the dot beside the contact that state 1 reaches.
const SPicture pict_lc[] = {M,  24, 0,  L, 42, -12, L,  40, -16, L, 22, -4, M,  32,
                            32, L,  32, 8, M,  28,  16, L,  32,  8, L,  36, 16, 0};
// Only the blade differs from the picture before: its free end drops from 42, -12 to 44, -4. The
// control lead must stay identical in the pair, or it would jump when the contact is redrawn.
const SPicture pict_lc_on[] = {M,  24, 0,  L, 44, -4, L,  43, -9, L, 21, -4, M,  32,
                               32, L,  32, 8, M,  28, 16, L,  32, 8, L,  36, 16, 0};
// The cross at 20, 26 marks the positive control input, pin 3, which pin_1 puts on the left. In
// pict_vc2 the cross moves to 44, 26, because pin_2 puts that pin on the right.
const SPicture pict_vc1[] = {M, 24, 0,  L, 42, -12, L, 40, -16, L, 22, -4, M, 0,  32,
                             L, 12, 32, M, 52, 32,  L, 64, 32,  M, 20, 22, L, 20, 30,
                             M, 44, 22, L, 44, 30,  M, 16, 26,  L, 24, 26, 0};
const SPicture pict_vc1_on[] = {M, 24, 0,  L, 44, -4, L, 43, -9, L, 21, -4, M, 0,  32,
                                L, 12, 32, M, 52, 32, L, 64, 32, M, 20, 22, L, 20, 30,
                                M, 44, 22, L, 44, 30, M, 16, 26, L, 24, 26, 0};
const SPicture pict_vc2[] = {M, 24, 0,  L, 42, -12, L, 40, -16, L, 22, -4, M, 0,  32,
                             L, 12, 32, M, 52, 32,  L, 64, 32,  M, 20, 22, L, 20, 30,
                             M, 44, 22, L, 44, 30,  M, 40, 26,  L, 48, 26, 0};
const SPicture pict_vc2_on[] = {M, 24, 0,  L, 44, -4, L, 43, -9, L, 21, -4, M, 0,  32,
                                L, 12, 32, M, 52, 32, L, 64, 32, M, 20, 22, L, 20, 30,
                                M, 44, 22, L, 44, 30, M, 40, 26, L, 48, 26, 0};
// The arrow head has its tip at 50, 32 and points from pin 3 to pin 2 as pin_1 places them. In
// pict_cc2 the tip is at 14, 32, again towards pin 2, since pin_2 swaps the two.
const SPicture pict_cc1[] = {M,  24, 0,  L,  42, -12, L,  40, -16, L,  22, -4, M,  0,
                             32, L,  64, 32, M,  38,  26, L,  50,  32, L,  38, 38, 0};
const SPicture pict_cc1_on[] = {M,  24, 0,  L,  44, -4, L,  43, -9, L,  21, -4, M,  0,
                                32, L,  64, 32, M,  38, 26, L,  50, 32, L,  38, 38, 0};
const SPicture pict_cc2[] = {M,  24, 0,  L,  42, -12, L,  40, -16, L,  22, -4, M,  0,
                             32, L,  64, 32, M,  26,  26, L,  14,  32, L,  26, 38, 0};
const SPicture pict_cc2_on[] = {M,  24, 0,  L,  44, -4, L,  43, -9, L,  21, -4, M,  0,
                                32, L,  64, 32, M,  26, 26, L,  14, 32, L,  26, 38, 0};
// In the s1 pictures pin 0 is the contact at 64, 0 and has the dot at 57, -7. State 0 therefore
// shows the raised blade, which reaches for the other contact at 64, -32.
const SPicture pict_lc3_s1[] = {M,  24, 0, L,  42, -12, L,  40, -16, L,  22, -4, M,  32, 32, L,
                                32, 8,  M, 28, 16, L,   32, 8,  L,   36, 16, E,  57, -7, 2,  0};
const SPicture pict_lc3_s1_on[] = {M,  24, 0, L,  44, -4, L,  43, -9, L,  21, -4, M,  32, 32, L,
                                   32, 8,  M, 28, 16, L,  32, 8,  L,  36, 16, E,  57, -7, 2,  0};
// In the s2 pictures pin 0 sits at 64, -32 and the dot moves to 57, -25. The blade positions are
// exchanged against s1: flat at state 0, raised at state 1.
const SPicture pict_lc3_s2[] = {M,  24, 0, L,  44, -4, L,  43, -9, L,  21, -4, M,  32,  32, L,
                                32, 8,  M, 28, 16, L,  32, 8,  L,  36, 16, E,  57, -25, 2,  0};
const SPicture pict_lc3_s2_on[] = {M,  24, 0, L,  42, -12, L,  40, -16, L,  22, -4, M,  32,  32, L,
                                   32, 8,  M, 28, 16, L,   32, 8,  L,   36, 16, E,  57, -25, 2,  0};
// The voltage variants combine two places of the control pins with two places of the contacts,
// each in two blade positions, which makes eight pictures.
const SPicture pict_vc3_c1_s1[] = {M,  24, 0,  L,  42, -12, L,  40, -16, L,  22, -4, M,  0,  32, L,
                                   12, 32, M,  52, 32, L,   64, 32, M,   20, 22, L,  20, 30, M,  44,
                                   22, L,  44, 30, M,  16,  26, L,  24,  26, E,  57, -7, 2,  0};
const SPicture pict_vc3_c1_s1_on[] = {
    M, 24, 0,  L, 44, -4, L, 43, -9, L, 21, -4, M, 0,  32, L, 12, 32, M, 52, 32, L, 64, 32,
    M, 20, 22, L, 20, 30, M, 44, 22, L, 44, 30, M, 16, 26, L, 24, 26, E, 57, -7, 2, 0};
const SPicture pict_vc3_c2_s1[] = {M,  24, 0,  L,  42, -12, L,  40, -16, L,  22, -4, M,  0,  32, L,
                                   12, 32, M,  52, 32, L,   64, 32, M,   20, 22, L,  20, 30, M,  44,
                                   22, L,  44, 30, M,  40,  26, L,  48,  26, E,  57, -7, 2,  0};
const SPicture pict_vc3_c2_s1_on[] = {
    M, 24, 0,  L, 44, -4, L, 43, -9, L, 21, -4, M, 0,  32, L, 12, 32, M, 52, 32, L, 64, 32,
    M, 20, 22, L, 20, 30, M, 44, 22, L, 44, 30, M, 40, 26, L, 48, 26, E, 57, -7, 2, 0};
const SPicture pict_vc3_c1_s2[] = {M,  24, 0,  L,  44, -4, L,  43, -9, L,  21, -4, M,   0,  32, L,
                                   12, 32, M,  52, 32, L,  64, 32, M,  20, 22, L,  20,  30, M,  44,
                                   22, L,  44, 30, M,  16, 26, L,  24, 26, E,  57, -25, 2,  0};
const SPicture pict_vc3_c1_s2_on[] = {
    M, 24, 0,  L, 42, -12, L, 40, -16, L, 22, -4, M, 0,  32, L, 12, 32, M, 52, 32,  L, 64, 32,
    M, 20, 22, L, 20, 30,  M, 44, 22,  L, 44, 30, M, 16, 26, L, 24, 26, E, 57, -25, 2, 0};
const SPicture pict_vc3_c2_s2[] = {M,  24, 0,  L,  44, -4, L,  43, -9, L,  21, -4, M,   0,  32, L,
                                   12, 32, M,  52, 32, L,  64, 32, M,  20, 22, L,  20,  30, M,  44,
                                   22, L,  44, 30, M,  40, 26, L,  48, 26, E,  57, -25, 2,  0};
const SPicture pict_vc3_c2_s2_on[] = {
    M, 24, 0,  L, 42, -12, L, 40, -16, L, 22, -4, M, 0,  32, L, 12, 32, M, 52, 32,  L, 64, 32,
    M, 20, 22, L, 20, 30,  M, 44, 22,  L, 44, 30, M, 40, 26, L, 48, 26, E, 57, -25, 2, 0};
// The same eight combinations for the current control. The line from 0, 32 to 64, 32 is unbroken
// because the control current flows through it, unlike the two separate leads of the voltage
// pictures.
const SPicture pict_cc3_c1_s1[] = {M,  24, 0, L,  42, -12, L,  40, -16, L,  22, -4, M,  0,  32, L,
                                   64, 32, M, 38, 26, L,   50, 32, L,   38, 38, E,  57, -7, 2,  0};
const SPicture pict_cc3_c1_s1_on[] = {M,  24, 0, L,  44, -4, L,  43, -9, L,  21, -4, M,  0,  32, L,
                                      64, 32, M, 38, 26, L,  50, 32, L,  38, 38, E,  57, -7, 2,  0};
const SPicture pict_cc3_c2_s1[] = {M,  24, 0, L,  42, -12, L,  40, -16, L,  22, -4, M,  0,  32, L,
                                   64, 32, M, 26, 26, L,   14, 32, L,   26, 38, E,  57, -7, 2,  0};
const SPicture pict_cc3_c2_s1_on[] = {M,  24, 0, L,  44, -4, L,  43, -9, L,  21, -4, M,  0,  32, L,
                                      64, 32, M, 26, 26, L,  14, 32, L,  26, 38, E,  57, -7, 2,  0};
const SPicture pict_cc3_c1_s2[] = {M,  24, 0, L,  44, -4, L,  43, -9, L,  21, -4, M,  0,   32, L,
                                   64, 32, M, 38, 26, L,  50, 32, L,  38, 38, E,  57, -25, 2,  0};
const SPicture pict_cc3_c1_s2_on[] = {M,  24, 0, L,  42, -12, L,  40,  -16, L,  22,
                                      -4, M,  0, 32, L,  64,  32, M,   38,  26, L,
                                      50, 32, L, 38, 38, E,   57, -25, 2,   0};
const SPicture pict_cc3_c2_s2[] = {M,  24, 0, L,  44, -4, L,  43, -9, L,  21, -4, M,  0,   32, L,
                                   64, 32, M, 26, 26, L,  14, 32, L,  26, 38, E,  57, -25, 2,  0};
const SPicture pict_cc3_c2_s2_on[] = {M,  24, 0, L,  42, -12, L,  40,  -16, L,  22,
                                      -4, M,  0, 32, L,  64,  32, M,   26,  26, L,
                                      14, 32, L, 26, 38, E,   57, -25, 2,   0};

} // namespace

// The order is fixed by code that uses the index: StepResistance computes 0 as linear, 1 as cosine
// and 2 as logarithmic, and CheckParams tests for 2. The null pointer ends the list.
const char* const CElemCS::m_slope_text[] = {"Linear", "Cos", "Log", nullptr};

// Pins 0 and 1 are the contact, with pin 1 the common side of a changeover, and the control starts
// at pin 2. Stamp, Control and SecondPin use these numbers as indices into nodes, so a table may
// move a pin but not renumber it.
const CPin CElemCS::pin_lc[3] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}, {{1, 1}, 3, false}};
const CPin CElemCS::pin_1[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{2, 1}, 2, false}, {{0, 1}, 0, false}};
const CPin CElemCS::pin_2[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 1}, 2, false}};
// The second contact comes last, as pin 3 here because the logic family has one control pin. In
// pin_lc3_s2 the two contacts trade places, and the flag that is true stays with the place {2, 0},
// so it moves from pin 0 to pin 3.
const CPin CElemCS::pin_lc3_s1[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{1, 1}, 3, false}, {{2, -1}, 2, false}};
const CPin CElemCS::pin_lc3_s2[4] = {
    {{2, -1}, 2, false}, {{0, 0}, 0, false}, {{1, 1}, 3, false}, {{2, 0}, 2, true}};
// With two control pins the second contact is pin 4. The four tables use the same five places;
// they differ only in whether pins 2 and 3, and pins 0 and 4, are exchanged.
const CPin CElemCS::pin_vcc3_c1_s1[5] = {{{2, 0}, 2, true},
                                         {{0, 0}, 0, false},
                                         {{2, 1}, 2, false},
                                         {{0, 1}, 0, false},
                                         {{2, -1}, 2, false}};
const CPin CElemCS::pin_vcc3_c2_s1[5] = {{{2, 0}, 2, true},
                                         {{0, 0}, 0, false},
                                         {{0, 1}, 0, false},
                                         {{2, 1}, 2, false},
                                         {{2, -1}, 2, false}};
const CPin CElemCS::pin_vcc3_c1_s2[5] = {{{2, -1}, 2, false},
                                         {{0, 0}, 0, false},
                                         {{2, 1}, 2, false},
                                         {{0, 1}, 0, false},
                                         {{2, 0}, 2, true}};
const CPin CElemCS::pin_vcc3_c2_s2[5] = {{{2, -1}, 2, false},
                                         {{0, 0}, 0, false},
                                         {{0, 1}, 0, false},
                                         {{2, 1}, 2, false},
                                         {{2, 0}, 2, true}};

// A row pairs a pin table with the picture of the open contact and that of the closed one, in the
// order of the values 0 and 1 from GetCmpPicts. The empty row ends the list.
const SElemView CElemCS::view_lc[] = {{pin_lc, pict_lc, pict_lc_on}, {}};
const SElemView CElemCS::view_vc[] = {
    {pin_1, pict_vc1, pict_vc1_on}, {pin_2, pict_vc2, pict_vc2_on}, {}};
const SElemView CElemCS::view_cc[] = {
    {pin_1, pict_cc1, pict_cc1_on}, {pin_2, pict_cc2, pict_cc2_on}, {}};
const SElemView CElemCS::view_lc3[] = {
    {pin_lc3_s1, pict_lc3_s1, pict_lc3_s1_on}, {pin_lc3_s2, pict_lc3_s2, pict_lc3_s2_on}, {}};
// Pin table and pictures in a row must agree in both suffixes, or the dot and the control mark
// would stand beside the wrong pins. The current elements below reuse the pin tables with their
// own pictures.
const SElemView CElemCS::view_vc3[] = {{pin_vcc3_c1_s1, pict_vc3_c1_s1, pict_vc3_c1_s1_on},
                                       {pin_vcc3_c2_s1, pict_vc3_c2_s1, pict_vc3_c2_s1_on},
                                       {pin_vcc3_c1_s2, pict_vc3_c1_s2, pict_vc3_c1_s2_on},
                                       {pin_vcc3_c2_s2, pict_vc3_c2_s2, pict_vc3_c2_s2_on},
                                       {}};
const SElemView CElemCS::view_cc3[] = {{pin_vcc3_c1_s1, pict_cc3_c1_s1, pict_cc3_c1_s1_on},
                                       {pin_vcc3_c2_s1, pict_cc3_c2_s1, pict_cc3_c2_s1_on},
                                       {pin_vcc3_c1_s2, pict_cc3_c1_s2, pict_cc3_c1_s2_on},
                                       {pin_vcc3_c2_s2, pict_cc3_c2_s2, pict_cc3_c2_s2_on},
                                       {}};

// The voltage and current tables differ only in the unit of the control.
#define KX9_CONTROL_TABLES(P, UNIT)                                                                \
    CParam CElemCS::m_param_##P##_switch[] = {                                                     \
        elem::Row<&CElemCS::m_threshold>(kNum, "Threshold", UNIT),                                 \
        elem::Row<&CElemCS::m_hysteresis>(kNum, "Hysteresis", UNIT),                               \
        elem::Row<&CElemCS::m_active>(kOnOff, "Active", nullptr),                                  \
        elem::Row<&CElemCS::m_ic>(kOnOff, "IC", nullptr),                                          \
        {}};                                                                                       \
    CParam CElemCS::m_param_##P##_one[] = {                                                        \
        elem::Row<&CElemCS::m_threshold>(kNum, "Threshold", UNIT),                                 \
        elem::Row<&CElemCS::m_width>(kNum, "Width", "s"),                                          \
        elem::Row<&CElemCS::m_active>(kOnOff, "Active", nullptr),                                  \
        {}};                                                                                       \
    CParam CElemCS::m_param_##P##_steps[] = {                                                      \
        elem::Row<&CElemCS::m_threshold>(kNum, "Threshold", UNIT),                                 \
        elem::Row<&CElemCS::m_hysteresis>(kNum, "Hysteresis", UNIT),                               \
        elem::Row<&CElemCS::m_roff>(kNum, "Roff", "Ohm"),                                          \
        elem::Row<&CElemCS::m_ron>(kNum, "Ron", "Ohm"),                                            \
        elem::Row<&CElemCS::m_slope>(CParam::kChoice, "Slope", nullptr),                           \
        elem::Row<&CElemCS::m_ramp>(kNum, "Ramp", "s"),                                            \
        elem::Row<&CElemCS::m_steps>(kNum, "Steps", ""),                                           \
        elem::Row<&CElemCS::m_ic>(kOnOff, "IC", nullptr),                                          \
        {}};
// Token pasting forms the names, such as m_param_vcs_switch, so a search for a full name does not
// lead to the macro. A row added there appears for both the voltage and the current control.
KX9_CONTROL_TABLES(vcs, "V")
KX9_CONTROL_TABLES(ccs, "A")
#undef KX9_CONTROL_TABLES

CParam CElemCS::m_param_lcs_switch[] = {elem::Row<&CElemCS::m_active>(kOnOff, "Active", nullptr),
                                        elem::Row<&CElemCS::m_ic>(kOnOff, "IC", nullptr),
                                        {}};
// The logic tables have no Threshold row because Control compares the logic input with the
// threshold of the document and not with m_threshold. Width is therefore row 0 here but row 1 in
// the controlled tables, which matches the main_value of One-shot in each.
CParam CElemCS::m_param_lcs_one[] = {elem::Row<&CElemCS::m_width>(kNum, "Width", "s"),
                                     elem::Row<&CElemCS::m_active>(kOnOff, "Active", nullptr),
                                     {}};
// Steps has no Active row in any family, since StepsZone does not read m_active: a control above
// the threshold moves towards Ron.
CParam CElemCS::m_param_lcs_steps[] = {
    elem::Row<&CElemCS::m_roff>(kNum, "Roff", "Ohm"),
    elem::Row<&CElemCS::m_ron>(kNum, "Ron", "Ohm"),
    elem::Row<&CElemCS::m_slope>(CParam::kChoice, "Slope", nullptr),
    elem::Row<&CElemCS::m_ramp>(kNum, "Ramp", "s"),
    elem::Row<&CElemCS::m_steps>(kNum, "Steps", ""),
    elem::Row<&CElemCS::m_ic>(kOnOff, "IC", nullptr),
    {}};
// FLAGS are the trace flags of a switching model, FIXED those of On and Off. The waveform
// models take the tables of the time-controlled switch.
#define KX9_CONTROLLED_MODELS(P, X, FLAGS, FIXED, SUBCIR)                                          \
    {.name = "Switch",                                                                             \
     .id = MODEL_SWITCH,                                                                           \
     .params = m_param_##P##_switch,                                                               \
     .main_value = 0,                                                                              \
     .extra = X,                                                                                   \
     .flags = FLAGS},                                                                              \
        {.name = "Off", .id = MODEL_OFF, .main_value = -1, .extra = X, .flags = FIXED},            \
        {.name = "On", .id = MODEL_ON, .main_value = -1, .extra = X, .flags = FIXED},              \
        {.name = "One-shot",                                                                       \
         .id = MODEL_ONE_SHOT,                                                                     \
         .params = m_param_##P##_one,                                                              \
         .main_value = 1,                                                                          \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "Steps",                                                                          \
         .id = MODEL_STEPS,                                                                        \
         .params = m_param_##P##_steps,                                                            \
         .main_value = 0,                                                                          \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = SUBCIR}, {}
// X is the number of extra unknowns, CLOCK the trace flags of the Clock model alone and
// STEPS_VALUE the main_value of Steps. Only the logic family gets waveform models, with parameter
// tables borrowed from CElemS. The closing empty row is part of the macro, so a model added after
// a use of it would lie behind the end mark.
#define KX9_LOGIC_MODELS(X, FLAGS, CLOCK, FIXED, STEPS_VALUE, SUBCIR)                              \
    {.name = "Switch",                                                                             \
     .id = MODEL_SWITCH,                                                                           \
     .params = m_param_lcs_switch,                                                                 \
     .main_value = -1,                                                                             \
     .extra = X,                                                                                   \
     .flags = FLAGS},                                                                              \
        {.name = "Off", .id = MODEL_OFF, .main_value = -1, .extra = X, .flags = FIXED},            \
        {.name = "On", .id = MODEL_ON, .main_value = -1, .extra = X, .flags = FIXED},              \
        {.name = "One-shot",                                                                       \
         .id = MODEL_ONE_SHOT,                                                                     \
         .params = m_param_lcs_one,                                                                \
         .main_value = 0,                                                                          \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "Step",                                                                           \
         .id = MODEL_STEP,                                                                         \
         .params = CElemS::m_param_step,                                                           \
         .main_value = -1,                                                                         \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "Single",                                                                         \
         .id = MODEL_SINGLE,                                                                       \
         .params = CElemS::m_param_single,                                                         \
         .main_value = -1,                                                                         \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "Pulse",                                                                          \
         .id = MODEL_PULSE,                                                                        \
         .params = CElemS::m_param_pulse,                                                          \
         .main_value = -1,                                                                         \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "Clock",                                                                          \
         .id = MODEL_CLOCK,                                                                        \
         .params = CElemS::m_param_clock,                                                          \
         .main_value = -1,                                                                         \
         .extra = X,                                                                               \
         .flags = CLOCK},                                                                          \
        {.name = "List",                                                                           \
         .id = MODEL_LIST,                                                                         \
         .params = CElemS::m_param_list,                                                           \
         .main_value = -1,                                                                         \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "File",                                                                           \
         .id = MODEL_FILE,                                                                         \
         .params = CElemS::m_param_file,                                                           \
         .main_value = 0,                                                                          \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "Steps",                                                                          \
         .id = MODEL_STEPS,                                                                        \
         .params = m_param_lcs_steps,                                                              \
         .main_value = STEPS_VALUE,                                                                \
         .extra = X,                                                                               \
         .flags = FLAGS},                                                                          \
        {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = SUBCIR}, {}

// One extra unknown is enough, the contact current at first_extra. The same holds for the voltage
// control below, as Control only reads node voltages there.
const SElemModel CElemCS::m_models_lcs[] = {
    KX9_LOGIC_MODELS(1, kVIPS, kVS, kS, -1, kV),
};
const SElemModel CElemCS::m_models_vcs[] = {
    KX9_CONTROLLED_MODELS(vcs, 1, kVIPS, kS, kV),
};
// The second unknown is the control current at first_extra + 1, which StampSenseShort sets up and
// Control reads.
const SElemModel CElemCS::m_models_ccs[] = {
    KX9_CONTROLLED_MODELS(ccs, 2, kVIPS, kS, kV),
};
// Two contacts need an unknown each, at first_extra and first_extra + 1. This count has to agree
// with SecondExtra.
const SElemModel CElemCS::m_models_lcs3[] = {
    KX9_LOGIC_MODELS(2, kS, kS, kS, 0, 0),
};
const SElemModel CElemCS::m_models_vcs3[] = {
    KX9_CONTROLLED_MODELS(vcs, 2, kS, kS, 0),
};
// Three unknowns in a fixed order: first contact, control current, second contact at first_extra +
// 2. A smaller count would put the last one outside the range reserved for this component.
const SElemModel CElemCS::m_models_ccs3[] = {
    KX9_CONTROLLED_MODELS(ccs, 3, kS, kS, 0),
};

#undef KX9_CONTROLLED_MODELS
#undef KX9_LOGIC_MODELS

// The pins field must match the length of the pin tables in views: 3 for S_LCS, 4 with a second
// control pin or a second contact, and 5 with both. The indices in SecondPin and in the group
// lists of CalcFunc depend on the same counts.
const SElemType CElemCS::m_elemtype[6] = {
    {.code = "S_LCS",
     .type_id = kTypeLCS,
     .createcmp = CreateCmp<CElemCS>,
     .pins = 3,
     .body = &body_lc,
     .picture = CElemS::pict_s,
     .views = view_lc,
     .models = m_models_lcs,
     .orientation_rule = 1,
     .display_name = "Logic controlled\nswitch",
     .label_points = {{{.name = {32, -30}, .value = {52, 16}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {12, 16}, .value = {32, -30}},
                       {.name = {48, 20}, .value = {16, 20}}}},
     .help_id = 10530},
    {.code = "S_VCS",
     .type_id = kTypeVCS,
     .createcmp = CreateCmp<CElemCS>,
     .pins = 4,
     .body = &body,
     .picture = CElemS::pict_s,
     .views = view_vc,
     .models = m_models_vcs,
     .orientation_rule = 1,
     .display_name = "Voltage controlled\nswitch",
     .label_points = {{{.name = {32, -30}, .value = {32, 42}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {32, 48}, .value = {32, -30}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10540},
    {.code = "S_CCS",
     .type_id = kTypeCCS,
     .createcmp = CreateCmp<CElemCS>,
     .pins = 4,
     .body = &body,
     .picture = CElemS::pict_s,
     .views = view_cc,
     .models = m_models_ccs,
     .orientation_rule = 1,
     .display_name = "Current controlled\nswitch",
     .label_points = {{{.name = {32, -30}, .value = {32, 42}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {32, 48}, .value = {32, -30}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10550},
    {.code = "S_LCS3",
     .type_id = kTypeLCS3,
     .createcmp = CreateCmp<CElemCS>,
     .pins = 4,
     .body = &body_lc3,
     .picture = CElemS::pict_s3,
     .views = view_lc3,
     .models = m_models_lcs3,
     .display_name = "SPDT logic\ncontrolled switch",
     .label_points = {{{.name = {16, -28}, .value = {52, 16}},
                       {.name = {8, -34}, .value = {24, -34}},
                       {.name = {12, 16}, .value = {16, -24}},
                       {.name = {48, 20}, .value = {16, 20}}}},
     .help_id = 10570},
    {.code = "S_VCS3",
     .type_id = kTypeVCS3,
     .createcmp = CreateCmp<CElemCS>,
     .pins = 5,
     .body = &body_3,
     .picture = CElemS::pict_s3,
     .views = view_vc3,
     .models = m_models_vcs3,
     .display_name = "SPDT voltage\ncontrolled switch",
     .label_points = {{{.name = {16, -28}, .value = {32, 42}},
                       {.name = {8, -34}, .value = {24, -34}},
                       {.name = {32, 48}, .value = {16, -24}},
                       {.name = {40, 54}, .value = {24, 54}}}},
     .help_id = 10580},
    {.code = "S_CCS3",
     .type_id = kTypeCCS3,
     .createcmp = CreateCmp<CElemCS>,
     .pins = 5,
     .body = &body_3,
     .picture = CElemS::pict_s3,
     .views = view_cc3,
     .models = m_models_ccs3,
     .display_name = "SPDT current\ncontrolled switch",
     .label_points = {{{.name = {16, -28}, .value = {32, 42}},
                       {.name = {8, -34}, .value = {24, -34}},
                       {.name = {32, 48}, .value = {16, -24}},
                       {.name = {40, 54}, .value = {24, 54}}}},
     .help_id = 10590},
};

// Must stay below m_elemtype: static objects of one source file are initialised from top to
// bottom.
static const ElemTypeRegistration registration(CElemCS::m_elemtype);

// m_waveform receives this while the component is still being built, so members declared after it
// do not exist yet when its constructor runs.
CElemCS::CElemCS(const SElemType* elem_type) : CCmp(elem_type), m_waveform(this) {
    m_width.SetVal(0.1);
    // The defaults give a workable ramp: 10 steps from 1000 Ohm to 1 Ohm within 0.1 s.
    m_roff.SetVal(1000.0);
    m_ron.SetVal(1.0);
    m_steps.SetVal(10.0);
    // The list of texts is static, so m_slope can point to it for as long as the component lives.
    m_slope.texts = m_slope_text;
    m_ramp.SetVal(0.1);
    // This points into the component itself, so a plain memberwise copy would leave the copy
    // pointing at the waveform of its source.
    m_signal = &m_waveform;
}

// Reduces the type ids to the kind of control, so a changeover shares its control code with the
// matching single contact. The default branch stands for S_LCS and S_LCS3 and would also catch a
// new type that is not listed.
CElemCS::EFamily CElemCS::Family() const {
    switch (type_id) {
    case kTypeVCS:
    case kTypeVCS3:
        return EFamily::kVoltage;
    case kTypeCCS:
    case kTypeCCS3:
        return EFamily::kCurrent;
    default:
        return EFamily::kLogic;
    }
}

bool CElemCS::IsChangeover() const {
    return type_id == kTypeLCS3 || type_id == kTypeVCS3 || type_id == kTypeCCS3;
}

// Gives the node and not the pin number. Callers test IsChangeover first, since a single contact
// has no pin at these places that could serve as a second contact.
int CElemCS::SecondPin() const {
    return type_id == kTypeLCS3 ? nodes[3] : nodes[4];
}

// In S_CCS3 offset 1 is taken by the control current, so the second contact goes to offset 2. The
// other changeovers have it directly after the first.
int CElemCS::SecondExtra() const {
    return first_extra + (type_id == kTypeCCS3 ? 2 : 1);
}

// A positive result means the control is above the threshold: 3.2 V at pin 3, 0 V at pin 2 and a
// threshold of 2.5 V give 0.7. Hysteresis is not included, so a caller that wants it must apply it
// to the result.
double CElemCS::Control(const CCalc* calc) const {
    const double* x = calc->x.data();
    switch (Family()) {
    case EFamily::kVoltage:
        return x[nodes[3]] - x[nodes[2]] - m_threshold.value;
    case EFamily::kCurrent:
        return x[first_extra + 1] - m_threshold.value;
    default:
        // A logic input has a single pin, so its node voltage is taken as it is, and one threshold
        // serves the whole document.
        return x[nodes[2]] - calc->doc->logic_threshold;
    }
}

bool CElemCS::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    // The present value goes in and the result is stored back, so the same line can serve reading
    // as well as writing.
    m_active = node->AttributeInt("a", m_active);
    switch (model) {
    case MODEL_SWITCH:
        node->SerializeFormula("thr", &m_threshold);
        node->SerializeFormula("hyst", &m_hysteresis);
        // Without with_ic the initial state is neither written nor replaced, and m_ic keeps what
        // it had.
        if (with_ic) m_ic = node->AttributeInt("ic", m_ic);
        break;
    case MODEL_ONE_SHOT:
        node->SerializeFormula("thr", &m_threshold);
        node->SerializeFormula("width", &m_width);
        break;
    case MODEL_STEPS:
        node->SerializeFormula("thr", &m_threshold);
        node->SerializeFormula("hyst", &m_hysteresis);
        node->SerializeFormula("roff", &m_roff);
        node->SerializeFormula("ron", &m_ron);
        node->SerializeFormula("steps", &m_steps);
        m_slope.index = node->AttributeInt("slope", m_slope.index);
        // The stored name differs from the label Ramp in the parameter table. It is part of the
        // stored form, so it must not be changed along with the label.
        node->SerializeFormula("steps_width", &m_ramp);
        if (with_ic) m_ic = node->AttributeInt("ic", m_ic);
        break;
    default:
        // On, Off and SubCir end up here too, not just the waveform models.
        m_waveform.SerializeSignal(node);
        break;
    }
    return true;
}

CParam* CElemCS::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemCS::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    // The chains of && are used as statements: the first test that fails ends the chain, so later
    // tests are not tried on a value that has already failed. The threshold is tested for every
    // model, also where Control does not use it.
    check.Formula("Threshold", m_threshold) && check.FiniteEq("Threshold", m_threshold);
    const auto hysteresis = [&] {
        check.Formula("Hysteresis", m_hysteresis) && check.FiniteEq("Hysteresis", m_hysteresis) &&
            check.NotNegative("Hysteresis", m_hysteresis);
    };
    // With the Log slope a resistance must be above 0, else at least 0.
    const auto resistance = [&](const CFormula& r) {
        if (!check.Formula(r) || !check.FiniteEq(r)) return;
        // Log works with log10(roff) and log10(ron / roff), so a resistance of 0 would give an
        // infinite or undefined exponent. The other slopes can reach 0 Ohm without trouble in the
        // formula.
        if (m_slope.index == 2)
            check.Positive(r);
        else
            check.NotNegative(r);
    };
    switch (model) {
    case MODEL_SWITCH:
        hysteresis();
        break;
    case MODEL_ONE_SHOT:
        check.Formula(m_width) && check.NotNegative(m_width) && check.FiniteEq(m_width);
        break;
    case MODEL_STEPS:
        hysteresis();
        resistance(m_roff);
        resistance(m_ron);
        check.Formula("Width", m_ramp) && check.FiniteEq("Width", m_ramp) &&
            check.NotNegative("Width", m_ramp);
        // A count of 0 passes, and Init turns it into m_n = 1, a single change between Roff and
        // Ron. Fractions pass as well, because Init rounds them.
        check.Formula(m_steps) && check.FiniteEq(m_steps) && check.NotNegative(m_steps);
        break;
    default:
        // Both verdicts must hold: that of the waveform on its own parameters and that of the
        // threshold test above.
        if (elem::IsSignalModel(model)) return m_waveform.CheckSignalParams(calc) && check.Ok();
        break;
    }
    return check.Ok();
}

// Type 2 goes to control pins whose node voltage Control merely reads. Pins that Stamp connects
// get 1, which includes the current control pins, as the sensing short joins them.
std::int32_t CElemCS::GetCmpPinType(std::int32_t pin_index) const {
    switch (Family()) {
    case EFamily::kLogic:
        return pin_index == 2 ? 2 : 1;
    case EFamily::kVoltage:
        return pin_index == 2 || pin_index == 3 ? 2 : 1;
    default:
        return 1;
    }
}

bool CElemCS::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Init(calc, t);
    case CALC_CLEAR:
        m_waveform.ClearSignal();
        return true;
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_UPDATE_INPUTS:
        // Records for One-shot on which side of the threshold the control lies; exactly on the
        // threshold counts as below. OneShot passes this value on as its first member.
        if (model == MODEL_ONE_SHOT) state_aux = Control(calc) > 0 ? 1 : 0;
        return true;
    case CALC_STAMP_FLOATING:
        switch (type_id) {
        case kTypeVCS:
            // The list has one number per pin in pin order, and equal numbers form a group. The
            // contact pins share group 1 even while the contact is open, and each voltage control
            // input stands alone, as nothing is stamped between them.
            elem::SetGroups(*this, {1, 1, 2, 3});
            break;
        case kTypeCCS:
            // Both control pins are in group 2 because the sensing short joins them.
            elem::SetGroups(*this, {1, 1, 2, 2});
            break;
        case kTypeVCS3:
            // The trailing 1 is the second contact, pin 4, which meets the first one at the common
            // pin.
            elem::SetGroups(*this, {1, 1, 2, 3, 1});
            break;
        case kTypeCCS3:
            elem::SetGroups(*this, {1, 1, 2, 2, 1});
            break;
        case kTypeLCS3:
            // The control is pin 2 and the second contact pin 3, so the separate group stands
            // third and not last.
            elem::SetGroups(*this, {1, 1, 2, 1});
            break;
        default:
            elem::SetGroups(*this, {1, 1, 2});
            break;
        }
        return true;
    default:
        return true;
    }
}

// A run set up again for the model it ran with carries contact, steps and timing on.
bool CElemCS::Init(CCalc* calc, double t) {
    if (model == MODEL_STEPS) {
        // A count past the integer range (the checks pass any finite value) stays at its top.
        const double n = std::floor(m_steps.value + 1.5);
        const double top = std::numeric_limits<std::int32_t>::max();
        // The comparison has to come before the cast, because casting a double beyond the integer
        // range is undefined. For ordinary counts m_n is the rounded count plus one: 10 gives
        // floor(11.5) = 11. The added move is the one StepsZone makes at the crossing itself,
        // which leaves 10 moves to share the ramp time.
        m_n = n < top ? static_cast<std::int32_t>(n) : static_cast<std::int32_t>(top);
    }
    if (model == run_model) return true;
    if (elem::IsSignalModel(model)) {
        m_waveform.m_running = 0;
        // The signal has to exist before InitSignal can set it to time t, so a failure here ends
        // Init at once.
        if (!m_waveform.CreateSignal(calc)) return false;
        m_waveform.InitSignal(calc, t, false);
        return true;
    }
    switch (model) {
    case MODEL_SWITCH:
        // IC gives the position of the contact itself, 1 for closed, and is not inverted by
        // m_active.
        state = m_ic;
        break;
    case MODEL_ONE_SHOT:
        state = 0;
        state_aux = 0;
        m_next_t = 0;
        break;
    case MODEL_STEPS:
        state = m_ic;
        // The index starts at the end that fits the initial state, so the run begins with the full
        // Ron or Roff and no ramp under way.
        m_j = m_ic != 0 ? m_n : 0;
        m_next_t = 0;
        break;
    case MODEL_ON:
        state = 1;
        break;
    case MODEL_OFF:
        state = 0;
        break;
    default:
        break;
    }
    return true;
}

// Maps the index from Roff at 0 to Ron at m_n. Halfway between 1000 and 1 Ohm the Linear and Cos
// slopes both give 500.5 Ohm, while Log gives the geometric mean, about 31.6 Ohm.
double CElemCS::StepResistance(std::int32_t j) const {
    const double roff = m_roff.value;
    const double ron = m_ron.value;
    const std::int32_t n = m_n;
    // A single move has only the two end values. The early return also keeps a count of 0 out of
    // the division below.
    if (n <= 1) return j != 0 ? ron : roff;
    const double a = static_cast<double>(j) / n;
    switch (m_slope.index) {
    case 0:
        return roff + (ron - roff) * a;
    case 1:
        // The cosine changes slowly near both ends and fastest in the middle: at j = 1 of 11, from
        // 1000 to 1 Ohm, it gives about 980 Ohm where Linear gives 909.
        return roff + (ron - roff) * 0.5 * (1 - std::cos(3.14159265358 * a));
    case 2:
        // Each move multiplies the resistance by the same factor, (ron / roff) to the power 1 / n.
        // From 1000 to 1 Ohm in 11 moves that is about 0.53, so j = 1 gives about 534 Ohm.
        return std::pow(10.0, std::log10(roff) + std::log10(ron / roff) * a);
    default:
        return 0;
    }
}

bool CElemCS::Stamp(CCalc* calc) {
    const int n0 = nodes[0];
    const int n1 = nodes[1];
    const int k = first_extra;
    // The sensing short is stamped whatever the model is, On and Off included. The unknown at k +
    // 1 is reserved for them too, and it needs an equation or the system could not be solved for
    // it.
    if (Family() == EFamily::kCurrent &&
        !elem::StampSenseShort(calc, *this, nodes[2], nodes[3], k + 1))
        return false;
    bool ok = true;
    if (model == MODEL_STEPS) {
        ok = calc->SetSwitchR(n0, n1, k, StepResistance(m_j));
        // The second contact runs along the same scale from the other end: at m_j = 3 of 11 it
        // takes the resistance of index 8. Both contacts meet at the common node n1.
        if (ok && IsChangeover())
            ok = calc->SetSwitchR(SecondPin(), n1, SecondExtra(), StepResistance(m_n - m_j));
    } else {
        if (elem::IsSignalModel(model)) {
            // The state is read afresh from the waveform at each stamp, so the other methods need
            // only keep the waveform itself up to date.
            state = m_waveform.GetSignalState() ? 1 : 0;
            // With Active 0 the contact opens while the signal is on. The inversion is done right
            // after the fresh read, so it cannot be applied twice to the same value.
            if (m_active == 0) state = 1 - state;
        }
        ok = calc->SetSwitch(n0, n1, k, state);
        // The complement keeps exactly one of the two contacts closed, which relies on state being
        // 0 or 1.
        if (ok && IsChangeover()) ok = calc->SetSwitch(SecondPin(), n1, SecondExtra(), 1 - state);
    }
    return ok || elem::StampFailed(calc, this);
}

AnsiString CElemCS::GetState() const {
    AnsiString text;
    // Switch and Steps are the models with an IC parameter to receive this value. The others give
    // an empty text, which SaveIC takes to mean that there is nothing to save.
    if (model == MODEL_SWITCH || model == MODEL_STEPS) add_csv_int(text, "s", state);
    return text;
}

AnsiString CElemCS::SaveIC(bool store) {
    const AnsiString saved = GetState();
    if (saved.empty()) return saved;
    // Without store the caller learns only which parameter would be set, and m_ic is left alone.
    if (!store) return "IC";
    // Only the direction is taken over, not m_j. A new run from this IC therefore starts at the
    // end of a ramp that was still under way, as Init derives the index from m_ic.
    m_ic = get_csv_int(saved, "s", 0);
    AnsiString result;
    add_csv_offon(result, "IC", m_ic);
    return result;
}

// For Switch and Steps a call with commit false is a mere question: changed may be set, but the
// state stays. Neither of them clears changed, so the caller has to do that beforehand.
bool CElemCS::CheckZone(CCalc* calc, bool commit, bool& changed) {
    const double d = Control(calc);
    const double h = m_hysteresis.value * 0.5;
    switch (model) {
    case MODEL_SWITCH:
        // With a threshold of 2.5, a hysteresis of 1 and Active on, h is 0.5: the contact closes
        // above 3.0 and opens below 2.0. Between these limits, and exactly on them, it keeps its
        // state.
        if (state != m_active && d - h > 0) {
            changed = true;
            // m_active is the position taken above the threshold, so with Active 0 the same
            // crossing opens the contact.
            if (commit) state = m_active;
        } else if (state == m_active && d + h < 0) {
            changed = true;
            if (commit) state = 1 - state;
        }
        break;
    case MODEL_ONE_SHOT:
        // One-shot gets the plain distance, without the hysteresis, for which its parameter table
        // has no row.
        OneShot().Zone(calc, d, commit, changed);
        break;
    case MODEL_STEPS:
        StepsZone(calc, d, commit, changed);
        break;
    default:
        // The control input gates the waveform here. Voltage and current elements have no waveform
        // models in their tables.
        if (Family() == EFamily::kLogic && elem::IsSignalModel(model)) {
            elem::GateSignalZone(calc, m_waveform, d, commit, changed);
            if (model == MODEL_CLOCK) elem::AcceptClockEdge(m_waveform, commit, true, changed);
        }
        break;
    }
    return true;
}

// A control crossing moves the step index one step at once, and starts the ramp of the rest.
void CElemCS::StepsZone(CCalc* calc, double d, bool commit, bool& changed) {
    const double h = m_hysteresis.value * 0.5;
    // The ramp time is shared by the moves that follow the first one: 0.1 s with m_n = 11 gives
    // 0.01 s. With m_n = 1 the quotient is infinite or not a number, but then the move at the
    // crossing completes the change and no due time is needed.
    const double interval = m_ramp.value / (m_n - 1);
    // state is the direction of travel and m_j the place reached, so a crossing in mid-ramp turns
    // the movement round from there. At m_j = 5 the index goes to 4 at once and reaches 0 after
    // four more intervals.
    if (state == 1 && d + h < 0) {
        changed = true;
        // A trial call has to leave before the index moves, or the same crossing would count twice
        // once it is committed.
        if (!commit) return;
        state = 0;
        if (m_j > 0) --m_j;
        // No due time is set once index 0 is reached; the old value then stays, and StepsNewStep
        // does not look at it.
        if (m_j >= 1) m_next_t = calc->t + interval;
    } else if (state == 0 && d - h > 0) {
        changed = true;
        if (!commit) return;
        state = 1;
        if (m_j < m_n) ++m_j;
        if (m_j < m_n) m_next_t = calc->t + interval;
    }
}

// Lets a timed model name the next time it needs in next and limit the step in max_step. Switch,
// On and Off have no times of their own and leave the references untouched; cap is passed on to
// waveforms only.
void CElemCS::CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) {
    if (model == MODEL_STEPS)
        StepsNewStep(t, next, max_step);
    else if (model == MODEL_ONE_SHOT)
        OneShot().NewStep(t, next, max_step);
    else if (elem::IsSignalModel(model))
        m_waveform.CalcSignalNewStep(calc, t, next, max_step, cap);
}

// A ramp of 0 has no time between its steps: the index goes to its end at once.
void CElemCS::StepsNewStep(double t, double& next, double& max_step) {
    const double interval = m_ramp.value / (m_n - 1);
    // Written as a negation so that a quotient that is not a number, as from 0 / 0, counts as
    // instant too.
    const bool instant = !(interval > 0);
    bool set = false;
    if (state == 1 && m_j < m_n) {
        // Before the due time the index stays, but the request is made again so that the solver
        // still aims at that time.
        if (CompareValues(t, m_next_t) < 0) {
            set = true;
        } else if (instant) {
            m_j = m_n;
        } else if (++m_j < m_n) {
            // Counting on from the due time and not from t keeps small overshoots from adding up:
            // a crossing at 1 s with intervals of 0.01 s gives 1.01, 1.02 and so on. Unless the
            // ramp is instant, a call makes at most one move.
            m_next_t += interval;
            set = true;
        }
    } else if (state == 0 && m_j >= 1) {
        if (CompareValues(t, m_next_t) < 0) {
            set = true;
        } else if (instant) {
            m_j = 0;
        } else if (--m_j >= 1) {
            m_next_t += interval;
            set = true;
        }
    }
    // Once the index has arrived at its end nothing is requested, and the caller's values stay as
    // they were.
    if (set) {
        next = m_next_t;
        // A quarter of the interval makes the solver take several steps between two resistance
        // values: at most 0.0025 s each for an interval of 0.01 s.
        max_step = interval * 0.25;
    }
}

// The result is built anew for each call, so whatever must last between calls lives in the
// component: state, state_aux and m_next_t. The values are matched by position and must follow the
// member order of SOneShot.
elem::SOneShot CElemCS::OneShot() {
    return {state_aux, state, m_active, m_next_t, m_width.value};
}

// A contact that rests in its closed state is drawn closed.
std::int32_t CElemCS::GetCmpPicts() const {
    // The choice depends on the parameters and not on the running state, so the picture does not
    // follow the contact during a run.
    switch (model) {
    case MODEL_ON:
        return 1;
    case MODEL_SWITCH:
    case MODEL_ONE_SHOT:
    case MODEL_STEP:
    case MODEL_SINGLE:
    case MODEL_PULSE:
    case MODEL_CLOCK:
        // With Active 0 the contact is closed at rest and opens when the control acts. On a
        // changeover element the closed picture shows the blade on pin 0, the contact with the
        // dot.
        return m_active == 0 ? 1 : 0;
    default:
        return 0;
    }
}
