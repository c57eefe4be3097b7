// The AC side of a document's run control: starting the sweep's worker, stopping it, the
// displays that follow its state, and the two AC command gates.

#include "document/Doc.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqThread.h"
#include "gui/analysis/Scale.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "platform/Clock.h"
#include "platform/gui/SyncDispatcher.h"
#include "solver/Calc.h"

#include <memory>
#include <new>

namespace {

// The AC window's frequency axis for the document's AC settings: a single point is centred on
// From (a decade either side on a logarithmic axis, 0 to twice From on a linear one); the axis
// never runs backwards or collapses.
void SetFreqAxis(CScale& scale, const CDoc& doc) {
    const bool log = doc.ac_scale == 0;
    double left = doc.ac_from;
    double right = doc.ac_to;
    if (doc.ac_points == 1) {
        left = log ? doc.ac_from / 10 : 0.0;
        right = log ? doc.ac_from * 10 : 2 * doc.ac_from;
    }
    if (!(left < right)) right = left + 1;
    scale.hlog = log;
    scale.left = left;
    scale.right = right;
}

} // namespace

bool CGuiDoc::ACStart(bool doIt) {
    if (!m_doc || IsTranRunning() || IsFreqRunning()) return false;
    if (doIt) StartFreq(false);
    return true;
}

bool CGuiDoc::ACStop(bool doIt) {
    if (!IsFreqRunning() || m_freqStopping || m_freqSyncCall) return false;
    if (doIt) StopFreq();
    return true;
}

void CGuiDoc::StartFreq(bool closeWindow) {
    if (!m_doc || IsFreqRunning()) return;
    // Text typed into the tool windows' parameter lists is taken before the run reads them.
    if (GuiShell.accept_params) GuiShell.accept_params();
    // The worker's calls into the main thread run from the event loop.
    kx9::InstallSyncDispatcher();
    if (Preferences.DocAutoSaveOnStart && m_modified && GuiShell.save_gui_doc_main)
        GuiShell.save_gui_doc_main(this, false);
    m_freqProgress = 0;
    if (m_tranThread) {
        // A paused or finished transient worker ends first; the sweep starts once it has.
        StopTran(false);
        if (m_tranStopping) m_afterTranStop = [this, closeWindow] { StartFreq(closeWindow); };
        return;
    }
    if (!AgreeToRunLibraries()) return;
    CheckForRun(true);
    OpenFreq(!closeWindow);
    if (m_freqSettings && m_freqSettings->scale) SetFreqAxis(*m_freqSettings->scale, *m_doc);
    if (GuiShell.update_freq_screen) GuiShell.update_freq_screen();
    m_guiFreq->CreateRun();
    {
        CTranLock lock(m_doc->freq.get());
        m_doc->freq->traces->CreateRunData(true);
    }
    m_guiFreq->DrawTran(true);

    std::unique_ptr<CFreqThread> worker(new (std::nothrow) CFreqThread(this));
    if (worker) {
        m_freqThread = worker.get();
        SetFreqRunning(true);
        UpdateFreqStatus();
        m_guiFreq->SetNextStatusTime(kx9::ClockMs());
        if (worker->Resume()) {
            // The pointer owns it from here: StopFreq deletes it, or it deletes itself after
            // its hand-over.
            (void)worker.release();
            return;
        }
        // Nothing ran: the document forgets the worker as if it had never been made.
        m_freqThread = nullptr;
        worker.reset();
        SetFreqRunning(false);
    }
    if (m_freqWin) m_freqWin->DisplayStatusText("");
    Err("", "Can't create AC Thread");
}

void CGuiDoc::StopFreq() {
    // From inside one of the worker's synchronous calls (its error box) the sweep ends with
    // that call.
    if (!m_freqThread || m_freqStopping || m_freqSyncCall) return;
    TellFreqToStop();
}

void CGuiDoc::TellFreqToStop() {
    // Whatever the worker is doing (one point of a large circuit takes long), the window goes
    // on answering: the worker looks at the request after every point.
    m_freqStopping = true;
    m_doc->calc->terminate = true;
    m_freqThread->Terminate();
    if (m_freqWin) m_freqWin->DisplayStatusText("Stopping...");
    UpdateFreqStatus();
}

void CGuiDoc::FreqWorkerEnded() {
    m_freqThread = nullptr;
    m_freqStopping = false;
    if (DeletedWhenStopped()) return;
    SetFreqRunning(false);
}

void CGuiDoc::SetFreqRunning(bool running) {
    if (m_freqWin) m_freqWin->DisplayStatus();
    if (GuiShell.set_running_forms) GuiShell.set_running_forms(running);
    if (running) {
        if (GuiShell.set_settings_disabled) GuiShell.set_settings_disabled(true);
        if (m_freqWin) m_freqWin->DisplayStatusText("Calculating AC response...");
        return;
    }
    if (m_freqWin) m_freqWin->DisplayStatusText("");
    if (GuiShell.set_settings_disabled) GuiShell.set_settings_disabled(false);
}

void CGuiDoc::UpdateFreqStatus() {
    if (m_freqWin) m_freqWin->DisplayStatus();
}
