#pragma once
// The Variables window: one parameter row per variable of the bound document, where values are
// changed (each change one undo step), with Add (a name proposed VarN), Remove and Delete all.
// The main window binds it to the active document.

#include "platform/Text.h"

#include <QWidget>

class CCmp;
class CGuiDoc;
class CParam;
class CXMLNode;
class QAction;
class QToolBar;
class TParamListFrame;

class TVarWinForm : public QWidget {
    Q_OBJECT
public:
    // The general help: the window has no help of its own.
    static constexpr int kHelpContext = 1;
    explicit TVarWinForm(QWidget* owner);
    ~TVarWinForm() override;

    // Sets the shell's hooks that select a variable in this window and rebuild its rows; the
    // destructor clears them again.
    void SetShellHooks();

    QToolBar* ToolBar = nullptr;
    QAction* VarWinPlus = nullptr;
    QAction* VarWinMinus = nullptr;
    QAction* VarWinDelete = nullptr;
    QAction* VarWinUndoAction = nullptr;
    QAction* VarWinRedoAction = nullptr;
    TParamListFrame* ParamFrame = nullptr;

    CGuiDoc* GuiDoc = nullptr; // not owned
    int VarCount = 0;
    CParam* LastParam = nullptr;
    QWidget* LastControl = nullptr;
    bool Closing = false;

    void InitVarWin(CGuiDoc* doc);
    void SetCaption();
    bool SerializeVarWin(CXMLNode* node);
    void UpdateVarList();
    void SelectVar(int id);
    void SetRunningVarForm(bool running);
    bool VarPlus(bool execute);
    bool VarMinus(bool execute);
    bool VarDelete(bool execute);
    // The k-th variable (from 0); null outside.
    CCmp* Variable(int k) const;
    void ParamChanged(CParam* row, QWidget* control);
    // The rows of cmp (null: of every component of doc) are going: they are let go of without
    // storing what is pending.
    void DropParams(CGuiDoc* doc, CCmp* cmp);
    void DocDeleted(CGuiDoc* doc);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateActions();
    bool hooked_ = false;
    // The window has a place of its own: read from the preferences or given at a showing.
    bool placed_ = false;
};

extern TVarWinForm* VarWinForm;
