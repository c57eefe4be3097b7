#pragma once
// The editor of a code parameter: the C-like program of a code block, edited as plain text,
// checked with the blocks' own parser (the first error with its line), read from and saved to a
// text file, replaced by a template, shown with line numbers for reading, in the code font of
// the preferences, with the help topic of the word at the caret. It never writes the parameter:
// the caller takes the text back when the form closes with OK.
//
// The parameter list's editor button for a code row (kind 19):
//
//     AnsiString code = *row.Text();
//     if (TEditCodeForm::Execute(this, caption, code))
//         CodeEdited[index] = doc->StoreEditedCode(cmp, row, code);
//
// and then accepts as for any row, so that its host records the undo step.

#include "gui/common/Help.h"
#include "platform/Text.h"
#include "platform/gui/Font.h"

#include <QDialog>
#include <functional>

class QAction;
class QFileDialog;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QWidget;

class TEditCodeForm : public QDialog, public CHelpSource {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 250;
    static const char* const kTemplate;

    explicit TEditCodeForm(QWidget* parent = nullptr);

    // Shows the form modally with caption and code. True after OK, code then being the memo's
    // text (its lines joined by CR LF); false after Cancel or the close box, code unchanged.
    static bool Execute(QWidget* parent, const AnsiString& caption, AnsiString& code);
    // The same on this form.
    bool Edit(const AnsiString& caption, AnsiString& code);

    QToolBar* ToolBar = nullptr;
    QAction* OpenBtn = nullptr;
    QAction* SaveBtn = nullptr;
    QAction* ClearBtn = nullptr;
    QAction* TemplateBtn = nullptr;
    QAction* CheckBtn = nullptr;
    QAction* LineNumbersBtn = nullptr;
    QAction* FontBtn = nullptr;
    QAction* ScriptHelp = nullptr; // the Help button and F1
    QPlainTextEdit* CodeMemo = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    bool LineNumbersOn = false;
    AnsiString PlainCode; // the code as it was when the numbers were switched on
    bool CodeModified = false;

    // Runs a file dialog: the chosen file, empty when cancelled. Tests answer it.
    std::function<AnsiString(QFileDialog&)> RunFileDialog;

    // The memo's whole text, lines joined by CR LF; and set (CR LF, CR or LF line ends).
    AnsiString MemoText() const;
    void SetMemoText(const AnsiString& text);

    void FormShow();
    void UpdateButtons();
    void OpenBtnClick();
    void SaveBtnClick();
    // The file parts of Open and Save once a file is chosen.
    void OpenCodeFile(const AnsiString& fileName);
    void SaveCodeFile(const AnsiString& fileName);
    void ClearBtnClick();
    void TemplateBtnClick();
    // The first fault that keeps a block from running the code (a syntax error, an operand or
    // a value missing), with its line; empty when there is none.
    static AnsiString CodeFault(const AnsiString& text);
    // The check through the blocks' parser, reported in a message box.
    void CheckBtnClick();
    void LineNumbersBtnClick();
    void FontBtnClick();
    // The code font becomes font, and the memo's font with it.
    void CodeFontDialogApply(const kx9::CFont& font);
    // The help context of the word at the caret (the editor's own without one); the missing
    // help file is reported and nothing else opens.
    int ScriptHelpExecute();
    int HelpContextNow() override { return ScriptHelpExecute(); }
    // Takes the code; code with a fault only after the user says Yes to keeping it.
    void OkBtnClick();
    void CancelBtnClick();

    // The close box and Escape: asks before changes are left.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AnsiString ChooseFile(QFileDialog& dialog);
};
