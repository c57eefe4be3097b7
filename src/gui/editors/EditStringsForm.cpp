/*
 * Lets the user edit a block of text lines in a modal form and hands the result back only when the
 * form closes with OK. The three entry functions borrow a form through WithEditor, set its
 * caption, optional controls and content, block in ShowModal and then read the memo. The memo is
 * the only store of the lines, so the tool bar commands that add lines read it whole, extend the
 * copy and write it back. A shared form keeps its widgets' state from one call to the next, so an
 * entry function has to set or restore whatever another may have changed.
 */
#include "gui/editors/EditStringsForm.h"

#include "gui/common/ActionIcons.h"
#include "gui/editors/CommaList.h"
#include "gui/common/GuiFuncs.h"
#include "platform/StringList.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Layout.h"
#include "platform/gui/QtText.h"
#include "values/ErrStr.h"
#include "values/NameValue.h"
#include "values/TextFile.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

using kx9::QText;

// Not an owning pointer: the form's destructor resets it, so WithEditor falls back to a temporary
// form instead of using a destroyed one.
TEditStringsForm* EditStringsForm = nullptr;

namespace {

const char* const kTextFilter = "Text (*.txt)|*.txt|All files (*.*)|*.*";

// The program's editor, or one for this call alone.
template <class F>
bool WithEditor(F&& use) {
    if (EditStringsForm) return use(*EditStringsForm);
    // This form is destroyed on return, so use must copy out whatever it needs before it ends.
    TEditStringsForm form;
    return use(form);
}

} // namespace

bool EditStringsText(const AnsiString& caption, AnsiString& text, bool plusButton) {
    return WithEditor([&](TEditStringsForm& form) {
        form.setWindowTitle(QText(caption));
        form.PlusBtn->setVisible(plusButton);
        form.SetText(text);
        // Leaving here, before the assignment, is what keeps the caller's text unchanged on
        // Cancel.
        if (form.ShowModal() != QDialog::Accepted) return false;
        text = form.Text();
        return true;
    });
}

bool EditStringsValues(const AnsiString& caption, kx9::StringList& lines) {
    return WithEditor([&](TEditStringsForm& form) {
        form.setWindowTitle(QText(caption));
        form.PlusBtn->setVisible(false);
        form.SetLines(lines.Items());
        form.DLLVarsLabel->show();
        const bool ok = form.ShowModal() == QDialog::Accepted;
        // Hidden before the result is tested, so that OK and Cancel both restore it; the other two
        // entry functions do not touch this label and would show it on the shared form.
        form.DLLVarsLabel->hide();
        if (!ok) return false;
        lines.Clear();
        // The vector from Lines() lives until the loop ends, so its strings can be given up to the
        // list.
        for (AnsiString& line : form.Lines())
            lines.Add(std::move(line));
        return true;
    });
}

bool EditStringsCommaList(const AnsiString& caption, AnsiString& commaText) {
    return WithEditor([&](TEditStringsForm& form) {
        form.setWindowTitle(QText(caption));
        form.PlusBtn->setVisible(false);
        form.SetLines(CommaListLines(commaText));
        if (form.ShowModal() != QDialog::Accepted) return false;
        // OK normalises the list even when nothing was typed: an empty item, shown as an empty
        // line, is gone after the joining.
        commaText = JoinCommaList(form.Lines());
        return true;
    });
}

TEditStringsForm::TEditStringsForm(QWidget* owner) : QDialog(owner) {
    setObjectName("EditStringsForm");
    setWindowTitle("Text list");
    setSizeGripEnabled(true);
    setMinimumSize(210, 180);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setIconSize({16, 16});
    // The hint doubles as the action's text, and the tool bar owns the action.
    auto add = [this](const char* name, const char* hint, const char* icon) {
        QAction* action = ToolBar1->addAction(hint);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setIcon(ActionIcon(icon));
        return action;
    };
    OpenBtn = add("OpenBtn", "Open data", "FileOpenDocAction");
    SaveBtn = add("SaveBtn", "Save data", "FileSaveDocAction");
    ToolBar1->addSeparator();
    PlusBtn = add("PlusBtn", "Add library", "");
    ClearBtn = add("ClearBtn", "Delete all data", "EditDeleteAction");
    connect(OpenBtn, &QAction::triggered, this, &TEditStringsForm::OpenBtnClick);
    connect(SaveBtn, &QAction::triggered, this, &TEditStringsForm::SaveBtnClick);
    connect(PlusBtn, &QAction::triggered, this, &TEditStringsForm::PlusBtnClick);
    connect(ClearBtn, &QAction::triggered, this, &TEditStringsForm::ClearBtnClick);

    EditStringsMemo = new QPlainTextEdit(this);
    EditStringsMemo->setObjectName("EditStringsMemo");
    // Without wrapping, one row on the screen is one item of the list.
    EditStringsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab types a tab character into the text instead of moving to the buttons.
    EditStringsMemo->setTabChangesFocus(false);
    EditStringsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditStringsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    DLLVarsLabel = new QLabel("Change values and click OK to apply", this);
    DLLVarsLabel->setObjectName("DLLVarsLabel");
    DLLVarsLabel->hide();
    OkBtn = new QPushButton("OK", this);
    OkBtn->setObjectName("OkBtn");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    // Enter in the memo starts a new line: no default button.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    // accept and reject end the exec() in ShowModal, whose result the entry functions compare with
    // QDialog::Accepted.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DLLVarsLabel);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ToolBar1);
    // The stretch of 1 gives the memo the extra height when the dialog grows.
    column->addWidget(EditStringsMemo, 1);
    column->addLayout(bottom);
    kx9::LayoutAtLeast(this, {422, 276})->addLayout(column, 0, 0);
}

TEditStringsForm::~TEditStringsForm() {
    if (EditStringsForm == this) EditStringsForm = nullptr;
}

std::vector<AnsiString> TEditStringsForm::Lines() const {
    std::vector<AnsiString> lines;
    const QString text = EditStringsMemo->toPlainText();
    // Splitting an empty text would give one empty line, not none; an appended file would then
    // start below a blank line.
    if (text.isEmpty()) return lines;
    // Empty parts are kept: "a\n\nb" gives three lines, and a final line feed gives an empty last
    // one.
    for (const QString& line : text.split('\n'))
        lines.push_back(kx9::StdText(line));
    return lines;
}

// The round trip through Lines() is not exact for every input: an item holding a line feed comes
// back as two, and a single empty item as none. Setting the text also drops the memo's undo
// history.
void TEditStringsForm::SetLines(const std::vector<AnsiString>& lines) {
    QStringList list;
    for (const AnsiString& line : lines)
        list << QText(line);
    EditStringsMemo->setPlainText(list.join('\n'));
}

AnsiString TEditStringsForm::Text() const {
    return kx9::StdText(EditStringsMemo->toPlainText());
}

void TEditStringsForm::SetText(const AnsiString& text) {
    EditStringsMemo->setPlainText(QText(text));
}

int TEditStringsForm::ShowModal() {
    return exec();
}

void TEditStringsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done at each showing, since a reused form may still have its focus on a button.
    EditStringsMemo->setFocus();
}

AnsiString TEditStringsForm::Choose(QFileDialog& dialog) {
    if (RunFileDialog) return RunFileDialog(dialog);
    return kx9::StdText(kx9::ExecFileDialog(dialog));
}

AnsiString TEditStringsForm::ChooseTextFile(bool save) {
    QFileDialog dialog(this, save ? "Save data" : "Open text");
    dialog.setObjectName(save ? "SaveDialog" : "OpenFileDialog");
    // Added to a name typed without an extension: "list" becomes "list.txt".
    dialog.setDefaultSuffix("txt");
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setNameFilters(kx9::NameFilters(kTextFilter));
    return Choose(dialog);
}

void TEditStringsForm::OpenBtnClick() {
    const AnsiString file = ChooseTextFile(false);
    if (file.empty()) return;
    TStringList lines;
    // Read into a separate list first, so a failed load leaves the memo as it was.
    if (!LoadFromFile(&lines, file)) {
        Err("Open text", "Error: " + m_global_errstr);
        return;
    }
    // The file's lines follow those already in the memo.
    std::vector<AnsiString> all = Lines();
    for (int i = 0; i < lines.Count(); ++i)
        all.push_back(lines[i]);
    SetLines(all);
}

void TEditStringsForm::SaveBtnClick() {
    const AnsiString file = ChooseTextFile(true);
    if (file.empty()) return;
    // Binary mode keeps each line end a single line feed on Windows too; an existing file is
    // emptied at once.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        // Copied first, because building the message may change errno.
        const int error = errno;
        Err("Save text", "Error: Cannot create file " + file + ". " + std::strerror(error));
        return;
    }
    // The last line gets a line feed as well, and an empty memo writes an empty file.
    for (const AnsiString& line : Lines())
        out << line << '\n';
    // Closing flushes the buffer, so a write that fails only now, as on a full disk, still shows
    // in the test below.
    out.close();
    if (!out) Err("Save", "Error");
}

// Only the memo is emptied; the caller's data stays until OK, so Cancel still keeps it.
void TEditStringsForm::ClearBtnClick() {
    EditStringsMemo->clear();
}

void TEditStringsForm::PlusBtnClick() {
    QFileDialog dialog(this, "Add library");
    dialog.setObjectName("FolderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const AnsiString folder = Choose(dialog);
    if (folder.empty()) return;
    // Appended even when already listed.
    std::vector<AnsiString> all = Lines();
    all.push_back(folder);
    SetLines(all);
}
