/*
 * Builds widgets for dialogs with pages, as free functions that keep no state of their own. A tree
 * node carries its page as a pointer, which AddPageNode stores, NodePage reads back and
 * SelectPageNode searches for. The button row and the library page hand their new controls back
 * through pointer arguments; the caller connects them, since no click is handled here.
 */
#include "gui/shell/PageTree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <initializer_list>

QTreeWidget* MakePageTree(QWidget* parent, int width) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName("TreeView");
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setFixedWidth(width);
    // A collapse that still comes about, such as one made by code, is undone at once, so that
    // child nodes stay in view.
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                     [](QTreeWidgetItem* node) { node->setExpanded(true); });
    return tree;
}

QTreeWidgetItem* AddPageNode(QTreeWidget* tree, QTreeWidgetItem* parent, const char* text,
                             QWidget* page) {
    auto* node = parent ? new QTreeWidgetItem(parent, QStringList{text})
                        : new QTreeWidgetItem(tree, QStringList{text});
    // Stored as void*, the type that NodePage asks for; the two must change together. The node
    // does not own the page.
    node->setData(0, Qt::UserRole, QVariant::fromValue<void*>(page));
    return node;
}

QWidget* NodePage(const QTreeWidgetItem* node) {
    return node ? static_cast<QWidget*>(node->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

bool SelectPageNode(QTreeWidget* tree, const QWidget* page) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodePage(*it) == page) {
            tree->setCurrentItem(*it);
            return true;
        }
    return false;
}

// The returned row has no parent yet, so the caller must add it to a layout. The three pointers
// are written without a check, and none may be null.
QHBoxLayout* MakeOkCancelApply(QWidget* parent, QPushButton** ok, QPushButton** cancel,
                               QPushButton** apply) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    struct SButton {
        QPushButton** button;
        const char* text;
        const char* name;
    };
    for (const SButton& b : {SButton{ok, "OK", "OkBtn"}, SButton{cancel, "Cancel", "CancelBtn"},
                             SButton{apply, "Apply", "ApplyBtn"}}) {
        *b.button = new QPushButton(b.text, parent);
        (*b.button)->setObjectName(b.name);
        (*b.button)->setAutoDefault(false);
        row->addWidget(*b.button);
    }
    return row;
}

QPlainTextEdit* MakeListMemo(QWidget* parent, const char* name, bool readOnly) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(readOnly);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

QVBoxLayout* MakeLibraryPage(QWidget* page, const char* label, QPlainTextEdit** memo,
                             const char* memoName, QToolButton** edit) {
    // Becomes the layout of page at once, so page must not have one yet. It is returned so that
    // the caller can add more below the list.
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(label, page), 1);
    *edit = new QToolButton(page);
    (*edit)->setObjectName("EditLibBtn");
    (*edit)->setText("...");
    (*edit)->setToolTip("Edit");
    top->addWidget(*edit);
    *memo = MakeListMemo(page, memoName, true);
    layout->addLayout(top);
    layout->addWidget(*memo, 1);
    return layout;
}
