#pragma once
// The small modal text dialog of the sheet commands and the parameter editor: a caption, a
// line above the prompt (the reason it is asked), the prompt, and the edit with its text.

#include "platform/Text.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TRenameForm : public QDialog {
public:
    explicit TRenameForm(QWidget* parent = nullptr);

    void InitRename(const AnsiString& caption, const AnsiString& upperLine, const AnsiString& label,
                    const AnsiString& text);
    AnsiString Text() const;

    QLabel* ErrorLabel;
    QLabel* Label;
    QLineEdit* Edit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the dialog modally over the active window; true when it closed with OK, text then
// holding the edit's text as entered.
bool ExecuteRename(const AnsiString& caption, const AnsiString& upperLine, const AnsiString& label,
                   AnsiString& text);
