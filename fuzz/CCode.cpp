// The code blocks' C-like language: a program text parsed and, when it parses, run as a code
// block runs it (the top level, or its declarations, "init" section and "main" section) for
// two solver steps. It runs twice: once with the solver's terminate flag set and once with the
// solver's time-out passed long before the run began, so that either way every loop stops at
// its first look at the flags, whatever the clock says. The two runs end alike but for the
// message of that stop: none after the flag, the loop's time-out message after the time-out.
// A run that goes on long after its time-out stops the process; only that verdict reads the
// clock, and the replay pass allows a run a minute.

#include "FuzzSupport.h"
#include "blocks/CCNode.h"
#include "document/Doc.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "solver/Calc.h"
#include "values/ErrStr.h"
#include "values/EvalFunctions.h"
#include "values/Number.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// How long a run may take: with its time-out passed at the start, it needs a few milliseconds.
constexpr std::int64_t kRunLimitMs = kx9fuzz::kReplayPass ? 60000 : 5000;

// Stops the process, from a thread of its own, when a run outlives its limit; the engine then
// keeps the input that did it.
class Watchdog {
public:
    Watchdog() : thread_([this] { Watch(); }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        stop_.Set();
        thread_.join();
    }
    void Arm() { deadline_ = kx9::ClockMs() + kRunLimitMs; }
    void Disarm() { deadline_ = 0; }

private:
    void Watch() {
        while (!stop_.Wait(std::chrono::milliseconds(50))) {
            const std::int64_t deadline = deadline_;
            if (deadline > 0 && kx9::ClockMs() > deadline) {
                std::fprintf(stderr, "property broken: a program runs on long after its "
                                     "time-out or the terminate flag\n");
                std::abort();
            }
        }
    }

    kx9::CEvent stop_;
    std::atomic<std::int64_t> deadline_{0};
    std::thread thread_;
};

struct Outcome {
    int result = 0;
    AnsiString error;
    std::int32_t position = 0;
    AnsiString variables; // "name type size: values" of the variables after each step
    bool random = false;
};

// Each variable with its first elements: a large array would cost more to show than to run.
AnsiString Variables(CVarList& vars) {
    constexpr std::size_t kShown = 16;
    AnsiString text;
    for (int i = 0; i < vars.Count(); ++i) {
        const SVar* v = vars.Var(i);
        text += v->name + " " + std::to_string(v->elements[0].type) + " " +
                std::to_string(v->size) + ":";
        for (std::size_t k = 0; k < v->elements.size() && k < kShown; ++k)
            text += " " + OutNumber(&v->elements[k]);
        text += "\n";
    }
    return text;
}

// Runs the tree as a code block does: without a "main" section the whole program at every
// step, in a scope of its own; with one, the declarations and the "init" section once and the
// "main" section at every step. Stops at the first failure.
Outcome Run(CCNode& tree, CCalc& calc, bool terminate) {
    calc.ClearError();
    calc.terminate = terminate;
    // A time-out of one second (the least there is) that passed long ago.
    calc.doc->timeout = 1;
    calc.clock_stamp = kx9::ClockMs() - 10000;
    random_function_used = false;

    CVarList vars;
    vars.AddVar("t", NUM_DOUBLE, 0);
    Outcome o;
    const bool sections = tree.GetCNodeType(CNODE_MAIN) != nullptr;
    if (sections) {
        o.result = tree.ExecuteCCode(0, &vars, 0, CMODE_ALL);
        if (o.result != CRUN_ERROR)
            o.result = tree.ExecuteCCode(0, &vars, vars.Count(), CMODE_INIT);
    }
    for (int step = 0; step < 2 && o.result != CRUN_ERROR; ++step) {
        SetDoubleNumber(&vars.Var(0)->elements[0], step * 1e-5);
        const int scope = vars.Count();
        o.result = tree.ExecuteCCode(0, &vars, scope, sections ? CMODE_MAIN : CMODE_ALL);
        // What the step left, before its own variables go.
        o.variables += Variables(vars);
        if (o.result != CRUN_ERROR) vars.SetSize(scope);
    }
    // A failure before the first step leaves the variables of the sections.
    if (o.variables.empty()) o.variables = Variables(vars);
    o.error = calc.GetError();
    o.position = C_error_position;
    o.random = random_function_used;
    calc.terminate = false;
    return o;
}

AnsiString Show(const Outcome& o) {
    return "result " + std::to_string(o.result) + " at " + std::to_string(o.position) + ": " +
           o.error + "\n" + o.variables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    static Watchdog watchdog;
    const AnsiString program = kx9fuzz::Input(data, size);
    const int last = static_cast<int>(program.size()) + 3; // comment removal adds three blanks

    CDoc doc;
    CCNode tree;
    tree.cmps = doc.cmps.get();
    tree.calc = doc.calc.get();
    m_global_errstr.clear();
    if (!tree.CreateCCode(program)) {
        kx9fuzz::Check(!m_global_errstr.empty(), "a refused program names its error", program);
        kx9fuzz::Check(C_error_position >= 0 && C_error_position <= last,
                       "a syntax error's position lies in the program", program,
                       std::to_string(C_error_position));
        return 0;
    }

    watchdog.Arm();
    const Outcome stopped = Run(tree, *doc.calc, true);
    watchdog.Arm();
    const Outcome timed = Run(tree, *doc.calc, false);
    watchdog.Disarm();

    for (const Outcome* o : {&stopped, &timed}) {
        kx9fuzz::Check(o->result >= CRUN_ERROR && o->result <= CRUN_RETURN,
                       "a run ends with one of its results", program, Show(*o));
        kx9fuzz::Check(o->position >= 0 && o->position <= last,
                       "a run's position lies in the program", program, Show(*o));
    }
    kx9fuzz::Check(timed.result != CRUN_ERROR || !timed.error.empty(),
                   "a failed run names its error", program, Show(timed));
    if (stopped.random || timed.random) return 0;
    kx9fuzz::Check(stopped.result == timed.result && stopped.position == timed.position &&
                       stopped.variables == timed.variables,
                   "the terminate flag and the time-out stop a program at the same place",
                   program + "\n--- terminate flag\n" + Show(stopped),
                   "--- time-out\n" + Show(timed));
    if (stopped.result == CRUN_ERROR && stopped.error.empty())
        kx9fuzz::Check(timed.error.find(" loop time-out at cycle ") != AnsiString::npos,
                       "where the terminate flag stops a run, its time-out stops it too", program,
                       Show(timed));
    else
        kx9fuzz::Check(stopped.error == timed.error,
                       "a run fails alike with the terminate flag and with the time-out", program,
                       Show(stopped) + "\n" + Show(timed));
    return 0;
}
