// The evaluator's resolver over the document: component list, traces and the running solver.

#include "document/FormulaValues.h"

#include "document/BranchValue.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "platform/CLocale.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "values/ErrStr.h"
#include "values/EvalFunctions.h"

#include <cmath>
#include <vector>

namespace {

// Function codes of V, I, P and S.
constexpr int kCodeV = 69;
// The four codes run consecutively, because ComponentValue subtracts kCodeV to get the kind that
// indexes its tables: code 71 gives 71 - 69 = 2, which is power.
constexpr int kCodeS = 72;

// The expression language's degree, for AC values given in degrees.
constexpr double kRad = 3.14159265358 / 180;

// Returns false in every case, so that a resolver method can set the error text and leave in one
// statement.
bool Fail(const AnsiString& message) {
    m_global_errstr = message;
    return false;
}

// Turns a magnitude and a phase in degrees into a complex number: 2 at 90 degrees gives about 0 +
// 2i.
SNumber Polar(double magnitude, double degrees) {
    return ComplexNumber(magnitude * std::cos(degrees * kRad),
                         magnitude * std::sin(degrees * kRad));
}

// A list set in the call takes precedence over the document's own. The result is null when the
// call has neither, and the callers test for that.
CCmps* ComponentList(const FormulaCall& call) {
    if (call.cmps) return call.cmps;
    return call.doc ? call.doc->cmps.get() : nullptr;
}

CCalc* Solver(const FormulaCall& call) {
    return call.doc ? call.doc->calc.get() : nullptr;
}

// V, I or P (kind 0, 1, 2) from the nodes a component gives. re and im are the solution's
// real and imaginary parts (im null in a transient run); an AC power is real.
SNumber NodeValue(int kind, int a, int b, int k, double r, const std::vector<double>& re,
                  const std::vector<double>* im) {
    // The same branch formula is applied to the real and then to the imaginary solution. Kind 2
    // returns before the imaginary part is looked at.
    const double vr = BranchValue(kind, a, b, k, r, re);
    if (!im || kind == 2) return DoubleNumber(vr);
    return ComplexNumber(vr, BranchValue(kind, a, b, k, r, *im));
}

class DocFormulaResolver final : public FormulaResolver {
public:
    bool SolverRunning(const FormulaCall& call) override {
        return call.useCalc && Solver(call) != nullptr;
    }

    CCmp* FindComponent(const FormulaCall& call, const AnsiString& name) override {
        CCmps* cmps = ComponentList(call);
        return cmps ? cmps->GetCmpName(name) : nullptr;
    }

    // Tries the nodes the component names first and reads the solution vector through them; a
    // component that gives none is asked for the finished value through GetTraceData. On failure
    // the error text is set and value stays as it was.
    bool ComponentValue(const FormulaCall& call, int code, CCmp* cmp, SNumber& value) override {
        static const char* const kUnsupported[] = {
            "V trace not supported by ", "I trace not supported by ", "P trace not supported by ",
            "State trace not supported by "};
        static const int kFlags[] = {TRACE_FLAG_VOLTAGE, TRACE_FLAG_CURRENT, TRACE_FLAG_POWER,
                                     TRACE_FLAG_STATE};
        CCalc* calc = Solver(call);
        // The range of code is tested before kind is formed, since kind indexes two arrays of four
        // entries.
        if (!cmp || !calc || code < kCodeV || code > kCodeS) return Fail("Formula error");
        const int kind = code - kCodeV;
        const SElemModel* model = cmp->GetModel();
        if (!model || !(model->flags & kFlags[kind]))
            return Fail(kUnsupported[kind] + cmp->GetFullName());
        // The state is held by the component itself, so it needs no nodes and stays a real number
        // in an AC run too.
        if (kind == 3) {
            value = DoubleNumber(cmp->state);
            return true;
        }
        // The kind of run comes from the solver here, while TraceValue goes by the call's ac flag.
        const bool ac = !calc->transient;
        std::int32_t a = -1;
        std::int32_t b = -1;
        std::int32_t k = 0;
        double r = 0.0;
        if (cmp->GetTraceNodes(calc, kind, a, b, k, r)) {
            value = ac ? NodeValue(kind, a, b, k, r, calc->y, &calc->y_imag)
                       : NodeValue(kind, a, b, k, r, calc->x, nullptr);
            return true;
        }
        double re = 0.0;
        double im = 0.0;
        // The imaginary part is requested only for AC voltage and current. In the other cases the
        // pointer is null and im keeps its 0.
        cmp->GetTraceData(calc, kind, &re, ac && kind != 2 ? &im : nullptr);
        value = ac ? ComplexNumber(re, kind == 2 ? 0.0 : im) : DoubleNumber(re);
        return true;
    }

    // False means that no trace has the name, and no error text is set for it. A trace that exists
    // but has no valid value yet succeeds with 0, so the formula can still be evaluated.
    bool TraceValue(const FormulaCall& call, const AnsiString& name, SNumber& value) override {
        if (!call.traces) return false;
        bool valid = false;
        if (call.ac) {
            double magnitude = 0.0;
            double phase = 0.0;
            if (!call.traces->GetTraceACValue(name, &magnitude, &phase, &valid)) return false;
            value = valid ? Polar(magnitude, phase) : ComplexNumber(0, 0);
            return true;
        }
        double v = 0.0;
        if (!call.traces->GetTraceValue(name, &v, &valid)) return false;
        value = DoubleNumber(valid ? v : 0.0);
        return true;
    }

    bool ParameterValue(const FormulaCall& call, const AnsiString& name, SNumber& value) override {
        CCmps* cmps = ComponentList(call);
        // The lookup fills a local, so that value is unchanged when no parameter has the name.
        SNumber found{};
        if (!cmps || !cmps->GetCmpParamValue(name, &found)) return false;
        value = found;
        return true;
    }

    SVar* ComponentVariable(const FormulaCall& call, const AnsiString& name) override {
        CCmps* cmps = ComponentList(call);
        return cmps ? cmps->GetCmpVar(name) : nullptr;
    }

    // With a run given, as in {2.3}, only that run's data is accepted. Without one the call's
    // current run is tried first and then GetData(-1). Every failure sets an error text, unlike in
    // TraceValue.
    bool TraceReference(const FormulaCall& call, int n, int m, bool hasRun, double x,
                        SNumber& value) override {
        const CTrace* trace = call.traces ? call.traces->GetAt(n) : nullptr;
        if (!trace) return Fail(kx9::FormatC("Unknown trace {%d}", n));
        const AnsiString noData = "_No data for trace " + trace->GetTraceName();
        const CData* data = nullptr;
        if (hasRun && m >= 0) {
            data = trace->GetData(m);
        } else if (hasRun && m == -1) {
            return Fail(noData);
        } else {
            data = trace->GetData(call.run);
            if (!data) data = trace->GetData(-1);
        }
        if (!data) return Fail(noData);
        // The trace's own kind decides the result, not the call's: a transient trace yields a real
        // number at x, any other a complex one built from magnitude and phase at x.
        if (trace->transient) {
            double y = 0.0;
            if (!data->GetDataPoint(x, &y, false)) return Fail(noData);
            value = DoubleNumber(y);
            return true;
        }
        double magnitude = 0.0;
        double phase = 0.0;
        if (!data->GetFreqDataPointFormula(x, &magnitude, &phase)) return Fail(noData);
        value = Polar(magnitude, phase);
        return true;
    }
};

// Objects of one source file are constructed in the order of their definitions, so the resolver
// has to stand above the registration that takes a reference to it.
DocFormulaResolver resolver;
const FormulaResolverRegistration registration(resolver);

} // namespace

FormulaResolver& DocumentFormulaResolver() {
    return resolver;
}
