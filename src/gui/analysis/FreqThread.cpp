#include "gui/analysis/FreqThread.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/FreqSweep.h"
#include "document/Tran.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/analysis/GuiTran.h"
#include "platform/Clock.h"
#include "solver/Calc.h"

CFreqThread::CFreqThread(CGuiDoc* doc)
    : m_guiDoc(doc), m_doc(doc->m_doc.get()), m_calc(m_doc->calc.get()),
      m_guiTran(doc->m_guiFreq.get()), m_tran(m_guiTran->Tran()),
      m_pointHook(doc->m_freqPointHook) {}

void CFreqThread::Sync(const std::function<void()>& fn) {
    SyncUnlessTerminated(fn, &m_guiDoc->m_freqSyncCall);
}

void CFreqThread::SwitchSource() {
    const int id = m_calc->ac_settings.id;
    CCmp* source = id > 0 && m_doc->cmps ? m_doc->cmps->GetCmp(id) : nullptr;
    if (!source) return;
    m_sourceId = id;
    m_savedModel = source->model;
    source->model = MODEL_SIN;
}

void CFreqThread::RestoreSource() {
    if (m_sourceId <= 0) return;
    // The component list cannot change during the run; look the source up again all the same.
    if (CCmp* source = m_doc->cmps ? m_doc->cmps->GetCmp(m_sourceId) : nullptr)
        source->model = m_savedModel;
    m_sourceId = 0;
}

bool CFreqThread::Sweep(double& failedAt) {
    const SAcSettings& s = m_calc->ac_settings;
    if (const AnsiString why = kx9::freq::CheckSweepSettings(s); !why.empty()) {
        m_calc->SetError(why.c_str());
        return false;
    }
    // The source's model and the schematic check change what the main thread draws, so both
    // happen there; the check then numbers the nodes with the source in its AC model.
    kx9::Synchronize([this] {
        SwitchSource();
        m_guiDoc->CheckForRun(true);
    });
    if (Terminated()) return true;
    int node = 0;
    if (!kx9::freq::PrepareSweep(*m_doc, node)) return false;
    if (Terminated()) return true;
    if (!kx9::freq::LinearizeSweep(*m_calc)) return false;
    using kx9::freq::PointResult;
    const int n = s.points;
    return kx9::freq::SweepPoints(*m_calc, node, failedAt, [this, n](int i, double f, bool solved) {
        if (m_pointHook) m_pointHook();
        m_guiDoc->m_freqProgress = kx9::MulDiv(1000, i + 1, n);
        bool redraw = false;
        if (solved && !m_guiTran->AddFreqPoint(f, redraw)) return PointResult::Fail;
        if (Terminated()) return PointResult::Stop;
        if (redraw) Sync([this] { SyncDrawFreq(); });
        return PointResult::Next;
    });
}

void CFreqThread::Execute() {
    m_calc->InitCalc(false);
    m_calc->ResetTimeout();
    double failedAt = -1.0;
    const bool ok = Sweep(failedAt);
    m_guiDoc->m_freqProgress = 0;
    Sync([this] { SyncEndFreq(); });
    // Also when stopped: the document keeps the circuit until the worker's end below.
    kx9::Synchronize([this] { RestoreSource(); });
    kx9::freq::EndSweep(*m_doc);
    if (!Terminated()) {
        if (!ok && m_calc->GetError().empty()) m_calc->SetError("Unknown error");
        if (!m_calc->GetError().empty()) {
            m_calc->error_text = kx9::freq::SweepErrorText(m_calc->GetError(), failedAt);
            Sync([this] { SyncShowErr(); });
        }
    }
    // Told to terminate or not, the end reaches the main thread through its event loop.
    kx9::Synchronize([this] { SyncEnded(); });
}

void CFreqThread::SyncEnded() {
    // A document being deleted waits for its worker and deletes it itself.
    if (m_guiDoc->m_freqThread != this || m_guiDoc->m_deleting) return;
    FreeOnTerminate = true;
    // The displays that follow the run's end; may delete the document, so nothing of it is
    // touched after this.
    m_guiDoc->FreqWorkerEnded();
}

void CFreqThread::SyncDrawFreq() {
    CTranLock lock(m_tran);
    CGraphWin* win = m_guiDoc->m_freqWin.get();
    if (!win) return;
    win->DisplayStatus();
    win->DrawPlot(false);
}

void CFreqThread::SyncEndFreq() {
    CTranLock lock(m_tran);
    CGraphWin* win = m_guiDoc->m_freqWin.get();
    if (!win) return;
    m_guiTran->DrawTran(true);
    m_guiTran->DataChanged();
    win->DisplayStatusText("");
    win->DisplayStatus();
}

void CFreqThread::SyncShowErr() {
    Err("AC error", m_calc->GetError());
}
