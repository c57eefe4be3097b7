#pragma once
// The modal Sheets dialog of a document: its sheets in tab order, with add, remove, copy,
// paste, rename and the moves up and down.

#include <QDialog>

class CGuiDoc;
class QListWidget;
class QToolButton;

class TSheetsForm : public QDialog {
public:
    TSheetsForm(CGuiDoc* doc, QWidget* parent = nullptr);

    void CreateSheetsList();
    void UpdateButtons();

    void AddBtnClick();
    void RemoveBtnClick();
    void RenameBtnClick();
    void CopyBtnClick();
    void PasteBtnClick();
    // tag < 0 moves the active sheet up, else down.
    void UpDownBtnClick(int tag);
    void SheetsListBoxClick();

    QToolButton* AddBtn;
    QToolButton* RemoveBtn;
    QToolButton* CopyBtn;
    QToolButton* PasteBtn;
    QToolButton* RenameBtn;
    QToolButton* UpBtn;
    QToolButton* DownBtn;
    QListWidget* SheetsListBox;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SheetTabsChanged();

    CGuiDoc* m_doc;
};
