#pragma once
// What the transient and AC graph windows share: a document window of the main window's window
// area with its plot image, the paint box that shows it, the drawing bounds of pixel
// coordinates, and closing either by the user (the window goes and tells the document) or by
// the document (which deletes it).

#include "gui/document/GuiWindows.h"
#include "platform/Types.h"
#include "platform/gui/MenuMerge.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CActionTable;
class CData;
class CGuiDoc;
class CTran;
class CTrace;
class CWinSettings;
class QAction;
class QColor;
class QMenu;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QScrollBar;
class QToolBar;
class QVBoxLayout;

namespace kx9 {
class CCanvas;
}

// The pixel bounds every computed coordinate is limited to before it reaches the canvas: ten
// screens around the desktop.
TRect GraphDrawingLimits();

// The canvas set up as both graph windows draw: background filled, solid grid pen, the graph
// font at twice its point size. Answers the line height (font height + 2).
int SetupGraphCanvas(kx9::CCanvas* canvas, TRect rect);

// A run of a trace is drawn: the current run always, a stored run only with the trace's storage
// switch on and not when the analysis holds that run with its shown flag off.
bool GraphRunShown(const CTran* tran, const CTrace* trace, const CData* data);

// Shows the plot image and passes its paint and size events to the window.
class TGraphPaintBox : public QWidget {
public:
    explicit TGraphPaintBox(QWidget* parent);
    std::function<void()> on_paint;
    const QImage* image = nullptr;
    std::mutex* image_lock = nullptr; // held while the image is shown

protected:
    void paintEvent(QPaintEvent*) override;
};

class TGraphWinBase : public QWidget, public CGraphWin, public kx9::CMenuMergeSource {
public:
    TGraphWinBase(QMdiArea* area, CGuiDoc* doc, CWinSettings* settings);
    ~TGraphWinBase() override;

    // CGraphWin
    void ShowNormal() override;
    void CloseWindow() override;
    QWidget* Form() override;
    void SetMemoryText(const AnsiString&) override {}
    void DisplayStatus() override {}

    CGuiDoc* Doc() const { return m_doc; }
    // The plot as the window shows it: the last full drawing with what live drawing added.
    // Another thread reads or draws on it only under CanvasLock().
    const QImage& PlotImage() const { return m_bitmap; }
    QImage& ScreenImage() { return m_bitmap; }
    // The canvas lock: taken after the analysis lock, never before it.
    std::mutex& CanvasLock() { return m_canvasLock; }
    // The canvas that live drawing paints the shown image with, kept from one step of a run to
    // the next (beginning a painter costs more than a step's drawing); used and dropped only
    // under both locks. A full drawing drops it before it replaces the image.
    kx9::CCanvas* LiveCanvas();
    void DropLiveCanvas();
    // Safe from any thread: the paint box shows the image again, or the plot is drawn anew;
    // requests made before the main thread served one are served once.
    void InvalidatePlot();
    void RequestRepaint();
    // The same for the columns [left, right) of the image only; called under the canvas lock.
    void InvalidateColumns(int left, int right);
    // The window's place on the screen as the main thread saw it last, for any thread.
    TPoint FormPos() const { return {m_formX.load(), m_formY.load()}; }
    // The drop-down of the tool bar's settings button and the plot's pop-up menu.
    QMenu* SettingsPopupMenu = nullptr;
    QMenu* PlotPopupMenu = nullptr;

    // The window's commands: its part of the program's update pass, its actions by name, and
    // the menus that join the main menu bar while it is active.
    void UpdateActions();
    QAction* Action(const std::string& name) const;
    std::vector<kx9::SMergeMenu> MergedMenus() const override { return m_menus; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Places the sub-window (or the window) in the area; call at the end of the constructor.
    void Embed(QMdiArea* area);
    // The caption: the document's name and the window's kind.
    void SetGraphCaption(const char* kind);
    // The top panel with its tool bar and the coloured strip behind it.
    QWidget* AddTopPanel(QVBoxLayout* layout, QToolBar** bar, const char* barName, QWidget** strip,
                         const char* stripName, const char* hint, const QColor& colour);
    // The plot's pop-up menu: the settings submenu of that title, a separator and
    // "Preferences...". Call once the paint box exists.
    void AddPlotPopup(const char* settingsTitle);
    // The bottom strip with the horizontal scroll bar (and, given left, the panel before it).
    QScrollBar* AddHorPanel(QVBoxLayout* layout, QWidget** left);
    // The full drawing into the plot image at the paint box's size, anything thrown dropped;
    // then the paint box shows it.
    void PaintPlot(const std::function<void(kx9::CCanvas*, TRect)>& draw);
    // The paint event asks for a drawing only when the image no longer fits.
    bool PlotImageFits() const;
    // The strip behind the top tool bar reaches from the bar's left to the separator's left plus
    // 4 pixels.
    void SetStripEnd(QAction* separator);
    // A menu of the window that joins the main menu bar by its group.
    QMenu* AddMergedMenu(int group, const char* title);
    // The actions by name on a menu or a tool bar; an empty name is a separator.
    void AddActions(QWidget* to, std::initializer_list<const char*> names);

    CGuiDoc* m_doc;
    CWinSettings* m_winSettings;
    std::unique_ptr<CActionTable> m_actionTable;
    std::vector<kx9::SMergeMenu> m_menus;
    QImage m_bitmap;
    QImage m_back; // a full drawing is made here, then exchanged with the shown image
    std::mutex m_canvasLock;
    std::unique_ptr<kx9::CCanvas> m_liveCanvas; // on m_bitmap, so declared after it
    std::atomic<bool> m_invalidatePending{false};
    int m_dirtyLeft = 0, m_dirtyRight = -1; // columns to show again; under the canvas lock
    std::atomic<bool> m_repaintPending{false};
    std::atomic<int> m_formX{0}, m_formY{0};
    QMdiSubWindow* m_sub = nullptr;
    bool m_closedByDoc = false;
    TGraphPaintBox* m_paintBox = nullptr;
    bool m_painting = false;

private:
    void PlaceStrip();
    QToolBar* m_topBar = nullptr;
    QWidget* m_topStrip = nullptr;
    QAction* m_stripEnd = nullptr;
};

// The shell's maker of a document's graph window in the window area: transient or AC.
std::unique_ptr<CGraphWin> MakeGraphWindow(QMdiArea* area, CGuiDoc* doc, bool transient);
