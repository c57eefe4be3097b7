#pragma once
// What the table editors' dialogs share: their row of tool buttons and the start of their plots.

#include <QString>
#include <functional>

class QAction;
class QFileDialog;
class QHBoxLayout;
class QImage;
class QWidget;
namespace kx9 {
class CCanvas;
}

// A text tool button in the row of bar, for an action of owner named name with its hint. The
// buttons are a row of their own rather than a tool bar, so that a larger font widens the
// dialog instead of hiding buttons behind an overflow menu.
QAction* AddEditorTool(QWidget* owner, QWidget* bar, QHBoxLayout* row, const char* name,
                       const char* text, const char* hint);

// The off-screen image of a plot box: made anew at the box's size (at least 1 x 1) when the
// size changed; false when it could not be made.
bool SizePlotImage(QImage& image, const QWidget* box);

// A plot's canvas before its drawing: the light grey background, a black pen of width 1 and
// the graph font in black at size 8.
void BeginPlot(kx9::CCanvas* canvas);

// The open (save false) or save dialog of a table's data file, titled title: text and CSV
// files, the default extension "txt", an opened file must exist.
void SetUpDataFileDialog(QFileDialog& dialog, bool save, const char* name, const QString& title);
// Runs a file dialog through run when a test set it, else modally: the chosen file, empty when
// cancelled.
QString RunDataFileDialog(const std::function<QString(QFileDialog&)>& run, QFileDialog& dialog);
