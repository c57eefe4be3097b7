#pragma once
// The modal schematic settings dialog of one document: its file information, its summary
// properties, the logic levels of its logic components and its own library folders. It works
// one page at a time: showing a page fills it from the document, and Apply (or OK, or Enter in
// an edit) writes back only the page on show, after every field of it has passed its check.
// Esc in an edit shows the document's values again.

#include "gui/common/EntryCheck.h"
#include "gui/shell/LibraryListEditor.h"
#include "platform/Text.h"

#include <QDialog>

class CGuiDoc;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TCirSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCirSettingsForm(QWidget* owner = nullptr);
    ~TCirSettingsForm() override;

    // Sets the shell's hook that opens this dialog; the destructor clears it again.
    void SetShellHooks();

    // The document being edited, bound only while the dialog is shown.
    CGuiDoc* GuiDoc = nullptr;
    // The working copy of the document's library folders while the Library page is on show.
    AnsiString LibPaths;
    FEditLibraries EditLibraries;

    // Binds the dialog to doc and shows it modally; true when it closed with OK.
    bool EditCirSettings(CGuiDoc* doc);
    // Fills the page on show from the document and disables Apply.
    void UpdateActive();
    // Writes the page on show back to the document; false, nothing stored, when one of its
    // fields failed its check (the message has been shown).
    bool Apply();
    void EditLibBtnClick();
    // Shows a page as selecting its tree node does.
    void ShowPage(QWidget* page);

    QTreeWidget* TreeView = nullptr;
    QStackedWidget* SettingsPageControl = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;

    QWidget* DocumentTabSheet = nullptr;
    QLabel* CreatedLabel = nullptr;
    QLabel* ModifiedLabel = nullptr;
    QLineEdit* LocationEdit = nullptr;

    QWidget* SummaryTabSheet = nullptr;
    QLineEdit* TitleEdit = nullptr;
    QLineEdit* AuthorEdit = nullptr;
    QLineEdit* OrganizationEdit = nullptr;
    QLineEdit* RevisionEdit = nullptr;
    QLineEdit* ProjectEdit = nullptr;
    QPlainTextEdit* CommentsMemo = nullptr;

    QWidget* ComponentsTabSheet = nullptr;
    QLineEdit* LogicalLowEdit = nullptr;
    QLineEdit* LogicalHighEdit = nullptr;
    QLineEdit* LogicalThresholdEdit = nullptr;

    QWidget* LibrariesTabSheet = nullptr;
    QPlainTextEdit* LibMemo = nullptr;
    QToolButton* EditLibBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPages();
    void BuildTree();
    void ShowNode(QTreeWidgetItem* node);
    void Changed();
    bool ApplySummary();
    bool ApplyLevels();
    bool ApplyLibraries();
    bool m_updating = false;
    bool m_hooked = false;
    kx9::CEntryCheck m_entries;
};

// The one dialog, made at start-up.
extern TCirSettingsForm* CirSettingsForm;
