// The schematic settings dialog: its pages, the filling and writing of the page on show, the
// check of the logic levels and the keys of its edits.

#include "gui/shell/CirSettingsForm.h"

#include "document/Doc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/document/GuiDoc.h"
#include "gui/shell/PageTree.h"
#include "platform/gui/Layout.h"
#include "platform/gui/QtText.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NumText.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

// Edits one document through four pages, moving values between its stored fields and the page on
// show. EditCirSettings binds GuiDoc and runs the dialog, and the show event rebuilds the tree and
// calls UpdateActive, which fills the current page and disables Apply. Apply picks the writer for
// that page, and after a success the page is filled again from the document. Moving to another
// page also refills, so entries that were typed but not applied are dropped. m_updating is set
// during a fill so that its change signals do not enable Apply.
TCirSettingsForm* CirSettingsForm = nullptr;

namespace {

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// A level typed into an edit, evaluated with the document's variables; empty, with the
// message, when it is no finite number.
std::optional<double> Level(const QLineEdit* edit, CDoc* doc, const char* name,
                            AnsiString& message) {
    double v = 0.0;
    // A failed evaluation leaves its reason in m_global_errstr, so the message is composed from it
    // at once, under the level's name.
    if (!formula(kx9::StdText(edit->text()), v, doc)) {
        message = AnsiString(name) + ":\n" + m_global_errstr;
        return std::nullopt;
    }
    // An evaluation can succeed and still give infinity or NaN. An infinite high level would pass
    // the comparisons in ApplyLevels, being above each finite low level and threshold, so it has
    // to be stopped here.
    if (!std::isfinite(v)) {
        message = AnsiString(name) + ":\nInfinite value not allowed";
        return std::nullopt;
    }
    return v;
}

} // namespace

TCirSettingsForm::TCirSettingsForm(QWidget* owner) : QDialog(owner) {
    setObjectName("CirSettingsForm");
    setWindowTitle("Schematic settings");
    EditLibraries = EditLibraryList;

    TreeView = MakePageTree(this, 140);
    SettingsPageControl = new QStackedWidget(this);
    SettingsPageControl->setObjectName("SettingsPageControl");
    // Creates the edits, the memo and the library button that the connections below use, so it has
    // to run before them.
    BuildPages();

    auto* body = new QHBoxLayout;
    body->addWidget(TreeView);
    body->addWidget(SettingsPageControl, 1);
    auto* form = new QVBoxLayout;
    form->addLayout(body, 1);
    form->addLayout(MakeOkCancelApply(this, &OkBtn, &CancelBtn, &ApplyBtn));
    kx9::LayoutAtLeast(this, {587, 477})->addLayout(form, 0, 0);

    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { ShowNode(node); });
    // The dialog stays open when Apply refuses an entry. On the Document page Apply has nothing to
    // write and returns true, so OK simply closes.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (!Apply()) return;
        UpdateActive();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyBtn, &QPushButton::clicked, this, [this] {
        if (Apply()) UpdateActive();
    });
    connect(EditLibBtn, &QToolButton::clicked, this, [this] { EditLibBtnClick(); });
    // These edits and CommentsMemo below get both the change signal and the key filter.
    // LocationEdit and LibMemo get neither, so Esc there takes QDialog's usual course.
    for (QLineEdit* edit : {TitleEdit, AuthorEdit, OrganizationEdit, RevisionEdit, ProjectEdit,
                            LogicalLowEdit, LogicalHighEdit, LogicalThresholdEdit}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
        edit->installEventFilter(this);
    }
    connect(CommentsMemo, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    CommentsMemo->installEventFilter(this);
    BuildTree();
    ApplyBtn->setEnabled(false);
}

TCirSettingsForm::~TCirSettingsForm() {
    // The hook holds this pointer, so it must not outlive the dialog. It is cleared just when this
    // instance set it, which leaves another instance's hook alone.
    if (m_hooked) GuiShell.edit_cir_settings = nullptr;
    if (CirSettingsForm == this) CirSettingsForm = nullptr;
}

void TCirSettingsForm::SetShellHooks() {
    m_hooked = true;
    GuiShell.edit_cir_settings = [this](CGuiDoc* doc) { return EditCirSettings(doc); };
}

void TCirSettingsForm::BuildPages() {
    DocumentTabSheet = new QWidget;
    DocumentTabSheet->setObjectName("DocumentTabSheet");
    {
        auto* layout = new QFormLayout(DocumentTabSheet);
        CreatedLabel = new QLabel(DocumentTabSheet);
        CreatedLabel->setObjectName("CreatedLabel");
        ModifiedLabel = new QLabel(DocumentTabSheet);
        ModifiedLabel->setObjectName("ModifiedLabel");
        LocationEdit = MakeEdit(DocumentTabSheet, "LocationEdit");
        // The path is shown for information; Apply has no branch that writes the Document page.
        LocationEdit->setReadOnly(true);
        layout->addRow("Created:", CreatedLabel);
        layout->addRow("Modified:", ModifiedLabel);
        layout->addRow("Location:", LocationEdit);
    }
    SummaryTabSheet = new QWidget;
    SummaryTabSheet->setObjectName("SummaryTabSheet");
    {
        auto* layout = new QFormLayout(SummaryTabSheet);
        TitleEdit = MakeEdit(SummaryTabSheet, "TitleEdit");
        AuthorEdit = MakeEdit(SummaryTabSheet, "AuthorEdit");
        OrganizationEdit = MakeEdit(SummaryTabSheet, "OrganizationEdit");
        RevisionEdit = MakeEdit(SummaryTabSheet, "RevisionEdit");
        ProjectEdit = MakeEdit(SummaryTabSheet, "ProjectEdit");
        CommentsMemo = MakeListMemo(SummaryTabSheet, "CommentsMemo", false);
        layout->addRow("Title:", TitleEdit);
        layout->addRow("Author:", AuthorEdit);
        layout->addRow("Organization:", OrganizationEdit);
        layout->addRow("Revision:", RevisionEdit);
        layout->addRow("Project:", ProjectEdit);
        layout->addRow("Comments:", CommentsMemo);
    }
    ComponentsTabSheet = new QWidget;
    ComponentsTabSheet->setObjectName("ComponentsTabSheet");
    {
        auto* layout = new QVBoxLayout(ComponentsTabSheet);
        auto* group = new QGroupBox(" Logical levels ", ComponentsTabSheet);
        auto* levels = new QFormLayout(group);
        LogicalLowEdit = MakeEdit(group, "LogicalLowEdit");
        LogicalHighEdit = MakeEdit(group, "LogicalHighEdit");
        LogicalThresholdEdit = MakeEdit(group, "LogicalThresholdEdit");
        levels->addRow("Low, V", LogicalLowEdit);
        levels->addRow("High, V", LogicalHighEdit);
        levels->addRow("Threshold, V", LogicalThresholdEdit);
        layout->addWidget(group);
        layout->addStretch();
    }
    LibrariesTabSheet = new QWidget;
    LibrariesTabSheet->setObjectName("LibrariesTabSheet");
    {
        MakeLibraryPage(LibrariesTabSheet, "Library path for subcircuits, C-code, and DLL",
                        &LibMemo, "LibMemo", &EditLibBtn);
    }
    // The pages are created without a parent; adding them to the stack gives them one, which then
    // owns and deletes them.
    for (QWidget* page : {DocumentTabSheet, SummaryTabSheet, ComponentsTabSheet, LibrariesTabSheet})
        SettingsPageControl->addWidget(page);
}

void TCirSettingsForm::BuildTree() {
    // Signals are blocked because clearing and selecting would otherwise run ShowNode for each
    // change of the current item. The page is therefore switched by hand below, and the caller has
    // to fill it: showEvent calls UpdateActive straight afterwards.
    const QSignalBlocker block(TreeView);
    TreeView->clear();
    QTreeWidgetItem* root = AddPageNode(TreeView, nullptr, "Document", DocumentTabSheet);
    AddPageNode(TreeView, root, "Summary", SummaryTabSheet);
    AddPageNode(TreeView, root, "Components ", ComponentsTabSheet);
    AddPageNode(TreeView, root, "Library", LibrariesTabSheet);
    TreeView->setCurrentItem(root);
    SettingsPageControl->setCurrentWidget(DocumentTabSheet);
    TreeView->expandAll();
}

void TCirSettingsForm::ShowNode(QTreeWidgetItem* node) {
    // A node without a page leaves the current page on show, but that page is still refilled and
    // loses what was typed.
    if (QWidget* page = NodePage(node)) SettingsPageControl->setCurrentWidget(page);
    UpdateActive();
}

void TCirSettingsForm::ShowPage(QWidget* page) {
    SelectPageNode(TreeView, page);
}

bool TCirSettingsForm::EditCirSettings(CGuiDoc* doc) {
    // Without a document there is nothing to fill or write, so the dialog does not open and the
    // caller gets the same false as after Cancel.
    if (!doc || !doc->m_doc) return false;
    GuiDoc = doc;
    // GuiDoc must be set before exec, because showEvent reads it for the title and the fill. It is
    // cleared afterwards so that no pointer to the document is kept between runs.
    const bool ok = exec() == QDialog::Accepted;
    GuiDoc = nullptr;
    return ok;
}

void TCirSettingsForm::showEvent(QShowEvent* event) {
    if (GuiDoc && GuiDoc->m_doc)
        setWindowTitle(kx9::QText(" " + GuiDoc->m_doc->doc_name + " - Settings"));
    // Each showing starts on the Document page, whatever page was current when the dialog last
    // closed. The fill follows the rebuild because UpdateActive works on the current page.
    BuildTree();
    UpdateActive();
    QDialog::showEvent(event);
}

void TCirSettingsForm::Changed() {
    if (!m_updating) ApplyBtn->setEnabled(true);
}

void TCirSettingsForm::UpdateActive() {
    QWidget* page = SettingsPageControl->currentWidget();
    const CGuiDoc* g = GuiDoc;
    const CDoc* d = g ? g->m_doc.get() : nullptr;
    // Setting the texts fires the same textChanged signals as typing; with this flag up, Changed
    // ignores them.
    m_updating = true;
    if (d && page == DocumentTabSheet) {
        CreatedLabel->setText(kx9::QText(g->m_created));
        ModifiedLabel->setText(kx9::QText(g->m_modifiedDate));
        LocationEdit->setText(kx9::QText(d->file_name));
    } else if (d && page == SummaryTabSheet) {
        TitleEdit->setText(kx9::QText(g->m_title));
        AuthorEdit->setText(kx9::QText(g->m_author));
        OrganizationEdit->setText(kx9::QText(g->m_organization));
        RevisionEdit->setText(kx9::QText(g->m_revision));
        ProjectEdit->setText(kx9::QText(g->m_project));
        CommentsMemo->setPlainText(kx9::QText(g->m_comments));
    } else if (d && page == ComponentsTabSheet) {
        LogicalLowEdit->setText(kx9::QText(sprintf3(d->logic_low, 12)));
        LogicalHighEdit->setText(kx9::QText(sprintf3(d->logic_high, 12)));
        LogicalThresholdEdit->setText(kx9::QText(sprintf3(d->logic_threshold, 12)));
    } else if (d && page == LibrariesTabSheet) {
        // Reloading the working copy discards a list that was edited but not applied.
        // ApplyLibraries stores LibPaths and does not read the memo, so the two are set together.
        LibPaths = d->libraries;
        LibMemo->setPlainText(kx9::QText(LibPaths));
    }
    m_updating = false;
    ApplyBtn->setEnabled(false);
}

bool TCirSettingsForm::Apply() {
    // Apply is also reached from Enter in an edit, so the binding is tested before a page writer
    // uses GuiDoc unchecked.
    if (!GuiDoc || !GuiDoc->m_doc) return false;
    QWidget* page = SettingsPageControl->currentWidget();
    if (page == SummaryTabSheet) return ApplySummary();
    if (page == ComponentsTabSheet) return ApplyLevels();
    if (page == LibrariesTabSheet) return ApplyLibraries();
    return true;
}

// The properties are saved with the document, so a change marks it modified.
bool TCirSettingsForm::ApplySummary() {
    // Each pair joins the address of a stored property to the text typed for it. All texts are
    // read before the first is stored, and a pair that is equal is skipped, so applying an
    // untouched page does not mark the document modified.
    const std::pair<AnsiString*, AnsiString> values[] = {
        {&GuiDoc->m_title, kx9::StdText(TitleEdit->text())},
        {&GuiDoc->m_revision, kx9::StdText(RevisionEdit->text())},
        {&GuiDoc->m_author, kx9::StdText(AuthorEdit->text())},
        {&GuiDoc->m_project, kx9::StdText(ProjectEdit->text())},
        {&GuiDoc->m_organization, kx9::StdText(OrganizationEdit->text())},
        {&GuiDoc->m_comments, kx9::StdText(CommentsMemo->toPlainText())}};
    bool changed = false;
    for (const auto& [stored, typed] : values)
        if (*stored != typed) {
            *stored = typed;
            changed = true;
        }
    if (changed) GuiDoc->Modified();
    return true;
}

// Every level is checked before any is stored, so the document never holds a threshold at or
// outside the levels. The logic models read the levels, so a paused run sets itself up again.
bool TCirSettingsForm::ApplyLevels() {
    // While m_entries is busy with an entry, a further Apply is turned away before any field is
    // read.
    if (m_entries.Busy()) return false;
    CDoc* doc = GuiDoc->m_doc.get();
    AnsiString message;
    // A refused level shows the stored levels again.
    const auto refuse = [this, &message] {
        return m_entries.Refuse(message, [this] { UpdateActive(); });
    };
    // refuse shows whatever message holds, because it captures it by reference; message must
    // therefore be set before refuse is called. In the comparisons below the comma operator gives
    // that order.
    const std::optional<double> low = Level(LogicalLowEdit, doc, "Low level", message);
    if (!low) return refuse();
    const std::optional<double> high = Level(LogicalHighEdit, doc, "High level", message);
    if (!high) return refuse();
    // Equal levels are refused too. With low 0 and high 5, a threshold of 2.5 passes, while 0
    // gives "Threshold <= Low level" and 5 gives "Threshold >= High level".
    if (*low >= *high) return message = "High level <= Low level", refuse();
    const std::optional<double> threshold = Level(LogicalThresholdEdit, doc, "Threshold", message);
    if (!threshold) return refuse();
    if (*low >= *threshold) return message = "Threshold <= Low level", refuse();
    if (*threshold >= *high) return message = "Threshold >= High level", refuse();
    // Unchanged levels succeed without marking the document modified or disturbing a run.
    if (doc->logic_low == *low && doc->logic_high == *high && doc->logic_threshold == *threshold)
        return true;
    doc->logic_low = *low;
    doc->logic_high = *high;
    doc->logic_threshold = *threshold;
    GuiDoc->Modified();
    GuiDoc->SetTranContMode(CalcCommand::kEdited);
    return true;
}

bool TCirSettingsForm::ApplyLibraries() {
    CDoc* doc = GuiDoc->m_doc.get();
    // LibPaths was loaded from the document when the page was filled, so a difference means that
    // the list was edited since then.
    if (doc->libraries == LibPaths) return true;
    doc->libraries = LibPaths;
    GuiDoc->Modified();
    return true;
}

void TCirSettingsForm::EditLibBtnClick() {
    if (!EditLibraries) return;
    // The editor works on a copy, so cancelling it leaves LibPaths as it was.
    AnsiString text = LibPaths;
    if (!EditLibraries(this, "Edit Libraries", text)) return;
    LibPaths = text;
    m_updating = true;
    LibMemo->setPlainText(kx9::QText(LibPaths));
    m_updating = false;
    // LibMemo is not connected to Changed, so Apply is enabled by hand. The document itself
    // changes when ApplyLibraries runs.
    ApplyBtn->setEnabled(true);
}

bool TCirSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the key. Otherwise Esc could go on to the dialog and close it, and
    // Enter could press its default button. Modifiers are not looked at, so Shift+Enter in the
    // comments applies as well.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            UpdateActive();
            return true;
        }
        // Enter applies, in the comments too, instead of breaking the line.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Apply()) UpdateActive();
            return true;
        }
    }
    // Qt asks first whether a focused widget wants Esc; the edits do.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which the
            // branch above then handles, instead of using it as a shortcut.
            event->accept();
            return false;
        }
    }
    return QDialog::eventFilter(watched, event);
}
