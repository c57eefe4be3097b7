#pragma once
// The text-list editor: a modal dialog of text lines that holds no data of its own. A caller
// sets the caption, the lines and which optional controls show, runs it and reads the lines
// back when it closed with OK. Its tool bar appends a text file's lines, saves the lines to a
// file, empties the list and (where shown) appends a chosen folder.
//
// Callers use one of the two functions below; they run the program's single editor
// (EditStringsForm) when it exists, else one made for the call:
//
//     AnsiString folders = LibPaths;          // one folder per line
//     if (EditStringsText("Edit Libraries", folders, true)) LibPaths = folders;
//
//     AnsiString items = "1, 2,,3";           // a comma list
//     if (EditStringsCommaList("X1.IC", items)) ... // items == "1,2,3"

#include "platform/Text.h"

#include <QDialog>
#include <functional>
#include <vector>

namespace kx9 {
class StringList;
}

class QAction;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

// Shows the editor captioned caption with text as its lines (the memo's whole text), the
// folder button shown when plusButton is true. True when it closed with OK; text is then the
// memo's whole text, and unchanged otherwise.
bool EditStringsText(const AnsiString& caption, AnsiString& text, bool plusButton);

// Shows the editor captioned caption with one line for each item of the comma-separated
// commaText (each item as get_csv gives it, blanks kept, a line break in it as \n), without the
// folder button. True when it closed with OK; commaText is then the non-empty lines, trimmed of
// blanks and their escapes read, joined with commas, and unchanged otherwise.
bool EditStringsCommaList(const AnsiString& caption, AnsiString& commaText);

// Shows the editor captioned caption with lines as its lines, without the folder button and
// with the hint to change the values and click OK, which is hidden again afterwards. True when
// it closed with OK; lines are then the memo's lines, and unchanged otherwise.
bool EditStringsValues(const AnsiString& caption, kx9::StringList& lines);

class TEditStringsForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditStringsForm(QWidget* owner = nullptr);
    ~TEditStringsForm() override;

    QToolBar* ToolBar1 = nullptr;
    QAction* OpenBtn = nullptr;
    QAction* SaveBtn = nullptr;
    QAction* PlusBtn = nullptr; // hidden or shown by each caller
    QAction* ClearBtn = nullptr;
    QPlainTextEdit* EditStringsMemo = nullptr;
    QLabel* DLLVarsLabel = nullptr; // hidden unless a caller shows it
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The memo's lines, and its lines replaced.
    std::vector<AnsiString> Lines() const;
    void SetLines(const std::vector<AnsiString>& lines);
    // The memo's whole text, lines joined by line feeds.
    AnsiString Text() const;
    void SetText(const AnsiString& text);

    // Runs the dialog modally: QDialog::Accepted when OK closed it.
    int ShowModal();

    void OpenBtnClick();
    void SaveBtnClick();
    void ClearBtnClick();
    void PlusBtnClick();

    // Runs a file or folder dialog: the chosen path, empty when cancelled. Tests set it to
    // answer in place of the user; unset, the dialog runs modally.
    std::function<AnsiString(QFileDialog&)> RunFileDialog;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AnsiString Choose(QFileDialog& dialog);
    // The open (save false) or save dialog of text files.
    AnsiString ChooseTextFile(bool save);
};

// The program's single editor, made by the main window at start-up; null before.
extern TEditStringsForm* EditStringsForm;
