#pragma once
// The program's file dialogs run through one function, so that nothing of a dialog outlives it.

#include <QString>
#include <QStringList>
#include <string_view>

class QFileDialog;

namespace kx9 {

// Runs the dialog modally: the first chosen file, empty when cancelled. The completion list of
// the dialog's name box is a window of its own, which the dialog does not close when Return
// chose a file from it; it is closed with the dialog.
QString ExecFileDialog(QFileDialog& dialog);

// A filter in "description|patterns|..." form ("Text (*.txt)|*.txt|All files (*.*)|*.*") as Qt's
// name filters: each description without its bracket, followed by its patterns.
QStringList NameFilters(std::string_view filter);

} // namespace kx9
