/*
 * Shows the component bar: a scrolling row of symbol cells above tabs that sort the element types
 * by the first letter of their code. InitSelectCmpList fills the tabs from the element set and the
 * document's libraries, CreateSelectCmpList turns the current tab into cells with positions and
 * scales, and PaintRow draws them from m_first on. Mouse events reach the paint box through
 * eventFilter, are mapped to a cell by ItemAt, and end in Choose, which works on the schematic
 * through the hooks. The tabs hold pointers to records kept elsewhere, so they have to be rebuilt
 * whenever the library is reloaded.
 */
#include "gui/schematic/CmpPicker.h"

#include "document/Doc.h"
#include "document/ElemSet.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/VC.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"
#include "platform/gui/FileDialog.h"
#include "values/TextFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

// The fixed entries' pictures, 32 units per grid unit. Entries without a body are drawn with
// the point (1/2, 0) in the middle of their cell, "File" with (1, 0).
const std::int32_t pict_dot[] = {'m', 0,  0,  'l', 32, 0, 'm', 16, -16,
                                 'l', 16, 16, 'e', 16, 0, 5,   0};
const std::int32_t pict_ground[] = {'m', 16, -20, 'l', 16, 0,   'm', 0,  0,   'l', 32, 0, 'm',
                                    6,   8,  'l', 26,  8,  'm', 12,  16, 'l', 20,  16, 0};
const std::int32_t pict_label[] = {'m', 2, -10, 'l', 22, -10, 'l', 32, 0, 'l', 22, 10,
                                   'l', 2, 10,  'l', 2,  -10, 'c', 10, 0, 3,   0};
const std::int32_t pict_file[] = {'m', 12, 14,  'l', 12, -14, 'l', 26, -14, 'l', 30, -10,
                                  'l', 50, -10, 'l', 50, -4,  'm', 12, 14,  'l', 18, -4,
                                  'l', 56, -4,  'l', 50, 14,  'l', 12, 14,  0};
// A body of no size at x = 1. It makes the "File" cell three scale units wide instead of the two
// of an entry without a body, and puts its centre at (1, 0).
constexpr TRect body_file{1, 0, 1, 0};

// The value-initialisation leaves the fields not set here at zero or null, which PaintRow relies
// on when it tests views. Picture and body are kept as pointers, so they must be static data.
SElemType FixedEntry(const char* code, std::int32_t id, const char* hint, const SPicture* pict,
                     const TRect* body) {
    SElemType t{};
    t.code = code;
    t.type_id = id;
    t.pins = 1;
    t.body = body;
    t.picture = pict;
    t.display_name = hint;
    return t;
}

// Raises a flag for the length of a scope and then puts back the value it had, not plain false, so
// guards on the same flag may be nested.
class CFlagGuard {
public:
    // m_old is read in the initialiser list, before the body sets the flag.
    explicit CFlagGuard(bool& flag) : m_flag(flag), m_old(flag) { flag = true; }
    ~CFlagGuard() { m_flag = m_old; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

} // namespace

// Choose and the window's place_fixed hook recognise these objects by their address; a copy of one
// would not be treated as a fixed entry.
const SElemType TCmpPicker::kDotEntry = FixedEntry("Dot", 2, "Connection", pict_dot, nullptr);
const SElemType TCmpPicker::kGroundEntry = FixedEntry("Ground", 1, "Ground", pict_ground, nullptr);
const SElemType TCmpPicker::kLabelEntry = FixedEntry("Label", 5, "Label", pict_label, nullptr);
const SElemType TCmpPicker::kFileEntry =
    FixedEntry("File", 3, "Load component", pict_file, &body_file);
// These lead every tab in this order. "File" comes last because PaintRow draws the line between
// fixed entries and components at its right edge.
const SElemType* const TCmpPicker::kFixedEntries[4] = {&kDotEntry, &kGroundEntry, &kLabelEntry,
                                                       &kFileEntry};

// Without an element set of its own the picker uses the global ElemSet, both for its tabs and for
// the library. The tabs stay empty until InitSelectCmpList is called.
TCmpPicker::TCmpPicker(QWidget* parent, const CElemSet* elemSet)
    : QWidget(parent), m_elemSet(elemSet ? *elemSet : ElemSet),
      m_library(elemSet ? *elemSet : ElemSet) {
    m_library.SetFallbackSymbol(&kFileEntry);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SelectCmpPaintBox = new QWidget(this);
    SelectCmpPaintBox->setObjectName("SelectCmpPaintBox");
    // Lets move events arrive with no button pressed, which the hints need.
    SelectCmpPaintBox->setMouseTracking(true);
    SelectCmpPaintBox->setMinimumHeight(0);
    // The size hint is ignored in height, so the splitter and not the content decides how tall the
    // row is.
    SelectCmpPaintBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    SelectCmpPaintBox->installEventFilter(this);
    layout->addWidget(SelectCmpPaintBox, 1);
    // The tabs start under the row's first cell, past the left arrow.
    auto* bottom = new QWidget(this);
    bottom->setObjectName("SelectCmpPanelBottom");
    auto* tabRow = new QHBoxLayout(bottom);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    tabRow->addSpacing(kMargin);
    SelectCmpTabSet = new QTabBar(bottom);
    SelectCmpTabSet->setObjectName("SelectCmpTabSet");
    SelectCmpTabSet->setShape(QTabBar::RoundedSouth);
    SelectCmpTabSet->setDrawBase(false);
    SelectCmpTabSet->setExpanding(false);
    SelectCmpTabSet->setUsesScrollButtons(true);
    // Chosen by the mouse, as the sheet tabs are; the keys stay with the schematic.
    SelectCmpTabSet->setFocusPolicy(Qt::NoFocus);
    tabRow->addWidget(SelectCmpTabSet, 1);
    layout->addWidget(bottom, 0);
    // Qt also emits currentChanged while tabs are being added or removed. m_building holds those
    // signals back, since the lists are then only half built.
    connect(SelectCmpTabSet, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_building) SelectCmpTabSetChange(index);
    });
    // Repeats the scrolling while an arrow is held: a mouse press on an arrow starts it, the
    // release stops it.
    SelectCmpTimer = new QTimer(this);
    SelectCmpTimer->setObjectName("SelectCmpTimer");
    connect(SelectCmpTimer, &QTimer::timeout, this, [this] { SelectCmpTimerTimer(); });
}

TCmpPicker::~TCmpPicker() = default;

int TCmpPicker::ClampBarHeight(int h) {
    if (h < kMinBarHeight + 1) return kMinBarHeight;
    if (h > kMaxBarHeight - 1) return kMaxBarHeight;
    return h;
}

AnsiString TCmpPicker::TabCaption(int i) const {
    return i >= 0 && i < TabCount() ? m_tabs[std::size_t(i)].caption : AnsiString();
}

int TCmpPicker::CurrentTab() const {
    return SelectCmpTabSet->currentIndex();
}

// The shared empty list lets a reference be returned for a bad index too, such as the -1 that
// CurrentTab gives when there are no tabs.
const std::vector<const SElemType*>& TCmpPicker::TabEntries(int i) const {
    static const std::vector<const SElemType*> none;
    return i >= 0 && i < TabCount() ? m_tabs[std::size_t(i)].entries : none;
}

int TCmpPicker::RowWidth() const {
    return SelectCmpPaintBox->width();
}

int TCmpPicker::RowHeight() const {
    return SelectCmpPaintBox->height();
}

// Captions are compared whole, with the blanks around the letter, so the tab for R is found as " R
// " and not as "R".
int TCmpPicker::FindTab(const AnsiString& caption) const {
    for (int i = 0; i < TabCount(); ++i)
        if (m_tabs[std::size_t(i)].caption == caption) return i;
    return -1;
}

// The signal is held back and the list built directly. It is thus built exactly once, even when
// index is already the current tab and Qt would emit nothing.
void TCmpPicker::SetCurrentTab(int index) {
    {
        const CFlagGuard guard(m_building);
        SelectCmpTabSet->setCurrentIndex(index);
    }
    CreateSelectCmpList();
}

// Stops the timer and the hint first, as both refer to cells that are about to go.
void TCmpPicker::ClearSelectCmpList() {
    const CFlagGuard guard(m_building);
    SelectCmpTimer->stop();
    HideHint();
    while (SelectCmpTabSet->count() > 0)
        SelectCmpTabSet->removeTab(SelectCmpTabSet->count() - 1);
    m_tabs.clear();
    m_items.clear();
    m_first = 0;
    m_leftScroll = m_rightScroll = false;
}

// Rebuilds the bar from nothing. The old tabs are cleared before the library is loaded again,
// because their entries point into its records.
void TCmpPicker::InitSelectCmpList() {
    ClearSelectCmpList();
    const std::vector<const SElemType*> fixed(std::begin(kFixedEntries), std::end(kFixedEntries));
    m_tabs.push_back({" All ", fixed});
    // One pass over the element set for each letter puts " All " in order of first letter, with
    // the set's own order kept within a letter. Types whose code does not begin with a capital A
    // to Z get no cell.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        STab* tab = nullptr;
        for (int i = 0; const SElemType* type = m_elemSet.GetElemType(i); ++i) {
            if (!type->code || type->code[0] != letter) continue;
            // The letter's tab is made on its first match, so letters without components have
            // none. The pointer stays valid because no further tab is added until the next letter,
            // where it starts as null again.
            if (!tab) {
                // Exactly enough for blank, letter, blank and the closing zero.
                char caption[4];
                std::snprintf(caption, sizeof caption, " %c ", letter);
                m_tabs.push_back({caption, fixed});
                tab = &m_tabs.back();
            }
            tab->entries.push_back(type);
            m_tabs.front().entries.push_back(type);
        }
    }
    if (m_doc && m_doc->m_doc) {
        const AnsiString& docFile = m_doc->m_doc->file_name;
        // An unsaved document has no folder, so an empty one is passed along with its libraries.
        m_library.LoadFolders(m_doc->m_doc->libraries,
                              docFile.empty() ? AnsiString() : extract_file_path(docFile));
    } else {
        m_library.Clear();
    }
    if (!m_library.Items().empty()) {
        // Library components appear only under this tab, not under " All " or a letter, and the
        // tab exists only when something was loaded.
        STab tab{kLibraryTab, fixed};
        for (const auto& item : m_library.Items())
            tab.entries.push_back(&item->record);
        m_tabs.push_back(std::move(tab));
    }
    if (!m_library.Errors().empty()) {
        if (hooks.library_errors)
            hooks.library_errors(m_library.Errors());
        else if (m_doc) {
            const AnsiString& e = m_library.Errors();
            // The status line has room for one message, so only the first line is shown; without a
            // line break find gives npos and the whole text is taken.
            m_doc->OutCirStatus(e.substr(0, e.find('\n')), true);
        }
    }
    {
        const CFlagGuard guard(m_building);
        // The tab bar's index is used directly as an index into m_tabs, so both must have the same
        // order.
        for (const STab& tab : m_tabs)
            SelectCmpTabSet->addTab(QString::fromStdString(tab.caption));
    }
    // A tab bar that is not shown yet keeps the size it had without tabs in the layout's
    // cache, which left it no height under the row.
    SelectCmpTabSet->updateGeometry();
    SetCurrentTab(0);
    SelectCmpPaintBox->update();
}

// Lays the cells out side by side from x = 0, as if the row had no end; PaintRow and ItemAt take
// scrolling into account later. The view goes back to the first cell.
void TCmpPicker::CreateSelectCmpList() {
    HideHint();
    m_items.clear();
    m_first = 0;
    const int tab = CurrentTab();
    const int H = RowHeight();
    int x = 0;
    for (const SElemType* type : TabEntries(tab)) {
        SSelectCmpItem item;
        item.type = type;
        // Width -1 stands for an entry without a body. With a row 40 high its scale is 40 / (0 +
        // 3) = 13 and the cell is (-1 + 3) * 13 = 26 wide, while a body of 4 by 2 gives 40 / 7 = 5
        // and a width of 35.
        int w = -1, h = 0;
        // Centres are kept in half grid units so that they stay whole numbers; PaintRow divides by
        // 2, and 1 becomes the 1/2 used for entries without a body.
        item.centerX = 1;
        item.centerY = 0;
        if (type->body) {
            const TRect& b = *type->body;
            w = b.right - b.left;
            h = b.bottom - b.top;
            item.centerX = b.right + 1;
            item.centerY = b.top + b.bottom;
        }
        // At least one pixel per grid unit, so that every cell can be found by the mouse.
        item.scale = std::max(1, H / (std::max(w, h) + 3));
        item.left = x;
        item.right = x + (w + 3) * item.scale;
        x = item.right;
        item.hint = type->display_name ? type->display_name : "";
        m_items.push_back(std::move(item));
    }
    UpdateScrollState();
}

// Looks for the first cell, counted from m_first, that reaches past the right arrow. The right
// arrow is on if another cell follows that one; the left arrow is on as soon as any cell is
// scrolled away.
void TCmpPicker::UpdateScrollState() {
    m_leftScroll = m_first > 0;
    m_rightScroll = false;
    const int n = int(m_items.size());
    if (m_first >= n) return;
    const int x0 = m_items[std::size_t(m_first)].left;
    const int limit = RowWidth() - kMargin;
    for (int i = m_first; i < n; ++i) {
        if (m_items[std::size_t(i)].right - x0 + kMargin > limit) {
            m_rightScroll = i + 1 < n;
            break;
        }
    }
}

QImage TCmpPicker::RenderRow() {
    // At least one pixel each way, because an image with a zero side would be null and could not
    // be painted on.
    QImage image(std::max(1, RowWidth()), std::max(1, RowHeight()), QImage::Format_RGB32);
    PaintRow(image);
    return image;
}

void TCmpPicker::PaintRow(QImage& image) {
    UpdateScrollState();
    kx9::CCanvas canvas(image);
    const int W = image.width(), H = image.height();
    canvas.SetBrushColor(0xFFFFFF);
    canvas.FillRect({0, 0, W, H});
    const AnsiString carried = hooks.carried_code ? hooks.carried_code() : AnsiString();
    const int n = int(m_items.size());
    if (m_first < n) {
        const int x0 = m_items[std::size_t(m_first)].left;
        for (int i = m_first; i < n; ++i) {
            const SSelectCmpItem& item = m_items[std::size_t(i)];
            const int L = item.left - x0 + kMargin, R = item.right - x0 + kMargin;
            // Compares the text of the codes, so the cell is highlighted whichever record the
            // carried element came from.
            if (!carried.empty() && item.type->code && carried == item.type->code) {
                canvas.SetBrushColor(kHighlightColor);
                canvas.FillRect({L, 0, R, H});
            }
            CVC vc;
            vc.m_size = item.scale;
            vc.m_centerX = item.centerX / 2.0;
            vc.m_centerY = item.centerY / 2.0;
            vc.UpdateVC({L, 0, R, H});
            vc.PictDraw(&canvas, {0, 0}, 0, false, item.type->picture, 0x000000, 0, 0x000000);
            // A first view that has pins is drawn over the base picture, in the same place and
            // scale.
            if (item.type->views && item.type->views[0].pins)
                vc.PictDraw(&canvas, {0, 0}, 0, false, item.type->views[0].picture, 0x000000, 0,
                            0x000000);
            if (item.type == &kFileEntry) {
                canvas.SetPenWidth(1);
                canvas.SetPenColor(kSeparatorColor);
                canvas.MoveTo(R, 0);
                canvas.LineTo(R, H);
            }
            // A cell that reaches under the right arrow is still drawn, then the loop ends. The
            // arrows are painted afterwards and cover what sticks out.
            if (R > W - kMargin && i + 1 < n) break;
        }
    }
    const TRect row{0, 0, W, H};
    OutScrollBar(&canvas, kx9::kBtnFaceColor, row, false, true, m_leftScroll, kMargin);
    OutScrollBar(&canvas, kx9::kBtnFaceColor, row, true, true, m_rightScroll, kMargin);
}

// Turns the mouse position into row coordinates: x = kMargin is the left edge of cell m_first.
// Callers keep x out of the arrow areas, so scrolled-away cells, which end at or before that edge,
// cannot be hit.
int TCmpPicker::ItemAt(int x) const {
    const int n = int(m_items.size());
    if (m_first >= n) return -1;
    const int pos = x + m_items[std::size_t(m_first)].left - kMargin;
    for (int i = 0; i < n; ++i)
        if (pos < m_items[std::size_t(i)].right) return i;
    return -1;
}

void TCmpPicker::Scroll(bool right) {
    const int n = int(m_items.size());
    // Moves by one cell and stays within 0 and n - 1. For an empty row n - 1 would be -1, so the
    // upper bound is raised to 0 to keep the range valid for std::clamp.
    m_first = std::clamp(m_first + (right ? 1 : -1), 0, std::max(0, n - 1));
    UpdateScrollState();
    SelectCmpPaintBox->update();
}

// The window's hook has priority; the document's own flags are used only without it, and with
// neither the answer is false.
bool TCmpPicker::Running() const {
    if (hooks.running) return hooks.running();
    return m_doc && (m_doc->m_tranRunning || m_doc->m_tranStopping || m_doc->m_freqThread);
}

void TCmpPicker::Warn() {
    if (m_doc) m_doc->OutCirStatus(kRunWarning, true);
}

void TCmpPicker::ShowError(const AnsiString& caption, const AnsiString& text) const {
    if (hooks.error_box)
        hooks.error_box(caption, text);
    else
        Err(caption, text);
}

// The arrows are tested before Running, so the row can still be scrolled during an analysis while
// choosing a cell only gives a warning. An arrow scrolls one cell at once and the timer does the
// rest.
void TCmpPicker::SelectCmpPaintBoxMouseDown(int x, int, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    const int W = RowWidth();
    if (x < kMargin) {
        if (!m_leftScroll) return;
        Scroll(false);
        m_repeatRight = false;
        SelectCmpTimer->start(kRepeatDelay);
        return;
    }
    if (x >= W - kMargin) {
        if (!m_rightScroll) return;
        Scroll(true);
        m_repeatRight = true;
        SelectCmpTimer->start(kRepeatDelay);
        return;
    }
    if (Running()) {
        Warn();
        return;
    }
    if (hooks.scroll_mode && hooks.scroll_mode()) return;
    const int i = ItemAt(x);
    if (i < 0) return;
    Choose(m_items[std::size_t(i)].type);
}

// begin_choice must come before the branches, as it prepares cursor and selection for whatever
// follows. The library is searched after the fixed entries, and an entry found in neither is a
// built-in type for the cursor to carry.
void TCmpPicker::Choose(const SElemType* entry) {
    SelectCmpPaintBox->update();
    if (hooks.begin_choice) hooks.begin_choice();
    if (entry == &kGroundEntry || entry == &kLabelEntry || entry == &kDotEntry) {
        if (hooks.place_fixed) hooks.place_fixed(entry);
    } else if (entry == &kFileEntry) {
        if (hooks.draw_cursor) hooks.draw_cursor();
        PlaceLibCmp();
    } else if (const SLibCmp* lib = m_library.Find(entry)) {
        if (hooks.draw_cursor) hooks.draw_cursor();
        PlaceLibFile(lib->file);
    } else if (hooks.carry) {
        hooks.carry(entry);
    }
}

void TCmpPicker::SelectCmpTimerTimer() {
    // At the end of the row the ticks go on without effect until the button is released.
    if (m_repeatRight ? m_rightScroll : m_leftScroll) Scroll(m_repeatRight);
    // The first tick comes after the longer kRepeatDelay set at the press; from then on the timer
    // runs at kRepeatInterval.
    SelectCmpTimer->setInterval(kRepeatInterval);
}

void TCmpPicker::SelectCmpPaintBoxMouseUp() {
    SelectCmpTimer->stop();
}

void TCmpPicker::HideHint() {
    // Hides the tooltip only if this row is showing one, so that another widget's tooltip is left
    // alone.
    if (m_hintItem >= 0) QToolTip::hideText();
    SelectCmpPaintBox->setToolTip(QString());
    m_hintItem = -1;
}

void TCmpPicker::SelectCmpPaintBoxMouseMove(int x, int y, QPoint global) {
    const int i =
        (x < kMargin || x >= RowWidth() - kMargin || y < 0 || y >= RowHeight()) ? -1 : ItemAt(x);
    if (i < 0) {
        HideHint();
        return;
    }
    // Within the same cell the hint is not shown again, which would make it jump after the mouse.
    if (i == m_hintItem) return;
    const QString hint = QString::fromStdString(m_items[std::size_t(i)].hint);
    SelectCmpPaintBox->setToolTip(hint);
    QToolTip::showText(global, hint, SelectCmpPaintBox);
    m_hintItem = i;
}

// Brings a newly chosen type into view: switches to its tab, finds its cell and scrolls as little
// as needed. With no type it only repaints, so that the highlight goes away.
void TCmpPicker::SelectCmpNew(const SElemType* type) {
    if (m_items.empty()) return;
    if (!type || !type->code) {
        SelectCmpPaintBox->update();
        return;
    }
    char caption[4];
    std::snprintf(caption, sizeof caption, " %c ", kx9::ToUpperAscii(type->code[0]));
    const int tab = FindTab(caption);
    // A type whose letter has no tab is looked for under " All ". When its tab is already open
    // nothing is rebuilt, and the scroll position is kept.
    if (tab < 0)
        SetCurrentTab(0);
    else if (tab != CurrentTab())
        SetCurrentTab(tab);
    const int n = int(m_items.size());
    int k = -1;
    // The very same record is preferred; only when it is not in the tab does the next loop accept
    // a cell with an equal code.
    for (int i = 0; i < n && k < 0; ++i)
        if (m_items[std::size_t(i)].type == type) k = i;
    for (int i = 0; i < n && k < 0; ++i)
        if (AnsiString(m_items[std::size_t(i)].type->code) == type->code) k = i;
    if (k >= 0) {
        const SSelectCmpItem& item = m_items[std::size_t(k)];
        // A function and not a value, because both loops below change m_first and need the new
        // edge at each step.
        auto firstLeft = [this] { return m_items[std::size_t(m_first)].left; };
        // Scrolls back until at least kMargin is free to the left of the cell, or the row's start
        // is reached. Otherwise the row moves on until the cell's right edge is clear of the right
        // arrow.
        if (item.left - firstLeft() < kMargin) {
            while (m_first > 0 && item.left - firstLeft() < kMargin)
                --m_first;
        } else {
            while (item.right - firstLeft() + kMargin > RowWidth() - kMargin && m_first + 1 < n)
                ++m_first;
        }
        UpdateScrollState();
    }
    SelectCmpPaintBox->update();
}

void TCmpPicker::SelectCmpTabSetChange(int) {
    CreateSelectCmpList();
    SelectCmpPaintBox->update();
}

void TCmpPicker::PlaceLibCmp() {
    if (Running()) {
        Warn();
        return;
    }
    // The dialog starts in the document's folder, or in the program's own for an unsaved document.
    // Qt returns the latter without a closing slash, so one is added.
    AnsiString folder;
    if (m_doc && m_doc->m_doc && !m_doc->m_doc->file_name.empty())
        folder = extract_file_path(m_doc->m_doc->file_name);
    else
        folder = QCoreApplication::applicationDirPath().toStdString() + "/";
    AnsiString file;
    if (hooks.choose_file) {
        file = hooks.choose_file(folder);
    } else {
        QFileDialog dialog(this, "Load component", QString::fromStdString(folder),
                           "kx9 component (*.kxc);;All files (*)");
        dialog.setDefaultSuffix("kxc");
        dialog.setFileMode(QFileDialog::ExistingFile);
        file = kx9::ExecFileDialog(dialog).toStdString();
    }
    // An empty name means that the dialog was cancelled.
    if (file.empty()) return;
    PlaceLibFile(file);
}

void TCmpPicker::PlaceLibFile(const AnsiString& fileName) {
    // Tested here as well, because Choose also comes straight to this method for library entries,
    // without passing PlaceLibCmp.
    if (Running()) {
        Warn();
        return;
    }
    // Cleared first so that the text read after a failure belongs to this attempt and not to an
    // earlier one.
    if (m_doc) m_doc->m_error.clear();
    // A missing hook counts as a failure and leads to the general message below.
    const bool ok = hooks.place_lib_cmp && hooks.place_lib_cmp(fileName);
    if (!ok) {
        AnsiString text = m_doc ? m_doc->m_error : AnsiString();
        if (text.empty()) text = fileName + " : the component could not be placed";
        ShowError("Load component", text);
    }
    if (hooks.refill_components) hooks.refill_components();
}

void TCmpPicker::FollowSplitter(QSplitter* splitter) {
    m_splitter = splitter;
    if (splitter)
        connect(splitter, &QSplitter::splitterMoved, this, [this] { CirSelectCmpSplitterMoved(); });
}

// Keeps the bar's height within its limits after the user has dragged the splitter, then lays the
// cells out again, since their scale follows the height.
void TCmpPicker::CirSelectCmpSplitterMoved() {
    const int h = height(), clamped = ClampBarHeight(h);
    if (clamped != h) {
        const int at = m_splitter ? m_splitter->indexOf(this) : -1;
        if (at >= 0) {
            QList<int> sizes = m_splitter->sizes();
            // The neighbour that takes up the difference is the next pane, or the one before when
            // the bar is last. With sizes 130 and 400 and a limit of 100, diff is -30 and the
            // result is 100 and 430, so the total stays the same.
            const int other = at + 1 < sizes.size() ? at + 1 : at - 1;
            const int diff = clamped - sizes[at];
            sizes[at] = clamped;
            if (other >= 0) sizes[other] = std::max(0, sizes[other] - diff);
            m_splitter->setSizes(sizes);
        } else {
            resize(width(), clamped);
        }
    }
    CreateSelectCmpList();
    SelectCmpPaintBox->update();
}

// The paint box is a plain widget, so its painting and mouse handling are done here. Returning
// true keeps an event from reaching the widget itself.
bool TCmpPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != SelectCmpPaintBox) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        const QImage image = RenderRow();
        QPainter painter(SelectCmpPaintBox);
        painter.drawImage(0, 0, image);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // the second press of a double click presses too
        auto* e = static_cast<QMouseEvent*>(event);
        SelectCmpPaintBoxMouseDown(int(e->position().x()), int(e->position().y()), e->button());
        return true;
    }
    case QEvent::MouseButtonRelease:
        SelectCmpPaintBoxMouseUp();
        return true;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        SelectCmpPaintBoxMouseMove(int(e->position().x()), int(e->position().y()),
                                   e->globalPosition().toPoint());
        return true;
    }
    case QEvent::ToolTip:
        // The hint follows the mouse itself.
        return true;
    case QEvent::Resize: {
        auto* e = static_cast<QResizeEvent*>(event);
        // Only the height sets the scale, so a change in width just updates the arrows and leaves
        // the scroll position alone, while CreateSelectCmpList would go back to the first cell.
        if (e->size().height() != e->oldSize().height() && !m_tabs.empty())
            CreateSelectCmpList();
        else
            UpdateScrollState();
        // The event is passed on so that the widget still does its own resize handling.
        return false;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
