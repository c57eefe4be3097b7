/*
 * Builds and tears down an open document, opens and closes its two graph windows, and passes state
 * changes on to whatever shows them. The constructor makes the core first and then the parts that
 * hang on it; the destructor ends the workers before it takes anything apart and frees the core
 * last. A change flows outward from here: a flag, date or colour is stored, then the windows and
 * the GuiShell hooks are told. The graph window pointers are shared with the run's workers, so
 * they change only under the lock of their analysis.
 */
#include "gui/document/GuiDoc.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqThread.h"
#include "gui/analysis/TranThread.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "solver/Calc.h"
#include "values/XMLNode.h"

#include <cstdio>
#include <ctime>

// The hooks are tested before each call here, so a document also works where some of them are
// unset.
SGuiShell GuiShell;

AnsiString DateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

CGuiDoc::CGuiDoc() {
    m_doc = _CreateDoc();
    // Without a core the later members stay null, which is why the accessors and the destructor
    // must cope with missing parts.
    if (!m_doc) return;
    m_doc->libraries = Preferences.AppLib;
    m_title = "No title";
    m_revision = "1.0";
    m_author = Preferences.DocAuthor;
    m_project = "Unknown";
    m_organization = Preferences.DocOrganization;
    m_created = DateTimeText();
    // Copied instead of read from the clock again, so both dates agree even if the second changes
    // in between.
    m_modifiedDate = m_created;
    m_modified = false;
    m_backup = true;
    m_cirSettings = std::make_unique<CWinSettings>(0);
    m_displayMode = 2;
    m_sheets = std::make_unique<CSheets>(this);
    m_sheets->NewSheet();
    m_tranSettings = std::make_unique<CWinSettings>(1);
    m_aws.push_back(std::make_unique<CAW>());
    m_freqSettings = std::make_unique<CWinSettings>(9);
    m_phase = 2;
    m_phaseRatio = 0.6;
    m_undo = std::make_unique<CXMLNode>("KX9_undo");
    m_pauseEvent = std::make_unique<kx9::CEvent>();
    m_continueEvent = std::make_unique<kx9::CEvent>();
    m_guiTran = std::make_unique<CGuiTran>(this, true);
    m_guiFreq = std::make_unique<CGuiTran>(this, false);
}

// Order matters: workers end first, the shell hooks then run while sheets, settings and core still
// exist, and each graph window closes before its run object and settings go.
CGuiDoc::~CGuiDoc() {
    // No worker outlives the document it reads. The program deletes a document whose window
    // has gone once its worker has ended (DeleteWhenStopped); one deleted with its worker
    // alive waits for it, serving the worker's calls, which now leave the ending to this wait.
    if (CTranThread* worker = m_tranThread) {
        // A pause request still set is withdrawn before the worker is told to end.
        m_pauseEvent->Reset();
        EndWorkerNow(*worker);
        // The solver is stopped here only when the worker has not already cleared it itself.
        if (!worker->Cleared()) m_doc->calc->sim_stop();
        m_tranThread = nullptr;
        delete worker;
        m_tranRunning = m_tranStopping = false;
        // A document already waiting for deletion is no longer shown, so the running display is
        // left alone.
        if (GuiShell.set_running_forms && !m_deleteWhenStopped) GuiShell.set_running_forms(false);
    }
    if (CFreqThread* worker = m_freqThread) {
        EndWorkerNow(*worker);
        m_freqThread = nullptr;
        delete worker;
        m_freqStopping = false;
        if (!m_deleteWhenStopped) SetFreqRunning(false);
    }
    if (GuiShell.drop_params) GuiShell.drop_params(this, nullptr);
    if (GuiShell.doc_deleted) GuiShell.doc_deleted(this);
    if (GuiShell.settings_doc_deleted) GuiShell.settings_doc_deleted(this);
    m_sheets.reset();
    m_messages.clear();
    m_undo.reset();
    m_pauseEvent.reset();
    m_continueEvent.reset();
    OpenGraph(true, false);
    m_guiTran.reset();
    m_tranSettings.reset();
    m_aws.clear();
    OpenGraph(false, false);
    m_guiFreq.reset();
    m_freqSettings.reset();
    m_cirSettings.reset();
    // Last, because closing the graph windows above takes locks on analyses that the core owns.
    m_doc.reset();
}

int CGuiDoc::GetSheetCount() const {
    return m_sheets ? m_sheets->GetSheetCount() : 0;
}

CSheet* CGuiDoc::GetSheet(int i) const {
    return m_sheets ? m_sheets->GetSheet(i) : nullptr;
}

int CGuiDoc::GetActiveSheetIndex() const {
    return m_sheets ? m_sheets->GetActiveSheetIndex() : -1;
}

CAW* CGuiDoc::GetAW(int i) const {
    if (i < 0 || i >= int(m_aws.size())) return nullptr;
    return m_aws[i].get();
}

// The date moves with every call, but the caption is refreshed only when the flag goes from clear
// to set.
void CGuiDoc::Modified() {
    const bool was = m_modified;
    m_modified = true;
    m_modifiedDate = DateTimeText();
    // The caption reads the flag, so it is set first.
    if (!was && m_cirWin) m_cirWin->SetCaption();
}

void CGuiDoc::SetCaptions() {
    if (m_cirWin) m_cirWin->SetCaption();
    if (m_tranWin) m_tranWin->SetCaption();
    if (m_freqWin) m_freqWin->SetCaption();
}

void CGuiDoc::NewPrefs(bool colours) {
    // A scheme's text and symbol colours are chosen for its background: kept from the former
    // scheme they could not be read (yellow text on white).
    if (colours)
        for (int i = 0; i < GetSheetCount(); ++i)
            if (CPcts* pcts = GetSheet(i) ? GetSheet(i)->Pcts() : nullptr)
                for (int k = 0; k < pcts->GetSize(); ++k)
                    if (CPct* o = pcts->GetAt(k)) o->TakeSchemeColors();
    if (m_cirWin) m_cirWin->NewPrefs();
    if (m_guiTran) m_guiTran->NewPrefs(colours);
    if (m_guiFreq) m_guiFreq->NewPrefs(colours);
    if (m_tranWin) m_tranWin->NewPrefs();
    if (m_freqWin) m_freqWin->NewPrefs();
}

void CGuiDoc::NewTrace(bool transient) {
    CGraphWin* win = transient ? m_tranWin.get() : m_freqWin.get();
    if (win) win->NewTrace();
}

void CGuiDoc::UpdateAllTraces() {
    if (!m_doc) return;
    for (const bool transient : {true, false}) {
        CTran* tran = transient ? m_doc->tran.get() : m_doc->freq.get();
        // An analysis whose traces did not change is skipped; when both changed, the hooks below
        // run twice.
        if (!tran || !tran->traces || !tran->traces->UpdateTraces()) continue;
        if (GuiShell.create_trace_list) GuiShell.create_trace_list();
        if (GuiShell.update_active) GuiShell.update_active();
        NewTrace(transient);
    }
}

void CGuiDoc::CmpModified() {
    if (!m_doc) return;
    // An AC source id that no longer names a component becomes -1 before the displays and traces
    // are refreshed, so they do not see a stale id.
    if (!m_doc->cmps || !m_doc->cmps->GetCmp(m_doc->ac_source)) m_doc->ac_source = -1;
    if (GuiShell.update_ac_source) GuiShell.update_ac_source();
    UpdateAllTraces();
}

// Messages collect one to a line: the break goes before a new text, so there is none at the end.
void CGuiDoc::SetGuiDocError(const AnsiString& text) {
    if (!m_error.empty()) m_error += "\n";
    m_error += text;
}

void CGuiDoc::OutCirStatus(const AnsiString& text, bool warn) {
    if (m_cirWin) m_cirWin->SetStatus(" " + text, warn);
}

void CGuiDoc::UpdateMemoryStatus() {
    if (!m_doc || !m_doc->tran) return;
    std::int64_t bytes = std::int64_t(m_doc->tran->memory_in_use.load());
    if (bytes < 0) bytes = 0;
    if (!m_tranWin) return;
    char text[32];
    // Decimal megabytes, rounded down: 2,500,000 bytes show as "2 MB".
    std::snprintf(text, sizeof text, "%i MB ", int(bytes / 1000000));
    m_tranWin->SetMemoryText(text);
}

void CGuiDoc::OpenGraph(bool transient, bool open) {
    std::unique_ptr<CGraphWin>& win = transient ? m_tranWin : m_freqWin;
    // A run's worker looks at the window pointer under the analysis lock.
    CTran* tran = m_doc ? (transient ? m_doc->tran.get() : m_doc->freq.get()) : nullptr;
    if (!open) {
        if (!win) return;
        std::unique_ptr<CGraphWin> closing;
        {
            // The lock covers only the move of the pointer. Closing and deleting happen after its
            // release, so a worker waiting for the lock is not held up by the window's teardown.
            CTranLock lock(tran);
            closing = std::move(win);
        }
        // The member is already null here, so anything that closing calls back into finds no
        // window and cannot delete it twice.
        closing->CloseWindow();
        return;
    }
    if (!win) {
        if (!GuiShell.make_graph_window) return;
        std::unique_ptr<CGraphWin> made;
        // A window that cannot be made leaves the member null, and the document goes on without
        // it.
        try {
            made = GuiShell.make_graph_window(this, transient);
        } catch (...) {
            made.reset();
        }
        if (!made) return;
        // The window is built outside the lock and published complete, so a worker sees either
        // null or a finished window.
        CTranLock lock(tran);
        win = std::move(made);
    }
    win->ShowNormal();
    win->DisplayStatus();
}

void CGuiDoc::OpenTran(bool open) {
    OpenGraph(true, open);
}

void CGuiDoc::OpenFreq(bool open) {
    OpenGraph(false, open);
}

void CGuiDoc::DestroyGuiDocForm(CWinSettings* settings) {
    if (!settings) return;
    // The window is being destroyed by its owner: forget it without deleting it again.
    if (settings->Kind() == 9) {
        CTranLock lock(m_doc ? m_doc->freq.get() : nullptr);
        (void)m_freqWin.release();
    }
    if (settings->Kind() == 1) {
        CTranLock lock(m_doc ? m_doc->tran.get() : nullptr);
        (void)m_tranWin.release();
    }
    // Also reached for kind 0, which has no graph window to forget.
    if (GuiShell.destroy_form) GuiShell.destroy_form(this, settings);
}

void CGuiDoc::SetDisplayMode(int mode) {
    // A negative mode steps to the next one and wraps round: 2 goes to 3, 3 to 0.
    if (mode < 0)
        m_displayMode = m_displayMode < 3 ? m_displayMode + 1 : 0;
    else
        m_displayMode = mode;
    if (m_cirWin) m_cirWin->DrawCir();
}

void CGuiDoc::SetTranContMode(int bits) {
    // The bits are added to those already set; none is cleared here.
    if (m_doc && m_doc->calc) m_doc->calc->commands |= bits;
}

bool CGuiDoc::IsACSource(const CCmp* cmp) const {
    return cmp && m_doc && cmp->id == m_doc->ac_source;
}

AnsiString CGuiDoc::GetNameToDisplay(CCmp* cmp, bool isACSource) const {
    if (!cmp) return {};
    return isACSource ? cmp->name + " (AC)" : cmp->name;
}

AnsiString CGuiDoc::GetValueToDisplay(CCmp* cmp) const {
    return GetMainValue(cmp, false);
}

// Tries in turn the file name of an enciphered component, a parameter row's text, and the model's
// name. With list_value 2, main_value 0 and three rows, modelNameAlways picks row 2, otherwise row
// 0; with only two rows, both pick row 0.
AnsiString GetMainValue(CCmp* cmp, bool modelNameAlways) {
    if (!cmp) return {};
    if (cmp->enciphered) return cmp->file_name;
    const SElemModel* model = cmp->GetModel();
    if (!model) return {};
    const int listed = modelNameAlways ? model->list_value : -1;
    CParamRows rows;
    if (model->main_value >= 0 || listed >= 0) rows = cmp->GetParamsList();
    const int index = listed >= 0 && rows && listed < int(rows.size()) ? listed : model->main_value;
    if (index >= 0) {
        // A row index past the end gives an empty text, not the model's name.
        if (!rows || index >= int(rows.size())) return {};
        const CParam& p = rows.begin()[index];
        AnsiString text = p.GetText();
        // The range test relies on the file kinds being numbered next to each other. Both
        // separators count, so "a/b\c.txt" shows as "c.txt".
        if (p.kind >= CParam::kSubcircuitFile && p.kind <= CParam::kCFile) {
            const std::size_t slash = text.find_last_of("/\\");
            if (slash != AnsiString::npos) text = text.substr(slash + 1);
        }
        return text;
    }
    // The index is negative here: -1 asks for the model's name, and a lower value shows nothing
    // unless modelNameAlways is set. The null test matters because a string must not be built from
    // a null pointer.
    if (index == -1 || modelNameAlways) return model->name ? model->name : "";
    return {};
}
