/*
 * Drives the dialog that edits one component's symbol. FormShow loads the symbol into m_pins,
 * m_view, m_gate and the controls; the handlers for controls and preview clicks then change that
 * state, and refresh first the name lists and then the picture, which reads its labels from those
 * lists. OkBtnClick stores the result in the component, while the DLL variables go straight into
 * the block's table when their own editor closes. The flag m_busy mutes the change handlers while
 * code fills the controls, since Qt signals such changes just like the user's.
 */
#include "gui/editors/EditCmpForm.h"

#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "document/CustomElemType.h"
#include "gui/common/GuiFuncs.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/Sheet.h"
#include "platform/gui/Layout.h"
#include "values/ErrStr.h"
#include "values/NameValue.h"
#include "values/NumText.h"
#include "values/TextFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

// Set by SetShellHooks and cleared by the destructor of the same form.
TEditCmpForm* EditCmpForm = nullptr;

using kx9::ESymbolFamily;

// The preview: the form draws it whole on every paint.
class TCmpPaintBox : public QWidget {
public:
    TCmpPaintBox(TEditCmpForm* form, QWidget* parent) : QWidget(parent), m_form(form) {
        setObjectName("CmpPaintBox");
        // Without tracking, Qt sends move events only while a button is held, and the cursor could
        // not change on hover.
        setMouseTracking(true);
        // Qt then leaves the background unpainted, which is fine because the image covers the
        // whole widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Must come before drawImage: it redraws m_image at the widget's present size.
        m_form->PaintPreview();
        QPainter painter(this);
        painter.drawImage(0, 0, m_form->m_image);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        m_form->CmpPaintBoxMouseUp(p.x(), p.y());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        m_form->CmpPaintBoxMouseMove(p.x(), p.y());
    }

private:
    TEditCmpForm* m_form;
};

namespace {

// The memo becomes a child of its page, which owns it. Wrapping is off so that one visible row is
// one name.
QPlainTextEdit* NewMemo(QWidget* page, const char* name) {
    auto* memo = new QPlainTextEdit(page);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(memo);
    return memo;
}

QComboBox* NewDropDown(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMaxVisibleItems(12);
    // Item index i - 1 stands for size i, the relation on which CurrentWidth and CurrentHeight
    // rely. FormShow refills the boxes to suit the component.
    for (int i = 1; i <= 32; ++i)
        box->addItem(QString::number(i));
    return box;
}

// The DLL block's own variables, which follow its inputs and outputs in its table.
struct SDllVars {
    // Points into the block itself, so it holds only as long as the block does; null when the
    // component is no DLL block.
    CVarList* list = nullptr;
    int first = 0;
    int count = 0;
};

// The count is the declared number, cut to what the table really holds. With 2 inputs, 1 output, 4
// declared variables and a table of 5, first is 3 and count is 2. The inner max keeps the upper
// bound of clamp from falling below its lower one.
SDllVars DllVars(CCmp* cmp) {
    auto* dll = dynamic_cast<CElemDll*>(cmp);
    if (!dll) return {};
    const int first = dll->m_inputs + dll->m_outputs;
    const int count = std::clamp(dll->m_vars.Count() - first, 0, std::max(0, dll->m_variables));
    return {&dll->m_vars, first, count};
}

} // namespace

TEditCmpForm::TEditCmpForm(QWidget* parent) : QDialog(parent) {
    setObjectName("EditCmpForm");
    setWindowTitle("Edit component");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QGridLayout* outer = kx9::LayoutAtLeast(this, QSize(504, 354));
    auto* row = new QHBoxLayout;
    outer->addLayout(row, 0, 0);

    // The preview on a black panel, its scroll bars below and at its right.
    auto* panel = new QFrame(this);
    panel->setObjectName("CmpPanel");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette black = panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    panel->setPalette(black);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    CmpPaintBox = new TCmpPaintBox(this, panel);
    HScrollBar = new QScrollBar(Qt::Horizontal, panel);
    HScrollBar->setObjectName("HScrollBar");
    // One step is one grid unit. This range stays, while Draw fits the vertical maximum to the
    // symbol's height.
    HScrollBar->setRange(0, 31);
    VScrollBar = new QScrollBar(Qt::Vertical, panel);
    VScrollBar->setObjectName("VScrollBar");
    VScrollBar->setRange(0, 63);
    grid->addWidget(CmpPaintBox, 0, 0);
    grid->addWidget(VScrollBar, 0, 1);
    grid->addWidget(HScrollBar, 1, 0);
    row->addWidget(panel, 1);

    auto* right = new QWidget(this);
    right->setObjectName("RightPanel");
    right->setMinimumWidth(173); // wider when the font needs it
    auto* side = new QVBoxLayout(right);
    side->setContentsMargins(4, 0, 0, 0);
    auto* sizes = new QGridLayout;
    WLabel = new QLabel("Width", right);
    WComboBox = NewDropDown(right, "WComboBox");
    HLabel = new QLabel("Height", right);
    HComboBox = NewDropDown(right, "HComboBox");
    YFunctionLabel = new QLabel("Function", right);
    YFunctionLabel->setObjectName("YFunctionLabel");
    YFunctionComboBox = new QComboBox(right);
    YFunctionComboBox->setObjectName("YFunctionComboBox");
    YFunctionComboBox->addItems({"AND", "OR", "XOR"});
    sizes->addWidget(WLabel, 0, 0);
    sizes->addWidget(WComboBox, 0, 1);
    sizes->addWidget(HLabel, 1, 0);
    sizes->addWidget(HComboBox, 1, 1);
    sizes->addWidget(YFunctionLabel, 2, 0);
    sizes->addWidget(YFunctionComboBox, 2, 1);
    side->addLayout(sizes);
    DefaultCheckBox = new QCheckBox("Use default names", right);
    DefaultCheckBox->setObjectName("DefaultCheckBox");
    side->addWidget(DefaultCheckBox);
    NamesPageControl = new QTabWidget(right);
    NamesPageControl->setObjectName("NamesPageControl");
    InTabSheet = new QWidget;
    OutTabSheet = new QWidget;
    VarTabSheet = new QWidget;
    InTabSheet->setObjectName("InTabSheet");
    OutTabSheet->setObjectName("OutTabSheet");
    VarTabSheet->setObjectName("VarTabSheet");
    NamesInMemo = NewMemo(InTabSheet, "NamesInMemo");
    NamesOutMemo = NewMemo(OutTabSheet, "NamesOutMemo");
    NamesVarMemo = NewMemo(VarTabSheet, "NamesVarMemo");
    NamesPageControl->addTab(InTabSheet, "In");
    NamesPageControl->addTab(OutTabSheet, "Out");
    NamesPageControl->addTab(VarTabSheet, "Var");
    // The lists take the panel's width; the other controls decide it.
    NamesPageControl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    side->addWidget(NamesPageControl, 1);
    LWarningLabel = new QLabel(right);
    LWarningLabel->setObjectName("LWarningLabel");
    LWarningLabel->setAlignment(Qt::AlignCenter);
    QFont bold = LWarningLabel->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    LWarningLabel->setFont(bold);
    // Room for two lines, as one of the warnings has a line break.
    LWarningLabel->setMinimumHeight(2 * QFontMetrics(bold).height());
    QPalette red = LWarningLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LWarningLabel->setPalette(red);
    side->addWidget(LWarningLabel);
    DLLVarsBtn = new QPushButton("DLL variables", right);
    DLLVarsBtn->setObjectName("DLLVarsBtn");
    side->addWidget(DLLVarsBtn);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton("OK", right);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", right);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    side->addLayout(buttons);
    row->addWidget(right);

    // currentIndexChanged also fires when code sets the index, so the handlers for the boxes test
    // m_busy first.
    connect(WComboBox, &QComboBox::currentIndexChanged, this, [this] { Change(); });
    connect(YFunctionComboBox, &QComboBox::currentIndexChanged, this, [this] { Change(); });
    connect(HComboBox, &QComboBox::currentIndexChanged, this, [this] { HComboBoxChange(); });
    // clicked comes from the user alone, so setChecked in FormShow does not trigger it.
    connect(DefaultCheckBox, &QCheckBox::clicked, this, [this] { NamesChanged(); });
    for (QPlainTextEdit* memo : {NamesInMemo, NamesOutMemo, NamesVarMemo})
        connect(memo, &QPlainTextEdit::textChanged, this, [this] { NamesChanged(); });
    connect(HScrollBar, &QScrollBar::valueChanged, this, [this] { HScrollBarChange(); });
    connect(VScrollBar, &QScrollBar::valueChanged, this, [this] { VScrollBarChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Rejecting writes nothing, so the component's symbol keeps its stored state.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DLLVarsBtn, &QPushButton::clicked, this, [this] { DLLVarsBtnClick(); });
}

TEditCmpForm::~TEditCmpForm() {
    // A form that is not the registered one must leave the hook of the other in place.
    if (EditCmpForm != this) return;
    EditCmpForm = nullptr;
    // The hook captures this form, so it must not outlive it.
    GuiShell.edit_cmp_form = nullptr;
}

void TEditCmpForm::SetShellHooks() {
    EditCmpForm = this;
    // Fills the fields that FormShow reads, then blocks in exec until the dialog closes. The
    // result is true for OK alone, which tells the caller that the symbol was written.
    GuiShell.edit_cmp_form = [this](CGuiDoc* doc, CCmp* cmp, bool recordUndo) {
        m_doc = doc;
        m_cmp = cmp;
        m_recordUndo = recordUndo;
        return exec() == QDialog::Accepted;
    };
}

// Gives 0 without a component, so callers need no null test before they compare types.
int TEditCmpForm::TypeId() const {
    return m_cmp ? m_cmp->type_id : 0;
}

ESymbolFamily TEditCmpForm::Family() const {
    return kx9::SymbolFamily(TypeId());
}

// The boxes list sizes from 1 upwards, so index 0 is size 1. An empty box has index -1 and gives
// 0, a state that exists only while a box is being refilled.
int TEditCmpForm::CurrentWidth() const {
    return WComboBox->currentIndex() + 1;
}

int TEditCmpForm::CurrentHeight() const {
    return HComboBox->currentIndex() + 1;
}

const QImage& TEditCmpForm::PreviewImage() const {
    return m_image;
}

TStringList TEditCmpForm::MemoLines(const QPlainTextEdit* memo) {
    TStringList lines;
    lines.SetText(memo->toPlainText().toStdString());
    return lines;
}

// setPlainText emits textChanged at once. Outside m_busy this enters NamesChanged, which sets the
// flag before it fills the memos again, so the nesting ends there.
void TEditCmpForm::SetMemoLines(QPlainTextEdit* memo, const TStringList& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    memo->setPlainText(texts.join('\n'));
}

void TEditCmpForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when the window is restored.
    // Loading again then would throw away the edits made so far.
    if (!event->spontaneous()) FormShow();
}

void TEditCmpForm::FormShow() {
    // Held until the end of the method, because filling the boxes and memos below would otherwise
    // run the handlers on a half-loaded state.
    m_busy = true;
    m_scale = 1;
    m_x0 = m_y0 = 50;
    {
        // The scroll bar handlers do not test m_busy, so their signals are blocked here instead.
        const QSignalBlocker h(HScrollBar), v(VScrollBar);
        HScrollBar->setValue(0);
        VScrollBar->setValue(0);
    }
    const CCustomElemType* symbol = m_cmp ? m_cmp->custom.get() : nullptr;
    setWindowTitle(QString::fromStdString("Edit " + (m_cmp ? m_cmp->name : AnsiString())));
    if (symbol) m_pins.ReadFrom(*symbol);
    m_view = m_cmp ? m_cmp->view : 0;

    // The same form serves one component after another, so everything that depends on the type
    // goes back to a common state before the switch shows what this type needs.
    WComboBox->setEnabled(true);
    NamesPageControl->hide();
    DefaultCheckBox->hide();
    NamesPageControl->setTabVisible(2, false);
    YFunctionComboBox->hide();
    YFunctionLabel->hide();
    DLLVarsBtn->hide();
    int widths = 32;
    const int heights = kx9::SymbolHeightChoices(TypeId());
    // Puts the stored comma texts into the memos, one name to a line. Without the check box, that
    // control stays hidden, and UpdateNames and OkBtnClick take this as the sign that the user
    // cannot choose default names.
    auto loadNames = [&](bool withCheckBox) {
        NamesPageControl->show();
        NamesPageControl->setCurrentIndex(0);
        TStringList names;
        names.SetCommaText(symbol ? symbol->in_names : AnsiString());
        SetMemoLines(NamesInMemo, names);
        names.SetCommaText(symbol ? symbol->out_names : AnsiString());
        SetMemoLines(NamesOutMemo, names);
        if (!withCheckBox) return;
        DefaultCheckBox->show();
        DefaultCheckBox->setChecked(symbol && symbol->default_names);
    };
    switch (TypeId()) {
    case kx9::kTypeFCustom:
    case kx9::kTypeYFunction:
    case kx9::kTypeXC:
        loadNames(true);
        break;
    case kx9::kTypeLCustom:
    case kx9::kTypeWCustom:
        // These types have a single width, so the box offers just 1 and is locked.
        WComboBox->setEnabled(false);
        widths = 1;
        break;
    case kx9::kTypeXKx9:
        loadNames(false);
        break;
    case kx9::kTypeXDll: {
        loadNames(true);
        NamesPageControl->setTabVisible(2, true);
        TStringList vars;
        vars.SetCommaText(symbol ? symbol->var_names : AnsiString());
        SetMemoLines(NamesVarMemo, vars);
        DLLVarsBtn->show();
        // The values can be edited only while the document has a transient thread and the block's
        // table holds variables of its own.
        DLLVarsBtn->setEnabled(m_doc && m_doc->m_tranThread && DllVars(m_cmp).count > 0);
        break;
    }
    case kx9::kTypeYCustom:
        // The stored number is limited to the three entries of the box, so the index is valid.
        m_gate = std::clamp(m_cmp->aux_int, 0, 2);
        YFunctionComboBox->setCurrentIndex(m_gate);
        YFunctionComboBox->show();
        YFunctionLabel->show();
        break;
    default:
        break;
    }
    const bool subcircuit = TypeId() == kx9::kTypeXKx9;
    NamesPageControl->setTabText(0, subcircuit ? "Left" : "In");
    NamesPageControl->setTabText(1, subcircuit ? "Right" : "Out");

    // A stored size beyond the choices takes the nearest one.
    auto fill = [](QComboBox* box, int count, int value) {
        box->clear();
        for (int i = 1; i <= count; ++i)
            box->addItem(QString::asprintf("%i", i));
        // A stored size of 40 with 32 choices gives clamp(39, 0, 31) = 31, which shows 32. A
        // stored 0 gives index 0 and shows 1.
        box->setCurrentIndex(std::clamp(value - 1, 0, count - 1));
    };
    fill(HComboBox, heights, symbol ? symbol->h : 1);
    fill(WComboBox, widths, symbol ? symbol->w : 1);
    // The sizes must be in place first, since the default names depend on the height. The picture
    // comes last because it reads the memos.
    UpdateNames();
    UpdateImage();
    m_busy = false;
}

void TEditCmpForm::UpdateNames() {
    // isHidden tells whether the control itself was hidden, whatever the state of its window or
    // tab.
    if (NamesPageControl->isHidden()) return;
    const CCustomElemType* symbol = m_cmp ? m_cmp->custom.get() : nullptr;
    if (DefaultCheckBox->isHidden()) {
        // With no check box to ask, the symbol's stored flag decides whether the names can be
        // edited.
        const bool fixed = symbol && symbol->default_names;
        for (QPlainTextEdit* memo : {NamesInMemo, NamesOutMemo, NamesVarMemo})
            memo->setReadOnly(fixed);
        return;
    }
    // The text stays as it is, so the default names last shown serve as a start for the user's
    // own.
    if (!DefaultCheckBox->isChecked()) {
        for (QPlainTextEdit* memo : {NamesInMemo, NamesOutMemo, NamesVarMemo})
            memo->setReadOnly(false);
        return;
    }
    TStringList ins, outs;
    // The names are made from the pins and the height, so this must run again after a change of
    // either. It overwrites both memos, hence their read-only state.
    kx9::DefaultPinNames(TypeId(), m_pins, CurrentHeight(), ins, outs);
    SetMemoLines(NamesInMemo, ins);
    SetMemoLines(NamesOutMemo, outs);
    NamesInMemo->setReadOnly(true);
    NamesOutMemo->setReadOnly(true);
    // Variables get no default names, so their list stays open.
    NamesVarMemo->setReadOnly(false);
}

void TEditCmpForm::Change() {
    if (m_busy) return;
    UpdateNames();
    UpdateImage();
}

void TEditCmpForm::HComboBoxChange() {
    if (m_busy) return;
    // Shows the top rows again after a change of height. If the bar moves, its own handler also
    // redraws.
    VScrollBar->setValue(0);
    UpdateNames();
    UpdateImage();
}

void TEditCmpForm::NamesChanged() {
    if (m_busy) return;
    // With default names on, UpdateNames writes into the very memos whose change led here; the
    // flag stops those changes from coming back.
    m_busy = true;
    UpdateNames();
    m_busy = false;
    UpdateImage();
}

void TEditCmpForm::HScrollBarChange() {
    // 32 pixels are one grid unit at scale 1. A bar value of 2 puts the origin at 50 - 64 = -14,
    // so the picture moves left.
    m_x0 = 50 - 32 * HScrollBar->value();
    UpdateImage();
}

void TEditCmpForm::VScrollBarChange() {
    m_y0 = 50 - 32 * VScrollBar->value();
    UpdateImage();
}

void TEditCmpForm::CmpPaintBoxMouseUp(int x, int y) {
    if (!m_cmp) return;
    // Reverses the preview's mapping from picture units to pixels. At scale 1 and origin 50, pixel
    // 114 is picture unit 64, two grid units in.
    const int px = (x - m_x0) / m_scale, py = (y - m_y0) / m_scale;
    // The pins, view and size passed here are those on screen, so the click meets the boxes the
    // user sees. A click that hits nothing changes nothing and needs no redraw.
    if (!kx9::ClickSymbol(Family(), m_pins, m_view, CurrentWidth(), CurrentHeight(), px, py))
        return;
    // Default names follow the pins, so they are renewed before the picture that shows them.
    UpdateNames();
    UpdateImage();
}

void TEditCmpForm::CmpPaintBoxMouseMove(int x, int y) {
    const int px = (x - m_x0) / m_scale, py = (y - m_y0) / m_scale;
    // Takes the same arguments as the click, so that the hand cursor matches the spots where a
    // click has an effect.
    const bool spot = m_cmp && kx9::EditableSpot(Family(), m_pins, m_view, CurrentWidth(),
                                                 CurrentHeight(), px, py);
    const int pointer = spot ? crSHOW : crARROW;
    CmpPaintBox->setCursor(spot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Keeps the pointer number on the widget as well, where it can be read without comparing Qt
    // cursors.
    CmpPaintBox->setProperty("kx9Pointer", pointer);
}

void TEditCmpForm::OkBtnClick() {
    CCustomElemType* symbol = m_cmp ? m_cmp->custom.get() : nullptr;
    // With no symbol to write into, OK ends like Cancel and the caller sees no change.
    if (!symbol) {
        reject();
        return;
    }
    // The undo step must be taken before the first write below, while the component still has its
    // old state.
    if (m_recordUndo && m_doc) {
        m_doc->StartUndo();
        m_doc->AddUndo("edit_cmp", m_cmp, nullptr);
    }
    const ESymbolFamily family = Family();
    // Completes the windings in the working pins, so it must come before WriteTo stores them.
    if (family == ESymbolFamily::kWindings) kx9::FinishWindings(m_pins);
    m_pins.WriteTo(*symbol, CurrentWidth(), CurrentHeight(), family == ESymbolFamily::kWindings);

    const int type = TypeId();
    if (kx9::NamedSymbolType(type)) {
        // Putting a shortened list back into its memo would otherwise set off NamesChanged in the
        // middle of storing.
        m_busy = true;
        TStringList ins = MemoLines(NamesInMemo), outs = MemoLines(NamesOutMemo);
        // The counts are taken before StoreSymbolNames, which may shorten the lists. A memo is
        // rewritten only if its list lost lines, so an unchanged one keeps its text and cursor.
        const int inLines = ins.Count(), outLines = outs.Count();
        kx9::StoreSymbolNames(type, m_pins, ins, outs, *symbol);
        if (ins.Count() < inLines) SetMemoLines(NamesInMemo, ins);
        if (outs.Count() < outLines) SetMemoLines(NamesOutMemo, outs);
        if (type == kx9::kTypeXDll) symbol->var_names = MemoLines(NamesVarMemo).CommaText();
        // For a type without the check box the stored flag is left as it was.
        if (!DefaultCheckBox->isHidden()) symbol->default_names = DefaultCheckBox->isChecked();
        m_busy = false;
    }
    // m_gate is current here because every change of the function box redraws, and Draw copies the
    // index into it.
    if (type == kx9::kTypeYCustom) m_cmp->aux_int = m_gate;
    // For the other types the view is not edited here, so their stored value is not touched.
    if (type == kx9::kTypeFCustom || type == kx9::kTypeXC || type == kx9::kTypeXDll ||
        type == kx9::kTypeYCustom || type == kx9::kTypeYFunction || type == kx9::kTypeYBus)
        m_cmp->view = m_view;
    accept();
}

void TEditCmpForm::DLLVarsBtnClick() {
    const SDllVars vars = DllVars(m_cmp);
    if (!vars.list || !EditDllVariables) return;
    TStringList lines;
    for (int k = 0; k < vars.count; ++k) {
        const SVar* v = vars.list->Var(vars.first + k);
        // Works on a copy, so showing the value as a double leaves the stored number's form alone.
        // A variable without elements shows the value of an empty SNumber.
        SNumber n = v->elements.empty() ? SNumber{} : v->elements[0];
        ConvertNumber(&n, NUM_DOUBLE);
        lines.Add(v->name + "=" + sprintf3(n.d, 12));
    }
    // Closing the editor without OK returns false, and no value is written.
    if (!EditDllVariables(m_cmp->GetFullName() + " component variables", lines)) return;
    for (const std::string& raw : lines) {
        const AnsiString line = kx9::Trim(raw);
        if (line.empty()) continue;
        AnsiString name, text;
        parse_name_value(line, name, text);
        // Lines are matched by name and not by position, so they may be reordered or removed. An
        // unknown name is passed over, and of two lines with one name the later wins.
        for (int k = 0; k < vars.count; ++k) {
            SVar* v = vars.list->Var(vars.first + k);
            if (v->name != name) continue;
            double value = 0.0;
            if (!v->elements.empty()) {
                // A reference this time: the stored element itself becomes a double. Its present
                // value goes into indig as the starting value.
                SNumber& slot = v->elements[0];
                ConvertNumber(&slot, NUM_DOUBLE);
                value = slot.d;
            }
            if (indig(text, value)) {
                if (!v->elements.empty()) SetDoubleNumber(&v->elements[0], value);
            } else {
                // A text that does not read as a number is reported and its variable keeps its
                // value; the remaining lines are still handled.
                Err("Error", m_global_errstr);
            }
            break;
        }
    }
}
