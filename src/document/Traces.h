#pragma once
// The ordered trace list of one analysis: digital and bus traces ahead of
// analog ones, lookups by display name, id, selection and legend position,
// the binding to the solver when a run starts, the calculation order, and the
// cursor values that expressions read. Callers hold the analysis lock
// whenever a run of the analysis may be active.

#include "platform/Text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class CCalc;
class CData;
class CTrace;
class CTran;
class CXMLNode;

// The model flag that a component needs to carry a trace of that kind (V, I, P, state,
// variable); 0 for kinds that no component carries.
std::int32_t TraceKindFlag(int kind);

// A trace's vertical scale, by its unique id.
struct STraceScale {
    int id;
    double scale;
    double mid;
};

// Every cursor measurement of one trace, by the index of its name (left, right, delta, min,
// max, pp, mean, rms, sd, freq, period, slope, integral); NaN where there is none. An AC
// trace also has its phases, in degrees.
struct STraceMeasures {
    static constexpr int kCount = 13;
    bool ac = false;
    std::array<double, kCount> value{};
    std::array<double, kCount> phase{};
};

class CTraces {
public:
    explicit CTraces(CTran* owner = nullptr);
    virtual ~CTraces();
    CTraces(const CTraces&) = delete;
    CTraces& operator=(const CTraces&) = delete;

    CTran* analysis;
    double left_cursor = 0.0; // x of the graph cursors, time or frequency
    double right_cursor = 0.0;
    // Entry p is the list position of the trace computed p-th; empty without an order.
    std::vector<int> calc_order;
    bool has_calc_order = false;
    int cursor_run = 0; // run id whose data the cursor values use
    std::vector<std::unique_ptr<CTrace>> traces;

    void ClearTraces();
    int Count() const { return int(traces.size()); }
    CTrace* GetAt(int i) const;
    bool IsEmpty() const { return traces.empty(); }
    int IndexOf(const CTrace* trace) const;
    void Add(std::unique_ptr<CTrace> trace);
    void InsertToTraces(int i, std::unique_ptr<CTrace> trace);
    void Swap(int i, int j);
    void RemoveAt(int i);
    // Analog traces are appended; digital and bus traces go before the first analog one.
    void AddToTraces(std::unique_ptr<CTrace> trace);
    // Stable partition: digital and bus traces in front; true when anything moved.
    bool ArrangeTraces();
    void SetChanged(bool value);

    // By display name (quotes stripped unless exact); view 1 for an AC
    // trace's ".phase" name.
    CTrace* FindTrace(AnsiString name, int& view, bool exact) const;
    CTrace* GetTraceID(int id) const;
    int GetLegendTrace(int n) const;
    int GetSelectedCount(int window) const;
    CTrace* GetOneSelected(int window) const;
    CTrace* GetPreviewTrace() const;
    CTrace* GetXYTrace() const;
    CTrace* GetDLLHandle(int handle) const;
    CTrace* GetAtCalcOrder(int p) const;
    double GetMinT() const;
    double GetMaxT() const;

    // Run preparation.
    bool InitTraces(CCalc* calc);
    bool UpdateTraces();
    void CreateRunData(bool clear);
    void ClearScopeData();
    // Every trace's dependencies and the calculation order; the error text, empty on success.
    AnsiString CreateRecalcOrder();
    void ClearTracesFastDisplay();

    // Values for the expression evaluator.
    bool GetTraceValue(const AnsiString& name, double* value, bool* valid) const;
    bool GetTraceACValue(const AnsiString& name, double* magnitude, double* phase,
                         bool* valid) const;
    // The run that the cursor values of a trace read: the cursor run, else the current run,
    // else the run with id -1; null when there is none.
    CData* CursorRun(const CTrace* trace) const;
    // All measurements of the trace between the cursors in one pass over its cursor run, as
    // its names give them to expressions; false (all NaN) without a run.
    bool MeasureTrace(const CTrace* trace, STraceMeasures* out) const;

    void GetTraceScales(STraceScale* out) const;
    void SetTraceScales(const STraceScale* in);

    bool SerializeTraces(CXMLNode* node, bool withData);

    // The trace data file.
    bool SaveTracesData(std::FILE* file) const;
    bool OpenTraceData(const AnsiString& fileName, long* position);
};
