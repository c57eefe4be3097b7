#pragma once
// What the waveform-driven elements share (sources, switches, logic generators): which models
// the embedded CSignal runs, the waveform's state as an initial condition, the control input
// that gates a waveform, the clock edge and the one-shot pulse.

#include "models/ElemBase.h"
#include "platform/Text.h"

#include <cstdint>

class CCalc;
class CParam;
class CSignal;

namespace elem {

// A row of a parameter of the component's embedded waveform (CCmp::GetSignal), in the tables
// of every class that owns one: SignalRow<&CSignal::m_d>(CParam::kFormula, "Delay", "s").
template <auto Member>
consteval CParam SignalRow(CParam::Kind kind, const char* name, const char* unit) {
    return Row<&CCmp::GetSignal, Member>(kind, name, unit);
}

// The models whose value or level the embedded waveform gives.
bool IsSignalModel(std::int32_t model);

// GetState of a free-running waveform: the pair "t" with its state time as an exact double.
AnsiString SignalState(const CSignal& signal);
// SaveIC from such a state: empty for an empty state; without store the bare name "Delay", with
// store the delay rewritten so that a run from 0 continues the waveform, as the pair "Delay".
AnsiString SaveSignalIC(CSignal& signal, const AnsiString& state, bool store);

// A waveform that runs while the control difference d is above 0: a rising control restarts it
// from its beginning at the present time, a falling one stops it.
void GateSignalZone(CCalc* calc, CSignal& signal, double d, bool commit, bool& changed);
// A pending clock edge (state 2) is accepted with commit (state 3); report says whether that
// counts as a zone change.
void AcceptClockEdge(CSignal& signal, bool commit, bool report, bool& changed);

// A one-shot pulse of the given width, fired by each rising control. level is the control
// level last seen (1 high), output the element's pulse state, on its value while the pulse runs.
struct SOneShot {
    std::int32_t& level;
    std::int32_t& output;
    std::int32_t on;
    double& end;
    double width;

    // A rising control fires (or restarts) the pulse, a falling one only lowers the level.
    void Zone(const CCalc* calc, double d, bool commit, bool& changed);
    // While the pulse runs its end is the next event, at steps of at most a quarter of its width;
    // once the run reaches it the output drops to 1 - on.
    void NewStep(double t, double& next, double& max_step);
};

} // namespace elem
