/*
 * Implements the logic elements: gates, a custom gate, a logical function, D, SR and JK flip-flops
 * and a Schmitt trigger. CheckZone works out the next state from the inputs and, on a commit,
 * stores it and hands it to Time, which either drives the output at once or sets a switching time.
 * CalcNewStep steers the time step to that instant and then moves the output, and CalcFunc stamps
 * it. So `state` is what the logic has decided and `level` is what the node shows; they differ
 * only while a delay runs. The `2` fields do the same for -Q.
 */
#include "blocks/ElemY.h"

#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NameValue.h"
#include "values/Param.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>

namespace {

enum : std::int32_t {
    kTypeY1 = palette::TypeId("Y_1"),
    kTypeY2And = palette::TypeId("Y_2_AND"),
    kTypeY2Or = palette::TypeId("Y_2_OR"),
    kTypeY2Xor = palette::TypeId("Y_2_XOR"),
    kTypeY3And = palette::TypeId("Y_3_AND"),
    kTypeY3Or = palette::TypeId("Y_3_OR"),
    kTypeY3Xor = palette::TypeId("Y_3_XOR"),
    kTypeCustom = palette::TypeId("Y_CUSTOM"),
    kTypeFF = palette::TypeId("Y_FF"),
    kTypeRS = palette::TypeId("Y_RS"),
    kTypeJK = palette::TypeId("Y_JK"),
    kTypeST = palette::TypeId("Y_ST"),
    kTypeFunction = palette::TypeId("Y_FUNCTION"),
    // The inverted gates: palette entries that become the plain gate in its other view.
    kTypeY1Not = palette::TypeId("Y_1_NOT"),
    kTypeY2Nand = palette::TypeId("Y_2_NAND"),
    kTypeY2Nor = palette::TypeId("Y_2_NOR"),
    kTypeY2Xnor = palette::TypeId("Y_2_XNOR"),
    kTypeY3Nand = palette::TypeId("Y_3_NAND"),
    kTypeY3Nor = palette::TypeId("Y_3_NOR"),
    kTypeY3Xnor = palette::TypeId("Y_3_XNOR"),
};

// PlusMinusView steps through the gates of one input count by id.
static_assert(kTypeY2Or == kTypeY2And + 1 && kTypeY2Xor == kTypeY2And + 2);
// NextState also relies on this order: it takes the id's offset modulo 3 as and, or, xor.
static_assert(kTypeY3Or == kTypeY3And + 1 && kTypeY3Xor == kTypeY3And + 2);

// The kinds of the custom gate, in the order of its "custom_type" texts.
constexpr const char* kCustomKinds[] = {"and", "or", "xor"};

// Marks that no switching is pending. It is compared exactly, so it must be a value that no
// simulation time takes.
constexpr double kNone = -999;
constexpr std::int32_t kV = TRACE_FLAG_VOLTAGE;
constexpr SPicture M = 'm', L = 'l', R = 'r', C = 'c', T = 't';

} // namespace

const CPin CElemY::pin_1[2] = {{{0, 0}, 0, false}, {{2, 0}, 2, true}};
const CPin CElemY::pin_2[3] = {{{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 0}, 2, true}};
// A gate lists its inputs first and its output last. NextState reads the pins from 0 up to the
// output, so the order matters.
const CPin CElemY::pin_3[4] = {
    {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{0, 2}, 0, false}, {{2, 1}, 2, true}};
// D (or J), clock, Q, -Q, then set and reset, then K (whose wire leaves downwards).
const CPin CElemY::pin_ff0[4] = {
    {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 0}, 2, true}, {{2, 1}, 2, false}};
// Only the positions of Q and -Q are exchanged. Index 2 is still Q and index 3 still -Q, so the
// calculation needs no check of view bit 0.
const CPin CElemY::pin_ff1[4] = {
    {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 1}, 2, true}, {{2, 0}, 2, false}};
const CPin CElemY::pin_rs0[6] = {{{0, 0}, 0, false}, {{0, 1}, 0, false},  {{2, 0}, 2, true},
                                 {{2, 1}, 2, false}, {{1, -1}, 1, false}, {{1, 2}, 3, false}};
const CPin CElemY::pin_rs1[6] = {{{0, 0}, 0, false}, {{0, 1}, 0, false},  {{2, 1}, 2, true},
                                 {{2, 0}, 2, false}, {{1, -1}, 1, false}, {{1, 2}, 3, false}};
const CPin CElemY::pin_jk0[7] = {{{0, 0}, 0, false}, {{0, 1}, 0, false},  {{3, 0}, 2, true},
                                 {{3, 2}, 2, false}, {{2, -1}, 1, false}, {{2, 3}, 3, false},
                                 {{0, 2}, 3, false}};
const CPin CElemY::pin_jk1[7] = {{{0, 0}, 0, false}, {{0, 1}, 0, false},  {{3, 2}, 2, true},
                                 {{3, 0}, 2, false}, {{2, -1}, 1, false}, {{2, 3}, 3, false},
                                 {{0, 2}, 3, false}};

// Default pictures: inputs and body; the views add the gate's sign and its output.
const SPicture CElemY::pict_1[] = {M,  0,  0, L,  12, 0, M,  12,  -22, L,
                                   12, 22, L, 48, 0,  L, 12, -22, 0};
const SPicture CElemY::pict_2[] = {M, 0, 0, L, 16, 0, M, 0, 32, L, 16, 32, R, 16, -8, 48, 40, 0};
const SPicture CElemY::pict_3[] = {M, 0, 0,  L, 16, 0,  M, 0,  32, L,  16, 32,
                                   M, 0, 64, L, 16, 64, R, 16, -8, 48, 72, 0};
const SPicture CElemY::pict_buf1[] = {M, 48, 0, L, 64, 0, 0};
// The circle has its centre at 53 and radius 5, so it touches the body at 48 and the lead starts
// at 58.
const SPicture CElemY::pict_n1[] = {C, 53, 0, 5, M, 58, 0, L, 64, 0, 0};
#define KX9_HYST M, 22, 6, L, 34, 6, L, 34, -6, M, 28, 6, L, 28, -6, L, 40, -6
const SPicture CElemY::pict_buf1_st[] = {KX9_HYST, M, 48, 0, L, 64, 0, 0};
const SPicture CElemY::pict_n1_st[] = {KX9_HYST, C, 53, 0, 5, M, 58, 0, L, 64, 0, 0};
#undef KX9_HYST
#define KX9_AND T, 32, 8, 12, 0, '&', 0
#define KX9_OR T, 32, 8, 12, 0, '1', 0
#define KX9_XOR T, 32, 4, 10, 0, '=', '1', 0
// The argument is the output's height: 0 for two inputs, and 32 for three, where pin_3 has the
// output in row 1.
#define KX9_OUT(y) M, 48, y, L, 64, y
#define KX9_NOUT(y) C, 53, y, 5, M, 58, y, L, 64, y
const SPicture CElemY::pict_and2[] = {KX9_AND, KX9_OUT(0), 0};
const SPicture CElemY::pict_nand2[] = {KX9_AND, KX9_NOUT(0), 0};
const SPicture CElemY::pict_or2[] = {KX9_OR, KX9_OUT(0), 0};
const SPicture CElemY::pict_nor2[] = {KX9_OR, KX9_NOUT(0), 0};
const SPicture CElemY::pict_xor2[] = {KX9_XOR, KX9_OUT(0), 0};
const SPicture CElemY::pict_xnor2[] = {KX9_XOR, KX9_NOUT(0), 0};
const SPicture CElemY::pict_and3[] = {KX9_AND, KX9_OUT(32), 0};
const SPicture CElemY::pict_nand3[] = {KX9_AND, KX9_NOUT(32), 0};
const SPicture CElemY::pict_or3[] = {KX9_OR, KX9_OUT(32), 0};
const SPicture CElemY::pict_nor3[] = {KX9_OR, KX9_NOUT(32), 0};
const SPicture CElemY::pict_xor3[] = {KX9_XOR, KX9_OUT(32), 0};
const SPicture CElemY::pict_xnor3[] = {KX9_XOR, KX9_NOUT(32), 0};
#undef KX9_AND
#undef KX9_OR
#undef KX9_XOR
#undef KX9_OUT
#undef KX9_NOUT

// The default symbols of the custom gate (four inputs) and the logical function (three).
const SPicture CElemY::pict_custom[] = {R,  16, -8, 48, 104, M, 0,  0,  L,  16, 0,  M,  0,  32, L,
                                        16, 32, M,  0,  64,  L, 16, 64, M,  0,  96, L,  16, 96, T,
                                        32, 8,  12, 0,  '&', 0, M,  48, 32, L,  64, 32, 0};
const SPicture CElemY::pict_function[] = {
    M, 16, -16, L, 80, -16, L, 80, 80, L, 16, 80, L, 16, -16, M, 0,  0,  L,  16, 0,   M, 0, 32,
    L, 16, 32,  M, 0,  64,  L, 16, 64, M, 96, 32, L, 80, 32,  T, 48, 24, 12, 0,  'f', 0, 0};

// Flip-flops: box, input stubs and letters; the views add the clock mark, the set and reset
// leads and the outputs with the inversion circle at -Q.
#define KX9_CLOCK_P(y) M, 16, y - 6, L, 24, y, L, 16, y + 6
// The falling-edge mark points left, away from the body; the rising-edge mark points right, into
// it.
#define KX9_CLOCK_M(y) M, 24, y - 6, L, 16, y, L, 24, y + 6
// Q is the plain lead and -Q the one with the circle. OUT0 has Q at y0 and OUT1 has it at y1,
// matching the pin tables that end in 0 and 1.
#define KX9_OUT0(x, y0, y1) M, x, y0, L, x + 16, y0, C, x + 5, y1, 5, M, x + 10, y1, L, x + 16, y1
#define KX9_OUT1(x, y0, y1) C, x + 5, y0, 5, M, x + 10, y0, L, x + 16, y0, M, x, y1, L, x + 16, y1
// The leads reach 24 units beyond the box. With the SR box from -8 to 40 they end at -32 and 64,
// the set and reset pins in rows -1 and 2.
#define KX9_SR_P(x, top, bottom) M, x, top - 24, L, x, top, M, x, bottom + 24, L, x, bottom
// The active-low form puts a circle of radius 5 against the box and shortens the lead to 10 units
// from it.
#define KX9_SR_M(x, top, bottom)                                                                   \
    C, x, top - 5, 5, M, x, top - 24, L, x, top - 10, C, x, bottom + 5, 5, M, x, bottom + 24, L,   \
        x, bottom + 10
const SPicture CElemY::pict_ff[] = {R,  16, -8, 48, 40, M,  0, 0,  L, 16,  0, M, 0,
                                    32, L,  16, 32, T,  24, 4, 10, 0, 'D', 0, 0};
const SPicture CElemY::pict_ffp0[] = {KX9_CLOCK_P(32), KX9_OUT0(48, 0, 32), 0};
const SPicture CElemY::pict_ffp1[] = {KX9_CLOCK_P(32), KX9_OUT1(48, 0, 32), 0};
const SPicture CElemY::pict_ffm0[] = {KX9_CLOCK_M(32), KX9_OUT0(48, 0, 32), 0};
const SPicture CElemY::pict_ffm1[] = {KX9_CLOCK_M(32), KX9_OUT1(48, 0, 32), 0};
const SPicture CElemY::pict_rs[] = {R,  16, -8, 48,  40, M,  0,  0,  L, 16,  0,   M, 0,
                                    32, L,  16, 32,  T,  24, 4,  8,  0, 'D', 0,   T, 36,
                                    2,  8,  0,  'S', 0,  T,  36, 34, 8, 0,   'R', 0, 0};
// Takes macro names as arguments. In the picture names the first letter is the clock edge (p
// rising, m falling), the second the set and reset level (p high, m low), and the digit is view
// bit 0.
#define KX9_RS(clock, sr, out) clock(32), sr(32, -8, 40), out(48, 0, 32), 0
const SPicture CElemY::pict_rspp0[] = {KX9_RS(KX9_CLOCK_P, KX9_SR_P, KX9_OUT0)};
const SPicture CElemY::pict_rspp1[] = {KX9_RS(KX9_CLOCK_P, KX9_SR_P, KX9_OUT1)};
const SPicture CElemY::pict_rsmp0[] = {KX9_RS(KX9_CLOCK_M, KX9_SR_P, KX9_OUT0)};
const SPicture CElemY::pict_rsmp1[] = {KX9_RS(KX9_CLOCK_M, KX9_SR_P, KX9_OUT1)};
const SPicture CElemY::pict_rspm0[] = {KX9_RS(KX9_CLOCK_P, KX9_SR_M, KX9_OUT0)};
const SPicture CElemY::pict_rspm1[] = {KX9_RS(KX9_CLOCK_P, KX9_SR_M, KX9_OUT1)};
const SPicture CElemY::pict_rsmm0[] = {KX9_RS(KX9_CLOCK_M, KX9_SR_M, KX9_OUT0)};
const SPicture CElemY::pict_rsmm1[] = {KX9_RS(KX9_CLOCK_M, KX9_SR_M, KX9_OUT1)};
#undef KX9_RS
const SPicture CElemY::pict_jk[] = {R,  16, -8,  80,  72, M,  0,  0,  L,  16,  0,   M,  0,
                                    32, L,  16,  32,  M,  0,  64, L,  16, 64,  T,   24, 4,
                                    10, 0,  'J', 0,   T,  24, 68, 10, 0,  'K', 0,   T,  64,
                                    4,  10, 0,   'S', 0,  T,  64, 64, 10, 0,   'R', 0,  0};
// The same scheme on a wider, taller box, with set and reset at x = 64 and -Q in the row at 64.
#define KX9_JK(clock, sr, out) clock(32), sr(64, -8, 72), out(80, 0, 64), 0
const SPicture CElemY::pict_jkpp0[] = {KX9_JK(KX9_CLOCK_P, KX9_SR_P, KX9_OUT0)};
const SPicture CElemY::pict_jkpp1[] = {KX9_JK(KX9_CLOCK_P, KX9_SR_P, KX9_OUT1)};
const SPicture CElemY::pict_jkmp0[] = {KX9_JK(KX9_CLOCK_M, KX9_SR_P, KX9_OUT0)};
const SPicture CElemY::pict_jkmp1[] = {KX9_JK(KX9_CLOCK_M, KX9_SR_P, KX9_OUT1)};
const SPicture CElemY::pict_jkpm0[] = {KX9_JK(KX9_CLOCK_P, KX9_SR_M, KX9_OUT0)};
const SPicture CElemY::pict_jkpm1[] = {KX9_JK(KX9_CLOCK_P, KX9_SR_M, KX9_OUT1)};
const SPicture CElemY::pict_jkmm0[] = {KX9_JK(KX9_CLOCK_M, KX9_SR_M, KX9_OUT0)};
const SPicture CElemY::pict_jkmm1[] = {KX9_JK(KX9_CLOCK_M, KX9_SR_M, KX9_OUT1)};
#undef KX9_JK
#undef KX9_CLOCK_P
#undef KX9_CLOCK_M
#undef KX9_OUT0
#undef KX9_OUT1
#undef KX9_SR_P
#undef KX9_SR_M

// View 0 is the plain gate, view 1 the inverted one; the palette's inverted rows list them
// the other way round.
const SElemView CElemY::view_1[] = {{pin_1, pict_buf1, nullptr}, {pin_1, pict_n1, nullptr}, {}};
const SElemView CElemY::view_1_not[] = {{pin_1, pict_n1, nullptr}, {pin_1, pict_buf1, nullptr}, {}};
const SElemView CElemY::view_st[] = {
    {pin_1, pict_buf1_st, nullptr}, {pin_1, pict_n1_st, nullptr}, {}};
const SElemView CElemY::view_2_and[] = {
    {pin_2, pict_and2, nullptr}, {pin_2, pict_nand2, nullptr}, {}};
const SElemView CElemY::view_2_nand[] = {
    {pin_2, pict_nand2, nullptr}, {pin_2, pict_and2, nullptr}, {}};
const SElemView CElemY::view_2_or[] = {{pin_2, pict_or2, nullptr}, {pin_2, pict_nor2, nullptr}, {}};
const SElemView CElemY::view_2_nor[] = {
    {pin_2, pict_nor2, nullptr}, {pin_2, pict_or2, nullptr}, {}};
const SElemView CElemY::view_2_xor[] = {
    {pin_2, pict_xor2, nullptr}, {pin_2, pict_xnor2, nullptr}, {}};
const SElemView CElemY::view_2_xnor[] = {
    {pin_2, pict_xnor2, nullptr}, {pin_2, pict_xor2, nullptr}, {}};
const SElemView CElemY::view_3_and[] = {
    {pin_3, pict_and3, nullptr}, {pin_3, pict_nand3, nullptr}, {}};
const SElemView CElemY::view_3_nand[] = {
    {pin_3, pict_nand3, nullptr}, {pin_3, pict_and3, nullptr}, {}};
const SElemView CElemY::view_3_or[] = {{pin_3, pict_or3, nullptr}, {pin_3, pict_nor3, nullptr}, {}};
const SElemView CElemY::view_3_nor[] = {
    {pin_3, pict_nor3, nullptr}, {pin_3, pict_or3, nullptr}, {}};
const SElemView CElemY::view_3_xor[] = {
    {pin_3, pict_xor3, nullptr}, {pin_3, pict_xnor3, nullptr}, {}};
const SElemView CElemY::view_3_xnor[] = {
    {pin_3, pict_xnor3, nullptr}, {pin_3, pict_xor3, nullptr}, {}};

// View bit 0 swaps Q and -Q, bit 1 takes the falling clock edge, bit 2 (SR and JK) makes set
// and reset active low.
const SElemView CElemY::view_ff[] = {{pin_ff0, pict_ffp0, nullptr},
                                     {pin_ff1, pict_ffp1, nullptr},
                                     {pin_ff0, pict_ffm0, nullptr},
                                     {pin_ff1, pict_ffm1, nullptr},
                                     {}};
// The position in this list is the view number that NextFlipFlop decodes bit by bit. View 3, for
// example, is binary 011: falling edge, Q and -Q swapped, set and reset active high, hence
// pict_rsmp1.
const SElemView CElemY::view_rs[] = {
    {pin_rs0, pict_rspp0, nullptr}, {pin_rs1, pict_rspp1, nullptr}, {pin_rs0, pict_rsmp0, nullptr},
    {pin_rs1, pict_rsmp1, nullptr}, {pin_rs0, pict_rspm0, nullptr}, {pin_rs1, pict_rspm1, nullptr},
    {pin_rs0, pict_rsmm0, nullptr}, {pin_rs1, pict_rsmm1, nullptr}, {}};
const SElemView CElemY::view_jk[] = {
    {pin_jk0, pict_jkpp0, nullptr}, {pin_jk1, pict_jkpp1, nullptr}, {pin_jk0, pict_jkmp0, nullptr},
    {pin_jk1, pict_jkmp1, nullptr}, {pin_jk0, pict_jkpm0, nullptr}, {pin_jk1, pict_jkpm1, nullptr},
    {pin_jk0, pict_jkmm0, nullptr}, {pin_jk1, pict_jkmm1, nullptr}, {}};

// Each model has its own table, and the same member may appear in several of them. A row refers to
// a member, and an empty row ends the table.
CParam CElemY::m_param[] = {elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""), {}};
CParam CElemY::m_param_delay[] = {elem::Row<&CElemY::delay>(CParam::kFormula, "Delay", "s"),
                                  elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                                  {}};
// "Up" is the same member as the plain "Delay", so a delay entered under one model is still there
// as the rising delay under the other.
CParam CElemY::m_param_delay2[] = {elem::Row<&CElemY::delay>(CParam::kFormula, "Up", "s"),
                                   elem::Row<&CElemY::down>(CParam::kFormula, "Down", "s"),
                                   elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                                   {}};
CParam CElemY::m_param_st[] = {elem::Row<&CElemY::hyst>(CParam::kFormula, "Hysteresis", "V"),
                               elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                               {}};
CParam CElemY::m_param_st_delay[] = {elem::Row<&CElemY::hyst>(CParam::kFormula, "Hysteresis", "V"),
                                     elem::Row<&CElemY::delay>(CParam::kFormula, "Delay", "s"),
                                     elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                                     {}};
CParam CElemY::m_param_st_delay2[] = {elem::Row<&CElemY::hyst>(CParam::kFormula, "Hysteresis", "V"),
                                      elem::Row<&CElemY::delay>(CParam::kFormula, "Up", "s"),
                                      elem::Row<&CElemY::down>(CParam::kFormula, "Down", "s"),
                                      elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                                      {}};
// NextFlipFlop compares the index with 1 and 2, and the index is what the file stores, so the
// order of these texts must not change.
const char* const CElemY::m_dom_text[] = {"None", "Set", "Reset", nullptr};
CParam CElemY::m_param_rs[] = {elem::Row<&CElemY::dominance>(CParam::kChoice, "Dominance", ""),
                               elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                               {}};
CParam CElemY::m_param_rs_delay[] = {
    elem::Row<&CElemY::delay>(CParam::kFormula, "Delay", "s"),
    elem::Row<&CElemY::dominance>(CParam::kChoice, "Dominance", ""),
    elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
    {}};
CParam CElemY::m_param_rs_delay2[] = {
    elem::Row<&CElemY::delay>(CParam::kFormula, "Up", "s"),
    elem::Row<&CElemY::down>(CParam::kFormula, "Down", "s"),
    elem::Row<&CElemY::dominance>(CParam::kChoice, "Dominance", ""),
    elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
    {}};
CParam CElemY::m_param_f[] = {elem::Row<&CElemY::func>(CParam::kExpression, "f", ""),
                              elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                              {}};
CParam CElemY::m_param_f_delay[] = {elem::Row<&CElemY::func>(CParam::kExpression, "f", ""),
                                    elem::Row<&CElemY::delay>(CParam::kFormula, "Delay", "s"),
                                    elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                                    {}};
CParam CElemY::m_param_f_delay2[] = {elem::Row<&CElemY::func>(CParam::kExpression, "f", ""),
                                     elem::Row<&CElemY::delay>(CParam::kFormula, "Up", "s"),
                                     elem::Row<&CElemY::down>(CParam::kFormula, "Down", "s"),
                                     elem::Row<&CElemY::ic>(CParam::kHighLow, "IC", ""),
                                     {}};

const SElemModel CElemY::m_models[] = {
    {.name = "Logic", .id = MODEL_LOGIC, .params = m_param, .flags = kV},
    {.name = "Delay", .id = MODEL_DELAY, .params = m_param_delay, .main_value = 0, .flags = kV},
    {.name = "Delay2", .id = MODEL_DELAY2, .params = m_param_delay2, .flags = kV},
    {},
};
const SElemModel CElemY::m_models_function[] = {
    {.name = "Logic", .id = MODEL_LOGIC, .params = m_param_f, .main_value = 0, .flags = kV},
    {.name = "Delay", .id = MODEL_DELAY, .params = m_param_f_delay, .main_value = 0, .flags = kV},
    {.name = "Delay2",
     .id = MODEL_DELAY2,
     .params = m_param_f_delay2,
     .main_value = 0,
     .flags = kV},
    {},
};
const SElemModel CElemY::m_models_rs[] = {
    {.name = "Logic", .id = MODEL_LOGIC, .params = m_param_rs, .flags = kV},
    {.name = "Delay", .id = MODEL_DELAY, .params = m_param_rs_delay, .main_value = 0, .flags = kV},
    {.name = "Delay2", .id = MODEL_DELAY2, .params = m_param_rs_delay2, .flags = kV},
    {},
};
// main_value is the row of the model's table that serves as its main value. Here row 0 is the
// hysteresis, so the delay is row 1, whereas in the other delay tables it is row 0 or gives way to
// the function text.
const SElemModel CElemY::m_models_st[] = {
    {.name = "Logic", .id = MODEL_LOGIC, .params = m_param_st, .flags = kV},
    {.name = "Delay", .id = MODEL_DELAY, .params = m_param_st_delay, .main_value = 1, .flags = kV},
    {.name = "Delay2",
     .id = MODEL_DELAY2,
     .params = m_param_st_delay2,
     .main_value = 1,
     .flags = kV},
    {},
};

// The labels of the gates of one, two and three inputs.
namespace {
constexpr std::array<SLabelPoints, 4> kLabels1 = {{{.name = {32, -32}, .value = {32, 32}},
                                                   {.name = {32, -32}, .value = {50, -32}},
                                                   {.name = {32, 32}, .value = {32, -32}},
                                                   {.name = {42, 32}, .value = {24, 32}}}};
constexpr std::array<SLabelPoints, 4> kLabels2 = {{{.name = {32, -28}, .value = {32, 56}},
                                                   {.name = {32, -28}, .value = {50, -28}},
                                                   {.name = {32, 60}, .value = {32, -24}},
                                                   {.name = {42, 60}, .value = {24, 60}}}};
constexpr std::array<SLabelPoints, 4> kLabels3 = {{{.name = {32, -28}, .value = {32, 88}},
                                                   {.name = {32, -28}, .value = {50, -28}},
                                                   {.name = {32, 92}, .value = {32, -24}},
                                                   {.name = {42, 92}, .value = {24, 92}}}};
} // namespace

// An inverted entry shares pins, body and models with its plain gate and differs in code, name and
// order of views. The custom gate and the function have no pins or views here, as their symbols
// are built for each component. PlusMinusView searches this table by id.
const SElemType CElemY::m_elemtype[20] = {
    {.code = "Y_1",
     .type_id = kTypeY1,
     .createcmp = CreateCmp<CElemY>,
     .pins = 2,
     .body = &body_1,
     .picture = pict_1,
     .views = view_1,
     .models = m_models,
     .display_name = "Gate",
     .label_points = kLabels1,
     .help_id = 10830},
    {.code = "Y_1_NOT",
     .type_id = kTypeY1Not,
     .createcmp = CreateCmp<CElemY>,
     .pins = 2,
     .body = &body_1,
     .picture = pict_1,
     .views = view_1_not,
     .models = m_models,
     .display_name = "NOT-gate",
     .label_points = kLabels1,
     .help_id = 10830},
    {.code = "Y_2_AND",
     .type_id = kTypeY2And,
     .createcmp = CreateCmp<CElemY>,
     .pins = 3,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2_and,
     .models = m_models,
     .display_name = "AND gate",
     .label_points = kLabels2,
     .help_id = 10830},
    {.code = "Y_2_NAND",
     .type_id = kTypeY2Nand,
     .createcmp = CreateCmp<CElemY>,
     .pins = 3,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2_nand,
     .models = m_models,
     .display_name = "NAND gate",
     .label_points = kLabels2,
     .help_id = 10830},
    {.code = "Y_2_OR",
     .type_id = kTypeY2Or,
     .createcmp = CreateCmp<CElemY>,
     .pins = 3,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2_or,
     .models = m_models,
     .display_name = "OR gate",
     .label_points = kLabels2,
     .help_id = 10830},
    {.code = "Y_2_NOR",
     .type_id = kTypeY2Nor,
     .createcmp = CreateCmp<CElemY>,
     .pins = 3,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2_nor,
     .models = m_models,
     .display_name = "NOR gate",
     .label_points = kLabels2,
     .help_id = 10830},
    {.code = "Y_2_XOR",
     .type_id = kTypeY2Xor,
     .createcmp = CreateCmp<CElemY>,
     .pins = 3,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2_xor,
     .models = m_models,
     .display_name = "XOR gate",
     .label_points = kLabels2,
     .help_id = 10830},
    {.code = "Y_2_XNOR",
     .type_id = kTypeY2Xnor,
     .createcmp = CreateCmp<CElemY>,
     .pins = 3,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2_xnor,
     .models = m_models,
     .display_name = "XNOR gate",
     .label_points = kLabels2,
     .help_id = 10830},
    {.code = "Y_3_AND",
     .type_id = kTypeY3And,
     .createcmp = CreateCmp<CElemY>,
     .pins = 4,
     .body = &body_3,
     .picture = pict_3,
     .views = view_3_and,
     .models = m_models,
     .display_name = "AND gate",
     .label_points = kLabels3,
     .help_id = 10830},
    {.code = "Y_3_NAND",
     .type_id = kTypeY3Nand,
     .createcmp = CreateCmp<CElemY>,
     .pins = 4,
     .body = &body_3,
     .picture = pict_3,
     .views = view_3_nand,
     .models = m_models,
     .display_name = "NAND gate",
     .label_points = kLabels3,
     .help_id = 10830},
    {.code = "Y_3_OR",
     .type_id = kTypeY3Or,
     .createcmp = CreateCmp<CElemY>,
     .pins = 4,
     .body = &body_3,
     .picture = pict_3,
     .views = view_3_or,
     .models = m_models,
     .display_name = "OR gate",
     .label_points = kLabels3,
     .help_id = 10830},
    {.code = "Y_3_NOR",
     .type_id = kTypeY3Nor,
     .createcmp = CreateCmp<CElemY>,
     .pins = 4,
     .body = &body_3,
     .picture = pict_3,
     .views = view_3_nor,
     .models = m_models,
     .display_name = "NOR gate",
     .label_points = kLabels3,
     .help_id = 10830},
    {.code = "Y_3_XOR",
     .type_id = kTypeY3Xor,
     .createcmp = CreateCmp<CElemY>,
     .pins = 4,
     .body = &body_3,
     .picture = pict_3,
     .views = view_3_xor,
     .models = m_models,
     .display_name = "XOR gate",
     .label_points = kLabels3,
     .help_id = 10830},
    {.code = "Y_3_XNOR",
     .type_id = kTypeY3Xnor,
     .createcmp = CreateCmp<CElemY>,
     .pins = 4,
     .body = &body_3,
     .picture = pict_3,
     .views = view_3_xnor,
     .models = m_models,
     .display_name = "XNOR gate",
     .label_points = kLabels3,
     .help_id = 10830},
    {.code = "Y_CUSTOM",
     .type_id = kTypeCustom,
     .createcmp = CreateCmp<CElemY>,
     .body = &body_custom,
     .picture = pict_custom,
     .models = m_models,
     .display_name = "Custom gate",
     .label_points = {{{.name = {32, -28}, .value = {64, -26}},
                       {.name = {32, -28}, .value = {50, -28}},
                       {.name = {32, -28}, .value = {0, -28}},
                       {.name = {32, -28}, .value = {0, -28}}}},
     .help_id = 10830},
    {.code = "Y_FUNCTION",
     .type_id = kTypeFunction,
     .createcmp = CreateCmp<CElemY>,
     .body = &body_f,
     .picture = pict_function,
     .models = m_models_function,
     .display_name = "Logical function",
     .label_points = {{{.name = {0, -42}, .value = {0, -28}},
                       {.name = {-8, -30}, .value = {6, -30}},
                       {.name = {0, -28}, .value = {0, -42}},
                       {.name = {6, -30}, .value = {-8, -40}}}},
     .help_id = 10840},
    {.code = "Y_FF",
     .type_id = kTypeFF,
     .createcmp = CreateCmp<CElemY>,
     .pins = 4,
     .body = &body_ff,
     .picture = pict_ff,
     .views = view_ff,
     .models = m_models,
     .orientation_rule = -1,
     .display_name = "D flip-flop",
     .label_points = kLabels2,
     .help_id = 10850},
    {.code = "Y_RS",
     .type_id = kTypeRS,
     .createcmp = CreateCmp<CElemY>,
     .pins = 6,
     .body = &body_rs,
     .picture = pict_rs,
     .views = view_rs,
     .models = m_models_rs,
     .orientation_rule = -1,
     .display_name = "SR trigger",
     .label_points = {{{.name = {60, -32}, .value = {62, -12}},
                       {.name = {0, -20}, .value = {50, -32}},
                       {.name = {4, 64}, .value = {4, -16}},
                       {.name = {64, 60}, .value = {4, 60}}}},
     .help_id = 10860},
    {.code = "Y_JK",
     .type_id = kTypeJK,
     .createcmp = CreateCmp<CElemY>,
     .pins = 7,
     .body = &body_jk,
     .picture = pict_jk,
     .views = view_jk,
     .models = m_models_rs,
     .orientation_rule = -1,
     .display_name = "JK trigger",
     .label_points = {{{.name = {90, -32}, .value = {92, -12}},
                       {.name = {0, -20}, .value = {50, -32}},
                       {.name = {4, 94}, .value = {4, -16}},
                       {.name = {94, 90}, .value = {4, 60}}}},
     .help_id = 10870},
    {.code = "Y_ST",
     .type_id = kTypeST,
     .createcmp = CreateCmp<CElemY>,
     .pins = 2,
     .body = &body_1,
     .picture = pict_1,
     .views = view_st,
     .models = m_models_st,
     .display_name = "Schmitt trigger",
     .label_points = kLabels1,
     .help_id = 10880},
};

static const ElemTypeRegistration registration(CElemY::m_elemtype);

// Zero delays make the delay models switch at once until values are entered, and the Schmitt
// trigger starts with a band 0.1 V wide.
CElemY::CElemY(const SElemType* elem_type) : CCmp(elem_type) {
    delay.SetVal(0.0);
    down.SetVal(0.0);
    hyst.SetVal(0.1);
}

// These three types share the layout in which pin 1 is the clock, pin 2 is Q and pin 3 is -Q; the
// code that follows uses those numbers directly.
bool CElemY::IsFlipFlop() const {
    return type_id == kTypeFF || type_id == kTypeRS || type_id == kTypeJK;
}

// Gives a new custom gate or function its starting shape; other types return untouched. The masks
// are cleared first so that only the pins set below remain.
void CElemY::CreateCustom() {
    if (type_id != kTypeCustom && type_id != kTypeFunction) return;
    CreateCustomCmp();
    CCustomElemType& c = *custom;
    for (auto& mask : c.left)
        mask = 0;
    for (auto& mask : c.right)
        mask = 0;
    c.top = 0;
    c.bottom = 0;
    // Bit 1 places the single output in row 1, as in both default pictures.
    c.right[0] = 0b10;
    if (type_id == kTypeFunction) {
        c.w = 2;
        c.h = 3;
        c.left[0] = 0b111;
        c.in_names = "b1,b2,b3";
        c.out_names = "f";
        // A valid first expression: the block simply repeats its first input until the user enters
        // another.
        func = "b1";
    } else {
        c.w = 1;
        c.h = 4;
        c.left[0] = 0b1111;
        aux_int = 0;
    }
}

// Rebuilds what depends on the symbol. For the function that is the clock flag, the frame and the
// variable list; for the custom gate it is the picture and the two output forms.
void CElemY::UpdateCustom() {
    if (!custom) return;
    CCustomElemType& c = *custom;
    if (type_id == kTypeFunction) {
        // A pin on the bottom side is the clock. A clocked function gets a second view, in which
        // CheckZone inverts the clock.
        clocked = c.bottom != 0 ? 1 : 0;
        UpdateCustomCmp(clocked + 1);
        elem::DrawBlockFrame(c, clocked != 0);
        vars.ClearVarList();
        // The time must be the first variable, because Evaluate writes it to variable 0.
        vars.AddVar("t", NUM_DOUBLE, 0);
        TStringList names;
        SetStringListCommaText(&names, c.in_names);
        // Each input maps to its variable, with -1 for an input that has none. The names b1, b2,
        // b3 give 1, 2, 3, since 0 is the time.
        m_input_vars.assign(static_cast<std::size_t>(std::max(0, FunctionInputs())), -1);
        for (std::size_t i = 0; i < m_input_vars.size(); ++i) {
            // With fewer names than inputs, the remaining inputs stay at -1.
            if (static_cast<int>(i) >= names.Count()) break;
            // A name that AddVar turns down also leaves -1, so that input is not passed to the
            // expression.
            if (vars.AddVar(names[static_cast<int>(i)], NUM_BOOL, 0))
                m_input_vars[i] = vars.Count() - 1;
        }
        return;
    }
    if (type_id != kTypeCustom) return;
    UpdateCustomCmp(2);
    // A gate one row high gets 8 more units above and below: its box runs from -16 to 16 instead
    // of -8 to 8. At h = 4 the box runs from -8 to 104, as in pict_custom.
    const int e = c.h == 1 ? 1 : 0;
    std::vector<SPicture> picture = {R, 16, -8 - 8 * e, 32 * c.w + 16, 32 * c.h - 24 + 8 * e};
    // The last pin is the output, whose lead belongs to the views because it may carry the
    // inversion circle. Writing p + 1 < size also keeps an empty list from wrapping below zero.
    for (std::size_t p = 0; p + 1 < c.pins.size(); ++p)
        elem::AddPinStub(picture, c.pins[p]);
    // An index outside 0 to 2 is drawn as an and gate, in line with NextState and SerializeCmp.
    const std::int32_t kind = aux_int >= 0 && aux_int < 3 ? aux_int : 0;
    if (kind == 2)
        picture.insert(picture.end(), {T, 32, 8, 10, 0, '=', '1', 0});
    else
        picture.insert(picture.end(), {T, 32, 8, 12, 0, kind == 0 ? '&' : '1', 0});
    picture.push_back(0);
    c.SetPicture(std::move(picture));
    // Without pins there is no output to draw, and back() on an empty vector would be undefined.
    if (c.pins.empty()) return;
    const SPicture xo = 32 * c.pins.back().position.x;
    const SPicture yo = 32 * c.pins.back().position.y;
    // View 0 is a straight lead. With the output in column 2, xo is 64 and the line runs back to
    // the body at 48.
    c.SetViewPictures(0, {M, xo, yo, L, xo - 16, yo, 0}, {});
    c.SetViewPictures(1, {C, xo - 14, yo, 5, M, xo, yo, L, xo - 9, yo, 0}, {});
}

// Reads the gate kind from the node into the component's aux_int. A missing or unknown text gives
// 0, the and gate; components of other types and a null node are left alone.
void CElemY::ReadCustomFunction(CCmp& cmp, CXMLNode* node) {
    if (cmp.type_id != kTypeCustom || !node) return;
    const AnsiString kind = node->GetAttribute("custom_type", "and");
    cmp.aux_int = kind == "or" ? 1 : kind == "xor" ? 2 : 0;
}

// Reads or writes according to the node's mode, mostly through the same calls. Both delays are
// stored whatever the model, so they outlast a change of model.
bool CElemY::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    node->SerializeFormula("delay", &delay);
    node->SerializeFormula("down", &down);
    switch (type_id) {
    case kTypeCustom:
        if (node->write) {
            node->CreateAttribute("custom_type",
                                  kCustomKinds[aux_int >= 0 && aux_int < 3 ? aux_int : 0]);
        } else {
            // The kind has to be read before the symbol is rebuilt, because the sign in the
            // picture depends on it.
            ReadCustomFunction(*this, node);
            UpdateCustom();
        }
        break;
    case kTypeRS:
    case kTypeJK:
        dominance.index = node->AttributeInt("dominance", dominance.index);
        break;
    case kTypeST:
        node->SerializeFormula("hyst", &hyst);
        break;
    case kTypeFunction:
        func = node->AttributeSafe("func", func);
        // After loading, the variable list must be rebuilt from the symbol's names before Evaluate
        // can use it.
        if (!node->write) UpdateCustom();
        break;
    default:
        break;
    }
    // The initial level is left out unless the caller asks for it, and `ic` then keeps its value.
    if (with_ic) ic = node->AttributeInt("ic", ic);
    return true;
}

CParam* CElemY::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemY::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    // The tests stop at the first failure, so a formula that cannot be evaluated is not also
    // tested for its value.
    const auto times = [&check](const CFormula& f) {
        check.Formula(f) && check.FiniteEq(f) && check.NotNegative(f);
    };
    if (type_id == kTypeST) times(hyst);
    // Only the delays that the current model uses are checked; a bad value left in `down` does not
    // block the plain Delay model.
    if (model == MODEL_DELAY2) {
        times(delay);
        times(down);
    }
    if (model == MODEL_DELAY) times(delay);
    return check.Ok();
}

std::int32_t CElemY::GetCmpPinType(std::int32_t /*pin*/) const {
    return 2;
}

AnsiString CElemY::GetPinName(std::int32_t pin) const {
    if (!IsFlipFlop()) return {};
    if (pin == 2) return "Q";
    if (pin == 3) return "-Q";
    return {};
}

// Fills the second half of `nodes`, which holds one group number per pin right after the
// node_count node numbers. Group 0 is the reference, where driven outputs belong. Every input gets
// a group of its own, because the element makes no connection between its inputs.
void CElemY::SetPinGroups() {
    if (node_count <= 0) return;
    std::int32_t* group = nodes.data() + node_count;
    const auto set = [&](std::int32_t pin, std::int32_t g) {
        if (pin >= 0 && pin < node_count) group[pin] = g;
    };
    // For flip-flops, pins 0 and 1 get groups 1 and 2, Q and -Q get 0, and pins 4, 5 and 6
    // continue with 3, 4 and 5, so the numbers have no gap.
    switch (type_id) {
    case kTypeFF:
    case kTypeRS:
    case kTypeJK:
        // D (J), clock, Q and -Q on the reference, S, R, K.
        for (std::int32_t pin = 0; pin < node_count; ++pin)
            set(pin, pin < 2 ? pin + 1 : pin < 4 ? 0 : pin - 1);
        break;
    case kTypeFunction: {
        // With three inputs, pins 0 to 2 get groups 1 to 3, the output at pin 3 gets 0 and the
        // clock at pin 4 gets 4.
        const std::int32_t inputs = FunctionInputs();
        for (std::int32_t pin = 0; pin < inputs; ++pin)
            set(pin, pin + 1);
        set(inputs, 0);
        if (clocked) set(inputs + 1, inputs + 1);
        break;
    }
    default:
        // Every input on its own, the output on the reference.
        for (std::int32_t pin = 0; pin < node_count; ++pin)
            set(pin, pin + 1 < node_count ? pin + 1 : 0);
        break;
    }
}

bool CElemY::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT:
        // When the model is the one already running, the state, outputs and pending switches carry
        // on. Otherwise everything starts from `ic`, with -Q as its complement.
        if (model != run_model) {
            state = level = ic;
            state2 = level2 = 1 - ic;
            pending = pending2 = kNone;
            // -1 means that no clock level has been seen yet, so the first one taken does not
            // count as an edge.
            clock_memory = -1;
        }
        return true;
    case CALC_STAMP: {
        // The outputs are stamped in the second pass only; the first pass has nothing to add.
        if (!elem::IsSecondPass(calc)) return true;
        if (IsFlipFlop()) {
            // Stamps `level`, not `state`: during a delay the node keeps its old value. Each
            // output must pass CheckOut before it is driven, and the first failure ends the stamp.
            return calc->CheckOut(nodes[2], this, 2) && calc->SetLogical(nodes[2], level) &&
                   calc->CheckOut(nodes[3], this, 3) && calc->SetLogical(nodes[3], level2);
        }
        // A custom symbol may be without an output pin, and then there is nothing to drive.
        if (OutputPin() < 0) return true;
        const int n = nodes[OutputPin()];
        return calc->CheckOut(n, this, -1) && calc->SetLogical(n, level);
    }
    case CALC_STAMP_FLOATING:
        // The grouping tells which pins are tied to the reference through this element.
        SetPinGroups();
        return true;
    default:
        return true;
    }
}

AnsiString CElemY::GetState() const {
    AnsiString text;
    add_csv_int(text, "s", state);
    return text;
}

// Without `store` this returns just the field name. With it, the present state becomes the new
// initial level and is returned as High or Low. The value is `state`, so a switch still waiting
// for its delay is saved as already made.
AnsiString CElemY::SaveIC(bool store) {
    AnsiString result;
    if (!store) {
        add_csv(result, "IC");
        return result;
    }
    ic = get_csv_int(GetState(), "s", 0);
    add_csv_string(result, "IC", ic != 0 ? "High" : "Low");
    return result;
}

// True when the pin's node reads as high. `pin` must be a valid index into `nodes`.
bool CElemY::Logical(const CCalc* calc, std::int32_t pin) const {
    return calc->GetLogical(nodes[pin]);
}

// Next state of a gate or Schmitt trigger from the present solution, with no change to the
// element. A gate without inputs counts as 0 before inversion, so view 1 turns it into 1.
std::int32_t CElemY::NextState(const CCalc* calc) const {
    const bool inverted = view != 0;
    if (type_id == kTypeST) {
        // The band of +-H/2 around the threshold; on its edge the state holds.
        const double x = calc->x[nodes[0]] - calc->doc->logic_threshold;
        const double half = hyst.value / 2;
        // With a hysteresis of 0.1 V and a threshold of 2.5 V, the plain trigger goes high above
        // 2.55 V and low below 2.45 V. The comparison depends on the present state, which is what
        // gives the element its memory.
        if (view != 1) return state == 0 ? x > half : x >= -half;
        // The inverting trigger uses the same band mirrored: it goes high below 2.45 V and low
        // above 2.55 V.
        return state == 0 ? x < -half : x <= half;
    }
    // A custom gate's symbol may have no input at all: its result is 0.
    if (OutputPin() < 1) return inverted;
    bool b = Logical(calc, 0);
    // The ids run and, or, xor, so the offset modulo 3 is the kind. For the gates of three inputs
    // this needs kTypeY3And to lie a multiple of three after kTypeY2And.
    const std::int32_t kind = type_id != kTypeCustom        ? (type_id - kTypeY2And) % 3
                              : aux_int >= 0 && aux_int < 3 ? aux_int
                                                            : 0;
    // Folds the remaining inputs into the first one. With a single input the loop does not run and
    // the gate passes its input on.
    for (std::int32_t pin = 1; pin < OutputPin(); ++pin) {
        switch (type_id == kTypeY1 ? 0 : kind) {
        case 0:
            b = b && Logical(calc, pin);
            break;
        case 1:
            b = b || Logical(calc, pin);
            break;
        default:
            // Chained inequality gives the parity of the inputs: 1, 1, 1 goes to 0 and then to 1,
            // so three high inputs give high.
            b = b != Logical(calc, pin);
            break;
        }
    }
    return b != inverted;
}

// Works out where a flip-flop goes next, as a copy: q and nq are the new outputs, memory the clock
// level to remember, and edge whether the clock has moved. The members stay as they are, so trial
// solutions can call it freely; CheckZone stores the result on a commit.
CElemY::SNext CElemY::NextFlipFlop(const CCalc* calc) const {
    SNext n{state, state2, clock_memory};
    const std::int32_t c = Logical(calc, 1);
    // The first clock level taken is no edge.
    if (n.memory == -1) n.memory = c;
    const bool falling = (view & 2) != 0;
    // Needs both a change and the right new level. With view bit 1 set that level is 0, so only a
    // fall from 1 to 0 counts.
    const bool active_edge = c != n.memory && c == (falling ? 0 : 1);
    if (type_id == kTypeFF) {
        if (c == n.memory) return n;
        // An inactive edge is reported too, though Q stays. The clock memory has to follow it, or
        // the next active edge would show no change of level.
        n.edge = true;
        n.memory = c;
        if (active_edge) {
            n.q = Logical(calc, 0);
            n.nq = 1 - n.q;
        }
        return n;
    }
    // Views 4 to 7 have bit 2 set. Comparing an input with `low` then gives true when that input
    // is active, at either polarity.
    const bool low = view >= 4;
    const bool s = Logical(calc, 4) != low;
    const bool r = Logical(calc, 5) != low;
    if (s || r) {
        // Set and reset override the clock, which is taken afresh once both are released.
        n.memory = -1;
        if (s && r) {
            // With both active, Set dominance gives Q = 1 and -Q = 0, Reset gives 0 and 1, and
            // None gives 1 and 1.
            n.q = dominance.index == 2 ? 0 : 1;
            n.nq = dominance.index == 1 ? 0 : 1;
        } else {
            n.q = s ? 1 : 0;
            n.nq = 1 - n.q;
        }
        return n;
    }
    // Equal outputs are not a stable state once set and reset are released, so the element falls
    // into reset before it looks at any clock edge.
    if (n.q == n.nq) {
        // Both outputs left high by set and reset without dominance.
        n.q = 0;
        n.nq = 1;
        return n;
    }
    if (c == n.memory) return n;
    n.edge = true;
    n.memory = c;
    if (!active_edge) return n;
    if (type_id == kTypeRS) {
        // On the active edge this type copies its data input; set and reset were dealt with above.
        n.q = Logical(calc, 0);
    } else {
        // J and K together toggle Q, J alone sets it, K alone clears it, and with neither Q holds.
        // K is pin 6, after set and reset.
        const bool j = Logical(calc, 0);
        const bool k = Logical(calc, 6);
        if (j && k)
            n.q = 1 - n.q;
        else if (j || k)
            n.q = j ? 1 : 0;
    }
    n.nq = 1 - n.q;
    return n;
}

// Computes the function's expression with the present time and input levels, and converts the
// outcome to 0 or 1. On an error it reports the message through the component and leaves `result`
// untouched, so the caller must test the return value.
bool CElemY::Evaluate(CCalc* calc, std::int32_t& result) {
    if (SVar* t = vars.Var(0); t && !t->elements.empty()) SetDoubleNumber(&t->elements[0], calc->t);
    for (std::size_t i = 0; i < m_input_vars.size(); ++i) {
        // The index may be -1 for an input without a variable; the null test below skips it.
        SVar* v = vars.Var(m_input_vars[i]);
        if (v && !v->elements.empty())
            SetBoolNumber(&v->elements[0], Logical(calc, static_cast<std::int32_t>(i)));
    }
    SNumber value{};
    double d = 0.0;
    // Cleared first so that a reported message comes from this evaluation.
    m_global_errstr.clear();
    if (!formula(func, d, calc->doc, &vars, owner, true, nullptr, &value))
        return calc->SetCmpError(this, m_global_errstr.c_str());
    ConvertNumber(&value, NUM_BOOL);
    result = value.b ? 1 : 0;
    return true;
}

// Delay before an output reaches level `s`. In Delay2, `delay` serves the rise and `down` the
// fall; the Logic model has none.
double CElemY::DelayTo(std::int32_t s) const {
    if (model == MODEL_DELAY) return delay.value;
    if (model == MODEL_DELAY2) return s == 1 ? delay.value : down.value;
    return 0.0;
}

// Moves one output toward state `s`, either now or through a pending time. For example, with a
// delay of 2 and the output at 0, a change to 1 at t = 5 sets 7; if the state returns to 0 at t =
// 6, the pending switch is dropped and the pulse never shows. A delay of zero switches at once.
void CElemY::Time(const CCalc* calc, std::int32_t s, std::int32_t& out_level, double& out_pending) {
    // Inertial: a state back at the driven level cancels what is pending.
    const double d = DelayTo(s);
    if (s != out_level && d > 0) {
        out_pending = calc->t + d;
    } else {
        out_pending = kNone;
        out_level = s;
    }
}

// Compares the state with what the inputs now ask for and sets `changed` on a difference. It never
// clears the flag, so the caller has to start with it false. Without `commit` no member state is
// altered; with it the new state is taken over and passed on to the output.
bool CElemY::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (node_count <= 0 || OutputPin() < 0) return true;
    // Starts from the present values, so a branch that leaves a field alone means no change. Gates
    // and functions never touch nq, so their second output stays idle.
    SNext n{state, state2, clock_memory};
    if (IsFlipFlop()) {
        n = NextFlipFlop(calc);
    } else if (type_id == kTypeFunction && clocked) {
        // The clock is the last pin. View 1 inverts it, so the test for level 1 below finds the
        // falling edge of the node.
        const std::int32_t c = Logical(calc, type->pins - 1) != (view == 1);
        if (n.memory == -1) {
            n.memory = c;
        } else if (c != n.memory) {
            n.edge = true;
            n.memory = c;
            // The expression is evaluated only at a committed active edge. A trial solution merely
            // reports the edge, which is enough to have the instant located.
            if (c == 1 && commit && !Evaluate(calc, n.q)) return false;
        }
    } else if (type_id == kTypeFunction) {
        // Without a clock the function is combinational and is evaluated on every call, trial or
        // commit.
        if (!Evaluate(calc, n.q)) return false;
    } else {
        n.q = NextState(calc);
    }
    // Outside a commit the clock memory only changes at a located instant, so that a trial
    // solution never teaches it a level.
    const bool memory_changed = n.memory != clock_memory;
    if (n.q != state || n.nq != state2 || n.edge || (!commit && memory_changed)) changed = true;
    if (!commit) return true;
    // Stored on every commit, even when Q holds, so that later edges are measured from the right
    // level.
    clock_memory = n.memory;
    if (n.q != state) {
        state = n.q;
        // `state` is already new here, while `level` may wait for its delay.
        Time(calc, state, level, pending);
        if (type_id == kTypeFF) {
            // The flip-flop's -Q follows Q.
            state2 = 1 - state;
            // Without a pending switch, -Q changes together with Q. Otherwise CalcNewStep moves it
            // when Q's delay ends, so the D type needs no pending2.
            if (pending == kNone) level2 = 1 - level;
        }
    }
    // The SR and JK types time -Q on its own, because it need not be the complement of Q and its
    // delay may differ: with Up 3 and Down 1, Q rises after 3 while -Q falls after 1.
    if (type_id != kTypeFF && n.nq != state2) {
        state2 = n.nq;
        Time(calc, state2, level2, pending2);
    }
    return true;
}

// Makes the calculation land on the pending instants and carries out a switch once its time has
// come. Until then it asks for a step that ends there; afterwards it copies the state to the
// output and clears the mark. The Logic model never has anything pending.
void CElemY::CalcNewStep(CCalc* /*calc*/, double t, double& next, double& max_step,
                         double& /*cap*/) {
    if (model == MODEL_LOGIC) return;
    if (pending != kNone) {
        if (CompareValues(t, pending) < 0) {
            next = pending;
            // Limits the step to the length of the delay that is running.
            max_step = DelayTo(state);
        } else {
            level = state;
            pending = kNone;
            // The D type's -Q has no timer of its own and switches here with Q.
            if (type_id == kTypeFF) level2 = state2;
        }
    }
    if (pending2 != kNone) {
        if (CompareValues(t, pending2) < 0) {
            // The earlier instant wins: with Q due at 7 and -Q at 5, `next` becomes 5. NaN stands
            // for no request yet and needs its own test, since every ordered comparison with it is
            // false.
            if (std::isnan(next) || next > pending2) next = pending2;
            max_step = std::min(max_step, DelayTo(state2));
        } else {
            level2 = state2;
            pending2 = kNone;
        }
    }
}

// The trace shows the voltage of the main output against node 0, whatever kind is asked for.
// Flip-flops show Q, and a symbol without a usable output pin gives false.
bool CElemY::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& r) {
    const std::int32_t pin = IsFlipFlop() ? 2 : type_id == kTypeST ? 1 : OutputPin();
    if (pin < 0 || pin >= node_count) return false;
    first_node = 0;
    second_node = nodes[pin];
    extra = 0;
    r = 0.0;
    return true;
}

// Past either end of the two views a gate of two or three inputs changes its kind: stepping
// forward goes AND, NAND, OR, NOR, XOR, XNOR. The custom gate steps its kind forward either way.
bool CElemY::PlusMinusView(std::int32_t delta) {
    // The base steps through the views and returns false when that was enough. Only a step past
    // the end goes on to change the kind.
    if (!CCmp::PlusMinusView(delta)) return false;
    if (type_id == kTypeCustom) {
        // From xor the step wraps to and, since 3 % 3 = 0; an index out of range becomes 1. The
        // picture is redrawn because the sign is part of it.
        aux_int = (aux_int >= 0 && aux_int < 3 ? aux_int + 1 : 1) % 3;
        UpdateCustom();
        return false;
    }
    std::int32_t first = 0;
    if (type_id >= kTypeY2And && type_id <= kTypeY2Xor) first = kTypeY2And;
    if (type_id >= kTypeY3And && type_id <= kTypeY3Xor) first = kTypeY3And;
    // Types without a family of kinds pass the result on, so the caller learns that the end was
    // reached.
    if (first == 0) return true;
    // Going back one is written as adding 2 modulo 3, which avoids a negative remainder: from and,
    // (0 + 2) % 3 = 2 gives xor.
    const std::int32_t step = delta > 0 ? 1 : 2;
    const std::int32_t id = first + (type_id - first + step) % 3;
    for (const SElemType& row : m_elemtype)
        if (row.type_id == id) {
            // The row and the id must change together. The input count stays the same, so the pins
            // and their nodes remain valid.
            type = &row;
            type_id = id;
        }
    return false;
}
