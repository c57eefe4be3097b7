#pragma once
// The document root: file and document names, the component list, the solver,
// the two analyses and every run setting. For now it holds the run settings
// that the solver reads; the rest of the document joins it here.

#include "platform/Text.h"
#include "values/EvalFunctions.h"

class CDoc {
public:
    virtual ~CDoc() = default;

    // Transient settings ("Tran"/"Settings").
    double start = 0.0;
    double screen = 10.0;
    double step = 0.001;
    bool start_trigger = false;
    AnsiString start_trigger_f;

    // AC settings ("Freq"/"Settings").
    int ac_type = 0;
    AnsiString ac_list;
    double ac_from = 0.001;
    double ac_to = 1000.0;
    int ac_points = 500;
    int ac_scale = 0;
    int ac_source = 0;
    int ac_alg = 0;
    bool ac_dcop = false;
    AnsiString ac_faf = "0.1";
    bool ac_fhl = true;
    double ac_fmr = 10.0;
    bool ac_fsh = false;

    // Advanced settings ("Advanced").
    int timeout = 5;
    double zero = 1e-12;
    double logic_low = 0.0;
    double logic_high = 5.0;
    double logic_threshold = 2.5;

    // The function rows this document's formulas looked up; safe for
    // concurrent use by the main thread and the document's worker.
    FuncList func_list;
    void clear_func_list() { func_list.Clear(); }
};
