/*
 * Edits a list of numbers as text lines or as a grid and plots it while it is edited. FormShow
 * fills the memo or the grid from Text, XText and YText; from then on the widgets hold the data,
 * and OkBtnClick writes them back to Text. For a drawing, DataItems flattens the widgets into x, y
 * items, ReadPwlDataPoints turns these into points, and DrawPlotPWL sets the ranges m_xMin to
 * m_yMax by which DrawGraph scales its curves. Render keeps the result in m_plot, which the paint
 * event of PaintBox copies to the screen. Kind selects the page, the ranges and the curve style,
 * so it has to be set before the dialog is shown.
 */
#include "gui/editors/EditPWLStringsForm.h"

#include "gui/common/GuiFuncs.h"
#include "gui/common/Pixel.h"
#include "gui/editors/EditorTools.h"
#include "gui/editors/PwlDataText.h"
#include "platform/FileReplace.h"
#include "platform/StringList.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Layout.h"
#include "platform/gui/QtText.h"
#include "values/ErrStr.h"
#include "values/NameValue.h"
#include "values/NumText.h"
#include "values/TextFile.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

// While this is null, EditPWLDataText builds a dialog for each call.
TEditPWLStringsForm* EditPWLStringsForm = nullptr;

namespace {

using kx9::QText;
using kx9::StdText;

// Blue sits in the high byte of a TColor and red in the low one, so this value is blue, not red.
constexpr TColor kDataBlue = 0xFF0000;
constexpr TColor kDataGrey = 0x808080;

// Puts breaks between the lines and none after the last, so the memo does not gain an empty line
// at its end.
QString MemoText(const std::vector<AnsiString>& lines) {
    QStringList text;
    for (const AnsiString& line : lines)
        text << QText(line);
    return text.join('\n');
}

// The y of the line through a and b at x; a's y when the line has no slope.
double ExtendLine(double ax, double ay, double bx, double by, double x) {
    // Two points at the same x, as in a vertical step, would make the division below divide by
    // zero.
    if (ax == bx) return ay;
    // x may lie outside a and b: with a = (0, 0), b = (2, 4) and x = -1 this gives 0 + 4 * -1 / 2
    // = -2.
    return ay + (by - ay) * (x - ax) / (bx - ax);
}

} // namespace

// Builds the widgets and connections once. Nothing here depends on Kind, which the caller sets
// afterwards; FormShow fits the pages and buttons to it at each showing.
TEditPWLStringsForm::TEditPWLStringsForm(QWidget* owner) : QDialog(owner) {
    setObjectName("EditPWLStringsForm");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ToolBar1 = new QWidget(this);
    auto* tools = new QHBoxLayout(ToolBar1);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    const auto action = [this, tools](const char* name, const char* text, const char* hint) {
        return AddEditorTool(this, ToolBar1, tools, name, text, hint);
    };
    OpenPWLBtn = action("OpenPWLBtn", "Open", "Open data");
    SavePWLBtn = action("SavePWLBtn", "Save", "Save data");
    tools->addSpacing(8);
    ClearBtn = action("ClearBtn", "Delete all", "Delete all data");
    // An action without text that stays disabled; FormShow hides it together with ClearBtn for
    // kind 8.
    SepToolButton = action("SepToolButton", "", "");
    SepToolButton->setEnabled(false);
    UpdateBtn = action("UpdateBtn", "Refresh", "Refresh");
    tools->addSpacing(8);
    LTXBtn = action("LTXBtn", "X view", "Table X view");
    LTYBtn = action("LTYBtn", "Y view", "Table Y view");
    // The group is exclusive, as a QActionGroup is by default: checking one view unchecks the
    // other. DataItems and DrawPlotPWL therefore ask LTXBtn alone and take "not checked" as the Y
    // view.
    ViewGroup = new QActionGroup(this);
    for (QAction* a : {LTXBtn, LTYBtn}) {
        a->setCheckable(true);
        ViewGroup->addAction(a);
    }
    LTXBtn->setChecked(true);
    tools->addStretch();

    PaintBox = new QWidget(this);
    PaintBox->setObjectName("PaintBox");
    PaintBox->setMinimumHeight(30);
    // PaintBox is a plain widget; the form paints it and handles its right clicks in eventFilter.
    PaintBox->installEventFilter(this);

    PWLPageControl = new QTabWidget(this);
    PWLPageControl->setTabPosition(QTabWidget::South);
    // TableTabSheet holds the text list and LookupTabSheet the grid, so "Table" in the first name
    // does not mean the page titled "Table".
    TableTabSheet = new QWidget;
    EditStringsMemo = new QPlainTextEdit(TableTabSheet);
    EditStringsMemo->setObjectName("EditStringsMemo");
    EditStringsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditStringsMemo->setTabChangesFocus(false);
    EditStringsMemo->installEventFilter(this);
    auto* list = new QVBoxLayout(TableTabSheet);
    list->setContentsMargins(0, 0, 0, 0);
    list->addWidget(EditStringsMemo);
    PWLPageControl->addTab(TableTabSheet, "List");

    LookupTabSheet = new QWidget;
    // Row 0 and column 0 hold the heads as ordinary cells, and Qt's own headers are hidden in
    // FormShow. Data cells therefore start at (1, 1), and a grid of 2 by 2 has one of them.
    TableStringGrid = new QTableWidget(2, 2, LookupTabSheet);
    TableStringGrid->setObjectName("TableStringGrid");
    TableStringGrid->horizontalHeader()->setDefaultSectionSize(80);
    TableStringGrid->verticalHeader()->setDefaultSectionSize(
        std::max(16, TableStringGrid->fontMetrics().height() + 4));
    auto* grid = new QVBoxLayout(LookupTabSheet);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(TableStringGrid);
    PWLPageControl->addTab(LookupTabSheet, "Table");

    ToolsTabSheet = new QWidget;
    auto* settings = new QVBoxLayout(ToolsTabSheet);
    // The box is checked before it is connected, and clicked comes from the user alone, not from
    // setChecked. A click runs UpdateBtnClick, so for the list kinds it also sorts the memo before
    // the redraw.
    const auto check = [this, settings](const char* name, const char* text) {
        auto* box = new QCheckBox(text, ToolsTabSheet);
        box->setObjectName(name);
        box->setChecked(true);
        settings->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this] { UpdateBtnClick(); });
        return box;
    };
    DataPointsCheckBox = check("DataPointsCheckBox", "Show data points");
    GridlinesCheckBox = check("GridlinesCheckBox", "Show gridlines");
    NumbersCheckBox = check("NumbersCheckBox", "Show numbers");
    settings->addStretch();
    PWLPageControl->addTab(ToolsTabSheet, "Settings");
    PWLPageControl->setMinimumHeight(std::max(170, PWLPageControl->minimumSizeHint().height()));

    PWLPopupMenu = new QMenu(this);
    ListMenu = PWLPopupMenu->addAction("List");
    TableMenu = PWLPopupMenu->addAction("Table");
    Settings1 = PWLPopupMenu->addAction("Settings");
    for (QAction* a : {ListMenu, TableMenu, Settings1})
        a->setCheckable(true);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->addWidget(PaintBox);
    Splitter1->addWidget(PWLPageControl);
    // Neither part can be dragged down to nothing; the stretch factor below gives added height to
    // the plot.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setStretchFactor(0, 1);

    OkBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    // Enter belongs to the memo and the grid: it never closes the dialog.
    for (QPushButton* b : {OkBtn, CancelBtn})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    auto* form = new QVBoxLayout;
    kx9::LayoutAtLeast(this, {310, 360})->addLayout(form, 0, 0);
    form->addWidget(ToolBar1);
    form->addWidget(Splitter1, 1);
    form->addLayout(bottom);

    connect(OpenPWLBtn, &QAction::triggered, this, [this] { OpenPWLBtnClick(); });
    connect(SavePWLBtn, &QAction::triggered, this, [this] { SavePWLBtnClick(); });
    connect(ClearBtn, &QAction::triggered, this, [this] { ClearBtnClick(); });
    // A checkable action changes its state before it emits triggered, so the redraw already reads
    // the new view.
    for (QAction* a : {UpdateBtn, LTXBtn, LTYBtn})
        connect(a, &QAction::triggered, this, [this] { UpdateBtnClick(); });
    connect(ListMenu, &QAction::triggered, this, [this] { ListMenuClick(); });
    connect(TableMenu, &QAction::triggered, this, [this] { TableMenuClick(); });
    connect(Settings1, &QAction::triggered, this, [this] { Settings1Click(); });
    // The signal gives the row first, the method takes the column first. Heads (0) and "no cell"
    // (-1) are left out, because TableStringGridSelectCell subtracts 1 and would choose a curve
    // below 0.
    connect(TableStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) {
                if (row >= 1 && column >= 1) TableStringGridSelectCell(column, row);
            });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Text is written in OkBtnClick alone, so leaving this way keeps the value the caller passed
    // in.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void TEditPWLStringsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would load Text again over the user's edits.
    if (!event->spontaneous()) FormShow();
}

// Watches PaintBox and the memo for the form. The paint case returns true, which keeps the
// widget's own paint handler from running; the other events go on to the base class and then to
// the widget.
bool TEditPWLStringsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PaintBox) {
        switch (event->type()) {
        case QEvent::Paint: {
            // Painting shows the last drawing and reports nothing.
            if (m_plot.size() != PaintBox->size()) Render(false);
            QPainter painter(PaintBox);
            painter.drawImage(0, 0, m_plot);
            return true;
        }
        // A new size does not change the data, so the redraw is silent.
        case QEvent::Resize:
            Render(false);
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) PaintBoxMouseDown(mouse->pos());
            break;
        }
        default:
            break;
        }
    } else if (watched == EditStringsMemo && event->type() == QEvent::KeyPress) {
        // The filter sees the key before the memo does, so this plot uses the text as it stood
        // without the new line break.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The plot follows each finished line; the key still reaches the memo.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) DrawPWL();
    }
    return QDialog::eventFilter(watched, event);
}

// Counts the data columns without the head column: 4 grid columns give 3. A grid with the head
// column alone still counts as 1, so callers may ask for a cell that does not exist and have to
// test the item for null.
int TEditPWLStringsForm::Columns() const {
    return std::max(1, TableStringGrid->columnCount() - 1);
}

// The same count for rows, without the head row: 6 grid rows give 5, and a head row alone gives 1.
int TEditPWLStringsForm::Rows() const {
    return std::max(1, TableStringGrid->rowCount() - 1);
}

// Loads the widgets from the fields and drops what an earlier showing left in them. A dialog can
// be shown many times with different kinds, so each setting that depends on Kind is made in both
// directions here.
void TEditPWLStringsForm::FormShow() {
    const bool table = Kind == 8;
    // Only the kind's data page has a tab; the other page is taken out of the control.
    QWidget* page = table ? LookupTabSheet : TableTabSheet;
    QWidget* other = table ? TableTabSheet : LookupTabSheet;
    // removeTab takes the page out without deleting it, so the pointer stays good and a later
    // showing of another kind can insert the page again.
    if (const int i = PWLPageControl->indexOf(other); i >= 0) PWLPageControl->removeTab(i);
    if (PWLPageControl->indexOf(page) < 0)
        PWLPageControl->insertTab(0, page, table ? "Table" : "List");
    PWLPageControl->setCurrentWidget(page);
    // These are the kinds for which DrawGraph can draw squares at the points; for the others the
    // box would do nothing.
    DataPointsCheckBox->setVisible(Kind == 4 || Kind == 7 || Kind == 8);
    ClearBtn->setVisible(!table);
    SepToolButton->setVisible(!table);
    LTXBtn->setVisible(table);
    LTYBtn->setVisible(table);
    // Choosing cell (1, 1) below gives no signal when it is current already, so the choice is set
    // back to the first row and column here.
    m_chosenColumn = m_chosenRow = 0;
    // Forgetting the last report lets a new showing report the same unreadable data again.
    m_reported.clear();
    if (!table) {
        EditStringsMemo->setPlainText(MemoText(PwlDataLines(Text)));
        m_textAtShow = StdText(EditStringsMemo->toPlainText());
    } else {
        TableStringGrid->clear();
        TableStringGrid->setRowCount(2);
        TableStringGrid->setColumnCount(2);
        const PwlDataGrid data = ReadPwlDataGrid(Text, XText, YText);
        const std::vector<AnsiString>&xs = data.xHeads, &ys = data.yHeads;
        const int nx = int(xs.size()), ny = int(ys.size());
        TableStringGrid->setColumnCount(nx + 1);
        TableStringGrid->setRowCount(ny + 1);
        const QBrush fixed = palette().button();
        // Takes the column first, while setItem takes the row first. Heads are enabled but neither
        // selectable nor editable, so the user can change the values but not the X and Y lists.
        // The grid owns the items it is given.
        const auto put = [this, &fixed](int c, int r, const AnsiString& text, bool head) {
            auto* item = new QTableWidgetItem(QText(text));
            if (head) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(fixed);
            }
            TableStringGrid->setItem(r, c, item);
        };
        put(0, 0, "", true);
        for (int c = 1; c <= nx; ++c)
            put(c, 0, xs[c - 1], true);
        for (int r = 1; r <= ny; ++r) {
            put(0, r, ys[r - 1], true);
            // The cells come row after row, nx to a row, so data.cells must hold nx * ny values.
            // With nx = 3, the cell at c = 2, r = 2 is number 1 * 3 + 1 = 4.
            for (int c = 1; c <= nx; ++c)
                put(c, r, data.cells[size_t(r - 1) * nx + (c - 1)], false);
        }
        TableStringGrid->horizontalHeader()->hide();
        TableStringGrid->verticalHeader()->hide();
        // With an empty X or Y list there is no data cell to choose.
        if (nx >= 1 && ny >= 1) TableStringGrid->setCurrentCell(1, 1);
    }
    // The keys go to the data, not to the first button of the tool bar.
    (table ? static_cast<QWidget*>(TableStringGrid) : EditStringsMemo)
        ->setFocus(Qt::OtherFocusReason);
    DrawPWL();
}

// Returns x and y alternately, curve after curve, with the same number of pairs in each curve of a
// grid; DrawPlotPWL relies on that to cut the points apart again. For the list kinds the memo's
// lines simply follow each other as one curve.
std::vector<AnsiString> TEditPWLStringsForm::DataItems(int& curves) const {
    std::vector<AnsiString> items;
    curves = 1;
    if (Kind != 8) {
        const QStringList lines = EditStringsMemo->toPlainText().split('\n');
        for (const QString& line : lines)
            for (AnsiString& item : PwlDataItems(StdText(line)))
                items.push_back(std::move(item));
        return items;
    }
    // A grid position without an item reads as empty text.
    const auto cell = [this](int c, int r) {
        const QTableWidgetItem* item = TableStringGrid->item(r, c);
        return item ? StdText(item->text()) : AnsiString();
    };
    const int nx = Columns(), ny = Rows();
    // X heads 1, 2 and Y heads 10, 20 over the rows (3, 4) and (5, 6) give 1, 3, 2, 4 for the
    // first curve and 1, 5, 2, 6 for the second.
    if (LTXBtn->isChecked()) {
        curves = ny;
        for (int r = 1; r <= ny; ++r)
            for (int c = 1; c <= nx; ++c) {
                items.push_back(cell(c, 0));
                items.push_back(cell(c, r));
            }
    } else {
        // The same grid in the Y view gives 10, 3, 20, 5 and then 10, 4, 20, 6: the row heads
        // become x.
        curves = nx;
        for (int c = 1; c <= nx; ++c)
            for (int r = 1; r <= ny; ++r) {
                items.push_back(cell(0, r));
                items.push_back(cell(c, r));
            }
    }
    return items;
}

void TEditPWLStringsForm::DrawPWL() {
    Render(true);
}

// Draws the data into m_plot and asks PaintBox to show it. Without report a failure leaves
// m_reported alone, so the next DrawPWL still tells the user about it.
void TEditPWLStringsForm::Render(bool report) {
    if (SizePlotImage(m_plot, PaintBox)) {
        kx9::CCanvas canvas(m_plot);
        AnsiString message;
        if (DrawPlotPWL(&canvas, &message)) {
            // Once the data were readable, the same mistake made again counts as new and is
            // reported again.
            m_reported.clear();
        } else if (report) {
            // Once for the same data: a redraw of data that did not change stays silent.
            int curves = 0;
            // The break after each item keeps different data apart: "1", "23" and "12", "3" would
            // otherwise both read "123". Switching the view of a grid reorders its items, so that
            // can count as changed data too.
            AnsiString data;
            for (const AnsiString& item : DataItems(curves))
                data += item + '\n';
            if (data != m_reported) {
                // Noted before Err runs, so a redraw started from within it would not report the
                // same data a second time.
                m_reported = data;
                Err("PWL data", "Error: " + message);
            }
        }
    }
    PaintBox->update();
}

bool TEditPWLStringsForm::DrawPlotPWL(kx9::CCanvas* canvas, AnsiString* message) {
    // The lower limits keep the frame from turning inside out on a tiny canvas: 10 by 10 counts as
    // 30 by 20, which gives a frame from (5, 5) to (25, 15).
    const int w = std::max(canvas->Width(), 30), h = std::max(canvas->Height(), 20);
    const TRect r{5, 5, w - 5, h - 5};
    BeginPlot(canvas);
    DrawRect(canvas, r);

    int curves = 1;
    const std::vector<AnsiString> items = DataItems(curves);
    std::vector<SPoint> points;
    AnsiString unread;
    // Leaving here keeps the ranges and m_pointCount of the last readable data.
    if (!ReadPwlDataPoints(items, points, unread)) {
        if (message) *message = unread;
        return false;
    }
    m_pointCount = int(points.size());
    // Empty data are no error and show the bare frame; the code below needs points[0].
    if (points.empty()) return true;
    m_xMin = m_xMax = points[0].x;
    // The y range starts at 0, so the zero line is always inside it, while the x range starts at
    // the first point. Values from 5 to 10 give 0 to 10, and the margin of a tenth below makes
    // that -1 to 11.
    m_yMin = m_yMax = 0.0;
    for (const SPoint& p : points) {
        m_xMin = std::min(m_xMin, p.x);
        m_xMax = std::max(m_xMax, p.x);
        m_yMin = std::min(m_yMin, p.y);
        m_yMax = std::max(m_yMax, p.y);
    }
    // Points that share one x give a range without width to scale by, so x = 5 is shown from 4 to
    // 6.
    if (m_xMin == m_xMax) {
        m_xMin -= 1.0;
        m_xMax += 1.0;
    } else if ((Kind == 7 || Kind == 8) && points.size() >= 2) {
        // An eighth of the width on each side leaves room for the lines DrawGraph extends beyond
        // the end points: 0 to 8 becomes -1 to 9.
        const double d = 0.125 * (m_xMax - m_xMin);
        m_xMin -= d;
        m_xMax += d;
    }
    const bool logic = Kind == 5 || Kind == 6;
    // The logic kinds draw the levels 0 and 1, which this fixed range holds with a margin. Equal
    // limits otherwise mean that the y values are all 0, because the range began there.
    if (logic || m_yMax == m_yMin) {
        m_yMin = -0.2;
        m_yMax = 1.2;
    } else {
        const double d = 0.1 * (m_yMax - m_yMin);
        m_yMin -= d;
        m_yMax += d;
    }
    DrawPWLAxes(canvas, r, m_xMin, m_xMax, m_yMin, m_yMax, NumbersCheckBox->isChecked(),
                GridlinesCheckBox->isChecked(), !logic, 46, 36);
    if (Kind != 8) {
        DrawGraph(canvas, kDataBlue, r, points);
        return true;
    }
    // Points per curve: the 2 by 2 grid gives 4 points in 2 curves, so 2 for each.
    const int count = m_pointCount / std::max(curves, 1);
    // A curve is a row in the X view and a column in the Y view, so the matching half of the
    // chosen cell picks it.
    const int chosen = LTXBtn->isChecked() ? m_chosenRow : m_chosenColumn;
    // The first pass draws the other curves in grey and the second the chosen one in blue, so that
    // no grey line covers it where they cross.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < curves; ++k) {
            if ((k == chosen) != (pass == 1)) continue;
            // The limits keep both iterators within the points.
            const auto first = points.begin() + std::min<size_t>(size_t(k) * count, points.size());
            const auto last =
                points.begin() + std::min<size_t>(size_t(k + 1) * count, points.size());
            DrawGraph(canvas, pass == 1 ? kDataBlue : kDataGrey, r,
                      std::vector<SPoint>(first, last));
        }
    return true;
}

// Scales by m_xMin to m_yMax, so DrawPlotPWL has to set them first. Kind 4 joins the points by
// straight lines, kinds 5 and 6 draw steps, and kinds 7 and 8 also run on to both edges of the
// frame.
void TEditPWLStringsForm::DrawGraph(kx9::CCanvas* canvas, TColor colour, const TRect& rect,
                                    const std::vector<SPoint>& points) const {
    if (points.empty()) return;
    canvas->SetPenColor(colour);
    canvas->SetPenWidth(2);
    const auto px = [&](double x) {
        return kx9::PlotPixel(x, m_xMin, m_xMax, rect.left, rect.right);
    };
    // Pixel rows grow downwards, so the smallest y goes to the bottom edge.
    const auto py = [&](double y) {
        return kx9::PlotPixel(y, m_yMin, m_yMax, rect.bottom, rect.top);
    };
    const bool logic = Kind == 5 || Kind == 6;
    const bool extended = Kind == 7 || Kind == 8;
    const bool squares = (Kind == 4 || extended) && DataPointsCheckBox->isChecked();
    const size_t n = points.size();
    // The curve enters at the left edge on the line through its first two points; a single point
    // gives a level line. Points (0, 0) and (8, 8) with m_xMin = -1 start at y = -1.
    if (extended) {
        const double y =
            n < 2 ? points[0].y
                  : ExtendLine(points[0].x, points[0].y, points[1].x, points[1].y, m_xMin);
        canvas->MoveTo(rect.left, py(y));
    }
    int lastY = 0;
    for (size_t i = 0; i < n; ++i) {
        // A logic value is 1 above zero and 0 otherwise: 2.5 is drawn as 1, and -3 as 0.
        const double v = logic ? (points[i].y > 0.0 ? 1.0 : 0.0) : points[i].y;
        const int x = px(points[i].x), y = py(v);
        // An extended curve already has the pen at the left edge, so its first point is reached by
        // a line instead of a move.
        if (i == 0 && !extended) {
            canvas->MoveTo(x, y);
        } else if (logic) {
            // The old level holds up to the new x, then the line goes straight up or down to the
            // new level.
            canvas->LineTo(x, lastY);
            canvas->LineTo(x, y);
        } else {
            canvas->LineTo(x, y);
        }
        lastY = y;
        // The square is drawn with a thin pen. Afterwards the pen goes back to the point, where
        // the next line has to start, and to its full width.
        if (squares) {
            canvas->SetPenWidth(1);
            DrawRect(canvas, x, y, 3);
            canvas->MoveTo(x, y);
            canvas->SetPenWidth(2);
        }
    }
    // The right end mirrors the left one, with the last two points taken backwards and the line
    // carried to m_xMax.
    if (extended) {
        const double y = n < 2 ? points[n - 1].y
                               : ExtendLine(points[n - 1].x, points[n - 1].y, points[n - 2].x,
                                            points[n - 2].y, m_xMax);
        canvas->LineTo(rect.right, py(y));
    }
}

// Turns the memo into a single line before the values are split, so the lines "0,1" and "2 3" are
// read as "0,1 2 3" and stored as "0,1,2,3".
bool TEditPWLStringsForm::CommaForm(AnsiString& text, AnsiString& message) const {
    // Line breaks separate values as blanks do.
    QString memo = EditStringsMemo->toPlainText();
    memo.replace('\n', ' ');
    return JoinPwlDataValues(PwlDataValues(StdText(memo)), text, message);
}

// Replacing the memo's text also moves the cursor to the start and clears the undo history, as
// setPlainText does. A grid has its order from the heads, so there is nothing to sort.
void TEditPWLStringsForm::Sort() {
    if (Kind == 8) return;
    std::vector<AnsiString> lines;
    for (const QString& line : EditStringsMemo->toPlainText().split('\n'))
        lines.push_back(StdText(line));
    AnsiString message;
    if (!SortPwlDataLines(lines, message)) {
        Err("PWL data", "Error: " + message);
        return;
    }
    EditStringsMemo->setPlainText(MemoText(lines));
}

void TEditPWLStringsForm::OkBtnClick() {
    AnsiString text, message;
    bool stored = true;
    if (Kind == 8) {
        // The values go row by row without the heads, in the order in which FormShow lays them
        // out, so a stored text fills the same cells when it is opened again.
        std::vector<AnsiString> cells;
        for (int r = 1; r <= Rows(); ++r)
            for (int c = 1; c <= Columns(); ++c) {
                const QTableWidgetItem* item = TableStringGrid->item(r, c);
                cells.push_back(item ? StdText(item->text()) : AnsiString());
            }
        stored = JoinPwlDataValues(cells, text, message);
    } else {
        stored = CommaForm(text, message);
    }
    // A value that cannot be stored keeps the dialog open with it.
    if (!stored) {
        Err("PWL data", "Error: " + message);
        return;
    }
    // Text has to be set before accept, since EditPWLDataText reads it as soon as exec returns.
    Text = text;
    accept();
}

void TEditPWLStringsForm::OpenPWLBtnClick() {
    QFileDialog dialog(this);
    SetUpDataFileDialog(dialog, false, "OpenFileDialog", "Open data");
    const QString file = RunDataFileDialog(RunFileDialog, dialog);
    // An empty name ends the command with the data untouched.
    if (file.isEmpty()) return;
    TStringList lines;
    if (!LoadFromFile(&lines, StdText(file))) {
        Err("Open data", "Error: " + m_global_errstr);
        return;
    }
    if (Kind != 8) {
        QStringList text;
        for (const std::string& line : lines)
            text << QText(line);
        EditStringsMemo->setPlainText(text.join('\n'));
    } else {
        // The file fills the grid but does not resize it. With 3 rows and 3 columns, a file of 2
        // lines with 5 values each fills the first two rows, ignores the last 2 values of each
        // line and leaves the third row as it was.
        for (int r = 1; r <= std::min(lines.Count(), Rows()); ++r) {
            TStringList cells;
            cells.SetCommaText(lines[r - 1]);
            for (int c = 1; c <= std::min(cells.Count(), Columns()); ++c)
                if (QTableWidgetItem* item = TableStringGrid->item(r, c))
                    item->setText(QText(cells[c - 1]));
        }
    }
    DrawPWL();
}

// Writes what the memo or the grid holds at the moment, without sorting it or changing Text. For
// kind 8 it writes one line per row and no heads, which is the layout OpenPWLBtnClick reads.
void TEditPWLStringsForm::SavePWLBtnClick() {
    QFileDialog dialog(this);
    SetUpDataFileDialog(dialog, true, "SavePWLDialog", "Save data");
    const QString file = RunDataFileDialog(RunFileDialog, dialog);
    if (file.isEmpty()) return;
    TStringList lines;
    if (Kind == 8) {
        for (int r = 1; r <= Rows(); ++r) {
            AnsiString line;
            for (int c = 1; c <= Columns(); ++c) {
                const QTableWidgetItem* item = TableStringGrid->item(r, c);
                if (c > 1) line += ",";
                line += item ? StdText(item->text()) : AnsiString();
            }
            lines.Add(line);
        }
    } else {
        for (const QString& line : EditStringsMemo->toPlainText().split('\n'))
            lines.Add(StdText(line));
    }
    if (!kx9::WriteFileReplacing(StdText(file), lines.Text())) {
        Err("Save PWL data", "Error: Cannot write file");
        return;
    }
    if (Kind != 8) m_textAtShow = StdText(EditStringsMemo->toPlainText());
}

// Empties the memo alone; its button is hidden for kind 8.
void TEditPWLStringsForm::ClearBtnClick() {
    EditStringsMemo->clear();
    DrawPWL();
}

// Sorting comes first because the plot joins the points in the order of the memo. When the sort is
// refused, the memo stays as it is and is still drawn.
void TEditPWLStringsForm::UpdateBtnClick() {
    Sort();
    DrawPWL();
}

// Grid positions count the heads, so cell (1, 1) becomes 0, 0. Both numbers are kept, so that
// switching the view finds its curve without a new choice.
void TEditPWLStringsForm::TableStringGridSelectCell(int column, int row) {
    m_chosenColumn = column - 1;
    m_chosenRow = row - 1;
    DrawPWL();
}

// Shows the one data page that the kind has and ticks the current page. popup returns at once; the
// actions connected in the constructor then change the page.
void TEditPWLStringsForm::PaintBoxMouseDown(const QPoint& at) {
    ListMenu->setVisible(Kind != 8);
    TableMenu->setVisible(Kind == 8);
    ListMenu->setChecked(PWLPageControl->currentWidget() == TableTabSheet);
    TableMenu->setChecked(PWLPageControl->currentWidget() == LookupTabSheet);
    Settings1->setChecked(PWLPageControl->currentWidget() == ToolsTabSheet);
    PWLPopupMenu->popup(PaintBox->mapToGlobal(at));
}

void TEditPWLStringsForm::ListMenuClick() {
    PWLPageControl->setCurrentWidget(TableTabSheet);
}

// Offered for kind 8 alone, when FormShow has put LookupTabSheet into the control;
// setCurrentWidget needs a page that is in it.
void TEditPWLStringsForm::TableMenuClick() {
    PWLPageControl->setCurrentWidget(LookupTabSheet);
}

void TEditPWLStringsForm::Settings1Click() {
    PWLPageControl->setCurrentWidget(ToolsTabSheet);
}

bool EditPWLDataText(const AnsiString& caption, int kind, AnsiString& text, const AnsiString& xText,
                     const AnsiString& yText, QWidget* parent) {
    // The fields are set before exec, because showing the dialog runs FormShow, which reads them.
    // The caller's text is replaced only after OK.
    const auto run = [&](TEditPWLStringsForm& form) {
        form.setWindowTitle(QText(caption));
        form.Kind = kind;
        form.Text = text;
        form.XText = xText;
        form.YText = yText;
        if (form.exec() != QDialog::Accepted) return false;
        text = form.Text;
        return true;
    };
    // The shared dialog keeps its check boxes and view from one call to the next, and parent is
    // not used with it.
    if (EditPWLStringsForm) return run(*EditPWLStringsForm);
    TEditPWLStringsForm form(parent ? parent : QApplication::activeWindow());
    return run(form);
}
