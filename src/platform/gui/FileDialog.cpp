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

QString ExecFileDialog(QFileDialog& dialog) {
    const int result = dialog.exec();
    HideCompletionLists(dialog);
    return result == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace kx9
