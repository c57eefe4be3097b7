#pragma once
// The dialog that asks for the name of a net label placed at the cursor: a new name (the
// first free "Label" number is proposed) or one of the document's existing labels, which
// joins the new label picture to that net. The caller sets m_doc, shows it modally and, after
// OK, takes the trimmed text of NameEdit as the label's name.

#include "platform/Text.h"
#include "platform/gui/Color.h"

#include <QDialog>

class CCmps;
class CGuiDoc;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TLabelNameForm : public QDialog {
    Q_OBJECT
public:
    static constexpr TColor kErrorColor = kx9::Rgb(255, 0, 0);
    static constexpr TColor kReservedColor = kx9::Rgb(128, 0, 128);
    static constexpr TColor kTextColor = kx9::Rgb(0, 0, 0);
    static constexpr int kHelpContext = 1;

    explicit TLabelNameForm(QWidget* parent = nullptr);

    CGuiDoc* m_doc = nullptr;

    QLineEdit* NameEdit = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* ErrorLabel = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* LabelsListBox = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The trimmed name the dialog answers with.
    AnsiString Name() const;
    // The validity text's colour.
    TColor ErrorColor() const;

    void FormShow();
    void UpdateErrorLabel();
    void NameEditChange();
    void LabelsListBoxClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetError(const char* text, TColor colour, bool ok);

    CCmps* m_cmps = nullptr;
};
