/*
 * Runs a C program, typed in or read from a file, as a circuit block: input voltages are copied
 * into program variables, the program runs, and other variables supply the output values. Init
 * compiles the text into m_tree, fills m_vars and ties each pin to a variable through m_pins;
 * CalculateY depends on all three. The shared base does the stamping and reads results back
 * through OutputValue. Failures during compiling or running go through ReportCode, which drops the
 * program and adds the failing source line to the message.
 */
#include "blocks/ElemCode.h"

#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "platform/LeadingInt.h"
#include "values/ErrStr.h"
#include "values/NameValue.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

enum : std::int32_t { kTypeCode = palette::TypeId("X_C") };

constexpr SPicture M = 'm', L = 'l', R = 'r', T = 't';

} // namespace

// Three input and three output stubs, the box and a "C".
const SPicture CElemCode::pict_code[] = {
    M,  0,  0, L,  16, 0, M,  0,  32, L,  16, 32, M,  0,   64, L,  16, 64, M,  96, 0, L,   80, 0, M,
    96, 32, L, 80, 32, M, 96, 64, L,  80, 64, R,  16, -16, 80, 80, T,  48, 34, 36, 0, 'C', 0,  0};

CParam CElemCode::m_param_code[] = {elem::Row<&CElemCode::m_code>(CParam::kCode, "Code", nullptr),
                                    elem::Row<&CElemCode::m_ic>(CParam::kTextList, "IC", nullptr),
                                    {}};
CParam CElemCode::m_param_file[] = {elem::Row<&CElemCode::m_file>(CParam::kCFile, "File", nullptr),
                                    elem::Row<&CElemCode::m_ic>(CParam::kTextList, "IC", nullptr),
                                    {}};

const SElemModel CElemCode::m_models_code[] = {
    {.name = "C", .id = MODEL_CODE, .params = m_param_code},
    {.name = "File", .id = MODEL_CODE_FILE, .params = m_param_file, .main_value = 0},
    {},
};

const SElemType CElemCode::m_elemtype[1] = {
    {.code = "X_C",
     .type_id = kTypeCode,
     .createcmp = CreateCmp<CElemCode>,
     .body = &body_custom,
     .picture = pict_code,
     .models = m_models_code,
     .display_name = "C-code",
     .label_points = {{{.name = {0, -28}, .value = {30, -28}},
                       {.name = {6, -30}, .value = {6, -30}},
                       {.name = {0, -28}, .value = {0, -28}},
                       {.name = {6, -30}, .value = {6, -30}}}},
     .help_id = 10810},
};

static const ElemTypeRegistration registration(CElemCode::m_elemtype);

AnsiString CodeLineAt(const AnsiString& text, int position, int& line) {
    line = 0;
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) return {};
    const std::size_t index = static_cast<std::size_t>(position - 1);
    std::size_t start = 0;
    for (int number = 1;; number++) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == AnsiString::npos) end = text.size();
        std::size_t next = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') next = end + 2;
        // A line's own characters and its line end belong to it.
        if (index < next) {
            line = number;
            return text.substr(start, end - start);
        }
        start = next;
    }
}

CElemCode::CElemCode(const SElemType* elem_type) : CCodeBlock(elem_type) {}

void CElemCode::CreateCustom() {
    CCodeBlock::CreateCustom();
    m_code.clear();
    m_file.clear();
    m_tree.reset();
    m_pins.clear();
}

bool CElemCode::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    m_code = node->AttributeSafe("c_code", m_code);
    m_file = node->AttributeSafe("file", m_file);
    if (with_ic) m_ic = node->AttributeSafe("ic", m_ic);
    return true;
}

CParam* CElemCode::GetParams() {
    return elem::BindModelParams(*this);
}

AnsiString CElemCode::InputName(int i) const {
    return ListName(custom ? custom->in_names : AnsiString(), i,
                    "unnamed_in_" + std::to_string(i + 1));
}

// Unnamed outputs are numbered on from the inputs: with two inputs the first output is
// "unnamed_out_3". BindPin turns these names into variables, so the program can use them too.
AnsiString CElemCode::OutputName(int i) const {
    return ListName(custom ? custom->out_names : AnsiString(), i,
                    "unnamed_out_" + std::to_string(m_inputs + i + 1));
}

// The output's name as the program knows it, also for unnamed outputs.
AnsiString CElemCode::GetPinName(std::int32_t pin) const {
    return OutputName(pin);
}

// Looks the variable up afresh on each call, because adding variables may move them in memory.
// Returns null for a pin that is not bound or whose element no longer exists, so callers must test
// the result.
double* CElemCode::PinValue(int pin) {
    if (pin < 0 || static_cast<std::size_t>(pin) >= m_pins.size()) return nullptr;
    const SPinValue& bound = m_pins[static_cast<std::size_t>(pin)];
    SVar* var = m_vars.Var(bound.var);
    if (!var || bound.element >= var->elements.size()) return nullptr;
    return &var->elements[bound.element].d;
}

bool CElemCode::OutputValue(int i, double& value) const {
    const double* v = const_cast<CElemCode*>(this)->PinValue(m_inputs + i);
    if (!v) return false;
    value = *v;
    return true;
}

// Always returns false, so callers can return its result directly. The message is taken by value
// because ClearError runs before it is used, and callers pass the run's own error text. An empty
// message means that the run was stopped, and no error is set. With m_tree gone, CalculateY does
// nothing until the next Init.
bool CElemCode::ReportCode(CCalc* calc, AnsiString message, bool ic) {
    m_tree.reset();
    calc->ClearError();
    if (message.empty()) return false;
    calc->SetCmpError(this, message.c_str());
    if (ic) {
        AddErrorLine(calc, "IC : " + m_ic);
        return false;
    }
    int line = 0;
    const AnsiString text = CodeLineAt(m_code, C_error_position, line);
    if (line > 0 && !text.empty())
        AddErrorLine(calc, "Line " + std::to_string(line) + " : " + text);
    return false;
}

// For the File model an attachment takes precedence over the file on disk. Either way the text
// lands in m_code, which is what Init compiles and where ReportCode looks up the failing line.
bool CElemCode::LoadProgram(CCalc* calc) {
    if (model != MODEL_CODE_FILE) return true;
    if (!attachment.empty()) {
        m_code = attachment;
        return true;
    }
    if (m_file.empty()) return calc->SetCmpError(this, "No file name");
    const AnsiString full = calc->doc ? calc->doc->GetFullFileName(m_file, "") : AnsiString();
    if (full.empty()) return calc->SetCmpError(this, ("Can't find " + m_file).c_str());
    TStringList lines;
    if (!LoadFromFile(&lines, full)) return calc->SetCmpError(this, m_global_errstr.c_str());
    m_code = GetStringListText(&lines);
    return true;
}

// Ties a pin name to a double variable, creating it if the program has not declared it. "x[3]"
// splits into base x and index 3, so a new x gets 4 elements and an existing shorter array grows
// to 4. A plain name has index -1 and binds element 0, even when the variable is an array.
bool CElemCode::BindPin(CCalc* calc, const AnsiString& name, SPinValue& bound) {
    AnsiString base = name;
    int index = -1;
    if (!name.empty() && name.back() == ']') {
        const std::size_t open = name.find('[');
        if (open != AnsiString::npos) {
            base = name.substr(0, open);
            const std::string_view digits =
                std::string_view(name).substr(open + 1, name.size() - open - 2);
            index = kx9::LeadingInt(digits);
            // An index outside a sane range would ask for a huge array or none.
            if (index < 0 || index > kMaxPinIndex)
                return calc->SetCmpError(this,
                                         ("Array index out of range: '" + name + "'").c_str());
        }
    }
    SVar* var = m_vars.FindVar(base, 0);
    if (!var) {
        var = m_vars.AddVar(base, NUM_DOUBLE, index >= 0 ? index + 1 : 0);
        if (!var) return calc->SetCmpError(this, "Can't create variable");
    } else {
        // PinValue hands out the element's double field directly, so a variable of another type
        // cannot be bound.
        if (var->elements[0].type != NUM_DOUBLE)
            return calc->SetCmpError(this, ("Variable type mismatch: '" + name + "'").c_str());
        if (index >= 0 && var->size == 0)
            return calc->SetCmpError(this, ("Variable/array mismatch: '" + name + "'").c_str());
        if (index >= var->size && !var->SetArraySize(index + 1))
            return calc->SetCmpError(this, ("Cannot increase array size: '" + name + "'").c_str());
    }
    // Indices stay valid while variables are appended; pointers might not.
    for (int k = m_vars.Count() - 1; k >= 0; k--)
        if (m_vars.Var(k) == var) bound.var = k;
    bound.element = index > 0 ? static_cast<std::size_t>(index) : 0;
    return true;
}

// The order matters: compile, add t, run the program once if it has a main part, bind the pins,
// run its initialisation, then apply IC. Variables made by that first run are thus found by
// BindPin with their own types, and the IC assignments have the last word over starting values.
bool CElemCode::Init(CCalc* calc, double /*t*/) {
    try {
        m_tree = std::make_unique<CCNode>();
    } catch (const std::bad_alloc&) {
        return calc->SetCmpError(this, "No enough memory");
    }
    m_tree->cmps = owner;
    m_tree->calc = calc;
    if (!LoadProgram(calc)) {
        m_tree.reset();
        return false;
    }
    if (!m_tree->CompileCCode(m_code)) return ReportCode(calc, m_global_errstr, false);
    m_run_mode = m_tree->GetCNodeType(CNODE_MAIN) ? CMODE_MAIN : CMODE_ALL;
    // A continued run keeps its variables and bindings; only the program is new.
    if (run_model != 0 && m_pins.size() == static_cast<std::size_t>(m_inputs + m_outputs))
        return true;

    m_vars.ClearVarList();
    m_pins.clear();
    // Must be the first variable, since CalculateY writes the time to variable 0.
    if (!m_vars.AddVar("t", NUM_DOUBLE, 0)) return calc->SetCmpError(this, "Can't create variable");
    calc->ClearError();
    if (m_run_mode == CMODE_MAIN && m_tree->ExecuteCCode(0, &m_vars, 0, CMODE_ALL) == CRUN_ERROR)
        return ReportCode(calc, calc->GetError(), false);
    m_pins.assign(static_cast<std::size_t>(m_inputs + m_outputs), SPinValue{});
    for (int p = 0; p < m_inputs + m_outputs; p++) {
        const AnsiString name = p < m_inputs ? InputName(p) : OutputName(p - m_inputs);
        if (!BindPin(calc, name, m_pins[static_cast<std::size_t>(p)])) {
            m_tree.reset();
            return false;
        }
    }
    if (m_run_mode == CMODE_MAIN &&
        m_tree->ExecuteCCode(0, &m_vars, m_vars.Count(), CMODE_INIT) == CRUN_ERROR)
        return ReportCode(calc, calc->GetError(), false);
    if (!m_ic.empty()) {
        AnsiString message;
        if (!RunIC(calc, message)) return ReportCode(calc, message, true);
    }
    return true;
}

// Copies the time and the input voltages into their variables, then runs the program in the mode
// chosen by Init. Without a program it succeeds and leaves the outputs as they are.
bool CElemCode::CalculateY(CCalc* calc, double t) {
    C_error_position = 0;
    if (!m_tree || m_vars.Count() == 0) return true;
    SetDoubleNumber(&m_vars.Var(0)->elements[0], t);
    for (int i = 0; i < m_inputs; i++)
        if (double* v = PinValue(i)) *v = calc->x[static_cast<std::size_t>(InputNode(i))];
    const int c = m_vars.Count();
    if (m_tree->ExecuteCCode(0, &m_vars, c, m_run_mode) == CRUN_ERROR) {
        const AnsiString message = calc->GetError();
        ReportCode(calc, message, false);
        return false;
    }
    // Removes the variables that this run appended, so the list does not grow with every call.
    m_vars.SetSize(c);
    return true;
}

bool CElemCode::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Init(calc, t);
    case CALC_CLEAR:
        // Emptying m_pins also makes the next Init of a block with pins rebuild its variables and
        // bindings instead of continuing with the old ones.
        m_tree.reset();
        m_pins.clear();
        m_out_extra.clear();
        return true;
    default:
        return BlockOp(calc, op, t, 0, true);
    }
}
