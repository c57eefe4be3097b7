// The document's run control on the main thread: the gates of the run commands, the start,
// stop, pause and continue of the transient worker, the displays that follow its state, and
// the close question of the schematic window.
#include "document/Doc.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GuiTran.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranThread.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/Clock.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/SyncDispatcher.h"
#include "solver/Calc.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>
#include <new>

namespace {

// How long a close waits, the window answering, for a stopped run to end before its save.
constexpr int kStopWaitMs = 1000;

void SetRunningForms(bool running) {
    if (GuiShell.set_running_forms) GuiShell.set_running_forms(running);
}

// Text typed into the tool windows' parameter lists is taken (or refused) before a run reads
// the parameters: a running analysis accepts nothing.
void AcceptPendingParams() {
    if (GuiShell.accept_params) GuiShell.accept_params();
}

} // namespace

// ---- gates

bool CGuiDoc::TransientStart(bool doIt) {
    if (!m_doc || IsSimRunning(3) || m_tranSyncCall) return false;
    if (doIt) StartTran(1);
    return true;
}

bool CGuiDoc::TransientStop(bool doIt) {
    if (!m_tranThread || m_tranStopping || m_tranSyncCall || IsFreqRunning()) return false;
    return !doIt || StopTran(false);
}

bool CGuiDoc::TransientPause(bool doIt) {
    if (!IsTranRunning() || m_tranStopping || m_pauseEvent->IsSet() || IsFreqRunning())
        return false;
    if (doIt) PauseTran();
    return true;
}

bool CGuiDoc::TransientContinue(bool doIt) {
    if (!m_tranThread || IsTranRunning() || IsFreqRunning()) return false;
    return !doIt || ContinueTran(false);
}

bool CGuiDoc::CirSettings(bool doIt) {
    if (!m_doc || IsSimRunning(3)) return false;
    if (!doIt) return true;
    // The dialog belongs to the shell; without it nothing is shown and nothing done.
    return GuiShell.edit_cir_settings && GuiShell.edit_cir_settings(this);
}

// ---- the transient run

void CGuiDoc::StartTran(int window) {
    // One run at a time: a sweep still ending reads the circuit.
    if (!m_doc || IsTranRunning() || IsFreqRunning()) return;
    AcceptPendingParams();
    // The worker's calls into the main thread run from the event loop.
    kx9::InstallSyncDispatcher();
    if (m_tranThread) {
        // A paused or finished worker ends first; the run starts once it has.
        StopTran(false);
        if (m_tranStopping) m_afterTranStop = [this, window] { StartTran(window); };
        // Else its worker waits for a call that runs below this one.
        return;
    }
    if (!AgreeToRunLibraries()) return;
    CheckForRun(false);
    if (Preferences.DocAutoSaveOnStart && m_modified && GuiShell.save_gui_doc_main)
        GuiShell.save_gui_doc_main(this, false);
    CCalc* calc = m_doc->calc.get();
    CTran* tran = m_doc->tran.get();
    m_tranRunMs = 0;
    calc->sim_start();
    if (m_tranSettings && m_tranSettings->scale)
        m_tranSettings->scale->SetTranTime(calc->tran_start, calc->tran_screen);
    tran->truncated = false;
    if (window > 0) OpenTran(true);
    if (window < 0) OpenTran(false);
    if (m_tranWin) m_tranWin->DisplayStatusText("");
    if (GuiShell.update_tran_hor) GuiShell.update_tran_hor();
    m_guiTran->CreateRun();
    {
        CTranLock lock(tran);
        if (tran->traces) tran->traces->CreateRunData(true);
    }
    m_guiTran->DrawTran(true);

    std::unique_ptr<CTranThread> thread;
    try {
        thread = std::make_unique<CTranThread>(this);
    } catch (const std::bad_alloc&) {
    }
    if (thread) {
        m_tranThread = thread.get();
        m_tranStartMs = m_clockMs();
        m_tranRunning = true;
        UpdateTranStatus();
        SetRunningForms(true);
        m_guiTran->SetNextStatusTime(kx9::ClockMs());
        if (thread->Resume()) {
            (void)thread.release(); // the document's until StopTran or the hand-over
            return;
        }
        m_tranThread = nullptr;
        m_tranRunning = false;
        SetRunningForms(false);
        UpdateTranStatus();
    }
    if (m_tranWin) m_tranWin->DisplayStatusText("");
    Err("", "Can't create Transient Thread");
}

bool CGuiDoc::StopTran(bool noRedraw) {
    if (!m_tranThread) return false;
    // Called from inside one of the worker's synchronous calls (an error box's event loop):
    // the run ends with that call, which shows what the stop would hide.
    if (m_tranSyncCall) return false;
    TellTranToStop(noRedraw);
    return true;
}

void CGuiDoc::TellTranToStop(bool noRedraw) {
    // A stop asked for after a start cancels that start.
    m_afterTranStop = nullptr;
    if (m_tranStopping) {
        m_tranStopNoRedraw = m_tranStopNoRedraw && noRedraw;
        return;
    }
    m_tranStopping = true;
    m_tranStopNoRedraw = noRedraw;
    // Whatever the worker is doing (a long step, a read that blocks), the window goes on
    // answering: the worker looks at the request between its steps and at every wait.
    m_pauseEvent->Reset();
    m_doc->calc->terminate = true;
    m_tranThread->Terminate();
    // The run time ends with the request; until the worker's end the run shows as stopping.
    AddTranRunTime();
    m_tranRunning = false;
    UpdateTranStatus();
}

void CGuiDoc::TranWorkerEnded(bool stopped, bool cleared) {
    m_tranThread = nullptr;
    if (stopped) {
        // The worker waits in this call: the solver is cleared as its own end would have.
        if (!cleared) m_doc->calc->sim_stop();
        m_tranStopping = false;
        if (!m_tranStopNoRedraw) {
            // The worker draws its new points once a clock tick: the last ones are drawn here.
            CTranLock lock(m_doc->tran.get());
            m_guiTran->DrawLastPoints();
        }
        m_doc->tran->truncated = false;
        if (m_tranWin) m_tranWin->DisplayStatusText("");
        m_guiTran->DataChanged();
        if (!m_tranStopNoRedraw && m_cirWin) m_cirWin->DrawCir();
        if (!m_deleteWhenStopped) SetRunningForms(false);
    }
    UpdateTranStatus();
    if (DeletedWhenStopped()) return;
    if (const std::function<void()> next = std::move(m_afterTranStop)) {
        m_afterTranStop = nullptr;
        next();
    }
}

void CGuiDoc::DeleteWhenStopped() {
    m_deleteWhenStopped = true;
    if (DeletedWhenStopped()) return;
    // Told even from inside one of its synchronous calls: nothing waits for it here.
    if (m_tranThread) TellTranToStop(true);
    if (m_freqThread && !m_freqStopping) TellFreqToStop();
    SetRunningForms(false);
    // Nothing shows the document any more: its graph windows and the tool windows let it go.
    if (GuiShell.drop_params) GuiShell.drop_params(this, nullptr);
    if (GuiShell.doc_deleted) GuiShell.doc_deleted(this);
    if (GuiShell.settings_doc_deleted) GuiShell.settings_doc_deleted(this);
    OpenTran(false);
    OpenFreq(false);
}

bool CGuiDoc::DeletedWhenStopped() {
    if (!m_deleteWhenStopped || m_tranThread || m_freqThread) return false;
    delete this;
    return true;
}

void CGuiDoc::EndWorkerNow(kx9::CThread& worker) {
    m_deleting = true;
    m_doc->calc->terminate = true;
    worker.Terminate();
    worker.WaitFor();
}

void CGuiDoc::PauseTran() {
    m_pauseEvent->Set();
    m_doc->calc->pause = true;
    UpdateTranStatus();
}

bool CGuiDoc::ContinueTran(bool keepWindow) {
    if (!m_tranThread || m_tranRunning || m_tranStopping) return false;
    AcceptPendingParams();
    CCalc* calc = m_doc->calc.get();
    // Edited while paused: a library new to the run needs the user's agreement first (the
    // waiting worker reads nothing of it until the continue event).
    if ((calc->commands.load() & 4) && !AgreeToRunLibraries()) return false;
    calc->pause = false;
    if (!keepWindow) OpenTran(true);
    m_guiTran->CreateRun();
    {
        CTran* tran = m_doc->tran.get();
        CTranLock lock(tran);
        if (tran->traces) tran->traces->CreateRunData(false);
    }
    // Edited while paused: the continued run takes the checked circuit.
    if (calc->commands.load() & 4) CheckForRun(false);
    SetTranRunning(true);
    m_continueEvent->Set();
    return true;
}

void CGuiDoc::SetTranRunning(bool running) {
    if (running)
        m_tranStartMs = m_clockMs();
    else
        AddTranRunTime();
    m_tranRunning = running;
    UpdateTranStatus();
    SetRunningForms(running);
}

void CGuiDoc::AddTranRunTime() {
    if (m_tranRunning) m_tranRunMs += m_clockMs() - m_tranStartMs;
}

void CGuiDoc::UpdateTranStatus() {
    UpdateMemoryStatus();
    if (m_tranWin) m_tranWin->DisplayStatus();
}

// ---- closing

bool CGuiDoc::GuiDocMainCloseQuery(bool stopRun) {
    if (IsFreqRunning()) {
        Err("Close", "Cannot close: simulation is running");
        return false;
    }
    // Asked again while its question is up (a second close, the exit): the first one answers.
    // From inside one of the worker's calls (its error box) the run ends with that call.
    if (m_closeAsking || m_tranSyncCall) return false;
    bool close = true;
    if (m_modified && !m_closeAnswered) {
        m_closeAsking = true;
        // The run goes on while the user answers.
        OutBeep();
        const AnsiString name = m_doc ? m_doc->doc_name : AnsiString();
        const AnsiString text = "Do you want to save the changes you made to " + name + " ?";
        QWidget* parent = m_cirWin ? m_cirWin->Form() : nullptr;
        QMessageBox box(QMessageBox::Warning, "KX9",
                        QString::fromStdString(std::string(kx9::CutCaption(text))),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
        const int answer = box.exec();
        close = answer == QMessageBox::No;
        if (answer == QMessageBox::Yes) {
            // The save renumbers the nets the worker may be reading: the run ends first. A
            // worker that does not end in a second (a read that blocks) is left to end later;
            // the changes are saved all the same.
            if (m_tranThread) {
                StopTran(false);
                kx9::ServeEventsUntil([this] { return !m_tranThread; }, kStopWaitMs);
            }
            close = GuiShell.save_gui_doc_main && GuiShell.save_gui_doc_main(this, true);
        }
        m_closeAsking = false;
    }
    if (close && stopRun && m_tranThread) StopTran(false);
    return close;
}
