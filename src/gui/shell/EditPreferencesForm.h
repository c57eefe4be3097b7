#pragma once
// The modal "Preferences" dialog: a tree of pages, a header naming the page on show, OK,
// Cancel and Apply. It edits its controls, not the preferences: they are filled from the
// preference values when it opens, and the values change only on Apply (also OK and the Apply
// button of a font dialog), which tells every open window and saves the preferences file, and
// on the reset and colour-scheme buttons, which tell the windows at once.

#include "gui/common/EntryCheck.h"
#include "gui/shell/LibraryListEditor.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Font.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TEditPreferencesForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditPreferencesForm(QWidget* owner = nullptr);
    ~TEditPreferencesForm() override;

    // Sets the shell's hooks that open this dialog; the destructor clears them again.
    void SetShellHooks();

    // The page selected when the dialog opens (none: the root page); cleared on closing.
    QWidget* StartPage = nullptr;
    // The working copy of the library folders that the Library page edits.
    AnsiString LibPaths;

    // Shows the dialog modally at page (null: the root page); the dialog's result.
    int EditPreferences(QWidget* page);
    // The page of that object name ("WarningsTabSheet"); null when there is none.
    QWidget* PageNamed(const QString& name) const;

    // Fills every control from the preferences and disables Apply.
    void UpdateAllPref();
    // Checks the typed numbers first: the first that is no number or out of range says why,
    // shows its stored value again on its page, and nothing is stored (false). Then writes
    // every control back to the preferences, tells the open windows and saves the file; the
    // save's result.
    bool Apply();
    // The check of the typed numbers alone, as Apply makes it.
    bool CheckEntries();
    // The reset and colour-scheme buttons: each asks first.
    void ResetBtnClick();
    void SchemeBtnClick(int scheme);
    void EditLibBtnClick();
    // A double click on a colour list: the colour dialog on its current item.
    void EditListColor(QListWidget* list);
    // The "Font" button of one of the three fonts.
    void FontBtnClick(int which);

    // The colour dialog on a colour; true when the user chose one.
    std::function<bool(TColor&)> EditColor;
    // The font dialog on a font, with an Apply button that calls apply with the font shown;
    // true, font set, on OK.
    std::function<bool(kx9::CFont& font, const std::function<void(const kx9::CFont&)>& apply)>
        RunFontDialog;
    FEditLibraries EditLibraries;

    QTreeWidget* TreeView = nullptr;
    QLabel* CategoryPanel = nullptr;
    QStackedWidget* PageControl = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;

    QWidget* PrefTabSheet = nullptr;
    QToolButton* ResetBtn = nullptr;
    QToolButton* ResetBlacktBtn = nullptr;
    QToolButton* ResetWhiteBtn = nullptr;
    QToolButton* ResetBWBtn = nullptr;

    QWidget* AppTabSheet = nullptr;
    QCheckBox* AppBeepCheckBox = nullptr;
    QCheckBox* AppNewUpdateCheckBox = nullptr;

    QWidget* LibTabSheet = nullptr;
    QPlainTextEdit* AppLibMemo = nullptr;
    QToolButton* EditLibBtn = nullptr;

    QWidget* DocTabSheet = nullptr;
    QCheckBox* CirAutoSaveOnStartCheckBox = nullptr;
    QCheckBox* CirBackupCheckBox = nullptr;
    QLineEdit* DocAuthorEdit = nullptr;
    QLineEdit* DocOrganizationEdit = nullptr;
    QCheckBox* CirClearUndoCheckBox = nullptr;
    QCheckBox* CirClearScaleUndoCheckBox = nullptr;
    QCheckBox* DocShowFullPathCheckBox = nullptr;

    QWidget* CirViewTabSheet = nullptr;
    QComboBox* CirFontSizeComboBox = nullptr;
    QToolButton* CirFontBtn = nullptr;
    QComboBox* CirLineWidthComboBox = nullptr;
    QComboBox* CirCursWidthComboBox = nullptr;
    QCheckBox* CirGridCheckBox = nullptr;
    QListWidget* CirColorsListBox = nullptr;

    QWidget* CirElemTabSheet = nullptr;
    QComboBox* CirElemFontSizeComboBox = nullptr;
    QToolButton* CirElemFontBtn = nullptr;
    QComboBox* CirElemUnitsComboBox = nullptr;
    QLineEdit* CirElemREdit = nullptr;
    QLineEdit* CirElemCEdit = nullptr;
    QLineEdit* CirElemLEdit = nullptr;
    QLineEdit* CirElemVdEdit = nullptr;

    QWidget* WarningsTabSheet = nullptr;
    QCheckBox* CirWarningsCheckBox = nullptr;
    QCheckBox* CirWarningCheckBox[4] = {};

    QWidget* CirMouseTabSheet = nullptr;
    QComboBox* CirWheelComboBox = nullptr;
    QComboBox* CirWheelCtrlComboBox = nullptr;
    QComboBox* CirWheelShiftComboBox = nullptr;
    QComboBox* CirWheelCtrlShiftComboBox = nullptr;
    QCheckBox* CirWheelInvertZoomCheckBox = nullptr;

    QWidget* TranViewTabSheet = nullptr;
    QComboBox* TranFontSizeComboBox = nullptr;
    QToolButton* TranFontBtn = nullptr;
    QComboBox* TranLineWidthComboBox = nullptr;
    QComboBox* TranPhaseWidthComboBox = nullptr;
    QComboBox* TranDataPointSizeComboBox = nullptr;
    QComboBox* TranVertSizeComboBox = nullptr;
    QComboBox* TranHorSizeComboBox = nullptr;
    QComboBox* TranLeftRightComboBox = nullptr;
    QListWidget* TranColorsListBox = nullptr;

    QWidget* LegendTabSheet = nullptr;
    QComboBox* LegendFontSizeComboBox = nullptr;
    QComboBox* LegendFrameWidthComboBox = nullptr;
    QCheckBox* LegendColorTextCheckBox = nullptr;
    QCheckBox* LegendColorBoxCheckBox = nullptr;
    QListWidget* LegendColorsListBox = nullptr;

    QWidget* TranMouseTabSheet = nullptr;
    QComboBox* TranWheelComboBox = nullptr;
    QComboBox* TranWheelCtrlComboBox = nullptr;
    QComboBox* TranWheelShiftComboBox = nullptr;
    QComboBox* TranWheelCtrlShiftComboBox = nullptr;
    QCheckBox* TranWheelInvertZoomCheckBox = nullptr;

    QWidget* TranTabSheet = nullptr;
    QComboBox* TranStatusUpdateComboBox = nullptr;

    // The fonts of the three font dialogs: 0 schematic, 1 Components window, 2 graphs.
    kx9::CFont DialogFont[3];

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BuildTree();
    void BuildPages();
    void WatchEdits();
    void Changed();
    void WarningsChanged();
    void ShowNode(QTreeWidgetItem* node);
    QComboBox* FontSizeBox(int which) const;
    // The size typed into a font's size box; 8 when it is no whole number.
    int TypedFontSize(int which) const;
    bool m_updating = false;
    bool m_hooked = false;
    kx9::CEntryCheck m_entries;
};

// The one dialog, made at start-up.
extern TEditPreferencesForm* EditPreferencesForm;
