#pragma once
// A trace: one curve of a graph window. It says what is computed at every
// accepted point of a run (a voltage, a current, a function ...), how it is
// drawn, and owns the computed points of each run. Every trace belongs to the
// trace list of one analysis; the worker of a run and the main thread share it
// under the analysis lock, and nothing here takes that lock itself.

#include "platform/Text.h"
#include "platform/Types.h"
#include "solver/Annotations.h"
#include "values/Number.h"

#include <limits>
#include <memory>
#include <vector>

class CCalc;
class CCmp;
class CData;
class CTraces;
class CTran;
class CXMLNode;

// Trace kinds, the "type" of the "Trace" element.
enum : int {
    TRACE_V = 0,
    TRACE_I = 1,
    TRACE_P = 2,
    TRACE_S = 3,
    TRACE_VAR = 4,
    TRACE_FUNCTION = 5,
    TRACE_Z = 6,
    TRACE_GAMMA = 7,
    TRACE_VSWR = 8,
    TRACE_LOOP = 9,
    TRACE_SCOPE = 10,
    TRACE_MATH = 11,
    TRACE_DATA = 14,
};

// Trace modes of transient traces.
enum : int { TRACE_ANALOG = 0, TRACE_DIGITAL = 1, TRACE_BUS = 2 };

// One row of a trace-function table; a table ends with the id -1.
struct STraceFunction {
    int id;
    const char* name;
    const char* name2;
};

// The trace function of a math trace with its parameters.
struct STraceFunctionParams {
    int func = 0;
    int range = 0;
    double left = 0.0;
    double right = 1.0;
    bool min_range = false;
    bool max_range = false;
    bool mean_range = false;
    double tc = 1.0;
    double window = 0.1;
    int order = 1;
    bool reg_range = false;
    double threshold = 2.5;
    int edge = 0;
};

class CTrace {
public:
    static const STraceFunction TranTraceFunction[];
    static const STraceFunction FreqTraceFunction[];

    // A trace with the defaults; it takes its kind (transient or AC) from the
    // analysis of the list. A trace without a list is transient.
    explicit CTrace(CTraces* owner = nullptr);
    ~CTrace();
    CTrace(const CTrace&) = delete;
    CTrace& operator=(const CTrace&) = delete;

    CTraces* owner;
    bool transient = true; // a trace of the transient analysis, else of the AC analysis
    int unique_id;         // process-wide; CTraces::GetTraceID finds a trace by it
    int kind = -1;         // TRACE_V ...; -1 until the creator or the reader sets it
    int cmp_id = -1;       // > 0 the component shown, 0 none of its own, -1 an expression trace
    AnsiString name;       // the user's name; empty: the display name is the expression
    AnsiString expr;
    int mode = TRACE_ANALOG;
    int ac_out = 0; // AC output view: 0 magnitude and phase, 1 real part, 2 imaginary part
    bool selected = false;
    TColor color = 0xff00;
    double scale = 10.0; // a value v is drawn at (v - mid) / scale
    double mid = 0.0;
    double shift = 0.0; // added to the x of every point read from the runs
    double dig_threshold = 2.5;
    int dig_style = 0;
    int bus_format = 2; // 0 bin, 1 oct, 2 hex, 3 dec, 4 txt
    int bus_fp = 0;     // bits after the binary point
    AnsiString bus_text;
    int bus_content = -1;
    int width = 1;
    int phase_width = 1;
    bool simple_line = true;
    bool simple_dp = false;
    int line = 1;
    int marker = 0;
    int marker_style = 0;
    int marker_size = 0;
    int window = 0; // graph pane of an analog trace
    bool plot = true;
    int tools = -1;
    bool table = true;
    bool storage = true;
    bool preview = false;
    std::vector<std::unique_ptr<CData>> runs; // the current run, when there is one, first
    CData* current_run = nullptr;             // the run with run id 0, receiving new points
    int bus_bits = 0;                         // 0 means all 32 bits
    int data_bits = 0; // bit count found in the data, used when bus_bits is 0
    AnsiString scale_history;
    bool xy = false;

    // Evaluation state: the binding to the solver and the prepared expression,
    // set when a run starts.
    bool line_continued = false; // the graph drew the last point; cleared at a skipped point
    CCmp* ask_cmp = nullptr;     // the component whose GetTraceData gives the value
    int node1 = -1;              // first and second trace node; below 0 none
    int node2 = -1;
    int extra = 0;  // branch-current unknown; 0 or below none
    double r = 0.0; // resistance of the branch; a variable component's value
    SNumber param_copy{};
    SNumber* param_value = nullptr;     // live value that a transient function trace names
    std::vector<double> dc_values;      // values by step index; empty: none
    AnsiString prepared_expr;           // the expression with trace references as brace tokens
    std::vector<unsigned char> depends; // 1 at the list position of every trace referred to
    int calc_pos = -1;                  // position in the calculation order, -1 unplaced
    double prev_phase = 0.0;            // phase unwrapping of AC points
    double phase_offset = 0.0;

    std::unique_ptr<CAnnotations> annotations = std::make_unique<CAnnotations>(nullptr);

    // Mapping to the pixels of the graph window that drew the trace last:
    // column = x * map_x_factor + map_x_offset, row = value * map_y_factor + map_y_offset.
    double map_x_factor = 0.0;
    double map_y_factor = 0.0;
    double map_x_offset = 0.0;
    double map_y_offset = 0.0;

    // Live drawing state: the last point drawn, the points stored since the
    // live drawing last looked, and the merging state it last saw.
    double live_y = 0.0;
    double live_x = 0.0;
    int not_drawn = 0;
    bool live_merging = false;

    bool fft_div = false;
    bool newly_added = false; // the trace most recently added through CTran::AddTranTrace
    STraceFunctionParams function;
    CVarList vars; // transient: the double "t"; AC: empty

    // Copies of the AC graph window's scale switches, made before it draws the trace.
    bool ac_hlog = false;
    bool ac_vlog = false;
    bool ac_db = false;

    int dll_handle = -1;

    // Value and phase range found by CalcTraceMinMaxY; NaN means unset, and
    // the caller sets them to NaN before a new search.
    double min_y = std::numeric_limits<double>::quiet_NaN();
    double max_y = std::numeric_limits<double>::quiet_NaN();
    double min_phase = std::numeric_limits<double>::quiet_NaN();
    double max_phase = std::numeric_limits<double>::quiet_NaN();

    // The analysis of the list, or null.
    CTran* GetTran() const;

    // The display name: the name, else the expression text; "Re of " or
    // "Im of " in front for the real and imaginary views.
    AnsiString GetTraceName() const;
    // The expression, or for a math trace with a component id of 0 or above
    // its function's name with " of " and the expression.
    AnsiString GetTraceExpr() const;
    // Sets the expression from a component name by the kind: V(...), I(...),
    // P(...), S(...), or the name itself for a variable trace.
    void SetExpr(const AnsiString& text);
    static const STraceFunction* GetTraceFunction(const STraceFunction* table, int id);

    // Writes the "Trace" element or reads it, by the node's direction; false
    // only for a null node.
    bool SerializeTrace(CXMLNode* node, bool withData);

    // Runs. Run id 0 is the current run; stored runs have positive ids.
    CData* CreateRunData(bool clear);
    CData* CreateData(int id);
    int GetDataSize() const { return int(runs.size()); }
    CData* GetDataAt(int i) const;
    CData* GetData(int id) const;
    // id >= -1 deletes the runs of that id, -2 every stored run (ids 1 and
    // above), below -2 all runs.
    void DeleteData(int id);
    void DeleteAllData();
    void ClearTraceFastDisplay();
    // Moves the current run into storage under id; null without a current run.
    CData* AddTraceRunToStorage(int id);

    // Value texts and ranges.
    // A bus value in the bus format; prefix 0 none, 1 "0b"/"0"/"0x", other "0B"/"0"/"0X".
    AnsiString GetBusNumberString(int value, int prefix) const;
    // The values over a range joined by ","; a message text when there are none.
    AnsiString GetTraceString(double from, double to, double step, int count, int linear,
                              int which) const;
    // Extends the value (and phase) range by the points of run between x0 and x1.
    void CalcTraceMinMaxY(CData* run, double x0, double x1, bool scaled, bool hold);
    // Smallest first x and largest last x over the runs; NaN when no run has points.
    double GetMinT() const;
    double GetMaxT() const;
    // Puts the current scale first in the scale history (at most 10, no repeats).
    void AddScaleHistory();

    bool UpdateAnnotations() const;
    bool TraceAnnotateDeleteAll(bool remove);

    // Binding and points.
    void InitTrace(CCalc* calc, CCmp* cmp, bool acSource);
    bool TraceAddTranPoint(bool replace);
    bool TraceAddFreqPoint(double f);
    bool TraceAddDCPoint(int index);
    void CreateTraceRecalcDependence();
    // The next name token of text at or after the 0-based position pos, its
    // start, and whether it is a V, I or P call; empty when there is none.
    static AnsiString find_trace_name(const AnsiString& text, int pos, int* start, bool* isCall);
    bool GetTraceCalculationOrder(CTrace* root, int& counter);

private:
    bool visiting_ = false; // inside GetTraceCalculationOrder
};
