// The interpreter of CCNode trees: statement lists with their scopes, loops watched for the
// solver's terminate flag and time-out, switch with fall-through, assignments and declarations.

#include "blocks/CCNode.h"
#include "solver/Calc.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NameValue.h"
#include "values/Number.h"

#include <cstdint>
#include <string>

namespace {

// Trims in place, without a new text when there is nothing to trim.
void TrimInPlace(AnsiString& text) {
    // The casts matter where char is signed: a byte above 127 would be negative there and pass for
    // a blank. An empty text goes on to Trim, as front() and back() need at least one character.
    if (!text.empty() && static_cast<unsigned char>(text.front()) > ' ' &&
        static_cast<unsigned char>(text.back()) > ' ')
        return;
    text = kx9::Trim(text);
}

} // namespace

// Returns false in both cases, so that a failing step can report and leave in one statement. With
// a solver the message goes to its error text, without one it stays in m_global_errstr.
bool CCNode::Report(const AnsiString& message) {
    if (calc)
        calc->SetError(message.c_str());
    else
        m_global_errstr = message;
    return false;
}

// A failure is not reported here: the message stays in m_global_errstr, and the callers hand it to
// Report. The value comes back through result; out only fills the evaluator's parameter.
bool CCNode::Evaluate(const AnsiString& expression, CVarList* vars, SNumber* result) {
    double out = 0.0;
    return formula(expression, out, calc ? calc->doc : nullptr, vars, cmps, true, nullptr, result,
                   false, false, 0, true);
}

bool CCNode::formula_c(AnsiString& expression, CVarList* vars, SNumber* result) {
    TrimInPlace(expression);
    return Evaluate(expression, vars, result) || Report(m_global_errstr);
}

// Without an assignment sign the whole text is evaluated. Otherwise the right side runs as a
// command of its own, so that "a=b=3", split at its first sign, stores 3 in b and then gives a the
// value that b holds afterwards.
bool CCNode::ExecuteCCommand(AnsiString& command, CVarList* vars, SNumber* result) {
    TrimInPlace(command);
    if (command.empty()) return true;
    AnsiString name;
    AnsiString right;
    AnsiString index;
    const int op = find_equal_sign(command, name, right, index);
    if (op == ASSIGN_NONE) return Evaluate(command, vars, result) || Report(m_global_errstr);

    // The search starts at variable 0 and so covers the enclosing scopes too. It comes before the
    // right side runs, so an unknown name fails without any assignment nested in that side taking
    // place.
    SVar* var = vars ? vars->FindVar(name, 0) : nullptr;
    if (!var) return Report("Variable '" + name + "' not found");
    SNumber value{};
    if (right.empty()) {
        // Nothing to assign: the evaluator's own message for the missing operand.
        if (!Evaluate(right, vars, &value)) return Report(m_global_errstr);
    } else if (!ExecuteCCommand(right, vars, &value)) {
        return false;
    }
    // Without an index the target is element 0, for an array as for a plain variable.
    SNumber* element = &var->elements[0];
    if (!index.empty()) {
        SNumber i{};
        // The index is evaluated after the right side and sees its effects: in "a[i]=i=2" the
        // element written is a[2].
        if (!Evaluate(index, vars, &i)) return Report(m_global_errstr);
        ConvertNumber(&i, NUM_INT);
        // Both bounds are checked after the conversion to int and before the element is touched;
        // an array of size 3 takes 0 to 2.
        if (i.i < 0) return Report(name + ": negative array index");
        if (i.i >= var->size) return Report(name + ": array index too high");
        element = &var->elements[static_cast<std::size_t>(i.i)];
    }
    if (!calc_assignment_operator(op, element, &value)) return Report(m_global_errstr);
    if (result) *result = *element;
    return true;
}

// The size is worked out first, then the name is checked, the variable added and its initial value
// evaluated. An initial value that fails therefore leaves the variable in the list.
bool CCNode::CreateCVariable(AnsiString& declarator, int value_type, CVarList* vars,
                             int scope_start) {
    TrimInPlace(declarator);
    if (declarator.empty()) return true;
    AnsiString name;
    AnsiString init;
    AnsiString size_text;
    const int op = find_equal_sign(declarator, name, init, size_text);
    const bool listed = op == ASSIGN_SET && !init.empty() && init.front() == '{';
    std::vector<AnsiString> items;
    if (listed) {
        // Drops the two braces: "{1,2}" has 5 characters, and the 3 from index 1 on are "1,2". A
        // lone "{" gives an empty list instead of a length that wraps around.
        const std::size_t inner = init.size() >= 2 ? init.size() - 2 : 0;
        items = SplitTopLevelCommas(init.substr(1, inner));
    }
    int size = 0;
    if (!size_text.empty()) {
        SNumber n{};
        if (!Evaluate(size_text, vars, &n)) return Report(m_global_errstr);
        // Bounded before the conversion to int, which would cut a larger count to its low bits
        // or to a negative one.
        SNumber wide = n;
        ConvertNumber(&wide, NUM_DOUBLE);
        ConvertNumber(&n, NUM_INT);
        // Any count above the limit becomes limit + 1, which still fits an int and is refused
        // further down, before AddVar.
        size = wide.d > kMaxArraySize ? kMaxArraySize + 1 : n.i;
        // A negative size with a list takes the number of items, so "a[-1]={4,5,6}" gets 3
        // elements. An empty list gives 0 and fails at the next check.
        if (listed && size < 0) size = static_cast<int>(items.size());
        if (size < 1) return Report("Array '" + name + "' : size <= 0");
    }
    if (!vars) return Report("Can't create variable");
    // Only names from scope_start on clash, so an inner block may declare a name again that an
    // outer one uses.
    if (vars->FindVar(name, scope_start)) return Report("Variable '" + name + "' already exists");
    if (size > kMaxArraySize) return Report("Can't create variable");
    SVar* var = vars->AddVar(name, value_type, size);
    if (!var) return Report("Can't create variable");
    if (op != ASSIGN_SET) return true;
    if (!listed) {
        SNumber value{};
        if (!Evaluate(init, vars, &value)) return Report(m_global_errstr);
        AssignNumber(&var->elements[0], &value);
        return true;
    }
    // Stops at the shorter of array and list: surplus items are not even evaluated, and elements
    // without an item keep what AddVar gave them. Items run in order, so a later one can read
    // elements already set.
    for (int i = 0; i < size && i < static_cast<int>(items.size()); i++) {
        SNumber value{};
        if (!Evaluate(items[static_cast<std::size_t>(i)], vars, &value))
            return Report(m_global_errstr);
        AssignNumber(&var->elements[static_cast<std::size_t>(i)], &value);
    }
    return true;
}

int CCNode::ExecuteCCode(int start, CVarList* vars, int scope_start, int mode) {
    C_error_position = 0;
    // Each call starts with a fresh cycle count. With CMODE_ALL the variables declared at the top
    // level stay in vars after the run.
    SRun run{vars};
    if (mode == CMODE_ALL) return RunList(start, run, scope_start);
    if (mode != CMODE_INIT && mode != CMODE_MAIN) return CRUN_END;
    // A missing section counts as a successful run. A break, continue or return that leaves a
    // section only ends it, hence the reduction to two results.
    CCNode* section = GetCNodeType(mode == CMODE_INIT ? CNODE_INIT : CNODE_MAIN);
    if (!section) return CRUN_END;
    return section->RunList(0, run, scope_start) == CRUN_ERROR ? CRUN_ERROR : CRUN_END;
}

int CCNode::RunList(int start, SRun& run, int scope_start) {
    const int count = GetCNodeCount();
    for (int i = start < 0 ? 0 : start; i < count; i++) {
        CCNode* child = children[static_cast<std::size_t>(i)].get();
        if (!child) continue;
        // Set before the statement runs; nested lists overwrite it, so an error inside a block
        // points at the inner statement.
        C_error_position = child->position;
        const int r = child->RunStatement(run, scope_start);
        // Anything but CRUN_END skips the rest of the list and goes up to the loop, switch or
        // section that handles it.
        if (r != CRUN_END) return r;
    }
    return CRUN_END;
}

int CCNode::RunStatement(SRun& run, int scope_start) {
    switch (kind) {
    case CNODE_BLOCK: {
        // The count on entry is the start of the block's scope and the size to return to: with 2
        // variables before and 1 declared inside, SetSize(2) drops the inner one. This also
        // happens on break, continue and return; after an error the list stays as it is.
        const int c = run.vars ? run.vars->Count() : 0;
        const int r = RunList(0, run, c);
        if (r == CRUN_ERROR) return r;
        if (run.vars) run.vars->SetSize(c);
        return r;
    }
    case CNODE_DECL_COMPLEX:
    case CNODE_DECL_DOUBLE:
    case CNODE_DECL_INT64:
    case CNODE_DECL_INT:
    case CNODE_DECL_BOOL:
        for (auto& item : children)
            if (item && !CreateCVariable(item->text, kind - 2, run.vars, scope_start))
                return CRUN_ERROR;
        return CRUN_END;
    case CNODE_SWITCH:
        return RunSwitch(run, scope_start);
    case CNODE_IF:
        return RunIf(run, scope_start);
    case CNODE_WHILE:
    case CNODE_DO:
    case CNODE_FOR:
        return RunLoop(run, scope_start);
    case CNODE_BREAK:
        return CRUN_BREAK;
    case CNODE_CONTINUE:
        return CRUN_CONTINUE;
    case CNODE_RETURN:
        return CRUN_RETURN;
    case CNODE_EXPRESSION:
        return ExecuteCCommand(text, run.vars, nullptr) ? CRUN_END : CRUN_ERROR;
    // Else, case and default nodes do nothing when a list reaches them. RunIf relies on this to
    // pass over the else part, and RunSwitch to fall through labels.
    default:
        return CRUN_END;
    }
}

bool CCNode::Condition(AnsiString& expression, CVarList* vars, bool& value) {
    SNumber r{};
    // Run as a command, so an assignment can serve as a condition. An empty text leaves r at its
    // zero value.
    if (!ExecuteCCommand(expression, vars, &r)) return false;
    ConvertNumber(&r, NUM_BOOL);
    value = r.b;
    return true;
}

int CCNode::RunIf(SRun& run, int scope_start) {
    bool value = false;
    if (!Condition(text, run.vars, value)) return CRUN_ERROR;
    if (value) return RunList(0, run, scope_start);
    CCNode* other = GetCNodeType(CNODE_ELSE);
    if (!other) return CRUN_END;
    C_error_position = other->position;
    return other->RunList(0, run, scope_start);
}

// A "continue" from the body is not tested for: it simply goes on to the "do" condition or the
// "for" step, while "break" skips both.
int CCNode::RunLoop(SRun& run, int scope_start) {
    const char* label = kind == CNODE_WHILE ? "'while'" : kind == CNODE_DO ? "'do'" : "'for'";
    if (kind == CNODE_FOR && !ExecuteCCommand(text, run.vars, nullptr)) return CRUN_ERROR;
    bool value = true;
    for (;;) {
        // The flags and the clock are looked at only every 100 cycles: reading the clock costs.
        // The cycles of the whole run count, or each level of nested loops would multiply the
        // time between two looks.
        if (++run.cycles % 100 == 0 && calc) {
            if (calc->terminate) {
                // A requested stop ends the run as an error but clears the error text, unlike the
                // time-out, which reports one.
                calc->ClearError();
                return CRUN_ERROR;
            }
            if (calc->IsTimeout()) {
                Report(AnsiString(label) + " loop time-out at cycle " + std::to_string(run.cycles));
                return CRUN_ERROR;
            }
        }
        // An empty "for" condition is skipped, since Condition would read it as zero and end the
        // loop at once.
        if (kind == CNODE_WHILE || (kind == CNODE_FOR && !condition.empty())) {
            if (!Condition(kind == CNODE_WHILE ? text : condition, run.vars, value))
                return CRUN_ERROR;
            if (!value) break;
        }
        const int r = RunList(0, run, scope_start);
        if (r == CRUN_ERROR || r == CRUN_RETURN) return r;
        if (r == CRUN_BREAK) break;
        if (kind == CNODE_DO) {
            if (!Condition(text, run.vars, value)) return CRUN_ERROR;
            if (!value) break;
        }
        if (kind == CNODE_FOR && !ExecuteCCommand(step, run.vars, nullptr)) return CRUN_ERROR;
    }
    return CRUN_END;
}

// Labels and statements are children of one flat list. For case 1, a, break, case 2, b, default, c
// and selector 2, entry is 3 and the run starts at index 4: b, then past the default label, then
// c.
int CCNode::RunSwitch(SRun& run, int scope_start) {
    SNumber selector{};
    if (!ExecuteCCommand(text, run.vars, &selector)) return CRUN_ERROR;
    ConvertNumber(&selector, NUM_INT);
    int entry = -1;
    const int count = GetCNodeCount();
    for (int i = 0; i < count && entry < 0; i++) {
        CCNode* child = children[static_cast<std::size_t>(i)].get();
        if (!child || child->kind != CNODE_CASE) continue;
        C_error_position = child->position;
        SNumber label{};
        if (!ExecuteCCommand(child->text, run.vars, &label)) return CRUN_ERROR;
        ConvertNumber(&label, NUM_INT);
        if (label.i == selector.i) entry = i;
    }
    // Looked for only when no case matches, so "default" may stand anywhere among the cases. Of
    // equal case labels the first wins.
    for (int i = 0; i < count && entry < 0; i++) {
        CCNode* child = children[static_cast<std::size_t>(i)].get();
        if (child && child->kind == CNODE_DEFAULT) {
            C_error_position = child->position;
            entry = i;
        }
    }
    if (entry < 0) return CRUN_END;
    const int r = RunList(entry + 1, run, scope_start);
    // The switch uses up a "break"; "continue" and "return" go on to the statements around it.
    return r == CRUN_BREAK ? CRUN_END : r;
}
