#pragma once
// The circuit solver of one document. The system reads B x + C dx/dt = u + y:
// every net row sums the currents flowing into the net, conductances sit
// negated on the diagonal, and u and y hold the negation of the true values,
// so the eliminations solve B x + (stored right-hand side) = 0. Unknown 0 is
// the reference; column 0 is the eliminations' right-hand-side column.

#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "solver/BPlacesCache.h"
#include "solver/CalcCommands.h"
#include "solver/ComplexLayoutCache.h"
#include "solver/DenseReplayCache.h"
#include "solver/DenseStepCache.h"
#include "solver/FactorCache.h"
#include "solver/FreqFormCache.h"
#include "solver/SparseRows.h"
#include "solver/StampCache.h"
#include "solver/StartTermsCache.h"
#include "solver/StepPlacesCache.h"
#include "solver/SwitchMemory.h"
#include "solver/TrapezoidTermsCache.h"
#include "values/Number.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class CCmp;
class CCmps;
class CDoc;
class CTrace;
class CTran;
class CSparseLU;
class CComplexLU;

// Process-wide counter mixed into the seed of the random generator at every
// run start, so that runs started in the same second differ.
extern std::atomic<int> rand_counter;
// Seeds the random generator from the calendar time and the counter, and moves the counter on.
void SeedRunRandom();

// A net of the schematic while the unknowns are numbered.
struct SNetRecord {
    int net = 0;
    int index = 0;
    int flags = 0;
};

// The AC settings copied from the document when an AC run starts.
struct SAcSettings {
    int type = 0;
    AnsiString list;
    double from = 0;
    double to = 0;
    int points = 0;
    int scale = 0;
    int id = 0;
    int alg = 0;
    bool dcop = false;
    AnsiString faf;
    bool fhl = false;
    double fmr = 0;
    bool fsh = false;
    double step = 0;
};

class CCalc {
public:
    explicit CCalc(CDoc* doc);
    virtual ~CCalc();
    CCalc(const CCalc&) = delete;
    CCalc& operator=(const CCalc&) = delete;

    // Run errors and time-out.
    void ClearError();
    const AnsiString& GetError() const { return error_text; }
    void SetError(const char* msg);
    void AddError(const char* msg);
    bool SetCmpError(CCmp* cmp, const char* msg);
    void SetTraceError(CTrace* trace, const char* msg);
    // "Unknown error " + code, only into an empty text and never in a run told to terminate.
    void SetUnknownError(const char* code);
    void ResetTimeout();
    bool IsTimeout() const;

    // Matrices and numbering.
    void InitCalc(bool transient_run);
    void ClearCalc();
    void DeleteMatr();
    void CreateNodes();
    int GetNodeType(int net) const;
    bool CreateMatr();
    // Sizes the arrays for n unknowns and m unknowns with the function
    // nodes, after checking the memory bound; the step of CreateMatr after
    // the numbering.
    bool AllocMatr(std::int64_t n, std::int64_t m);
    // Whether n unknowns stay within the bound of one dense matrix (the dense elimination's).
    static bool MatrixSizeAllowed(std::int64_t n);
    // Whether n unknowns can be numbered and indexed at all (the entry rows' bound, beside
    // the memory they take).
    static bool UnknownsAllowed(std::int64_t n);
    static std::int64_t MatrixBytes(std::int64_t n, std::int64_t m);
    // The arrays by unknown, without the matrices: what entry rows take before any stamp.
    static std::int64_t ArrayBytes(std::int64_t n, std::int64_t m) { return 80 * m + 67 * n; }
    // The bytes the system can still give (0: not known), read when arrays are about to be
    // made; a test may stand in a smaller figure.
    std::function<std::uint64_t()> available_memory = kx9::AvailableMemoryBytes;
    bool MemoryAllows(std::int64_t bytes) const;
    void ZeroMatr();
    bool FillMatr();
    // The non-zero flags of every row that takes part in the elimination (entry rows: the
    // others unflagged); true when one of those rows has no entry flagged in B or C.
    bool UpdateFlags();
    bool AddNodeChange(int a, int b);
    void NodeChange();
    void ClearNodeChangeList();
    void ToPrev();
    void FromPrev();
    void SetFreqVarlist(double f);
    bool CalcY();
    bool FillY(double h);

    // Links between unknowns.
    void SetYzShort(int a, int b);
    void SetYzConst(int a, int b, double v);
    void SetYzSignal(int a, int b, int s);
    void _setYz(int kind, int a, int b, int s, double v);
    bool _reverseYzPath(int n);
    bool _checkYzLoop(int a, int b);
    int LinkGroup(int n);
    void _setYzFloatingSection(int from, int to);
    bool CreateYz();
    bool AdjustX();

    // Matrix entries. A circuit of more than sparse_rows_from unknowns keeps B and C
    // by rows of entries (sparse_rows); b_matrix and c_matrix are then the dense
    // copies made for a dense elimination only.
    double& BAt(int i, int j) {
        CheckStamp(i, j);
        // A stamping finds the rows left already: the stamps stay small enough to inline.
        if (stamps_.BUnchanged()) [[unlikely]]
            stamps_.Detach(b_rows, true);
        return sparse_rows ? RowAt(b_rows, b_rows[i], j) : b_matrix[i][j];
    }
    double& CAt(int i, int j) {
        CheckStamp(i, j);
        if (stamps_.CUnchanged()) [[unlikely]]
            stamps_.Detach(c_rows, false);
        if (!sparse_rows) return c_matrix[i][j];
        SSparseRow& row = c_rows[i];
        if (i == j) row.diagonal = 1;
        return RowAt(c_rows, row, j);
    }
    // Entry j of an entry row, appended with 0 when the row holds none; the place holds
    // until the next append to the matrix.
    double& RowAt(CSparseRows& rows, SSparseRow& row, int j) {
        if (&rows == &b_rows ? stamps_.BUnchanged() : stamps_.CUnchanged()) [[unlikely]]
            DetachRows(rows);
        const int q = rows.Find(row, j);
        if (q >= 0) [[likely]]
            return rows.Values(row)[q];
        return RowAppend(rows, row, j);
    }
    // Out of line: the rows keep their columns, so that a stamp seldom appends.
    double& RowAppend(CSparseRows& rows, SSparseRow& row, int j);
    void SetB(int i, int j, double v) { BAt(i, j) = v; }
    void AddB(int i, int j, double v) { BAt(i, j) += v; }
    void SetC(int i, int j, double v) { CAt(i, j) = v; }
    void AddC(int i, int j, double v) { CAt(i, j) += v; }
    void ClearB(int i);
    // Whether a column of row i of B (C) takes part: the flag of column 0.
    bool RowHasB(int i) const { return sparse_rows ? b_rows[i].any != 0 : b_flags[i][0] != 0; }
    bool RowHasC(int i) const { return sparse_rows ? c_rows[i].any != 0 : c_flags[i][0] != 0; }
    // The dense rows and flags from the entry rows, for a dense elimination; false
    // when they do not fit in memory.
    bool MakeDense();
    // The last gauss found no room for its dense rows ("No enough memory").
    bool dense_failed = false;
    void SetU(int i, double v) {
        CheckStamp(i, -1);
        u[i] = -v;
    }
    void AddU(int i, double v) {
        CheckStamp(i, -1);
        u[i] -= v;
    }
    void SetY(int i, double v) {
        CheckStamp(i, -1);
        y[i] = -v;
    }
    void SetXzero(int i) {
        CheckStamp(i, -1);
        excluded[i] = 1;
    }
    void SetYsignal(int i) {
        CheckStamp(i, -1);
        signal_row[i] = 1;
    }
    void SetOut(int i, CCmp* cmp, int pin) {
        CheckStamp(i, -1);
        drivers[i] = SDriver{cmp, pin};
    }

    // For the tests: while this hook is set, the component passes that write the system
    // (stamps, outputs, sources) check every row and column they write against those the
    // component owns: the reference, its pins' nets and the extra unknowns reserved for it. A
    // stray one is handed to the hook, with the component, the row and the column (-1 for an
    // entry of a vector), before it is written; a hook that returns lets the write happen.
    std::function<void(const CCmp* cmp, int row, int col)> stray_stamp_hook;

    // Branch stamps.
    bool SetR(int i, int j, double R);
    bool SetShort(int i, int j, int k, double V);
    bool SetV(int i, int j, int k, double V);
    bool SetOpen(int i, int j, int k, double I);
    bool SetI(int i, int j, int k, double I);
    bool SetSwitch(int i, int j, int k, int closed);
    bool SetSwitchR(int i, int j, int k, double R);
    bool SetVCVS(int i, int j, int ci, int cj, int k, double K);
    bool SetCCVS(int i, int j, int k, int kc, double K);
    bool SetCCCS(int i, int j, int k, int kc, double K);
    bool SetVCCS(int i, int j, int ci, int cj, int k, double K);
    bool SetD(int i, int j, int k, int on, double Vd, bool leak);
    bool CheckOut(int n, CCmp* cmp, int pin);

    // Function and logic nodes.
    bool IsFunctionNode(int n) const { return n >= unknown_count; }
    bool SetFunction(CCmp* cmp, int n, int c, int constant, double v);
    void FillFunction(int n, double v);
    bool SetLogical(int n, int level);
    double LogicalToDouble(int level) const;
    bool GetLogical(int n) const;

    bool CheckDState(bool commit, int& state, int i, int j, int k, double Vf, double Vr,
                     bool reverse);
    bool sum_new(double& acc, double v) const;

    // Elimination.
    void gauss();
    // Row of the largest pivot for column c among the rows that may still
    // take part (not excluded, not already a pivot row above c); 0 for none.
    // The first NaN entry is taken before any number.
    int find_pivot(int c) const;
    // The forward elimination of gauss: row loops over each pivot row's flagged columns, or
    // (from a few dozen unknowns, where every flag matches its entry) vector loops that give
    // the same pivots, flags and results.
    void gauss_forward();
    void gauss_forward_vector();
    void gauss_forward_blocked(int width);
    bool FlagsMatchValues() const;
    // The vector loops may serve gauss (the tests compare the two ways).
    bool vector_elimination = true;
    // Doubles a vector of those loops, at most the widest the processor has (2, 4 or 8; 1
    // without vector registers); 0 takes the widest. Every width gives the same results.
    int vector_width = 0;
    static int WidestVector();
    void gauss_complex(double* re, double* im);
    // The AC point's solve by complex sparse factors, their analysis kept over the sweep: false
    // when the matrix is singular or nearly so, which is left to gauss_complex's rules.
    bool SparseFreq(double* re, double* im);
    void calc_infinity_error();
    void sum_A(double** A, char** F, double f, int src, int dst);
    // a - m by the cancellation rule at the run's tolerance: a result that is
    // only the remainder of a cancellation (|r| <= |m| x tolerance) is 0;
    // with a = 0 it is -m, with m = 0 it is a.
    double sub_rule(double a, double m) const {
        const double r = a - m;
        if (std::fabs(r) <= std::fabs(m) * run_zero && a != 0 && r != 0 && std::isfinite(r))
            return 0;
        return r;
    }
    double add_rule(double a, double m) const { return sub_rule(a, -m); }
    // A term of the trapezoidal right-hand sides joins the partial sum of its sign.
    // Without a branch, whose way the terms' signs would keep mispredicting: a sum adding
    // +0 keeps its bits, as neither ever is -0.
    static void AddSigned(double& pos, double& neg, double v) {
        const bool positive = v > 0;
        pos += positive ? v : 0.0;
        neg += positive ? 0.0 : v;
    }
    // Row i's trapezoidal right-hand side starts with its sources: false (and 0) for an
    // excluded row.
    bool TrapezoidRowStarts(int i, double& pos, double& neg) {
        pos = neg = 0;
        if (excluded[i]) {
            x[i] = 0;
            return false;
        }
        AddSigned(pos, neg, 2 * u[i] + y[i] + y_prev[i]);
        return true;
    }

    // The transient run: one state or one step per sim_execute call.
    bool sim_start();
    bool sim_execute();
    bool sim_stop();
    void GetCurState();
    void OnPause();
    bool InitCmps(CCmps* cmps);
    // The DC operating point of an AC analysis, solved with the transient and steady-state
    // flags set; 0 on success.
    int calc_steady_state();
    bool sim_init(int bits);
    bool sim_ic();
    bool sim_state();
    bool sim_step();
    bool calc_init_traces();
    bool calc_add_tran_data();
    void calc_update_inputs();
    // The step settings of the document are usable: "step" and, outside the
    // constant step mode, both factors of the mode are positive and finite, and one step does
    // not span more than kMaxStepScreens screens.
    bool CheckStepSettings();

    // The solves of the transient run.
    bool calc_stat();
    bool calc_back();
    bool calc_1_transient();
    bool calc_start_transient();
    // The elimination of calc_start_transient on the dense rows.
    bool dense_start_transient();
    bool calc_transient();

    // Switching-state search and step control.
    int calc_ic(bool step);
    int _calc_ic(bool step, int variant, int unlimited);
    // One search of _calc_ic. With deferred given (a static search), an infinite solution goes
    // to the switching states first as long as no initial condition has changed in this search;
    // *deferred says that happened, and the search then answers 7 when the states agree with an
    // infinite solution, so that the caller searches again.
    int search_ic(bool step, int variant, int unlimited, bool* deferred);
    bool state_init();
    bool state_add();
    void state_set();
    // Whether the last vector of states was tried before; hashed: its hash is noted already.
    bool state_exists(bool hashed = false);
    void state_clear();
    int state_change();
    bool state_check_all(bool commit);
    // What the searches of the steps remember of each other: where they settled, the chains
    // of their passes, where the chains they guessed ahead ended.
    CSwitchMemory switch_memory_;
    // The states of a chain guessed from the cascade steps.
    std::vector<int> guessed_states_;
    // Every component of the run list answers StateFollowsSolution; made with StepCmps.
    bool states_guessable_ = false;
    // The search in progress jumped to a remembered transition's states.
    bool transition_taken_ = false;
    // ... to a guessed chain's states, which one pass must find consistent.
    bool transition_guessed_ = false;
    // The search in progress sorted out a cycle of its states.
    bool cycled_ = false;
    // No search of this calc_ic goes on from a remembered transition any more.
    bool transitions_off_ = false;
    // The vectors of states that no pass made (a jump, a guess), by their index in states.
    std::vector<std::size_t> guessed_at_;
    bool GuessedAt(std::size_t j) const;
    // A chain seen closing within the search, the component a stride further along the run
    // list turning in each pass the way the one before turned, is guessed ahead: 2, 4, 8 ...
    // components further at once while each guess's pass turns just the next ones. A guess
    // whose pass does anything else (or finds it consistent) bounds where the search's own
    // passes would stop, and the guesses halve that bound from the last vector a pass made
    // until the search's own passes take over there. So the search ends only at states that
    // its own passes would have come to along the chain; a failed guess's vectors leave states.
    struct SRunAhead {
        bool pending = false;   // the last vector of states is a guess for the next pass
        std::size_t base = 0;   // the last vector a pass made, which the guesses go on from
        std::vector<int> front; // the components its pass turned, in run list order
        std::vector<int> from;  // their states before
        std::vector<int> to;    // and after
        int stride = 0;         // from each component of one pass to the next's
        int length = 0;         // components guessed after each of the front
        // The search's own passes from base stop at most this many components along (-1:
        // not known yet).
        int bound = -1;
        // No chain is guessed again from the pass after this vector.
        std::size_t stopped_at = 0;
        // The guess pending goes as far as an earlier search's chain went, or to the component
        // before a consistent guess's last: where its pass turns just the next one, the
        // search's own passes go on from there.
        bool hinted = false;
        bool tested = false; // a guess went to the component before a consistent guess's last
        // The passes of the search's own way that the guesses which held stand for.
        int held = 0;
        AnsiString error; // the messages as they stood before the guess
        AnsiString note;
    };
    SRunAhead ahead_;
    // Notes where the chain guessed ahead in the search that settled ended.
    void NoteChainEnd();
    // Off: no search of this calc_ic guesses a chain ahead any more.
    bool ahead_off_ = false;
    // The search in progress guessed a chain ahead.
    bool ahead_used_ = false;
    // After a pass that turned states (state_change's r: 8, or 10 for a guess's pass that came
    // back to states tried before): the next guess, or the way back from a guess that failed.
    // Sets fail on no memory. StartRunAhead and GuessAhead answer whether they guessed.
    void RunAhead(int r, bool& fail);
    bool StartRunAhead(bool& fail);
    bool GuessAhead(bool& fail);
    // The components the pass into states[j] turned, in run list order; false for more than
    // kAheadWidth of them.
    bool PassChanges(std::size_t j, std::vector<int>& list) const;
    bool calc_check_zone(bool commit);
    void calc_new_lin_step();
    // The step mode m and its minimum-step and restart factors A[m], F[m].
    int StepMode() const;
    double MinStepFactor() const;
    double RestartFactor() const;

    // The AC point.
    bool Linearize();
    bool CalcFreq(double f, int node);
    // How many points of a sweep CalcFreqPoints takes now: more than one where the stamps are
    // written from their form and the complex factors keep an order, else 1.
    int FreqPointsAtOnce() const;
    // The points at f[0..count) solved together, each as CalcFreq would solve it alone: the
    // number of leading points solved (0: the first is CalcFreq's alone), each then handed
    // to the solution by TakeFreqPoint in order.
    int CalcFreqPoints(const double* f, int count, int node);
    // Point j of the last CalcFreqPoints as CalcFreq leaves it: its frequency set, its solution
    // in y and y_imag; false with the error text set when that solution is not finite.
    bool TakeFreqPoint(int j, double f);
    // At most this many points of a sweep solved together (0: as many as the factors take; 1
    // one at a time, for the tests comparing the two ways).
    int freq_points_at_once = 0;
    // The points of this run's sweeps that CalcFreqPoints solved.
    std::int64_t freq_points_together = 0;
    // The derivatives of text with respect to the inputs at positions 4, 7,
    // 10 ... of vars, written into d[0..n-1]; 1 each for an empty text.
    bool LinearizeFunction(const AnsiString& text, CCmps* cmps, CVarList* vars, double* d, int n);

    // The sparse factorisation of the non-excluded rows and columns of B, used by gauss and
    // the eliminated trapezoidal steps in place of the dense elimination when the
    // circuit is big enough and every pivot stands clear of the cancellation tolerance.
    // False leaves the matrices as they were.
    bool sparse_gauss();
    bool sparse_start_transient();
    void sparse_transient();
    bool SparseWanted() const;

    // The shortest interval that a transient run tells apart at the end of its first screen,
    // kResolvedFraction of that time: a hundred times the tolerance within which two times
    // count as one, so that a quarter of the interval, the step a source asks for, still
    // stands clear of it. The edges of a source that come closer leave no step between them
    // that the run's time could take. 0 outside a transient run.
    double ShortestInterval() const;
    static constexpr double kResolvedFraction = 1e-10;
    // Beyond this many screens one step would pass the window's screens by without a point.
    static constexpr double kMaxStepScreens = 1e6;

    // The document's "zero" as the run uses it (raised during a switching search).
    double Zero() const { return run_zero; }

    CDoc* doc;
    bool transient = true;
    // The operating point of an AC analysis (set with transient): models that have a
    // steady-state form of their transient stamps take it.
    bool steady_state = false;
    AnsiString error_text;
    int error_kind = 0;
    double tran_start = 0;
    double tran_screen = 0;
    double tran_step = 0;
    bool no_start_trigger = true;
    SAcSettings ac_settings;
    std::vector<std::pair<int, int>> node_changes;
    std::vector<SNetRecord> net_table;
    int unknown_count = 0;
    int net_count = 0;
    int extra_total = 0;
    int function_count = 0;
    int total_count = 0;
    std::int64_t matrix_bytes = 0;
    bool sparse_rows = false;
    CSparseRows b_rows;
    CSparseRows c_rows;
    std::vector<double*> b_matrix;
    std::vector<double*> c_matrix;
    std::vector<double> u;
    std::vector<double> x;
    std::vector<double> x_prev;
    std::vector<double> y;
    std::vector<double> y_prev;
    std::vector<double> y_imag;
    std::vector<char*> b_flags;
    std::vector<char*> c_flags;
    std::vector<signed char> singular;
    std::vector<char> excluded;
    std::vector<char> signal_row;
    std::vector<SDriver> drivers;
    std::vector<SLink> links;
    std::vector<int> link_order;
    // What AdjustX does for each link, in link_order.
    std::vector<SLinkStep> link_steps_;
    std::vector<CCmp*> run_cmps;
    // The components of the run list whose model has work in a step, in list order; the
    // steps' loops go over them alone. Made by sim_init; while InitCmps or ClearCalc left it
    // behind the run list, the loops go over the whole list.
    const std::vector<CCmp*>& StepCmps() const { return step_cmps_valid_ ? step_cmps_ : run_cmps; }
    // Those of them whose model has outputs, sources or accepting work in a step (the passes
    // of CALC_OUTPUTS, CALC_SOURCES and CALC_ACCEPT go over them alone), made and left behind with
    // StepCmps.
    const std::vector<CCmp*>& PassCmps() const { return step_cmps_valid_ ? pass_cmps_ : run_cmps; }
    // The components of the run list that may stamp in the second stamping pass, in list
    // order, made and left behind with StepCmps.
    const std::vector<CCmp*>& SecondPassCmps() const {
        return step_cmps_valid_ ? second_pass_cmps_ : run_cmps;
    }
    int net_counter = 0;
    std::int64_t clock_stamp = 0;
    // The clock of the time-out, in milliseconds; a test may hold it still or move it on.
    std::function<std::int64_t()> timeout_clock = kx9::CoarseClockMs;
    std::atomic<bool> terminate{false};
    std::atomic<bool> pause{false};
    int integration = 0;
    int stamp_pass = 0;
    bool first_point = true;
    double t = 0;
    double next_event = std::numeric_limits<double>::quiet_NaN();
    double dt = 0;
    double h_nominal = 0;
    double h_limit = 0;
    double h_step = 0;
    double h_min = 0;
    std::atomic<int> commands{0};  // CalcCommand bits
    // What the next sim_execute does, by run_state.
    enum : int {
        kRunSetUp = 0,          // sim_init: build the run
        kRunInitial = 1,        // sim_ic: the initial state
        kRunReinit = 2,         // sim_ic again, as a model asked
        kRunNewState = 3,       // sim_state: a step from a changed state
        kRunStartUp = 4,        // sim_step by calc_back: the start-up steps
        kRunFirstTrapezoid = 5, // sim_step: the first trapezoidal step
        kRunTrapezoid = 6,      // sim_step by calc_transient
        kRunOneStep = 7,        // sim_step by calc_1_transient: a step cut short or after a change
    };
    int run_state = kRunSetUp;
    int startup_count = 0;
    int startup_limit = 0;
    bool one_change = false;
    bool zone_changed = false;
    AnsiString search_note;
    bool infinite_seen = false;
    CCmp* trigger_cmp = nullptr;
    int search_limits[4] = {0, 0, 0, 0};
    bool reinit_request = false;
    std::vector<std::vector<int>> states;
    // The hash of each vector of states, the last one's as state_exists found it.
    std::vector<std::uint64_t> state_hashes;
    double omega = 0;
    CVarList freq_vars;
    bool diode_leak = false;
    bool float_fix = false;
    // The tolerance in force: the document's "zero", raised by a switching search.
    double run_zero = 1e-12;
    // Which elimination solves: SOLVE_AUTO the sparse one from kSparseFrom unknowns on,
    // SOLVE_DENSE always the dense one, SOLVE_SPARSE the sparse one wherever it may.
    enum { SOLVE_AUTO, SOLVE_DENSE, SOLVE_SPARSE };
    int solve_path = SOLVE_AUTO;
    // The memory statistic of the matrices made anew from what they hold now: the arrays
    // by size, the entry rows by the entries they hold, the dense copies when made, the
    // sparse factors, the kept trapezoidal matrix and the copy of the last stamping pass. The
    // stamping pass and the factorisations call it; it tells the analysis only when the bytes
    // changed.
    void RecountMatrixBytes();
    static constexpr int kSparseFrom = 60;
    // The entry rows are kept from this many unknowns on (AllocMatr reads it): the
    // dense benchmark keeps dense rows at any size.
    int sparse_rows_from = kSparseFrom;
    // The solves of this run that went the sparse way (for the tests comparing the two).
    std::int64_t sparse_solves = 0;
    // Off: every sparse factorisation is made afresh with a pivot search, none in place with
    // the last one's pivot order (for the tests comparing the two).
    bool sparse_refactor = true;
    // Off: no switching search of a step goes on from where an earlier one settled (for the
    // tests comparing the two).
    bool remember_transitions = true;
    // Off: no switching search of a step guesses ahead along a chain it sees closing (for the
    // tests comparing the two).
    bool guess_ahead = true;
    // The sparse factorisations of this run in the last one's pivot order: made in place, or
    // hits in the sparse factors' numeric cache for an equal earlier matrix.
    std::int64_t sparse_refactors = 0;
    // The symbolic analyses (orderings) of this run's sparse factors.
    std::int64_t sparse_analyses = 0;
    // The sparse factorisations of this run made afresh with a pivot search.
    std::int64_t sparse_fresh = 0;
    // The sparse solves of this run on factors found in the factor cache for their states and
    // step, their matrices neither formed nor compared (for the tests).
    std::int64_t sparse_held = 0;
    // The stamping passes of this run that were hits in the stamp cache: the system of an
    // earlier pass of the same states and modes, taken instead of stamping (for the tests).
    std::int64_t kept_stamp_passes = 0;
    // The stamping passes of this run made by the components (for the benchmarks).
    std::int64_t stamp_passes = 0;
    // The switching-state searches of this run's steps, and the passes they made (each a solve
    // of the states tried), for the benchmarks and the tests.
    std::int64_t step_searches = 0;
    std::int64_t step_search_passes = 0;
    // The dense eliminations of this run whose forward elimination was taken back from an
    // equal matrix's (for the tests).
    std::int64_t dense_replays = 0;

private:
    // The component whose pass is writing the system, while the stray-stamp hook is set.
    const CCmp* stamp_owner_ = nullptr;
    void CheckStamp(int i, int j) {
        if (stamp_owner_) [[unlikely]]
            CheckStampOwner(i, j);
    }
    void CheckStampOwner(int i, int j);
    // The component's pass op at time at, with its writes checked while the hook is set.
    bool CmpPass(CCmp* cmp, std::int32_t op, double at);
    // Pass op (outputs or sources) at time at over the components with such work in steps.
    bool StepPass(std::int32_t op, double at);

    // The systems of the stamping passes on entry rows, while every component of the run
    // stamps by its state alone (CCmp::StampsByState); made with StepCmps.
    CStampCache stamps_;
    bool stamps_by_state_ = false;
    bool MayCacheStamps() const;
    // The present states of the run list (states) as the cache's key, and their hash.
    std::uint64_t StampKey(std::vector<int>& states) const;
    // Whether an entry is the system the present states and modes would stamp: its states
    // those of the run list now (states null) or the ones given.
    bool StampsFit(const CStampCache::SEntry& entry, const std::vector<int>* states) const;
    // A hit leaves the system as the pass stamped it; a miss leaves it to the stamps.
    bool FindStamps();
    bool TakeStoredStamps();
    void InsertStamps();
    // The current entry goes to the store with the working vectors beside the rows.
    void EvictStamps();
    // The working vectors beside the rows go to a stored entry (to_entry) or back from it.
    void HandSideVectors(CStampCache::SEntry& entry, bool to_entry);
    // The rows (b_rows or c_rows) are about to be written.
    void DetachRows(CSparseRows& rows) { stamps_.Detach(rows, &rows == &b_rows); }
    void DetachAllRows() {
        DetachRows(b_rows);
        DetachRows(c_rows);
    }
    static std::uint64_t StatesHash(const std::vector<int>& states);

    std::vector<CCmp*> step_cmps_;
    std::vector<CCmp*> pass_cmps_;
    std::vector<CCmp*> second_pass_cmps_;
    // Those whose state is their waveform's: set before a kept pass is looked for.
    std::vector<CCmp*> waveform_state_cmps_;
    bool step_cmps_valid_ = false;
    void MakeStepCmps();

    // matrix_bytes := bytes, kept in the memory statistic of this run's analysis; the bytes
    // counted before leave the analysis that counted them.
    void CountMatrixBytes(std::int64_t bytes);
    CTran* counted_analysis_ = nullptr;

    void SetRowFlags(int i, bool with_c);
    void MakeLink(int n, int m, int kind, int s, double v, bool reversed);
    void TieFloatingSections();

    // The sparse factors and the eliminated trapezoidal step they serve: the
    // unknowns taking part, each unknown's place among them (-1: none; made where B's columns
    // are handed over), C' by rows.
    bool FactorActiveB();
    bool AllocDense();
    // The row loops of the solves on entry rows; without with_b only the right-hand sides.
    void SparseBackRows(bool with_b);
    void SparseTrapezoidRows(bool with_b);
    // The columns of a row of B and one of C (its first nc entries) in ascending order, each
    // once: f(j, p, q, in_b, has_b, has_c), p and q their places in the rows, in_b whether
    // B's row holds column j, has_b and has_c whether its entries are flagged.
    template <class F>
    void WalkRowsBC(const SSparseRow& brow, const SSparseRow& crow, int nc, F&& f) const;
    // The factors of the stamping passes' matrices, B + C/dt (kind 1) or B + 2C/dt (kind 2):
    // FactorsFromCache lets the next sparse_gauss solve with a hit's factors, CacheFactors
    // inserts those the solve made (factor_key_ the solve's key).
    CFactorCache factor_cache_;
    CFactorCache::SKey factor_key_;
    bool factor_key_valid_ = false;
    bool factors_taken_ = false;
    // The factorisation FactorsFromCache made as the matrix handed over would be made failed:
    // the next sparse_gauss fails with it.
    bool factors_failed_ = false;
    bool sparse_solved_ = false;
    bool FactorsFromCache(int kind);
    void CacheFactors();
    // Empties the factor cache and the caches of terms made from the stamping passes.
    void ClearFactorCaches();
    // The terms of the trapezoidal right-hand sides of the kept passes.
    CTrapezoidTermsCache trapezoid_terms_;
    const CTrapezoidTermsCache::STerms& TrapezoidTerms();
    void SparseStartRows();
    // Entry j of a row of B := its value plus c by the cancellation rule, flagged when not 0.
    void AddSparseEntry(SSparseRow& row, int j, double c);
    std::vector<std::pair<int, double>> sparse_pairs_;
    std::vector<std::pair<int, int>> sparse_order_;
    std::unique_ptr<CSparseLU> sparse_lu_;
    std::unique_ptr<CComplexLU> complex_lu_;
    std::vector<double> complex_work_;
    std::vector<int> complex_cols_;
    std::vector<int> sparse_order_cols_;
    // The entry rows' layout the complex factors' columns were last gathered in (GatherFreq),
    // which a point of the same layout only writes its values over (RegatherFreq).
    CComplexLayoutCache complex_layout_;
    void GatherFreq();
    bool RegatherFreq();
    // The AC stamps of one sweep as fixed values plus omega times others (TryFreqForm),
    // checked against the first point's own stamps (CheckFreqForm).
    CFreqFormCache freq_form_;
    void TryFreqForm();
    void CheckFreqForm(bool regathered);
    void SortReferenceRows();
    bool SolveFreqFactors(double* re, double* im);
    void SetFreq(double f);
    bool FreqSolutionFinite();
    // The solutions of the last CalcFreqPoints, laid out as the complex factors' lanes.
    std::vector<double> freq_lanes_;
    int freq_lanes_solved_ = 0;
    // The forward eliminations of matrices that the sparse factors refused; a hit replays one
    // (ReplayForward), a miss logs the steps on the right-hand side (rhs_log_) for an insert.
    CDenseReplayCache replays_;
    std::vector<CDenseReplayCache::SRhsStep>* rhs_log_ = nullptr;
    std::vector<double> replay_rhs_;
    void ReplayForward(const CDenseReplayCache::SEntry& entry);
    void InsertForward(std::uint64_t hash, std::vector<CDenseReplayCache::SRhsStep>& steps);
    // Where B's entries stand in the sparse factors' matrix, for the factorisations that find
    // B's columns unchanged: PlaceActiveB is its lookup, MapActiveB its insert.
    CBPlacesCache placed_b_;
    // The nodes of each switching device's current (-1: none), and those devices for the
    // sparse analysis, which takes their entries in either state in ahead.
    std::vector<int> device_ends_;
    std::vector<int> expected_;
    void NoteDevice(int k, int i, int j);
    bool PlaceActiveB();
    void MapActiveB();
    bool tran_sparse_ = false;
    std::vector<int> active_;
    std::vector<int> active_place_;
    std::vector<int> c_starts_;
    std::vector<int> c_cols_;
    std::vector<double> c_values_;
    std::vector<double> sparse_work_;
    // The places among active_ of the unknowns without a link, which the eliminated step
    // solves; all of them (AllPlain): active_ and the places count from 1 and 0 on.
    CStepPlacesCache step_places_;
    // The eliminated C' of the kept passes' starts.
    CStartTermsCache start_terms_;
    bool StartTermsFromCache();
    void CacheStartTerms();
    void EliminatedStepPlaces();

    // The dense eliminated trapezoidal step, gathered at the first step after an elimination.
    CDenseStepCache dense_step_;

    std::vector<double> matrix_block;
    std::vector<char> flag_block;
    // Column lists of the eliminations, sized with the matrices.
    std::vector<int> work_cols;
    std::vector<int> work_free;
    std::vector<double> work_pivot;
    std::vector<char> work_done;
    std::vector<double*> work_rows;
    std::vector<double> work_factors;
    // gauss_forward_blocked's pivot rows of one block.
    std::vector<double> work_block;
    // CreateYz's working counts of the links on each level.
    std::vector<int> level_starts_;
    std::vector<int> linked_;
    // What CreateNodes counted, in 64 bits, for CreateMatr's checks.
    std::int64_t numbered_unknowns = 1;
    std::int64_t numbered_total = 1;
    bool numbering_failed = false;
};
