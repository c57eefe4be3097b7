#pragma once
// The Components window: the stay-on-top list of the bound document's components and net
// labels with their main values, and for the selected one its name, its element type's models
// and its parameters in the parameter list, where values are changed. A model change and a
// parameter change are each one undo step. The main window binds it to the active document.

#include "gui/common/Help.h"
#include "platform/Text.h"

#include <QWidget>

class CCmp;
class CGuiDoc;
class CParam;
class CXMLNode;
class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QTableWidget;
class QToolBar;
class QToolButton;
class TParamListFrame;

class TElemWinForm : public QWidget, public CHelpSource {
    Q_OBJECT
public:
    explicit TElemWinForm(QWidget* owner);
    ~TElemWinForm() override;

    // Sets the shell's hooks that refill this window, select and edit a component in it and
    // hold or repaint its parameter list; the destructor clears them again.
    void SetShellHooks();

    QToolBar* ToolBar1 = nullptr;
    QAction* ElemWinNextViewAction = nullptr;
    QAction* ElemWinEditCmp = nullptr;
    QAction* ElemWinAttachment = nullptr;
    QToolButton* AttachmentToolButton = nullptr;
    QAction* ElemWinHelp = nullptr;
    QAction* ElemWinUndoAction = nullptr;
    QAction* ElemWinRedoAction = nullptr;
    QSplitter* Splitter = nullptr;
    QTableWidget* CmpStringGrid = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* ElemNamePanel = nullptr;
    QComboBox* ModelsComboBox = nullptr;
    TParamListFrame* ParamFrame = nullptr;

    CGuiDoc* GuiDoc = nullptr; // not owned
    int SelectedId = 0;
    int CmpCount = 0;
    int FocusReturn = 0; // where Enter or Esc sends the focus: 0 nowhere, 1 main window, 2 grid
    CParam* LastParam = nullptr;
    QWidget* LastControl = nullptr;
    bool Closing = false;

    void InitElemWin(CGuiDoc* doc);
    bool SerializeElemWin(CXMLNode* node);
    void SetCaption();
    void EditElemWin(int id);
    // The Components command (F3): shows the window, with the keys in the value of the
    // document's one selected component when there is one, also while the window shows
    // without them; hides it from within, or when nothing is selected.
    void ShowOrHide();
    bool SelectElem(int id);
    void UpdateCmpList();
    void SetRunningElemForm(bool running);
    // The refill: the list, the selection kept where it is still listed, the selected one.
    void Update();
    void OutCmp();
    // The i-th listed component (from 0); null outside the list.
    CCmp* ListedCmp(int i) const;

    void ModelsComboBoxChange(int index);
    void ParamChanged(CParam* row, QWidget* control);
    void ParamEnter();
    // The help of the selected component's element type, else of the window; answers the context.
    int ElemWinHelpExecute();
    int HelpContextNow() override { return ElemWinHelpExecute(); }
    static constexpr int kHelpContext = 10000;
    bool ElemAttachment(bool execute, bool* attached);
    AnsiString ElemWinAttachmentHint() const;
    // The component shown, or null.
    CCmp* SelectedCmp() const;
    // The rows of cmp (null: of every component of doc) are going: the list lets go of them
    // without storing what is pending.
    void DropParams(CGuiDoc* doc, CCmp* cmp);
    // doc goes: a window bound to it lets go of it.
    void DocDeleted(CGuiDoc* doc);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateActions();
    void CellSelected(int row);
    void EditFromGrid();
    bool hooked_ = false;
    bool filling_ = false;
    // The window has a place of its own: read from the preferences or given at a showing.
    bool placed_ = false;
};

extern TElemWinForm* ElemWinForm;
