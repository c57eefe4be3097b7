#pragma once
// Drives Qt's own file dialog as a user with the keyboard: a prefix typed into the name box
// until its completion list shows, the rest of the name, and Return where the keys go then
// (the list, while it is shown).

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

namespace kx9test {

// True when the completion list was shown before Return.
inline bool ReturnInTheCompletionList(QFileDialog& dialog, const QString& prefix,
                                      const QString& rest) {
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (!edit || !edit->completer()) return false;
    QAbstractItemView* list = edit->completer()->popup();
    edit->setFocus();
    // The folder is read in the background: the list shows once its names are known.
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i) {
        edit->clear();
        QTest::keyClicks(edit, prefix);
        shown = QTest::qWaitFor([list] { return list->isVisible(); }, 100);
    }
    QTest::keyClicks(edit, rest);
    QTest::keyClick(list->isVisible() ? static_cast<QWidget*>(list) : edit, Qt::Key_Return);
    return shown;
}

// The class names of the item views shown as windows of their own (completion lists).
inline std::vector<std::string> ShownListWindows() {
    std::vector<std::string> shown;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<const QAbstractItemView*>(w))
            shown.push_back(w->metaObject()->className());
    return shown;
}

} // namespace kx9test
