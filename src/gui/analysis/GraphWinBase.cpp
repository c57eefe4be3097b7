/*
 * Shared base of the graph windows: it builds their common panels and menus, keeps the plot as an
 * image and brings that image to the screen. A full drawing goes into a back image through
 * PaintPlot and is then exchanged with the shown one, while live drawing paints straight on the
 * shown image through CLiveCanvas. The canvas lock guards the shown image and the range of columns
 * waiting for repaint. Requests from workers are merged and queued to the window's thread, which
 * alone touches the widgets. The window may sit in an MDI frame, so closing and destruction must
 * take window and frame apart in a fixed order.
 */
#include "gui/analysis/GraphWinBase.h"

#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Tran.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/Preferences.h"
#include "gui/document/DocActions.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/ActionUpdate.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/WindowArea.h"
#include "solver/Data.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdlib>

TRect GraphDrawingLimits() {
    // Stands in when there is no primary screen. For a 1920 x 1080 desktop at the origin the
    // limits are -19200, -10800, 21119, 11879, because QRect's right and bottom are one less than
    // the size.
    QRect desk(0, 0, 2000, 2000);
    if (const QScreen* s = QGuiApplication::primaryScreen()) desk = s->virtualGeometry();
    return {desk.left() - 10 * desk.width(), desk.top() - 10 * desk.height(),
            desk.left() + 10 * desk.width(), desk.top() + 10 * desk.height()};
}

int SetupGraphCanvas(kx9::CCanvas* canvas, TRect rect) {
    canvas->SetBrushColor(Preferences.TranBckColor);
    canvas->SetPenColor(Preferences.TranGridColor);
    canvas->SetPenWidth(1);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetFont(Preferences.TranFont, 2 * Preferences.TranFont.size);
    canvas->FillRect(rect);
    // The height may carry a sign, so its magnitude counts: -16 and 16 both give a line of 18.
    return std::abs(canvas->FontHeight()) + 2;
}

bool GraphRunShown(const CTran* tran, const CTrace* trace, const CData* data) {
    if (!data) return false;
    if (data->run_id == 0) return true;
    if (!trace->storage) return false;
    // A run the analysis does not hold, or a missing analysis, gives null here and counts as
    // shown; only a run found with its flag off is hidden.
    const SStorage* s = tran ? tran->GetStorage(data->run_id) : nullptr;
    return !s || s->shown;
}

TGraphPaintBox::TGraphPaintBox(QWidget* parent) : QWidget(parent) {
    setObjectName("PaintBox");
    // Qt then leaves out clearing the background before each paint event, which would flash
    // between two images.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraphPaintBox::paintEvent(QPaintEvent* event) {
    // Called before the lock is taken: a full drawing made from here through PaintPlot locks the
    // same mutex, which is not recursive.
    if (on_paint) on_paint();
    if (!image) return;
    QPainter p(this);
    std::unique_lock<std::mutex> hold;
    if (image_lock) hold = std::unique_lock(*image_lock);
    p.drawImage(event->rect(), *image, event->rect());
}

TGraphWinBase::TGraphWinBase(QMdiArea*, CGuiDoc* doc, CWinSettings* settings)
    : QWidget(nullptr), m_doc(doc), m_winSettings(settings),
      m_actionTable(std::make_unique<CActionTable>(this)) {
    // The window takes the focus when it becomes active, so that its keys act at once.
    setFocusPolicy(Qt::StrongFocus);
    kx9::AddActionUpdate(this, [this] { UpdateActions(); });
}

void TGraphWinBase::UpdateActions() {
    // closeEvent clears m_doc, so a closed window that still waits for its deletion leaves its
    // actions alone.
    if (m_doc) m_actionTable->Update();
}

QAction* TGraphWinBase::Action(const std::string& name) const {
    return m_actionTable->Get(name);
}

void TGraphWinBase::SetStripEnd(QAction* separator) {
    m_stripEnd = separator;
    PlaceStrip();
}

void TGraphWinBase::PlaceStrip() {
    if (!m_topBar || !m_topStrip || !m_stripEnd) return;
    // The separator's x is relative to the bar. With the separator at 200 the strip becomes 204
    // pixels wide.
    if (const QWidget* end = m_topBar->widgetForAction(m_stripEnd))
        m_topStrip->setGeometry(m_topBar->x(), 8, end->x() + 4, 30);
}

QMenu* TGraphWinBase::AddMergedMenu(int group, const char* title) {
    auto* menu = new QMenu(QString::fromUtf8(title), this);
    kx9::UpdateBeforeShow(menu);
    m_menus.push_back({group, menu});
    return menu;
}

void TGraphWinBase::AddActions(QWidget* to, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (*name) {
            if (QAction* a = Action(name)) to->addAction(a);
        } else if (auto* menu = qobject_cast<QMenu*>(to)) {
            menu->addSeparator();
        } else if (auto* bar = qobject_cast<QToolBar*>(to)) {
            bar->addSeparator();
        }
    }
}

TGraphWinBase::~TGraphWinBase() {
    // The windows end their gestures in their own destructors; the lock goes in any case.
    ReleaseGesture();
    // A window the document deletes leaves its empty frame behind unless it goes too.
    if (m_sub) {
        // Detaches this window first; otherwise the frame, when deleted later, would still have it
        // as its child widget.
        m_sub->setWidget(nullptr);
        m_sub->deleteLater();
        m_sub = nullptr;
    }
}

void TGraphWinBase::Embed(QMdiArea* area) {
    if (m_paintBox) m_paintBox->image_lock = &m_canvasLock;
    if (area) m_sub = kx9::AddDocumentWindow(area, this);
    QWidget* form = Form();
    // The stored placement, before the window is first shown.
    if (m_winSettings) m_winSettings->SetWinSettings(form);
    form->installEventFilter(this);
    // Read after the stored placement was applied, so that FormPos starts with the real position.
    m_formX = form->x();
    m_formY = form->y();
}

void TGraphWinBase::InvalidatePlot() {
    {
        // InvalidateColumns expects the lock to be held, and the mutex is not recursive: a caller
        // that already holds it must call InvalidateColumns itself. The huge range is cut to the
        // paint box when it is served.
        std::lock_guard hold(m_canvasLock);
        InvalidateColumns(INT_MIN / 2, INT_MAX / 2);
    }
}

namespace {

// The columns [left, right) grow to take [l, r) in; an empty range (right <= left) becomes it.
void TakeColumns(int& left, int& right, int l, int r) {
    if (r <= l) return;
    if (right <= left) {
        left = l;
        right = r;
    } else {
        // A gap between the two ranges is taken in as well: [10, 20) and [40, 50) become [10, 50).
        left = std::min(left, l);
        right = std::max(right, r);
    }
}

} // namespace

void TGraphWinBase::InvalidateColumns(int left, int right) {
    if (right <= left) return;
    TakeColumns(m_dirtyLeft, m_dirtyRight, left, right);
    // Only the first request posts a repaint; later ones just widen the range that it will pick
    // up.
    if (m_invalidatePending.exchange(true)) return;
    // A screen shows no more than a frame in this time: the points a worker draws meanwhile
    // wait for one repaint of the columns they touched, which holds the canvas lock the worker
    // draws under.
    constexpr int kFrameMs = 15;
    // The queued call moves to the window's thread, where the timer can run and widgets may be
    // touched. With the window as context, a call still waiting when it is destroyed is dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QTimer::singleShot(kFrameMs, this, [this] {
                int left = 0, right = -1;
                {
                    std::lock_guard hold(m_canvasLock);
                    // Cleared under the same lock that takes the range: columns added before this
                    // are in the range taken, and columns added after it post a repaint of their
                    // own.
                    m_invalidatePending = false;
                    // The swaps leave 0 and -1 in the members, which is the empty range.
                    std::swap(left, m_dirtyLeft);
                    std::swap(right, m_dirtyRight);
                }
                if (!m_paintBox || right <= left) return;
                left = std::max(left, 0);
                right = std::min(right, m_paintBox->width());
                if (right > left) m_paintBox->update(left, 0, right - left, m_paintBox->height());
            });
        },
        Qt::QueuedConnection);
}

void TGraphWinBase::RequestRepaint() {
    if (m_repaintPending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before drawing, so that a request made while the plot is being drawn queues
            // another drawing.
            m_repaintPending = false;
            DrawPlot(false);
        },
        Qt::QueuedConnection);
}

void TGraphWinBase::SetGraphCaption(const char* kind) {
    if (!m_doc || !m_doc->m_doc) return;
    const CDoc& d = *m_doc->m_doc;
    AnsiString caption = " ";
    caption += Preferences.DocShowFullPath && !d.file_name.empty() ? d.file_name : d.doc_name;
    caption += " - ";
    caption += kind;
    setWindowTitle(QString::fromStdString(caption));
}

QWidget* TGraphWinBase::AddTopPanel(QVBoxLayout* layout, QToolBar** bar, const char* barName,
                                    QWidget** strip, const char* stripName, const char* hint,
                                    const QColor& colour) {
    auto* top = new QWidget(this);
    top->setObjectName("TopPanel");
    // The strip starts at 8 and is 30 high, so the panel cuts it off and 22 pixels of it can show.
    top->setFixedHeight(30);
    *strip = new QWidget(top);
    (*strip)->setObjectName(stripName);
    (*strip)->setToolTip(hint);
    (*strip)->setAutoFillBackground(true);
    QPalette p = (*strip)->palette();
    p.setColor(QPalette::Window, colour);
    (*strip)->setPalette(p);
    // Behind the tool bar, as wide as its part before the separator.
    (*strip)->setGeometry(0, 8, 4, 30);
    *bar = new QToolBar(top);
    (*bar)->setObjectName(barName);
    (*bar)->setIconSize({16, 16});
    (*bar)->installEventFilter(this);
    m_topBar = *bar;
    m_topStrip = *strip;
    (*strip)->lower();
    layout->addWidget(top);
    return top;
}

void TGraphWinBase::AddPlotPopup(const char* settingsTitle, const char* preferences) {
    PlotPopupMenu = new QMenu(this);
    {
        const bool transient = m_doc && m_winSettings == m_doc->m_tranSettings.get();
        // The document is looked up when the menu needs it, not stored: after a close the function
        // gives null.
        QMenu* settings =
            AnalysisSettingsMenu(PlotPopupMenu, [this] { return m_doc; }, transient);
        settings->setTitle(settingsTitle);
        PlotPopupMenu->addMenu(settings);
    }
    PlotPopupMenu->addSeparator();
    AddActions(PlotPopupMenu, {preferences});
    kx9::UpdateBeforeShow(PlotPopupMenu);
    m_paintBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_paintBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Not in the middle of a drag.
        if (!m_dragging) PlotPopupMenu->popup(m_paintBox->mapToGlobal(pos));
    });
}

QScrollBar* TGraphWinBase::AddHorPanel(QVBoxLayout* layout, QWidget** left) {
    auto* panel = new QWidget(this);
    panel->setObjectName("HorPanel");
    panel->setFixedHeight(16);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (left) {
        *left = new QWidget(panel);
        (*left)->setObjectName("HorPanelLeft");
        (*left)->setFixedWidth(0);
        row->addWidget(*left);
    }
    auto* bar = new QScrollBar(Qt::Horizontal, panel);
    bar->setObjectName("HorScrollBar");
    m_horBar = bar;
    bar->setRange(0, 1000);
    // The bar takes all the width left over. In a panel 800 wide, with the left panel at 0, it
    // gets 756.
    row->addWidget(bar, 1);
    row->addSpacing(44);
    layout->addWidget(panel);
    return bar;
}

void TGraphWinBase::PaintPlot(const std::function<void(kx9::CCanvas*, TRect)>& draw) {
    // At least one pixel each way, since a QImage without area is null and could not be painted
    // on.
    const QSize size = m_paintBox->size().expandedTo(QSize(1, 1));
    // After an exchange the back image holds an older picture, so draw must cover the whole
    // rectangle, as the fill in SetupGraphCanvas does.
    if (m_back.size() != size) m_back = QImage(size, QImage::Format_RGB32);
    if (m_back.isNull()) return;
    // While this is set PlotImageFits answers true, so a paint event during the drawing does not
    // ask for another one.
    m_painting = true;
    {
        kx9::CCanvas canvas(m_back);
        try {
            draw(&canvas, {0, 0, size.width(), size.height()});
        } catch (...) {
        }
    }
    m_painting = false;
    {
        std::lock_guard hold(m_canvasLock);
        // The live canvas paints on m_bitmap, so it must end before the images change places;
        // LiveCanvas makes a new one on the next call.
        DropLiveCanvas();
        m_bitmap.swap(m_back);
    }
    m_paintBox->update();
}

CLiveCanvas::CLiveCanvas(TGraphWinBase* win)
    : m_win(win), m_lock(win->CanvasLock(), std::defer_lock) {}

void CLiveCanvas::Finish() {
    if (m_repaint) {
        // A full drawing replaces the image anyway, so the columns drawn are not reported and the
        // lock is let go early.
        if (m_lock.owns_lock()) m_lock.unlock();
        m_win->RequestRepaint();
    } else if (m_right > m_left && m_lock.owns_lock()) {
        // Both calls need the canvas lock, which stays held until m_lock is destroyed after this.
        m_win->RedrawOverlay(m_left, m_right);
        m_win->InvalidateColumns(m_left, m_right);
    }
}

kx9::CCanvas* CLiveCanvas::Canvas() {
    if (!m_lock.owns_lock()) m_lock.lock();
    return m_win->LiveCanvas();
}

void CLiveCanvas::Drew(int left, int right) {
    // Turns the inclusive right column into an exclusive bound: a step that drew only column 5
    // records [5, 6).
    if (right >= left) TakeColumns(m_left, m_right, left, right + 1);
}

void TGraphWinBase::RedrawOverlay(int left, int right) {
    kx9::CCanvas* canvas = LiveCanvas();
    if (!canvas) return;
    std::vector<kx9::SHeldText> hit;
    for (const kx9::SHeldText& t : m_overlayTexts)
        if (t.box.left < right && left < t.box.right) hit.push_back(t);
    if (!hit.empty()) canvas->WriteHeldTexts(hit);
    if (!CursorsShown()) return;
    for (int which = 0; which < 2; ++which) {
        const int px = CursorPixel(CursorX(which));
        // One column of margin on either side: for the columns [50, 52) a cursor at 49 to 52
        // counts. DrawCursors handles both cursors, so the first hit is enough.
        if (px >= left - 1 && px <= right) {
            DrawCursors(canvas);
            return;
        }
    }
}

kx9::CCanvas* TGraphWinBase::LiveCanvas() {
    if (!m_liveCanvas && !m_bitmap.isNull())
        m_liveCanvas = std::make_unique<kx9::CCanvas>(m_bitmap);
    return m_liveCanvas.get();
}

void TGraphWinBase::DropLiveCanvas() {
    m_liveCanvas.reset();
}

bool TGraphWinBase::PlotImageFits() const {
    return m_painting || m_bitmap.size() == m_paintBox->size();
}

void TGraphWinBase::ShowNormal() {
    QWidget* f = Form();
    // Only a minimized window is restored, because showNormal would also undo a maximized one.
    if (f->isMinimized()) f->showNormal();
    f->show();
    if (m_sub && m_sub->mdiArea()) m_sub->mdiArea()->setActiveSubWindow(m_sub);
}

void TGraphWinBase::FocusAfterResize() {
    const QMdiArea* area = m_sub ? m_sub->mdiArea() : nullptr;
    if (area && area->currentSubWindow() != m_sub) return;
    if (m_horBar) m_horBar->setFocus();
}

void TGraphWinBase::CloseWindow() {
    // The document deletes the window after this call.
    m_closedByDoc = true;
    // With the flag set, closeEvent accepts without asking the user or calling back into the
    // document.
    if (m_winSettings) m_winSettings->GetWinSettings(Form());
}

QWidget* TGraphWinBase::Form() {
    return m_sub ? static_cast<QWidget*>(m_sub) : this;
}

void TGraphWinBase::closeEvent(QCloseEvent* event) {
    // The gesture ends first, so that its analysis lock is not held while the user is asked.
    AbortGesture();
    if (!m_closedByDoc && m_doc && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_closedByDoc || !m_doc) return;
    // Saved while m_sub is still set, since Form() answers the inner widget once it is cleared.
    if (m_winSettings) m_winSettings->GetWinSettings(Form());
    CGuiDoc* doc = m_doc;
    // Cleared before the document is called, so that a close event arriving meanwhile finds the
    // window already closed.
    m_doc = nullptr;
    m_closedByDoc = true;
    // The document lets go of the window, which then deletes itself with its frame.
    doc->DestroyGuiDocForm(m_winSettings);
    if (m_sub) {
        QMdiSubWindow* sub = m_sub;
        // The frame will delete this window as its child; with m_sub null the destructor does not
        // reach back into the frame. Deletion waits for the event loop because this handler is
        // still running.
        m_sub = nullptr;
        sub->deleteLater();
    } else {
        deleteLater();
    }
}
