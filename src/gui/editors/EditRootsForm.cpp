/*
 * Edits two lists of complex roots, zeroes and poles, as tables of real and imaginary parts with a
 * plot of the plane. FormShow reads RootsText into Zeros and Poles, which hold the data from then
 * on, while the tables show them. Typed cells enter a list through AcceptList, which replaces the
 * list whole or leaves it alone, and UpdateList writes the list back to its table. RemoveRoot and
 * DeleteRoots change the lists directly, DrawRoots renders m_plot after a change, and OkBtnClick
 * turns both lists into RootsText again. A bool picks the side in these methods: false for zeroes,
 * true for poles.
 */
#include "gui/editors/EditRootsForm.h"

#include "gui/common/ActionIcons.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Pixel.h"
#include "platform/StringList.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/QtText.h"
#include "values/NumText.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRootsGridRows = SRootList::kMax + 1; // the header and five entries

// A table whose Enter (outside a cell's editor) runs the form's Update.
class CRootsGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // While this is unset, Enter is handled by the table itself.
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            state() != QAbstractItemView::EditingState && onEnter) {
            // An accepted key stops here and does not travel on to the dialog.
            event->accept();
            onEnter();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

// The plot: paints the form's drawing, made afresh for its size.
class CRootsPlot : public QWidget {
public:
    using QWidget::QWidget;
    // Returns a reference that has to stay good while drawImage runs; the form hands out its
    // member m_plot.
    std::function<const QImage&()> render;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!render) return;
        QPainter painter(this);
        painter.drawImage(0, 0, render());
    }
};

// A pixel of a root, kept far inside what the painter can take.
int RootPixel(double v) {
    return kx9::BoundedPixel(v, 0, -1000000, 1000000);
}

} // namespace

// Builds both sides in one loop and leaves the tables without rows; FormShow fills them at each
// showing.
TEditRootsForm::TEditRootsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("EditRootsForm");
    setWindowTitle("Roots");
    // The window at least 410 by 400 with its frame: a client area of about 394 by 361.
    setMinimumSize(394, 361);
    resize(394, 412);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* plot = new CRootsPlot(this);
    plot->setObjectName("PaintBox");
    plot->setMinimumHeight(30);
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The return type has to be written out. Without it the lambda would return a copy, and the
    // reference that render passes on would point to an image already destroyed.
    plot->render = [this]() -> const QImage& {
        RenderRoots();
        return m_plot;
    };
    PaintBox = plot;
    layout->addWidget(PaintBox, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("BottomPanel");
    bottom->setMinimumHeight(190);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(bottom);
    PageControl->setObjectName("PageControl");
    PageControl->setTabPosition(QTabWidget::South);
    auto* page = new QWidget;
    page->setObjectName("RootsTabSheet");
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    // Zeroes come first and stand on the left. The handlers below capture poles by value, since
    // the loop variable is gone when they run.
    for (const bool poles : {false, true}) {
        auto* column = new QVBoxLayout;
        auto* label = new QLabel(poles ? "Poles" : "Zeroes", page);
        auto* bar = new QToolBar(page);
        bar->setIconSize(QSize(16, 16));
        if (poles) {
            PoleMinus = AddToolBarAction(bar, "PoleMinus", "Remove pole");
            PoleDelete = AddToolBarAction(bar, "PoleDelete", "Delete all poles");
            PoleUpdate = AddToolBarAction(bar, "PoleUpdate", "Update poles");
        } else {
            ZeroMinus = AddToolBarAction(bar, "ZeroMinus", "Remove zero");
            ZeroDelete = AddToolBarAction(bar, "ZeroDelete", "Delete all zeroes");
            ZeroUpdate = AddToolBarAction(bar, "ZeroUpdate", "Update zeroes");
        }
        // Column 0 is for the arrow that marks the chosen root; columns 1 and 2 hold the real and
        // the imaginary part.
        auto* grid = new CRootsGrid(0, 3, page);
        grid->setObjectName(poles ? "PoleStringGrid" : "ZeroStringGrid");
        grid->setHorizontalHeaderLabels({"", "Re", "Im"});
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setDefaultSectionSize(16);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->horizontalHeader()->setFixedHeight(16);
        grid->setColumnWidth(0, 25);
        grid->setColumnWidth(1, 75);
        grid->setColumnWidth(2, 74);
        // No scroll bars are needed: UpdateList makes at most kRootsGridRows - 1 rows, and the
        // fixed height below has room for these and the header.
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // Typing, F2 or a click into the chosen cell edits it; choosing a cell alone does not.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked |
                              QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        grid->setMinimumWidth(25 + 75 + 74 + 2 * grid->frameWidth());
        // As high as its six rows: the plot takes what the form has beyond them.
        grid->setFixedHeight(16 * kRootsGridRows + 2 * grid->frameWidth());
        grid->onEnter = [this, poles] { UpdateRoots(poles); };
        // Enter in a cell's editor: the editor closes with its text, then the table is read.
        connect(grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                [this, poles](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    // Enter closes the editor with this hint after its text has gone into the
                    // cell. Tab, Escape and a lost focus close it with other hints, so they do not
                    // read the table.
                    if (hint == QAbstractItemDelegate::SubmitModelCache) UpdateRoots(poles);
                });
        // SelectRow counts the header as row 0, so the table's row gets 1 added; "no cell" (-1)
        // becomes 0, which SelectRow ignores.
        connect(grid, &QTableWidget::currentCellChanged, this,
                [this, poles](int row) { SelectRow(poles, row + 1); });
        // A click on the cell that is current already chooses its row as well.
        connect(grid, &QTableWidget::cellPressed, this,
                [this, poles](int row) { SelectRow(poles, row + 1); });
        (poles ? PoleStringGrid : ZeroStringGrid) = grid;
        column->addWidget(label);
        column->addWidget(bar);
        column->addWidget(grid);
        column->addStretch(1);
        pageLayout->addLayout(column);
    }
    PageControl->addTab(page, "Roots");
    bottomLayout->addWidget(PageControl);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CancelBtn = new QPushButton("Cancel", bottom);
    CancelBtn->setObjectName("CancelBtn");
    OkBtn = new QPushButton("OK", bottom);
    OkBtn->setObjectName("OkBtn");
    // Enter belongs to the tables.
    CancelBtn->setAutoDefault(false);
    OkBtn->setAutoDefault(false);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OkBtn);
    bottomLayout->addLayout(buttons);
    layout->addWidget(bottom);

    connect(ZeroMinus, &QAction::triggered, this, [this] { RemoveRoot(false); });
    connect(ZeroDelete, &QAction::triggered, this, [this] { DeleteRoots(false); });
    connect(ZeroUpdate, &QAction::triggered, this, [this] { UpdateRoots(false); });
    connect(PoleMinus, &QAction::triggered, this, [this] { RemoveRoot(true); });
    connect(PoleDelete, &QAction::triggered, this, [this] { DeleteRoots(true); });
    connect(PoleUpdate, &QAction::triggered, this, [this] { UpdateRoots(true); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TEditRootsForm::Execute(QWidget* parent, const AnsiString& caption, AnsiString& rootsText) {
    TEditRootsForm form(parent);
    return form.Edit(caption, rootsText);
}

// Works on the copy in RootsText, which FormShow reads once exec shows the form. The caller's text
// changes only after OK.
bool TEditRootsForm::Edit(const AnsiString& caption, AnsiString& rootsText) {
    setWindowTitle(kx9::QText(caption));
    RootsText = rootsText;
    if (exec() != QDialog::Accepted) return false;
    rootsText = RootsText;
    return true;
}

void TEditRootsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event from the window system, as after a minimise, would otherwise read RootsText
    // again and drop the edits.
    if (!event->spontaneous()) FormShow();
}

void TEditRootsForm::FormShow() {
    Zeros = SRootList{};
    Poles = SRootList{};
    // No cell of an earlier showing stays current: choosing it must choose its row.
    m_filling = true;
    for (QTableWidget* grid : {ZeroStringGrid, PoleStringGrid})
        grid->setCurrentCell(-1, -1);
    m_filling = false;
    CreateRoots();
    UpdateList(false);
    UpdateList(true);
    DrawRoots();
}

// FormShow does not use the result: after the message the form still opens, with whatever the
// lists then hold.
bool TEditRootsForm::CreateRoots() {
    if (ReadRootsText(RootsText, Zeros, Poles)) return true;
    Err("", "Wrong roots data");
    return false;
}

// Writes a list into its table in place. m_filling is set during the change, so that signals
// caused by it do not reach the list's index through SelectRow.
void TEditRootsForm::UpdateList(bool poles) {
    const SRootList& list = List(poles);
    QTableWidget* grid = Grid(poles);
    m_filling = true;
    // One empty row for a new root follows the stored ones until the list is full: no roots give 1
    // row, 2 give 3, and 5 give min(7, 6) - 1 = 5.
    grid->setRowCount(std::min(list.count + 2, kRootsGridRows) - 1);
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < 3; ++c) {
            QString text;
            // The empty last row and the arrow column keep the empty text; PlaceArrow fills in the
            // arrow afterwards.
            if (r < list.count && c > 0)
                text = kx9::QText(sprintf3(c == 1 ? list.entries[r].re : list.entries[r].im, 8));
            // Rows that were there before keep their items, so an item is made just for new cells.
            // The table owns it.
            QTableWidgetItem* item = grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                // The arrow belongs to the form, so the user cannot type into its column.
                if (c == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                grid->setItem(r, c, item);
            }
            item->setText(text);
        }
    m_filling = false;
    PlaceArrow(poles);
}

// Marks the row of list.index and blanks the others; an index of -1 matches no row. The buttons
// are brought up to date here too, since they depend on the same index.
void TEditRootsForm::PlaceArrow(bool poles) {
    const SRootList& list = List(poles);
    QTableWidget* grid = Grid(poles);
    m_filling = true;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (QTableWidgetItem* item = grid->item(r, 0)) item->setText(r == list.index ? "-->" : "");
    m_filling = false;
    UpdateActions();
}

// Removing one needs a chosen root, deleting all needs only a root in the list.
void TEditRootsForm::UpdateActions() {
    ZeroMinus->setEnabled(Zeros.index >= 0 && Zeros.count >= 1);
    ZeroDelete->setEnabled(Zeros.count >= 1);
    PoleMinus->setEnabled(Poles.index >= 0 && Poles.count >= 1);
    PoleDelete->setEnabled(Poles.count >= 1);
}

bool TEditRootsForm::AcceptList(bool poles) {
    QTableWidget* grid = Grid(poles);
    // AcceptRootCells counts rows from 1, the table from 0. A missing item reads as empty text.
    const auto cell = [grid](int row, int column) {
        const QTableWidgetItem* item = grid->item(row - 1, column);
        return item ? kx9::StdText(item->text()) : std::string();
    };
    SRootList fresh;
    AnsiString message;
    // The table shows the stored roots again after the message (UpdateRoots).
    if (!AcceptRootCells(List(poles), cell, grid->rowCount(), fresh, message))
        return m_entries.Refuse(message);
    // The list is replaced after the whole table was accepted, so a refused entry leaves the
    // stored roots as they were.
    List(poles) = fresh;
    return true;
}

// The table is written again whether or not the cells were accepted, so accepted numbers appear in
// their stored form. Nothing is done while m_entries is busy.
void TEditRootsForm::UpdateRoots(bool poles) {
    if (m_entries.Busy()) return;
    AcceptList(poles);
    UpdateList(poles);
    DrawRoots();
}

// Removes the chosen root, and its partner when it belongs to a pair, so that half a pair never
// stays behind. The root before the removed ones becomes the chosen one, or none if there is none.
void TEditRootsForm::RemoveRoot(bool poles) {
    SRootList& list = List(poles);
    if (list.index < 0 || list.index >= list.count) return;
    int first = list.index, removed = 1, back = 1;
    // The chosen root may be either half of a pair. Take four roots where number 1 has pairFirst:
    // choosing 1 gives first = 1, back = 1, and choosing 2 gives first = 1, back = 2. Both remove
    // 1 and 2 and leave the index at 0.
    if (list.entries[first].pairFirst && first + 1 < list.count) {
        removed = 2;
    } else if (first > 0 && list.entries[first - 1].pairFirst) {
        --first;
        removed = 2;
        back = 2;
    }
    // Moves the later roots down over the gap. Source and target may overlap, which std::copy
    // allows because the target starts earlier.
    std::copy(list.entries + first + removed, list.entries + list.count, list.entries + first);
    list.count -= removed;
    list.index = std::max(-1, list.index - back);
    UpdateList(poles);
    DrawRoots();
}

void TEditRootsForm::DeleteRoots(bool poles) {
    // A fresh list resets the index along with the roots.
    List(poles) = SRootList{};
    UpdateList(poles);
    DrawRoots();
}

void TEditRootsForm::SelectRow(bool poles, int row) {
    // The form's own changes to a table must not count as a choice by the user.
    if (m_filling) return;
    SRootList& list = List(poles);
    // The empty entry row is no root: with 2 roots, rows 1 and 2 choose index 0 and 1, while row 3
    // leaves the choice as it was.
    if (row < 1 || row > list.count) return;
    list.index = row - 1;
    PlaceArrow(poles);
}

void TEditRootsForm::OkBtnClick() {
    // An entry that cannot be read keeps the form open with what the user typed.
    if (!AcceptList(true)) return;
    // Poles accepted here stay in the list even if the zeroes are refused next. RootsText is not
    // written until both tables are accepted.
    UpdateList(true);
    if (!AcceptList(false)) return;
    UpdateList(false);
    DrawRoots();
    RootsText = RootsToText(Zeros, Poles);
    accept();
}

AnsiString TEditRootsForm::RootsToText(const SRootList& zeros, const SRootList& poles) {
    // The leading :: names the free function; without it this method would call itself without
    // end.
    return ::RootsToText(zeros, poles);
}

// Renders at once, so m_plot is current when this returns and not only after the next paint, which
// renders it again.
void TEditRootsForm::DrawRoots() {
    RenderRoots();
    PaintBox->update();
}

void TEditRootsForm::RenderRoots() {
    // A widget without width or height would give a null image, which cannot be painted on.
    const int w = std::max(1, PaintBox->width()), h = std::max(1, PaintBox->height());
    if (m_plot.width() != w || m_plot.height() != h) m_plot = QImage(w, h, QImage::Format_RGB32);
    kx9::CCanvas canvas(m_plot);
    canvas.SetBrushColor(kBackColor);
    canvas.FillRect({0, 0, w, h});
    canvas.SetPenColor(kAxisColor);
    canvas.SetPenWidth(1);
    const int left = 5, top = 5, right = w - 5, bottom = h - 5;
    DrawRect(&canvas, left, top, right, bottom);
    // The origin lies in the middle of the frame: a width of 394 gives right = 389 and cx = 384 /
    // 2 + 5 = 197.
    const int cx = (right - left) / 2 + 5, cy = (bottom - top) / 2 + 5;
    canvas.MoveTo(left, cy);
    canvas.LineTo(right, cy);
    canvas.MoveTo(cx, top);
    canvas.LineTo(cx, bottom);
    // Both are divisors in the scale below.
    if (cx <= 0 || cy <= 0) return;

    // Roots that are no finite numbers have no place in the plane.
    double xmax = 0, ymax = 0;
    for (const SRootList* list : {&Zeros, &Poles})
        for (int i = 0; i < list->count; ++i) {
            const SRoot& r = list->entries[i];
            if (!std::isfinite(r.re) || !std::isfinite(r.im)) continue;
            xmax = std::max(xmax, std::fabs(r.re));
            ymax = std::max(ymax, std::fabs(r.im));
        }
    // Units per pixel, the larger need of the two directions, used for both so that the plane is
    // not distorted. With cx = 200, cy = 100 and farthest parts of 2 and 3, m is max(0.01, 0.03) =
    // 0.03.
    const double m = std::max(xmax / cx, ymax / cy);
    // The factor 1.2 keeps the farthest root off the frame: with m = 0.03, s is 0.036 and the part
    // of 3 lies about 83 of the 100 pixels from the centre. When m is 0 the roots sit at the
    // origin, or there are none, and a fixed scale avoids dividing by 0.
    const double s = m == 0 ? 1.2 : m * 1.2;
    auto draw = [&](const SRootList& list, bool pole) {
        canvas.SetPenColor(pole ? kPoleColor : kZeroColor);
        canvas.SetPenWidth(2);
        for (int i = 0; i < list.count; ++i) {
            const SRoot& r = list.entries[i];
            if (!std::isfinite(r.re) || !std::isfinite(r.im)) continue;
            // Pixel rows grow downwards, so the imaginary part is subtracted to point up.
            const int x = RootPixel(r.re / s + cx), y = RootPixel(cy - r.im / s);
            if (pole) {
                canvas.MoveTo(x - 5, y + 5);
                canvas.LineTo(x + 5, y - 5);
                canvas.MoveTo(x + 5, y + 5);
                canvas.LineTo(x - 5, y - 5);
            } else {
                canvas.EllipseOutline(x - 5, y - 5, x + 5, y + 5);
            }
        }
    };
    // Poles come last, so a cross stays visible over a circle at the same place.
    draw(Zeros, false);
    draw(Poles, true);
}
