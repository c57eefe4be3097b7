#pragma once
// The root of one document without its user interface: names, library folders, the top-level
// component list, the solver and every setting of the runs. The GUI document creates it,
// reads and writes its part of the document file through SerializeDoc and deletes it when
// the document closes; a run copies the settings when it starts.

#include "platform/Text.h"
#include "values/EvalFunctions.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

class CCalc;
class CCmp;
class CCmps;
class CTran;
class CXMLNode;

// Step modes of the transient run, as the advanced settings window names them.
enum : std::int32_t {
    STEP_CONSTANT = 0,
    STEP_FAST = 1,
    STEP_OPTIMAL = 2,
    STEP_ACCURATE = 3,
    STEP_CUSTOM = 4,
    STEP_MODES = 5,
};

class CDoc {
public:
    // Incremented by every construction; new documents are named kx1, kx2, ...
    static std::atomic<int> newDocCount;

    AnsiString file_name; // full path; empty until saved or opened
    AnsiString doc_name;
    AnsiString libraries;        // library folders, one per line
    std::unique_ptr<CCmps> cmps; // the top-level components
    std::unique_ptr<CCalc> calc; // the solver of this document
    std::unique_ptr<CTran> tran; // traces and runs of the transient analysis ("Tran")
    std::unique_ptr<CTran> freq; // traces and runs of the AC analysis ("Freq")

    // Transient ("Tran"/"Settings").
    double start = 0.0;         // points are stored from this time on
    double screen = 10.0;       // width of one screen of time
    double step = 0.001;        // nominal time step, also read by the AC run
    bool pause_trigger = false; // kept with the document; the run does not read it
    AnsiString pause_trigger_f;
    bool start_trigger = false;
    AnsiString start_trigger_f;

    // AC ("Freq"/"Settings").
    std::int32_t ac_type = 0;
    AnsiString ac_list;
    double ac_from = 0.001; // Hz
    double ac_to = 1000.0;  // Hz
    std::int32_t ac_points = 500;
    std::int32_t ac_scale = 0;  // 0 logarithmic, 1 linear spacing
    std::int32_t ac_source = 0; // id of the AC source component; 0 none
    std::int32_t ac_alg = 0;
    bool ac_dcop = false; // compute the DC operating point first
    AnsiString ac_faf = "0.1";
    bool ac_fhl = true;
    double ac_fmr = 10.0;
    bool ac_fsh = false;

    // Advanced ("Advanced").
    bool dc = true;           // data compression
    bool so = false;          // suppress oscillations after a switching
    bool sbs = true;          // store points before "start" too
    std::int32_t timeout = 5; // seconds of one switching search; below 1 none
    double zero = 1e-12;      // relative cancellation tolerance
    std::int32_t step_mode = STEP_OPTIMAL;
    // Factors A and F of each step mode; only the custom pair is read from documents.
    double step_min_factor[STEP_MODES] = {1.0, 0.5, 0.125, 0.015625, 0.125};
    double step_restart_factor[STEP_MODES] = {1.0, 1.0, 0.25, 0.125, 0.25};
    bool ise = false; // ignore "No solution" of the switching search
    double logic_low = 0.0;
    double logic_high = 5.0;
    double logic_threshold = 2.5;
    std::complex<double> z0{50.0, 0.0}; // reference impedance of Gamma and VSWR traces
    AnsiString zparam;
    AnsiString ac_test; // "test" of "Freq"/"Settings", kept with the document

    // The function rows this document's formulas looked up; safe for concurrent use by the
    // main thread and the document's worker.
    FuncList func_list;
    void clear_func_list() { func_list.Clear(); }

    // The libraries the user agreed to run in this session of the document (CElemDll's
    // LibraryKey); never stored. Written only while no worker of the document exists.
    std::vector<AnsiString> agreed_libraries;

    // The defaults; makes the component list, the solver, the transient and the AC analysis,
    // in that order. Throws std::bad_alloc when it cannot.
    CDoc();
    CDoc(const CDoc&) = delete;
    CDoc& operator=(const CDoc&) = delete;
    virtual ~CDoc();

    // Reads or writes the document body element: "Cir"/"Cmps", "Tran", "Freq", "Advanced",
    // "Libraries", in that order. False for a null node or when the component list fails.
    // The flags are for the analyses' stored runs.
    bool SerializeDoc(CXMLNode* node, bool tran_data, bool freq_data);
    bool SerializeTranSettings(CXMLNode* node);
    bool SerializeFreqSettings(CXMLNode* node);
    bool SerializeAdvancedSettings(CXMLNode* node);

    // The file a component names: as given, beside the document, then in each library folder
    // (also below the document's folder); ext is added when the name has none. Empty when no
    // such file exists.
    AnsiString GetFullFileName(AnsiString name, const AnsiString& ext) const;

    // The power-wave reflection coefficient (z - conj(z0)) / (z + z0) of z = re + j im; false,
    // outputs untouched, when the denominator is exactly 0.
    bool Gamma(double re, double im, double* g_re, double* g_im) const;
    // (1 + |Gamma|) / (1 - |Gamma|); +infinity for a zero denominator or |Gamma| = 1.
    double VSWR(double re, double im) const;

    // Every other component of the top-level list in c's group (equal group texts, case
    // counts) takes c's model and parameters, and its initial conditions when c's group_ic is
    // set. Nothing for an empty group.
    void UpdateGroup(CCmp* c);
};

// A new document, owned by the caller; null when it cannot be made.
std::unique_ptr<CDoc> _CreateDoc();
