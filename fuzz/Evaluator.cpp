// The expression evaluator on a small document with variables: nothing but a result or a
// message, and the same text evaluated twice on fresh variables gives the same outcome unless
// it drew random numbers.

#include "FuzzSupport.h"
#include "document/Doc.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/EvalFunctions.h"
#include "values/Number.h"

#include <cmath>
#include <memory>

namespace {

// Every input starts from the same document; its lookups never change it.
CDoc& Document() {
    static std::unique_ptr<CDoc> doc = [] {
        auto made = std::make_unique<CDoc>();
        kx9fuzz::ReadBody(*made, kx9fuzz::FixedDocument());
        return made;
    }();
    return *doc;
}

struct Outcome {
    bool ok = false;
    double value = 0.0;
    AnsiString message;
    bool random = false;
};

Outcome Evaluate(const AnsiString& text) {
    CVarList vars;
    if (SVar* x = vars.AddVar("x", NUM_DOUBLE, 1)) SetDoubleNumber(&x->elements[0], 1.5);
    vars.AddVar("a", NUM_DOUBLE, 4);
    vars.AddVar("n", NUM_INT, 1);
    Outcome o;
    random_function_used = false;
    m_global_errstr.clear();
    o.ok = formula(text, o.value, &Document(), &vars);
    o.message = m_global_errstr;
    o.random = random_function_used;
    return o;
}

bool Same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const AnsiString text = kx9fuzz::Input(data, size);
    const Outcome first = Evaluate(text);
    const Outcome second = Evaluate(text);
    if (first.random || second.random) return 0;
    kx9fuzz::Check(first.ok == second.ok, "an evaluation gives the same outcome twice", text);
    if (first.ok)
        kx9fuzz::Check(Same(first.value, second.value), "an evaluation gives the same value twice",
                       text);
    else
        kx9fuzz::Check(first.message == second.message, "a refusal gives the same message twice",
                       first.message, second.message);
    return 0;
}
