#pragma once
// The constant records that describe element types and their models: each element unit keeps
// its rows in static tables and registers them with the element-type registry (ElemSet.h).

#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

class CCmp;
class CParam;

// A pin of a symbol view, in grid units relative to the symbol's origin.
class CPin {
public:
    TPoint position{};
    // Side from which the pin leaves the symbol: 0 left, 1 up, 2 right, 3 down, -1 diagonal.
    std::int32_t direction = 0;
    // The reference pin that the schematic drawing distinguishes; at most one per view.
    bool first = false;

    constexpr CPin() = default;
    constexpr CPin(TPoint pos, std::int32_t dir, bool is_first)
        : position(pos), direction(dir), first(is_first) {}

    constexpr void SetPin(TPoint pos, std::int32_t dir, bool is_first) {
        position = pos;
        direction = dir;
        first = is_first;
    }
};
// The symbols' pin tables need no destructor registered at program start.
static_assert(std::is_trivially_destructible_v<CPin>);

// The global model ids held in a component's model field and in each model record. One id may
// name models of several types; documents store the model's name, not its id.
enum MODEL_ID : std::int32_t {
    MODEL_VAR = 1,
    MODEL_LABEL = 2,
    MODEL_SINGLE = 3,
    MODEL_PULSE = 4,
    MODEL_STEP = 5,
    MODEL_SIN = 6,
    MODEL_FUNCTION = 7,
    MODEL_FILE = 8,
    MODEL_LIST = 9,
    MODEL_SUBCIR = 10,
    MODEL_PWL = 11,
    MODEL_R = 12,
    MODEL_C = 13,
    MODEL_L = 14,
    MODEL_DIODE = 15, // also Zener and Thyristor
    MODEL_V = 16,     // also I, Gate and Voltmeter
    MODEL_SWITCH = 17,
    MODEL_LINEAR = 18,
    MODEL_AMPEREMETER = 19,
    MODEL_OPAMP = 20,
    MODEL_COMPARATOR = 21,
    MODEL_TRANSISTOR = 22,
    MODEL_FET = 23,
    MODEL_LINE = 24,
    MODEL_LOSSY = 25,
    MODEL_DELAY = 26,
    MODEL_TRANSFORMER = 27, // also Winding
    MODEL_PWR = 28,
    MODEL_ABS = 29,
    MODEL_INT = 30,
    MODEL_LIM = 31,
    MODEL_MUL = 32,
    MODEL_DIV = 33,
    MODEL_SUM = 34,
    MODEL_SUB = 35,
    MODEL_MAX = 36,
    MODEL_MIN = 37,
    MODEL_GT = 38,
    MODEL_LT = 39,
    MODEL_MAG = 40,
    MODEL_PHASE = 41,
    MODEL_STORAGE = 42,
    MODEL_SH = 43,
    MODEL_LOGIC = 44,
    MODEL_VCO = 45, // also CCO
    MODEL_WATTMETER = 46,
    MODEL_COUPLER = 47,
    MODEL_PWM = 48,
    MODEL_CODE = 49,
    MODEL_DLL = 50,
    MODEL_SOFT = 51,
    MODEL_PWL_I = 52,
    MODEL_TABLE = 53,
    MODEL_TRACE = 54,
    MODEL_INTEGRAL = 55,
    MODEL_CODE_FILE = 56,
    MODEL_FET_D = 57,
    MODEL_DELAY2 = 58,
    MODEL_IC = 59,
    MODEL_BUS = 60,
    MODEL_POTENTIOMETER = 61,
    MODEL_CLOCK = 62,
    MODEL_POLY1 = 63,
    MODEL_POLY2 = 64,
    MODEL_POLY3 = 65,
    MODEL_POLY4 = 66,
    MODEL_POLY5 = 67,
    MODEL_ONE_SHOT = 68,
    MODEL_STEPS = 69,
    MODEL_ON = 70,  // also High
    MODEL_OFF = 71, // also Low
    MODEL_ROOTS = 72,
    MODEL_SWEEP = 73,
};

// Trace kinds that a model offers (SElemModel::flags).
enum : std::int32_t {
    TRACE_FLAG_VOLTAGE = 1,
    TRACE_FLAG_CURRENT = 2,
    TRACE_FLAG_POWER = 4,
    TRACE_FLAG_STATE = 8,
    TRACE_FLAG_VARIABLE = 16,
    TRACE_FLAG_AC_SOURCE = 32,
};

// A picture: a stream of 32-bit drawing commands, interpreted by the schematic drawing.
using SPicture = std::int32_t;

// One symbol view. The list of a type ends with an entry whose pins pointer is null.
struct SElemView {
    const CPin* pins = nullptr;          // one per pin, in pin order
    const SPicture* picture = nullptr;    // null: the type's default picture
    const SPicture* picture_on = nullptr; // drawn when the component is on (switches)
};

// What a model row promises the solver (SElemModel::passes), so that the solver leaves the
// model's components out of some passes of a run. ElemBaseTest runs every marked model through
// the passes that its marks let the solver skip and checks that they change nothing.
enum class EPassMarks : std::uint8_t {
    kNone = 0,
    // The model has no work in a step of a transient run: CALC_OUTPUTS, CALC_SOURCES and
    // CALC_ACCEPT change nothing and answer true, CheckState answers false and CheckZone true
    // without a change, whatever the solution. The solver leaves such components out of its loops
    // over every step.
    kIdleInSteps = 1,
    // The model stamps in the first stamping pass only: CALC_STAMP in the second pass changes
    // nothing and answers true. The solver leaves such components out of that pass.
    kFirstPassOnly = 2,
    // The model has no outputs, sources or accepting work in a step: CALC_OUTPUTS, CALC_SOURCES and
    // CALC_ACCEPT change nothing and answer true (CheckState and CheckZone may work). The solver
    // leaves such components out of those three passes of every step.
    kQuietInSteps = 4,
    // In a dynamic solve of a transient run the model's stamps (CALC_STAMP in both passes,
    // CALC_STAMP_SECOND, CALC_STAMP_FLOATING) follow from nothing but the component's state and
    // forced flag, its parameters as checked at the run's start, the solver's modes
    // (integration, transient, steady_state, diode_leak, float_fix, Zero()) and what the other
    // stamps of the pass wrote; not from t, dt, x or y, nor from what the other operations set.
    // A pass whose components all keep to it is taken back from a copy of an equal earlier one.
    kStampsByState = 8,
};

constexpr EPassMarks operator|(EPassMarks a, EPassMarks b) {
    return static_cast<EPassMarks>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
// Whether marks holds every mark of wanted.
constexpr bool HasMarks(EPassMarks marks, EPassMarks wanted) {
    return (static_cast<std::uint8_t>(marks) & static_cast<std::uint8_t>(wanted)) ==
           static_cast<std::uint8_t>(wanted);
}

// One model of a type. The list of a type ends with a record whose name is null; its first
// record is a new component's model.
struct SElemModel {
    const char* name = nullptr; // shown to the user and stored as the "model" attribute
    std::int32_t id = 0;        // MODEL_ID
    // The model's parameter table, closed by a row without a name; GetParams binds it to one
    // component. Null when the model has no parameters.
    CParam* params = nullptr;
    // Text beside the symbol: a parameter index, -1 the model's name, -2 nothing.
    std::int32_t main_value = -2;
    // Extra unknowns that the default CreateExtraNodes reserves for a run.
    std::int32_t extra = 0;
    std::int32_t flags = 0; // TRACE_FLAG_* bits
    const SPicture* overlay = nullptr;
    // What the model promises the solver about the passes of a run (EPassMarks).
    EPassMarks passes = EPassMarks::kNone;
    // The value the Components window lists when it is not the text beside the symbol: a
    // parameter index; -1 lists what main_value names.
    std::int32_t list_value = -1;
};

struct SElemType;

// Where the two labels beside a symbol stand for one direction of the component, as offsets
// in picture units.
struct SLabelPoints {
    TPoint name{};
    TPoint value{};

    friend bool operator==(const SLabelPoints&, const SLabelPoints&) = default;
};

// Makes a component of the type, or null when construction fails.
using CreateCmpFunc = std::unique_ptr<CCmp> (*)(const SElemType* type);

// One element type. The code is the key stored in documents; a leading underscore marks a
// hidden 45-degree variant.
struct SElemType {
    const char* code = nullptr;
    std::int32_t type_id = 0;
    CreateCmpFunc createcmp = nullptr;
    std::int32_t pins = 0; // 0 for types whose pins come from a custom symbol
    const TRect* body = nullptr;
    const SPicture* picture = nullptr;
    const SElemView* views = nullptr;
    const SElemModel* models = nullptr;
    // How the symbol's orientation changes when the view index wraps: 1 most simple symbols,
    // 2 the 45-degree variants, -1 asymmetric multi-pin symbols, 0 blocks and custom symbols.
    std::int32_t orientation_rule = 0;
    const char* display_name = nullptr; // may hold a line break
    std::array<SLabelPoints, 4> label_points{}; // for each direction 0 to 3 of the component
    std::int32_t help_id = 0;
};
