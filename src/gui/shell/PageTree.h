#pragma once
// What the preferences and schematic settings dialogs share: a read-only tree of pages whose
// nodes each hold a page of the dialog's page control and never collapse, the row of OK,
// Cancel and Apply, and the library page's read-only list with its "Edit" button.

class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

QTreeWidget* MakePageTree(QWidget* parent, int width);
// A node under parent (a top node when parent is null) that holds page.
QTreeWidgetItem* AddPageNode(QTreeWidget* tree, QTreeWidgetItem* parent, const char* text,
                             QWidget* page);
QWidget* NodePage(const QTreeWidgetItem* node);
// Selects the first node, in tree order, that holds page; false when none does.
bool SelectPageNode(QTreeWidget* tree, const QWidget* page);

// OK, Cancel and Apply at the right of a row; none of them is the default button, so that
// Enter stays with the edits.
QHBoxLayout* MakeOkCancelApply(QWidget* parent, QPushButton** ok, QPushButton** cancel,
                               QPushButton** apply);

// A text box with both scroll bars and no line wrapping.
QPlainTextEdit* MakeListMemo(QWidget* parent, const char* name, bool readOnly);
// The library page: its label and the "Edit" button above the read-only list.
QVBoxLayout* MakeLibraryPage(QWidget* page, const char* label, QPlainTextEdit** memo,
                             const char* memoName, QToolButton** edit);
