#pragma once
// The modal "Advanced settings" dialog: the transient step control, the convergence time-out,
// data compression, the solver's machine zero, Z0 of the AC reflection traces and the z
// parameter of z-domain blocks, all fields of the document core. The caller sets the document,
// shows the dialog modally and finds the settings stored when it closes with result 1.

#include "gui/common/EntryCheck.h"
#include "platform/Text.h"

#include <QDialog>

class CDoc;
class CGuiDoc;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TTranAdvancedForm : public QDialog {
    Q_OBJECT
public:
    explicit TTranAdvancedForm(QWidget* owner = nullptr);

    CGuiDoc* m_guiDoc = nullptr; // set by the caller before showing
    CDoc* m_doc = nullptr;       // taken when shown
    int m_stepMode = 0;          // the combo's choice, 0 constant step .. 4 custom

    QTabWidget* PageControl = nullptr;
    QWidget* TransientTabSheet = nullptr;
    QWidget* ACTabSheet = nullptr;
    QGroupBox* OptionsGroupBox = nullptr;
    QComboBox* TranStepComboBox = nullptr;
    QLabel* StepMultipliersLabel = nullptr;
    QLineEdit* TranSwitchStepEdit = nullptr;
    QLabel* TranSwitchStepLabel = nullptr;
    QLineEdit* TranFirstStepEdit = nullptr;
    QLabel* TranFirstStepLabel = nullptr;
    QCheckBox* TranSuppressOscillationsCheckBox = nullptr;
    QGroupBox* SwitchingGroupBox = nullptr;
    QLineEdit* TranTimeoutEdit = nullptr;
    QCheckBox* TranIgnoreSwitchingErrorCheckBox = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* TranCompressCheckBox = nullptr;
    QCheckBox* TranSBSCheckBox = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Z0ReEdit = nullptr;
    QLineEdit* Z0ImEdit = nullptr;
    QGroupBox* ZparGroupBox = nullptr;
    QComboBox* ZParamComboBox = nullptr;
    QLineEdit* ZeroEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Fills the controls from the document; OK only while no analysis of it runs.
    void FormShow();
    void TranStepComboBoxChange();
    // The multipliers of the chosen mode; only the custom ones may be edited.
    void UpdateTranSteps();
    // Checks every field; only when all pass are they stored, the document marked modified, a
    // paused run told to set itself up again, and the dialog closed with result 1. The first
    // field that fails shows its message, shows its stored value again and nothing is stored.
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    kx9::CEntryCheck m_entries;
};

// The one dialog, made at start-up.
extern TTranAdvancedForm* TranAdvancedForm;
