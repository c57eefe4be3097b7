// The analysis settings window as a whole: its controls, the binding to a document and an
// analysis, the caption, Apply and the keys, the run and screen pages of both analyses and
// the window's element of the preferences file.

#include "gui/analysis/SettingsForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/Tran.h"
#include "gui/analysis/GuiTran.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranAdvancedForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/ActionIcons.h"
#include "gui/common/GuiFuncs.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/ToolWindowPlace.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NumText.h"
#include "values/XMLNode.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

TSettingsForm* SettingsForm = nullptr;

namespace {

// The background of a field that holds typing not yet accepted; SetEdited puts it on and SetNormal
// takes it off.
const QColor kSfEditedColor(255, 255, 204);
constexpr int kSfAllRuns = 0xffff;

QString SfText(const AnsiString& s) {
    return QString::fromStdString(s);
}

// The hint of each page that the caption shows.
const char* SfPageHint(const QString& name) {
    // The texts begin with a three-character separator because SetCaption appends them to the
    // caption as they are. The constructor cuts those three characters off to get the tab titles,
    // so a new hint has to begin the same way.
    if (name == "TranTabSheet" || name == "FreqTabSheet") return " - Simulation";
    if (name == "AddTabSheet") return " - Add traces";
    if (name == "TranTracesTabSheet" || name == "FreqTracesTabSheet") return " - Format traces";
    if (name == "TranScreenTabSheet" || name == "FreqScreenTabSheet") return " - Screen";
    return "";
}

} // namespace

// The build order matters: the pages must exist before the loop adds them to the tabs, and
// RightPanel must exist before the body layout takes it. The window ends up unbound, with its
// pages hidden, until InitTranData gives it a document.
TSettingsForm::TSettingsForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
    setObjectName("SettingsForm");
    setWindowTitle("Settings");
    setMinimumSize(428, 470);
    resize(412, 431);
    EditColor = [](TColor& c) { return editcolor(c); };

    BuildToolBar();
    LeftPanel = new QWidget(this);
    LeftPanel->setObjectName("LeftPanel");
    // At least as wide as the layout's pages; wider when a larger font needs it.
    LeftPanel->setMinimumWidth(240);
    PageControl = new QTabWidget(LeftPanel);
    PageControl->tabBar()->setObjectName("PageTabs");
    // Every tab stays in sight with its whole name: the tab row widens the window instead of
    // scrolling or eliding.
    PageControl->setUsesScrollButtons(false);
    PageControl->setElideMode(Qt::ElideNone);
    BuildRunPages();
    BuildTracePages();
    // The pages in their order.
    for (QWidget* page : {TranTabSheet, FreqTabSheet, AddTabSheet, TranTracesTabSheet,
                          FreqTracesTabSheet, TranScreenTabSheet, FreqScreenTabSheet}) {
        const QString name = page->objectName();
        PageControl->addTab(page, QString(SfPageHint(name)).mid(3));
    }
    AdvancedSettingsBtn = new QToolButton(LeftPanel);
    AdvancedSettingsBtn->setText("Advanced settings...");
    AdvancedSettingsBtn->setFixedSize(136, 25);
    ApplyBtn = new QPushButton("Apply", LeftPanel);
    ApplyBtn->setFixedSize(65, 25);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(AdvancedSettingsBtn);
    bottom->addStretch();
    bottom->addWidget(ApplyBtn);
    auto* left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(PageControl, 1);
    left->addLayout(bottom);

    BuildTraceList();
    auto* body = new QHBoxLayout;
    body->addWidget(LeftPanel);
    body->addWidget(RightPanel, 1);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(2, 2, 2, 2);
    form->addWidget(SettingsToolBar);
    form->addLayout(body, 1);

    // CreateTranData hides tabs and picks a page with m_updating set. Without this guard, each
    // page change it causes would run PageControlChange in the middle of the binding and overwrite
    // the remembered page.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int) {
        if (!m_updating) PageControlChange();
    });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
    connect(AdvancedSettingsBtn, &QToolButton::clicked, this, [this] { TranAdvancedBtnClick(); });
    for (QWidget* page : {FreqTabSheet, FreqTracesTabSheet, FreqScreenTabSheet})
        PageControl->setTabVisible(PageControl->indexOf(page), false);
    // Measured while the page control still counts in the layout. The unbound state set up next
    // hides it, and the panel's own minimum would then be too small for the pages that a later
    // binding shows.
    boundLeftWidth_ = LeftPanel->layout()->minimumSize().width();
    CreateTranData(nullptr);
    KeepLeastSize();
}

// The panel gets its width first, because the minimum of the window's layout, read after it,
// includes the panel. The fixed numbers are lower limits: a larger font can raise the size above
// them, but nothing here goes below 240 for the panel or 428 by 470 for the window.
void TSettingsForm::KeepLeastSize() {
    const int left = std::max({240, boundLeftWidth_, LeftPanel->layout()->minimumSize().width()});
    if (left != LeftPanel->minimumWidth()) LeftPanel->setMinimumWidth(left);
    const QSize least = QSize(428, 470).expandedTo(layout()->minimumSize());
    if (least != minimumSize()) setMinimumSize(least);
}

bool TSettingsForm::event(QEvent* event) {
    const bool done = QWidget::event(event);
    // A layout asks again when a font change gave its controls new sizes.
    if (event->type() == QEvent::LayoutRequest) KeepLeastSize();
    return done;
}

TSettingsForm::~TSettingsForm() {
    // The hooks capture this window, so they must be emptied before it goes, or the shell would
    // call into a destroyed object. A window that never installed hooks leaves those of another
    // one alone.
    if (hooked_) {
        GuiShell.create_trace_list = nullptr;
        GuiShell.update_active = nullptr;
        GuiShell.update_ac_source = nullptr;
        GuiShell.update_tran_hor = nullptr;
        GuiShell.update_freq_screen = nullptr;
        GuiShell.update_tran_traces = nullptr;
        GuiShell.set_settings_disabled = nullptr;
        GuiShell.open_settings = nullptr;
        GuiShell.settings_show_analysis = nullptr;
        GuiShell.settings_add_trace = nullptr;
        GuiShell.settings_select_one_trace = nullptr;
        GuiShell.settings_doc_deleted = nullptr;
    }
    if (SettingsForm == this) SettingsForm = nullptr;
}

void TSettingsForm::SetShellHooks() {
    hooked_ = true;
    GuiShell.create_trace_list = [this] { CreateTraceList(); };
    // The refresh hooks for the active page, both screen pages and the transient traces go through
    // ExternalUpdate, because they can arrive while the user is typing. A direct call of
    // UpdateActive would replace the unfinished text with the stored value.
    GuiShell.update_active = [this] { ExternalUpdate(&TSettingsForm::UpdateActive); };
    GuiShell.update_ac_source = [this] { UpdateACSource(); };
    GuiShell.update_tran_hor = [this] { ExternalUpdate(&TSettingsForm::UpdateTranScreen); };
    GuiShell.update_freq_screen = [this] { ExternalUpdate(&TSettingsForm::UpdateFreqScreen); };
    GuiShell.update_tran_traces = [this] { ExternalUpdate(&TSettingsForm::UpdateTranTraces); };
    GuiShell.set_settings_disabled = [this](bool disabled) { SetDisabled(disabled); };
    GuiShell.open_settings = [this](CGuiDoc* doc, CWinSettings* ws, int page) {
        if (!doc || !ws) return;
        // The page of the analysis asked for: bind first, then pick it.
        InitTranData(doc, ws, nullptr);
        // PageOf picks between the transient and the AC page by the settings bound just above.
        // Page 3, for example, is FreqScreenTabSheet for settings of kind 9 and TranScreenTabSheet
        // otherwise. A number without a page leaves the one the first call chose.
        if (QWidget* p = PageOf(page)) InitTranData(doc, ws, p);
        // A hidden window needs no TakeFocus here: show() leads to showEvent, which calls it after
        // placing the window.
        if (isVisible())
            TakeFocus();
        else
            show();
    };
    GuiShell.settings_select_one_trace = [this](int index, bool toggle) {
        SelectOneTrace(index, toggle);
    };
    GuiShell.settings_show_analysis = [this](CGuiDoc* doc, bool transient) {
        ShowAnalysis(doc, transient);
    };
    GuiShell.settings_add_trace = [this](CTrace* trace, bool transient) {
        AddTraceToData(trace, transient);
    };
    GuiShell.settings_doc_deleted = [this](CGuiDoc* doc) { DocDeleted(doc); };
}

void TSettingsForm::BuildToolBar() {
    SettingsToolBar = new QToolBar(this);
    SettingsToolBar->setObjectName("SettingsToolBar");
    SettingsToolBar->setFixedHeight(26);
    auto add = [this](const char* name, const char* caption, const char* hint) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        action->setToolTip(hint);
        return action;
    };
    TranSettings = add("TranSettings", "Transient", "Transient settings");
    ACSettings = add("ACSettings", "AC", "AC settings");
    for (QAction* a : {TranSettings, ACSettings})
        a->setCheckable(true);
    // This action is created and connected like the others but gets no button on the toolbar
    // below.
    TranDataAdd = add("TranDataAdd", "Add new trace", "Add new trace");
    TranDataMinus = add("TranDataMinus", "Remove", "Remove selected traces");
    TranDataDelete = add("TranDataDelete", "Delete all", "Delete all traces");
    TranMoveUp = add("TranMoveUp", "TranDataUp", "Move selected traces up");
    TranMoveDown = add("TranMoveDown", "TranDataDown", "Move selected traces down");
    // The buttons of the trace list show pictures: the move captions are names, not words.
    SetActionIcons({TranDataMinus, TranDataDelete, TranMoveUp, TranMoveDown});
    SettingsToolBar->addAction(TranSettings);
    SettingsToolBar->addAction(ACSettings);
    SettingsToolBar->addSeparator();
    SettingsToolBar->addAction(TranDataMinus);
    SettingsToolBar->addAction(TranDataDelete);
    SettingsToolBar->addSeparator();
    SettingsToolBar->addAction(TranMoveUp);
    SettingsToolBar->addAction(TranMoveDown);
    connect(TranSettings, &QAction::triggered, this, [this] { TranSettingsExecute(0); });
    connect(ACSettings, &QAction::triggered, this, [this] { TranSettingsExecute(1); });
    // The first argument true carries the command out. UpdateActions calls the same methods with
    // false and uses the answer to enable or disable the actions, so the condition and the work
    // stay in one method.
    connect(TranDataAdd, &QAction::triggered, this, [this] { TracesAdd(true); });
    connect(TranDataMinus, &QAction::triggered, this, [this] { TracesMinus(true); });
    connect(TranDataDelete, &QAction::triggered, this, [this] { TracesDelete(true); });
    connect(TranMoveUp, &QAction::triggered, this, [this] { TracesMove(true, -1); });
    connect(TranMoveDown, &QAction::triggered, this, [this] { TracesMove(true, 1); });
}

void TSettingsForm::BuildRunPages() {
    auto edit = [](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        return e;
    };
    auto combo = [](QWidget* parent, const char* name, bool editable, const QStringList& items) {
        auto* c = new QComboBox(parent);
        c->setObjectName(name);
        c->setEditable(editable);
        c->addItems(items);
        // Without this, Enter in an editable list would add the typed text to its items.
        if (editable) c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };

    TranTabSheet = new QWidget;
    TranTabSheet->setObjectName("TranTabSheet");
    TranStartEdit = edit(TranTabSheet, "TranStartEdit");
    // The user can't change this field, but AcceptTran still evaluates its text and stores the
    // result as the document's start. The fixed text therefore has to remain a valid number.
    TranStartEdit->setReadOnly(true);
    TranStartEdit->setEnabled(false);
    TranStartEdit->setText("0.0");
    TranScreenEdit = edit(TranTabSheet, "TranScreenEdit");
    TranStepEdit = edit(TranTabSheet, "TranStepEdit");
    auto* tran = new QGridLayout(TranTabSheet);
    tran->addWidget(new QLabel("Start, s", TranTabSheet), 0, 0);
    tran->addWidget(TranStartEdit, 0, 1);
    tran->addWidget(new QLabel("Screen, s", TranTabSheet), 1, 0);
    tran->addWidget(TranScreenEdit, 1, 1);
    tran->addWidget(new QLabel("Step, s", TranTabSheet), 2, 0);
    tran->addWidget(TranStepEdit, 2, 1);
    tran->setRowStretch(3, 1);

    FreqTabSheet = new QWidget;
    FreqTabSheet->setObjectName("FreqTabSheet");
    FreqSourceComboBox = combo(FreqTabSheet, "FreqSourceComboBox", false, {});
    FreqFromEdit = edit(FreqTabSheet, "FreqFromEdit");
    FreqToEdit = edit(FreqTabSheet, "FreqToEdit");
    FreqPointsComboBox =
        combo(FreqTabSheet, "FreqPointsComboBox", true, {"100", "200", "500", "1000", "3000"});
    FreqScaleComboBox = combo(FreqTabSheet, "FreqScaleComboBox", false, {"Log", "Lin"});
    FreqDCOPCheckBox = new QCheckBox("Calculate DC operating point", FreqTabSheet);
    FreqDCOPCheckBox->setObjectName("FreqDCOPCheckBox");
    auto* freq = new QGridLayout(FreqTabSheet);
    const std::pair<const char*, QWidget*> rows[] = {
        {"AC source", FreqSourceComboBox}, {"From, Hz", FreqFromEdit},   {"To, Hz", FreqToEdit},
        {"Points", FreqPointsComboBox},    {"Scale", FreqScaleComboBox},
    };
    int row = 0;
    for (const auto& [label, w] : rows) {
        freq->addWidget(new QLabel(label, FreqTabSheet), row, 0);
        freq->addWidget(w, row++, 1);
    }
    freq->addWidget(FreqDCOPCheckBox, row++, 0, 1, 2);
    freq->setRowStretch(row, 1);

    TranScreenTabSheet = new QWidget;
    TranScreenTabSheet->setObjectName("TranScreenTabSheet");
    auto* horizontal = new QGroupBox(" Horizontal ", TranScreenTabSheet);
    StartEdit = edit(horizontal, "StartEdit");
    ScreenEdit = edit(horizontal, "ScreenEdit");
    auto* hor = new QGridLayout(horizontal);
    hor->addWidget(new QLabel("Start, s", horizontal), 0, 0);
    hor->addWidget(StartEdit, 0, 1);
    hor->addWidget(new QLabel("Screen, s", horizontal), 1, 0);
    hor->addWidget(ScreenEdit, 1, 1);
    auto* tranScreen = new QVBoxLayout(TranScreenTabSheet);
    tranScreen->addWidget(horizontal);
    tranScreen->addStretch();

    FreqScreenTabSheet = new QWidget;
    FreqScreenTabSheet->setObjectName("FreqScreenTabSheet");
    auto* fh = new QGroupBox(" Horizontal ", FreqScreenTabSheet);
    FreqHorLogCheckBox = new QCheckBox("Log", fh);
    FreqHorLogCheckBox->setObjectName("FreqHorLogCheckBox");
    FreqLeftEdit = edit(fh, "FreqLeftEdit");
    FreqRightEdit = edit(fh, "FreqRightEdit");
    auto* fhl = new QGridLayout(fh);
    fhl->addWidget(FreqHorLogCheckBox, 0, 0, 1, 2);
    fhl->addWidget(new QLabel("Left", fh), 1, 0);
    fhl->addWidget(FreqLeftEdit, 1, 1);
    fhl->addWidget(new QLabel("Right", fh), 2, 0);
    fhl->addWidget(FreqRightEdit, 2, 1);
    auto* fv = new QGroupBox(" Vertical ", FreqScreenTabSheet);
    FreqVertLogCheckBox = new QCheckBox("Log", fv);
    FreqVertLogCheckBox->setObjectName("FreqVertLogCheckBox");
    FreqVertdBCheckBox = new QCheckBox("dB", fv);
    FreqVertdBCheckBox->setObjectName("FreqVertdBCheckBox");
    FreqTopEdit = edit(fv, "FreqTopEdit");
    FreqBotEdit = edit(fv, "FreqBotEdit");
    auto* fvl = new QGridLayout(fv);
    fvl->addWidget(FreqVertLogCheckBox, 0, 0);
    fvl->addWidget(FreqVertdBCheckBox, 0, 1);
    fvl->addWidget(new QLabel("Top", fv), 1, 0);
    fvl->addWidget(FreqTopEdit, 1, 1);
    fvl->addWidget(new QLabel("Bottom", fv), 2, 0);
    fvl->addWidget(FreqBotEdit, 2, 1);
    auto* fp = new QGroupBox(" Phase :    ", FreqScreenTabSheet);
    FreqPhaseComboBox = combo(fp, "FreqPhaseComboBox", false, {"Off", "On", "Separate"});
    const QStringList degrees = {"720", "540", "360", "180", "0", "-180", "-360", "-540", "-720"};
    FreqPhaseTopComboBox = combo(fp, "FreqPhaseTopComboBox", true, degrees);
    FreqPhaseBotComboBox = combo(fp, "FreqPhaseBotComboBox", true, degrees);
    auto* fpl = new QGridLayout(fp);
    fpl->addWidget(FreqPhaseComboBox, 0, 0, 1, 2);
    fpl->addWidget(new QLabel("Top", fp), 1, 0);
    fpl->addWidget(FreqPhaseTopComboBox, 1, 1);
    fpl->addWidget(new QLabel("Bottom", fp), 2, 0);
    fpl->addWidget(FreqPhaseBotComboBox, 2, 1);
    auto* freqScreen = new QVBoxLayout(FreqScreenTabSheet);
    freqScreen->addWidget(fh);
    freqScreen->addWidget(fv);
    freqScreen->addWidget(fp);
    freqScreen->addStretch();

    for (QLineEdit* e : {TranStartEdit, TranScreenEdit, TranStepEdit, StartEdit, ScreenEdit,
                         FreqLeftEdit, FreqRightEdit, FreqTopEdit, FreqBotEdit})
        WatchEdit(e, true);
    for (QLineEdit* e : {FreqFromEdit, FreqToEdit})
        WatchEdit(e, false);
    WatchCombo(FreqPointsComboBox);
    WatchCombo(FreqPhaseTopComboBox);
    WatchCombo(FreqPhaseBotComboBox);

    // A choice from a list or a click on a check box is accepted at once, without Apply. The whole
    // page is accepted with it, including text typed in its other fields. The analysis lock is
    // taken here because AcceptFreq relies on its caller to hold it.
    const auto freqClick = [this] {
        if (!m_guiDoc || m_updating) return;
        CTranLock lock(m_tran);
        AcceptFreq();
    };
    const auto screenClick = [this] {
        if (!m_guiDoc || m_updating) return;
        CTranLock lock(m_tran);
        AcceptFreqScreen();
    };
    // This signal also comes when UpdateFreq sets the index from the document, and the m_updating
    // test in the handler stops that. The activated and clicked signals used for the other
    // controls come from the user alone.
    connect(FreqScaleComboBox, &QComboBox::currentIndexChanged, this, freqClick);
    connect(FreqPointsComboBox, &QComboBox::activated, this, freqClick);
    connect(FreqDCOPCheckBox, &QCheckBox::clicked, this, freqClick);
    for (QCheckBox* box : {FreqHorLogCheckBox, FreqVertLogCheckBox, FreqVertdBCheckBox})
        connect(box, &QCheckBox::clicked, this, screenClick);
    connect(FreqPhaseComboBox, &QComboBox::activated, this, screenClick);
    connect(FreqPhaseTopComboBox, &QComboBox::activated, this, screenClick);
    connect(FreqPhaseBotComboBox, &QComboBox::activated, this, screenClick);
    connect(FreqSourceComboBox, &QComboBox::activated, this,
            [this](int index) { FreqSourceComboBoxSelect(index); });
}

void TSettingsForm::WatchEdit(QLineEdit* edit, bool keyDown) {
    edit->installEventFilter(this);
    // The flag is read by eventFilter. With it, Delete and Backspace mark the field as edited even
    // when the key event carries no text.
    edit->setProperty("kx9KeyDown", keyDown);
    connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
}

void TSettingsForm::WatchCombo(QComboBox* combo) {
    if (QLineEdit* line = combo->lineEdit()) {
        line->installEventFilter(this);
        line->setProperty("kx9KeyDown", true);
        // Tells eventFilter that the line belongs to a list, so that the colour and the edited
        // mark go on the list, which is the control Put and IsEdited are asked about.
        line->setProperty("kx9Combo", true);
        // The list holds the focus for its edit line and hands the user's keys to the line
        // past its filters: they are watched where they arrive.
        combo->installEventFilter(this);
    }
    connect(combo, &QComboBox::editTextChanged, this, [this] { Changed(); });
}

// Runs for each text change, whether typed or set by a refresh. The refreshes set m_updating
// around their Put calls, so that showing a stored value doesn't turn Apply on.
void TSettingsForm::Changed() {
    if (m_updating) return;
    ApplyBtn->setEnabled(!m_disabled);
}

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is compared, not the list itself, because a scrolling Qt widget gets its mouse
    // events there.
    if (TracesCheckListBox && watched == TracesCheckListBox->viewport() &&
        event->type() == QEvent::MouseButtonRelease)
        TracesCheckListBoxMouseUp();
    if (TranTraceScaleComboBox && watched == TranTraceScaleComboBox &&
        event->type() == QEvent::MouseButtonPress)
        TranTraceScaleComboBoxDropDown();
    if ((watched == TranTraceScaleComboBox || watched == TranTraceMidComboBox) &&
        event->type() == QEvent::FontChange)
        FitValueBoxes();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // A key caught at the list is handled as if it had arrived at its edit line. A list that can't
    // be edited has no line, so edit stays null and the event goes on untouched.
    if (auto* combo = qobject_cast<QComboBox*>(watched)) edit = combo->lineEdit();
    if (!edit || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool combo = edit->property("kx9Combo").toBool();
    QWidget* control = combo ? edit->parentWidget() : edit;
    // Enter accepts the whole page in front, not just the field with the focus. Returning true
    // keeps the key from the field itself.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        AcceptActive();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        EscapeKey();
        return true;
    }
    const bool editable = combo || !edit->isReadOnly();
    if (!editable) return QWidget::eventFilter(watched, event);
    const bool erase = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
    // Keys without text, such as the arrows, leave the field unmarked. The event is passed on
    // below in either case, so the field still receives the character.
    if ((erase && edit->property("kx9KeyDown").toBool()) || !key->text().isEmpty())
        SetEdited(control);
    return QWidget::eventFilter(watched, event);
}

void TSettingsForm::EscapeKey() {
    // Esc takes back the page's edits not yet accepted; with none it closes the window, as its
    // close box does.
    QWidget* page = PageControl->currentWidget();
    // The search goes through nested children, so fields inside the group boxes of the screen
    // pages are found too. Taking the edits back works because UpdateActive is called here with
    // m_keepEdits off: Put then overwrites marked fields and clears their marks.
    const QList<QWidget*> controls = page ? page->findChildren<QWidget*>() : QList<QWidget*>();
    if (std::any_of(controls.begin(), controls.end(),
                    [this](const QWidget* w) { return IsEdited(w); }))
        UpdateActive();
    else
        close();
}

// Reached when the focus is on a control that eventFilter doesn't watch. Escape pressed with a
// modifier is left to the base class.
void TSettingsForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        EscapeKey();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSettingsForm::SetEdited(QWidget* control) {
    QPalette p = control->palette();
    p.setColor(QPalette::Base, kSfEditedColor);
    control->setPalette(p);
    control->setProperty("kx9Edited", true);
}

void TSettingsForm::SetNormal(QWidget* control) {
    // An empty palette makes the control inherit its colours again, so no earlier colour has to be
    // remembered.
    control->setPalette(QPalette());
    control->setProperty("kx9Edited", false);
}

bool TSettingsForm::IsEdited(const QWidget* control) const {
    return control->property("kx9Edited").toBool();
}

// Shows a stored value and clears the edited mark. During an ExternalUpdate a marked field is
// skipped altogether and keeps both its text and its colour. Setting the text signals a change, so
// callers set m_updating first.
void TSettingsForm::Put(QLineEdit* edit, const AnsiString& text) {
    if (m_keepEdits && IsEdited(edit)) return;
    edit->setText(SfText(text));
    SetNormal(edit);
}

void TSettingsForm::Put(QComboBox* combo, const AnsiString& text) {
    if (m_keepEdits && IsEdited(combo)) return;
    combo->setEditText(SfText(text));
    SetNormal(combo);
}

void TSettingsForm::ExternalUpdate(void (TSettingsForm::*update)()) {
    // A refresh that the user did not ask for leaves the fields being edited, and Apply with
    // them.
    const bool pending = ApplyBtn->isEnabled();
    m_keepEdits = true;
    (this->*update)();
    m_keepEdits = false;
    // The page refreshes turn Apply off even when they left marked fields alone. It is turned on
    // again only if it was on before and a marked field remains; the search covers the whole
    // window, not just the page in front.
    if (pending) {
        for (QWidget* w : findChildren<QWidget*>())
            if (IsEdited(w)) {
                ApplyBtn->setEnabled(!m_disabled);
                break;
            }
    }
}

void TSettingsForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // Losing activation drops the half-made choice of a trace to add. Gaining it needs only the
    // refresh of the actions that follows.
    if (!isActiveWindow()) FormDeactivate();
    // Adding depends on the window being active.
    UpdateActions();
}

// ---- binding

QWidget* TSettingsForm::PageOf(int tag) const {
    if (!m_winSettings) return nullptr;
    const bool ac = m_winSettings->Kind() == 9;
    // The numbers stand for page roles: 0 simulation, 1 adding traces, 2 trace format, 3 screen.
    // Three of them have one page for each analysis, while AddTabSheet serves both.
    switch (tag) {
    case 0:
        return ac ? FreqTabSheet : TranTabSheet;
    case 1:
        return AddTabSheet;
    case 2:
        return ac ? FreqTracesTabSheet : TranTracesTabSheet;
    case 3:
        return ac ? FreqScreenTabSheet : TranScreenTabSheet;
    default:
        return nullptr;
    }
}

QWidget* TSettingsForm::PageNamed(const AnsiString& name) const {
    if (name.empty()) return nullptr;
    for (int i = 0; i < PageControl->count(); ++i)
        if (PageControl->widget(i)->objectName() == SfText(name)) return PageControl->widget(i);
    return nullptr;
}

// The refreshes ask this first and do nothing for a page that isn't in front. Such a page isn't
// left stale, because PageControlChange refreshes it when the user turns to it.
bool TSettingsForm::PageShown(const QWidget* page) const {
    if (!m_guiDoc || !m_winSettings) return false;
    const int index = PageControl->indexOf(const_cast<QWidget*>(page));
    return index >= 0 && PageControl->isTabVisible(index) && PageControl->currentIndex() == index;
}

// The one place where the window is tied to a document and an analysis; a null document unties it.
// It sets the pointers first, then fills the lists and pages, because CreateTranData and the
// refreshes it calls read those pointers.
void TSettingsForm::InitTranData(CGuiDoc* doc, CWinSettings* ws, QWidget* page) {
    // Settings of kind 0 name no analysis, so the binding to the same document stays as it is.
    if (ws && ws->Kind() == 0 && doc && doc == m_guiDoc) return;
    m_guiDoc = doc;
    m_traceKind = -1;
    m_cmpId = 0;
    CWinSettings* chosen = nullptr;
    if (doc && doc->m_doc) {
        // Settings of an analysis are taken as given. Otherwise the window stays with the kind it
        // showed last, but AC is kept only if the document has an AC window. Going from an AC
        // binding to a document without one therefore ends at the transient settings.
        if (ws && (ws->Kind() == 1 || ws->Kind() == 9))
            chosen = ws;
        else if (m_transient || !doc->m_freqWin)
            chosen = doc->m_tranSettings.get();
        else
            chosen = doc->m_freqSettings.get();
    }
    // All the pointers are cleared together, since the other methods test one or two of them and
    // take the rest from there. m_transient returns to true, the kind preferred at the next
    // binding.
    if (!chosen) {
        m_guiDoc = nullptr;
        m_doc = nullptr;
        m_guiTran = nullptr;
        m_tran = nullptr;
        m_winSettings = nullptr;
        m_scale = nullptr;
        m_traces = nullptr;
        m_transient = true;
    } else {
        m_winSettings = chosen;
        // These pointers are borrowed from objects that the document holds. They are valid only as
        // long as the document is, which is why DocDeleted has to untie the window.
        m_guiTran = chosen->Kind() == 9 ? doc->m_guiFreq.get() : doc->m_guiTran.get();
        m_doc = doc->m_doc.get();
        m_tran = m_guiTran ? m_guiTran->Tran() : nullptr;
        m_transient = m_guiTran ? m_guiTran->IsTransient() : chosen->Kind() != 9;
        m_traces = m_tran ? m_tran->traces.get() : nullptr;
        m_scale = chosen->scale.get();
        // Must come after m_guiDoc and m_doc are set: the method returns at once without them.
        if (chosen->Kind() == 9) UpdateACSource();
    }
    SetCaption();
    CreateCmpList();
    CreateTranData(page);
}

// Shows the tabs that fit the bound analysis, chooses the page and fills it. Visibility is set
// before the page is chosen, because the choice tests whether a tab is visible. Apply is turned
// off at the end, when the fields show stored values.
void TSettingsForm::CreateTranData(QWidget* page) {
    m_updating = true;
    const bool bound = m_guiDoc && m_winSettings;
    const int kind = bound ? m_winSettings->Kind() : 0;
    const auto visible = [this](QWidget* p, bool on) {
        PageControl->setTabVisible(PageControl->indexOf(p), on);
    };
    visible(AddTabSheet, bound && (kind == 1 || kind == 9));
    if (bound && (kind == 1 || kind == 9)) {
        TraceTypeListBox->clear();
        TraceTypeListBox->addItems(m_transient ? QStringList{"V", "I", "P"}
                                               : QStringList{"V", "I", "Z", "Gamma", "VSWR"});
    }
    TraceTypeListBox->setEnabled(bound);
    visible(TranTabSheet, bound && kind == 1);
    visible(TranScreenTabSheet, bound && kind == 1);
    visible(TranTracesTabSheet, bound && m_transient);
    visible(FreqTabSheet, bound && kind == 9);
    visible(FreqScreenTabSheet, bound && kind == 9);
    visible(FreqTracesTabSheet, bound && !m_transient);
    PageControl->setVisible(bound);
    if (bound) {
        // The page asked for wins over the remembered one. If neither can be shown, the current
        // page stays when its tab is still visible, and otherwise the trace format page of the
        // analysis is taken. A remembered AC page, for instance, is passed over for transient
        // settings because its tab is hidden.
        QWidget* active = page ? page : PageNamed(m_winSettings->settings_page);
        if (active && PageControl->isTabVisible(PageControl->indexOf(active)))
            PageControl->setCurrentWidget(active);
        else if (!PageControl->isTabVisible(PageControl->currentIndex()))
            PageControl->setCurrentWidget(m_transient ? TranTracesTabSheet : FreqTracesTabSheet);
        // Written back even when a fallback was taken, so the next binding to these settings
        // starts from the page really shown.
        m_winSettings->settings_page = PageControl->currentWidget()->objectName().toStdString();
    }
    CreateTraceList();
    UpdateActive();
    SetCaption();
    SetTraceCheckList();
    UpdateTraceCheckAll();
    QWidget* current = PageControl->currentWidget();
    AdvancedSettingsBtn->setVisible(bound && (current == TranTabSheet || current == FreqTabSheet));
    m_updating = false;
    ApplyBtn->setEnabled(false);
    UpdateActions();
}

// Runs when the user changes the page. Text left unaccepted on the previous page isn't stored: on
// return to that page UpdateActive replaces it with the stored values. Apply goes off because the
// new page has no edits yet.
void TSettingsForm::PageControlChange() {
    if (!m_winSettings) return;
    QWidget* current = PageControl->currentWidget();
    m_winSettings->settings_page = current->objectName().toStdString();
    UpdateActive();
    SetCaption();
    SetTraceCheckList();
    UpdateTraceCheckAll();
    AdvancedSettingsBtn->setVisible(current == TranTabSheet || current == FreqTabSheet);
    ApplyBtn->setEnabled(false);
}

void TSettingsForm::FormDeactivate() {
    m_updating = true;
    TraceTypeListBox->clearSelection();
    TraceTypeListBox->setCurrentRow(-1);
    m_updating = false;
    // No trace kind is chosen from here on, and the component list is rebuilt after the reset so
    // that it matches.
    m_traceKind = -1;
    CreateCmpList();
    if (m_winSettings)
        m_winSettings->settings_page = PageControl->currentWidget()->objectName().toStdString();
}

// Another document's end is ignored. For the bound one, InitTranData with nulls clears the
// borrowed pointers and hides the pages.
void TSettingsForm::DocDeleted(CGuiDoc* doc) {
    if (doc && doc == m_guiDoc) InitTranData(nullptr, nullptr, nullptr);
}

void TSettingsForm::ShowAnalysis(CGuiDoc* doc, bool transient) {
    if (!doc) return;
    // Returns when the wanted analysis is already bound, so its page and edits stay. The test is
    // true when the two sides differ: kind 1 with transient true compares false with true and
    // returns, while kind 9 with transient true goes on to rebind.
    if (doc == m_guiDoc && m_winSettings && (m_winSettings->Kind() == 9) != transient) return;
    CWinSettings* ws = transient ? doc->m_tranSettings.get() : doc->m_freqSettings.get();
    InitTranData(doc, ws, nullptr);
}

void TSettingsForm::SetCaption() {
    if (!m_winSettings || !m_doc) {
        setWindowTitle("Settings");
        return;
    }
    // A document named Amp with settings named AC, on the screen page, gives "Amp - AC settings -
    // Screen".
    AnsiString caption = m_doc->doc_name + " - " + m_winSettings->name + " settings";
    if (PageControl->isVisible() || m_guiDoc)
        caption += SfPageHint(PageControl->currentWidget()->objectName());
    setWindowTitle(SfText(caption));
}

// Enabling doesn't bring Apply back by itself; it stays off until the next change in a field, when
// Changed turns it on.
void TSettingsForm::SetDisabled(bool disabled) {
    m_disabled = disabled;
    for (QWidget* w : {static_cast<QWidget*>(SettingsToolBar), LeftPanel, RightPanel,
                       static_cast<QWidget*>(TracesCheckListBox)})
        w->setEnabled(!disabled);
    if (disabled) ApplyBtn->setEnabled(false);
    SetCaption();
}

bool TSettingsForm::CanAccept() const {
    // A computing transient run takes the new values as they come: the step through command
    // bit 1, the screen and the traces under the analysis lock that every acceptance holds.
    return m_guiDoc && m_doc && !m_disabled;
}

void TSettingsForm::TranSettingsExecute(int tag) {
    if (!m_guiDoc) return;
    // The null page lets CreateTranData return to the page remembered in the chosen settings.
    InitTranData(m_guiDoc,
                 tag == 0 ? m_guiDoc->m_tranSettings.get() : m_guiDoc->m_freqSettings.get(),
                 nullptr);
}

void TSettingsForm::TranAdvancedBtnClick() {
    if (!m_guiDoc || !TranAdvancedForm) return;
    TranAdvancedForm->m_guiDoc = m_guiDoc;
    QWidget* current = PageControl->currentWidget();
    if (current == TranTabSheet)
        TranAdvancedForm->PageControl->setCurrentWidget(TranAdvancedForm->TransientTabSheet);
    else if (current == FreqTabSheet)
        TranAdvancedForm->PageControl->setCurrentWidget(TranAdvancedForm->ACTabSheet);
    TranAdvancedForm->exec();
    // exec returns when the dialog is closed, so this shows what the document holds afterwards. It
    // has an effect only with TranTabSheet in front, and it replaces text typed there but not
    // accepted.
    UpdateTran();
}

void TSettingsForm::UpdateActions() {
    TranSettings->setEnabled(m_winSettings != nullptr);
    ACSettings->setEnabled(m_winSettings != nullptr);
    TranSettings->setChecked(m_winSettings && m_winSettings->Kind() == 1);
    ACSettings->setChecked(m_winSettings && m_winSettings->Kind() == 9);
    // These calls with false change nothing; they ask whether the command is possible now. The
    // answers depend on the current state, so UpdateActions has to run again after a change of
    // binding, refresh or activation.
    TranDataAdd->setEnabled(TracesAdd(false));
    TranDataMinus->setEnabled(TracesMinus(false));
    TranDataDelete->setEnabled(TracesDelete(false));
    TranMoveUp->setEnabled(TracesMove(false, -1));
    TranMoveDown->setEnabled(TracesMove(false, 1));
    ShowTraceListHint();
}

void TSettingsForm::ShowTraceListHint() {
    const bool running = m_guiDoc && m_guiDoc->IsSimRunning(kSfAllRuns);
    TranCheckLabel->setText(running ? "Traces are added, removed and moved once the run is "
                                      "paused or stopped"
                                    : "Check traces to be shown on the graph");
}

bool TSettingsForm::SerializeTranData(CXMLNode* node) {
    if (!node) return false;
    const bool shown = node->AttributeBool("visible", isVisible());
    // The stored place first, so that the showing keeps it in reach.
    if (!node->write && node->GetNode("Win", 0)) placed_ = true;
    SerializeWin(node, this);
    if (shown != isVisible()) {
        // setVisible runs showEvent, which would take the keyboard focus. With restoring_ set, a
        // window brought back from the preferences appears without pulling the focus from where
        // the user is.
        restoring_ = true;
        setVisible(shown);
        restoring_ = false;
    }
    return true;
}

void TSettingsForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window
    // returns. The window then keeps its place and the focus isn't moved.
    if (event->spontaneous()) return;
    // Left of the Components window's first place.
    kx9::PlaceToolWindow(this, {.corner = Qt::TopRightCorner, .beside = {394, 0}}, placed_);
    if (!restoring_) TakeFocus();
}

void TSettingsForm::TakeFocus() {
    raise();
    activateWindow();
    // The field last used on the shown page keeps the focus; else the page's first field that
    // takes typing, else the page list.
    QWidget* page = PageControl->isVisible() ? PageControl->currentWidget() : nullptr;
    if (const QWidget* focus = focusWidget();
        page && focus && page->isAncestorOf(focus) && focus->isVisible() && focus->isEnabled())
        return;
    QWidget* target = PageControl;
    if (page)
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Fields that can't be typed in are passed over. On the transient page the read-only
            // start field is skipped and the screen field gets the focus; on the AC page the
            // source list is skipped and the From field gets it.
            const auto* edit = qobject_cast<QLineEdit*>(w);
            const auto* combo = qobject_cast<QComboBox*>(w);
            if (((edit && !edit->isReadOnly()) || (combo && combo->isEditable())) &&
                w->isVisible() && w->isEnabled()) {
                target = w;
                break;
            }
        }
    target->setFocus(Qt::ActiveWindowFocusReason);
}

// ---- refresh

void TSettingsForm::UpdateActive() {
    if (!m_guiDoc || !m_winSettings) return;
    // Held over the whole refresh, so that a computing worker can't change values under the lock
    // while they are being read. AddTabSheet has no branch below, so for it only the actions are
    // refreshed.
    CTranLock lock(m_tran);
    QWidget* current = PageControl->currentWidget();
    if (current == TranTabSheet)
        UpdateTran();
    else if (current == TranTracesTabSheet)
        UpdateTranTraces();
    else if (current == TranScreenTabSheet)
        UpdateTranScreen();
    else if (current == FreqTabSheet)
        UpdateFreq();
    else if (current == FreqTracesTabSheet)
        UpdateFreqTraces();
    else if (current == FreqScreenTabSheet)
        UpdateFreqScreen();
    UpdateActions();
}

void TSettingsForm::UpdateTran() {
    if (!PageShown(TranTabSheet) || !m_doc) return;
    // Set before the first Put, since each text change calls Changed, which would otherwise turn
    // Apply on for values that are already stored.
    m_updating = true;
    Put(TranScreenEdit, sprintf3(m_doc->screen, 12));
    Put(TranStepEdit, sprintf3(m_doc->step, 12));
    ApplyBtn->setEnabled(false);
    m_updating = false;
}

void TSettingsForm::UpdateFreq() {
    if (!PageShown(FreqTabSheet) || !m_doc) return;
    m_updating = true;
    Put(FreqFromEdit, sprintf3(m_doc->ac_from, 12));
    Put(FreqToEdit, sprintf3(m_doc->ac_to, 12));
    Put(FreqPointsComboBox, std::to_string(m_doc->ac_points));
    // Index 0 is Log and 1 is Lin. A changed index signals the freqClick handler, which would
    // accept the page during its own refresh if m_updating weren't set.
    FreqScaleComboBox->setCurrentIndex(m_doc->ac_scale ? 1 : 0);
    FreqDCOPCheckBox->setChecked(m_doc->ac_dcop);
    ApplyBtn->setEnabled(false);
    m_updating = false;
}

void TSettingsForm::UpdateTranScreen() {
    if (!PageShown(TranScreenTabSheet) || !m_scale) return;
    m_updating = true;
    Put(StartEdit, sprintf3(m_scale->start, 10));
    Put(ScreenEdit, sprintf3(m_scale->screen, 10));
    ApplyBtn->setEnabled(false);
    m_updating = false;
}

void TSettingsForm::UpdateFreqScreen() {
    if (!PageShown(FreqScreenTabSheet) || !m_scale || !m_guiDoc) return;
    m_updating = true;
    const CScale& s = *m_scale;
    FreqHorLogCheckBox->setChecked(s.hlog);
    FreqVertLogCheckBox->setChecked(s.vlog);
    // dB only means something on a log magnitude axis.
    FreqVertdBCheckBox->setEnabled(s.vlog);
    FreqVertdBCheckBox->setChecked(s.db);
    Put(FreqLeftEdit, sprintf3(s.left, 10));
    Put(FreqRightEdit, sprintf3(s.right, 10));
    // The scale stores plain magnitudes, and decibels exist only in the fields. A top of 100 is
    // shown as 40 and a bottom of 1e-4 as -80. AcceptFreqScreen converts back by the same two
    // flags.
    const bool decibels = s.vlog && s.db;
    Put(FreqTopEdit, sprintf3(decibels ? 20.0 * std::log10(s.top) : s.top, 10));
    Put(FreqBotEdit, sprintf3(decibels ? 20.0 * std::log10(s.bot) : s.bot, 10));
    // The stored number is the list index: 0 Off, 1 On, 2 Separate. Reordering the items would
    // change its meaning.
    FreqPhaseComboBox->setCurrentIndex(m_guiDoc->m_phase);
    Put(FreqPhaseTopComboBox, sprintf3(s.pht, 10));
    Put(FreqPhaseBotComboBox, sprintf3(s.phb, 10));
    ApplyBtn->setEnabled(false);
    m_updating = false;
}

// ---- acceptance

namespace {

// The fields of one page, evaluated in order with the document's variables; the first that
// fails or is not a finite number shows its message and stops the page.
class CPageValues {
public:
    CPageValues(CDoc* doc, kx9::CEntryCheck& entries) : doc_(doc), entries_(entries) {}
    bool failed() const { return failed_; }
    // After a failure the remaining fields aren't evaluated and give 0, so a caller has to ask
    // failed() before using any value it read.
    double Get(const QString& text) {
        if (failed_) return 0.0;
        double v = 0.0;
        if (!formula(text.toStdString(), v, doc_)) return Fail("Invalid value\n" + m_global_errstr);
        if (std::isnan(v)) return Fail("Invalid value\nNot a number");
        // Infinity is only noted here, so that a later field with a malformed entry is reported
        // first. Finite() refuses it once the fields are read.
        if (std::isinf(v)) infinite_ = true;
        return v;
    }
    int GetWhole(const QString& text) {
        if (failed_) return 0;
        const std::optional<int> v = kx9::ReadWholeNumber(text.toStdString());
        if (!v) return int(Fail(AnsiString("Invalid value\n") + kx9::kNotWholeNumber));
        return *v;
    }
    // Infinite values are refused after all fields were read.
    bool Finite() { return failed_ || !infinite_ || !Fail("Infinite value not allowed"); }
    double Fail(const AnsiString& message) {
        // The page's refresh after the acceptance shows the stored values again.
        if (!failed_) entries_.Refuse(message);
        failed_ = true;
        return 0.0;
    }

private:
    CDoc* doc_;
    kx9::CEntryCheck& entries_;
    bool failed_ = false;
    bool infinite_ = false;
};

} // namespace

// Takes the analysis lock once for the whole acceptance; the page methods don't take it themselves
// and expect their caller to hold it. A page without a branch, such as AddTabSheet, has nothing to
// accept.
void TSettingsForm::AcceptActive() {
    if (!m_guiDoc || !m_winSettings) return;
    CTranLock lock(m_tran);
    QWidget* current = PageControl->currentWidget();
    if (current == TranTabSheet)
        AcceptTran();
    else if (current == TranTracesTabSheet)
        AcceptTranTraces();
    else if (current == TranScreenTabSheet)
        AcceptTranScreen();
    else if (current == FreqTabSheet)
        AcceptFreq();
    else if (current == FreqTracesTabSheet)
        AcceptFreqTraces();
    else if (current == FreqScreenTabSheet)
        AcceptFreqScreen();
}

void TSettingsForm::AcceptTran() {
    // While m_entries is busy, another acceptance is dropped without even a refresh, so the fields
    // are left as they are.
    if (m_entries.Busy()) return;
    if (!CanAccept()) return UpdateTran();
    CPageValues values(m_doc, m_entries);
    const double start = values.Get(TranStartEdit->text());
    const double screen = values.Get(TranScreenEdit->text());
    const double step = values.Get(TranStepEdit->text());
    // Finite() can itself record a refusal, so failed() has to be asked after it, in this order.
    if (values.Finite() && !values.failed()) {
        if (screen <= 0.0)
            values.Fail("Screen <= 0");
        else if (step <= 0.0)
            values.Fail("Step <= 0");
    }
    if (!values.failed()) {
        // Compared before the new step is stored, or the difference would be lost. The run is told
        // only after the store, so it finds the new value when it looks.
        const bool newStep = step != m_doc->step;
        m_doc->start = start;
        m_doc->screen = screen;
        m_doc->step = step;
        // A computing run reads the step once it sees the bit.
        if (newStep) m_guiDoc->SetTranContMode(1);
        m_guiDoc->Modified();
    }
    // Runs after success and refusal alike. It clears the edited marks and, after a refusal, puts
    // the stored values back in place of the rejected text.
    UpdateTran();
}

void TSettingsForm::AcceptFreq() {
    if (m_entries.Busy()) return;
    if (!CanAccept()) return UpdateFreq();
    CPageValues values(m_doc, m_entries);
    const double from = values.Get(FreqFromEdit->text());
    const double to = values.Get(FreqToEdit->text());
    const int points = values.GetWhole(FreqPointsComboBox->currentText());
    const bool linear = FreqScaleComboBox->currentIndex() != 0;
    if (values.Finite() && !values.failed()) {
        // Equal ends pass. A linear sweep may start at 0 or below: from 0 to 1000 is accepted with
        // Lin, but with Log it is refused with "From <= 0".
        if (from > to)
            values.Fail("To < From");
        else if (!linear && from <= 0.0)
            values.Fail("From <= 0");
        else if (!linear && to <= 0.0)
            values.Fail("To <= 0");
        else if (points <= 0)
            values.Fail("Points <= 0");
    }
    // Nothing is stored until all fields have passed, so a refused page leaves the document as it
    // was.
    if (!values.failed()) {
        m_doc->ac_from = from;
        m_doc->ac_to = to;
        m_doc->ac_points = points;
        m_doc->ac_scale = linear ? 1 : 0;
        m_doc->ac_dcop = FreqDCOPCheckBox->isChecked();
        m_guiDoc->Modified();
    }
    UpdateFreq();
}

void TSettingsForm::AcceptTranScreen() {
    if (m_entries.Busy()) return;
    if (!CanAccept() || !m_scale) return UpdateTranScreen();
    CPageValues values(m_doc, m_entries);
    const double start = values.Get(StartEdit->text());
    const double screen = values.Get(ScreenEdit->text());
    if (values.Finite() && !values.failed() && screen <= 0.0) values.Fail("Screen <= 0");
    if (!values.failed()) {
        m_scale->start = start;
        m_scale->screen = screen;
        m_guiDoc->Modified();
    }
    UpdateTranScreen();
    if (m_guiTran) {
        m_guiTran->DrawTran(true);
        m_guiTran->ScreenChanged();
    }
}

void TSettingsForm::AcceptFreqScreen() {
    if (m_entries.Busy()) return;
    if (!CanAccept() || !m_scale) return UpdateFreqScreen();
    CScale& s = *m_scale;
    const bool hlog = FreqHorLogCheckBox->isChecked();
    const bool vlog = FreqVertLogCheckBox->isChecked();
    bool db = FreqVertdBCheckBox->isChecked();
    CPageValues values(m_doc, m_entries);
    double left = values.Get(FreqLeftEdit->text());
    const double right = values.Get(FreqRightEdit->text());
    double top = values.Get(FreqTopEdit->text());
    double bottom = values.Get(FreqBotEdit->text());
    const double phaseTop = values.Get(FreqPhaseTopComboBox->currentText());
    const double phaseBottom = values.Get(FreqPhaseBotComboBox->currentText());
    // The typed text is in the unit the fields were shown in, so the scale's old flags decide
    // here, not the check boxes just clicked. With dB on before the click, 40 becomes 100 and -80
    // becomes 1e-4; the refresh at the end then shows them in the new unit.
    if (!values.failed() && s.vlog && s.db) {
        top = std::pow(10.0, top / 20.0);
        bottom = std::pow(10.0, bottom / 20.0);
    }
    if (values.Finite() && !values.failed()) {
        if (left >= right)
            values.Fail("Left >= Right");
        else if (hlog && left <= 0.0 && !(right > 0.0 && !s.hlog))
            values.Fail("Left <= 0");
    }
    // Reached only when the axis is just being switched from linear to logarithmic with a positive
    // right end; on an axis already logarithmic the check above refused the value. A left end of 0
    // with a right end of 1e6 becomes 1000, three decades in view.
    if (!values.failed() && hlog && left <= 0.0) left = right * 0.001;
    if (!values.failed()) {
        if (bottom >= top)
            values.Fail("Top <= Bottom");
        else if (vlog && bottom <= 0.0 && !(top > 0.0 && !s.vlog))
            values.Fail("Bottom <= 0");
    }
    // The same rule for the magnitude: switching to logarithmic with a bottom of 0 and a top of 10
    // gives a bottom of 0.01.
    if (!values.failed() && vlog && bottom <= 0.0) bottom = top * 0.001;
    if (!values.failed() && phaseTop == phaseBottom) values.Fail("Phase Top = Phase Bottom");
    if (!values.failed()) {
        // With a linear magnitude axis the dB box was disabled, so the stored choice is kept.
        if (!s.vlog) db = s.db;
        m_guiDoc->m_phase = FreqPhaseComboBox->currentIndex();
        // Each log flag must be set before its setter, because the setter bounds the range by the
        // flag. With the old linear flag, the limits of a logarithmic axis wouldn't be applied to
        // the new ends.
        s.hlog = hlog;
        s.SetFreqHor(left, right);
        s.vlog = vlog;
        s.db = db;
        s.SetFreqVert(top, bottom);
        s.SetFreqPhase(phaseTop, phaseBottom);
        m_guiDoc->Modified();
    }
    UpdateFreqScreen();
    if (m_guiTran) {
        m_guiTran->DrawTran(true);
        m_guiTran->ScreenChanged();
    }
}

// ---- the AC source

void TSettingsForm::UpdateACSource() {
    if (!m_guiDoc || !m_doc) return;
    // The earlier state is restored at the end instead of being cleared, so a caller that already
    // had m_updating set keeps it.
    const bool was = m_updating;
    m_updating = true;
    FreqSourceComboBox->clear();
    FreqSourceComboBox->setCurrentIndex(-1);
    const int old = m_doc->ac_source;
    CCmps* cmps = m_doc->cmps.get();
    int chosen = -1;
    for (int i = 0; cmps && i < cmps->Count(); ++i) {
        CCmp* cmp = cmps->GetAt(i);
        const SElemModel* model = cmp ? cmp->GetModel() : nullptr;
        if (!model || !(model->flags & TRACE_FLAG_AC_SOURCE)) continue;
        // The component's id travels as the item's data, and FreqSourceComboBoxSelect reads it
        // back, so the choice doesn't depend on the name or on the position in the list.
        FreqSourceComboBox->addItem(SfText(cmp->name), cmp->id);
        if (cmp->id == m_doc->ac_source) chosen = FreqSourceComboBox->count() - 1;
    }
    // The list selects its first item by itself; no stored source means no item.
    FreqSourceComboBox->setCurrentIndex(chosen);
    m_updating = was;
    if (FreqSourceComboBox->currentIndex() >= 0) return;
    m_doc->ac_source = 0;
    // Without a stored source nothing has changed, so the redraws below are spared.
    if (old == 0) return;
    // The stored source is gone: the Components window and the schematic show it no more.
    if (GuiShell.elem_update) GuiShell.elem_update();
    if (m_guiDoc->m_cirWin) m_guiDoc->m_cirWin->DrawCir();
}

void TSettingsForm::FreqSourceComboBoxSelect(int index) {
    if (!m_guiDoc || !m_doc || m_updating || index < 0) return;
    // Choosing the source already stored doesn't mark the document modified, though the component
    // display and the schematic are still refreshed below.
    const int id = FreqSourceComboBox->itemData(index).toInt();
    // The source is part of the document: a new one is a change to save.
    if (id != m_doc->ac_source) {
        m_doc->ac_source = id;
        m_guiDoc->Modified();
    }
    if (GuiShell.elem_update) GuiShell.elem_update();
    if (m_guiDoc->m_cirWin) m_guiDoc->m_cirWin->DrawCir();
}
