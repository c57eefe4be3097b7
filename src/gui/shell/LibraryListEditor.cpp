#include "gui/shell/LibraryListEditor.h"

bool EditLibraryList(QWidget* parent, const AnsiString& caption, AnsiString& text) {
    (void)parent;
    (void)caption;
    (void)text;
    return false;
}
