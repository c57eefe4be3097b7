/*
 * Runs file dialogs and translates filter strings into Qt's form.
 */
#include "platform/gui/FileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace kx9 {

namespace {

void HideCompletionLists(const QFileDialog& dialog) {
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (QAbstractItemView* list = completer->popup()) list->hide();
}

} // namespace

QStringList NameFilters(std::string_view filter) {
    const QStringList parts =
        QString::fromUtf8(filter.data(), qsizetype(filter.size())).split('|');
    QStringList result;
    // Parts are taken in pairs, so a last description without patterns is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // "Text (*.txt)" with "*.txt;*.log" becomes "Text (*.txt *.log)". A description that
        // starts with the bracket is kept whole.
        if (const int paren = description.indexOf('('); paren > 0)
            description = description.left(paren).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        result << description + " (" + patterns + ")";
    }
    return result;
}

QString ExecFileDialog(QFileDialog& dialog) {
    const int result = dialog.exec();
    HideCompletionLists(dialog);
    // value(0) gives an empty string when the list of chosen files is empty.
    return result == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace kx9
