#pragma once
// The GUI side of one open document: it owns the document core, the sheets, the undo tree, the
// check messages, the graph windows with their settings and run objects, and the events that a
// transient worker polls. Every other part of the schematic editor reaches the document, its
// sheets and its windows through it.

#include "gui/analysis/GuiTran.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/Sheets.h"
#include "gui/analysis/WinSettings.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/FileIdentity.h"
#include "platform/Text.h"
#include "solver/CalcCommands.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CCmp;
class CDoc;
class CParam;
class CPct;
class CTran;
class CTrace;
class CXMLNode;
namespace kx9 {
class CCanvas;
class CThread;
}

// One finding of the schematic check: what it is about and, when it has one, its place.
struct SMessage {
    AnsiString name; // a component's or label's name, "Ground", two names joined, or empty
    AnsiString text;
    std::int32_t located = 0; // -1: sheet and rect give its place; 0: text only
    std::int32_t sheet = 0;   // index in the sheet list
    TRect rect{};             // grid units
};

// The geometry of one pane of the transient graph window, which lays it out.
struct CAW {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t plot_height = 0; // the height the traces' value range spreads over
    TRect clip{};                 // the pane cut to the graph area
    std::int32_t top_margin = 0;
    std::uint8_t marker = 0;
    std::int32_t height = 0;
    virtual ~CAW() = default;
};

class CTranThread;
class CFreqThread;

// Where the main window's navigation bar shows a document, in bar coordinates before
// scrolling: its whole group, its close icon, and the window settings of its icons by window
// kind (0, 1 and 9 used). Only the main window writes and reads it.
struct SNavigationBar {
    TRect ItemRect{};
    TRect CloseRect{};
    CWinSettings* Win[15]{};
};

class CGuiDoc {
public:
    std::unique_ptr<CDoc> m_doc;
    std::unique_ptr<CGraphWin> m_tranWin;
    std::unique_ptr<CWinSettings> m_tranSettings;
    std::unique_ptr<CGuiTran> m_guiTran;
    std::unique_ptr<CGraphWin> m_freqWin;
    std::unique_ptr<CWinSettings> m_freqSettings;
    std::unique_ptr<CGuiTran> m_guiFreq;
    bool m_backup = true;
    // The document's file as this document last read or wrote it: a save over a file that has
    // changed since (another window or program saved it) asks first.
    std::optional<kx9::SFileIdentity> m_fileIdentity;
    AnsiString m_title, m_revision, m_author, m_project, m_organization, m_comments;
    AnsiString m_created, m_modifiedDate;
    bool m_modified = false;
    AnsiString m_error;
    std::vector<SMessage> m_messages; // the findings of the last check, in order
    CCirWin* m_cirWin = nullptr;      // not owned: its destruction deletes this document
    std::unique_ptr<CWinSettings> m_cirSettings;
    std::int32_t m_displayMode = 2; // 0 nothing, 1 names, 2 names and values, 3 values
    std::unique_ptr<CSheets> m_sheets;
    std::unique_ptr<CXMLNode> m_undo;
    CXMLNode* m_undoRecord = nullptr;
    std::int32_t m_undoCount = 0;
    std::int32_t m_undoPos = -1;
    bool m_replay = false;
    AnsiString m_parentDocName;
    std::int32_t m_parentCmpId = 0;
    CTranThread* m_tranThread = nullptr;
    bool m_tranRunning = false;
    // The milliseconds of the clock when the transient last began to compute, and the time it
    // has computed since its start, its pauses and screen ends left out.
    std::int64_t m_tranStartMs = 0;
    std::int64_t m_tranRunMs = 0;
    // The clock of the run time; a test gives its own.
    std::function<std::int64_t()> m_clockMs = kx9::ClockMs;
    // Main thread: one of the transient worker's synchronous calls is running (a modal error
    // box, say); the worker waits for it, so nothing may wait for the worker meanwhile.
    bool m_tranSyncCall = false;
    // The worker has been told to end and has not said it has: the run counts as running (the
    // worker may still read the circuit) until its end arrives through the event loop.
    bool m_tranStopping = false;
    // What a start asked for while the worker it replaces was still ending.
    std::function<void()> m_afterTranStop;
    // The document waits for its worker (transient or AC) in its destructor, and deletes it
    // there.
    bool m_deleting = false;
    std::unique_ptr<kx9::CEvent> m_pauseEvent;
    std::unique_ptr<kx9::CEvent> m_continueEvent;
    std::vector<std::unique_ptr<CAW>> m_aws;
    CFreqThread* m_freqThread = nullptr;
    // Main thread: one of the AC worker's synchronous calls is running (its error box, say).
    bool m_freqSyncCall = false;
    // The AC worker has been told to end and has not said it has: the sweep counts as running
    // until its end arrives through the event loop.
    bool m_freqStopping = false;
    // For the tests: the AC worker calls it on its thread at every point, before it looks at
    // a request to stop, as a point that takes long would keep it; the worker takes it at its
    // start.
    std::function<void()> m_freqPointHook;
    std::atomic<std::int32_t> m_freqProgress{0}; // per mille, written by the AC worker
    // The native libraries the user last refused to run, so that the same set is not asked
    // again in this session.
    std::vector<AnsiString> m_refusedLibraries;
    std::int32_t m_phase = 2;
    double m_phaseRatio = 0.6;
    SNavigationBar m_navigationBar;

    // Without a document core (its factory failed) the object has none of its later parts;
    // the creator deletes it.
    CGuiDoc();
    CGuiDoc(const CGuiDoc&) = delete;
    CGuiDoc& operator=(const CGuiDoc&) = delete;
    virtual ~CGuiDoc();

    bool IsValid() const { return m_doc != nullptr; }

    int GetSheetCount() const;
    CSheet* GetSheet(int i) const;
    int GetActiveSheetIndex() const;
    int GetAWSize() const { return int(m_aws.size()); }
    CAW* GetAW(int i) const;
    CAW* GetActiveAW() const { return GetAW(0); }

    void Modified();
    void SetCaptions();
    void NewPrefs(bool colours);
    void NewTrace(bool transient);
    void UpdateAllTraces();
    void CmpModified();
    void SetGuiDocError(const AnsiString& text);
    void OutCirStatus(const AnsiString& text, bool warn);
    void UpdateMemoryStatus();
    void OpenTran(bool open);
    void OpenFreq(bool open);
    void DestroyGuiDocForm(CWinSettings* settings);
    void SetDisplayMode(int mode);
    void SetTranContMode(int bits);

    // The value grids of the graph windows, drawn with the pen and font that the window has
    // set. DrawTranGrid answers false when the plotted traces share no vertical scale.
    bool DrawTranGrid(kx9::CCanvas* canvas, TRect rect, CWinSettings* settings, int pane);
    void DrawACGrid(kx9::CCanvas* canvas, TRect rect, CWinSettings* settings, bool notSeparate);
    void DrawACPhaseGrid(kx9::CCanvas* canvas, TRect rect, CWinSettings* settings, int phase);
    // splitY is the bottom row of the magnitude pane when the phase has a pane of its own, else
    // -1.
    void DrawACVertGrid(kx9::CCanvas* canvas, TRect rect, CWinSettings* settings, int splitY);

    // ---- document files
    // Opens a document file into this new document; failures leave lines in the error text
    // (or show the error box for a lack of memory and a failed conversion).
    bool OpenGuiDoc(const AnsiString& fileName);
    // Reads the "Doc" element of a tree already read.
    bool OpenDocNode(CXMLNode* root, const AnsiString& fileName);
    // Reads or writes the GUI state under the "Doc" element, by its direction.
    bool SerializeGuiDoc(CXMLNode* doc);
    // Saves to fileName (".kx9" added when it has no extension), with the backup. When no
    // backup can be made the user is asked whether to save without one; a No answers false
    // with nothing added to the error text, the old file as it was.
    bool SaveGuiDoc(AnsiString fileName);
    // Writes "Version", "Doc" and the notice sheet under root. Always true.
    bool SaveDocNode(CXMLNode* root);
    // Writes this document, opened from a component's attachment, back into it.
    void SaveGuiDocToAttachment(CCmp* cmp);

    // ---- sheet commands: false only asks whether the command is allowed now
    bool GuiInsertSheet(bool doIt);
    // noUndo: the undo replay removes a sheet without recording it.
    bool GuiDeleteSheet(bool doIt, bool noUndo);
    bool GuiRenameSheet(bool doIt);
    bool GuiCopySheet(bool doIt);
    bool GuiPasteSheet(bool doIt);
    // The Sheets dialog for this document.
    bool CirSheets(bool doIt);
    // The pictures of component id on all sheets: a net label's component goes with its last.
    int CountLabels(int id) const;

    // ---- run state as the command gates see it
    // Bit 1: the transient computes; bit 2: an AC run exists.
    bool IsSimRunning(int mask);
    // A stale running flag without a worker is cleared by the test; a stopping worker runs.
    bool IsTranRunning();
    bool IsFreqRunning() const { return m_freqThread != nullptr; }

    // ---- run control: the gates answer with false whether the command is allowed now, and
    // with true carry it out and answer whether they did
    bool TransientStart(bool doIt);
    bool TransientStop(bool doIt);
    bool TransientPause(bool doIt);
    bool TransientContinue(bool doIt);
    bool ACStart(bool doIt);
    bool ACStop(bool doIt);
    // The schematic settings dialog, refused during a run.
    bool CirSettings(bool doIt);
    // A transient run from time 0: window > 0 opens the transient window, < 0 closes it, 0
    // leaves it as it is. A paused or finished worker is stopped first.
    void StartTran(int window);
    // Tells the transient worker to end and returns at once; the run shows as stopping until
    // the worker's end arrives (TranWorkerEnded). False when there was none, or from inside one
    // of its synchronous calls.
    bool StopTran(bool noRedraw);
    // The worker's last synchronous call: the document forgets it and, when it was told to
    // end, finishes the stop (cleared: the worker has cleared the solver itself). A document
    // whose window has gone is deleted here.
    void TranWorkerEnded(bool stopped, bool cleared);
    // The document's window has gone: the document is deleted now, or, while its worker
    // (transient or AC) has not ended, told to stop and deleted when it has; meanwhile nothing
    // shows it.
    void DeleteWhenStopped();
    void PauseTran();
    // A paused or finished screen goes on; false unless a worker exists and is not running.
    bool ContinueTran(bool keepWindow);
    // The running flag with the displays that follow it; the worker calls it through a
    // synchronous call.
    void SetTranRunning(bool running);
    // While the transient computes, the time since it began joins its run time.
    void AddTranRunTime();
    void UpdateTranStatus();
    // Whether the schematic window may close: refused during an AC run, and changes are
    // offered for saving (Yes, No, Cancel) while a transient run goes on. Yes stops the run
    // before the save; otherwise, when the close goes ahead, stopRun tells the run to stop
    // (the program's exit leaves that to the closing of the windows, once every document has
    // answered). Once m_closeAnswered is set, the changes are not offered again.
    bool GuiDocMainCloseQuery(bool stopRun = true);
    // Set while a close that asks every document first (the program's exit) goes on, once this
    // document's question has been answered.
    bool m_closeAnswered = false;

    // ---- the undo records (see StartUndo below)
    void ClearUndo();
    // The steps of the active sheet as a whole: "newl_sheet" (its id), "rename_sheet" (its id
    // and the name before the change), "del_sheet" (its id, name and view, before it goes) and
    // "del_sel" (the selection of the active sheet, before it goes).
    void AddUndo(const char* op) { AddUndo(op, static_cast<CPct*>(nullptr)); }
    // Removes the empty records at the top of the done ones.
    void CleanUndo();

    // ---- the schematic check and its findings
    // Checks every sheet in order (junction dots, findings), with number renumbering every
    // component pin's net from 1 on across the sheets (ground 0); the findings replace the
    // last ones. mode is 1 before a transient run, 9 before an AC run, 0 otherwise.
    void DoDotsVerifyNodes(int mode, bool number);
    // The check before an analysis starts (transient or AC), made on the main thread before
    // the worker exists: the workers never check the sheets, which the main thread draws.
    // False, doing nothing, when called on another thread.
    bool CheckForRun(bool ac);
    // The Check command: refused during a run and while the active sheet's cursor is not in
    // its select mode; leaves no undo record when no dot changed, then shows the findings.
    bool CirCheck(bool doIt);
    void AddMessage(AnsiString name, AnsiString text, int sheet, TRect rect);
    void AddMessage(AnsiString text);
    int GetMessagesCount() const { return int(m_messages.size()); }
    // Null outside the list; the record stays the list's.
    const SMessage* GetMessageW(int i) const;
    // Leads the user to the place of finding i: its sheet becomes active, the objects inside
    // its rectangle are selected, and the cursor and the view go to the rectangle's centre.
    // Nothing for a finding without a place. Always 0.
    int ShowMessage(int i);
    // Binds and shows the Messages window; with no findings and always false hides it instead
    // (false).
    bool ShowMessages(bool always);

    // The texts of a component's labels: its name (with " (AC)" for the AC source) and its
    // main value.
    AnsiString GetNameToDisplay(CCmp* cmp, bool isACSource) const;
    AnsiString GetValueToDisplay(CCmp* cmp) const;
    bool IsACSource(const CCmp* cmp) const;

    // ---- component operations (main thread)
    // The component of the one selected component or net-label picture of the active sheet;
    // null when there is none or its id names no component.
    CCmp* GetOneSelectedCmp() const;
    // Selects the pictures of component id (on every sheet with allSheets) and draws the
    // schematic again; a variable is also shown in the Variables window.
    void SelectCmp(int id, bool allSheets);
    // The component editor of a custom symbol; id below 0: the selected component. found
    // tells whether the component is one the editor applies to.
    bool EditCmp(bool doIt, int id, bool recordUndo, bool* found);
    // The schematic window's Delete: drops a carried component, else deletes the selection.
    bool DeleteSelected(bool doIt);
    // Adds or removes the attachment of cmp (null: the selected component) after asking.
    void AttachmentExecute(CCmp* cmp);
    // The file an attachment of cmp's model is made from; lookUp resolves it as a run would
    // (empty when found nowhere). Empty for a model without attachment.
    AnsiString GetCmpFileName(CCmp* cmp, bool lookUp) const;
    // Pastes the component of a library component file at the active sheet's cursor; false
    // with the reason in the error text.
    bool PlaceLibCmp(const AnsiString& fileName);
    // The id of the new variable, or -1 (no name, a name in use, during a run).
    int AddVariable(const AnsiString& name);
    void RemoveVariable(CCmp* variable);
    void DeleteVariables();
    // Completes a trace of the settings window and adds it to its analysis (the trace's
    // transient flag tells which); the trace as added, or null.
    CTrace* AddTrace(std::unique_ptr<CTrace> trace, int kind, int cmpId, const AnsiString& name);
    // The first trace colour of the preferences that none of the last seven traces uses.
    TColor GetNewTraceColor(const CTran* analysis) const;

    // Undo: a user operation opens a record (dropping the undone ones above the position), and
    // each change appends one step to it before it is made; nothing is recorded without a
    // current record.
    void StartUndo();
    // The steps of a drawing object: "new_pct" (its undo id), "edit_pct" (the object with its
    // component's view, before the change), "del_pct" (the object, before it goes) and
    // "45_on"/"45_off" (its undo id); with a null object the sheet steps above.
    void AddUndo(const char* op, CPct* pct);
    // A wire that the cursor keys drew and took back again: its "new_pct" step leaves the
    // current record, and the record goes when nothing is left in it.
    void UndoRemoveCursLine(CPct* pct);
    // The steps of a component: "edit_cmp" and "del_var" (the whole component), "new_var" (its
    // id), "model_cmp" (its model) and "param_cmp" (the parameter's value; empty without one).
    void AddUndo(const char* op, CCmp* cmp, const CParam* param);
    // The code editor's OK on the code parameter (kind 19) row of cmp: a code that differs from
    // the stored one is stored at once, and the code it replaced is kept for the "param_cmp"
    // step that the row's host records next (StartUndo, AddUndo), so that undo brings the old
    // code back and redo the new one. True when the code changed: the row's CodeEdited flag.
    // False, storing nothing, for another kind of row or a row of another component.
    bool StoreEditedCode(CCmp* cmp, const CParam& row, const AnsiString& code);
    // undo true: undo, false: redo. Not while the transient computes or an AC run exists, nor
    // while a component is carried for placing; doIt false only answers whether it may run.
    bool Undo(bool doIt, bool undo);
    bool Redo(bool doIt) { return Undo(doIt, false); }
    // Replays one step backwards (undo) or forwards; the first undo stores what redo needs.
    void UndoNode(CXMLNode* step, bool undo);

    // Before a run starts: the native libraries it would load (attached, or named by DLL
    // blocks) need the user's agreement, asked once for a set and kept for the session. False
    // when the run must not start; the status line says why.
    bool AgreeToRunLibraries();
    // ---- the AC run
    // Starts the sweep's worker: closeWindow closes the AC window, else it is opened. A
    // transient worker is stopped first.
    void StartFreq(bool closeWindow);
    // Tells the AC worker to end and returns at once; the sweep shows as stopping until the
    // worker's end arrives (FreqWorkerEnded). Nothing from inside one of its synchronous calls.
    void StopFreq();
    // The AC worker's last synchronous call: the document forgets it and shows the sweep's end.
    // A document whose window has gone is deleted here.
    void FreqWorkerEnded();
    // The displays that follow the AC run's state; the worker calls it at its end through a
    // synchronous call.
    void SetFreqRunning(bool running);
    // The AC window's progress, when it is open.
    void UpdateFreqStatus();

private:
    // The code that StoreEditedCode replaced, until the next "param_cmp" step takes it.
    struct SCodeEdit {
        bool pending = false;
        std::int32_t id = 0;
        AnsiString param, before, after;
    };
    SCodeEdit m_codeEdit;
    bool m_tranStopNoRedraw = false;
    bool m_deleteWhenStopped = false;
    // The close question, or the wait for the run's end before its save, is up.
    bool m_closeAsking = false;
    void TellTranToStop(bool noRedraw);
    void TellFreqToStop();
    // Destructor: tells the worker to end and waits for it, serving its calls, which leave the
    // ending to this wait.
    void EndWorkerNow(kx9::CThread& worker);
    // A document whose window has gone goes with its last worker: true when it has gone.
    bool DeletedWhenStopped();
    // The code a "param_cmp" step of a code row keeps: the one StoreEditedCode replaced, when
    // the row still holds what it stored, else the row's code. Ends the pending edit.
    AnsiString CodeBefore(const CParam& row, int id);

    void OpenGraph(bool transient, bool open);
    bool SheetGate(bool placingMatters);
    void SerializeGraphWindow(CXMLNode* element, bool transient);
};

// The model row's value label: the main parameter's text (file names without their folder),
// the model's name, or nothing.
AnsiString GetMainValue(CCmp* cmp, bool modelNameAlways);

// The local date and time as the document properties show it: "YYYY-MM-DD hh:mm:ss".
AnsiString DateTimeText();
