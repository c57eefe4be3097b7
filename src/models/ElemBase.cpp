/*
 * Helper functions that element models call for the steps they have in common. One group binds
 * parameter rows and moves state values into initial conditions, another stamps lags, shorts and
 * pin groups into the solver, and a third builds the pins and pictures of custom coil and block
 * symbols. The functions keep no state of their own: they work on the component, solver, table or
 * symbol passed in. Several rely on fixed layouts, such as group numbers behind the node numbers,
 * inputs at every third variable and coils as pairs of pins.
 */
#include "models/ElemBase.h"

#include "document/CustomElemType.h"
#include "values/NameValue.h"
#include "values/NumText.h"
#include "values/Number.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace elem {

// The pointers are written into the table itself, so binding a second component to the same table
// redirects its rows. The table must end with a row without a name; rows without a member function
// keep the value they had.
CParam* BindRows(CCmp& cmp, CParam* table) {
    if (!table) return nullptr;
    for (CParam* row = table; row->name; ++row)
        if (row->member) row->value = row->member(cmp);
    return table;
}

CParam* BindModelParams(CCmp& cmp) {
    const SElemModel* model = cmp.GetModel();
    return model ? BindRows(cmp, model->params) : nullptr;
}

bool SerializeCommon(CCmp& cmp, CXMLNode* node, bool params_only) {
    return node && cmp.SerializeCmpCore(node, params_only);
}

ELagMode LagMode(const CCalc* calc, double k, double f1, double held) {
    // Written as a negated comparison so that a NaN bandwidth also counts as off.
    if (k == 0.0 || !(f1 > 0.0)) return ELagMode::kOff;
    if (std::isinf(f1)) return ELagMode::kPlain;
    // An AC point counts as dynamic too, so held matters only in a static solution. There, k = 10
    // with f1 = 1e6 gives kHeld for a held value of 0 and kPlain for NaN.
    if (IsDynamic(calc)) return ELagMode::kLagged;
    return std::isnan(held) ? ELagMode::kPlain : ELagMode::kHeld;
}

void StampLag(CCalc* calc, int row, double k, double f1) {
    constexpr double kPi = 3.14159265358;
    const double gain = std::isinf(k) ? 1.0 : std::fabs(k);
    // For k = 100 and f1 = 1e6 this is 100 * 0.5 / 1e6 / pi, about 1.6e-5 s. The division needs f1
    // above 0, which LagMode ensures by answering kOff otherwise.
    const double tau = gain * 0.5 / f1 / kPi;
    calc->SetC(row, row, IsAC(calc) ? tau * calc->omega : tau);
}

bool CheckDiodeBit(CCalc* calc, bool commit, std::int32_t& mask, int i, int cathode, int anode,
                   int branch, double drop) {
    int bit = mask >> i & 1;
    if (!calc->CheckDState(commit, bit, cathode, anode, branch, drop, 0.0, false)) return false;
    // Only bit i changes: with mask 5, i = 1 and a new bit of 1, the mask becomes 7. When
    // CheckDState returns false, the mask is left as it was.
    mask = (mask & ~(1 << i)) | (bit != 0 ? 1 << i : 0);
    return true;
}

// The type number and the type pointer change together, since other code may go by either. The
// second test is an else branch, so one call cannot turn a component there and back.
bool Switch45(CCmp& cmp, std::int32_t op, const SElemType& straight, const SElemType& variant) {
    if (op == CALC_TO_45 && cmp.type_id == straight.type_id) {
        cmp.type_id = variant.type_id;
        cmp.type = &variant;
    } else if (op == CALC_FROM_45 && cmp.type_id == variant.type_id) {
        cmp.type_id = straight.type_id;
        cmp.type = &straight;
    }
    return true;
}

void SetGroups(CCmp& cmp, std::initializer_list<std::int32_t> groups) {
    // The nodes array holds the pins' node numbers first and their group numbers right after, so
    // it needs room for twice node_count. With four pins, pin 0's group is nodes[4]. Surplus
    // numbers in the list are dropped; pins without one are not written, so their 0 must already
    // be there.
    std::int32_t* group = cmp.nodes.data() + cmp.node_count;
    std::int32_t pin = 0;
    for (std::int32_t g : groups)
        if (pin < cmp.node_count) group[pin++] = g;
}

void SetPassiveGroups(CCmp& cmp, EControl control) {
    switch (control) {
    case EControl::kVoltage:
        SetGroups(cmp, {1, 1, 2, 3});
        break;
    case EControl::kCurrent:
        SetGroups(cmp, {1, 1, 2, 2});
        break;
    default:
        SetGroups(cmp, {1, 1});
        break;
    }
}

bool ReportIC(CCalc* calc, const CCmp& cmp, const char* tail) {
    calc->SetError((cmp.GetFullName() + tail).c_str());
    return false;
}

// Makes one change at most per call and reports it as false. The caller must not let drop and add
// hold together, or the value would be removed and added in turn and the search would not settle.
bool ReviewIC(CCalc* calc, const CCmp& cmp, double& state, bool drop, bool add) {
    if (!std::isnan(state) && drop) {
        state = std::numeric_limits<double>::quiet_NaN();
        return ReportIC(calc, cmp, " : IC removed");
    }
    if (std::isnan(state) && add) {
        state = 0.0;
        return ReportIC(calc, cmp, " : IC added");
    }
    return true;
}

bool StampSenseShort(CCalc* calc, CCmp& cmp, int c, int d, int k) {
    if (!calc->SetShort(c, d, k, 0.0)) return StampFailed(calc, &cmp);
    calc->SetYzShort(c, d);
    return true;
}

// Without commit this only finds out whether the segment would change, and state stays untouched.
void FollowControlZone(CCalc* calc, CPWL& table, double control, double present, bool commit,
                       double& state, bool& changed) {
    if (!commit) {
        changed = table.CheckPWL(control, false);
        return;
    }
    double k0 = 0.0;
    // The old slope has to be read before the committing call below moves the table to its new
    // segment.
    table.GetKU(&k0, nullptr);
    changed = table.CheckPWL(control, true);
    if (!changed) return;
    double k1 = 0.0;
    table.GetKU(&k1, nullptr);
    if (k1 != 0.0) {
        // With present = 10 and a slope going from 2 to 5, state becomes 10 * 2 / 5 = 4, and the
        // product of slope and value stays 20.
        state = present * k0 / k1;
        calc->reinit_request = true;
    }
}

AnsiString SaveICFromState(const AnsiString& state, bool store,
                           std::initializer_list<SStateIC> items) {
    return SaveICFromState(state, store, items.begin(), items.size());
}

AnsiString SaveICFromState(const AnsiString& state, bool store, const SStateIC* items,
                           std::size_t count) {
    AnsiString result;
    if (state.empty()) return result;
    for (const SStateIC& item : std::span(items, count)) {
        if (!store) {
            add_csv(result, item.ic_name);
            continue;
        }
        const double v = get_csv_hex(state, item.state_name, 0.0);
        // The same value goes into the IC and into the returned text, so the two agree.
        item.ic->SetVal(v);
        add_csv_double(result, item.ic_name, v);
    }
    return result;
}

// The three fillers put "x" at position 4, the place of input 0 in the rule 3k + 4. Their names
// start with a blank, which keeps them out of reach of expressions.
void CreateInputVars(CVarList& vars) {
    vars.ClearVarList();
    for (const char* name : {"t", " 1", " 2", " 3", "x"})
        vars.AddVar(name, NUM_DOUBLE, 0);
}

// Relies on the positions that CreateInputVars made: 0 for the time, 4 for the input. A variable
// that is absent or has no elements is passed over.
void SetInputVars(CVarList& vars, double t, double x) {
    if (SVar* var = vars.Var(0); var && !var->elements.empty())
        SetDoubleNumber(&var->elements[0], t);
    if (SVar* var = vars.Var(4); var && !var->elements.empty())
        SetDoubleNumber(&var->elements[0], x);
}

void CreateInputVars(CVarList& vars, const std::vector<AnsiString>& names) {
    vars.ClearVarList();
    vars.AddVar("t", NUM_DOUBLE, 0);
    for (std::size_t k = 0; k < names.size(); ++k) {
        // For the inputs "a" and "b" the list becomes t, three fillers, a at 4, two fillers, b at
        // 7. An unnamed second input would be called " 7".
        const int at = 3 * static_cast<int>(k) + 4;
        while (vars.Count() < at)
            vars.AddVar(" " + std::to_string(vars.Count()), NUM_DOUBLE, 0);
        const AnsiString& name = names[k];
        vars.AddVar(name.empty() ? " " + std::to_string(at) : name, NUM_DOUBLE, 0);
    }
}

// Input 1 goes to position 7; a negative k selects the time at position 0. A position that does
// not exist is ignored.
void SetInputVar(CVarList& vars, int k, double v) {
    if (SVar* var = vars.Var(k < 0 ? 0 : 3 * k + 4); var && !var->elements.empty())
        SetDoubleNumber(&var->elements[0], v);
}

void SetPWLLabels(CPWL& table, const char* arg, const char* slope, const char* title,
                  const char* function, bool inverse) {
    table.m_arg_label = arg;
    table.m_slope_label = slope;
    table.m_table_title = title;
    table.m_function_title = function;
    table.m_inverse = inverse;
}

bool PWLRange(const CPWL& table, std::int32_t& min, std::int32_t& max) {
    // Both limits are set even when the result is false, which happens for a table with a single
    // segment.
    min = table.m_base;
    max = table.m_top;
    return min < max;
}

void CGeneratedParams::Clear() {
    // The rows go first, so that no row is left pointing at a name already destroyed. The one row
    // that remains is the end row.
    m_rows.assign(1, CParam());
    m_names.clear();
}

void CGeneratedParams::Add(std::int32_t kind, std::string name, const char* unit, void* value) {
    m_names.push_back(std::move(name));
    // The row keeps a bare pointer to the text of the stored name. A deque does not move its
    // strings when it grows; a vector would, and short names would then dangle.
    CParam row(kind, m_names.back().c_str(), unit);
    row.value = value;
    // Inserted before the end row, which stays last. The insertion may move the rows, so a pointer
    // from Table() taken earlier is no longer valid.
    m_rows.insert(m_rows.end() - 1, row);
}

void CreateCoilSymbol(CCmp& cmp) {
    cmp.CreateCustomCmp();
    CCustomElemType& symbol = *cmp.custom;
    symbol.w = 1;
    symbol.h = 2;
    // One bit stands for a row: 3 is binary 11, which gives pins in rows 0 and 1.
    symbol.left[0] = 3;
    symbol.right[0] = 3;
}

namespace {

constexpr SPicture kMove = 'm', kLine = 'l', kDisc = 'e', kBar = 'b', kText = 't';

// Appends one coil to the picture: lead, turns, dot and, if asked, number. A pin of direction 0
// has its turns to the right; otherwise s = -1 mirrors them. There are two turns a grid row, each
// 16 units high. For h = 1 and y = 0 they are centred at 10 and 26, and the last ends at 32, level
// with the lower pin.
void DrawCoil(std::vector<SPicture>& out, const CPin& upper, const CPin& lower, std::int32_t coil,
              bool dot, bool numbered) {
    const SPicture x = 32 * upper.position.x;
    const SPicture y = 32 * upper.position.y;
    const SPicture bottom = 32 * lower.position.y;
    // With the lower pin not below the upper one the height is 0, and no turns are drawn.
    const SPicture h = std::max(0, lower.position.y - upper.position.y);
    const SPicture s = upper.direction == 0 ? 1 : -1;
    out.insert(out.end(), {kMove, x, y, kLine, x + 10 * s, y});
    for (SPicture j = 0; j < 2 * h; ++j) {
        const SPicture yj = y + 10 + 16 * j;
        out.insert(out.end(),
                   {kLine, x + 18 * s, yj - 8, kLine, x + 22 * s, yj - 4, kLine, x + 22 * s, yj,
                    kLine, x + 18 * s, yj + 4, kLine, x + 10 * s, yj + 6});
    }
    out.insert(out.end(), {kLine, x, bottom});
    if (dot)
        out.insert(out.end(), {kDisc, x + 17 * s, y - 6, 2});
    else
        out.insert(out.end(), {kDisc, x + 17 * s, bottom + 6, 2});
    if (!numbered) return;
    // The whole number, so that coils from the tenth on stay told apart.
    out.insert(out.end(), {kText, x + 2 * s, y + 16 * h, 8, 0});
    for (char digit : std::to_string(coil + 1))
        out.push_back(digit);
    // Ends the number's text only; LayOutCoils adds the 0 that ends the picture.
    out.push_back(0);
}

} // namespace

std::int32_t LayOutCoils(CCmp& cmp) {
    if (!cmp.custom) return 0;
    cmp.UpdateCustomCmp(1);
    CCustomElemType& symbol = *cmp.custom;
    const std::int32_t coils = static_cast<std::int32_t>(symbol.pins.size() / 2);
    // The layout gives each pair with the upper pin first, while the other coil functions expect
    // the lower pin at 2k. The swap is right only once after each fresh layout; a second one would
    // undo it.
    for (std::int32_t k = 0; k < coils; ++k)
        std::swap(symbol.pins[2 * k], symbol.pins[2 * k + 1]);
    // For height 2 the core runs from -4 to 36, four units past the pin rows at 0 and 32.
    std::vector<SPicture> picture = {kBar, 31, -4, 33, 32 * symbol.h - 28};
    for (std::int32_t k = 0; k < coils; ++k)
        DrawCoil(picture, symbol.pins[2 * k + 1], symbol.pins[2 * k], k, symbol.WindingDot(k),
                 coils >= 2);
    picture.push_back(0);
    symbol.SetPicture(std::move(picture));
    return coils;
}

void CoilEnds(const CCmp& cmp, std::int32_t coil, int& end0, int& end1) {
    end0 = cmp.nodes[2 * coil];
    end1 = cmp.nodes[2 * coil + 1];
    if (cmp.custom && cmp.custom->WindingDot(coil)) std::swap(end0, end1);
}

void SetCoilGroups(CCmp& cmp, std::int32_t coils) {
    std::int32_t* group = cmp.nodes.data() + cmp.node_count;
    // Two coils on four pins get the groups 1, 1, 2, 2: the ends of a coil belong together, while
    // the coils stay apart. The second condition keeps a pair from running past the last pin.
    for (std::int32_t k = 0; k < coils && 2 * k + 1 < cmp.node_count; ++k)
        group[2 * k] = group[2 * k + 1] = k + 1;
}

void AddPinStub(std::vector<SPicture>& picture, const CPin& pin) {
    static constexpr int kInward[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const SPicture x = 32 * pin.position.x;
    const SPicture y = 32 * pin.position.y;
    // A direction outside 0 to 3 is drawn as 0. As an example, a pin at {2, 0} with direction 2
    // gets a line from (64, 0) to (48, 0).
    const int d = pin.direction >= 0 && pin.direction < 4 ? pin.direction : 0;
    picture.insert(picture.end(),
                   {kMove, x, y, kLine, x + 16 * kInward[d][0], y + 16 * kInward[d][1]});
}

void DrawBlockFrame(CCustomElemType& c, bool clocked) {
    // For w = 1 and h = 2 the body spans 16 to 48 across and -16 to 48 down, so the 16-unit stub
    // of a pin at x = 64 just meets its edge.
    const SPicture right = 32 * c.w + 16;
    const SPicture bottom = 32 * c.h - 16;
    SPicture cx = 0;
    SPicture cy = 0;
    // The clock is the last pin, so a symbol without pins is drawn as an unclocked one.
    clocked = clocked && !c.pins.empty();
    if (clocked) {
        cx = 32 * c.pins.back().position.x;
        cy = 32 * c.pins.back().position.y;
    }
    std::vector<SPicture> picture = {kMove, 16, -16, kLine, right, -16, kLine, right, bottom};
    // The bottom edge is drawn from right to left: it stops 3 units before the clock, the pen
    // jumps the gap, and the next lines go on to the left corner and up to the start.
    if (clocked) picture.insert(picture.end(), {kLine, cx + 3, bottom, kMove, cx - 3, bottom});
    picture.insert(picture.end(), {kLine, 16, bottom, kLine, 16, -16});
    // The clock pin is left out here because it gets a shorter lead of 10 units below, which ends
    // where the triangle begins.
    const std::size_t stubs = c.pins.size() - (clocked ? 1 : 0);
    for (std::size_t p = 0; p < stubs; p++)
        AddPinStub(picture, c.pins[p]);
    if (clocked) picture.insert(picture.end(), {kMove, cx, cy, kLine, cx, cy - 10});
    picture.push_back(0);
    c.SetPicture(std::move(picture));
    if (!clocked) return;
    // The tip is at cy - 20, pointing up into the body; view 1 has the same triangle turned over,
    // with its tip at cy - 10.
    c.SetViewPictures(
        0,
        {kMove, cx, cy - 20, kLine, cx + 6, cy - 10, kLine, cx - 6, cy - 10, kLine, cx, cy - 20, 0},
        {});
    c.SetViewPictures(
        1,
        {kMove, cx, cy - 10, kLine, cx + 6, cy - 20, kLine, cx - 6, cy - 20, kLine, cx, cy - 10, 0},
        {});
}

} // namespace elem
