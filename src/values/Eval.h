#pragma once
// The expression evaluator: turns the text of an expression into a value in
// one pass, reducing a row of tokens by operator priorities while it reads.
// The document gives the logic levels and the function cache; names that
// belong to its components, traces and running solver are asked of a
// FormulaResolver that the caller passes (without one they are not found).

#include "platform/Text.h"
#include "values/Number.h"

class CDoc;
class CCmps;
class CCmp;
class CTraces;
class FormulaResolver;

// One element of the token row: the operand before the operator, the
// operator (or function, cast, indexing code) and its priority.
struct FormulaToken {
    SNumber value{};
    int op = 0;
    int priority = 0;
    CCmp* component = nullptr; // named inside V(), I(), P(), S() during a run
    SVar* array = nullptr;     // the array an indexing token indexes, or an array reference
};

// Everything an evaluation is given besides its text, as the resolver sees it.
struct FormulaCall {
    CDoc* doc = nullptr;
    CVarList* vars = nullptr;
    CCmps* cmps = nullptr;
    bool useCalc = false;
    CTraces* traces = nullptr;
    bool ac = false;
    bool traceExpr = false;
    int run = 0;
    bool intArith = false;
    FormulaResolver* resolver = nullptr;
    int nesting = 0; // trace arguments evaluated by nested calls so far
};

// The values of components, traces and the running solver. Every method that
// fails writes its message to m_global_errstr and answers false.
class FormulaResolver {
public:
    virtual ~FormulaResolver() = default;

    // True during a run: useCalc and a document with its solver, so that V(),
    // I(), P() and S() read components.
    virtual bool SolverRunning(const FormulaCall& call) = 0;
    // The component of that name in the call's component list, or null.
    virtual CCmp* FindComponent(const FormulaCall& call, const AnsiString& name) = 0;
    // V, I, P or S (function codes 69 to 72) of a component during a run.
    virtual bool ComponentValue(const FormulaCall& call, int code, CCmp* cmp, SNumber& value) = 0;
    // Asked only when traces are given and not in trace-expression mode:
    // true when the name is a trace value (value 0 when it has none now).
    virtual bool TraceValue(const FormulaCall& call, const AnsiString& name, SNumber& value) = 0;
    // True with the value when the name is a component parameter.
    virtual bool ParameterValue(const FormulaCall& call, const AnsiString& name,
                                SNumber& value) = 0;
    // A code block's variable that the component list finds by a dotted name, or null.
    virtual SVar* ComponentVariable(const FormulaCall& call, const AnsiString& name) = 0;
    // The trace reference {n} or {n.m} (hasRun tells whether m was written)
    // at x, the value of the first variable; false with the message on failure.
    virtual bool TraceReference(const FormulaCall& call, int n, int m, bool hasRun, double x,
                                SNumber& value) = 0;
};

// The resolver of evaluations whose caller passes none: the document layer's,
// registered once during static initialisation by a file-scope object
//   static const FormulaResolverRegistration registration(resolver);
// and only read afterwards. Null when none is linked in.
FormulaResolver* DefaultFormulaResolver();

class FormulaResolverRegistration {
public:
    explicit FormulaResolverRegistration(FormulaResolver& resolver);
};

// Evaluates text. On success out receives the value as a double and result,
// when given, the typed value; on failure the message is in m_global_errstr
// and both keep their former contents (a failed trace reference sets both to 0).
// Without a resolver the default one answers.
bool formula(const AnsiString& text, double& out, CDoc* doc = nullptr, CVarList* vars = nullptr,
             CCmps* cmps = nullptr, bool useCalc = false, CTraces* traces = nullptr,
             SNumber* result = nullptr, bool ac = false, bool traceExpr = false, int run = 0,
             bool intArith = false, FormulaResolver* resolver = nullptr);

// Compound assignment op (the evaluator's code of the underlying binary
// operator; 20 plain assignment) of value to target, which keeps its type.
// On failure target is unchanged and the message is in m_global_errstr.
bool calc_assignment_operator(int op, SNumber* target, SNumber* value);

// Copies var into dst with a pending increment: 0 none, 1 and 2 increment or
// decrement before the copy, 3 and 4 after it.
void increment_copy_number(int mode, SNumber* dst, SNumber* var);
