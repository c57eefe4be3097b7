#pragma once
// The time waveform of a source. Not a component: the sources, net labels, switches and logic
// generators embed one and hand their waveform models to it. The owner's model id selects the
// kind when a run prepares the waveform; the parameters are kept for every kind at once.
//
// Times: the solver time t; the waveform time t' = t - m_origin_t, in which delay, period and
// table times count. Events handed to the step control are solver times.

#include "platform/Text.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/Number.h"

#include <cstdint>
#include <vector>

class CCalc;
class CCmp;
class CData;
class CTran;
class CXMLNode;

class CSignal {
public:
    static const char* const m_signal_slope_text[];      // "Linear", "Cos", "Exp"
    static const char* const m_signal_sweep_type_text[]; // "Linear", "Exp"

    CCmp* m_owner = nullptr; // the embedding component; not owned
    std::int32_t m_kind = 0; // the owner's model id at the last preparation

    CFormula m_u0;         // base level; offset of Sin and Sweep
    CFormula m_u1;         // pulse or step level; amplitude of Sin and Sweep
    CFormula m_p;          // period
    CFormula m_w;          // pulse width from the start of the rise; sweep duration
    CFormula m_cw;         // step forced at each clock edge
    SText m_s;             // edge shape over m_signal_slope_text
    CFormula m_r;          // rise time, or rise time constant of "Exp"
    CFormula m_f;          // fall time, or fall time constant of "Exp"
    CFormula m_d;          // delay; infinite: the waveform never starts
    CFormula m_ph;         // sine phase in degrees
    CFormula m_dec;        // sine decay rate, 1/s
    AnsiString m_function; // expression of t
    AnsiString m_file;     // data file name
    AnsiString m_list;     // time-value list
    AnsiString m_trace;    // name of the replayed trace
    std::int32_t m_c = 0;  // 1 repeats a table or trace cyclically
    SText m_type;          // sweep law over m_signal_sweep_type_text
    CFormula m_f0;         // sweep start frequency
    CFormula m_f1;         // sweep end frequency

    double m_sweep_f0 = 0; // the sweep frequencies after the whole-cycle adjustment
    double m_sweep_f1 = 0;
    // Pulse, Single, Step: 0 not started, 1 rise, 2 top, 3 fall, 4 after or between pulses.
    // Clock: 0 not started, 2 edge pending, 3 edge accepted, 4 between edges.
    // Sweep: 0 not started, 2 sweeping, 4 ended.
    std::int32_t m_state = 0;
    double m_phase = 0;    // sine phase as a fraction of a period
    double m_last_t = 0;   // waveform time of the last evaluation
    double m_start_t = 0;  // waveform time at which the present pulse or period began
    double m_origin_t = 0; // solver time that is waveform time 0
    std::int32_t m_running = 1;
    // The File and List table: point i is (m_points[2i], m_points[2i + 1]).
    std::vector<double> m_points;
    std::int32_t m_point_count = 0;
    // Table segment of the last value: -1 before the first point, -2 none applies.
    std::int32_t m_segment = -1;
    AnsiString m_loaded_file;      // the file the table came from; empty otherwise
    CVarList m_vars;               // holds "t" for the Function kind
    CData* m_trace_data = nullptr; // the replayed run; belongs to its trace
    double m_trace_first_t = 0;
    double m_trace_last_t = 0;
    double m_trace_first_y = 0;
    double m_trace_last_y = 0;

    explicit CSignal(CCmp* owner = nullptr);
    CSignal(const CSignal&) = delete;
    CSignal& operator=(const CSignal&) = delete;
    virtual ~CSignal() = default;

    // Releases what a run prepared: the table, the loaded file name and the trace.
    void ClearSignal();
    // Reads or writes the child element "Signal"; false for a null node or, when reading, no
    // such child (the parameters then stay).
    bool SerializeSignal(CXMLNode* node);
    // Reports every fault of the evaluated parameters of the kind through calc.
    bool CheckSignalParams(CCalc* calc);
    // Takes the kind from the owner's model and prepares the table or trace that it needs.
    bool CreateSignal(CCalc* calc);

    // The start state for a run that starts at waveform time t; set_phase sets the sine's
    // phase for t.
    void InitSignal(CCalc* calc, double t, bool set_phase);
    // The value at solver time t as the source value of row; false only when the function
    // fails to evaluate.
    bool FillSignalY(CCalc* calc, double t, int row);
    // Narrows the step control's next event, maximum step and cap for solver time t.
    void CalcSignalNewStep(CCalc* calc, double t, double& next_event, double& max_step,
                           double& cap);
    // High or low, for switches and logic generators.
    bool GetSignalState() const;
    // Rewrites the delay so that a run from 0 continues the waveform from waveform time t.
    void SaveSignalStateToIC(double t);

private:
    bool CheckLevels(CCalc* calc);
    bool CreateList(CCalc* calc);
    bool CreateFile(CCalc* calc);
    bool CreateTrace(CCalc* calc);
    bool ReadPoint(CCalc* calc, const AnsiString& x, const AnsiString& y);
    bool AddPoints(CCalc* calc, const std::vector<AnsiString>& lines, bool from_lines);
    void InitTable(double t);
    void InitSweep(double t);
    double TableValue(double t);
    // Folds tau into the table and finds its segment; false when no segment applies (the
    // value is then the one *v was given).
    bool TableSegment(double& tau, double* v);
    int SearchSegment(double tau) const;
    double PulseValue(double t) const;
    double StepValue(double t) const;
    double RisingValue(double tau) const;
    double SinValue(double t);
    double SweepValue(double t) const;
    double TraceValue(double t) const;
    bool FunctionValue(CCalc* calc, double t, double& v);
    bool PulseStarted(double t, double& next_event);
    void SingleStep(double t, double& next_event, double& max_step);
    void PulseStep(double t, double& next_event, double& max_step);
    void StepStep(double t, double& next_event, double& max_step);
    void ClockStep(double t, double& next_event, double& max_step, double& cap);
    void TableStep(double solver_t, double t, double& next_event, double& max_step);
    void SweepStep(CCalc* calc, double t, double& next_event, double& max_step);
    double X(int i) const { return m_points[2 * static_cast<std::size_t>(i)]; }
    double Y(int i) const { return m_points[2 * static_cast<std::size_t>(i) + 1]; }

    CTran* m_trace_tran = nullptr; // the analysis whose lock guards m_trace_data
};
