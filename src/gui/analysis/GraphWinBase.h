#pragma once
// What the transient and AC graph windows share: a document window of the main window's window
// area with its plot image, the paint box that shows it, the drawing bounds of pixel
// coordinates, and closing either by the user (the window goes and tells the document) or by
// the document (which deletes it).

#include "gui/document/GuiWindows.h"
#include "platform/Types.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/MenuMerge.h"

#include <QImage>
#include <QWidget>
#include <array>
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
class CTraces;
class CWinSettings;
class QAction;
class QColor;
class QKeyEvent;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QMouseEvent;
class QScrollBar;
class QTableWidget;
class QTimer;
class QToolBar;
class QVBoxLayout;

namespace kx9 {
class CCanvas;
}

// What the left button is doing in a graph window's plot.
enum : int {
    MOUSE_NONE = 0,
    MOUSE_LEGEND = 6,  // moving the legend
    MOUSE_DIVIDER = 7, // moving the divider between the AC window's panes
    MOUSE_SCROLL = 8,  // scrolling by dragging
    MOUSE_ZOOM = 9,    // drawing a zoom rectangle
    MOUSE_CURSOR = 10, // moving a graph cursor
};

// The scroll bars' messages beyond the steps that CScale takes (SCROLL_LINE_UP ...).
enum : int {
    SCROLL_TRACK = 5, // the thumb is dragged to a position
    SCROLL_END = 8,   // the thumb, or a step, was let go
};

// The mouse pointers of the plot, by the application's numbers.
enum : int {
    GRAPH_CURSOR_SPLIT = 0, // the system's vertical-split pointer
    GRAPH_CURSOR_ARROW = 10,
    GRAPH_CURSOR_ARROWSELECT = 12,
    GRAPH_CURSOR_HAND = 14,
    GRAPH_CURSOR_GRAB = 15,
};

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

class TGraphWinBase;

// The screen image as one step of live drawing paints it, under the analysis lock: the canvas
// lock is taken when the step first draws, so that a step whose points only join the column
// being collected leaves it (and the main thread's painting) alone, and the columns drawn are
// shown again when the step ends.
class CLiveCanvas {
public:
    explicit CLiveCanvas(TGraphWinBase* win);
    // Inline: most steps draw nothing and leave nothing to finish.
    ~CLiveCanvas() {
        if (m_repaint || m_lock.owns_lock()) Finish();
    }
    CLiveCanvas(const CLiveCanvas&) = delete;
    CLiveCanvas& operator=(const CLiveCanvas&) = delete;

    // The canvas, locked from the first call on; null when the window has no image.
    kx9::CCanvas* Canvas();
    // The step drew on the image columns [left, right].
    void Drew(int left, int right);
    // The window is to be drawn anew as a whole instead.
    void RepaintAll() { m_repaint = true; }

private:
    // The repaint asked for, or the columns drawn shown again; the canvas lock let go.
    void Finish();
    TGraphWinBase* m_win;
    std::unique_lock<std::mutex> m_lock;
    int m_left = 0, m_right = 0; // the columns [m_left, m_right) drawn
    bool m_repaint = false;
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
    // What lies over the traces, drawn again on the columns [left, right) that live drawing
    // painted: the axis numbers that meet them and the cursors. Under both locks.
    void RedrawOverlay(int left, int right);
    // Safe from any thread: the paint box shows the image again, or the plot is drawn anew;
    // requests made before the main thread served one are served once.
    void InvalidatePlot();
    void RequestRepaint();
    // The same for the columns [left, right) of the image only; called under the canvas lock.
    void InvalidateColumns(int left, int right);
    // Columns wait to be shown again.
    bool InvalidationPending() const { return m_invalidatePending.load(); }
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

    // The cursor mode of the plot: 0 cursors, 1 zoom, 2 scrolling; setting it updates the
    // status line at the mouse. The effective mode, which the cursor buttons show, is 2 while
    // Shift alone is held and 1 while Ctrl is held.
    int CursorMode() const { return m_cursorMode; }
    void SetCursorMode(int mode);
    int EffectiveCursorMode() const;
    int MouseState() const { return m_mouseState; }
    bool Dragging() const { return m_dragging; }
    // The analysis lock is held for a gesture: a left press (or double click) until its
    // release, a thumb drag until its end.
    bool GestureHeld() const { return m_gestureTran != nullptr; }
    // The mouse pointer the plot shows, by its GRAPH_CURSOR_ number.
    int MouseCursor() const { return m_mouseCursor; }
    // The mouse position in plot coordinates.
    TPoint MousePos() const;

    // The graph cursors, 0 left and 1 right, at an x of the horizontal axis (time or
    // frequency) as the trace list keeps them for expressions. Placing one shows both, with
    // the cursor panel; Esc hides them again.
    void PlaceCursor(int which, double x);
    double CursorX(int which) const;
    bool CursorsShown() const;
    void HideCursors();
    // The panel of the measurements between the cursors: a row of the cursors' places, then
    // one row per plotted trace. Filled anew after every full drawing and, while a run goes
    // on, a few times a second.
    QTableWidget* CursorPanel = nullptr;
    void UpdateCursorPanel();
    // The pixel column of an x of the horizontal axis in the plot, and back.
    int CursorPixel(double x) const;
    double XAtPixel(int column) const;
    // Where the last drawing wrote a cursor's place (0 left, 1 right); empty when it did not.
    TRect CursorLabel(int which) const { return m_cursorLabels.at(std::size_t(which)); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window's handling of its input; the base routes the events of the plot, the keys of
    // the window and its scroll bars, and the wheel to them.
    virtual void DoKey(int key) { (void)key; }
    virtual void OnLButtonDown(TPoint pos) { (void)pos; }
    virtual void OnMouseMove(TPoint pos) { (void)pos; }
    virtual void OnLButtonUp(TPoint pos) { (void)pos; }
    virtual void OnDblClick(TPoint pos) { (void)pos; }
    // True when the wheel turn was taken; delta in eighths of a degree, negative toward the
    // user.
    virtual bool MouseWheel(TPoint pos, int delta) {
        (void)pos, (void)delta;
        return false;
    }
    virtual void UpdateMouseStatus(TPoint pos) { (void)pos; }
    // Each window's fit of its horizontal and vertical axes to the screen.
    virtual void HorFitScreen() = 0;
    virtual void VertFitScreen() = 0;
    // Home fits the vertical axes, Ctrl+Home the horizontal one, Shift+Home both.
    void FitForHome(bool ctrl, bool shift);
    // A gesture ends without its release: what it drew goes, and the window is as before the
    // press (a zoom changes nothing, a drag keeps where it got to).
    virtual void CancelGesture();
    // The user closes the window: false keeps it open.
    virtual bool FormCloseQuery() { return true; }
    // The analysis whose lock a gesture holds, and its traces.
    virtual CTran* Analysis() const { return nullptr; }
    virtual CTraces* TraceList() const { return nullptr; }
    // The steps of a press and a drag that both windows take alike. A press on the legend:
    // its frame starts moving it, elsewhere the trace under the mouse is selected in the
    // settings window (with Ctrl its selection is inverted); false off the legend.
    bool LegendPress(TPoint pos);
    // A press elsewhere: with Shift or in scrolling mode a scroll drag, with Ctrl or in zoom
    // mode a zoom rectangle.
    void StartDrag(TPoint pos);
    // The zoom rectangle follows the mouse; values: the drag may zoom the values.
    void ZoomRectTo(TPoint pos, bool values);
    void MoveLegendOutline(TPoint pos);
    // The legend's new place in the window settings, where the mouse let go of it.
    void DropLegend(TPoint pos);
    void DrawSelection();
    void DrawLegendOutline();
    // The first rows of the mouse status that both windows share: the gesture under way and
    // the legend; false when none applies.
    bool GestureStatus(TPoint pos);
    // The rows after the window's own: modifiers and cursor mode.
    void ModeStatus();
    // The cursors' parts of a window's input and drawing. A press in the cursors mode without
    // Ctrl or Shift: the cursor within a few pixels of the mouse, else the left one, goes to
    // the mouse and follows it until the release; false when the press is not for a cursor.
    bool CursorPress(TPoint pos);
    void CursorDragTo(TPoint pos);
    // A Shift press that let go where it began, without scrolling: the right cursor goes
    // there.
    void ShiftClickEnd(TPoint pos);
    // The cursor lines with their places, over the traces in the plot's graph area.
    void DrawCursors(kx9::CCanvas* canvas);
    std::array<TRect, 2> m_cursorLabels{};
    // The panel below the plot, hidden until cursors are shown.
    void AddCursorPanel(QVBoxLayout* layout);
    // The graph area the cursor lines span and its width in columns, the unit of the
    // horizontal axis, and whether the window's traces are AC traces.
    virtual TRect CursorArea() const = 0;
    virtual int CursorPlotWidth() const = 0;
    virtual const char* XUnit() const = 0;
    // A quick repaint after a cursor moved: the traces' caches stay.
    virtual void RedrawForCursors() = 0;
    // The axis numbers of the last full drawing, written over the traces; under the analysis
    // lock.
    std::vector<kx9::SHeldText> m_overlayTexts;
    int m_cursorDragged = 0;    // the cursor that a MOUSE_CURSOR drag moves
    bool m_scrollMoved = false; // the scroll drag moved the plot
    void SetMouseStatus(int cursor, const char* text);
    // The whole notches of a wheel turn (120 each), with what is left below one notch kept
    // for the next turn, so that a fine wheel or a touch pad adds up to whole steps.
    int WheelNotches(int delta);
    // A turn of n whole notches (negative toward the user) at x (0 left, 1 right of the plot):
    // the action that the preferences give for the keys held, 1 horizontal zoom, 2 vertical
    // zoom about the mouse, 3 both, 4 horizontal scroll, 5 vertical scroll, 0 none; answers it.
    int WheelTurn(TPoint pos, int n, double x);
    virtual void VertZoomPoint(bool in, TPoint pos, double notches) {
        (void)in, (void)pos, (void)notches;
    }
    virtual void WheelScrollValues(int n, double notches) { (void)n, (void)notches; }
    // The analysis lock for a gesture, taken once and released once.
    void HoldGesture();
    void ReleaseGesture();
    // Every other end of a gesture: focus lost, the mouse grab lost, a pop-up or a message
    // box, the window hidden, closed or destroyed, Esc, a command's key. Nothing waits for
    // the lock of a gesture that ended.
    void AbortGesture();
    // Keys of the window and of its scroll bars come to DoKey.
    void WatchKeys(QWidget* w);
    // A scroll bar's actions as the scroll codes, with its position; the handler gives back
    // the position the bar shows after it, or -1 to keep the bar's own.
    void WatchScrollBar(QScrollBar* bar, std::function<int(int code, int position)> handler);
    // The exclusive-or drawings of a gesture, straight on the shown plot image.
    void DrawOnPlot(const std::function<void(kx9::CCanvas*)>& draw);
    // After a resize the window in use takes the focus on its time bar; another one resized
    // with it (a tiling, the area's new size) leaves the keys where they are.
    void FocusAfterResize();
    TRect PaintBoxRect() const;

    bool m_ctrl = false, m_shift = false;
    bool m_dragging = false;
    bool m_tracking = false; // a scroll bar's thumb is dragged
    int m_mouseState = MOUSE_NONE;
    TPoint m_startPoint{}, m_lastPoint{};
    TRect m_zoomRect{};
    int m_zoomFlags = 0; // bit 0: zoom the horizontal axis, bit 1 the values
    TRect m_legendRect{};
    int m_cursorMode = 0;
    int m_wheelRest = 0; // of a turn below one notch, kept for the next
    // Places the sub-window (or the window) in the area; call at the end of the constructor.
    void Embed(QMdiArea* area);
    // The caption: the document's name and the window's kind.
    void SetGraphCaption(const char* kind);
    // The top panel with its tool bar and the coloured strip behind it.
    QWidget* AddTopPanel(QVBoxLayout* layout, QToolBar** bar, const char* barName, QWidget** strip,
                         const char* stripName, const char* hint, const QColor& colour);
    // The plot's pop-up menu: the settings submenu of that title, a separator and the
    // preferences action of that name. Call once the paint box exists.
    void AddPlotPopup(const char* settingsTitle, const char* preferences);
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
    // The zoom, fit and cursor-mode commands of the window's right-hand tool bar, by the name
    // prefix ("Tran", "Freq"), with the window's zoom operations.
    void AddZoomCommands(const char* prefix, std::function<void(int)> horizontal,
                         std::function<void(int)> vertical, std::function<void()> both);
    // The plot pop-up's "Preferences...", which opens the preferences at the graph page.
    void AddPreferencesCommand(const char* name);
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
    QScrollBar* m_horBar = nullptr; // takes the focus at a press in the plot
    bool m_painting = false;

private:
    void PlaceStrip();
    void MouseDown(QMouseEvent* event);
    void KeyDown(QKeyEvent* event);
    bool WatchGesture(QObject* watched, QEvent* event);
    CTran* m_gestureTran = nullptr;
    int m_mouseCursor = GRAPH_CURSOR_ARROW;
    bool m_inScroll = false;
    bool m_inAbort = false;
    std::vector<QScrollBar*> m_scrollBars;
    std::vector<QWidget*> m_keyWidgets;
    QToolBar* m_topBar = nullptr;
    QWidget* m_topStrip = nullptr;
    QAction* m_stripEnd = nullptr;
    QTimer* m_cursorTimer = nullptr; // refreshes the cursor panel while a run goes on
    int m_panelRows = -1;            // the rows the panel was last sized for
};

// The shell's maker of a document's graph window in the window area: transient or AC.
std::unique_ptr<CGraphWin> MakeGraphWindow(QMdiArea* area, CGuiDoc* doc, bool transient);
