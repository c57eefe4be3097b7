#include "gui/analysis/TranThread.h"

#include "document/Doc.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/CustomErrorForm.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranAdvancedForm.h"
#include "gui/common/GuiFuncs.h"
#include "gui/document/GuiDoc.h"
#include "platform/Clock.h"
#include "solver/Calc.h"
#include "values/Compare.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

constexpr auto kContinueSlice = std::chrono::milliseconds(100);

// t lies at or past the end of the screen, within the comparison tolerance.
bool ReachedEnd(double t, double end) {
    return CompareValues(t, end) >= 0;
}

} // namespace

CTranThread::CTranThread(CGuiDoc* doc)
    : m_guiDoc(doc), m_doc(doc->m_doc.get()), m_calc(m_doc ? m_doc->calc.get() : nullptr),
      m_guiTran(doc->m_guiTran.get()), m_tran(m_doc ? m_doc->tran.get() : nullptr) {
    FreeOnTerminate = false;
}

void CTranThread::Sync(void (CTranThread::*method)()) {
    // The stopped run shows nothing more.
    SyncUnlessTerminated([this, method] { (this->*method)(); }, &m_guiDoc->m_tranSyncCall);
}

bool CTranThread::WaitForContinue() {
    m_calc->OnPause();
    m_waiting = true;
    for (;;) {
        if (Terminated()) {
            m_waiting = false;
            return false;
        }
        if (m_guiDoc->m_continueEvent->Wait(kContinueSlice)) break;
    }
    m_waiting = false;
    m_guiDoc->m_continueEvent->Reset();
    return true;
}

void CTranThread::Execute() {
    if (!m_calc || !m_tran) return;
    // Runs started in the same second still differ.
    SeedRunRandom();

    CScale* scale = m_guiDoc->m_tranSettings ? m_guiDoc->m_tranSettings->scale.get() : nullptr;
    m_screenStart = m_calc->tran_start;
    m_screenWidth = m_calc->tran_screen;
    kx9::CEvent& pauseEvent = *m_guiDoc->m_pauseEvent;

    bool stopped = false;
    while (!stopped && !Terminated()) {
        const double before = m_calc->t;
        if (!m_calc->sim_execute()) break;
        m_time = m_calc->t;
        bool paused = false;
        bool nextScreen = false;
        if (m_calc->run_state == CCalc::kRunInitial) {
            // Before the first point: nothing to draw, and a pause is honoured at once.
            if (!pauseEvent.IsSet()) continue;
            paused = true;
        } else {
            // One hold of the analysis lock serves the drawing and the look at the scale,
            // unless the status line's refresh on the main thread comes between them. The new
            // points are drawn once a clock tick, the paused run's all at once: the screen
            // shows them at its next frame either way, and a step costs a small part of a
            // drawing.
            paused = pauseEvent.IsSet();
            bool status = false;
            {
                CTranLock lock(m_tran);
                // Without a window the clock is not read.
                if (m_guiTran->HasTranWindow()) {
                    const std::int64_t now = kx9::CoarseClockMs();
                    if (paused || m_guiTran->LiveDrawDue(now))
                        status = m_guiTran->DrawLastPoints() && m_guiTran->StatusDue(now);
                }
                if (!status) FollowScale(scale);
            }
            if (status) {
                Sync(&CTranThread::SyncDisplayStatus);
                CTranLock lock(m_tran);
                FollowScale(scale);
            }
        }
        if (paused) {
            m_calc->GetCurState();
            // The main thread takes the request back itself (SyncRequestedPauseDone): reset
            // here, it would read as a running worker until that call, showing "Running" and
            // letting a second Pause through that the next Continue would honour.
            Sync(&CTranThread::SyncRequestedPauseDone);
        }
        bool wait = paused;
        const double end = m_screenStart + m_screenWidth;
        if (ReachedEnd(m_calc->t, end)) {
            // The step that crossed the end shows the end, where the screen's curves stop.
            if (!ReachedEnd(before, end)) m_time = std::min(m_calc->t, end);
            m_calc->GetCurState();
            Sync(&CTranThread::SyncSetTranNotRunning);
            nextScreen = true;
            Sync(&CTranThread::SyncUpdateScreen);
            wait = true;
        }
        if (wait && !WaitForContinue()) stopped = true;
        if (!stopped && nextScreen) Sync(&CTranThread::SyncCreateNextScreen);
    }

    pauseEvent.Reset();
    // A stopped run's solver is cleared on the main thread, in the call below, which the
    // document may go on using meanwhile.
    if (!Terminated()) {
        m_calc->sim_stop();
        m_cleared = true;
        Sync(&CTranThread::SyncSetTranNotRunning);
        Sync(&CTranThread::SyncUpdateScreen);
        if (!m_calc->GetError().empty()) Sync(&CTranThread::SyncShowErr);
    }
    // Told to terminate or not, the end reaches the main thread through its event loop.
    kx9::Synchronize([this] { SyncEnded(); });
}

void CTranThread::FollowScale(const CScale* scale) {
    if (!scale) return;
    // The user may zoom or scroll the window during the run; the window changes the scale under
    // the analysis lock, which the caller holds.
    if (scale->start != m_screenStart || scale->screen != m_screenWidth)
        if (m_tran->traces) m_tran->traces->ClearTracesFastDisplay();
    m_screenStart = scale->start;
    m_screenWidth = scale->screen;
}

void CTranThread::SyncRequestedPauseDone() {
    {
        CTranLock lock(m_tran);
        // Pausing becomes paused in one step of the main thread.
        m_guiDoc->m_pauseEvent->Reset();
        m_guiDoc->SetTranRunning(false);
        if (m_guiDoc->m_tranWin) m_guiDoc->m_tranWin->DrawLegend();
        m_guiTran->DataChanged();
    }
    if (m_guiDoc->m_cirWin) m_guiDoc->m_cirWin->DrawCir();
}

void CTranThread::SyncSetTranNotRunning() {
    m_guiDoc->SetTranRunning(false);
}

void CTranThread::SyncUpdateScreen() {
    CTranLock lock(m_tran);
    m_guiTran->FlushLastTran();
    m_guiTran->DrawTran(true);
    if (m_guiDoc->m_tranWin) m_guiDoc->m_tranWin->DrawLegend();
    m_guiTran->DataChanged();
}

void CTranThread::SyncCreateNextScreen() {
    CScale* scale = m_guiDoc->m_tranSettings ? m_guiDoc->m_tranSettings->scale.get() : nullptr;
    if (!scale) return;
    CTranLock lock(m_tran);
    const double s = scale->start;
    const double w = std::max(1e-9 * s, scale->screen);
    const double t = m_calc->t;
    m_screenStart = s;
    m_screenWidth = w;
    if (t > s + 1000 * w) {
        m_screenStart = t;
    } else if (t > s + 100 * w) {
        const int k = static_cast<int>((t - s) / w);
        m_screenStart = s + (k - 2) * w;
    } else if (w > 0) {
        while (ReachedEnd(t, m_screenStart + w))
            m_screenStart += w;
    }
    // Only the start moves; the next pass takes the scale's own width back.
    scale->start = m_screenStart;
    if (GuiShell.update_tran_hor) GuiShell.update_tran_hor();
    m_guiTran->DrawTran(true);
}

void CTranThread::SyncShowErr() {
    if (m_calc->error_kind != 1) {
        Err("Transient error", m_calc->GetError());
        return;
    }
    // The dialogs are made at start-up; without them (a test, an early failure) a local one
    // serves.
    std::unique_ptr<TCustomErrorForm> localForm;
    TCustomErrorForm* form = CustomErrorForm;
    if (!form) {
        localForm = std::make_unique<TCustomErrorForm>(nullptr);
        form = localForm.get();
    }
    form->setWindowTitle("Transient error");
    form->CustomErrorMemo->clear();
    form->CustomErrorMemo->setPlainText(QString::fromStdString(m_calc->GetError()));
    for (const char* line : {"", "Check and modify schematic to resolve switching", "OR",
                             "select 'Ignore No solution error' in Advanced settings."})
        form->CustomErrorMemo->append(line);
    form->CustomErrorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->AdvancedSettingsBtn->setVisible(true);
    if (form->exec() == 4) {
        std::unique_ptr<TTranAdvancedForm> localAdvanced;
        TTranAdvancedForm* advanced = TranAdvancedForm;
        if (!advanced) {
            localAdvanced = std::make_unique<TTranAdvancedForm>(nullptr);
            advanced = localAdvanced.get();
        }
        advanced->m_guiDoc = m_guiDoc;
        advanced->PageControl->setCurrentWidget(advanced->TransientTabSheet);
        advanced->exec();
    }
    form->AdvancedSettingsBtn->setVisible(false);
    m_calc->error_kind = 0;
}

void CTranThread::SyncDisplayStatus() {
    if (m_guiDoc->m_tranWin) m_guiDoc->m_tranWin->DisplayStatus();
}

void CTranThread::SyncEnded() {
    // A document being deleted waits for its worker and deletes it itself.
    if (m_guiDoc->m_tranThread != this || m_guiDoc->m_deleting) return;
    FreeOnTerminate = true;
    // May delete the document: nothing of it is touched after this.
    m_guiDoc->TranWorkerEnded(Terminated(), m_cleared);
}
