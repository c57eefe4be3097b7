#pragma once
// The schematic window of one open document: a document window of the main window's window
// area that shows the active sheet through an off-screen image, passes mouse, wheel and keys to
// that sheet's editing controller, keeps the scroll bars, sheet tabs, caption and status line
// current, hosts the component bar, and carries the document's commands as actions with their
// menus, tool buttons and shortcuts. Destroying the window deletes the document.

#include "gui/common/Help.h"
#include "gui/document/GuiWindows.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/MenuMerge.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CActionTable;
class CGuiDoc;
class CSheet;
class CWinSettings;
class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QScrollBar;
class QSplitter;
class QTabBar;
class QToolBar;
class TCmpPicker;
namespace kx9 {
class CDrawSurface;
}

class TCirWinForm : public QWidget,
                    public CCirWin,
                    public kx9::CMenuMergeSource,
                    public CHelpSource {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 300;
    static constexpr int kTopPanelHeight = 30;
    static constexpr int kBarHeight = 64, kBarMinHeight = 60;
    static constexpr int kSplitterHeight = 4;
    // The drawing area keeps this height however small the window or high the bar.
    static constexpr int kPaintBoxMinHeight = 120;
    static constexpr int kScrollRange = 1000;
    static constexpr int kDefaultHeight = 480;
    // The grid is drawn only from this many pixels per grid unit.
    static constexpr int kGridMinScale = 13;
    // The groups by which the window's menus join the main menu bar: after File (1), before
    // Window and Help (200), in the window's own order.
    static constexpr int kEditGroup = 2, kViewGroup = 2, kSchematicGroup = 4, kTransientGroup = 5,
                         kACGroup = 6;
    // The actions whose shortcuts are given up while the window is inactive.
    static constexpr const char* kSharedShortcuts[5] = {"CirSelectAllAction", "EditCopyAction",
                                                        "EditCutAction", "EditPasteAction",
                                                        "EditDeleteAction"};

    // Links window and document both ways; with an area the window becomes one of its
    // document windows. The window owns the document from here on.
    TCirWinForm(QMdiArea* area, CGuiDoc* doc);
    ~TCirWinForm() override;

    // ---- what the document asks
    void SetCaption() override;
    void NewPrefs() override;
    void DrawCir() override;
    void SetStatus(const AnsiString& text, bool warn) override;
    void SetCirScrollBars() override;
    void SetMouseCursor(int id) override;
    void SelectCmpNew(const AnsiString& code) override;
    void UpdateSheetTab() override;
    QWidget* Form() override;
    bool ComponentsBarVisible() const override;
    int ComponentsBarHeight() const override;
    void SetComponentsBarHeight(int height) override;
    void ShowComponentsBar(bool show) override;
    void InitSelectCmpList() override;

    CGuiDoc* Doc() const { return m_doc; }
    // The active sheet.
    CSheet* GetSheet() const;
    // The mouse in paint-box pixels.
    TPoint GetMousePos() const;

    // ---- commands: false asks, true does
    bool SetCirCursMode(bool doIt, int mode, bool* hasMode = nullptr);
    bool Zoom(bool doIt, int dir);
    bool ZoomFitScreen(bool doIt, int what);
    bool NextView(bool doIt);
    bool SelectNet(bool doIt);
    bool EditCopy(bool doIt);
    bool EditCut(bool doIt);
    bool EditPaste(bool doIt);
    void CursStep(int dir);
    void ZoomCenter();
    void PlaceLibCmp();
    // The help context of the present situation; checks that the help file exists.
    int FormHelp();
    int HelpContextNow() override { return FormHelp(); }

    // The enabled, ticked and visible states of every action, evaluated at once. It is the
    // window's part of the program's update pass, which runs after input and before a menu
    // opens.
    void UpdateActions();
    QAction* Action(const std::string& name) const;
    const std::map<std::string, QAction*>& Actions() const;

    // Activation as the window area reports it; a top-level window follows its own.
    void FormActivate();
    void FormDeactivate();
    bool IsFormActive() const { return m_active; }

    // Room for every button of the top tool bars and of the vertical one, which a window area
    // gives a new window when it has the room.
    QSize sizeHint() const override;

    // The sheet drawn into a canvas of the given rectangle, as a full repaint does it.
    void DrawCirPlot(kx9::CCanvas* canvas, TRect rect);
    // The off-screen image of the last full repaint.
    const QImage& Bitmap() const { return m_bitmap; }

    // ---- the parts of the window
    QWidget* TopPanel = nullptr;
    QToolBar* CirMenuToolBar = nullptr;
    QWidget* TranPanel = nullptr;
    QWidget* ACPanel = nullptr;
    QSplitter* CirSelectCmpSplitter = nullptr;
    TCmpPicker* SelectCmpPanel = nullptr;
    kx9::CDrawSurface* PaintBox = nullptr;
    QScrollBar* VertScrollBar = nullptr;
    QScrollBar* HorScrollBar = nullptr;
    QToolBar* CirToolBar = nullptr;
    QTabBar* SheetTabControl = nullptr;
    QSplitter* StatusSplitter = nullptr;
    QLabel* CirStatusPanel = nullptr;
    // The main menu's part of the window: Edit, View, Schematic, Transient and AC, shown in the
    // main menu bar while the window is active.
    QMenu* EditMenu = nullptr;
    QMenu* EditComponentMenu = nullptr;
    QMenu* EditAddTraceMenu = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* SchematicMenu = nullptr;
    QMenu* TransientMenu = nullptr;
    QMenu* ACMenu = nullptr;
    std::vector<kx9::SMergeMenu> MergedMenus() const override;
    QMenu* CirPopupMenu = nullptr;
    QMenu* CmpPopupMenu = nullptr;
    QMenu* SheetPopupMenu = nullptr;
    // The menus that a right press opens; tests answer them instead of the desktop.
    std::function<void(QMenu*, QPoint global)> popup_menu;

    // ---- events of the paint box, by the window's handlers
    void PaintBoxMouseDown(Qt::MouseButton button, TPoint p, Qt::KeyboardModifiers m);
    void PaintBoxMouseMove(TPoint p, Qt::KeyboardModifiers m);
    void PaintBoxMouseUp(Qt::MouseButton button, TPoint p, Qt::KeyboardModifiers m);
    void PaintBoxDblClick(TPoint p);
    // True when the wheel was inside the paint box (the event is then handled).
    bool PaintBoxWheel(int angle, TPoint p, Qt::KeyboardModifiers m);
    // One notch: delta 120 up, -120 down.
    bool MouseWheel(int delta, TPoint p);
    // True when the key was handled.
    bool FormKeyDown(int qtKey, Qt::KeyboardModifiers m);
    void FormKeyUp(Qt::KeyboardModifiers m);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars(QWidget* top);
    void WirePicker();
    QAction* AddAction(const char* name, const char* caption, const QKeySequence& key,
                       const char* hint, std::function<void()> execute,
                       std::function<bool()> enabled = {}, std::function<bool()> checked = {});
    QMenu* SettingsMenu(bool transient, QWidget* parent);
    void ShowPopup(QMenu* menu);
    void DrawGrid(kx9::CCanvas* canvas, int width, int height);
    // Runs f with the paint box's canvas, which the sheet draws its XOR objects on.
    void WithCanvas(const std::function<void(kx9::CCanvas*)>& f);
    void PassModifiers(Qt::KeyboardModifiers m, TPoint p);
    void ScrollBarAction(bool horizontal, int action);
    void SheetTabChange(int index);
    void SheetTabRightPress(QPoint at);
    void BringToFront();
    bool Running(int mask = 3) const;

    CGuiDoc* m_doc;
    CWinSettings* m_winSettings;
    QMdiSubWindow* m_sub = nullptr;
    QImage m_bitmap;
    kx9::CCanvas* m_canvas = nullptr; // the paint box's canvas while a handler draws
    bool m_leftDown = false;
    bool m_dblClick = false;
    bool m_active = false;
    bool m_ctrl = false, m_shift = false; // the modifier state last passed to the sheet
    bool m_buildingTabs = false;
    int m_wheelAccum = 0;
    QKeySequence m_savedShortCuts[5];
    std::unique_ptr<CActionTable> m_actionTable;
    QActionGroup* m_cursModes = nullptr;
    QActionGroup* m_attrModes = nullptr;
};
