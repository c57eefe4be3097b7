#pragma once
// The analysis settings window: the single stay-on-top tool window that shows one analysis
// (transient or AC) of one document at a time. Its pages edit the run settings, add traces,
// format the selected traces and set the graph window's axes; beside them the list of the
// analysis' traces shows and sets which traces are selected and drawn.
//
// Every page works alike: a refresh copies the stored values into the controls and disables
// Apply; an edit turns its control light yellow and enables Apply; Apply or Enter evaluates,
// checks and stores the page, and the page is refreshed in every case, so that a refused entry
// reverts. Esc reverts without storing. Everything runs on the main thread, under the bound
// analysis' lock wherever traces or scales are read or written.

#include "gui/common/EntryCheck.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <QWidget>
#include <functional>

class CDoc;
class CGuiDoc;
class CGuiTran;
class CScale;
class CTran;
class CTrace;
class CTraces;
class CWinSettings;
class CXMLNode;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

class TSettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* owner = nullptr);
    ~TSettingsForm() override;

    // Sets the shell's hooks that reach this window; the destructor clears them again.
    void SetShellHooks();

    // ---- the binding (none of the pointers is owned)
    CGuiDoc* m_guiDoc = nullptr;
    CDoc* m_doc = nullptr;
    CGuiTran* m_guiTran = nullptr;
    CTran* m_tran = nullptr;
    CWinSettings* m_winSettings = nullptr;
    CScale* m_scale = nullptr;
    bool m_transient = true;
    CTraces* m_traces = nullptr;
    // Set while the window writes its own controls: the change handlers do nothing then.
    bool m_updating = false;
    // The add page's choice: a trace kind (-1 none) and the one component chosen (0 none).
    int m_traceKind = -1;
    int m_cmpId = 0;
    TColor m_commonColor = 0;
    bool m_colorCommon = false;
    bool m_newSelection = true;
    bool m_dblClick = false;

    // ---- controls
    QToolBar* SettingsToolBar = nullptr;
    QAction* TranSettings = nullptr;
    QAction* ACSettings = nullptr;
    QAction* TranDataAdd = nullptr;
    QAction* TranDataMinus = nullptr;
    QAction* TranDataDelete = nullptr;
    QAction* TranMoveUp = nullptr;
    QAction* TranMoveDown = nullptr;
    QWidget* LeftPanel = nullptr;
    QWidget* RightPanel = nullptr;
    QTabWidget* PageControl = nullptr;
    QToolButton* AdvancedSettingsBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;

    QWidget* TranTabSheet = nullptr;
    QLineEdit* TranStartEdit = nullptr;
    QLineEdit* TranScreenEdit = nullptr;
    QLineEdit* TranStepEdit = nullptr;

    QWidget* FreqTabSheet = nullptr;
    QComboBox* FreqSourceComboBox = nullptr;
    QLineEdit* FreqFromEdit = nullptr;
    QLineEdit* FreqToEdit = nullptr;
    QComboBox* FreqPointsComboBox = nullptr;
    QComboBox* FreqScaleComboBox = nullptr;
    QCheckBox* FreqDCOPCheckBox = nullptr;

    QWidget* AddTabSheet = nullptr;
    QToolButton* AddTraceBtn = nullptr;
    QLabel* AddTraceLabel = nullptr;
    QListWidget* TraceTypeListBox = nullptr;
    QListWidget* CmpListBox = nullptr;

    QWidget* TranTracesTabSheet = nullptr;
    QLabel* TranTraceInfoLabel = nullptr;
    QWidget* TranTracePanel = nullptr;
    QLineEdit* TranTraceExprEdit = nullptr;
    QComboBox* TranTraceScaleComboBox = nullptr;
    QToolButton* TranTraceVertAutoBtn = nullptr;
    QToolButton* TranTraceResetBtn = nullptr;
    QComboBox* TranTraceMidComboBox = nullptr;
    QWidget* TranTraceColorPaintBox = nullptr;
    QComboBox* TranTraceWidthComboBox = nullptr;
    QCheckBox* TranTraceSimpleLineCheckBox = nullptr;
    QCheckBox* TranTraceSimpleDPCheckBox = nullptr;

    QWidget* FreqTracesTabSheet = nullptr;
    QLabel* FreqTraceInfoLabel = nullptr;
    QWidget* FreqTracePanel = nullptr;
    QLineEdit* FreqTraceExprEdit = nullptr;
    QLabel* FreqTraceTypeLabel = nullptr;
    QComboBox* FreqTraceOutComboBox = nullptr;
    QWidget* FreqTraceColorPaintBox = nullptr;
    QComboBox* FreqTraceWidthComboBox = nullptr;
    QComboBox* FreqTracePhaseWidthComboBox = nullptr;
    QCheckBox* FreqTraceSimpleLineCheckBox = nullptr;
    QCheckBox* FreqTraceSimpleDPCheckBox = nullptr;

    QWidget* TranScreenTabSheet = nullptr;
    QLineEdit* StartEdit = nullptr;
    QLineEdit* ScreenEdit = nullptr;

    QWidget* FreqScreenTabSheet = nullptr;
    QCheckBox* FreqHorLogCheckBox = nullptr;
    QLineEdit* FreqLeftEdit = nullptr;
    QLineEdit* FreqRightEdit = nullptr;
    QCheckBox* FreqVertLogCheckBox = nullptr;
    QCheckBox* FreqVertdBCheckBox = nullptr;
    QLineEdit* FreqTopEdit = nullptr;
    QLineEdit* FreqBotEdit = nullptr;
    QComboBox* FreqPhaseComboBox = nullptr;
    QComboBox* FreqPhaseTopComboBox = nullptr;
    QComboBox* FreqPhaseBotComboBox = nullptr;

    QCheckBox* CheckAllTracesCheckBox = nullptr;
    QToolButton* TranSelectAllTracesBtn = nullptr;
    QListWidget* TracesCheckListBox = nullptr;
    QLabel* TranCheckLabel = nullptr;

    // ---- binding and the window as a whole
    // Binds the window to a document and one of its analyses (null: unbinds); page is one of
    // the tab pages or null for the remembered one.
    void InitTranData(CGuiDoc* doc, CWinSettings* ws, QWidget* page);
    void CreateTranData(QWidget* page);
    void SetCaption();
    // The page of the bound analysis by the settings menus' numbers: 0 simulation, 1 add
    // traces, 2 format traces, 3 screen; null when unbound or out of range.
    QWidget* PageOf(int tag) const;
    // The page of that object name ("TranTracesTabSheet"), or null.
    QWidget* PageNamed(const AnsiString& name) const;
    // The bound document goes: the window lets go of it first.
    void DocDeleted(CGuiDoc* doc);
    // Shows the transient or AC analysis of doc when it shows the other one.
    void ShowAnalysis(CGuiDoc* doc, bool transient);
    // The tool bar, pages and list disabled (during an AC run) or enabled again.
    void SetDisabled(bool disabled);
    bool SerializeTranData(CXMLNode* node);
    void PageControlChange();
    void FormDeactivate();
    void TranSettingsExecute(int tag);
    void TranAdvancedBtnClick();
    void ApplyBtnClick() { AcceptActive(); }
    // Whether an acceptance may store now: bound, and no analysis of the document computes.
    bool CanAccept() const;

    // ---- refresh and acceptance
    void UpdateActive();
    void AcceptActive();
    void UpdateTran();
    void UpdateFreq();
    void UpdateTranScreen();
    void UpdateTranHor() { UpdateTranScreen(); }
    void UpdateFreqScreen();
    void AcceptTran();
    void AcceptFreq();
    void AcceptTranScreen();
    void AcceptFreqScreen();
    void UpdateACSource();
    void FreqSourceComboBoxSelect(int index);
    // The refreshes that other windows and a running analysis send: a control that the user
    // is editing keeps its text.
    void ExternalUpdate(void (TSettingsForm::*update)());

    // ---- the trace list and the trace pages
    void CreateCmpList();
    void TraceTypeListBoxClick();
    void TraceTypeListBoxDblClick();
    void CmpListBoxClick();
    void AddSelectTraceList();
    void SelectTraceList();
    void CreateTraceList();
    void AddTraceToData(CTrace* trace, bool flag);
    void SelectOneTrace(int index, bool toggle);
    void SetTraceCheckList();
    void GetTraceCheckList();
    void UpdateTraceCheckAll();
    void UpdateTraceSelection();
    void GetTraceSelection();
    void UpdateTraceNames();
    void TracesCheckListBoxClick();
    void TracesCheckListBoxMouseUp();
    void CheckAllTracesCheckBoxClick();
    void TranSelectAllTracesBtnClick();
    bool TracesAdd(bool doIt);
    bool TracesMinus(bool doIt);
    bool TracesDelete(bool doIt);
    bool TracesMove(bool doIt, int dir);
    void UpdateTranTraces();
    void UpdateFreqTraces();
    void AcceptTranTraces();
    void AcceptFreqTraces();
    void TranTraceScaleComboBoxDropDown();
    void TranTraceVertAutoBtnClick();
    void TranTraceResetBtnClick();
    void TranTraceColorPaintBoxClick();
    // Refreshes the enabled and checked states of the tool bar's actions.
    void UpdateActions();
    // The line below the trace list: what the checks do, or, while a run computes, when the
    // list's commands come back.
    void ShowTraceListHint();

    // The colour dialog; tests answer in its place. True when a colour was chosen.
    std::function<bool(TColor&)> EditColor;

    // Makes the window the active one with the focus in the shown page's first field, so that
    // the user's keys reach it at once.
    void TakeFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // Esc from any control of the window.
    void keyPressEvent(QKeyEvent* event) override;
    void EscapeKey();
    // The window's least size: its design size, or what its pages need at the present font.
    void KeepLeastSize();
    // The Scale and Mid boxes as wide as a value of twelve digits at the present font.
    void FitValueBoxes();
    // A showing that the user asked for takes the focus; the one of a restored layout does not.
    void showEvent(QShowEvent* event) override;

private:
    void BuildToolBar();
    void BuildRunPages();
    void BuildTracePages();
    void BuildTraceList();
    void WatchEdit(QLineEdit* edit, bool keyDown);
    void WatchCombo(QComboBox* combo);
    void Changed();
    void SetNormal(QWidget* control);
    void SetEdited(QWidget* control);
    bool IsEdited(const QWidget* control) const;
    // Writes an edit or combo box unless the user's pending edit is to be kept.
    void Put(QLineEdit* edit, const AnsiString& text);
    void Put(QComboBox* combo, const AnsiString& text);
    bool PageShown(const QWidget* page) const;
    bool CountsAgree() const;
    void PaintColorBox(QWidget* box);
    bool m_keepEdits = false;
    bool m_disabled = false;
    // The box of a refused entry: while it is open, the focus and activation it takes check
    // nothing again.
    kx9::CEntryCheck m_entries;
    bool hooked_ = false;
    // The page list's width with one analysis' pages, the most it ever shows at once: the
    // window is that wide from the start, so a binding never widens it over its neighbours.
    int boundLeftWidth_ = 240;
    // The window has a place of its own: read from the preferences or given at a showing.
    bool placed_ = false;
    // Set while the preferences show or hide the window.
    bool restoring_ = false;
};

// The one window, made at start-up.
extern TSettingsForm* SettingsForm;
