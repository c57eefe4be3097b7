#pragma once
// The Messages window: the stay-on-top list of the findings of a document's last schematic
// check. A click on a finding shows its place on its sheet; the second column's header and the
// pop-up menu check the schematic again. The list is not refilled when the schematic changes,
// only by the next check.

#include <QIcon>
#include <QWidget>
#include <array>

class CGuiDoc;
class CXMLNode;
class QAction;
class QMenu;
class QTableWidget;

class TMessagesWinForm : public QWidget {
    Q_OBJECT
public:
    explicit TMessagesWinForm(QWidget* owner);
    ~TMessagesWinForm() override;

    // Sets the shell's hooks that show, hide and release this window; the destructor clears
    // them again.
    void SetShellHooks();

    QTableWidget* MessagesListView = nullptr;
    QMenu* MessagesPopupMenu = nullptr;
    QAction* CloseWindowItem = nullptr;
    QAction* CheckSchematicItem = nullptr;
    QAction* PreferencesItem = nullptr;
    // 0: the "OK" row, 1: a finding.
    std::array<QIcon, 2> ImageList;

    CGuiDoc* GuiDoc = nullptr; // the bound document, not owned

    // Binds the window to doc (or to none), sets the caption and refills the list.
    void InitMessages(CGuiDoc* doc);
    // Refills the list from the bound document's findings.
    void Update();
    // The window's placement in the child "Win" of node, in node's direction; false for null.
    bool SerializeMessages(CXMLNode* node);
    // doc goes: a window bound to it lets go of it and hides.
    void DocDeleted(CGuiDoc* doc);

    void CheckSchematic();
    // Before the window shows: without a stored place, in the bottom right corner of the
    // owner's window area; never over the owner's menu bar and tool bar, which a stored or
    // moved place covering them leaves by moving down to the window area's top.
    void PlaceBesideOwner();

private:
    void LocateSelected();
    void ListClicked();
    void HeaderClicked(int column);
    // True while the list is refilled, so that its selection events locate nothing.
    bool filling_ = false;
    // The selection moved under a pressed mouse button: the click that follows has located.
    bool locatedByPress_ = false;
    bool hooked_ = false;
    // The window has a place of its own: read from the preferences or given at a showing.
    bool placed_ = false;
};
