/*
 * Shows what a schematic check reported for one document, one row per message, and leads from a
 * row to its place in the schematic. The rest of the program reaches the window through the
 * GuiShell hooks that SetShellHooks installs: showing it stores the document, rebuilds the list
 * and places the window. A selected or clicked row goes back to the document by its row number. A
 * click on the wide header or the menu runs the check again. The document is not owned, so the
 * window has to let go of it when it is deleted.
 */
#include "gui/shell/MessagesWinForm.h"

#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/document/GuiWindows.h"
#include "platform/gui/QtText.h"
#include "platform/gui/ToolWindowPlace.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

using kx9::QText;

namespace {

// A green disc with a tick: nothing to report.
QIcon OkImage() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 150, 0));
    p.drawEllipse(1, 1, 14, 14);
    p.setPen(QPen(Qt::white, 2));
    p.drawPolyline(QPolygon{{4, 8}, {7, 11}, {12, 5}});
    return QIcon(pixmap);
}

// A yellow triangle with an exclamation mark: a finding.
QIcon FindingImage() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 96, 0), 1));
    p.setBrush(QColor(255, 210, 0));
    p.drawPolygon(QPolygon{{8, 1}, {15, 14}, {1, 14}});
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(8, 5, 8, 9);
    p.drawPoint(8, 12);
    return QIcon(pixmap);
}

} // namespace

TMessagesWinForm::TMessagesWinForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle("Messages");
    setMinimumSize(300, 100);
    resize(511, 326);
    // Update picks from this by index: 0 for the OK row, 1 for a message.
    ImageList = {OkImage(), FindingImage()};

    MessagesListView = new QTableWidget(0, 2, this);
    MessagesListView->setObjectName("MessagesListView");
    MessagesListView->setShowGrid(true);
    MessagesListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    MessagesListView->setSelectionMode(QAbstractItemView::SingleSelection);
    MessagesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MessagesListView->setWordWrap(false);
    MessagesListView->verticalHeader()->hide();
    MessagesListView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    MessagesListView->setHorizontalHeaderLabels({"", "  < Click here to check again  >"});
    QHeaderView* header = MessagesListView->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(20);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(0, 80);
    header->setStretchLastSection(true);
    // The selected finding stays marked while the schematic has the focus.
    QPalette palette = MessagesListView->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    MessagesListView->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MessagesListView);

    MessagesPopupMenu = new QMenu(this);
    MessagesPopupMenu->setObjectName("MessagesPopupMenu");
    CloseWindowItem = MessagesPopupMenu->addAction("Close window", this, &QWidget::hide);
    CheckSchematicItem =
        MessagesPopupMenu->addAction("Check schematic", this, &TMessagesWinForm::CheckSchematic);
    MessagesPopupMenu->addSeparator();
    PreferencesItem = MessagesPopupMenu->addAction("Preferences...", this, [] {
        if (GuiShell.edit_preferences_at) GuiShell.edit_preferences_at("WarningsTabSheet");
    });
    PreferencesItem->setToolTip("Edit preferences");
    PreferencesItem->setStatusTip("Edit preferences");
    // The states are set at each opening, since the document and the hook can change while the
    // menu is closed.
    connect(MessagesPopupMenu, &QMenu::aboutToShow, this, [this] {
        CheckSchematicItem->setEnabled(GuiDoc != nullptr);
        PreferencesItem->setEnabled(bool(GuiShell.edit_preferences_at));
    });
    MessagesListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MessagesListView, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        MessagesPopupMenu->popup(MessagesListView->viewport()->mapToGlobal(at));
    });

    connect(MessagesListView, &QTableWidget::itemSelectionChanged, this, [this] {
        // Rebuilding the list also changes the selection, and that must not move the schematic.
        if (filling_) return;
        // A held button means that a mouse press moved the selection, and the cellClicked that
        // follows would locate a second time. After a move by keyboard the flag is false, so the
        // next click does locate.
        locatedByPress_ = QApplication::mouseButtons() != Qt::NoButton;
        LocateSelected();
    });
    connect(MessagesListView, &QTableWidget::cellClicked, this, &TMessagesWinForm::ListClicked);
    connect(header, &QHeaderView::sectionClicked, this, &TMessagesWinForm::HeaderClicked);
}

TMessagesWinForm::~TMessagesWinForm() {
    // The hooks hold this object's pointer and must not outlive it. A form that never installed
    // them leaves them alone, as they may belong to another.
    if (!hooked_) return;
    GuiShell.show_messages = nullptr;
    GuiShell.hide_messages = nullptr;
    GuiShell.doc_deleted = nullptr;
}

void TMessagesWinForm::SetShellHooks() {
    hooked_ = true;
    GuiShell.show_messages = [this](CGuiDoc* doc) {
        InitMessages(doc);
        // Must come before show(), because PlaceBesideOwner leaves a visible window where it is.
        PlaceBesideOwner();
        show();
        raise();
    };
    GuiShell.hide_messages = [this] { hide(); };
    GuiShell.doc_deleted = [this](CGuiDoc* doc) { DocDeleted(doc); };
}

// Also takes null, which leaves an empty list under the plain title. With a document named "Amp"
// the title becomes "Amp - Check schematic".
void TMessagesWinForm::InitMessages(CGuiDoc* doc) {
    GuiDoc = doc;
    AnsiString caption = "Check schematic";
    if (doc && doc->m_doc) caption = doc->m_doc->doc_name + " - " + caption;
    setWindowTitle(QText(caption));
    Update();
}

// Rebuilds all rows from the stored document: none without a document, a single OK row if it has
// no messages, otherwise the messages in the document's order, which lets LocateSelected use the
// row as the message number.
void TMessagesWinForm::Update() {
    filling_ = true;
    MessagesListView->clearSelection();
    MessagesListView->setRowCount(0);
    auto addRow = [this](const AnsiString& name, const AnsiString& text, int image) {
        const int row = MessagesListView->rowCount();
        MessagesListView->insertRow(row);
        auto* first = new QTableWidgetItem(ImageList[std::size_t(image)], QText(name));
        MessagesListView->setItem(row, 0, first);
        MessagesListView->setItem(row, 1, new QTableWidgetItem(QText(text)));
    };
    if (GuiDoc) {
        const int count = GuiDoc->GetMessagesCount();
        if (count == 0) addRow("OK", "", 0);
        for (int i = 0; i < count; ++i)
            if (const SMessage* m = GuiDoc->GetMessageW(i)) addRow(m->name, m->text, 1);
    }
    filling_ = false;
    locatedByPress_ = false;
}

bool TMessagesWinForm::SerializeMessages(CXMLNode* node) {
    if (!node) return false;
    // Only on reading, and only if a place was stored. The flag is handed to PlaceToolWindow at
    // the next showing.
    if (!node->write && node->GetNode("Win", 0)) placed_ = true;
    SerializeWin(node, this);
    return true;
}

void TMessagesWinForm::PlaceBesideOwner() {
    if (isVisible()) return;
    kx9::PlaceToolWindow(this, {.corner = Qt::BottomRightCorner, .beside = {}}, placed_);
}

void TMessagesWinForm::DocDeleted(CGuiDoc* doc) {
    // The deletion of another document leaves the list alone. For its own, the window hides and
    // drops the pointer, so no later click reaches a deleted document.
    if (!doc || doc != GuiDoc) return;
    hide();
    InitMessages(nullptr);
}

void TMessagesWinForm::CheckSchematic() {
    if (GuiDoc) GuiDoc->CirCheck(true);
}

void TMessagesWinForm::LocateSelected() {
    // With no messages the only row is OK, which has no place in the schematic.
    if (!GuiDoc || GuiDoc->GetMessagesCount() == 0) return;
    const QList<QTableWidgetSelectionRange> ranges = MessagesListView->selectedRanges();
    // An empty selection is passed on as -1 in place of a message number.
    GuiDoc->ShowMessage(ranges.isEmpty() ? -1 : ranges.front().topRow());
}

void TMessagesWinForm::ListClicked() {
    // A press that moved the selection has located already.
    if (std::exchange(locatedByPress_, false)) return;
    LocateSelected();
}

void TMessagesWinForm::HeaderClicked(int column) {
    // Only the wide column carries the invitation to check again; the narrow one with the names
    // does nothing.
    if (column == 1) CheckSchematic();
}
