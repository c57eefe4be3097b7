/*
 * Edits a table of intervals, each with a value and an end, beside a plot that follows it. Table
 * is the model and the grid its view: a command that changes it first reads the typed cells with
 * GridToTable, changes Table and calls TableChanged, which refills the grid and runs UpdateAllPWL
 * for the check, the optional fit to a function, the samples, the drawing and the buttons. Drawing
 * goes into the image m_plot, which paint events copy to PaintBox. Edit works on a copy of the
 * caller's text and hands it back after OK.
 */
#include "gui/editors/EditPWLForm.h"

#include "document/Doc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Pixel.h"
#include "gui/document/GuiDoc.h"
#include "gui/editors/EditorTools.h"
#include "platform/Clock.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Layout.h"
#include "solver/PWL.h"
#include "values/NumText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// When set, EditPWLTable shows this form; while it is null, each call there builds a form of its
// own.
TEditPWLForm* EditPWLForm = nullptr;

namespace {

QString QText(const AnsiString& s) {
    return QString::fromStdString(s);
}

AnsiString AText(const QString& s) {
    return s.toStdString();
}

// The order is that of the grid's columns. TableToGrid lists its texts in the same order and makes
// the columns before kValueColumn read-only, so a new column must be placed with both in mind.
// kColumns is the count.
enum PwlColumn { kArrowColumn, kFromColumn, kValueColumn, kToColumn, kColumns };

// A TColor has blue in its high byte and red in its low one, the reverse of the usual RGB
// notation.
constexpr TColor kStairColor = 0xFF0000;    // blue
constexpr TColor kIntegralColor = 0x008000; // green
constexpr TColor kErrorColor = 0xFF00FF;    // magenta
constexpr TColor kFunctionColor = 0x0000FF; // red

using kx9::PlotPixel;

// The y range of values that always holds 0 (or start): a tenth of the spread on each side,
// [-1, 1] without spread.
void PlotYRange(double vmin, double vmax, double& ymin, double& ymax) {
    // Values from 0 to 5 give d = 0.5 and the range [-0.5, 5.5].
    const double d = (vmax - vmin) / 10.0;
    ymin = vmin - d;
    ymax = vmax + d;
    // Without spread ymin would equal ymax, and scaling to pixels divides by their difference.
    if (d == 0.0) {
        ymin = -1.0;
        ymax = 1.0;
    }
}

// A curve of the 1001 samples over the width of r: an infinite sample is left out, one beyond
// the range is drawn at the edge and joined only from a point inside; points nearer than 2
// pixels to the last one drawn are skipped.
void DrawSamples(kx9::CCanvas* canvas, const TRect& r, double ymin, double ymax,
                 const double* samples, TColor colour) {
    canvas->SetPenColor(colour);
    canvas->SetPenWidth(1);
    // lx, ly is the last point the pen was taken to, not the last sample; lastInside tells whether
    // the sample before this one was finite and within the range.
    bool first = true, lastInside = false;
    int lx = 0, ly = 0;
    for (int i = 0; i < kPwlSamples; ++i) {
        const double s = samples[i];
        if (!std::isfinite(s)) {
            // A next sample beyond the range is then not joined across the gap.
            lastInside = false;
            continue;
        }
        // The samples 0 to 1000 span the width, so the last one falls on r.right. In a box 300
        // wide sample 500 lies 150 pixels from the left.
        const int x = r.left + kx9::MulDiv(r.right - r.left, i, 1000);
        // Pixels count downwards, so ymin belongs to the bottom and ymax to the top. With top 0,
        // bottom 200 and the range [-1, 1] a sample of 0 gives 100.5. The result stays a double
        // until it is compared with the edges, as a huge sample would not fit an int.
        const double fy = r.bottom - (s - ymin) * (r.bottom - r.top) / (ymax - ymin) + 0.5;
        bool inside = true;
        int y = 0;
        if (fy < r.top) {
            y = r.top;
            inside = false;
        } else if (fy > r.bottom) {
            y = r.bottom;
            inside = false;
        } else {
            y = kx9::BoundedPixel(fy, r.bottom);
        }
        if (first) {
            canvas->MoveTo(x, y);
            lx = x;
            ly = y;
            first = false;
        } else if (inside || lastInside) {
            // A skipped point leaves lx, ly where they are, so small steps add up until they are
            // drawn. A step of one pixel to the right waits, one to the right and one down is
            // drawn.
            if (std::abs(x - lx) + std::abs(y - ly) >= 2) {
                canvas->LineTo(x, y);
                lx = x;
                ly = y;
            }
        } else {
            // Two samples in a row beyond the range move the pen only; otherwise a line would run
            // along the edge of the box.
            canvas->MoveTo(x, y);
            lx = x;
            ly = y;
        }
        lastInside = inside;
    }
}

} // namespace

// Ends an open cell editor with its text kept. Nothing happens when no cell is being edited.
void TPwlGrid::CommitEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        // NoHint matters: with the hint of the Enter key the overridden closeEditor would emit
        // enterPressed and start another check from within the reading of the grid.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TPwlGrid::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState) {
        // The key is accepted and not passed on, so neither the table nor the dialog acts on it as
        // well.
        event->accept();
        emit enterPressed();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TPwlGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The base class closes the editor first, so the signal goes out after the editing has ended.
    QTableWidget::closeEditor(editor, hint);
    // Enter in a cell's editor ends the editing with this hint.
    if (hint == QAbstractItemDelegate::SubmitModelCache) emit enterPressed();
}

TEditPWLForm::TEditPWLForm(QWidget* owner) : QDialog(owner) {
    setObjectName("EditPWLForm");
    setWindowTitle("PWL Editor");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ToolBar = new QWidget(this);
    auto* tools = new QHBoxLayout(ToolBar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    const auto action = [this, tools](const char* name, const char* text, const char* hint) {
        return AddEditorTool(this, ToolBar, tools, name, text, hint);
    };
    const auto separator = [tools] { tools->addSpacing(8); };
    OpenPWLBtn = action("OpenPWLBtn", "Open", "Open PWL data");
    SavePWLBtn = action("SavePWLBtn", "Save", "Save PWL data");
    separator();
    PlusBtn = action("PlusBtn", "Split", "Split selected row");
    MinusBtn = action("MinusBtn", "Remove", "Remove selected row");
    ClearBtn = action("ClearBtn", "Delete all", "Delete all data");
    separator();
    SymmBtn = action("SymmBtn", "Symm.", "Symmetrical");
    NonSymmBtn = action("NonSymmBtn", "Non-symm.", "Non-symmetrical");
    SymmGroup = new QActionGroup(this);
    // The group makes the two exclude each other; which one is checked comes from Table.symmetric
    // in UpdateBtns.
    for (QAction* a : {SymmBtn, NonSymmBtn}) {
        a->setCheckable(true);
        SymmGroup->addAction(a);
    }
    separator();
    UpdateBtn = action("UpdateBtn", "Refresh", "Refresh");
    tools->addStretch();

    PaintBox = new QWidget(this);
    PaintBox->setObjectName("PaintBox");
    PaintBox->setMinimumHeight(40);
    // A right click on the plot then arrives as a signal, and the handler below opens the page
    // menu there.
    PaintBox->setContextMenuPolicy(Qt::CustomContextMenu);
    PageMenu = new QMenu(this);

    PageControl = new QTabWidget(this);

    TableTabSheet = new QWidget;
    PWLStringGrid = new TPwlGrid(0, kColumns, TableTabSheet);
    PWLStringGrid->setObjectName("PWLStringGrid");
    PWLStringGrid->verticalHeader()->hide();
    // Rows follow the font with 4 pixels to spare but keep at least 16: a text height of 15 gives
    // 19, one of 10 gives 16.
    PWLStringGrid->verticalHeader()->setDefaultSectionSize(
        std::max(16, PWLStringGrid->fontMetrics().height() + 4));
    PWLStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PWLStringGrid->setEditTriggers(QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    const int widths[kColumns] = {25, 75, 74, 73};
    for (int c = 0; c < kColumns; ++c)
        PWLStringGrid->setColumnWidth(c, widths[c]);
    PWLStringGrid->horizontalHeader()->setStretchLastSection(true);
    auto* tableLayout = new QVBoxLayout(TableTabSheet);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(PWLStringGrid);
    PageControl->addTab(TableTabSheet, "Table");

    AddRemoveTabSheet = new QWidget;
    AddBtn = new QPushButton("Add points in the range", AddRemoveTabSheet);
    RemoveBtn = new QPushButton("Remove points in the range", AddRemoveTabSheet);
    FromEdit = new QLineEdit("0", AddRemoveTabSheet);
    ToEdit = new QLineEdit("1", AddRemoveTabSheet);
    StepEdit = new QLineEdit(".1", AddRemoveTabSheet);
    auto* addRemove = new QGridLayout(AddRemoveTabSheet);
    addRemove->addWidget(AddBtn, 0, 0, 1, 2);
    addRemove->addWidget(RemoveBtn, 1, 0, 1, 2);
    addRemove->addWidget(new QLabel("From", AddRemoveTabSheet), 0, 2);
    addRemove->addWidget(FromEdit, 0, 3);
    addRemove->addWidget(new QLabel("To", AddRemoveTabSheet), 1, 2);
    addRemove->addWidget(ToEdit, 1, 3);
    addRemove->addWidget(new QLabel("Interval", AddRemoveTabSheet), 2, 2);
    addRemove->addWidget(StepEdit, 2, 3);
    addRemove->setRowStretch(3, 1);
    PageControl->addTab(AddRemoveTabSheet, "Add/remove");

    ApproxTabSheet = new QWidget;
    FunctionComboBox = new QComboBox(ApproxTabSheet);
    FunctionEdit = new QLineEdit(ApproxTabSheet);
    ApproximateBtn = new QPushButton("Approximate using\nexisting points", ApproxTabSheet);
    AutoCheckBox = new QCheckBox("Automatic update", ApproxTabSheet);
    ApprIntervalBtn = new QPushButton("Approximate\nin the range", ApproxTabSheet);
    ApprFromEdit = new QLineEdit("0", ApproxTabSheet);
    ApprToEdit = new QLineEdit("1", ApproxTabSheet);
    ApprIntervalsComboBox = new QComboBox(ApproxTabSheet);
    // A number of intervals that is not in the list can be typed; ApprIntervalBtnClick reads the
    // text, not the index.
    ApprIntervalsComboBox->setEditable(true);
    ApprIntervalsComboBox->addItems({"5", "10", "20", "30", "40", "50"});
    ApprIntervalsComboBox->setCurrentText("10");
    auto* approx = new QGridLayout(ApproxTabSheet);
    approx->addWidget(new QLabel("f(x) =", ApproxTabSheet), 0, 0);
    approx->addWidget(FunctionComboBox, 0, 1);
    approx->addWidget(FunctionEdit, 0, 2, 1, 3);
    approx->addWidget(ApproximateBtn, 1, 0, 1, 2);
    approx->addWidget(AutoCheckBox, 1, 2, 1, 3);
    approx->addWidget(ApprIntervalBtn, 2, 0, 3, 2);
    approx->addWidget(new QLabel("From", ApproxTabSheet), 2, 2);
    approx->addWidget(ApprFromEdit, 2, 3);
    approx->addWidget(new QLabel("To", ApproxTabSheet), 3, 2);
    approx->addWidget(ApprToEdit, 3, 3);
    approx->addWidget(new QLabel("Intervals", ApproxTabSheet), 4, 2);
    approx->addWidget(ApprIntervalsComboBox, 4, 3);
    approx->setColumnStretch(4, 1);
    approx->setRowStretch(5, 1);
    PageControl->addTab(ApproxTabSheet, "Approximate");

    SettingsTabSheet = new QWidget;
    const auto check = [this](const char* name, const char* text, bool on) {
        auto* box = new QCheckBox(text, SettingsTabSheet);
        box->setObjectName(name);
        box->setChecked(on);
        return box;
    };
    GraphsCheckBox = check("GraphsCheckBox", "Show PWL graphs", true);
    DataPointsCheckBox = check("DataPointsCheckBox", "Show data points", true);
    GridlinesCheckBox = check("GridlinesCheckBox", "Show gridlines", true);
    NumbersCheckBox = check("NumbersCheckBox", "Show numbers", true);
    FunctionCheckBox = check("FunctionCheckBox", "Show function ", true);
    ErrorCheckBox = check("ErrorCheckBox", "Show approximation error, multiplied by:", false);
    ErrScaleEdit = new QLineEdit("1.0", SettingsTabSheet);
    ErrScaleEdit->setObjectName("ErrScaleEdit");
    auto* settings = new QGridLayout(SettingsTabSheet);
    settings->addWidget(GraphsCheckBox, 0, 0);
    settings->addWidget(DataPointsCheckBox, 1, 0);
    settings->addWidget(GridlinesCheckBox, 2, 0);
    settings->addWidget(NumbersCheckBox, 3, 0);
    settings->addWidget(FunctionCheckBox, 0, 1);
    settings->addWidget(ErrorCheckBox, 1, 1);
    settings->addWidget(ErrScaleEdit, 2, 1);
    settings->setRowStretch(4, 1);
    PageControl->addTab(SettingsTabSheet, "Settings");

    // The pages keep at least 170 pixels, more when their controls need it.
    PageControl->setMinimumHeight(std::max(170, PageControl->minimumSizeHint().height()));
    // One menu item for each page in tab order, so an item's place in the menu is also its page
    // index. Both ShowPage and the check mark set before the menu opens rely on that.
    for (int tag = 0; tag < PageControl->count(); ++tag) {
        QAction* item = PageMenu->addAction(PageControl->tabText(tag));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, tag] { ShowPage(tag); });
    }

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->addWidget(PaintBox);
    Splitter->addWidget(PageControl);
    Splitter->setChildrenCollapsible(false);
    Splitter->setStretchFactor(0, 1);

    OkBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    // Enter belongs to the grid and the edits: it never closes the dialog.
    for (QPushButton* b : {OkBtn, CancelBtn, AddBtn, RemoveBtn, ApproximateBtn, ApprIntervalBtn})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);

    auto* form = new QVBoxLayout;
    kx9::LayoutAtLeast(this, {394, 361})->addLayout(form, 0, 0);
    form->addWidget(ToolBar);
    form->addWidget(Splitter, 1);
    form->addLayout(bottom);

    connect(OpenPWLBtn, &QAction::triggered, this, [this] { OpenPWLBtnClick(); });
    connect(SavePWLBtn, &QAction::triggered, this, [this] { SavePWLBtnClick(); });
    connect(PlusBtn, &QAction::triggered, this, [this] { PlusBtnClick(); });
    connect(MinusBtn, &QAction::triggered, this, [this] { MinusBtnClick(); });
    connect(ClearBtn, &QAction::triggered, this, [this] { ClearBtnClick(); });
    connect(SymmBtn, &QAction::triggered, this, [this] { SymmBtnClick(); });
    connect(NonSymmBtn, &QAction::triggered, this, [this] { NonSymmBtnClick(); });
    connect(UpdateBtn, &QAction::triggered, this, [this] { UpdateBtnClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
    connect(ApproximateBtn, &QPushButton::clicked, this, [this] { ApproximateBtnClick(); });
    connect(ApprIntervalBtn, &QPushButton::clicked, this, [this] { ApprIntervalBtnClick(); });
    // clicked and activated are not raised by setChecked or setCurrentIndex, so FormShow can fill
    // the controls without starting a check for each of them.
    connect(AutoCheckBox, &QCheckBox::clicked, this, [this] { UpdateAllPWL(); });
    connect(FunctionComboBox, &QComboBox::activated, this, [this](int) { UpdateBtnClick(); });
    connect(FunctionEdit, &QLineEdit::returnPressed, this, [this] { UpdateAllPWL(); });
    connect(GraphsCheckBox, &QCheckBox::clicked, this, [this] { GraphsCheckBoxClick(); });
    for (QCheckBox* box : {DataPointsCheckBox, GridlinesCheckBox, NumbersCheckBox, ErrorCheckBox})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateGraphs(); });
    connect(FunctionCheckBox, &QCheckBox::clicked, this, [this] { UpdateBtnClick(); });
    connect(ErrScaleEdit, &QLineEdit::returnPressed, this, [this] {
        if (entries_.Busy()) return;
        // Starting from NaN, a text that yields no number is refused like any other value that is
        // not finite.
        double factor = std::nan("");
        indig(AText(ErrScaleEdit->text()), factor);
        if (!std::isfinite(factor)) {
            entries_.Refuse(std::isnan(factor) ? "Invalid value\nNot a number"
                                               : "Infinite value not allowed",
                            [this] { ErrScaleEdit->setText(QText(sprintf3(errScale_, 6))); });
            return;
        }
        errScale_ = factor;
        // Entering a factor also switches the error curve on. setChecked raises no clicked, so the
        // drawing is asked for below.
        ErrorCheckBox->setChecked(true);
        UpdateGraphs();
    });
    // PaintBox is a plain QWidget; the form paints it from eventFilter.
    PaintBox->installEventFilter(this);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    // Split and Remove depend on the page shown, so the buttons are set again.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int) { UpdateBtns(); });
    connect(PaintBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QList<QAction*> items = PageMenu->actions();
        // The marks are set just before the menu opens, since the page may have been changed by
        // its tab since then.
        for (int tag = 0; tag < items.size(); ++tag)
            items[tag]->setChecked(tag == PageControl->currentIndex());
        PageMenu->popup(PaintBox->mapToGlobal(p));
    });
    connect(PWLStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { SelectCell(row); });
    // The check rebuilds the grid, so it runs after the grid has finished with the key.
    connect(
        PWLStringGrid, &TPwlGrid::enterPressed, this, [this] { UpdateAllPWL(); },
        Qt::QueuedConnection);
}

// The form keeps pointers to pwl and guiDoc during the showing, so both must live until exec
// returns. guiDoc may be null, and Doc is then null too. text is written after OK alone; the
// working copy is Text.
bool TEditPWLForm::Edit(const AnsiString& caption, AnsiString& text, CPWL& pwl, CGuiDoc* guiDoc) {
    setWindowTitle(QText(caption));
    Text = text;
    PWL = &pwl;
    GuiDoc = guiDoc;
    if (exec() != QDialog::Accepted) return false;
    text = Text;
    return true;
}

void TEditPWLForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show sent by the window system, as after minimising, must not run FormShow: it would start
    // again from Text and drop what was edited.
    if (!event->spontaneous()) FormShow();
}

// accept and reject both end here. Clearing is harmless for OK, because OkBtnClick has by then
// stored the table in Text.
void TEditPWLForm::done(int result) {
    // What a showing kept of the table goes with it; the next one starts from Text.
    Table.negRows.clear();
    Table.intervals.clear();
    QDialog::done(result);
}

// The table's methods get their message boxes as functions, so they can report and ask without
// knowing this form.
PwlPrompts TEditPWLForm::Prompts() const {
    PwlPrompts p;
    p.error = [](const AnsiString& caption, const AnsiString& text) { Err(caption, text); };
    p.ask = [](const AnsiString& caption, const AnsiString& text) { return Ask(caption, text); };
    p.askBeforeLoss = [](const AnsiString& caption, const AnsiString& text) {
        return AskBeforeLoss(caption, text);
    };
    return p;
}

// Sets up a showing from Text, PWL and GuiDoc. The labels come first, since the headings, the
// names in the list and the check use them; the table is read before UpdateAllPWL, whose first
// step reads the grid back.
void TEditPWLForm::FormShow() {
    Doc = GuiDoc ? GuiDoc->m_doc.get() : nullptr;
    // While this is set, UpdateGraphs and UpdateBtnClick do nothing; one full update follows
    // below.
    Showing = true;
    Table = PwlTable{};
    Labels = PWL ? PwlLabelsOf(*PWL) : PwlLabels{};
    DataPointsCheckBox->setEnabled(GraphsCheckBox->isChecked() && !Labels.intName.empty());
    // The points are marked on the integral curve, and without a name for the integral that plot
    // is not drawn.
    if (Labels.intName.empty()) DataPointsCheckBox->setChecked(false);
    PWLStringGrid->setHorizontalHeaderLabels({"", QText(PwlFromHeader(Labels)),
                                              QText(PwlValueHeader(Labels)),
                                              QText(PwlToHeader(Labels))});
    FunctionEdit->setText(PWL ? QText(PWL->m_editor_function) : QString());
    FunctionComboBox->clear();
    FunctionComboBox->addItem(QText(Labels.funcName));
    if (!Labels.intName.empty()) FunctionComboBox->addItem(QText(Labels.intName));
    // A kept mode may lie outside the list: mode 1 with a single name gives index 0. The first
    // name is added in any case, so the count is at least 1 and the bounds of the clamp are in
    // order.
    FunctionComboBox->setCurrentIndex(
        std::clamp(PWL ? int(PWL->m_editor_mode) : 0, 0, FunctionComboBox->count() - 1));
    CreateList();
    UpdateAllPWL();
    // The keys go to the highlighted cell, not to the first button of the tool bar.
    if (PageControl->currentWidget() == TableTabSheet)
        PWLStringGrid->setFocus(Qt::OtherFocusReason);
    Showing = false;
}

void TEditPWLForm::CreateList() {
    Table.SetText(Text, Prompts());
    TableToGrid();
}

// The grid is read, checked and filled again. The refill comes after a failed check as well,
// because the check may put other rows in the table than those typed.
bool TEditPWLForm::UpdateList() {
    GridToTable();
    const bool passed = Table.Check(Labels, Doc, Prompts());
    TableToGrid();
    return passed;
}

// The order matters: the fit needs a checked table, the samples need the table after the fit, and
// the drawing uses both intervals and samples. A failed check does not stop the update; it goes on
// with what the check left in Table.
void TEditPWLForm::UpdateAllPWL() {
    UpdateList();
    if (AutoCheckBox->isChecked()) {
        TakeFunction();
        ApproximateFunction(Table, Function, Prompts());
        // The fit changed the table alone. UpdateList begins by reading the grid, so without this
        // the old cells would overwrite the fitted ones.
        TableToGrid();
        UpdateList();
    }
    CreateFunction();
    DrawPWL();
    UpdateBtns();
}

// Copies the controls and the present table into Function. It has to run again after each change
// of the table, as SetTable hands over the table at that moment.
void TEditPWLForm::TakeFunction() {
    Function.expression = AText(FunctionEdit->text());
    // An empty combo box has the index -1.
    Function.funcIndex = std::max(FunctionComboBox->currentIndex(), 0);
    Function.inverse = Labels.inverse;
    Function.doc = Doc;
    Function.SetTable(Table);
}

bool TEditPWLForm::CreateFunction() {
    // Taken anew although the fit may have done so before: the table has changed since.
    TakeFunction();
    return Function.CreateFunction();
}

// The way for a command to make its change to Table visible and checked. It must not be left out
// after a change, or the next GridToTable would bring the old cells back.
void TEditPWLForm::TableChanged() {
    // The command changed the table, not the grid: the grid shows it before the check reads it.
    TableToGrid();
    UpdateAllPWL();
}

bool TEditPWLForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PaintBox) {
        if (event->type() == QEvent::Paint) {
            // Painting shows the last drawing; a box of another size is drawn anew first.
            if (m_plot.size() != PaintBox->size()) DrawPWL();
            QPainter painter(PaintBox);
            painter.drawImage(0, 0, m_plot);
            // The event is used up, so the box does no painting of its own.
            return true;
        }
        // The event goes on to the base class below, so the box still gets its resize.
        if (event->type() == QEvent::Resize) DrawPWL();
    }
    return QDialog::eventFilter(watched, event);
}

void TEditPWLForm::GraphsCheckBoxClick() {
    // The points are drawn along the integral curve, which is absent when the graphs are off.
    DataPointsCheckBox->setEnabled(GraphsCheckBox->isChecked() && !Labels.intName.empty());
    DrawPWL();
}

void TEditPWLForm::UpdateGraphs() {
    if (!Showing) DrawPWL();
}

// Draws the whole plot into m_plot and asks for a repaint; the screen is reached later through
// eventFilter. Without an image to draw on, the repaint request is all that happens.
void TEditPWLForm::DrawPWL() {
    if (!SizePlotImage(m_plot, PaintBox)) {
        PaintBox->update();
        return;
    }
    kx9::CCanvas canvas(m_plot);
    DrawPlotPWL(&canvas);
    PaintBox->update();
}

// Draws one box for the table's values and, when the integral has a name, a second one for the
// integral. Both share the x range of the checked table; each has its own y range.
void TEditPWLForm::DrawPlotPWL(kx9::CCanvas* canvas) {
    const int l0 = 0, t0 = 0;
    // At least 30 by 20 is assumed, so the boxes keep a positive size inside their margins: 20 by
    // 10 for one box, 7 wide each for two.
    const int r0 = std::max(canvas->Width(), l0 + 30), b0 = std::max(canvas->Height(), t0 + 20);
    const bool two = !Labels.intName.empty();
    TRect left{l0 + 5, t0 + 5, r0 - 5, b0 - 5}, right = left;
    if (two) {
        // Two boxes share the width with margins of 5 outside and between: a canvas 395 wide gives
        // w = 190, one box from 5 to 195 and one from 200 to 390.
        const int w = (r0 - l0 - 15) / 2;
        left.right = l0 + 5 + w;
        right.left = l0 + 10 + w;
    }
    BeginPlot(canvas);
    for (const TRect& r : two ? std::vector<TRect>{left, right} : std::vector<TRect>{left}) {
        canvas->FillRect(r);
        DrawRect(canvas, r);
    }
    const std::vector<PwlInterval>& iv = Table.intervals;
    const int n = int(iv.size());
    // With no intervals the empty frames stay as the whole drawing. The code below takes the first
    // and last elements without asking again.
    if (n < 1) return;
    // This flag goes with the checked intervals and the range; UpdateBtns shows Table.symmetric
    // instead.
    const bool symm = Table.passedSymmetric;
    const double xMin = Table.range.xMin, xMax = Table.range.xMax;
    const bool numbers = NumbersCheckBox->isChecked(), grid = GridlinesCheckBox->isChecked();
    const bool function = FunctionCheckBox->isChecked() && !Function.expression.empty();
    const bool points = DataPointsCheckBox->isChecked();

    // The table function as a staircase.
    {
        const TRect& r = left;
        // Starting both at 0 keeps the x axis in view. Infinite values are left out, as one of
        // them would make the scale useless.
        double vmin = 0.0, vmax = 0.0;
        for (const PwlInterval& i : iv)
            if (std::isfinite(i.value)) {
                vmin = std::min(vmin, i.value);
                vmax = std::max(vmax, i.value);
            }
        double ymin = 0.0, ymax = 0.0;
        PlotYRange(vmin, vmax, ymin, ymax);
        DrawPWLAxes(canvas, r, xMin, xMax, ymin, ymax, numbers, grid, true, 46, 36);
        canvas->TextOut(r.left + 5, r.top + 3, Labels.funcName);
        if (function) DrawFunction(canvas, r, ymin, ymax, Function.functionSamples.data());
        if (GraphsCheckBox->isChecked()) {
            // There is one value more than there are breaks: breaks[k] separates values[k] from
            // values[k + 1].
            std::vector<double> values, breaks;
            // A symmetric table holds the right half, and the values are mirrored. Intervals
            // ending at 1 and 2 with the values 5 and 7 give the values 7, 5, 7 and the breaks -1,
            // 1. The first interval is entered once, since it reaches across 0.
            if (symm) {
                for (int i = n - 1; i > 0; --i)
                    values.push_back(iv[i].value);
                for (int i = 0; i < n; ++i)
                    values.push_back(iv[i].value);
                for (int i = n - 2; i >= 0; --i)
                    breaks.push_back(-iv[i].to);
                for (int i = 0; i + 1 < n; ++i)
                    breaks.push_back(iv[i].to);
            } else {
                for (const PwlInterval& i : iv)
                    values.push_back(i.value);
                for (int i = 0; i + 1 < n; ++i)
                    breaks.push_back(iv[i].to);
            }
            // An infinite value is placed at the top edge. No level is drawn for it, only the
            // steps from and to its neighbours.
            const auto row = [&](double v) {
                return std::isfinite(v) ? PlotPixel(v, ymin, ymax, r.bottom, r.top) : r.top;
            };
            canvas->SetPenColor(kStairColor);
            canvas->SetPenWidth(2);
            int y = row(values[0]);
            if (std::isfinite(values[0])) canvas->MoveTo(r.left, y);
            // Each turn draws the level up to the break and then the step to the next level; over
            // an infinite value the pen moves without drawing.
            for (size_t k = 0; k < breaks.size(); ++k) {
                const int x = PlotPixel(breaks[k], xMin, xMax, r.left, r.right);
                const bool finite = std::isfinite(values[k]);
                if (finite)
                    canvas->LineTo(x, y);
                else
                    canvas->MoveTo(x, y);
                const int next = row(values[k + 1]);
                if (next != y) {
                    canvas->LineTo(x, next);
                } else if (finite) {
                    // Equal rows: a tick shows the breakpoint.
                    canvas->MoveTo(x, y - 2);
                    canvas->LineTo(x, y + 2);
                    // Back on the level, so that the next line does not start from the end of the
                    // tick.
                    canvas->MoveTo(x, y);
                }
                y = next;
            }
            // The last interval has no break after it; its level runs to the edge of the box.
            if (std::isfinite(values.back())) canvas->LineTo(r.right, y);
        }
    }
    if (!two) return;

    // The integral through the breakpoints, and the error of the sampled one.
    const TRect& r = right;
    double vmin = Table.integral0, vmax = Table.integral0;
    for (const PwlInterval& i : iv) {
        vmin = std::min(vmin, i.integral);
        vmax = std::max(vmax, i.integral);
    }
    // The mirrored integral changes its sign, so the range must be as deep as it is high: -1 to 3
    // becomes -3 to 3.
    if (symm) {
        vmax = std::max(vmax, -vmin);
        vmin = -vmax;
    }
    double ymin = 0.0, ymax = 0.0;
    PlotYRange(vmin, vmax, ymin, ymax);
    DrawPWLAxes(canvas, r, xMin, xMax, ymin, ymax, numbers, grid, true, 46, 36);
    canvas->TextOut(r.left + 3, r.top + 3, Labels.intName);
    if (function) DrawFunction(canvas, r, ymin, ymax, Function.integralSamples.data());
    const auto px = [&](double x) { return PlotPixel(x, xMin, xMax, r.left, r.right); };
    const auto py = [&](double v) { return PlotPixel(v, ymin, ymax, r.bottom, r.top); };
    if (GraphsCheckBox->isChecked()) {
        // The corners from left to right. In the symmetric case the integrals 5 at 1 and 12 at 2
        // give (-2, -12), (-1, -5), (0, 0), (1, 5), (2, 12), with 0 in the middle of the box.
        // Otherwise the line starts at the table's own starting point.
        std::vector<TPoint> line;
        if (symm) {
            for (int i = n - 1; i >= 0; --i)
                line.push_back({px(-iv[i].to), py(-iv[i].integral)});
            line.push_back({int((r.right - r.left) * 0.5 + r.left + 0.5), py(0.0)});
        } else {
            line.push_back({px(Table.integralX0), py(Table.integral0)});
        }
        for (int i = 0; i < n; ++i)
            line.push_back({px(iv[i].to), py(iv[i].integral)});
        canvas->SetPenColor(kIntegralColor);
        canvas->SetPenWidth(2);
        canvas->MoveTo(line[0].x, line[0].y);
        for (size_t k = 1; k < line.size(); ++k) {
            canvas->LineTo(line[k].x, line[k].y);
            // Inner corners get a small square; the two ends of the line do not.
            if (points && k + 1 < line.size()) {
                canvas->SetPenWidth(1);
                DrawRect(canvas, line[k].x, line[k].y, 3);
                // The line goes on from the corner itself, whatever the square did to the pen, and
                // with its full width again.
                canvas->MoveTo(line[k].x, line[k].y);
                canvas->SetPenWidth(2);
            }
        }
    }
    if (ErrorCheckBox->isChecked()) {
        // The factor is read at each drawing, so a text typed without Return counts too. One that
        // is not finite leaves the last good factor in use.
        double factor = std::nan("");
        indig(AText(ErrScaleEdit->text()), factor);
        if (std::isfinite(factor))
            errScale_ = factor;
        else
            factor = errScale_;
        // The table's integral at x: the chord of the interval that holds x.
        const auto integral = [&](double x) {
            if (x == 0.0) return 0.0;
            double sign = 1.0;
            // A symmetric table has no intervals left of 0: the value is looked up at -x and its
            // sign turned.
            if (symm && x < 0.0) {
                x = -x;
                sign = -1.0;
            }
            int i = 0;
            // Stops at the first interval that ends at or after x; an x beyond the last end stays
            // with the last interval.
            while (i + 1 < n && iv[i].to < x)
                ++i;
            // The first interval starts at the table's starting point, a later one where the one
            // before it ends.
            double x0 = Table.integralX0, p0 = Table.integral0;
            if (i > 0) {
                x0 = iv[i - 1].to;
                p0 = iv[i - 1].integral;
            }
            const double x1 = iv[i].to;
            const double p1 = iv[i].integral;
            // With the ends 1 and 2 and the integrals 5 and 12, x = 1.5 gives 5 + 7 * 0.5 = 8.5,
            // and -1.5 gives -8.5 in a symmetric table. An interval without width would divide by
            // 0, so its end value is taken.
            const double p = x1 == x0 ? p1 : p0 + (p1 - p0) * (x - x0) / (x1 - x0);
            return sign * p;
        };
        std::vector<double> errors(kPwlSamples);
        for (int i = 0; i < kPwlSamples; ++i) {
            const double s = Function.integralSamples[i];
            // The same 1000 steps over the range that DrawSamples spreads over the width of the
            // box.
            const double x = xMin + i * (xMax - xMin) / 1000.0;
            // The difference table minus function, enlarged: 8.5 against 8.25 with a factor of 10
            // draws 2.5. A sample that is not finite is passed on as it is, and DrawSamples leaves
            // it out.
            errors[i] = std::isfinite(s) ? (integral(x) - s) * factor : s;
        }
        DrawSamples(canvas, r, ymin, ymax, errors.data(), kErrorColor);
    }
}

void TEditPWLForm::DrawFunction(kx9::CCanvas* canvas, const TRect& rect, double ymin, double ymax,
                                const double* samples) {
    DrawSamples(canvas, rect, ymin, ymax, samples, kFunctionColor);
}

void TEditPWLForm::UpdateBtns() {
    SymmBtn->setChecked(Table.symmetric);
    NonSymmBtn->setChecked(!Table.symmetric);
    ClearBtn->setEnabled(Table.Count() > 0);
    const bool tablePage = PageControl->currentWidget() == TableTabSheet;
    // Split and Remove act on the selected row, which can be seen on the table page alone.
    PlusBtn->setEnabled(tablePage);
    // The last row cannot be removed this way.
    MinusBtn->setEnabled(tablePage && Table.Count() >= 2);
    // A symmetric table starts at 0.
    ApprFromEdit->setEnabled(!Table.symmetric);
    QPalette p = ApprFromEdit->palette();
    // The locked edit takes the colour of a button to show that nothing can be typed there.
    p.setColor(QPalette::Base,
               palette().color(Table.symmetric ? QPalette::Button : QPalette::Base));
    ApprFromEdit->setPalette(p);
    if (Table.symmetric) ApprFromEdit->setText("0");
}

void TEditPWLForm::OkBtnClick() {
    // The cell being edited counts, and only a table that passes the check reaches the
    // parameter: a faulty one shows its message, comes back as it last passed and stays open.
    PWLStringGrid->CommitEdit();
    const bool passed = UpdateList();
    DrawPWL();
    UpdateBtns();
    if (!passed) return;
    // Edit copies Text to the caller after exec returns, so it must be set before accept.
    Text = Table.Text();
    if (PWL) {
        // The function and its mode are written to the caller's object here and nowhere else in
        // the form; Cancel leaves them as they were.
        PWL->m_editor_function = AText(FunctionEdit->text());
        PWL->m_editor_mode = std::max(FunctionComboBox->currentIndex(), 0);
    }
    accept();
}

// Takes the typed cells into the table, the one being edited included. The arrow and the from
// column are read-only in the grid and are not read back.
void TEditPWLForm::GridToTable() {
    PWLStringGrid->CommitEdit();
    // Grid and table may differ in length, so just the rows present in both are read.
    const int n = std::min(PWLStringGrid->rowCount(), Table.Count());
    for (int r = 0; r < n; ++r) {
        const auto cell = [this, r](int c) {
            const QTableWidgetItem* item = PWLStringGrid->item(r, c);
            return item ? AText(item->text()) : AnsiString();
        };
        Table.rows[r].value = cell(kValueColumn);
        Table.rows[r].to = cell(kToColumn);
    }
}

// Shows the table in the grid, overwriting its cells. Text typed since the last GridToTable would
// be lost, so the commands read the grid first.
void TEditPWLForm::TableToGrid() {
    // Changing the rows or the current cell raises currentCellChanged; without this flag
    // SelectCell would answer it and overwrite Table.selRow.
    filling_ = true;
    const int n = Table.Count();
    PWLStringGrid->setRowCount(n);
    const QBrush fixed = palette().button();
    for (int r = 0; r < n; ++r) {
        const PwlRow& row = Table.rows[r];
        const AnsiString texts[kColumns] = {r == Table.selRow ? "-->" : "", row.from, row.value,
                                            row.to};
        for (int c = 0; c < kColumns; ++c) {
            QTableWidgetItem* item = PWLStringGrid->item(r, c);
            // Items are made once and used again; a cell new to the grid has none yet.
            if (!item) {
                item = new QTableWidgetItem;
                if (c < kValueColumn) {
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                    item->setBackground(fixed);
                }
                PWLStringGrid->setItem(r, c, item);
            }
            item->setText(QText(texts[c]));
        }
    }
    // The current cell moves only when its row is wrong, so the user's column stays. A column left
    // of the value, or -1 without a current cell, becomes the value column, where typing can
    // begin.
    if (n > 0 && Table.selRow >= 0 && Table.selRow < n &&
        PWLStringGrid->currentRow() != Table.selRow)
        PWLStringGrid->setCurrentCell(Table.selRow,
                                      std::max(PWLStringGrid->currentColumn(), int(kValueColumn)));
    filling_ = false;
}

void TEditPWLForm::SelectCell(int row) {
    // The row is -1 when the grid has no current cell. Signals raised while the form itself fills
    // the grid are passed over.
    if (filling_ || row < 0 || row >= Table.Count()) return;
    Table.selRow = row;
    filling_ = true;
    // Only the arrows are rewritten. TableToGrid would also put the table's old texts over cells
    // typed but not yet read.
    for (int r = 0; r < PWLStringGrid->rowCount(); ++r)
        if (QTableWidgetItem* item = PWLStringGrid->item(r, kArrowColumn))
            item->setText(r == row ? "-->" : "");
    filling_ = false;
}

void TEditPWLForm::ShowPage(int tag) {
    if (tag >= 0 && tag < PageControl->count()) PageControl->setCurrentIndex(tag);
}

void TEditPWLForm::UpdateBtnClick() {
    // During FormShow the update is left to its end.
    if (!Showing) UpdateAllPWL();
}

void TEditPWLForm::PlusBtnClick() {
    // As in the commands below, the typed cells go into the table first; otherwise the refill in
    // TableChanged would lose them.
    GridToTable();
    Table.SplitSelected();
    TableChanged();
}

void TEditPWLForm::MinusBtnClick() {
    GridToTable();
    // A false result means that the table has no change to show.
    if (Table.RemoveSelected()) TableChanged();
}

void TEditPWLForm::ClearBtnClick() {
    GridToTable();
    if (Table.ClearAll(Prompts())) TableChanged();
}

void TEditPWLForm::SymmBtnClick() {
    GridToTable();
    Table.MakeSymmetric();
    TableChanged();
}

void TEditPWLForm::NonSymmBtnClick() {
    GridToTable();
    Table.MakeNonSymmetric();
    TableChanged();
}

void TEditPWLForm::AddBtnClick() {
    GridToTable();
    // The texts are passed as typed; reading them and reporting a bad one is left to the table.
    if (Table.AddPointsCommand(AText(FromEdit->text()), AText(ToEdit->text()),
                               AText(StepEdit->text()), Prompts()))
        TableChanged();
}

void TEditPWLForm::RemoveBtnClick() {
    GridToTable();
    double from = 0.0, to = 0.0;
    // from and to are used only after this succeeds.
    if (!Table.AcceptRange(AText(FromEdit->text()), AText(ToEdit->text()), from, to, Prompts()))
        return;
    Table.RemovePoints(from, to);
    TableChanged();
}

void TEditPWLForm::OpenPWLBtnClick() {
    QFileDialog dialog(this);
    SetUpDataFileDialog(dialog, false, "OpenPWLDialog", "Open PWL data");
    const QString file = RunDataFileDialog(RunFileDialog, dialog);
    // An empty name means that the dialog was cancelled.
    if (file.isEmpty()) return;
    GridToTable();
    Table.ReadDataFile(AText(file), Prompts());
    // Runs whatever the read gave, so the grid shows the table as the read left it.
    TableChanged();
}

void TEditPWLForm::SavePWLBtnClick() {
    QFileDialog dialog(this);
    SetUpDataFileDialog(dialog, true, "SavePWLDialog", "Save data");
    const QString file = RunDataFileDialog(RunFileDialog, dialog);
    if (file.isEmpty()) return;
    // Brings the open cell into the table, so the file gets what the grid shows.
    GridToTable();
    Table.WriteDataFile(AText(file), Prompts());
}

void TEditPWLForm::ApproximateBtnClick() {
    GridToTable();
    // After GridToTable, because it hands the table to Function along with the expression.
    TakeFunction();
    ApproximateFunction(Table, Function, Prompts());
    TableChanged();
}

void TEditPWLForm::ApprIntervalBtnClick() {
    GridToTable();
    TakeFunction();
    // The grid is refilled and checked only if the range and the number of intervals led to a
    // change.
    if (ApproximateInRange(Table, Function, AText(ApprFromEdit->text()), AText(ApprToEdit->text()),
                           AText(ApprIntervalsComboBox->currentText()), Prompts()))
        TableChanged();
}

// True after OK, with text replaced. The shared form is used when there is one, and parent then
// plays no part; otherwise a form is built for this call, owned by the active window if no parent
// is given.
bool EditPWLTable(const AnsiString& caption, AnsiString& text, CPWL& pwl, CGuiDoc* guiDoc,
                  QWidget* parent) {
    if (EditPWLForm) return EditPWLForm->Edit(caption, text, pwl, guiDoc);
    TEditPWLForm form(parent ? parent : QApplication::activeWindow());
    return form.Edit(caption, text, pwl, guiDoc);
}
