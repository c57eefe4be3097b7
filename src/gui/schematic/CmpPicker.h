#pragma once
// The component bar above the schematic: a row of element-type symbols drawn at a size that
// fits the row, tabs below it that choose which types the row shows (" All " and one per first
// letter of the registry's type codes, then the library components of the document's library
// folders), four fixed entries at the start of every tab, arrow buttons at both ends that
// scroll the row with auto-repeat, and a hint with each symbol's display name.

#include "document/ElemType.h"
#include "gui/schematic/LibCmps.h"
#include "platform/Text.h"
#include "platform/gui/Color.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CElemSet;
class CGuiDoc;
class QSplitter;
class QTabBar;
class QTimer;

// What a press on an entry asks of the schematic window and its active sheet. The bar does
// without a hook that is not set.
struct SCmpPickerHooks {
    // An analysis runs: a press only warns. Unset: the document's transient runs or its AC
    // run exists.
    std::function<bool()> running;
    // The sheet is in its scroll mode: presses on entries do nothing.
    std::function<bool()> scroll_mode;
    // The code of the type the sheet's cursor carries, "" when none; its cell is highlighted.
    std::function<AnsiString()> carried_code;
    // Before any entry acts: a carried component hands its position and direction to the
    // cursor, the cursor is erased, everything is unselected and a block selection ends.
    std::function<void()> begin_choice;
    // "Dot", "Ground", "Label": the sheet draws the cursor and, unless the left button is down
    // in the schematic, places a junction dot, a ground or a net label (with the label name
    // dialog) at the cursor, repainting when the view shifted.
    std::function<void(const SElemType* fixed)> place_fixed;
    // A registry type: the cursor carries a new component of that type and is drawn.
    std::function<void(const SElemType* type)> carry;
    // The cursor is drawn again before a library component is asked for or placed.
    std::function<void()> draw_cursor;
    // The "Load component" file dialog: the chosen file, "" when cancelled. Unset: the
    // desktop's file dialog.
    std::function<AnsiString(const AnsiString& initialFolder)> choose_file;
    // Reads a library component file and pastes it at the active sheet's cursor; false with
    // the reason in the document's error text.
    std::function<bool(const AnsiString& fileName)> place_lib_cmp;
    // The Components window shows the document's components again.
    std::function<void()> refill_components;
    // The library tab's files that did not read, one a line. Unset: the first line goes to the
    // status line as a warning.
    std::function<void(const AnsiString& errors)> library_errors;
    // The error box; unset: Err.
    std::function<void(const AnsiString& caption, const AnsiString& text)> error_box;
};

// One cell of the row.
struct SSelectCmpItem {
    const SElemType* type = nullptr;
    std::int32_t scale = 0; // pixels per grid unit of this symbol
    std::int32_t left = 0;  // cell edges, pixels from the start of the row
    std::int32_t right = 0;
    std::int32_t centerX = 0; // twice the grid point drawn at the cell's centre
    std::int32_t centerY = 0;
    AnsiString hint;
};

class TCmpPicker : public QWidget {
    Q_OBJECT
public:
    // Width of the arrow buttons at each end of the row.
    static constexpr int kMargin = 20;
    // The bar's height is kept between these after its splitter moved.
    static constexpr int kMinBarHeight = 50, kMaxBarHeight = 200;
    static constexpr int kRepeatDelay = 500, kRepeatInterval = 100; // ms
    static constexpr TColor kHighlightColor = kx9::Rgb(221, 238, 255);
    static constexpr TColor kSeparatorColor = kx9::Rgb(192, 192, 192);
    static constexpr const char* kRunWarning =
        "Operation is not allowed while simulation is running";
    static constexpr const char* kLibraryTab = " Library ";

    // The fixed entries at the start of every tab.
    static const SElemType kDotEntry, kGroundEntry, kLabelEntry, kFileEntry;
    static const SElemType* const kFixedEntries[4];

    explicit TCmpPicker(QWidget* parent = nullptr, const CElemSet* elemSet = nullptr);
    ~TCmpPicker() override;

    // The document whose sheets take the choices; may be null.
    void SetDoc(CGuiDoc* doc) { m_doc = doc; }
    CGuiDoc* Doc() const { return m_doc; }
    SCmpPickerHooks hooks;

    QWidget* SelectCmpPaintBox = nullptr;
    QTabBar* SelectCmpTabSet = nullptr;
    QTimer* SelectCmpTimer = nullptr;

    // Builds the tabs with their entries (the library tab from the document's library
    // folders), selects " All " and builds the row.
    void InitSelectCmpList();
    void ClearSelectCmpList();
    // Builds the row for the current tab.
    void CreateSelectCmpList();
    // Shows the type in the row, switching tab and scrolling as needed; null only repaints.
    void SelectCmpNew(const SElemType* type);
    // Asks for a library component file and places it.
    void PlaceLibCmp();
    // Places a library component file (from the dialog or the library tab).
    void PlaceLibFile(const AnsiString& fileName);
    // The splitter under the bar moved: its height is brought back between the limits and the
    // row is built again.
    void CirSelectCmpSplitterMoved();
    // Follows the splitter that holds the bar.
    void FollowSplitter(QSplitter* splitter);
    void SelectCmpTimerTimer();
    void SelectCmpTabSetChange(int index);

    static int ClampBarHeight(int h);

    // Inspection.
    int TabCount() const { return int(m_tabs.size()); }
    AnsiString TabCaption(int i) const;
    int CurrentTab() const;
    const std::vector<const SElemType*>& TabEntries(int i) const;
    const std::vector<SSelectCmpItem>& Items() const { return m_items; }
    int FirstVisible() const { return m_first; }
    bool CanScrollLeft() const { return m_leftScroll; }
    bool CanScrollRight() const { return m_rightScroll; }
    int HintItem() const { return m_hintItem; }
    const CLibCmps& Library() const { return m_library; }
    // The row drawn into an image of the paint box's size.
    QImage RenderRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct STab {
        AnsiString caption;
        std::vector<const SElemType*> entries;
    };

    void PaintRow(QImage& image);
    void SelectCmpPaintBoxMouseDown(int x, int y, Qt::MouseButton button);
    void SelectCmpPaintBoxMouseMove(int x, int y, QPoint global);
    void SelectCmpPaintBoxMouseUp();
    void HideHint();
    // The scroll states that painting the row at its present width gives.
    void UpdateScrollState();
    int ItemAt(int x) const;
    int RowWidth() const;
    int RowHeight() const;
    void Scroll(bool right);
    void Choose(const SElemType* entry);
    bool Running() const;
    void Warn();
    void ShowError(const AnsiString& caption, const AnsiString& text) const;
    int FindTab(const AnsiString& caption) const;
    void SetCurrentTab(int index);

    const CElemSet& m_elemSet;
    CGuiDoc* m_doc = nullptr;
    std::vector<STab> m_tabs;
    std::vector<SSelectCmpItem> m_items;
    CLibCmps m_library;
    QSplitter* m_splitter = nullptr;
    int m_first = 0;
    bool m_leftScroll = false, m_rightScroll = false;
    int m_hintItem = -1;
    bool m_repeatRight = false;
    bool m_building = false;
};
