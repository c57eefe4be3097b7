/*
 * Connects a block with input pins, output pins and an optional clock pin to the circuit solver.
 * UpdateCustom derives the pin counts and the clocked flag, on which the other methods rely. The
 * solver's steps come in through BlockOp: an unclocked block calculates its outputs there and
 * hands them over in StampOutputs and FillOutputs. A clocked block calculates in CheckZone, when
 * its clock level becomes 1, and hands the values over in StampOutputs alone. The variables in
 * m_vars can be set from the initial-condition text by RunIC and written back to such text by
 * GetState and SaveIC.
 */
#include "blocks/CodeBlock.h"

#include "blocks/CCNode.h"
#include "document/CustomElemType.h"
#include "models/ElemBase.h"
#include "values/ErrStr.h"
#include "values/NameValue.h"
#include "values/TextFile.h"

#include <cmath>

// A text that ends in a line feed is extended directly, and the line gets its own line feed, so
// that the next call can extend it the same way.
void AddErrorLine(CCalc* calc, const AnsiString& line) {
    if (!calc->error_text.empty() && calc->error_text.back() == '\n')
        calc->error_text += line + "\n";
    else
        calc->AddError(line.c_str());
}

CCodeBlock::CCodeBlock(const SElemType* elem_type) : CCmp(elem_type) {}

// An index outside the list and an empty item both give the fallback.
AnsiString CCodeBlock::ListName(const AnsiString& list, int i, const AnsiString& fallback) {
    TStringList items;
    SetStringListCommaText(&items, list);
    if (i >= 0 && i < items.Count() && !items[i].empty()) return items[i];
    return fallback;
}

void CCodeBlock::CreateCustom() {
    CreateCustomCmp();
    CCustomElemType& c = *custom;
    c.w = 2;
    c.h = 3;
    for (auto& mask : c.left)
        mask = 0;
    for (auto& mask : c.right)
        mask = 0;
    // One bit per pin: three inputs on the left and three outputs on the right, matching the three
    // names in each list below. With bottom at 0 the block starts unclocked.
    c.left[0] = 0b111;
    c.right[0] = 0b111;
    c.top = 0;
    c.bottom = 0;
    c.in_names = "x1,x2,x3";
    c.out_names = "y1,y2,y3";
    c.var_names.clear();
    c.default_names = true;
    m_ic.clear();
    m_out_extra.clear();
}

void CCodeBlock::UpdateCustom() {
    if (!custom) return;
    CCustomElemType& c = *custom;
    m_clocked = c.bottom != 0 ? 1 : 0;
    UpdateCustomCmp(m_clocked ? 2 : 1);
    const int count = static_cast<int>(c.pins.size());
    m_inputs = 0;
    // The clock is the last pin and is left out of the count. With 7 pins, one of them the clock
    // and 3 of direction 0, there are 3 inputs and 7 - 1 - 3 = 3 outputs.
    for (int p = 0; p < count - m_clocked; p++)
        if (c.pins[static_cast<std::size_t>(p)].direction == 0) m_inputs++;
    m_outputs = count - m_clocked - m_inputs;

    elem::DrawBlockFrame(c, m_clocked != 0);
}

std::int32_t CCodeBlock::GetCmpPinType(std::int32_t /*pin*/) const {
    return 2;
}

// Numbers run on from first, and 0 marks an output without an extra node. If outputs 0 and 2 of 3
// have bit 4 in their node type and first is 20, m_out_extra becomes 20, 0, 21 and the result is
// 2.
std::int32_t CCodeBlock::CreateExtraNodes(CCalc* calc, std::int32_t first) {
    m_out_extra.assign(static_cast<std::size_t>(m_outputs > 0 ? m_outputs : 0), 0);
    extra_count = 0;
    if (!m_clocked) {
        for (int i = 0; i < m_outputs; i++)
            if (calc->GetNodeType(OutputNode(i)) & 4)
                m_out_extra[static_cast<std::size_t>(i)] = first + extra_count++;
    }
    first_extra = extra_count > 0 ? first : 0;
    return extra_count;
}

std::int32_t CCodeBlock::GetExtraNode(std::int32_t i) const {
    // i counts only the outputs that have an extra node, as it goes down only at nonzero entries:
    // in 20, 0, 21 index 1 gives 21.
    for (std::int32_t extra : m_out_extra)
        if (extra != 0 && i-- == 0) return extra;
    return 0;
}

bool CCodeBlock::BlockOp(CCalc* calc, std::int32_t op, double t, int first_pin, bool infinite) {
    switch (op) {
    case CALC_STAMP:
        return StampOutputs(calc, first_pin, infinite);
    case CALC_OUTPUTS:
        return m_clocked || CalculateY(calc, t);
    case CALC_SOURCES:
        return FillOutputs(calc, infinite);
    case CALC_UPDATE_INPUTS:
        UpdateClock(calc);
        return true;
    case CALC_STAMP_FLOATING:
        SetPinGroups();
        return true;
    default:
        return true;
    }
}

bool CCodeBlock::InfiniteOutput(CCalc* calc, int i) {
    const AnsiString text = "infinite output '" + OutputName(i) + "'";
    return calc->SetCmpError(this, text.c_str());
}

bool CCodeBlock::StampOutputs(CCalc* calc, int first_pin, bool infinite) {
    if (!elem::IsSecondPass(calc) || elem::IsAC(calc)) return true;
    for (int i = 0; i < m_outputs; i++) {
        double v = 0.0;
        if (!OutputValue(i, v)) continue;
        const int node = OutputNode(i);
        if (!calc->CheckOut(node, this, first_pin + i)) return false;
        // Tested here for clocked blocks only; FillOutputs makes the same test for unclocked ones.
        if (m_clocked && infinite && std::isinf(v)) return InfiniteOutput(calc, i);
        const int extra = static_cast<std::size_t>(i) < m_out_extra.size()
                              ? m_out_extra[static_cast<std::size_t>(i)]
                              : 0;
        if (!calc->SetFunction(this, node, extra, m_clocked, v)) return false;
    }
    return true;
}

bool CCodeBlock::FillOutputs(CCalc* calc, bool infinite) {
    if (m_clocked) return true;
    for (int i = 0; i < m_outputs; i++) {
        double v = 0.0;
        if (!OutputValue(i, v)) continue;
        if (infinite && std::isinf(v)) return InfiniteOutput(calc, i);
        const int extra = static_cast<std::size_t>(i) < m_out_extra.size()
                              ? m_out_extra[static_cast<std::size_t>(i)]
                              : 0;
        // The value goes to the extra node where CreateExtraNodes gave one, else to the output's
        // own node.
        calc->FillFunction(extra != 0 ? extra : OutputNode(i), v);
    }
    return true;
}

int CCodeBlock::ClockLevel(CCalc* calc) const {
    const int level = calc->GetLogical(ClockNode()) ? 1 : 0;
    // View 1 inverts the clock, so that such a block calculates when the signal falls.
    return view == 1 ? 1 - level : level;
}

void CCodeBlock::UpdateClock(CCalc* calc) {
    // Takes over the present level without calculating, so that CheckZone sees only later changes
    // as edges.
    if (m_clocked) m_clock = ClockLevel(calc);
}

void CCodeBlock::SetPinGroups() {
    // The groups lie behind the node numbers in the same array, which must hold twice node_count
    // entries. Three inputs, three outputs and a clock give 1, 2, 3, 0, 0, 0, 4.
    std::int32_t* group = nodes.data() + node_count;
    for (int p = 0; p < node_count; p++)
        group[p] = p < m_inputs ? p + 1 : 0;
    if (m_clocked && node_count > 0) group[node_count - 1] = m_inputs + 1;
}

bool CCodeBlock::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (!m_clocked) return true;
    const int level = ClockLevel(calc);
    if (level == m_clock) return true;
    changed = true;
    // Without commit the edge is only announced; m_clock keeps the old level, so a later call with
    // commit still finds the edge and acts on it.
    if (!commit) return true;
    m_clock = level;
    return level == 0 || CalculateY(calc, calc->t);
}

void CCodeBlock::CirTools(SCirTools* tools) {
    if (tools && tools->tool == 1 && tools->options >= 0) m_ic.clear();
}

bool CCodeBlock::RunIC(CCalc* calc, AnsiString& message) {
    // Only the top-level commas separate assignments: "k=max(1,2)" stays whole.
    AnsiString program;
    // Turns the list into statements: "u=1,k=max(1,2)" becomes "u=1;k=max(1,2);".
    for (const AnsiString& item : SplitTopLevelCommas(m_ic))
        program += item + ";";
    CCNode tree;
    tree.cmps = owner;
    tree.calc = calc;
    if (!tree.CompileCCode(program)) {
        message = m_global_errstr;
        return false;
    }
    // Errors of the run go to the solver's text because tree.calc is set. Clearing it first keeps
    // older messages out of the one returned; syntax errors come from m_global_errstr instead.
    calc->ClearError();
    if (tree.ExecuteCCode(0, &m_vars, m_vars.Count(), CMODE_ALL) != CRUN_ERROR) return true;
    message = calc->GetError();
    return false;
}

AnsiString CCodeBlock::GetState() const {
    AnsiString list;
    for (int k = StateFirst(); k < m_vars.Count(); k++) {
        const SVar* v = m_vars.Var(k);
        // An array of one element is written without an index, which an assignment reads back as
        // element 0. Longer ones give an entry per element, such as a[0] and a[1].
        if (v->size < 2) {
            add_csv_string(list, v->name, OutNumber(&v->elements[0]));
            continue;
        }
        for (int i = 0; i < v->size; i++)
            add_csv_string(list, v->name + "[" + std::to_string(i) + "]",
                           OutNumber(&v->elements[static_cast<std::size_t>(i)]));
    }
    AnsiString text;
    add_csv_list(text, "s", list);
    return text;
}

AnsiString CCodeBlock::SaveIC(bool store) {
    // Without store only the label is returned and m_ic stays unchanged; with it the current state
    // replaces the initial conditions.
    if (!store) return "IC";
    m_ic = get_csv_list(GetState(), "s", "");
    AnsiString text;
    add_csv_list(text, "IC", m_ic);
    return text;
}
