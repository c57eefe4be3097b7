#include "gui/shell/LibraryListEditor.h"

#include "gui/editors/EditStringsForm.h"

bool EditLibraryList(QWidget* parent, const AnsiString& caption, AnsiString& text) {
    // The text-list editor centres itself on the screen; it needs no parent.
    (void)parent;
    return EditStringsText(caption, text, true);
}
