/*
 * Supplies the common parts of the table editors' dialogs: tool buttons, the plot's image and
 * starting canvas state, and data file dialogs. The functions keep no state of their own;
 * BeginPlot reads the graph font from Preferences. For a plot, SizePlotImage comes first, and
 * after a false result there is no image to draw on.
 */
#include "gui/editors/EditorTools.h"

#include "gui/common/Preferences.h"
#include "platform/Clock.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/FileDialog.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QToolButton>
#include <algorithm>

QAction* AddEditorTool(QWidget* owner, QWidget* bar, QHBoxLayout* row, const char* name,
                       const char* text, const char* hint) {
    auto* a = new QAction(text, owner);
    a->setObjectName(name);
    a->setToolTip(hint);
    auto* button = new QToolButton(bar);
    button->setObjectName(QString(name) + "Button");
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setDefaultAction(a);
    // A button follows its action's enabled state on its own, but not its visibility.
    QObject::connect(a, &QAction::changed, button, [a, button] {
        // Equal values mean that the two disagree, as a hidden button with a visible action.
        // isHidden is asked because isVisible is also false while the dialog itself is not shown.
        if (button->isHidden() == a->isVisible()) button->setVisible(a->isVisible());
    });
    row->addWidget(button);
    return a;
}

bool SizePlotImage(QImage& image, const QWidget* box) {
    // A box without an area would give a null image, hence at least one pixel each way.
    const int w = std::max(1, box->width()), h = std::max(1, box->height());
    if (image.width() != w || image.height() != h) image = QImage(w, h, QImage::Format_RGB32);
    return !image.isNull();
}

void BeginPlot(kx9::CCanvas* canvas) {
    canvas->SetBrushColor(0xEEEEEE);
    // An image of unchanged size is reused with its old drawing, which this fill covers.
    canvas->FillRect({0, 0, canvas->Width(), canvas->Height()});
    canvas->SetPenColor(0);
    canvas->SetPenWidth(1);
    // A copy, so the colour and size set here do not alter the user's preference.
    kx9::CFont font = Preferences.TranFont;
    font.color = 0;
    font.size = 8;
    // Scales the size from 72 to 96 units per inch: 8 * 96 / 72 is about 10.7.
    canvas->SetFont(font, kx9::MulDiv(font.size, 96, 72));
}

void SetUpDataFileDialog(QFileDialog& dialog, bool save, const char* name, const QString& title) {
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving keeps Qt's default mode, which accepts a name that does not exist yet.
    if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("txt");
    // Qt preselects the first filter, so opening starts with both kinds listed and saving with
    // text files.
    if (save)
        dialog.setNameFilters({"Text (*.txt)", "CSV (*.csv)", "All files (*)"});
    else
        dialog.setNameFilters(
            {"All text files (*.csv *.txt)", "CSV (*.csv)", "Text (*.txt)", "All files (*)"});
}

QString RunDataFileDialog(const std::function<QString(QFileDialog&)>& run, QFileDialog& dialog) {
    // An empty std::function tests false and leads to the modal dialog.
    if (run) return run(dialog);
    return kx9::ExecFileDialog(dialog);
}
