// The analysis settings window's traces: the list beside the pages with its check boxes and
// selection, the add page, the tool bar commands that remove, delete and move traces, and the
// two format pages.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GuiTran.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/SettingsForm.h"
#include "gui/common/GuiFuncs.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/Color.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NumText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Passed to IsSimRunning by the commands that add, remove, delete and move traces; while it
// answers true they refuse, both when asked to act and when asked if they could.
constexpr int kTracesAllRuns = 0xffff;

QString TrText(const AnsiString& s) {
    return QString::fromStdString(s);
}

// The kinds of the add page's items, by analysis.
int KindOfItem(bool transient, int row) {
    static const int tran[] = {TRACE_V, TRACE_I, TRACE_P};
    static const int ac[] = {TRACE_V, TRACE_I, TRACE_Z, TRACE_GAMMA, TRACE_VSWR};
    if (row < 0) return -1;
    if (transient) return row < 3 ? tran[row] : -1;
    return row < 5 ? ac[row] : -1;
}

// These kinds are added without picking a component, so the add page shows no component list for
// them and a double click on the type is enough to add one.
bool RefersToNoCmp(int kind) {
    return kind == TRACE_Z || kind == TRACE_GAMMA || kind == TRACE_VSWR;
}

// A paint box that asks its owner to paint and reports clicks.
class CColorBox : public QWidget {
public:
    // The callbacks are kept for the life of the box, so whatever they capture has to outlive it.
    // The box passes itself to paint, which lets one painting method of the form serve the boxes
    // of both format pages.
    CColorBox(QWidget* parent, std::function<void(QWidget*)> paint, std::function<void()> click)
        : QWidget(parent), paint_(std::move(paint)), click_(std::move(click)) {
        setFixedSize(73, 21);
        setToolTip("Click to select color");
    }

protected:
    // The owner's callback runs inside the paint event, since Qt lets a QPainter draw on a widget
    // only there.
    void paintEvent(QPaintEvent*) override { paint_(this); }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) click_();
    }

private:
    std::function<void(QWidget*)> paint_;
    std::function<void()> click_;
};

// The list item of a trace: its name, its colour as the swatch, its shown flag as the check.
void SetItem(QListWidgetItem* item, const CTrace* trace) {
    item->setText(TrText(trace->GetTraceName()));
    item->setData(Qt::DecorationRole, kx9::ToQColor(trace->color));
    item->setData(Qt::UserRole, int(trace->color));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
}

} // namespace

// Gives the two boxes a minimum width that holds a long number whole. The style is asked where the
// edit field would lie in a trial box 200 wide, and what the field leaves over is the room for
// frame and arrow. With a field of 170 and a text of 100 the minimum becomes 100 + 6 + 30 = 136.
void TSettingsForm::FitValueBoxes() {
    for (QComboBox* c : {TranTraceScaleComboBox, TranTraceMidComboBox}) {
        // The box's frame and arrow beside its edit field, at the present style.
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = true;
        option.rect = QRect(0, 0, 200, std::max(20, c->height()));
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, c);
        const int text = c->fontMetrics().horizontalAdvance(QStringLiteral("-12.3456789e+3"));
        c->setMinimumWidth(text + 6 + 200 - field.width());
    }
}

// Builds the add page and the two format pages and wires their signals. TranDataAdd must exist by
// now, because the add button takes its text, icon and enabled state from that action. The three
// pages are created without a parent, so they belong to nobody until they are put into one.
void TSettingsForm::BuildTracePages() {
    AddTabSheet = new QWidget;
    AddTabSheet->setObjectName("AddTabSheet");
    AddTraceBtn = new QToolButton(AddTabSheet);
    AddTraceBtn->setDefaultAction(TranDataAdd);
    AddTraceBtn->setAutoRaise(true);
    AddTraceLabel = new QLabel(AddTabSheet);
    TraceTypeListBox = new QListWidget(AddTabSheet);
    TraceTypeListBox->setObjectName("TraceTypeListBox");
    TraceTypeListBox->setFixedWidth(89);
    CmpListBox = new QListWidget(AddTabSheet);
    CmpListBox->setObjectName("CmpListBox");
    CmpListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* top = new QHBoxLayout;
    top->addWidget(AddTraceBtn);
    top->addWidget(AddTraceLabel, 1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(TraceTypeListBox);
    lists->addWidget(CmpListBox, 1);
    auto* add = new QVBoxLayout(AddTabSheet);
    add->addLayout(top);
    add->addLayout(lists, 1);
    // A click that also changes the row reaches TraceTypeListBoxClick twice, here and through
    // currentRowChanged. The second call finds the kind unchanged and returns, so the component
    // list is not rebuilt and the user's choice in it stays.
    connect(TraceTypeListBox, &QListWidget::itemClicked, this, [this] { TraceTypeListBoxClick(); });
    // A type chosen by the press of a click or by the arrow keys shows its components at once.
    connect(TraceTypeListBox, &QListWidget::currentRowChanged, this, [this] {
        if (!m_updating) TraceTypeListBoxClick();
    });
    connect(TraceTypeListBox, &QListWidget::itemDoubleClicked, this,
            [this] { TraceTypeListBoxDblClick(); });
    // CreateCmpList clears and fills this list with m_updating set; without the test each of those
    // steps would reselect traces for a half built list.
    connect(CmpListBox, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_updating) CmpListBoxClick();
    });
    connect(CmpListBox, &QListWidget::itemDoubleClicked, this, [this] { TracesAdd(true); });

    const auto widths = QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    // NoInsert keeps text typed by the user out of the drop-down list, which would otherwise grow
    // with each value confirmed by Enter.
    const auto combo = [](QWidget* parent, const char* name, const QStringList& items) {
        auto* c = new QComboBox(parent);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        return c;
    };
    // The third state stands for selected traces that differ in the setting; CheckOf chooses it.
    const auto tristate = [](QWidget* parent, const char* text) {
        auto* box = new QCheckBox(text, parent);
        box->setTristate(true);
        return box;
    };

    TranTracesTabSheet = new QWidget;
    TranTracesTabSheet->setObjectName("TranTracesTabSheet");
    TranTraceInfoLabel = new QLabel(TranTracesTabSheet);
    TranTracePanel = new QWidget(TranTracesTabSheet);
    TranTraceExprEdit = new QLineEdit(TranTracePanel);
    TranTraceExprEdit->setReadOnly(true);
    TranTraceScaleComboBox = combo(TranTracePanel, "TranTraceScaleComboBox", {});
    TranTraceVertAutoBtn = new QToolButton(TranTracePanel);
    TranTraceVertAutoBtn->setText("Auto");
    TranTraceVertAutoBtn->setToolTip("Autoscale selected traces");
    TranTraceResetBtn = new QToolButton(TranTracePanel);
    TranTraceResetBtn->setText("Reset");
    TranTraceResetBtn->setToolTip("Reset scale\r\nof selected traces");
    TranTraceMidComboBox = combo(TranTracePanel, "TranTraceMidComboBox", {"0"});
    TranTraceColorPaintBox = new CColorBox(
        TranTracePanel, [this](QWidget* w) { PaintColorBox(w); },
        [this] { TranTraceColorPaintBoxClick(); });
    TranTraceWidthComboBox = combo(TranTracePanel, "TranTraceWidthComboBox", widths);
    TranTraceSimpleLineCheckBox = tristate(TranTracePanel, "Line");
    TranTraceSimpleDPCheckBox = tristate(TranTracePanel, "Data points");
    // Scale and Mid take a value of twelve digits with its exponent whole: the two boxes span
    // the page, with the scale's buttons on a row of their own below.
    for (QComboBox* c : {TranTraceScaleComboBox, TranTraceMidComboBox})
        c->installEventFilter(this);
    FitValueBoxes();
    auto* tp = new QGridLayout(TranTracePanel);
    tp->addWidget(new QLabel("Trace", TranTracePanel), 0, 0);
    tp->addWidget(TranTraceExprEdit, 0, 1, 1, 3);
    tp->addWidget(new QLabel("Scale", TranTracePanel), 1, 0);
    tp->addWidget(TranTraceScaleComboBox, 1, 1, 1, 3);
    tp->addWidget(TranTraceVertAutoBtn, 2, 1);
    tp->addWidget(TranTraceResetBtn, 2, 2);
    tp->addWidget(new QLabel("Mid", TranTracePanel), 3, 0);
    tp->addWidget(TranTraceMidComboBox, 3, 1, 1, 3);
    tp->addWidget(new QLabel("Color", TranTracePanel), 4, 0);
    tp->addWidget(TranTraceColorPaintBox, 4, 1);
    tp->addWidget(new QLabel("Width", TranTracePanel), 5, 0);
    tp->addWidget(TranTraceWidthComboBox, 5, 1);
    tp->addWidget(TranTraceSimpleLineCheckBox, 6, 0, 1, 4);
    tp->addWidget(TranTraceSimpleDPCheckBox, 7, 0, 1, 4);
    tp->setColumnStretch(3, 1);
    tp->setRowStretch(8, 1);
    auto* tl = new QVBoxLayout(TranTracesTabSheet);
    tl->addWidget(TranTraceInfoLabel);
    tl->addWidget(TranTracePanel, 1);

    FreqTracesTabSheet = new QWidget;
    FreqTracesTabSheet->setObjectName("FreqTracesTabSheet");
    FreqTraceInfoLabel = new QLabel(FreqTracesTabSheet);
    FreqTracePanel = new QWidget(FreqTracesTabSheet);
    FreqTraceExprEdit = new QLineEdit(FreqTracePanel);
    FreqTraceExprEdit->setReadOnly(true);
    FreqTraceTypeLabel = new QLabel("Trace", FreqTracePanel);
    FreqTraceOutComboBox = new QComboBox(FreqTracePanel);
    // The index of the item is stored as the trace's ac_out and read back as the index, so the
    // order here fixes the meaning of 0, 1 and 2. A new entry belongs at the end.
    FreqTraceOutComboBox->addItems({"Mag/Phase", "Re", "Im"});
    // Both colour boxes share PaintColorBox and the one click handler, which work on m_commonColor
    // and the selected traces and do not depend on the page.
    FreqTraceColorPaintBox = new CColorBox(
        FreqTracePanel, [this](QWidget* w) { PaintColorBox(w); },
        [this] { TranTraceColorPaintBoxClick(); });
    FreqTraceWidthComboBox = combo(FreqTracePanel, "FreqTraceWidthComboBox", widths);
    FreqTracePhaseWidthComboBox = combo(FreqTracePanel, "FreqTracePhaseWidthComboBox", widths);
    FreqTraceSimpleLineCheckBox = tristate(FreqTracePanel, "Line");
    FreqTraceSimpleDPCheckBox = tristate(FreqTracePanel, "Data points");
    auto* fp = new QGridLayout(FreqTracePanel);
    fp->addWidget(FreqTraceTypeLabel, 0, 0);
    fp->addWidget(FreqTraceExprEdit, 0, 1);
    fp->addWidget(new QLabel("Display", FreqTracePanel), 1, 0);
    fp->addWidget(FreqTraceOutComboBox, 1, 1);
    fp->addWidget(new QLabel("Color", FreqTracePanel), 2, 0);
    fp->addWidget(FreqTraceColorPaintBox, 2, 1);
    fp->addWidget(new QLabel("Width", FreqTracePanel), 3, 0);
    fp->addWidget(FreqTraceWidthComboBox, 3, 1);
    fp->addWidget(new QLabel("Phase width", FreqTracePanel), 4, 0);
    fp->addWidget(FreqTracePhaseWidthComboBox, 4, 1);
    fp->addWidget(FreqTraceSimpleLineCheckBox, 5, 0, 1, 2);
    fp->addWidget(FreqTraceSimpleDPCheckBox, 6, 0, 1, 2);
    fp->setRowStretch(7, 1);
    auto* fl = new QVBoxLayout(FreqTracesTabSheet);
    fl->addWidget(FreqTraceInfoLabel);
    fl->addWidget(FreqTracePanel, 1);

    for (QComboBox* c : {TranTraceScaleComboBox, TranTraceMidComboBox, TranTraceWidthComboBox,
                         FreqTraceWidthComboBox, FreqTracePhaseWidthComboBox})
        WatchCombo(c);
    for (QLineEdit* e : {TranTraceExprEdit, FreqTraceExprEdit})
        WatchEdit(e, true);
    // The lock is held over the whole acceptance, and AcceptTranTraces takes it again inside, so
    // CTranLock has to allow nesting on one thread.
    const auto tranAccept = [this] {
        if (m_updating) return;
        CTranLock lock(m_tran);
        AcceptTranTraces();
    };
    const auto freqAccept = [this] {
        if (m_updating) return;
        CTranLock lock(m_tran);
        AcceptFreqTraces();
    };
    // The signals clicked and activated come from the user's actions and not from setCheckState or
    // setEditText, so refreshing the page from the traces does not start another acceptance.
    for (QCheckBox* b : {TranTraceSimpleLineCheckBox, TranTraceSimpleDPCheckBox})
        connect(b, &QCheckBox::clicked, this, tranAccept);
    for (QComboBox* c : {TranTraceScaleComboBox, TranTraceMidComboBox, TranTraceWidthComboBox})
        connect(c, &QComboBox::activated, this, tranAccept);
    for (QCheckBox* b : {FreqTraceSimpleLineCheckBox, FreqTraceSimpleDPCheckBox})
        connect(b, &QCheckBox::clicked, this, freqAccept);
    connect(FreqTraceOutComboBox, &QComboBox::activated, this, freqAccept);
    for (QComboBox* c : {FreqTraceWidthComboBox, FreqTracePhaseWidthComboBox})
        connect(c, &QComboBox::activated, this, freqAccept);
    connect(TranTraceVertAutoBtn, &QToolButton::clicked, this,
            [this] { TranTraceVertAutoBtnClick(); });
    connect(TranTraceResetBtn, &QToolButton::clicked, this, [this] { TranTraceResetBtnClick(); });
    // The scale history is the list that drops down.
    TranTraceScaleComboBox->installEventFilter(this);
}

void TSettingsForm::BuildTraceList() {
    RightPanel = new QWidget(this);
    RightPanel->setObjectName("RightPanel");
    CheckAllTracesCheckBox = new QCheckBox("Check all", RightPanel);
    CheckAllTracesCheckBox->setTristate(true);
    TranSelectAllTracesBtn = new QToolButton(RightPanel);
    TranSelectAllTracesBtn->setText(" Select all  ");
    TranSelectAllTracesBtn->setAutoRaise(true);
    TracesCheckListBox = new QListWidget(RightPanel);
    TracesCheckListBox->setObjectName("TracesCheckListBox");
    TracesCheckListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An item view receives its mouse events on its viewport; a filter on the list itself would
    // not see the button being released.
    TracesCheckListBox->viewport()->installEventFilter(this);
    TranCheckLabel = new QLabel("Check traces to be shown on the graph", RightPanel);
    TranCheckLabel->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(CheckAllTracesCheckBox);
    top->addStretch();
    top->addWidget(TranSelectAllTracesBtn);
    auto* right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->addLayout(top);
    right->addWidget(TracesCheckListBox, 1);
    right->addWidget(TranCheckLabel);
    // While a double click is in progress selection changes are left alone;
    // TracesCheckListBoxMouseUp takes them over when the button is released.
    connect(TracesCheckListBox, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_updating && !m_dblClick) TracesCheckListBoxClick();
    });
    // Qt sends itemChanged for a new text or colour as well as for a check mark, so code that
    // rewrites items sets m_updating first to keep the list from being read back into the traces.
    connect(TracesCheckListBox, &QListWidget::itemChanged, this, [this] {
        if (!m_updating) GetTraceCheckList();
    });
    // Sets the mark that holds back selection handling until TracesCheckListBoxMouseUp clears it.
    connect(TracesCheckListBox, &QListWidget::itemDoubleClicked, this,
            [this] { m_dblClick = true; });
    connect(CheckAllTracesCheckBox, &QCheckBox::clicked, this,
            [this] { CheckAllTracesCheckBoxClick(); });
    connect(TranSelectAllTracesBtn, &QToolButton::clicked, this,
            [this] { TranSelectAllTracesBtnClick(); });
}

// Row i of the list stands for trace i, and the methods that walk both by index ask this first. It
// compares the numbers and not the identities, so after a change of order the list must still be
// refilled, as TracesMove does.
bool TSettingsForm::CountsAgree() const {
    return m_guiDoc && m_traces && m_traces->Count() == TracesCheckListBox->count();
}

// ---- the add page

void TSettingsForm::CreateCmpList() {
    if (!m_guiDoc || !m_doc) return;
    // The old value is put back rather than false, so that a caller who has already set m_updating
    // stays protected after this returns.
    const bool was = m_updating;
    m_updating = true;
    CmpListBox->clear();
    AddTraceBtn->hide();
    AddTraceLabel->hide();
    CmpListBox->hide();
    TraceTypeListBox->show();
    m_updating = was;
    if (RefersToNoCmp(m_traceKind)) {
        AddTraceBtn->show();
        return;
    }
    if (m_traceKind == -1) {
        AddTraceLabel->setText("Select trace type");
        AddTraceLabel->show();
        // No component goes with a missing type, so the id is cleared too; a stale one would be
        // compared with the traces in AddSelectTraceList.
        m_cmpId = 0;
        return;
    }
    // The flag is the bit that a component's model must have set to offer this kind of trace. A
    // flag of 0 fits no model and ends the loop before it starts.
    const int flag = TraceKindFlag(m_traceKind);
    m_updating = true;
    CCmps* cmps = m_doc->cmps.get();
    for (int i = 0; cmps && flag && i < cmps->Count(); ++i) {
        const CCmp* cmp = cmps->GetAt(i);
        const SElemModel* model = cmp ? cmp->GetModel() : nullptr;
        if (!model || !(model->flags & flag)) continue;
        auto* item = new QListWidgetItem(TrText(cmp->name), CmpListBox);
        item->setData(Qt::UserRole, cmp->id);
        // Each new item takes the selection from the one before, so the last fitting component
        // ends up as the only selected one. With R1, R2 and R3 listed, R3 is selected and the add
        // command has something to work on at once.
        CmpListBox->clearSelection();
        item->setSelected(true);
    }
    m_updating = was;
    if (CmpListBox->count() > 0) {
        CmpListBox->show();
        AddTraceBtn->show();
        return;
    }
    static const char* const empty[] = {"No components for V trace", "No components for I trace",
                                        "No components for P trace"};
    // The kind is the index into the texts, so their order must follow the values 0 to 2; other
    // kinds get an empty label.
    AddTraceLabel->setText(m_traceKind >= 0 && m_traceKind <= 2 ? empty[m_traceKind] : "");
    AddTraceLabel->show();
}

// Takes over the chosen type, refills the component list and then selects the traces that already
// exist for the choice. The order matters: CreateCmpList needs the new m_traceKind, and
// AddSelectTraceList needs both the kind and m_cmpId.
void TSettingsForm::TraceTypeListBoxClick() {
    if (!m_guiDoc) return;
    const int kind = KindOfItem(m_transient, TraceTypeListBox->currentRow());
    // Leaving early for the same kind keeps a repeated click from rebuilding the component list
    // and losing the selection made there.
    if (kind == m_traceKind) return;
    m_traceKind = kind;
    CreateCmpList();
    if (CmpListBox->count() == 0) m_cmpId = 0;
    AddSelectTraceList();
    UpdateTraceCheckAll();
    UpdateActive();
}

void TSettingsForm::TraceTypeListBoxDblClick() {
    if (!m_transient && RefersToNoCmp(KindOfItem(false, TraceTypeListBox->currentRow())))
        TracesAdd(true);
}

void TSettingsForm::CmpListBoxClick() {
    const QList<QListWidgetItem*> selected = CmpListBox->selectedItems();
    // A trace can be matched to one component only, so with none or several selected the id is 0.
    m_cmpId = selected.size() == 1 ? selected.front()->data(Qt::UserRole).toInt() : 0;
    AddSelectTraceList();
}

// Selects the existing traces that have the chosen kind and component, which shows the user what
// is already there. The flags are set in the traces first and SelectTraceList then copies them to
// the list; traces that do not match lose their selection.
void TSettingsForm::AddSelectTraceList() {
    if (!CountsAgree()) return;
    CTranLock lock(m_tran);
    for (int i = 0; i < m_traces->Count(); ++i) {
        CTrace* t = m_traces->GetAt(i);
        t->selected = t->cmp_id == m_cmpId && t->kind == m_traceKind;
    }
    SelectTraceList();
}

// Copies the selection from the traces to the list, the opposite way to GetTraceSelection. With
// m_updating set, selecting the rows one by one does not write a partly updated selection back
// into the traces.
void TSettingsForm::SelectTraceList() {
    if (CountsAgree()) {
        const bool was = m_updating;
        m_updating = true;
        for (int i = 0; i < m_traces->Count(); ++i)
            TracesCheckListBox->item(i)->setSelected(m_traces->GetAt(i)->selected);
        m_updating = was;
    }
    UpdateTraceCheckAll();
    UpdateActive();
}

// With doIt false this only tells whether adding is possible, which lets a command be enabled or
// disabled without side effects; with doIt true it adds a trace for each selected component. The
// same convention holds for TracesMinus, TracesDelete and TracesMove.
bool TSettingsForm::TracesAdd(bool doIt) {
    // Adding needs the user's choice in this window, which its loss of focus drops.
    if (!m_guiDoc || !m_doc || !m_tran || !isActiveWindow() ||
        m_guiDoc->IsSimRunning(kTracesAllRuns))
        return false;
    if (RefersToNoCmp(m_traceKind)) {
        if (!doIt) return true;
        // The new trace is handed over as a unique_ptr, so from here on it belongs to the receiver
        // and not to the form.
        m_guiDoc->AddTrace(std::make_unique<CTrace>(m_traces), m_traceKind, m_cmpId, "");
    } else {
        const QList<QListWidgetItem*> selected = CmpListBox->selectedItems();
        if (selected.isEmpty() || !doIt) return !selected.isEmpty();
        // The ids are gathered before the first trace is added, so nothing that adding does to the
        // window can change the set being worked through. Walking the rows also gives the order of
        // the list, which selectedItems does not promise.
        std::vector<int> ids;
        for (int i = 0; i < CmpListBox->count(); ++i)
            if (CmpListBox->item(i)->isSelected())
                ids.push_back(CmpListBox->item(i)->data(Qt::UserRole).toInt());
        for (const int id : ids) {
            // Skips an id that the document no longer has a component for.
            if (!m_doc->cmps || !m_doc->cmps->GetCmp(id)) continue;
            m_guiDoc->AddTrace(std::make_unique<CTrace>(m_traces), m_traceKind, id, "");
            // AddTraceToData drops the old selection when this is true and sets it to true again
            // on each call. Clearing it after every add lets the later traces join the first, so
            // adding for three components can leave all three new traces selected.
            m_newSelection = false;
        }
    }
    UpdateTraceNames();
    UpdateTraceCheckAll();
    UpdateActive();
    m_guiDoc->UpdateMemoryStatus();
    m_guiDoc->Modified();
    m_newSelection = true;
    return true;
}

// ---- the trace list

void TSettingsForm::CreateTraceList() {
    const bool was = m_updating;
    m_updating = true;
    TracesCheckListBox->clear();
    if (m_guiDoc && m_traces) {
        CTranLock lock(m_tran);
        for (int i = 0; i < m_traces->Count(); ++i) {
            const CTrace* t = m_traces->GetAt(i);
            auto* item = new QListWidgetItem(TracesCheckListBox);
            SetItem(item, t);
            item->setCheckState(t->plot ? Qt::Checked : Qt::Unchecked);
            item->setSelected(t->selected);
        }
    }
    m_updating = was;
    // Runs after m_updating is restored and, besides the check marks, brings the hint below the
    // list up to date.
    SetTraceCheckList();
    UpdateTraceCheckAll();
    UpdateActive();
}

// Appends a row for a new trace, checked and selected. As the row goes to the end, the trace has
// to be the last one in m_traces, or rows and traces would stop matching by index.
void TSettingsForm::AddTraceToData(CTrace* trace, bool flag) {
    (void)flag;
    if (!m_guiDoc || !trace || !m_traces) return;
    const bool was = m_updating;
    m_updating = true;
    // The selection is cleared in the list and in the traces together, because m_updating keeps
    // the list's signal from carrying it over.
    if (m_newSelection) {
        TracesCheckListBox->clearSelection();
        for (int i = 0; i < m_traces->Count(); ++i)
            m_traces->GetAt(i)->selected = false;
    }
    m_newSelection = true;
    auto* item = new QListWidgetItem(TracesCheckListBox);
    SetItem(item, trace);
    item->setCheckState(Qt::Checked);
    item->setSelected(true);
    trace->selected = true;
    trace->plot = true;
    m_updating = was;
    UpdateTraceCheckAll();
    UpdateActive();
}

// Selects a trace by index: toggle flips the one row and keeps the others, otherwise it becomes
// the only selected row. The rows are changed with m_updating set, and UpdateTraceSelection then
// passes the final state to the traces once. An index outside the list is ignored.
void TSettingsForm::SelectOneTrace(int index, bool toggle) {
    if (!m_guiDoc || index < 0 || index >= TracesCheckListBox->count()) return;
    const bool was = m_updating;
    m_updating = true;
    QListWidgetItem* item = TracesCheckListBox->item(index);
    if (toggle) {
        item->setSelected(!item->isSelected());
    } else {
        TracesCheckListBox->clearSelection();
        item->setSelected(true);
    }
    m_updating = was;
    UpdateTraceSelection();
}

// Copies the shown flags from the traces to the check marks; GetTraceCheckList goes the other way.
void TSettingsForm::SetTraceCheckList() {
    if (!CountsAgree()) return;
    const bool was = m_updating;
    m_updating = true;
    for (int i = 0; i < m_traces->Count(); ++i)
        TracesCheckListBox->item(i)->setCheckState(m_traces->GetAt(i)->plot ? Qt::Checked
                                                                            : Qt::Unchecked);
    m_updating = was;
    UpdateTraceCheckAll();
    ShowTraceListHint();
}

// Takes the check marks over into the traces' plot flags, after the selection, so both agree with
// the list when NewTrace is called. It does nothing while m_updating is set, which makes it a
// suitable target for itemChanged.
void TSettingsForm::GetTraceCheckList() {
    if (!CountsAgree() || m_updating) return;
    GetTraceSelection();
    {
        CTranLock lock(m_tran);
        for (int i = 0; i < m_traces->Count(); ++i)
            m_traces->GetAt(i)->plot = TracesCheckListBox->item(i)->checkState() == Qt::Checked;
    }
    m_guiDoc->NewTrace(m_transient);
    // Which traces are shown is kept with the document, though it changes no result.
    m_guiDoc->m_modified = true;
    UpdateTraceCheckAll();
}

// Derives the state of the check all box and the select all button from the rows. With three rows,
// one checked gives the partial state, three the checked and none the unchecked one. Select all is
// disabled once every row is selected. It ends in UpdateActions, so the commands follow the same
// state.
void TSettingsForm::UpdateTraceCheckAll() {
    const bool was = m_updating;
    m_updating = true;
    const int n = TracesCheckListBox->count();
    if (m_guiDoc && m_traces && m_traces->Count() > 0) {
        int checked = 0, selected = 0;
        for (int i = 0; i < n; ++i) {
            checked += TracesCheckListBox->item(i)->checkState() == Qt::Checked;
            selected += TracesCheckListBox->item(i)->isSelected();
        }
        CheckAllTracesCheckBox->setEnabled(true);
        CheckAllTracesCheckBox->setCheckState(checked == 0   ? Qt::Unchecked
                                              : checked == n ? Qt::Checked
                                                             : Qt::PartiallyChecked);
        TranSelectAllTracesBtn->setEnabled(selected != n);
    } else {
        CheckAllTracesCheckBox->setEnabled(false);
        CheckAllTracesCheckBox->setCheckState(Qt::Unchecked);
        TranSelectAllTracesBtn->setEnabled(false);
    }
    m_updating = was;
    UpdateActions();
}

// Copies the list's selection to the traces and redraws the graph only when at least one flag
// really changed. The lock is released before the drawing starts.
void TSettingsForm::UpdateTraceSelection() {
    if (!CountsAgree()) return;
    bool changed = false;
    {
        CTranLock lock(m_tran);
        for (int i = 0; i < m_traces->Count(); ++i) {
            CTrace* t = m_traces->GetAt(i);
            const bool sel = TracesCheckListBox->item(i)->isSelected();
            changed = changed || t->selected != sel;
            t->selected = sel;
        }
    }
    if (changed && m_guiTran) m_guiTran->DrawTran(false);
    UpdateTraceCheckAll();
    UpdateActive();
}

// Does the copying of UpdateTraceSelection without the redraw and the page updates, for callers
// that refresh things themselves.
void TSettingsForm::GetTraceSelection() {
    if (!CountsAgree()) return;
    CTranLock lock(m_tran);
    for (int i = 0; i < m_traces->Count(); ++i)
        m_traces->GetAt(i)->selected = TracesCheckListBox->item(i)->isSelected();
}

// Only the texts are renewed, so selection and check marks stay. Setting a text raises
// itemChanged, hence m_updating.
void TSettingsForm::UpdateTraceNames() {
    if (!CountsAgree()) return;
    const bool was = m_updating;
    m_updating = true;
    for (int i = 0; i < m_traces->Count(); ++i)
        TracesCheckListBox->item(i)->setText(TrText(m_traces->GetAt(i)->GetTraceName()));
    m_updating = was;
}

// Answers a selection made by the user in the list. The lock is taken again in
// UpdateTraceSelection, which relies on nested locking.
void TSettingsForm::TracesCheckListBoxClick() {
    if (!m_guiDoc || m_updating) return;
    CTranLock lock(m_tran);
    UpdateTraceSelection();
    // Choosing an existing trace while the add page is open leads to the format page of the
    // present analysis, where that trace can be edited. Other pages stay in front.
    if (PageControl->currentWidget() == AddTabSheet) {
        PageControl->setCurrentWidget(m_transient ? TranTracesTabSheet : FreqTracesTabSheet);
        UpdateActive();
    }
}

void TSettingsForm::TracesCheckListBoxMouseUp() {
    // Reads and clears the mark in one step; a release that does not end a double click has
    // nothing to do here.
    if (!std::exchange(m_dblClick, false)) return;
    // A double click never changes what is shown.
    SetTraceCheckList();
    // Catches up on the selection changes that were skipped while m_dblClick was set.
    UpdateTraceSelection();
    SetTraceCheckList();
}

void TSettingsForm::CheckAllTracesCheckBoxClick() {
    if (!m_guiDoc || m_updating) return;
    const Qt::CheckState state = CheckAllTracesCheckBox->checkState();
    // The click has already moved the box on when this runs. Qt steps a tristate box from
    // unchecked to partial, from partial to checked and from checked to unchecked, so the partial
    // state counts as a wish to check all; otherwise the first click on an empty box would do
    // nothing.
    const bool check = state != Qt::Unchecked;
    // On the screen page clearing the box keeps the traces as they are: that page is about
    // the axes, and a slip there should not hide every trace.
    if (check || PageControl->currentWidget() != TranScreenTabSheet) {
        // With m_updating set the rows change without a call of GetTraceCheckList for each; the
        // one call after the loop carries them all over.
        m_updating = true;
        for (int i = 0; i < TracesCheckListBox->count(); ++i)
            TracesCheckListBox->item(i)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
        m_updating = false;
    }
    GetTraceCheckList();
    // Puts the box back in line with the rows, which also undoes the user's click when the rows
    // were left as they were.
    UpdateTraceCheckAll();
}

void TSettingsForm::TranSelectAllTracesBtnClick() {
    if (!m_guiDoc) return;
    // Holds back the selection signal, so the traces are updated once by the call below.
    m_updating = true;
    TracesCheckListBox->selectAll();
    m_updating = false;
    UpdateTraceSelection();
}

// ---- the tool bar commands

bool TSettingsForm::TracesMinus(bool doIt) {
    if (!m_guiDoc || !m_traces || m_guiDoc->IsSimRunning(kTracesAllRuns)) return false;
    const int n = m_traces->GetSelectedCount(-1);
    if (n < 1 || !doIt) return n > 0;
    // The position of the first selected trace has to be found before the deletion, as it decides
    // which row is selected afterwards.
    int first = 0;
    while (first < m_traces->Count() && !m_traces->GetAt(first)->selected)
        ++first;
    if (m_guiTran) m_guiTran->DeleteSelectedTraces();
    m_updating = true;
    // Going from the bottom up keeps the remaining indices valid as rows disappear. takeItem gives
    // the item to the caller, so it must be deleted here.
    for (int i = TracesCheckListBox->count() - 1; i >= 0; --i)
        if (TracesCheckListBox->item(i)->isSelected()) delete TracesCheckListBox->takeItem(i);
    m_updating = false;
    // The lists may differ when the selections did; the traces decide.
    if (!CountsAgree()) CreateTraceList();
    const int count = m_traces->Count();
    if (count > 0) {
        m_updating = true;
        TracesCheckListBox->clearSelection();
        // Picks the row above the first removed one, kept within the list. With rows 2 and 3 of
        // five removed, first is 2 and three rows remain, so row 1 is selected; when row 0 was
        // removed, the new row 0 is.
        TracesCheckListBox->item(std::max(0, std::min(first - 1, count - 1)))->setSelected(true);
        m_updating = false;
        UpdateTraceSelection();
    }
    m_guiDoc->SetTranContMode(2);
    if (m_guiTran) m_guiTran->DataChanged();
    m_guiDoc->NewTrace(m_transient);
    m_guiDoc->UpdateMemoryStatus();
    UpdateTraceCheckAll();
    UpdateActive();
    return true;
}

// Clears all traces after asking the user, selected or not. A refusal returns false and changes
// nothing.
bool TSettingsForm::TracesDelete(bool doIt) {
    if (!m_guiDoc || !m_traces || m_guiDoc->IsSimRunning(kTracesAllRuns)) return false;
    const int n = m_traces->Count();
    if (n < 1 || !doIt) return n > 0;
    // The question comes before the lock is taken, so the lock is not held while the user thinks
    // it over.
    if (!AskBeforeLoss("", "Do you want to delete all traces?")) return false;
    {
        CTranLock lock(m_tran);
        m_traces->ClearTraces();
    }
    m_guiDoc->Modified();
    m_guiDoc->UpdateMemoryStatus();
    m_guiDoc->NewTrace(m_transient);
    m_updating = true;
    TracesCheckListBox->clear();
    m_updating = false;
    UpdateTraceCheckAll();
    UpdateActive();
    return true;
}

// Moves the selected traces one place up for a negative dir and down for a positive one. With doIt
// false it looks for a selected trace whose neighbour on that side is not selected; without one,
// as when the selected block already touches the end, there is nothing to move.
bool TSettingsForm::TracesMove(bool doIt, int dir) {
    if (!m_guiDoc || !m_traces || m_guiDoc->IsSimRunning(kTracesAllRuns)) return false;
    const int n = m_traces->Count();
    const auto sel = [this](int i) { return m_traces->GetAt(i)->selected; };
    if (!doIt) {
        if (n < 2) return false;
        for (int i = 0; i < n; ++i) {
            if (dir < 0 && i > 0 && sel(i) && !sel(i - 1)) return true;
            if (dir > 0 && i < n - 1 && sel(i) && !sel(i + 1)) return true;
        }
        return false;
    }
    {
        CTranLock lock(m_tran);
        if (dir < 0) {
            // Working from the top keeps a selected block together. In A, B, C with B and C
            // selected, B changes places with A first, then C with A, giving B, C, A. Traces
            // already at the top stay, as no unselected one lies above them.
            for (int i = 1; i < n; ++i)
                if (sel(i) && !sel(i - 1)) m_traces->Swap(i, i - 1);
        } else {
            // Moving down needs the reverse order: starting at the top, a trace just moved would
            // be met again and carried on to the end.
            for (int i = n - 2; i >= 0; --i)
                if (sel(i) && !sel(i + 1)) m_traces->Swap(i + 1, i);
        }
    }
    // The rows still show the old order although their number agrees, so the list has to be
    // rebuilt and not merely refreshed.
    CreateTraceList();
    m_guiDoc->Modified();
    UpdateTraceCheckAll();
    UpdateActive();
    m_guiDoc->NewTrace(m_transient);
    return true;
}

// ---- the format pages

namespace {

// Over the selected traces: whether all share the value that get gives.
template <class T, class Get>
bool Shared(const std::vector<CTrace*>& traces, Get get) {
    const T first = get(traces.front());
    for (const CTrace* t : traces) {
        const T v = get(t);
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(v) || std::isnan(first) || v != first) return false;
        } else if (v != first) {
            return false;
        }
    }
    return true;
}

// Gives the traces in list order, and an empty result for no traces. The pointers are borrowed, so
// the result must not be kept past a deletion.
std::vector<CTrace*> SelectedTraces(CTraces* traces) {
    std::vector<CTrace*> out;
    for (int i = 0; traces && i < traces->Count(); ++i)
        if (traces->GetAt(i)->selected) out.push_back(traces->GetAt(i));
    return out;
}

// The value is looked at only when shared; otherwise the box shows the partial state.
Qt::CheckState CheckOf(bool shared, bool value) {
    return !shared ? Qt::PartiallyChecked : value ? Qt::Checked : Qt::Unchecked;
}

// A width text: its integer (-1 when it is not one); 0 when empty.
int WidthOf(const QString& text) {
    if (text.trimmed().isEmpty()) return 0;
    return kx9::ReadWholeNumber(text.toStdString()).value_or(-1);
}

} // namespace

// Fills the transient format page from the selected traces. A value they all share is shown; one
// that differs leaves its box empty, which AcceptTranTraces reads as leave unchanged. It does
// nothing unless this page is the one shown.
void TSettingsForm::UpdateTranTraces() {
    if (!PageShown(TranTracesTabSheet) || !m_traces) return;
    m_updating = true;
    const std::vector<CTrace*> sel = SelectedTraces(m_traces);
    if (sel.empty()) {
        TranTracePanel->hide();
        TranTraceInfoLabel->setText(m_traces->Count() == 0 ? "No traces" : "No traces selected");
        TranTraceInfoLabel->show();
    } else {
        TranTracePanel->show();
        TranTraceInfoLabel->hide();
        // An expression belongs to one trace, so with several selected the field stays empty.
        TranTraceExprEdit->setText(sel.size() == 1 ? TrText(sel.front()->expr) : QString());
        m_commonColor = sel.front()->color;
        m_colorCommon = Shared<TColor>(sel, [](const CTrace* t) { return t->color; });
        TranTraceColorPaintBox->update();
        const CTrace* f = sel.front();
        Put(TranTraceWidthComboBox, Shared<int>(sel, [](const CTrace* t) { return t->width; })
                                        ? std::to_string(f->width)
                                        : AnsiString());
        Put(TranTraceScaleComboBox, Shared<double>(sel, [](const CTrace* t) { return t->scale; })
                                        ? sprintf3(f->scale, 10)
                                        : AnsiString());
        Put(TranTraceMidComboBox, Shared<double>(sel, [](const CTrace* t) { return t->mid; })
                                      ? sprintf3(f->mid, 10)
                                      : AnsiString());
        TranTraceSimpleLineCheckBox->setCheckState(CheckOf(
            Shared<bool>(sel, [](const CTrace* t) { return t->simple_line; }), f->simple_line));
        TranTraceSimpleDPCheckBox->setCheckState(
            CheckOf(Shared<bool>(sel, [](const CTrace* t) { return t->simple_dp; }), f->simple_dp));
    }
    m_updating = false;
    // The boxes now show what the traces hold, so there is nothing left to apply.
    ApplyBtn->setEnabled(false);
}

// Checks all entries first and only then writes to the traces, so a refused entry leaves every
// trace as it was. An empty scale, mid or width means that the value is kept, which lets several
// traces with different scales receive a common width.
void TSettingsForm::AcceptTranTraces() {
    if (m_entries.Busy()) return;
    if (!m_guiDoc || !m_traces) return;
    // Runs on success and on refusal alike: the page is read back from the traces, so a refused
    // text gives way to the value in force.
    const auto finish = [this] {
        UpdateTraceNames();
        UpdateTranTraces();
    };
    if (!CanAccept()) return finish();
    bool haveScale = false, haveMid = false;
    double scale = 0.0, mid = 0.0;
    // The text is evaluated as a formula and not just read as a number. NaN is turned away here
    // because it would pass the later tests, as neither isinf nor the comparison with zero catches
    // it.
    const auto eval = [this](QComboBox* box, double& v) {
        if (!formula(box->currentText().toStdString(), v, m_doc)) {
            m_entries.Refuse("Invalid value\n" + m_global_errstr);
            return false;
        }
        if (std::isnan(v)) {
            m_entries.Refuse("Invalid value\nNot a number");
            return false;
        }
        return true;
    };
    if (!TranTraceScaleComboBox->currentText().trimmed().isEmpty()) {
        if (!eval(TranTraceScaleComboBox, scale)) return finish();
        // The scale is half the height shown around mid, as the Auto button computes it, so an
        // infinite or zero one leaves no usable range. The comma lets the refusal and the refresh
        // both run in the return statement.
        if (std::isinf(scale)) return m_entries.Refuse("Scale = infinite"), finish();
        if (scale == 0.0) return m_entries.Refuse("Scale = 0"), finish();
        TranTraceScaleComboBox->setEditText(TrText(sprintf3(scale, 12)));
        haveScale = true;
    }
    if (!TranTraceMidComboBox->currentText().trimmed().isEmpty()) {
        if (!eval(TranTraceMidComboBox, mid)) return finish();
        if (std::isinf(mid)) return m_entries.Refuse("Mid = infinite"), finish();
        TranTraceMidComboBox->setEditText(TrText(sprintf3(mid, 12)));
        haveMid = true;
    }
    const bool line = TranTraceSimpleLineCheckBox->checkState() != Qt::Unchecked;
    const bool dp = TranTraceSimpleDPCheckBox->checkState() != Qt::Unchecked;
    const int width = WidthOf(TranTraceWidthComboBox->currentText());
    // Text that is no whole number gives -1 from WidthOf and a typed 0 gives 0, so both fail the
    // range of 1 to 20. An empty box also gives 0 but is let through, and the loop below then
    // keeps the widths.
    if (!TranTraceWidthComboBox->currentText().trimmed().isEmpty() && (width < 1 || width > 20))
        return m_entries.Refuse("Invalid width"), finish();
    {
        CTranLock lock(m_tran);
        for (CTrace* t : SelectedTraces(m_traces)) {
            if (width > 0) t->width = width;
            if (haveScale) {
                // Called while scale still holds the old value; it must stay ahead of the
                // assignment.
                t->AddScaleHistory();
                t->scale = scale;
            }
            if (haveMid) t->mid = mid;
            t->simple_line = line;
            t->simple_dp = dp;
            // A trace with a negative cmp_id is changed without marking the document through
            // Modified.
            if (t->cmp_id >= 0) m_guiDoc->Modified();
        }
        m_guiDoc->NewTrace(m_transient);
    }
    finish();
}

// The counterpart of UpdateTranTraces for the other analyses, with the display choice and a phase
// width in place of scale and mid.
void TSettingsForm::UpdateFreqTraces() {
    if (!PageShown(FreqTracesTabSheet) || !m_traces) return;
    m_updating = true;
    const std::vector<CTrace*> sel = SelectedTraces(m_traces);
    if (sel.empty()) {
        FreqTracePanel->hide();
        FreqTraceInfoLabel->setText(m_traces->Count() == 0 ? "No traces" : "No traces selected");
        FreqTraceInfoLabel->show();
    } else {
        FreqTracePanel->show();
        FreqTraceInfoLabel->hide();
        const CTrace* f = sel.front();
        FreqTraceExprEdit->setText(sel.size() == 1 ? TrText(f->expr) : QString());
        FreqTraceTypeLabel->setText("Trace");
        m_commonColor = f->color;
        m_colorCommon = Shared<TColor>(sel, [](const CTrace* t) { return t->color; });
        FreqTraceColorPaintBox->update();
        FreqTraceOutComboBox->setCurrentIndex(
            Shared<int>(sel, [](const CTrace* t) { return t->ac_out; }) ? f->ac_out : -1);
        Put(FreqTraceWidthComboBox, Shared<int>(sel, [](const CTrace* t) { return t->width; })
                                        ? std::to_string(f->width)
                                        : AnsiString());
        Put(FreqTracePhaseWidthComboBox,
            Shared<int>(sel, [](const CTrace* t) { return t->phase_width; })
                ? std::to_string(f->phase_width)
                : AnsiString());
        FreqTraceSimpleLineCheckBox->setCheckState(CheckOf(
            Shared<bool>(sel, [](const CTrace* t) { return t->simple_line; }), f->simple_line));
        FreqTraceSimpleDPCheckBox->setCheckState(
            CheckOf(Shared<bool>(sel, [](const CTrace* t) { return t->simple_dp; }), f->simple_dp));
    }
    m_updating = false;
    ApplyBtn->setEnabled(false);
}

// Follows AcceptTranTraces: both widths are checked before any trace is written, empty texts and a
// blank display choice keep what the traces have, and the page is read back at the end.
void TSettingsForm::AcceptFreqTraces() {
    if (m_entries.Busy()) return;
    if (!m_guiDoc || !m_traces) return;
    const auto finish = [this] {
        UpdateTraceNames();
        UpdateFreqTraces();
    };
    if (!CanAccept()) return finish();
    const int out = FreqTraceOutComboBox->currentIndex();
    const QString widthText = FreqTraceWidthComboBox->currentText().trimmed();
    const int width = WidthOf(widthText);
    if (!widthText.isEmpty() && (width < 1 || width > 20))
        return m_entries.Refuse("Invalid width"), finish();
    const QString phaseText = FreqTracePhaseWidthComboBox->currentText().trimmed();
    const int phaseWidth = WidthOf(phaseText);
    if (!phaseText.isEmpty() && (phaseWidth < 1 || phaseWidth > 20))
        return m_entries.Refuse("Invalid phase width"), finish();
    const bool line = FreqTraceSimpleLineCheckBox->checkState() != Qt::Unchecked;
    const bool dp = FreqTraceSimpleDPCheckBox->checkState() != Qt::Unchecked;
    {
        CTranLock lock(m_tran);
        for (CTrace* t : SelectedTraces(m_traces)) {
            if (!widthText.isEmpty()) t->width = width;
            if (!phaseText.isEmpty()) t->phase_width = phaseWidth;
            if (out >= 0) t->ac_out = out;
            t->simple_line = line;
            t->simple_dp = dp;
            if (t->cmp_id >= 0) m_guiDoc->Modified();
        }
        m_guiDoc->NewTrace(m_transient);
    }
    finish();
}

// Fills the drop-down list with the scales used before, taken from the comma separated history of
// the trace: "10,5,2" gives three items. With several traces selected the list stays empty, since
// each has a history of its own.
void TSettingsForm::TranTraceScaleComboBoxDropDown() {
    if (!m_guiDoc || !m_traces) return;
    const bool was = m_updating;
    m_updating = true;
    // Clearing an editable box empties its text as well, so what the user sees or has begun to
    // type is saved here and put back after the fill.
    const QString text = TranTraceScaleComboBox->currentText();
    TranTraceScaleComboBox->clear();
    const std::vector<CTrace*> sel = SelectedTraces(m_traces);
    if (TracesCheckListBox->selectedItems().size() == 1 && !sel.empty())
        for (const QString& s : TrText(sel.front()->scale_history).split(',', Qt::SkipEmptyParts))
            TranTraceScaleComboBox->addItem(s.trimmed());
    TranTraceScaleComboBox->setEditText(text);
    m_updating = was;
}

// Fits each selected trace to the part of the time axis on the screen: the range found by
// CalcMinMaxY becomes mid, its middle, and scale, half its height. Values from -2 to 6 give mid 2
// and scale 4.
void TSettingsForm::TranTraceVertAutoBtnClick() {
    if (!m_guiDoc || !m_traces || !m_scale) return;
    CTranLock lock(m_tran);
    const double t0 = m_scale->start, t1 = t0 + m_scale->screen;
    for (CTrace* t : SelectedTraces(m_traces)) {
        if (m_guiTran) m_guiTran->CalcMinMaxY(t, t0, t1, false, true);
        double lo = t->min_y, hi = t->max_y;
        // A trace without a finite, ordered range in this stretch keeps its scale and mid.
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) continue;
        // The limits keep hi - lo and lo + hi below from overflowing to infinity, which values
        // near the largest double would otherwise cause.
        hi = std::min(1e300, hi);
        lo = std::max(-1e300, lo);
        // A range too narrow to show, a constant one (zero included) among them, is widened
        // around its middle.
        if (std::fabs(lo) * 1e-9 >= std::fabs(hi - lo)) {
            const double m = (lo + hi) * 0.5;
            hi = m + 1.0;
            lo = m - 1.0;
        }
        t->AddScaleHistory();
        t->scale = (hi - lo) * 0.5;
        t->mid = (lo + hi) * 0.5;
        m_guiDoc->Modified();
    }
    UpdateActive();
    m_guiDoc->NewTrace(m_transient);
}

// Returns the selected traces to mid 0 and scale 10, which by the rule of the Auto button shows
// -10 to 10.
void TSettingsForm::TranTraceResetBtnClick() {
    if (!m_guiDoc || !m_traces) return;
    CTranLock lock(m_tran);
    for (CTrace* t : SelectedTraces(m_traces)) {
        t->mid = 0.0;
        t->scale = 10.0;
        if (t->cmp_id >= 0) m_guiDoc->Modified();
    }
    UpdateActive();
    m_guiDoc->NewTrace(m_transient);
}

// Serves the colour boxes of both format pages. The choice starts from the first selected trace's
// colour and is then given to all selected traces; if it is cancelled or no EditColor is set,
// nothing changes.
void TSettingsForm::TranTraceColorPaintBoxClick() {
    if (!m_guiDoc || !m_traces) return;
    CTranLock lock(m_tran);
    const std::vector<CTrace*> sel = SelectedTraces(m_traces);
    TColor colour = sel.empty() ? 0 : sel.front()->color;
    if (!EditColor || !EditColor(colour)) return;
    for (CTrace* t : sel)
        t->color = colour;
    // The rows carry the colour as their swatch, so they are renewed along with the traces.
    for (int i = 0; CountsAgree() && i < m_traces->Count(); ++i)
        SetItem(TracesCheckListBox->item(i), m_traces->GetAt(i));
    m_guiDoc->Modified();
    m_guiDoc->NewTrace(m_transient);
    UpdateActive();
}

// Shows the colour shared by the selected traces, or a hatch when they differ. It reads
// m_colorCommon and m_commonColor, so the Update method of the page must set them before asking
// the box to repaint.
void TSettingsForm::PaintColorBox(QWidget* box) {
    QPainter p(box);
    const QRect r = box->rect();
    if (m_colorCommon) {
        p.fillRect(r, kx9::ToQColor(m_commonColor));
    } else {
        // Crossed white for colours that differ.
        p.fillRect(r, Qt::white);
        p.setPen(Qt::black);
        // Each line runs down to the left by the height of the box, so the lines have to go on
        // past the right edge until their lower ends leave it too. For a box of 73 by 21, x goes
        // from 4 to 92 in steps of 8.
        for (int x = 4; x - r.height() < r.width(); x += 8)
            p.drawLine(x, 0, x - r.height(), r.height());
    }
    p.setPen(Qt::black);
    // An outline drawn with a one pixel pen reaches one pixel further than the rectangle's size,
    // so taking 2 off on the right and bottom leaves the same margin of one pixel on all sides.
    p.drawRect(r.adjusted(1, 1, -2, -2));
    // For colour 0 a white frame is drawn just inside the black one, so that an edge stands out
    // against the fill.
    if (m_commonColor == 0) {
        p.setPen(Qt::white);
        p.drawRect(r.adjusted(2, 2, -3, -3));
    }
}
