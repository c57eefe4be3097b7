#pragma once
// The error dialog with a warning sign, a memo for the text and up to three controls below it:
// OK (result 1), the hidden "Advanced settings..." button (result 4) and a hidden "Do not show
// this message again" box. Its callers fill it and show it modally.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

class TCustomErrorForm : public QDialog {
    Q_OBJECT
public:
    explicit TCustomErrorForm(QWidget* owner = nullptr);

    QLabel* Image1 = nullptr;
    QTextEdit* CustomErrorMemo = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QCheckBox* DoNotShowCheckBox = nullptr;
    QPushButton* AdvancedSettingsBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The one dialog, made at start-up by the main window (null before).
extern TCustomErrorForm* CustomErrorForm;
