// The transient window's status line and its progress panel, which follows the document's run
// state.
#include "document/Doc.h"
#include "document/Tran.h"
#include "gui/analysis/TranThread.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/document/GuiDoc.h"
#include "solver/Calc.h"
#include "values/NumText.h"

#include <QApplication>
#include <QLabel>

namespace {

// An invalid colour stands for no highlight: the automatic fill goes off and the window role
// returns to the application's button colour, so no earlier yellow or green stays in the palette.
void SetPanel(QLabel* panel, const QColor& colour, const AnsiString& caption, const char* hint) {
    panel->setAutoFillBackground(colour.isValid());
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window,
                     colour.isValid() ? colour : QApplication::palette().color(QPalette::Button));
    panel->setPalette(palette);
    panel->setText(QString::fromStdString(caption));
    panel->setToolTip(hint);
}

} // namespace

// The warning replaces the text rather than joining it, so a caller's hint is dropped while m_tran
// is marked truncated.
void TTranWinForm::DisplayStatusText(const AnsiString& text) {
    // The warning stays as long as a trace has lost points, whatever the hint.
    if (m_tran && m_tran->truncated)
        SetPanel(TranStatusPanel, QColor(0xFF, 0xFF, 0x00),
                 " One or more traces have been truncated", "");
    else
        SetPanel(TranStatusPanel, QColor(), " " + text, "");
}

void TTranWinForm::DisplayStatus() {
    if (!m_doc || !TranProgressPanel) return;
    CTranThread* worker = m_doc->m_tranThread;
    // The worker publishes its time after every step; without one the solver stands still.
    const double t = worker                               ? worker->Time()
                     : m_doc->m_doc && m_doc->m_doc->calc ? m_doc->m_doc->calc->t
                                                          : 0.0;
    const AnsiString time = " t= " + sprintf3(t, 6);
    // The first condition that holds decides, so a worker that is stopping shows as stopping
    // whether it is also running or pausing. Each state but running sets m_blink, so a run starts
    // with the full green and then alternates with the pale one on each call.
    if (!worker) {
        SetPanel(TranProgressPanel, QColor(), "", "Stopped");
        m_blink = true;
    } else if (m_doc->m_tranStopping) {
        SetPanel(TranProgressPanel, QColor(0xFF, 0xFF, 0x00), "Stopping...", "Stopping...");
        m_blink = true;
    } else if (m_doc->m_tranRunning && !m_doc->m_pauseEvent->IsSet()) {
        SetPanel(TranProgressPanel, m_blink ? QColor(0x00, 0xFF, 0x00) : QColor(0xCC, 0xFF, 0xCC),
                 time, "Running");
        m_blink = !m_blink;
    } else if (m_doc->m_tranRunning) {
        SetPanel(TranProgressPanel, QColor(0xFF, 0xFF, 0x00), "Pausing...", "Pausing...");
        m_blink = true;
    } else {
        SetPanel(TranProgressPanel, QColor(0xFF, 0xFF, 0x00), time, "Paused");
        m_blink = true;
    }
    // The empty text is never shown: under this condition DisplayStatusText takes its warning
    // branch, which brings the warning up without waiting for another hint.
    if (m_tran && m_tran->truncated) DisplayStatusText("");
    m_doc->UpdateMemoryStatus();
}
