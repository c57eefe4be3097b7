#pragma once
// The shell's hooks that the Components and Variables windows answer together: their running
// (read-only) mode, the text pending in their parameter lists accepted, and rows dropped before
// the component behind them goes.

class CGuiDoc;
class QAction;
class QWidget;

// Sets the hooks (to the windows that exist then, ElemWinForm and VarWinForm) or clears them.
void SetToolWindowHooks(bool set);

// An action of a tool window: its object name, caption, hint and the picture of the program's
// action named icon (none for an empty name).
QAction* MakeToolWindowAction(QWidget* owner, const char* name, const char* caption,
                              const char* hint, const char* icon);
// Undo (true) or redo of doc from a tool window, with the document's replay flag set meanwhile;
// nothing without a document.
void ToolWindowUndo(CGuiDoc* doc, bool undo);
