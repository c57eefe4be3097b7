/*
 * Computes the output voltage of one-input, two-input, custom and bus function blocks, and tells
 * the solver about it. The static tables describe the pins, drawings, parameters and models that
 * CElemF uses; GetParams and CheckParams work on the parameters, and CalcFunc is the entry point
 * for the run's operations. CALC_INIT loads the starting output and parses any table, after which
 * an unclocked block recomputes m_out through CalculateY on CALC_OUTPUTS. A clocked block holds
 * m_out until CheckZone commits an active clock edge. For AC, Linearise fills m_gains and the
 * stamp turns them into an equation on the extra node. Pin order matters throughout: inputs first,
 * then the output, then the clock if there is one.
 */
#include "blocks/ElemF.h"

#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "platform/StringList.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NumText.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// These ids are case labels in the constructor, so they must be compile-time constants. Each
// string has to match the code of its entry in m_elemtype.
enum : std::int32_t {
    kTypeF1 = palette::TypeId("F_1"),
    kTypeF1C = palette::TypeId("F_1C"),
    kTypeF2 = palette::TypeId("F_2"),
    kTypeF2C = palette::TypeId("F_2C"),
    kTypeCustom = palette::TypeId("F_CUSTOM"),
    kTypeBus = palette::TypeId("Y_BUS"),
};

// CalculateY and Linearise both convert radians to degrees with this constant, so the phase output
// and its gains use the same scale.
constexpr double kPi = 3.14159265358;
constexpr std::int32_t kV = TRACE_FLAG_VOLTAGE;
constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
// Picture opcodes: M moves, L draws a line, R a rectangle and T a text. A text is followed by its
// position, two numbers and its characters up to a 0; a further 0 ends the picture.
constexpr SPicture M = 'm', L = 'l', R = 'r', T = 't';

// The odd power curve: x^p for x > 0, -((-x)^p) for x < 0, 0 at 0; the sign for p = 0.
double OddPower(double x, double p) {
    // Returning early at 0 also covers negative powers, where std::pow would give infinity.
    if (x == 0) return 0.0;
    if (p == 0) return x > 0 ? 1.0 : -1.0;
    if (p == 1) return x;
    // The root is taken of the magnitude and the sign put back, so x = -4 gives -2 instead of a
    // NaN.
    if (p == 0.5) return x > 0 ? std::sqrt(x) : -std::sqrt(-x);
    // A negative base with a fractional power is a NaN in std::pow, hence the positive argument.
    // For x = -3 and p = 2 the result is -9, not 9.
    return x > 0 ? std::pow(x, p) : -std::pow(-x, p);
}

// The segment index of a lookup over n sorted values v: 0 for a single value, else the first
// index from 1 to n - 2 with x below it, else n - 1.
int Segment(const double* v, int n, double x) {
    if (n <= 1) return 0;
    // Only the inner values are tested, so an x outside the range falls on the first or last
    // segment: for v = {0, 1, 2, 3}, x = -5 gives 1, 1.5 gives 2 and 10 gives 3. The first match
    // wins, which is why the values must ascend.
    for (int i = 1; i <= n - 2; ++i)
        if (x < v[i]) return i;
    return n - 1;
}

// The fraction of x along segment i of v; 0 for i < 1 and for a segment of no width.
double Fraction(const double* v, int i, double x) {
    // The width is tested before the division below, which would otherwise divide by zero when two
    // neighbouring values are equal.
    if (i < 1 || CompareValues(v[i - 1], v[i]) == 0) return 0.0;
    // The fraction is not clamped to 0..1. On a segment from 1 to 2, x = 1.5 gives 0.5 and x = 3
    // gives 2, so the tables continue their end segments as straight lines.
    return (x - v[i - 1]) / (v[i] - v[i - 1]);
}

} // namespace

// Inputs() and OutputPin() count on this order in the four pin lists: inputs, output, clock. For
// pin_1c, three pins less the output and the clock leave one input, and the output is pin 1. A pin
// step is 32 picture units, so pin (3, 0) meets the lead that ends at (96, 0).
const CPin CElemF::pin_1[2] = {{{0, 0}, 0, false}, {{3, 0}, 2, true}};
const CPin CElemF::pin_1c[3] = {{{0, 0}, 0, false}, {{3, 0}, 2, true}, {{2, 1}, 3, false}};
const CPin CElemF::pin_2[3] = {{{0, 0}, 0, false}, {{0, 2}, 0, false}, {{3, 1}, 2, true}};
const CPin CElemF::pin_2c[4] = {
    {{0, 0}, 0, false}, {{0, 2}, 0, false}, {{3, 1}, 2, true}, {{2, 3}, 3, false}};

// The stubs and a pentagon pointing right.
const SPicture CElemF::pict_1[] = {M,  0,   0, L,  16, 0, M,  80, 0, L,  96, 0, M,  16,  -16, L,
                                   64, -16, L, 80, 0,  L, 64, 16, L, 16, 16, L, 16, -16, 0};
const SPicture CElemF::pict_2[] = {M,  0,  0,   L,  16, 0,  M,  0,   64, L,   16,  64, M,
                                   80, 32, L,   96, 32, M,  16, -16, L,  64,  -16, L,  80,
                                   32, L,  64,  80, L,  16, 80, L,   16, -16, T,   20, 4,
                                   10, 0,  'x', 0,  T,  20, 68, 10,  0,  'y', 0,   0};
// The clock lead with a triangle pointing into the block for the rising edge, out of it for the
// falling one.
const SPicture CElemF::pict_1cp[] = {M,  64, 32, L,  64, 26, M,  58, 26, L,
                                     70, 26, L,  64, 16, L,  58, 26, 0};
const SPicture CElemF::pict_1cn[] = {M,  64, 32, L,  64, 26, M,  58, 16, L,
                                     70, 16, L,  64, 26, L,  58, 16, 0};
const SPicture CElemF::pict_2cp[] = {M,  64, 96, L,  64, 90, M,  58, 90, L,
                                     70, 90, L,  64, 80, L,  58, 90, 0};
const SPicture CElemF::pict_2cn[] = {M,  64, 96, L,  64, 90, M,  58, 80, L,
                                     70, 80, L,  64, 90, L,  58, 80, 0};
// The body and three left leads of the custom pictures, at heights 0, 32 and 64. They correspond
// to the three left pins that CreateCustom sets up.
#define KX9_FRAME3 R, 16, -16, 80, 80, M, 0, 0, L, 16, 0, M, 0, 32, L, 16, 32, M, 0, 64, L, 16, 64
const SPicture CElemF::pict_custom[] = {
    KX9_FRAME3, M,   80, 32, L,  96, 32, T, 20,  4,   10, 0, 'x', '1', 0,  T, 20,  36, 10, 0,
    'x',        '2', 0,  T,  20, 68, 10, 0, 'x', '3', 0,  T, 68,  36,  10, 0, 'f', 0,  0};
const SPicture CElemF::pict_bus[] = {KX9_FRAME3, M, 80, 32, L,  96, 32,  T,   20,  4,   10, 0,  '2',
                                     0,          T, 20, 36, 10, 0,  '1', 0,   T,   20,  68, 10, 0,
                                     '0',        0, T,  56, 36, 10, 0,   'b', 'u', 's', 0,  0};
#undef KX9_FRAME3
// Overlays naming the operation inside the body.
#define KX9_TEXT1(...) T, 26, 6, 12, 0, __VA_ARGS__, 0, 0
// The first closing 0 ends the text and the second ends the picture. The text sits 32 units lower
// than in the one-input macro because the two-input body is centred one pin step further down.
#define KX9_TEXT2(...) T, 22, 38, 12, 0, __VA_ARGS__, 0, 0
const SPicture CElemF::pict_1f[] = {KX9_TEXT1('f', '(', 'x', ')')};
const SPicture CElemF::pict_1pow[] = {KX9_TEXT1('p', 'w', 'r')};
const SPicture CElemF::pict_1abs[] = {KX9_TEXT1('a', 'b', 's')};
const SPicture CElemF::pict_1int[] = {KX9_TEXT1('i', 'n', 't')};
const SPicture CElemF::pict_1lim[] = {KX9_TEXT1('l', 'i', 'm')};
const SPicture CElemF::pict_2f[] = {KX9_TEXT2('f', '(', 'x', ',', 'y', ')')};
const SPicture CElemF::pict_2mul[] = {KX9_TEXT2('x', '*', 'y')};
const SPicture CElemF::pict_2div[] = {KX9_TEXT2('x', '/', 'y')};
const SPicture CElemF::pict_2sum[] = {KX9_TEXT2('x', '+', 'y')};
const SPicture CElemF::pict_2sub[] = {KX9_TEXT2('x', '-', 'y')};
const SPicture CElemF::pict_2max[] = {KX9_TEXT2('m', 'a', 'x')};
const SPicture CElemF::pict_2min[] = {KX9_TEXT2('m', 'i', 'n')};
const SPicture CElemF::pict_2pow[] = {KX9_TEXT2('x', '^', 'y')};
const SPicture CElemF::pict_2mag[] = {KX9_TEXT2('m', 'a', 'g')};
const SPicture CElemF::pict_2phase[] = {KX9_TEXT2('p', 'h', 'a', 's', 'e')};
const SPicture CElemF::pict_2gt[] = {KX9_TEXT2('x', '>', 'y')};
const SPicture CElemF::pict_2le[] = {KX9_TEXT2('x', '<', 'y')};
#undef KX9_TEXT1
#undef KX9_TEXT2
// A small grid.
#define KX9_GRID(y)                                                                                \
    M, 28, y - 8, L, 52, y - 8, M, 28, y, L, 52, y, M, 28, y + 8, L, 52, y + 8, M, 36, y - 12, L,  \
        36, y + 12, M, 44, y - 12, L, 44, y + 12, 0
const SPicture CElemF::pict_1table[] = {KX9_GRID(0)};
const SPicture CElemF::pict_2table[] = {KX9_GRID(32)};
#undef KX9_GRID

const SElemView CElemF::view_1[] = {{pin_1, nullptr, nullptr}, {}};
// The order of the views carries meaning: ClockLevel inverts the clock for view 1, so the
// falling-edge picture must stay second here and in view_2c.
const SElemView CElemF::view_1c[] = {{pin_1c, pict_1cp, nullptr}, {pin_1c, pict_1cn, nullptr}, {}};
const SElemView CElemF::view_2[] = {{pin_2, nullptr, nullptr}, {}};
const SElemView CElemF::view_2c[] = {{pin_2c, pict_2cp, nullptr}, {pin_2c, pict_2cn, nullptr}, {}};

// The position in this list is the stored format index. CalculateY compares it with 1 for Signed,
// so reordering the texts would change how a bus is read.
const char* const CElemF::m_f_bus_format_text[] = {"Unsigned", "Signed", nullptr};

// Each row ties a parameter name and unit to a member of CElemF, and the empty entry ends the
// list.
CParam CElemF::m_param_f1[] = {elem::Row<&CElemF::m_func>(CParam::kExpression, "f", "V"),
                               elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                               {}};
CParam CElemF::m_param_f2[] = {elem::Row<&CElemF::m_func>(CParam::kExpression, "f", "V"),
                               elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                               {}};
// Shared by Abs and by the two-input models that scale their result with K. The two-input Pwr
// belongs here too, since its exponent is the y input and not a parameter.
CParam CElemF::m_param[] = {elem::Row<&CElemF::m_k>(CParam::kFormula, "K", "V/V"),
                            elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                            {}};
// The comparisons output a logic level that K does not scale, so only the initial value is
// offered.
CParam CElemF::m_param_gtlt[] = {elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"), {}};
CParam CElemF::m_param_pow[] = {elem::Row<&CElemF::m_pow>(CParam::kFormula, "power", ""),
                                elem::Row<&CElemF::m_k>(CParam::kFormula, "K", "V/V"),
                                elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                                {}};
CParam CElemF::m_param_int[] = {elem::Row<&CElemF::m_res>(CParam::kFormula, "resolution", "V"),
                                elem::Row<&CElemF::m_k>(CParam::kFormula, "K", "V/V"),
                                elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                                {}};
CParam CElemF::m_param_lim[] = {elem::Row<&CElemF::m_max>(CParam::kFormula, "Max", "V"),
                                elem::Row<&CElemF::m_min>(CParam::kFormula, "Min", "V"),
                                elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                                {}};
CParam CElemF::m_param_table[] = {elem::Row<&CElemF::m_table>(CParam::kTable, "Table", ""),
                                  elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                                  {}};
CParam CElemF::m_param_table_2[] = {elem::Row<&CElemF::m_table_x>(CParam::kTextList, "X", ""),
                                    elem::Row<&CElemF::m_table_y>(CParam::kTextList, "Y", ""),
                                    elem::Row<&CElemF::m_table>(CParam::kTable2, "Table", ""),
                                    elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                                    {}};
CParam CElemF::m_param_bus[] = {elem::Row<&CElemF::m_format>(CParam::kChoice, "Format", ""),
                                elem::Row<&CElemF::m_ic>(CParam::kFormula, "IC", "V"),
                                {}};

// The id in each entry selects the case in CheckParams, CalculateY and Linearise. Pwr, Table,
// Function and SubCir occur in the two-input list as well, so those cases have to ask TwoInputs()
// where the arithmetic differs.
const SElemModel CElemF::m_models_1[] = {
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_f1,
     .main_value = 0,
     .flags = kV,
     .overlay = pict_1f},
    {.name = "Pwr", .id = MODEL_PWR, .params = m_param_pow, .flags = kV, .overlay = pict_1pow},
    {.name = "Abs", .id = MODEL_ABS, .params = m_param, .flags = kV, .overlay = pict_1abs},
    {.name = "Int", .id = MODEL_INT, .params = m_param_int, .flags = kV, .overlay = pict_1int},
    {.name = "Lim", .id = MODEL_LIM, .params = m_param_lim, .flags = kV, .overlay = pict_1lim},
    {.name = "Table",
     .id = MODEL_TABLE,
     .params = m_param_table,
     .flags = kV,
     .overlay = pict_1table},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = kV, .overlay = pict_1f},
    {},
};
const SElemModel CElemF::m_models_2[] = {
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_f2,
     .main_value = 0,
     .flags = kV,
     .overlay = pict_2f},
    {.name = "Mul", .id = MODEL_MUL, .params = m_param, .flags = kV, .overlay = pict_2mul},
    {.name = "Div", .id = MODEL_DIV, .params = m_param, .flags = kV, .overlay = pict_2div},
    {.name = "Sum", .id = MODEL_SUM, .params = m_param, .flags = kV, .overlay = pict_2sum},
    {.name = "Sub", .id = MODEL_SUB, .params = m_param, .flags = kV, .overlay = pict_2sub},
    {.name = "Max", .id = MODEL_MAX, .params = m_param, .flags = kV, .overlay = pict_2max},
    {.name = "Min", .id = MODEL_MIN, .params = m_param, .flags = kV, .overlay = pict_2min},
    {.name = "Pwr", .id = MODEL_PWR, .params = m_param, .flags = kV, .overlay = pict_2pow},
    {.name = "Mag", .id = MODEL_MAG, .params = m_param, .flags = kV, .overlay = pict_2mag},
    {.name = "Phase", .id = MODEL_PHASE, .params = m_param, .flags = kV, .overlay = pict_2phase},
    {.name = "GT", .id = MODEL_GT, .params = m_param_gtlt, .flags = kV, .overlay = pict_2gt},
    {.name = "LT", .id = MODEL_LT, .params = m_param_gtlt, .flags = kV, .overlay = pict_2le},
    {.name = "Table",
     .id = MODEL_TABLE,
     .params = m_param_table_2,
     .flags = kV,
     .overlay = pict_2table},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = kV, .overlay = pict_2f},
    {},
};
const SElemModel CElemF::m_models_custom[] = {
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_f1,
     .main_value = 0,
     .flags = kVIP},
    {},
};
const SElemModel CElemF::m_models_bus[] = {
    {.name = "Bus", .id = MODEL_BUS, .params = m_param_bus, .flags = kV},
    {},
};

namespace {
constexpr std::array<SLabelPoints, 4> kLabels1 = {{{.name = {40, -32}, .value = {40, 32}},
                                                   {.name = {32, -40}, .value = {50, -40}},
                                                   {.name = {40, 32}, .value = {40, -32}},
                                                   {.name = {50, 40}, .value = {32, 40}}}};
constexpr std::array<SLabelPoints, 4> kLabels2 = {{{.name = {70, -18}, .value = {70, 0}},
                                                   {.name = {46, -20}, .value = {64, -20}},
                                                   {.name = {64, 88}, .value = {64, 70}},
                                                   {.name = {76, 70}, .value = {58, 70}}}};
} // namespace

// The clocked entries reuse the body, picture and models of the unclocked ones and differ in pins
// and views. F_CUSTOM and Y_BUS give no pins or views, because CreateCustom and UpdateCustom work
// out their connections for each block.
const SElemType CElemF::m_elemtype[6] = {
    {.code = "F_1",
     .type_id = kTypeF1,
     .createcmp = CreateCmp<CElemF>,
     .pins = 2,
     .body = &body_1,
     .picture = pict_1,
     .views = view_1,
     .models = m_models_1,
     .display_name = "Function",
     .label_points = kLabels1,
     .help_id = 10220},
    {.code = "F_1C",
     .type_id = kTypeF1C,
     .createcmp = CreateCmp<CElemF>,
     .pins = 3,
     .body = &body_1,
     .picture = pict_1,
     .views = view_1c,
     .models = m_models_1,
     .display_name = "Function\nwith clock",
     .label_points = kLabels1,
     .help_id = 10225},
    {.code = "F_2",
     .type_id = kTypeF2,
     .createcmp = CreateCmp<CElemF>,
     .pins = 3,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2,
     .models = m_models_2,
     .orientation_rule = -1,
     .display_name = "Function-2",
     .label_points = kLabels2,
     .help_id = 10230},
    {.code = "F_2C",
     .type_id = kTypeF2C,
     .createcmp = CreateCmp<CElemF>,
     .pins = 4,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2c,
     .models = m_models_2,
     .orientation_rule = -1,
     .display_name = "Function-2\nwith clock",
     .label_points = kLabels2,
     .help_id = 10235},
    {.code = "F_CUSTOM",
     .type_id = kTypeCustom,
     .createcmp = CreateCmp<CElemF>,
     .body = &body_custom,
     .picture = pict_custom,
     .models = m_models_custom,
     .display_name = "Custom function",
     .label_points = {{{.name = {0, -42}, .value = {0, -28}},
                       {.name = {-8, -30}, .value = {6, -30}},
                       {.name = {0, -28}, .value = {0, -42}},
                       {.name = {6, -30}, .value = {-8, -40}}}},
     .help_id = 10240},
    {.code = "Y_BUS",
     .type_id = kTypeBus,
     .createcmp = CreateCmp<CElemF>,
     .body = &body_custom,
     .picture = pict_bus,
     .models = m_models_bus,
     .display_name = "Bus",
     .label_points = {{{.name = {0, -28}, .value = {0, -42}},
                       {.name = {6, -30}, .value = {6, -30}},
                       {.name = {0, -28}, .value = {0, -42}},
                       {.name = {6, -30}, .value = {-8, -40}}}},
     .help_id = 10930},
};

// Kept below m_elemtype, because objects in one source file that need run-time initialisation are
// set up in order of definition, and the registration receives that table.
static const ElemTypeRegistration registration(CElemF::m_elemtype);

// The defaults make a fresh block valid whichever model is chosen: unit gain, resolution and
// power, limits of -10 and 10, and an output that starts at 0.
CElemF::CElemF(const SElemType* elem_type) : CCmp(elem_type) {
    m_k.SetVal(1.0);
    m_res.SetVal(1.0);
    m_pow.SetVal(1.0);
    m_max.SetVal(10.0);
    m_min.SetVal(-10.0);
    m_ic.SetVal(0.0);
    switch (type_id) {
    case kTypeF1:
    case kTypeF1C:
        // One pair, x = 0 and y = 0. The two-input default below is a single value, which fits the
        // one x and one y value that m_table_x and m_table_y start with; BuildTable would reject
        // any other count.
        m_table = "0,0";
        elem::CreateInputVars(m_vars, {"x"});
        break;
    case kTypeF2:
    case kTypeF2C:
        m_table = "0";
        elem::CreateInputVars(m_vars, {"x", "y"});
        break;
    // The custom types get their variables in UpdateCustom, where the input names are known.
    default:
        break;
    }
    // For the custom types this is only a starting value; UpdateCustom derives the flag from the
    // pins on the bottom side.
    m_clocked = type_id == kTypeF1C || type_id == kTypeF2C ? 1 : 0;
}

bool CElemF::TwoInputs() const {
    return type_id == kTypeF2 || type_id == kTypeF2C;
}

bool CElemF::IsCustomType() const {
    return type_id == kTypeCustom || type_id == kTypeBus;
}

// Gives a new custom block its starting shape: bits in left and right mark the rows that have a
// pin, so 0b111 is three inputs and 0b010 one output in the middle row.
void CElemF::CreateCustom() {
    if (!IsCustomType()) return;
    CreateCustomCmp();
    CCustomElemType& c = *custom;
    c.w = 2;
    c.h = 3;
    c.left[0] = 0b111;
    c.right[0] = 0b010;
    c.top = 0;
    c.bottom = 0;
    if (type_id == kTypeBus) {
        c.in_names = "2,1,0";
        c.out_names = "bus";
    } else {
        // The member default "x" names no input of this block, so the formula has to start with
        // one of the names set below.
        m_func = "x1";
        c.in_names = "x1,x2,x3";
        c.out_names = "f";
    }
}

// Brings the frame, clock flag and input names into line with the edited pin layout. m_clocked
// must be set first, because the pin update, the frame and Inputs() all depend on it.
void CElemF::UpdateCustom() {
    if (!custom || !IsCustomType()) return;
    CCustomElemType& c = *custom;
    m_clocked = c.bottom != 0 ? 1 : 0;
    // The argument is the number of pins that are not inputs, 1 for the output alone and 2 with a
    // clock, the same number that Inputs() subtracts from node_count.
    UpdateCustomCmp(m_clocked + 1);
    elem::DrawBlockFrame(c, m_clocked != 0);
    if (type_id == kTypeBus) {
        // Bit numbers from the bottom row up, so that the top input is the most significant.
        int count = 0;
        for (int row = 0; row < 32; ++row)
            if (c.left[0] >> row & 1u) ++count;
        AnsiString names;
        // Three pins give "2,1,0". The numbers match the weights in CalculateY, where input i of k
        // counts 2^(k-1-i).
        for (int i = count - 1; i >= 0; --i)
            names += std::to_string(i) + (i > 0 ? "," : "");
        c.in_names = names;
        return;
    }
    TStringList list;
    SetStringListCommaText(&list, c.in_names);
    std::vector<AnsiString> names;
    // Variables are matched to inputs by position, so an input without a name in the list still
    // takes an empty entry, and names beyond the last input are dropped.
    for (int i = 0; i < Inputs(); ++i)
        names.push_back(i < list.Count() ? list[i] : AnsiString());
    elem::CreateInputVars(m_vars, names);
}

bool CElemF::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    if (type_id == kTypeBus) {
        m_format.index = node->AttributeInt("format", m_format.index);
        return true;
    }
    m_func = node->AttributeSafe("func", m_func);
    node->SerializeFormula("k", &m_k);
    node->SerializeFormula("res", &m_res);
    node->SerializeFormula("pow", &m_pow);
    node->SerializeFormula("min", &m_min);
    node->SerializeFormula("max", &m_max);
    m_table = node->AttributeSafe("table", m_table);
    // Only the two-input table has separate axes; the one-input table keeps x and y together as
    // pairs in m_table.
    if (TwoInputs()) {
        m_table_x = node->AttributeSafe("table_x", m_table_x);
        m_table_y = node->AttributeSafe("table_y", m_table_y);
    }
    if (with_ic) node->SerializeFormula("func_ic", &m_ic);
    return true;
}

CParam* CElemF::GetParams() {
    return elem::BindModelParams(*this);
}

// Checks the parameters the selected model depends on. Failures are gathered in the check object,
// so several can be found in one call before Ok() gives the verdict.
bool CElemF::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    // The finite test runs only if the formula itself passed. The result is not needed here, since
    // the check object keeps it.
    const auto finite = [&check](const char* name, const CFormula& f) {
        check.Formula(name, f) && check.FiniteEq(name, f);
    };
    switch (model) {
    case MODEL_SUBCIR:
        return true;
    case MODEL_LIM:
        finite("Max", m_max);
        finite("Min", m_min);
        // A value that failed to evaluate has no order.
        if (!m_max.invalid && !m_min.invalid && m_min.value > m_max.value) check.Fail("Max < Min");
        return check.Ok();
    case MODEL_FUNCTION:
    case MODEL_TABLE:
    case MODEL_BUS:
        break;
    case MODEL_PWR:
        finite("K", m_k);
        // With two inputs the exponent is the voltage y, so there is no power parameter to check.
        if (!TwoInputs()) finite("power", m_pow);
        break;
    case MODEL_INT:
        finite("K", m_k);
        // Zero is allowed and means no rounding: CalculateY then returns K * x without dividing by
        // the resolution.
        check.Formula("Resolution", m_res) && check.NotNegative("Resolution", m_res) &&
            check.FiniteEq("Resolution", m_res);
        break;
    default:
        finite("K", m_k);
        break;
    }
    finite("IC", m_ic);
    return check.Ok();
}

std::int32_t CElemF::GetCmpPinType(std::int32_t /*pin*/) const {
    return 2;
}

// Asks for one extra node for an unclocked block, either outside a transient run or when bit 4 of
// the output net's type is set. Inputs() >= 0 is tested first because OutputPin() has the same
// value and would otherwise be a negative index.
std::int32_t CElemF::CreateExtraNodes(CCalc* calc, std::int32_t first) {
    extra_count = 0;
    if (!m_clocked && Inputs() >= 0 &&
        (!calc->transient || (calc->GetNodeType(nodes[OutputPin()]) & 4) != 0))
        extra_count = 1;
    // 0 stands for no extra node; CALC_STAMP and CALC_SOURCES test for it.
    first_extra = extra_count > 0 ? first : 0;
    return extra_count;
}

// Parses the table texts into m_data. One input gives x,y pairs; two inputs give all x values,
// then all y values, then the grid, and Table2 and TableGains find the parts from m_nx and m_ny
// alone.
bool CElemF::BuildTable(CCalc* calc) {
    m_data.clear();
    m_nx = m_ny = 0;
    // Appends to m_data instead of replacing it, so the order of the calls decides the layout.
    // Parsing stops at the first entry that is not a number.
    const auto read = [this, calc](const AnsiString& text, int& count) {
        TStringList items;
        SetStringListCommaText(&items, text);
        count = items.Count();
        for (int i = 0; i < items.Count(); ++i) {
            double v = 0.0;
            if (!indig(items[i], v)) return calc->SetCmpError(this, m_global_errstr.c_str());
            m_data.push_back(v);
        }
        return true;
    };
    try {
        int count = 0;
        if (!TwoInputs()) {
            if (!read(m_table, count)) return false;
            // The values are x,y pairs, so an odd count such as "0,0,1" leaves an x without its y.
            if (count % 2 != 0) {
                m_data.clear();
                return calc->SetCmpError(this, "Wrong number of Table parameters");
            }
            return true;
        }
        // The order X, Y, Table must stay, as the three lists share one vector. The last call
        // leaves the number of grid values in count: 2 x values and 3 y values need 6.
        if (!read(m_table_x, m_nx) || !read(m_table_y, m_ny) || !read(m_table, count)) return false;
        if (count != m_nx * m_ny) {
            // m_nx and m_ny keep their counts here, so the emptied vector is what tells Table2 and
            // TableGains that there is no table.
            m_data.clear();
            // The doubled letter is the stored message.
            return calc->SetCmpError(this, "Wwrong number of Table parameters");
        }
        return true;
    } catch (const std::bad_alloc&) {
        m_data.clear();
        return calc->SetCmpError(this, "No enough memory");
    }
}

// Linear interpolation over the pairs. With the table 0,0,1,10,2,30 and x = 1.5 the segment is 2,
// the y values are 10 and 30, the fraction is 0.5 and the result 20. At x = 3 the fraction is 2,
// which extends the last segment to 50.
double CElemF::Table1(double x) const {
    const int n = static_cast<int>(m_data.size() / 2);
    if (n == 0) return 0.0;
    // Segment would return 0 for a single pair, and the index 2 * i - 1 below would then be
    // negative.
    if (n == 1) return m_data[1];
    std::vector<double> xs(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        xs[static_cast<std::size_t>(k)] = m_data[2 * static_cast<std::size_t>(k)];
    const int i = Segment(xs.data(), n, x);
    // Point k has its y at 2k + 1, so the left end i - 1 is at 2i - 1 and the right end i at 2i +
    // 1.
    const double y0 = m_data[2 * static_cast<std::size_t>(i) - 1];
    const double y1 = m_data[2 * static_cast<std::size_t>(i) + 1];
    if (CompareValues(xs[static_cast<std::size_t>(i) - 1], xs[static_cast<std::size_t>(i)]) == 0)
        return y0;
    return y0 + (y1 - y0) * Fraction(xs.data(), i, x);
}

// Bilinear interpolation on the grid. For x and y values 0,1 and the grid 0,10,20,30, the point x
// = 0.25, y = 0.5 weighs the corners by 0.375, 0.125, 0.375 and 0.125, which gives 12.5.
double CElemF::Table2(double x, double y) const {
    if (m_nx < 1 || m_ny < 1 || m_data.empty()) return 0.0;
    const double* X = m_data.data();
    const double* Y = X + m_nx;
    const double* Z = Y + m_ny;
    const int i = Segment(X, m_nx, x);
    const int j = Segment(Y, m_ny, y);
    const double fx = Fraction(X, i, x);
    const double fy = Fraction(Y, j, y);
    // Segment returns 0 only for an axis with a single value, so that axis drops out and the
    // lookup becomes constant or runs along the other axis.
    if (i < 1 && j < 1) return Z[0];
    if (i < 1) return fy * Z[j] + (1 - fy) * Z[j - 1];
    if (j < 1) return (1 - fx) * Z[i - 1] + fx * Z[i];
    // a and b are the right-hand corners on the lower and upper y row, and a - 1 and b - 1 the
    // left-hand ones. A row is m_nx values long because x varies fastest.
    const int a = (j - 1) * m_nx + i;
    const int b = j * m_nx + i;
    return (1 - fx) * (1 - fy) * Z[a - 1] + fx * (1 - fy) * Z[a] + (1 - fx) * fy * Z[b - 1] +
           fx * fy * Z[b];
}

// Index -1 addresses the time and the others follow the input pins. It has to run before the
// formula is evaluated or linearised, or the variables would hold older voltages.
void CElemF::SetVars(CCalc* calc, double t) {
    elem::SetInputVar(m_vars, -1, t);
    for (int i = 0; i < Inputs(); ++i)
        elem::SetInputVar(m_vars, i, calc->x[nodes[i]]);
}

bool CElemF::CalculateY(CCalc* calc, double t) {
    const int k = Inputs();
    // An input the block does not have reads as 0, which lets a custom block with fewer than two
    // inputs pass through here.
    const double x = k >= 1 ? calc->x[nodes[0]] : 0.0;
    const double y = k >= 2 ? calc->x[nodes[1]] : 0.0;
    const double K = m_k.value;
    switch (model) {
    case MODEL_FUNCTION: {
        SetVars(calc, t);
        double v = 0.0;
        // The result goes to a local first, so a formula that fails leaves the previous output in
        // m_out.
        if (!formula(m_func, v, calc->doc, &m_vars, owner, true))
            return calc->SetCmpError(this, m_global_errstr.c_str());
        m_out = v;
        return true;
    }
    case MODEL_PWR:
        m_out = K * OddPower(x, TwoInputs() ? y : m_pow.value);
        break;
    case MODEL_ABS:
        m_out = K * std::fabs(x);
        break;
    case MODEL_INT: {
        const double r = m_res.value;
        // Rounds to the nearest multiple of r, halves upward: with K = 1 and r = 0.5, x = 1.3
        // gives floor(3.1) * 0.5 = 1.5, and x = -1.25 gives -1. K scales the rounded value, so the
        // output steps are K * r.
        m_out = r > 0 ? K * r * std::floor(x / r + 0.5) : K * x;
        break;
    }
    case MODEL_LIM:
        m_out = x >= m_max.value ? m_max.value : x <= m_min.value ? m_min.value : x;
        break;
    case MODEL_MUL:
        m_out = K * x * y;
        break;
    case MODEL_DIV:
        // Division by a zero input is defined as 0, and Linearise leaves both gains at 0 to match.
        m_out = y == 0 ? 0.0 : K * x / y;
        break;
    case MODEL_SUM:
        m_out = K * (x + y);
        break;
    case MODEL_SUB:
        m_out = K * (x - y);
        break;
    case MODEL_MAX:
        m_out = K * (x > y ? x : y);
        break;
    case MODEL_MIN:
        m_out = K * (y <= x ? y : x);
        break;
    case MODEL_GT:
        // Equal inputs give logic 0 here and in the LT case.
        m_out = calc->LogicalToDouble(x < y || x == y ? 0 : 1);
        break;
    case MODEL_LT:
        m_out = calc->LogicalToDouble(y < x || y == x ? 0 : 1);
        break;
    case MODEL_MAG:
        m_out = K * std::sqrt(x * x + y * y);
        break;
    case MODEL_PHASE:
        // x is the first argument of atan2, so the angle is measured from the y axis: with K = 1,
        // x = 1 and y = 0 give 90, while x = 0 and y = 1 give 0.
        m_out = x == 0 && y == 0 ? 0.0 : K * std::atan2(x, y) * 180 / kPi;
        break;
    case MODEL_TABLE:
        m_out = TwoInputs() ? Table2(x, y) : Table1(x);
        break;
    case MODEL_BUS: {
        double sum = 0.0;
        for (int i = 0; i < k; ++i) {
            if (!calc->GetLogical(nodes[i])) continue;
            const double bit = std::ldexp(1.0, k - 1 - i);
            // The signed format is two's complement: only the top input, i = 0, has a negative
            // weight. With three inputs and the first and last high, the unsigned value is 4 + 1 =
            // 5 and the signed one -4 + 1 = -3.
            sum += i == 0 && m_format.index == 1 ? -bit : bit;
        }
        m_out = sum;
        break;
    }
    default:
        break;
    }
    return true;
}

// Writes the slopes of the table segment around the operating point. Linearise has already zeroed
// m_gains, so each early return means zero gain for what was not written.
void CElemF::TableGains(double x, double y) {
    if (!TwoInputs()) {
        const int n = static_cast<int>(m_data.size() / 2);
        if (n < 2) return;
        std::vector<double> xs(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            xs[static_cast<std::size_t>(k)] = m_data[2 * static_cast<std::size_t>(k)];
        const int i = Segment(xs.data(), n, x);
        const double x0 = xs[static_cast<std::size_t>(i) - 1];
        const double x1 = xs[static_cast<std::size_t>(i)];
        if (CompareValues(x0, x1) == 0) return;
        // With the table 0,0,1,10,2,30 and x = 1.5 this is (30 - 10) / (2 - 1) = 20. A single
        // slope serves the whole segment, including its extension past the table's end.
        m_gains[0] = (m_data[2 * static_cast<std::size_t>(i) + 1] -
                      m_data[2 * static_cast<std::size_t>(i) - 1]) /
                     (x1 - x0);
        return;
    }
    if (m_nx < 1 || m_ny < 1 || m_data.empty()) return;
    const double* X = m_data.data();
    const double* Y = X + m_nx;
    const double* Z = Y + m_ny;
    int i = Segment(X, m_nx, x);
    int j = Segment(Y, m_ny, y);
    // A segment of no width is marked 0, as for an axis with a single value, so that none of the
    // divisions below uses a zero width.
    if (i >= 1 && CompareValues(X[i - 1], X[i]) == 0) i = 0;
    if (j >= 1 && CompareValues(Y[j - 1], Y[j]) == 0) j = 0;
    if (i < 1 && j < 1) return;
    if (i < 1) {
        m_gains[1] = (Z[j] - Z[j - 1]) / (Y[j] - Y[j - 1]);
        return;
    }
    if (j < 1) {
        m_gains[0] = (Z[i] - Z[i - 1]) / (X[i] - X[i - 1]);
        return;
    }
    const double fx = Fraction(X, i, x);
    const double fy = Fraction(Y, j, y);
    const int a = (j - 1) * m_nx + i;
    const int b = j * m_nx + i;
    // Each slope is taken along both edges of the cell and blended by the position on the other
    // axis. For the axes 0,1 and 0,1 and the grid 0,10,20,30, the gains at x = 0.25, y = 0.5 are
    // 10 and 20.
    m_gains[0] = ((Z[b] - Z[b - 1]) * fy + (1 - fy) * (Z[a] - Z[a - 1])) / (X[i] - X[i - 1]);
    m_gains[1] = ((Z[b] - Z[a]) * fx + (1 - fx) * (Z[b - 1] - Z[a - 1])) / (Y[j] - Y[j - 1]);
}

// Fills m_gains with the partial derivatives of what CalculateY computes, taken at the present
// solution. The vector is zeroed first and never shorter than two, so a case may write g[1] freely
// and an unwritten gain means no small-signal path.
bool CElemF::Linearise(CCalc* calc) {
    const int k = Inputs();
    // One gain per input, however many inputs a custom block has.
    m_gains.assign(static_cast<std::size_t>(std::max(k, 2)), 0.0);
    const double x = k >= 1 ? calc->x[nodes[0]] : 0.0;
    const double y = k >= 2 ? calc->x[nodes[1]] : 0.0;
    const double K = m_k.value;
    double* g = m_gains.data();
    switch (model) {
    case MODEL_FUNCTION:
        // The formula is linearised with its time variable at 0.
        SetVars(calc, 0.0);
        return calc->LinearizeFunction(m_func, owner, &m_vars, g, k);
    case MODEL_PWR:
        if (!TwoInputs()) {
            const double p = m_pow.value;
            // Where the curve has no finite slope (x = 0 with a power below 1) the block
            // passes no small signal.
            if (x != 0 || p >= 1) g[0] = K * p * std::pow(std::fabs(x), p - 1);
        } else if (x != 0) {
            // The derivatives of the odd power by x and by y. The slope by x uses the magnitude
            // because it is the same on both sides of 0: x = -3, y = 2 and K = 1 give 6. The
            // logarithm needs x != 0, which the branch guarantees.
            g[0] = K * y * std::pow(std::fabs(x), y - 1);
            g[1] = K * OddPower(x, y) * std::log(std::fabs(x));
        }
        break;
    case MODEL_ABS:
        g[0] = x > 0 ? K : x < 0 ? -K : 0.0;
        break;
    case MODEL_LIM:
        // At or beyond a limit the output no longer follows x; between the limits it equals x, so
        // the slope is 1.
        g[0] = x >= m_max.value || x <= m_min.value ? 0.0 : 1.0;
        break;
    case MODEL_MUL:
        g[0] = K * y;
        g[1] = K * x;
        break;
    case MODEL_DIV:
        if (y != 0) {
            g[0] = K / y;
            // The quotient rule for y: with K = 1, x = 6 and y = 2 the gains are 0.5 and -1.5.
            g[1] = -K * x / (y * y);
        }
        break;
    case MODEL_SUM:
        g[0] = K;
        g[1] = K;
        break;
    case MODEL_SUB:
        g[0] = K;
        g[1] = -K;
        break;
    case MODEL_MAX:
        // Only the input that CalculateY passes through gets the gain. On a tie both methods
        // choose y, for the maximum and the minimum alike.
        g[x > y ? 0 : 1] = K;
        break;
    case MODEL_MIN:
        g[x < y ? 0 : 1] = K;
        break;
    case MODEL_MAG:
        // The magnitude has no slope at the origin, and the test also keeps the divisions away
        // from zero. For x = 3, y = 4 and K = 1 the gains are 0.6 and 0.8.
        if (const double m = std::sqrt(x * x + y * y); m != 0) {
            g[0] = K * x / m;
            g[1] = K * y / m;
        }
        break;
    case MODEL_PHASE:
        if (y != 0) {
            // d / y equals 180/pi * y / (x * x + y * y), the derivative of the angle by x in
            // degrees. This form divides by y, hence the test above.
            const double d = (180 / kPi) / (x * x / (y * y) + 1);
            g[0] = K * d / y;
            g[1] = -K * x * d / (y * y);
        }
        break;
    case MODEL_TABLE:
        TableGains(x, y);
        break;
    default:
        break;
    }
    return true;
}

// Returns the clock so that 1 is the active level in either view. An active edge is then a change
// from 0 to 1, and CheckZone needs no separate case for falling-edge blocks.
int CElemF::ClockLevel(CCalc* calc) const {
    const int level = calc->GetLogical(nodes[node_count - 1]) ? 1 : 0;
    return view == 1 ? 1 - level : level;
}

bool CElemF::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    const bool clocked = m_clocked != 0;
    switch (op) {
    case CALC_INIT:
        // The initial value is loaded only if model differs from run_model; otherwise m_out stays
        // as it is.
        if (model != run_model) m_out = m_ic.value;
        // The table is parsed here because CALC_OUTPUTS and CALC_AC_LINEARISE read m_data without
        // building it.
        if (model == MODEL_TABLE) return BuildTable(calc);
        return true;
    case CALC_CLEAR:
        m_data = {};
        m_nx = m_ny = 0;
        return true;
    case CALC_STAMP: {
        if (!elem::IsSecondPass(calc) || node_count < 1) return true;
        const int out = nodes[OutputPin()];
        if (!elem::IsAC(calc)) {
            // SetFunction is reached only if the output net passes CheckOut; a failure there ends
            // the stamp with false.
            return calc->CheckOut(out, this, -1) &&
                   calc->SetFunction(this, out, first_extra, m_clocked, m_out);
        }
        // In AC a clocked block adds nothing, since its held output does not follow small changes
        // at the inputs.
        if (clocked || first_extra == 0) return true;
        // The output is a voltage source from ground whose value is the gains times the
        // inputs; its current enters the output net.
        const int e = first_extra;
        // Row e holds V(out) minus the sum of gain times V(input) = 0. For Sub with K = 2 that is
        // V(out) - 2 V(x) + 2 V(y) = 0.
        calc->AddB(out, e, 1.0);
        calc->SetB(e, out, 1.0);
        for (int i = 0; i < Inputs() && static_cast<std::size_t>(i) < m_gains.size(); ++i)
            calc->AddB(e, nodes[i], -m_gains[static_cast<std::size_t>(i)]);
        return true;
    }
    case CALC_OUTPUTS:
        // A clocked block reports success without computing, as its output may change only in
        // CheckZone.
        return clocked || CalculateY(calc, t);
    case CALC_SOURCES:
        if (!clocked && node_count > 0)
            calc->FillFunction(first_extra != 0 ? first_extra : nodes[OutputPin()], m_out);
        return true;
    case CALC_UPDATE_INPUTS:
        // Records the level that CheckZone compares against, so that a clock already high at this
        // point does not count as an edge.
        if (clocked) state_aux = ClockLevel(calc);
        return true;
    case CALC_AC_LINEARISE:
        return clocked || Linearise(calc);
    case CALC_STAMP_FLOATING: {
        // The entries of nodes after the first node_count hold a group number per pin, so the
        // vector must be at least twice node_count long. The output gets 0 and each input, and the
        // clock, a number of its own: F_2C yields 1, 2, 0, 3.
        std::int32_t* group = nodes.data() + node_count;
        for (int p = 0; p < node_count; ++p)
            group[p] = p < Inputs() ? p + 1 : 0;
        if (clocked && node_count > 0) group[node_count - 1] = Inputs() + 1;
        return true;
    }
    default:
        return true;
    }
}

// The held output is the only value written. SaveIC looks it up by the key "f", so the key has to
// be the same in both.
AnsiString CElemF::GetState() const {
    AnsiString text;
    add_csv_hex(text, "f", m_out);
    return text;
}

AnsiString CElemF::SaveIC(bool store) {
    return elem::SaveICFromState(GetState(), store, {{"f", "IC", &m_ic}});
}

// Detects clock edges by comparing the present level with state_aux. The flag changed is set but
// never cleared here, so the caller has to initialise it.
bool CElemF::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (!m_clocked) return true;
    const int level = ClockLevel(calc);
    if (level == state_aux) return true;
    changed = true;
    // A trial call only reports the edge. Storing the level now would hide the edge from the
    // committing call that follows.
    if (!commit) return true;
    state_aux = level;
    // The return to the inactive level is recorded but leaves m_out alone; only the change to 1
    // samples the inputs, at the solver's present time.
    return level == 0 || CalculateY(calc, calc->t);
}

// Every kind of trace gets the same pair, node 0 and the output net, so a voltage trace shows the
// output against ground.
bool CElemF::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = 0;
    second_node = node_count > 0 ? nodes[OutputPin()] : 0;
    extra = 0;
    r = 0.0;
    return true;
}
