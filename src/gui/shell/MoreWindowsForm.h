#pragma once
// The More Windows dialog: every document window in the main window's order, one line each;
// OK or a double click brings the chosen one forward.

#include <QDialog>

class QAction;
class QListWidget;
class QPushButton;
class TMainForm;

class TMoreWindowsForm : public QDialog {
    Q_OBJECT
public:
    explicit TMoreWindowsForm(TMainForm* owner);

    QListWidget* MoreWindowsListBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void FormShow();
    void OKActionUpdate();
    void OKActionExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainForm* m_main;
};
