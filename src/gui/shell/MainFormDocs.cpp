// The main window's document commands (New, Open, Save, Save As, Close), the list of open
// documents and the active one, and the document windows' calls into the main window.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/schematic/Sheet.h"
#include "gui/analysis/SettingsForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/shell/AboutForm.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/VarWinForm.h"
#include "gui/shell/MainForm.h"
#include "platform/FileExists.h"
#include "platform/FileIdentity.h"
#include "platform/gui/FileDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <filesystem>

namespace {

constexpr int kAllRuns = 1 | 2;

AnsiString FolderOf(const AnsiString& fileName) {
    return std::filesystem::path(fileName).parent_path().string();
}

AnsiString AbsoluteFolderOf(const AnsiString& fileName) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    return error ? FolderOf(fileName) : path.parent_path().string();
}

bool IsBackupName(const AnsiString& fileName) {
    return !fileName.empty() && fileName.back() == '~';
}

bool HasVariable(const CGuiDoc* doc) {
    const CCmps* cmps = doc->m_doc ? doc->m_doc->cmps.get() : nullptr;
    if (!cmps) return false;
    for (int i = 0; i < cmps->Count(); ++i)
        if (const CCmp* cmp = cmps->GetAt(i); cmp && cmp->IsVariable()) return true;
    return false;
}

} // namespace

void TMainForm::MakeFileDialogs() {
    if (OpenFileDialog) return;
    OpenFileDialog = new QFileDialog(this, "Open schematic");
    OpenFileDialog->setObjectName("OpenFileDialog");
    OpenFileDialog->setDefaultSuffix("kx9");
    OpenFileDialog->setFileMode(QFileDialog::ExistingFile);
    OpenFileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenFileDialog->setNameFilters(
        kx9::NameFilters("All schematic files (*.kx9,*.kx9~)|*.kx9;*.kx9~|kx9 schematic "
                         "(*.kx9)|*.kx9|kx9 backup (**.kx9~)|*.kx9~|All files (*.*)|*.*"));
    SaveDocDialog = new QFileDialog(this);
    SaveDocDialog->setObjectName("SaveDocDialog");
    SaveDocDialog->setDefaultSuffix("kx9");
    SaveDocDialog->setFileMode(QFileDialog::AnyFile);
    SaveDocDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDocDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    SaveDocDialog->setNameFilters(
        kx9::NameFilters("kx9 schematic files (*.kx9)|*.kx9|All files (*.*)|*.*"));
}

void TMainForm::ConnectDocCommands() {
    connect(Actions["FileNewDocAction"], &QAction::triggered, this, [this] { FileNewDoc(); });
    connect(Actions["FileOpenDocAction"], &QAction::triggered, this, [this] { FileOpenDoc(); });
    connect(Actions["FileSaveDocAction"], &QAction::triggered, this,
            [this] { SaveGuiDocMain(ActiveGuiDoc, false); });
    connect(Actions["FileSaveDocAsAction"], &QAction::triggered, this,
            [this] { SaveGuiDocMainAs(ActiveGuiDoc); });
    connect(Actions["FileCloseDocAction"], &QAction::triggered, this, [this] { FileClose(true); });
}

void TMainForm::SetDocShellHooks(bool set) {
    if (!set) {
        GuiShell.make_cir_window = nullptr;
        GuiShell.new_doc = nullptr;
        GuiShell.activate_form = nullptr;
        GuiShell.delete_gui_doc_main = nullptr;
        GuiShell.save_gui_doc_main = nullptr;
        GuiShell.destroy_form = nullptr;
        return;
    }
    GuiShell.make_cir_window = [this](CGuiDoc* doc) -> CCirWin* {
        return new TCirWinForm(MdiArea, doc);
    };
    GuiShell.new_doc = [this] { NewDoc(); };
    GuiShell.activate_form = [this](bool activate, CGuiDoc* doc, CWinSettings* ws) {
        ActivateForm(activate, doc, ws);
    };
    GuiShell.delete_gui_doc_main = [this](CGuiDoc* doc) { DeleteGuiDocMain(doc); };
    GuiShell.save_gui_doc_main = [this](CGuiDoc* doc, bool evenIfRunning) {
        return SaveGuiDocMain(doc, evenIfRunning);
    };
    GuiShell.destroy_form = [this](CGuiDoc* doc, CWinSettings* ws) { DestroyForm(doc, ws); };
}

void TMainForm::BindToolWindows() {
    if (ElemWinForm) ElemWinForm->InitElemWin(ActiveGuiDoc);
    if (VarWinForm) VarWinForm->InitVarWin(ActiveGuiDoc);
    // Also a document without a transient window yet: its settings are there to be set.
    if (SettingsForm) SettingsForm->InitTranData(ActiveGuiDoc, nullptr, nullptr);
}

void TMainForm::UpdateDocActions() {
    const bool canSave = ActiveGuiDoc && !ActiveGuiDoc->IsSimRunning(kAllRuns);
    Actions["FileSaveDocAction"]->setEnabled(canSave);
    Actions["FileSaveDocAsAction"]->setEnabled(canSave);
    Actions["FileCloseDocAction"]->setEnabled(FileClose(false));
}

// What follows every change of the listed or active documents.
void TMainForm::DocsChanged() {
    if (GuiShell.hide_messages) GuiShell.hide_messages();
    NavigationChanged(false);
    UpdateDocActions();
}

CGuiDoc* TMainForm::GetGuiDoc(int index) const {
    return index >= 0 && index < GetGuiDocCount() ? GuiDocList[std::size_t(index)] : nullptr;
}

bool TMainForm::CreateNewDoc() {
    CGuiDoc* const previous = ActiveGuiDoc;
    std::unique_ptr<CGuiDoc> doc;
    try {
        doc = std::make_unique<CGuiDoc>();
    } catch (...) {
        doc.reset();
    }
    if (!doc || !doc->IsValid()) {
        ActiveGuiDoc = nullptr;
        UpdateDocActions();
        return false;
    }
    auto at = std::find(GuiDocList.begin(), GuiDocList.end(), previous);
    if (previous && at != GuiDocList.end())
        GuiDocList.insert(at + 1, doc.get());
    else
        GuiDocList.push_back(doc.get());
    ActiveGuiDoc = doc.release();
    NavigationChanged(false);
    UpdateDocActions();
    return true;
}

void TMainForm::FileNewDoc() {
    if (!CreateNewDoc()) return;
    CGuiDoc* doc = ActiveGuiDoc;
    try {
        // The window links itself to the document and owns it from here on.
        auto* form = new TCirWinForm(MdiArea, doc);
        form->Form()->show();
    } catch (...) {
        // Without its window the document cannot stay listed.
        if (!doc->m_cirWin) DeleteGuiDocMain(doc);
        Err("New", "Cannot create new document");
    }
}

bool TMainForm::FileOpenDoc() {
    if (AboutForm && AboutForm->IsSplash() && AboutForm->isVisible()) {
        AboutForm->CloseTimer->stop();
        AboutForm->close();
    }
    MakeFileDialogs();
    OpenFileDialog->setDirectory(QString::fromStdString(DialogFolder(ActiveGuiDoc)));
    const AnsiString fileName = ChooseFile(*OpenFileDialog);
    if (!fileName.empty()) OpenGuiDocMain(fileName);
    return true;
}

int TMainForm::OpenGuiDocMain(AnsiString fileName) {
    const AnsiString given = fileName;
    if (!std::filesystem::path(fileName).has_extension()) fileName += ".kx9";
    if (!kx9::FileExists(fileName)) {
        // A folder is there, but is no document.
        std::error_code ec;
        if (std::filesystem::is_directory(fileName, ec))
            Err("Open", fileName + " is a folder");
        else if (std::filesystem::is_directory(given, ec))
            Err("Open", given + " is a folder");
        else
            Err("Open", "File not found:\n" + fileName);
        // No document changed: the Messages window stays as it is.
        NavigationChanged(false);
        UpdateDocActions();
        return 0;
    }
    // A file open here already is brought forward, not opened twice: two windows on one file
    // would each lose the other's edits at their saves.
    for (CGuiDoc* open : GuiDocList)
        if (open->m_doc && !open->m_doc->file_name.empty() && open->m_cirWin &&
            kx9::IsSameFile(open->m_doc->file_name, fileName)) {
            ShowDocWindow(open->m_cirWin->Form(), true);
            activateWindow();
            return 1;
        }
    if (!CreateNewDoc()) {
        Err("Open", "Cannot create new document");
        DocsChanged();
        return 0;
    }
    CGuiDoc* doc = ActiveGuiDoc;
    doc->m_error.clear();
    bool ok = false;
    try {
        ok = doc->OpenGuiDoc(fileName);
    } catch (...) {
        ok = false;
    }
    if (!doc->m_error.empty()) Err("Open", doc->m_error);
    if (!ok || !doc->m_cirWin) {
        // A failed open lists nothing: the half-read document goes with its window, if any.
        if (auto* form = dynamic_cast<TCirWinForm*>(doc->m_cirWin))
            delete form->Form();
        else
            DeleteGuiDocMain(doc);
        DocsChanged();
        return 0;
    }
    lastDocFolder_ = AbsoluteFolderOf(fileName);
    if (HasVariable(doc) && VarWinForm) VarWinForm->show();
    doc->SetCaptions();
    doc->m_cirWin->UpdateSheetTab();
    DocsChanged();
    BindToolWindows();
    if (QWidget* form = doc->m_cirWin->Form()) form->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(doc->m_cirWin->Form()))
        MdiArea->setActiveSubWindow(sub);
    activateWindow();
    return 1;
}

bool TMainForm::SaveGuiDocMain(CGuiDoc* doc, bool evenIfRunning) {
    if (!doc || !doc->m_doc) return false;
    if (!evenIfRunning && doc->IsSimRunning(kAllRuns)) return false;
    // Text typed into an editor is taken before the document is written; the keys then go
    // back to where they were, or the schematic's would do nothing until a click.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus) focus->clearFocus();
    const auto giveBack = qScopeGuard([focus] {
        if (focus && focus->isVisible() && !QApplication::focusWidget())
            focus->setFocus(Qt::OtherFocusReason);
    });
    doc->m_error.clear();
    if (!doc->m_parentDocName.empty()) return SaveGuiDocMainToAttachment(doc);
    const AnsiString fileName = doc->m_doc->file_name;
    if (fileName.empty() || IsBackupName(fileName)) return SaveGuiDocMainAs(doc, evenIfRunning);
    return WriteGuiDoc(doc, fileName);
}

bool TMainForm::SaveGuiDocMainToAttachment(CGuiDoc* doc) {
    if (!doc) return false;
    const auto named = std::find_if(GuiDocList.begin(), GuiDocList.end(), [doc](CGuiDoc* d) {
        return d != doc && d->m_doc && d->m_doc->doc_name == doc->m_parentDocName;
    });
    CGuiDoc* const parent = named != GuiDocList.end() ? *named : nullptr;
    if (!parent) {
        Err("Save", "Document with this attachment not found");
        return false;
    }
    CCmp* const cmp =
        parent->m_doc->cmps ? parent->m_doc->cmps->GetCmp(doc->m_parentCmpId) : nullptr;
    // Only a subcircuit holds a document: another model's attachment (a library's bytes, a
    // data file) is never replaced by one, nor is an enciphered component changed.
    if (!cmp || cmp->model != MODEL_SUBCIR || cmp->enciphered) {
        Err("Save", "Component with this attachment not found");
        return false;
    }
    // A run reads the attachment while it sets up, the AC run on its own thread: it is never
    // changed under a computing analysis. A paused transient keeps what it read.
    if (parent->IsSimRunning(kAllRuns)) {
        Err("Save", kSimRunningText);
        return false;
    }
    if (parent->m_tranThread && !Ask("Save", "Transient is not stopped.\nSave attachment anyway?"))
        return false;
    doc->SaveGuiDocToAttachment(cmp);
    // The subcircuit now lives in the parent's file only: closing it must ask to save.
    parent->Modified();
    SetAllCaptions();
    return true;
}

bool TMainForm::SaveGuiDocMainAs(CGuiDoc* doc, bool evenIfRunning) {
    if (!doc || !doc->m_doc) return false;
    if (!evenIfRunning && doc->IsSimRunning(kAllRuns)) return false;
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    doc->m_error.clear();
    MakeFileDialogs();
    const CDoc& d = *doc->m_doc;
    SaveDocDialog->setWindowTitle(QString::fromStdString("Save " + d.doc_name + " As"));
    SaveDocDialog->setDirectory(QString::fromStdString(DialogFolder(doc)));
    SaveDocDialog->selectFile(QString::fromStdString(d.doc_name));
    const AnsiString fileName = ChooseFile(*SaveDocDialog);
    if (fileName.empty()) return false;
    return WriteGuiDoc(doc, fileName);
}

AnsiString TMainForm::DialogFolder(const CGuiDoc* doc) const {
    if (doc && doc->m_doc)
        if (AnsiString own = FolderOf(doc->m_doc->file_name); !own.empty()) return own;
    if (!lastDocFolder_.empty()) return lastDocFolder_;
    // Never the program's folder: the user's documents are kept elsewhere.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return (QDir(documents).exists() ? documents : QDir::homePath()).toStdString();
}

void TMainForm::FocusActiveWindow() {
    // The current one: while another window has the desktop's focus, none is active.
    QMdiSubWindow* sub = MdiArea->currentSubWindow();
    if (!sub) return;
    if (const QWidget* focus = focusWidget(); focus && sub->isAncestorOf(focus)) return;
    // The control of the window that had the focus last, else its first control that takes
    // the focus, as the window area gives it on activation.
    if (QWidget* last = sub->focusWidget();
        last && last != sub && last->isVisible() && last->focusPolicy() != Qt::NoFocus) {
        last->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* w = sub->nextInFocusChain();
    while (w && w != sub && (w->focusPolicy() == Qt::NoFocus || !w->isVisible()))
        w = w->nextInFocusChain();
    if (w && sub->isAncestorOf(w))
        w->setFocus(Qt::OtherFocusReason);
    else
        sub->setFocus(Qt::OtherFocusReason);
}

AnsiString TMainForm::ChooseFile(QFileDialog& dialog) {
    // When the dialog closes, the desktop activates the main window again, which gives the
    // focus back to its focus widget, or without one (a save takes the focus off an editor)
    // to its first control, and the document window holding it becomes the active one: the
    // first of the list instead of the one saved.
    FocusActiveWindow();
    if (RunFileDialog) return RunFileDialog(dialog);
    return kx9::ExecFileDialog(dialog).toStdString();
}

bool TMainForm::WriteGuiDoc(CGuiDoc* doc, const AnsiString& fileName) {
    const bool ok = doc->SaveGuiDoc(fileName);
    if (ok) lastDocFolder_ = AbsoluteFolderOf(fileName);
    // A save the user called off has nothing to report.
    if (!ok && !doc->m_error.empty()) Err("Save", doc->m_error);
    SetAllCaptions();
    return ok;
}

bool TMainForm::FileClose(bool doIt) {
    if (!ActiveGuiDoc) return false;
    if (!doIt) return true;
    CGuiDoc* doc = ActiveGuiDoc;
    if (doc->IsFreqRunning()) {
        Err("Close", "Cannot close document: simulation is running");
        return false;
    }
    if (!doc->m_cirWin) return false;
    QWidget* form = doc->m_cirWin->Form();
    if (!form) return false;
    form->show();
    // The schematic window's close question may still refuse.
    form->close();
    return true;
}

void TMainForm::SetAllCaptions() {
    DocsChanged();
    if (ElemWinForm) ElemWinForm->SetCaption();
    if (VarWinForm) VarWinForm->SetCaption();
    for (CGuiDoc* doc : GuiDocList)
        doc->SetCaptions();
}

void TMainForm::NewDoc() {
    DocsChanged();
    BindToolWindows();
}

void TMainForm::ActivateForm(bool activate, CGuiDoc* doc, CWinSettings* ws) {
    if (!doc || !doc->m_cirWin) return;
    if (activate) {
        if (ws) ActiveWinKind = ws->Kind();
        if (doc != ActiveGuiDoc &&
            std::find(GuiDocList.begin(), GuiDocList.end(), doc) != GuiDocList.end()) {
            ActiveGuiDoc = doc;
            DocsChanged();
            BindToolWindows();
        }
        if (SettingsForm && doc == ActiveGuiDoc) SettingsForm->InitTranData(doc, ws, nullptr);
    }
    NavigationChanged(true);
    UpdateDocActions();
}

void TMainForm::DestroyForm(CGuiDoc* doc, CWinSettings* ws) {
    if (!doc || !ws) return;
    if (doc->m_tranWin) {
        ActiveWinKind = 1;
        doc->m_tranWin->ShowNormal();
    } else if (doc->m_cirWin) {
        ActiveWinKind = 0;
        if (QWidget* form = doc->m_cirWin->Form()) {
            form->show();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(form)) MdiArea->setActiveSubWindow(sub);
        }
    }
    NavigationChanged(false);
    UpdateDocActions();
}

void TMainForm::DeleteGuiDocMain(CGuiDoc* doc) {
    if (!doc) return;
    auto at = std::find(GuiDocList.begin(), GuiDocList.end(), doc);
    CGuiDoc* neighbour = nullptr;
    if (at != GuiDocList.end() && GuiDocList.size() > 1)
        neighbour = at == GuiDocList.begin() ? GuiDocList[1] : *(at - 1);
    if (at != GuiDocList.end()) GuiDocList.erase(at);
    // The neighbour's activation may come later (or never, while the program ends): the
    // active document moves off the one going now.
    if (ActiveGuiDoc == doc || !neighbour) {
        ActiveGuiDoc = neighbour;
        ActiveWinKind = 0;
    }
    if (neighbour && neighbour->m_cirWin)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(neighbour->m_cirWin->Form())) {
            if (sub->isMinimized()) sub->showNormal();
            sub->show();
            MdiArea->setActiveSubWindow(sub);
        }
    doc->m_cirWin = nullptr;
    // A run still ending keeps what it reads until it has ended.
    doc->DeleteWhenStopped();
    BindToolWindows();
    DocsChanged();
}
