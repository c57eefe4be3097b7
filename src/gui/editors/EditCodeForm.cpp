/*
 * Lets the user edit the code of a parameter in a modal dialog and hands the text back on OK. Edit
 * fills the memo, runs the dialog and reads the memo again. Inside the memo a line ends with LF;
 * MemoText turns that into CR LF for the parser, the saved file and the caller. CodeModified goes
 * up with the memo's textChanged signal, is cleared at the end of FormShow and decides in reject
 * whether to ask. While line numbers show, the memo holds a numbered copy, PlainCode the real
 * text, and UpdateButtons locks editing.
 */
#include "gui/editors/EditCodeForm.h"

#include "blocks/CCNode.h"
#include "gui/common/ActionIcons.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "platform/FileReplace.h"
#include "platform/StringList.h"
#include "platform/Utf8.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/QtText.h"
#include "values/ErrStr.h"
#include "values/NameValue.h"
#include "values/TextFile.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

// Plain LF is enough here: SetMemoText accepts any kind of line end, and MemoText gives the text
// back with CR LF.
const char* const TEditCodeForm::kTemplate =
    "// Declare global variables here...\n\ninit() {\n// Write initialization code here...\n\n}"
    "\n\nmain() {\n// Write main code here...\n\n}\n";

namespace {

// The code font as the memo shows it: its size in points.
QFont CodeMemoFont(const kx9::CFont& font) {
    QFont f(kx9::QText(font.name));
    // Qt refuses a point size of 0 or less, so a stored size below 1 is shown as 1.
    f.setPointSize(std::max(1, font.size));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setStyleHint(QFont::Monospace);
    return f;
}

// A chosen font as the code font; the colour, which the font dialog does not show, stays.
kx9::CFont FromChosenFont(const QFont& chosen, const kx9::CFont& old) {
    kx9::CFont font = old;
    font.name = kx9::StdText(chosen.family());
    // Qt gives -1 for a font whose size was set in pixels; the old size then stays.
    if (chosen.pointSize() > 0) font.size = chosen.pointSize();
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    return font;
}

// Line ends of either kind as the memo keeps them (LF), and back as CR LF.
QString ToMemoText(const AnsiString& text) {
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR counts as a line end and swallows the LF right after it, so "a\r\nb\rc" becomes
        // "a\nb\nc" with no empty line between a and b.
        if (text[i] == '\r') {
            lf += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            lf += text[i];
        }
    }
    return kx9::QText(lf);
}

AnsiString FromMemoText(const QString& text) {
    const std::string lf = kx9::StdText(text);
    std::string crlf;
    // The reserve guesses one line end in 16 bytes: 480 bytes reserve 510. Code with shorter lines
    // just makes the string grow.
    crlf.reserve(lf.size() + lf.size() / 16);
    for (const char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

} // namespace

TEditCodeForm::TEditCodeForm(QWidget* parent) : QDialog(parent) {
    setObjectName("EditCodeForm");
    setWindowTitle("C code");
    setProperty("helpContext", kHelpContext);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(210, 180);
    resize(361, 349);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize(QSize(16, 16));
    OpenBtn = AddToolBarAction(ToolBar, "CodeOpenAction", "Open code");
    SaveBtn = AddToolBarAction(ToolBar, "CodeSaveAction", "Save code");
    ToolBar->addSeparator();
    ClearBtn = AddToolBarAction(ToolBar, "CodeClearAction", "Clear code");
    TemplateBtn = AddToolBarAction(ToolBar, "CodeTemplateAction", "Clear code and set template");
    ToolBar->addSeparator();
    CheckBtn = AddToolBarAction(ToolBar, "CodeCheckAction", "Check code");
    LineNumbersBtn =
        AddToolBarAction(ToolBar, "CodeLineNumbersAction", "Show line numbers\r\n(no editing)");
    LineNumbersBtn->setToolTip("Show line numbers\n(no editing)");
    LineNumbersBtn->setCheckable(true);
    ToolBar->addSeparator();
    FontBtn = AddToolBarAction(ToolBar, "CodeFontAction", "Select font");
    ScriptHelp = AddToolBarAction(ToolBar, "CodeHelpAction", "Help");
    ScriptHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // The shortcut works wherever the focus is in the window. UpdateButtons disables this action
    // while line numbers show, and F1 goes with it.
    ScriptHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(ScriptHelp);
    layout->addWidget(ToolBar);

    CodeMemo = new QPlainTextEdit(this);
    CodeMemo->setObjectName("CodeMemo");
    // Without wrapping, a row on the screen is one line of the code.
    CodeMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab is typed into the code instead of moving the focus to the next control.
    CodeMemo->setTabChangesFocus(false);
    CodeMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CodeMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(CodeMemo, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    panel->setMinimumHeight(40);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addStretch(1);
    OkBtn = new QPushButton("OK", panel);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setMinimumSize(68, 25);
    CancelBtn = new QPushButton("Cancel", panel);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setMinimumSize(67, 25);
    // Return belongs to the memo: no button is the default one.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addWidget(panel);

    connect(OpenBtn, &QAction::triggered, this, [this] { OpenBtnClick(); });
    connect(SaveBtn, &QAction::triggered, this, [this] { SaveBtnClick(); });
    connect(ClearBtn, &QAction::triggered, this, [this] { ClearBtnClick(); });
    connect(TemplateBtn, &QAction::triggered, this, [this] { TemplateBtnClick(); });
    connect(CheckBtn, &QAction::triggered, this, [this] { CheckBtnClick(); });
    connect(LineNumbersBtn, &QAction::triggered, this, [this] { LineNumbersBtnClick(); });
    connect(FontBtn, &QAction::triggered, this, [this] { FontBtnClick(); });
    connect(ScriptHelp, &QAction::triggered, this, [this] { ShowHelp(ScriptHelpExecute()); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // Text set by SetMemoText raises this signal too, which is why FormShow clears the flag after
    // Edit has filled the memo.
    connect(CodeMemo, &QPlainTextEdit::textChanged, this, [this] { CodeModified = true; });
}

bool TEditCodeForm::Execute(QWidget* parent, const AnsiString& caption, AnsiString& code) {
    TEditCodeForm form(parent);
    return form.Edit(caption, code);
}

// The memo is filled before exec, because showing the form runs FormShow, which takes the text
// then present as the unchanged state. After OK the line ends are CR LF even if code came in with
// LF alone: "a\nb" returns as "a\r\nb".
bool TEditCodeForm::Edit(const AnsiString& caption, AnsiString& code) {
    setWindowTitle(kx9::QText(caption));
    SetMemoText(code);
    if (exec() != QDialog::Accepted) return false;
    code = MemoText();
    return true;
}

AnsiString TEditCodeForm::MemoText() const {
    return FromMemoText(CodeMemo->toPlainText());
}

void TEditCodeForm::SetMemoText(const AnsiString& text) {
    // The comparison is made in the memo's form, so a text that differs in its line ends alone
    // keeps the caret and the undo history, which setPlainText would reset.
    const QString memo = ToMemoText(text);
    // Only a real change counts as one.
    if (memo != CodeMemo->toPlainText()) CodeMemo->setPlainText(memo);
}

void TEditCodeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as after minimising. Running FormShow then
    // would clear CodeModified in the middle of the editing.
    if (!event->spontaneous()) FormShow();
}

void TEditCodeForm::FormShow() {
    // The font is read at each showing, so a change of the preferences since the form was built is
    // taken up.
    CodeMemo->setFont(CodeMemoFont(Preferences.CodeFont));
    CodeMemo->setFocus();
    LineNumbersOn = false;
    LineNumbersBtn->setChecked(false);
    UpdateButtons();
    // Last: the caller's filling of the memo is no change.
    CodeModified = false;
}

void TEditCodeForm::UpdateButtons() {
    const bool editing = !LineNumbersOn;
    // The line number button and Cancel are left out of the locking: they are the ways back from
    // the numbered view.
    for (QAction* a : {OpenBtn, SaveBtn, ClearBtn, TemplateBtn, CheckBtn, FontBtn, ScriptHelp})
        a->setEnabled(editing);
    // OK must be off with the numbers on, since MemoText would then hand the numbers to the caller
    // as code.
    OkBtn->setEnabled(editing);
    CodeMemo->setReadOnly(!editing);
}

AnsiString TEditCodeForm::ChooseFile(QFileDialog& dialog) {
    // A function set here answers in place of the real dialog. Both callers take an empty name as
    // cancelled.
    if (RunFileDialog) return RunFileDialog(dialog);
    return kx9::StdText(kx9::ExecFileDialog(dialog));
}

void TEditCodeForm::OpenBtnClick() {
    QFileDialog dialog(this, "Open code");
    dialog.setObjectName("OpenFileDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilters(kx9::NameFilters("All text files (*.txt,*.c)|*.txt;*.c|Text "
                                           "(*.txt)|*.txt|C code (*.c)|*.c|All files (*.*)|*.*"));
    const AnsiString file = ChooseFile(dialog);
    if (!file.empty()) OpenCodeFile(file);
}

void TEditCodeForm::OpenCodeFile(const AnsiString& fileName) {
    SetMemoText("");
    TStringList lines;
    if (!LoadFromFile(&lines, fileName)) {
        Err("Open code", "Error: " + m_global_errstr);
        return;
    }
    SetMemoText(lines.Text());
    // Putting an empty text into an empty memo raises no textChanged, so the flag is also set by
    // hand.
    CodeModified = true;
}

void TEditCodeForm::SaveBtnClick() {
    QFileDialog dialog(this, "Save code");
    dialog.setObjectName("SaveCodeDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setDefaultSuffix("c");
    const QStringList filters =
        kx9::NameFilters("Text (*.txt)|*.txt|C code (*.c)|*.c|All files (*.*)|*.*");
    dialog.setNameFilters(filters);
    // The second filter, C code, is preselected to go with the default suffix c.
    dialog.selectNameFilter(filters.value(1));
    dialog.selectFile(QString());
    const AnsiString file = ChooseFile(dialog);
    if (!file.empty()) SaveCodeFile(file);
}

void TEditCodeForm::SaveCodeFile(const AnsiString& fileName) {
    TStringList lines;
    lines.SetText(MemoText());
    // The code reaches the parameter only through OK: saving leaves it marked as changed.
    if (!kx9::WriteFileReplacing(fileName, lines.Text()))
        Err("Save code", "Error: Cannot write file " + fileName);
}

void TEditCodeForm::ClearBtnClick() {
    // An empty memo has nothing to lose, so the question is skipped.
    if (!CodeMemo->toPlainText().isEmpty() && !AskBeforeLoss("", "Do you want to clear code?"))
        return;
    SetMemoText("");
    // Needed when the memo was empty already: SetMemoText then does nothing and no signal sets the
    // flag.
    CodeModified = true;
}

void TEditCodeForm::TemplateBtnClick() {
    if (!CodeMemo->toPlainText().isEmpty() &&
        !AskBeforeLoss("", "Do you want to clear code and set template?"))
        return;
    SetMemoText(kTemplate);
    // The same holds for a memo that already shows the template.
    CodeModified = true;
}

// Compiles text into a node of its own and keeps just the verdict. The position found counts a
// line end as two characters, which fits the CR LF text both callers pass from MemoText: in
// "a\r\nb" the b is at position 4.
AnsiString TEditCodeForm::CodeFault(const AnsiString& text) {
    AnsiString message;
    try {
        // The node lives inside the try block: the compiled result is dropped, and an exception
        // thrown while it is built or used ends in the handler below.
        CCNode root;
        if (root.CompileCCode(text)) return {};
        // The parser leaves its message in a global string, so it is copied at once.
        message = m_global_errstr;
    } catch (...) {
        // Whatever exception ends the parse gives this text, without a line, since no position is
        // looked up for it.
        return "No enough memory";
    }
    // The parser counts positions from 1, each line end as two characters.
    int line = 0;
    // A position below 1 names no place: line stays 0 and the message goes out without a line.
    const AnsiString lineText =
        C_error_position >= 1 ? get_line_number(text, C_error_position, line) : AnsiString();
    if (line >= 1 && !lineText.empty())
        message += "\r\nline " + std::to_string(line) + " : " + lineText;
    return message;
}

void TEditCodeForm::CheckBtnClick() {
    const AnsiString fault = CodeFault(MemoText());
    if (fault.empty())
        Done("", "No errors found");
    else
        Err("Error", fault);
}

void TEditCodeForm::LineNumbersBtnClick() {
    LineNumbersOn = !LineNumbersOn;
    if (LineNumbersOn) {
        // Switching off puts this copy back instead of stripping the prefixes, so code that itself
        // looks like "  7: " is not damaged.
        PlainCode = MemoText();
        TStringList lines;
        lines.SetText(PlainCode);
        TStringList numbered;
        for (int i = 0; i < lines.Count(); ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%3d: ", i + 1);
            numbered.Add(number + lines[i]);
        }
        SetMemoText(numbered.Text());
    } else {
        SetMemoText(PlainCode);
    }
    // Qt has already toggled the button when triggered arrives; LineNumbersOn is what counts and
    // the button follows it. setChecked raises no triggered, so this does not call itself.
    LineNumbersBtn->setChecked(LineNumbersOn);
    UpdateButtons();
}

void TEditCodeForm::FontBtnClick() {
    QFontDialog dialog(CodeMemoFont(Preferences.CodeFont), this);
    dialog.setObjectName("CodeFontDialog");
    // The Apply button is added to the dialog's own button box, a child widget that a native font
    // dialog would not have.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Apply takes the font at once, so that it stays when the dialog is then cancelled.
    if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* apply = box->addButton(QDialogButtonBox::Apply);
        // The connection has the dialog as its context and ends with it, so the captured reference
        // cannot outlive the dialog.
        connect(apply, &QPushButton::clicked, &dialog, [this, &dialog] {
            CodeFontDialogApply(FromChosenFont(dialog.currentFont(), Preferences.CodeFont));
        });
    }
    if (dialog.exec() == QDialog::Accepted)
        CodeFontDialogApply(FromChosenFont(dialog.selectedFont(), Preferences.CodeFont));
}

void TEditCodeForm::CodeFontDialogApply(const kx9::CFont& font) {
    // The preferences are shared: the next form shown takes this font in FormShow, whether or not
    // this one closes with OK.
    Preferences.CodeFont = font;
    CodeMemo->setFont(CodeMemoFont(Preferences.CodeFont));
}

int TEditCodeForm::ScriptHelpExecute() {
    HelpFileCheck();
    int context = kHelpContext;
    const QTextCursor caret = CodeMemo->textCursor();
    const int lineIndex = caret.blockNumber();
    if (lineIndex >= 0) {
        const AnsiString line = kx9::StdText(caret.block().text());
        // The caret's column in characters; the word finder counts bytes.
        const int column =
            int(kx9::StdText(caret.block().text().left(caret.positionInBlock())).size());
        const AnsiString word = FindHelpWord(line, column);
        if (!word.empty()) {
            const int found = GetHelpContext(word);
            // Without a topic above 0 the editor's own one stays. The number 258 is replaced by
            // 2581, other positive ones are used as found.
            if (found > 0) context = found == 258 ? 2581 : found;
        }
    }
    setProperty("helpContext", context);
    return context;
}

void TEditCodeForm::OkBtnClick() {
    // A block does not run with a fault the check finds: say so before the code is kept.
    AnsiString fault = CodeFault(MemoText());
    if (!fault.empty()) {
        // A long line is cut so that the box still shows the question.
        constexpr std::size_t kShown = 800;
        // Utf8Prefix makes the cut, because byte 800 may lie inside a character of several bytes.
        if (fault.size() > kShown) fault = AnsiString(kx9::Utf8Prefix(fault, kShown)) + "...";
        if (!AskBeforeLoss("Error", fault + "\r\n\r\nA run will not start with this error.\r\n"
                                            "Keep the code as it is?"))
            return;
    }
    CodeModified = false;
    accept();
}

// The Cancel button is itself the decision to drop the changes: it goes to QDialog::reject
// directly and does not ask, unlike Escape and the close box.
void TEditCodeForm::CancelBtnClick() {
    CodeModified = false;
    QDialog::reject();
}

// Returning without calling QDialog::reject keeps the form open. That works for the close box too,
// since QDialog turns a close into reject and ignores it if the form is still visible.
void TEditCodeForm::reject() {
    if (CodeModified &&
        !AskBeforeLoss("",
                       "The code has been modified\nDo you want to exit without saving the code?"))
        return;
    CodeModified = false;
    QDialog::reject();
}
