/*
 * Holds the event logic that waveform-driven elements share and turns a waveform's time into a
 * saved delay. The zone handlers may report a change on each check but store it only with commit,
 * so a check can be repeated. A control difference of exactly 0 changes nothing.
 */
#include "models/ElemSignal.h"

#include "document/ElemType.h"
#include "models/ElemBase.h"
#include "solver/Calc.h"
#include "solver/Signal.h"
#include "values/Compare.h"
#include "values/NameValue.h"

namespace elem {

bool IsSignalModel(std::int32_t model) {
    switch (model) {
    case MODEL_SINGLE:
    case MODEL_PULSE:
    case MODEL_STEP:
    case MODEL_SIN:
    case MODEL_FUNCTION:
    case MODEL_FILE:
    case MODEL_LIST:
    case MODEL_TRACE:
    case MODEL_CLOCK:
    case MODEL_SWEEP:
        return true;
    default:
        return false;
    }
}

AnsiString SignalState(const CSignal& signal) {
    AnsiString text;
    add_csv_hex(text, "t", signal.m_last_t);
    return text;
}

AnsiString SaveSignalIC(CSignal& signal, const AnsiString& state, bool store) {
    if (state.empty()) return state;
    if (!store) return "Delay";
    // Has to run before m_d is read below; a state without "t" counts as time 0.
    signal.SaveSignalStateToIC(get_csv_hex(state, "t", 0.0));
    AnsiString result;
    add_csv_double(result, "Delay", signal.m_d.value);
    return result;
}

void GateSignalZone(CCalc* calc, CSignal& signal, double d, bool commit, bool& changed) {
    if (d > 0 && signal.m_running == 0) {
        changed = true;
        if (commit) {
            signal.m_running = 1;
            signal.m_origin_t = calc->t;
            // The start time is 0 because the present time was just stored as the origin.
            signal.InitSignal(calc, 0, true);
        }
    } else if (d < 0 && signal.m_running == 1) {
        changed = true;
        if (commit) signal.m_running = 0;
    }
}

void AcceptClockEdge(CSignal& signal, bool commit, bool report, bool& changed) {
    if (signal.m_state != 2) return;
    if (report) changed = true;
    if (commit) signal.m_state = 3;
}

void SOneShot::Zone(const CCalc* calc, double d, bool commit, bool& changed) {
    if (d > 0 && level == 0) {
        changed = true;
        if (commit) {
            level = 1;
            output = on;
            // With a width of 2, firing at 5 sets the end to 7; firing again at 6, after a low
            // level, moves it to 8.
            end = calc->t + width;
        }
    } else if (d < 0 && level == 1) {
        changed = true;
        if (commit) level = 0;
    }
}

void SOneShot::NewStep(double t, double& next, double& max_step) {
    if (output != on) return;
    // Reaching the end exactly already ends the pulse.
    if (CompareValues(t, end) < 0) {
        next = end;
        max_step = width * 0.25;
    } else {
        output = 1 - on;
    }
}

} // namespace elem
