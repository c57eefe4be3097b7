// The schematic window's actions with their captions, shortcuts, hints and update rules, its
// menus, tool bars and the wiring of the component bar.
#include "document/Cmp.h"
#include "document/ElemType.h"
#include "gui/common/ActionIcons.h"
#include "gui/common/KeyMaps.h"
#include "gui/document/DocActions.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/schematic/CmpPicker.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/LabelNameForm.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "platform/gui/ActionUpdate.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolBar>

namespace {

// The attachment command applies to the one selected component when its model takes an
// attachment or it carries one; never while an analysis computes (the run reads it).
bool CanAttachSelected(CGuiDoc* doc) {
    const CCmp* cmp = doc->GetOneSelectedCmp();
    // The tests run left to right, so a missing or multiple selection (null cmp) ends the check
    // before cmp is read. An enciphered component is refused even when it already carries an
    // attachment.
    return cmp && !cmp->enciphered && !doc->IsSimRunning(3) &&
           (cmp->CanAttach() || !cmp->attachment.empty());
}

// Looks the shortcut up under the action's own name, so the name given here must match both the
// AddAction call and the row in the key map.
QKeySequence SchematicKey(std::string_view action) {
    return KeyOf(SchematicKeys(), action);
}

} // namespace

// CreateToolBars and CreateMenus take a null result to mean that this window has no such action,
// and test for it before use.
QAction* TCirWinForm::Action(const std::string& name) const {
    return m_actionTable->Get(name);
}

const std::map<std::string, QAction*>& TCirWinForm::Actions() const {
    return m_actionTable->All();
}

// Passes the callbacks on to the action table, which files the action under its name; menus, tool
// bars and Action() find it again by that same name. Callers leave enabled or checked out when an
// action has no such rule.
QAction* TCirWinForm::AddAction(const char* name, const char* caption, const QKeySequence& key,
                                const char* hint, std::function<void()> execute,
                                std::function<bool()> enabled, std::function<bool()> checked) {
    return m_actionTable->Add(name, caption, key, hint, std::move(execute), std::move(enabled),
                              std::move(checked));
}

// Most commands here are one method with a bool: true carries the command out, false only answers
// whether it could be. The execute and enabled callbacks call the same method, so the two cannot
// drift apart. This must run before CreateToolBars and CreateMenus, since they look the actions up
// by name and skip one they cannot find.
void TCirWinForm::CreateActions() {
    // Asks for the sheet at the moment of each call. A pointer captured here instead would go
    // stale as soon as the user turned to another sheet.
    auto sheet = [this] { return GetSheet(); };
    auto noRun = [this] { return !Running(); };
    // Wraps a sheet command that draws: it fetches the current sheet, does nothing without one,
    // and runs f with a canvas from WithCanvas. The inner lambda captures by reference, so it
    // relies on WithCanvas calling it before returning.
    auto canvasDo = [this](const std::function<void(CSheet*, kx9::CCanvas*)>& f) {
        CSheet* s = GetSheet();
        if (!s) return;
        WithCanvas([&](kx9::CCanvas* c) { f(s, c); });
    };
    // Also false when there is no sheet, which lets callers use sheet() unchecked after this test
    // has passed.
    auto selectMode = [sheet] { return sheet() && sheet()->Curs()->m_mode == CCurs::kSelectMode; };

    // ---- clipboard and editing
    AddAction(
        "EditCopyAction", "Copy", SchematicKey("EditCopyAction"), nullptr,
        [this] { EditCopy(true); },
        [this, sheet, noRun] { return noRun() && sheet() && sheet()->CopySelection(false); });
    // Shares its enabled rule with Copy: what can be copied can be cut, as long as no analysis
    // runs.
    AddAction(
        "EditCutAction", "Cut", SchematicKey("EditCutAction"), nullptr, [this] { EditCut(true); },
        [this, sheet, noRun] { return noRun() && sheet() && sheet()->CopySelection(false); });
    AddAction(
        "EditPasteAction", "Paste", SchematicKey("EditPasteAction"), nullptr,
        [this] { EditPaste(true); },
        [sheet, noRun] { return noRun() && sheet() && sheet()->PasteSelection(false); });
    AddAction(
        "EditDeleteAction", "Delete", SchematicKey("EditDeleteAction"), nullptr,
        [this] { m_doc->DeleteSelected(true); }, [this] { return m_doc->DeleteSelected(false); });
    // Undo and redo are one document method told apart by its second argument. The loop variable
    // is captured by value because the callbacks outlive the loop.
    for (const bool undo : {true, false})
        AddAction(
            undo ? "EditUndoAction" : "EditRedoAction", undo ? "Undo" : "Redo",
            SchematicKey(undo ? "EditUndoAction" : "EditRedoAction"), nullptr,
            [this, undo] {
                // m_replay is raised just around the real undo or redo. The query in the enabled
                // callback passes false and leaves the flag alone.
                m_doc->m_replay = true;
                m_doc->Undo(true, undo);
                m_doc->m_replay = false;
            },
            [this, undo] { return m_doc->Undo(false, undo); });
    // The attribute actions further down pass 0 to 3 to the same method; -1 lies outside that
    // range and so does not name one fixed mode.
    AddAction("EditTabAction", "Tab", SchematicKey("EditTabAction"), "",
              [this] { m_doc->SetDisplayMode(-1); });
    // Two actions with the same behaviour under different names: the edit tool bar and the
    // component popup use the first, the Edit menu and the schematic popup use the "Vis" twin.
    for (const char* name : {"EditNextViewAction", "EditNextViewActionVis"})
        AddAction(
            name, "Next view    +/-", {}, "Next view (+/-)", [this] { NextView(true); },
            [this] { return NextView(false); });
    // Rotations pass quarter turns (1 right, 3 left); mirroring 1, flipping 0.
    struct STurnRow {
        const char* name;
        const char* caption;
        // Picks the sheet method: true calls Rotate, false calls Mirror. It also decides how arg
        // is read.
        bool rotate;
        int arg;
    };
    // Only right turns are counted, so turning left is written as 3: three right quarter turns
    // make 270 degrees, which ends where 90 degrees to the left does.
    static const STurnRow turns[] = {
        {"EditRotateLeftAction", "Rotate left", true, 3},
        {"EditRotateRightAction", "Rotate right", true, 1},
        {"EditMirrorAction", "Mirror", false, 1},
        {"EditFlipAction", "Flip", false, 0},
    };
    for (const STurnRow& r : turns) {
        // Serves both the action and its enabled rule. With doIt false nothing is drawn, so the
        // enabled rule may pass a null canvas; with doIt true a real canvas is needed. The row's
        // values are copied into the lambda.
        auto turn = [rotate = r.rotate, arg = r.arg](CSheet* s, bool doIt, kx9::CCanvas* c) {
            return rotate ? s->Rotate(doIt, c, arg) : s->Mirror(doIt, c, arg);
        };
        AddAction(
            r.name, r.caption, SchematicKey(r.name), nullptr,
            [canvasDo, turn] {
                canvasDo([turn](CSheet* s, kx9::CCanvas* c) { turn(s, true, c); });
            },
            [sheet, noRun, turn] { return noRun() && sheet() && turn(sheet(), false, nullptr); });
    }
    for (const char* name : {"EditRotateTextAction", "EditRotateTextActionVis"})
        AddAction(
            name, "Rotate text", SchematicKey(name), "Rotate attributes",
            [canvasDo] { canvasDo([](CSheet* s, kx9::CCanvas* c) { s->RotateText(true, c); }); },
            [sheet] { return sheet() && sheet()->RotateText(false, nullptr); });
    // One key, one action: the menu's twin has no row in the key map.

    // ---- selection
    AddAction(
        "CirSelectAllAction", "Select All", SchematicKey("CirSelectAllAction"), nullptr,
        [canvasDo] { canvasDo([](CSheet* s, kx9::CCanvas* c) { s->SelectSheetAll(true, c); }); },
        [sheet] { return sheet() && sheet()->SelectSheetAll(false, nullptr); });
    // Has no shortcut of its own. SelectNet follows the same true-to-act, false-to-ask convention
    // as the sheet commands.
    AddAction(
        "CirSelectNetAction", "Select net", {}, nullptr, [this] { SelectNet(true); },
        [this] { return SelectNet(false); });
    for (const bool enable : {true, false})
        AddAction(
            enable ? "CirEnableAction" : "CirDisableAction", enable ? "Enable" : "Disable",
            SchematicKey(enable ? "CirEnableAction" : "CirDisableAction"), nullptr,
            [this, canvasDo, enable] {
                canvasDo([enable](CSheet* s, kx9::CCanvas* c) { s->Enable(true, c, enable); });
                // Redraws the schematic once the change is done and canvasDo has finished with its
                // canvas.
                DrawCir();
            },
            [sheet, noRun, selectMode, enable] {
                // selectMode must stand before the sheet call: it is false without a sheet, and so
                // keeps the null pointer from being used.
                return noRun() && selectMode() && sheet()->Enable(false, nullptr, enable);
            });

    // ---- view
    AddAction(
        "CirFitScreenAction", "Schematic to the screen", {}, "Schematic to the screen\n(Ctrl-Home)",
        [this] { ZoomFitScreen(true, 0); }, [this] { return ZoomFitScreen(false, 0); });
    // The second argument of ZoomFitScreen chooses what is fitted: 0 for the whole schematic, as
    // in the action above, 1 for the selection.
    AddAction(
        "CirSelFitScreenAction", "Selection to the screen", {},
        "Selection to the screen\n(Shift-Home)", [this] { ZoomFitScreen(true, 1); },
        [this] { return ZoomFitScreen(false, 1); });
    m_cursModes = new QActionGroup(this);
    // The position in these three arrays is the mode number handed to SetCirCursMode, so names,
    // hints and menu texts must keep the same order.
    static constexpr const char* kModeNames[3] = {"CirCursMoveAction", "CirCursLineAction",
                                                  "CirCursHandAction"};
    static constexpr const char* kModeHints[3] = {"Selection", "Wire", "Scrolling"};
    // The menu names the modes with the key that the window reads itself (FormKeyDown): Space
    // switches between selection and wire mode.
    static constexpr const char* kModeItems[3] = {"Selection mode", "Wire mode\tSpace",
                                                  "Scrolling mode"};
    for (int mode = 0; mode < 3; ++mode) {
        QAction* a = AddAction(
            kModeNames[mode], "", {}, kModeHints[mode],
            [this, mode] { SetCirCursMode(true, mode); },
            [this, mode] { return SetCirCursMode(false, mode); },
            [this, mode] {
                // Asks without changing the mode. SetCirCursMode reports through its third
                // argument, and has starts as false so that a call that writes nothing leaves the
                // action unticked.
                bool has = false;
                SetCirCursMode(false, mode, &has);
                return has;
            });
        // The caption is set after creation because AddAction got an empty one. In a Qt menu the
        // text after a tab character appears in the shortcut column, so "Space" is shown there
        // without being registered as a shortcut.
        a->setText(QString::fromUtf8(kModeItems[mode]));
        m_cursModes->addAction(a);
    }
    m_cursModes->setExclusive(false); // the ticks follow the cursor, not the clicks
    AddAction(
        "CirZoomInAction", "Zoom In", SchematicKey("CirZoomInAction"), nullptr,
        [this] { Zoom(true, 1); }, [this] { return Zoom(false, 1); });
    AddAction(
        "CirZoomOutAction", "Zoom Out", SchematicKey("CirZoomOutAction"), nullptr,
        [this] { Zoom(true, 0); }, [this] { return Zoom(false, 0); });

    // ---- analyses
    // Their buttons drop the settings menus down (see CreateToolBars).
    AddAction("TransientSettingsAction", "Settings", {}, "Transient settings", {});
    AddAction("ACSettingsAction", "Settings", {}, "AC settings", {});
    struct SRunRow {
        const char* name;
        const char* caption;
        const char* hint;
        // Handed to DocRunCommand both to start the command and, with false, to ask whether it is
        // possible now.
        ERunCommand run;
    };
    static const SRunRow runs[] = {
        {"TransientStartAction", "Start", "Start transient", ERunCommand::TranStart},
        {"TransientStopAction", "Stop", "Stop transient", ERunCommand::TranStop},
        {"TransientPauseAction", "Pause", "Pause transient", ERunCommand::TranPause},
        {"TransientContinueAction", "Continue", "Continue transient", ERunCommand::TranContinue},
        {"ACStartAction", "Start AC", nullptr, ERunCommand::ACStart},
        {"ACStopAction", "Stop AC", nullptr, ERunCommand::ACStop},
    };
    // run is copied into both callbacks, so they do not depend on the loop's reference to the row.
    for (const SRunRow& r : runs)
        AddAction(
            r.name, r.caption, {}, r.hint, [this, run = r.run] { DocRunCommand(m_doc, run, true); },
            [this, run = r.run] { return DocRunCommand(m_doc, run, false); });

    // ---- sheets
    struct SSheetRow {
        const char* name;
        const char* caption;
        const char* hint;
        // The document's method for this row, called with true to act and false to ask. Null marks
        // the delete row, whose method takes a second bool and therefore does not fit this pointer
        // type.
        bool (CGuiDoc::*command)(bool);
    };
    static const SSheetRow sheets[] = {
        {"CirSheetInsertAction", "&Add sheet...", "Add new sheet", &CGuiDoc::GuiInsertSheet},
        {"CirSheetDeleteAction", "&Remove sheet", "Remove selected sheet", nullptr},
        {"CirSheetRenameAction", "Rename sheet...", "Rename selected sheet",
         &CGuiDoc::GuiRenameSheet},
        {"CirSheetCopyAction", "&Copy sheet", "Copy seleted sheet", &CGuiDoc::GuiCopySheet},
        {"CirSheetPasteAction", "&Paste sheet", "Paste sheet", &CGuiDoc::GuiPasteSheet},
        {"CirSheetsAction", "Sheets...", "Schematic sheets", &CGuiDoc::CirSheets},
    };
    for (const SSheetRow& r : sheets) {
        // Copied to a local so that the callbacks capture the member pointer itself.
        auto command = r.command;
        if (!command)
            AddAction(
                r.name, r.caption, {}, r.hint, [this] { m_doc->GuiDeleteSheet(true, false); },
                [this] { return m_doc->GuiDeleteSheet(false, false); });
        else
            AddAction(
                r.name, r.caption, {}, r.hint, [this, command] { (m_doc->*command)(true); },
                [this, command] { return (m_doc->*command)(false); });
    }
    AddAction(
        "CirSettingsAction", "Settings...", {}, "Schematic settings",
        [this] { m_doc->CirSettings(true); }, [this] { return m_doc->CirSettings(false); });
    AddAction(
        "CirCheckAction", "Check schematic", {}, nullptr, [this] { m_doc->CirCheck(true); },
        [this] { return m_doc->CirCheck(false); });
    // The enabled rule looks at the hook on each update, so the command becomes available once the
    // shell has installed it, even if that happens after this window was built.
    AddAction(
        "CirPreferencesAction", "Preferences...", {}, "Preferences",
        [] { GuiShell.edit_preferences(); }, [] { return bool(GuiShell.edit_preferences); });

    // ---- placing
    AddAction("CirPlaceCmpAction", "Enter - Place component", {}, "Place component", [this] {
        CSheet* s = GetSheet();
        // Nothing is placed while the left mouse button is held down, as a drag may be under way.
        if (!s || m_leftDown) return;
        bool repaint = false;
        WithCanvas([&](kx9::CCanvas* c) { repaint = s->Place(c); });
        // The redraw waits until WithCanvas has returned, so that DrawCir does not run while the
        // canvas for placing is still in use. The cancel action below keeps the same order.
        if (repaint) DrawCir();
    });
    AddAction("CirCancelCmpAction", "Del, Esc - Cancel", {}, "Cancel", [this] {
        CSheet* s = GetSheet();
        if (!s) return;
        bool repaint = false;
        // 27 is the character code of Escape: the menu item goes through the sheet's key handling
        // instead of having a cancel routine of its own.
        WithCanvas([&](kx9::CCanvas* c) { repaint = s->Key(c, 27); });
        if (repaint) DrawCir();
    });

    // ---- attributes
    m_attrModes = new QActionGroup(this);
    static constexpr const char* kAttrCaptions[4] = {"None", "Name", "Name and value", "Value"};
    // The mode number is at once the index of the caption, part of the action's name and the value
    // compared with m_displayMode. Mode 2, for example, gives Attr2Action with the caption "Name
    // and value" and is ticked while m_displayMode is 2.
    for (int mode = 0; mode < 4; ++mode) {
        const std::string name = "Attr" + std::to_string(mode) + "Action";
        m_attrModes->addAction(AddAction(
            name.c_str(), kAttrCaptions[mode], {}, "",
            [this, mode] { m_doc->SetDisplayMode(mode); }, {},
            [this, mode] { return m_doc->m_displayMode == mode; }));
    }

    // ---- file and the 45-degree variants
    AddAction(
        "FileSaveDocAction", "&Save", SchematicKey("FileSaveDocAction"), "Save",
        [this] { GuiShell.save_gui_doc_main(m_doc, false); },
        [noRun] { return noRun() && bool(GuiShell.save_gui_doc_main); });
    // The return value says whether the command applies at all and on says whether the component
    // stands at 45 degrees; the tick needs both. on is read last because the call fills it.
    auto is45 = [sheet] {
        bool on = false;
        return sheet() && sheet()->Set45degrees(false, nullptr, &on) && on;
    };
    for (const char* name : {"Edit45degreesAction", "Edit45degreesActionVis"})
        AddAction(
            name, "Set at 45 degrees", {}, "Set component at 45 degrees",
            [canvasDo] {
                canvasDo([](CSheet* s, kx9::CCanvas* c) { s->Set45degrees(true, c, nullptr); });
            },
            [sheet, noRun] {
                // Asks without a canvas and without wanting the present state, hence the two null
                // pointers.
                return noRun() && sheet() && sheet()->Set45degrees(false, nullptr, nullptr);
            },
            is45);

    // The Tab key and the attribute actions show no hint.
    for (const char* name :
         {"EditTabAction", "Attr0Action", "Attr1Action", "Attr2Action", "Attr3Action"}) {
        // The result is used without a null test, so this loop has to stay after the calls that
        // create these five actions.
        Action(name)->setStatusTip("");
        Action(name)->setProperty("hint", QString());
    }
    // Passing isHidden() makes the command a toggle: a hidden bar is shown, a shown one hidden.
    // isHidden reflects an explicit hide, so the tick is right even while the window itself is not
    // yet on the screen; isVisible would be false then.
    AddAction(
        "ViewComponentsBarAction", "Components bar", {}, nullptr,
        [this] { ShowComponentsBar(SelectCmpPanel->isHidden()); }, {},
        [this] { return !SelectCmpPanel->isHidden(); });
    // This is Qt's actions() list of the widget, not the Actions() map above. The call comes last
    // so that the actions created in this method are there to receive their icons.
    SetActionIcons(actions());
}

// The document is passed as a function and not as a pointer, so the menu can ask for the window's
// current document when it needs it. Tool bar and menu bar call this separately, each with its own
// parent.
QMenu* TCirWinForm::SettingsMenu(bool transient, QWidget* parent) {
    return AnalysisSettingsMenu(
        parent, [this] { return m_doc; }, transient);
}

// Lays the bars out from left to right in one row: file and settings, transient, AC, editing.
// CirToolBar is not created here but only filled, so it must exist before this is called, as must
// the actions.
void TCirWinForm::CreateToolBars(QWidget* top) {
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto bar = [](QWidget* parent, const char* name) {
        auto* b = new QToolBar(parent);
        b->setObjectName(name);
        b->setIconSize({16, 16});
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return b;
    };
    // An empty name stands for a separator. A name this window does not know, such as
    // WindowShowTranAction, is looked up through the shell's main_action hook; if that finds
    // nothing either, the entry is left out.
    auto add = [this](QToolBar* b, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!*name) {
                b->addSeparator();
                continue;
            }
            QAction* a = Action(name);
            if (!a && GuiShell.main_action) a = GuiShell.main_action(name);
            if (a) b->addAction(a);
        }
    };
    CirMenuToolBar = bar(top, "CirMenuToolBar");
    add(CirMenuToolBar,
        {"FileSaveDocAction", "", "CirSettingsAction", "CirSheetsAction", "CirCheckAction"});
    row->addWidget(CirMenuToolBar);

    // The coloured bands behind the transient and the AC buttons.
    auto band = [&](QWidget*& panel, const char* name, QColor colour, const char* hint) {
        // panel is a reference to the member pointer, so this line is what sets TranPanel or
        // ACPanel.
        panel = new QWidget(top);
        panel->setObjectName(name);
        panel->setToolTip(hint);
        // Without this Qt would not paint the palette's Window colour behind a plain child widget,
        // and the band would stay invisible.
        panel->setAutoFillBackground(true);
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, colour);
        panel->setPalette(p);
        auto* l = new QHBoxLayout(panel);
        l->setContentsMargins(2, 0, 2, 0);
        // The tool bar gets the same object name as its panel, so a search by name must also give
        // the type to tell the two apart.
        QToolBar* b = bar(panel, name);
        l->addWidget(b);
        row->addWidget(panel);
        return b;
    };
    QToolBar* tran = band(TranPanel, "TranPanel", QColor(0, 255, 0), "Transient");
    add(tran, {"WindowShowTranAction", "TransientSettingsAction", "TransientStartAction",
               "TransientPauseAction", "TransientContinueAction", "TransientStopAction"});
    QToolBar* ac = band(ACPanel, "ACPanel", QColor(255, 0, 255), "AC");
    add(ac, {"WindowShowACAction", "ACSettingsAction", "ACStartAction", "ACStopAction"});
    QToolBar* edit = bar(top, "CirEditToolBar");
    add(edit, {"EditCopyAction", "EditCutAction", "EditPasteAction", "", "EditDeleteAction",
               "EditUndoAction", "EditRedoAction", "", "EditRotateLeftAction",
               "EditRotateRightAction", "EditMirrorAction", "EditFlipAction", "",
               "EditNextViewAction", "Edit45degreesAction", "EditRotateTextAction"});
    row->addWidget(edit);
    // Takes up the spare width on the right, which keeps the bars packed together on the left.
    row->addStretch(1);

    // The settings buttons drop their menus down.
    DropDownButton(tran, Action("TransientSettingsAction"), SettingsMenu(true, tran));
    DropDownButton(ac, Action("ACSettingsAction"), SettingsMenu(false, ac));

    add(CirToolBar,
        {"CirCursMoveAction", "CirCursLineAction", "CirCursHandAction", "", "CirZoomInAction",
         "CirZoomOutAction", "", "CirFitScreenAction", "CirSelFitScreenAction"});
    CirToolBar->setIconSize({16, 16});
    CirToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Builds the main menus and the popups from the actions made in CreateActions. They are created
// with the window as parent and kept in members, which MergedMenus hands out later.
void TCirWinForm::CreateMenus() {
    // Like the helper for the tool bars, an empty name adds a separator, but here an unknown name
    // is skipped without asking the shell.
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!*name)
                menu->addSeparator();
            else if (QAction* a = Action(name))
                menu->addAction(a);
        }
    };
    // What a component's own commands and the traces offer belongs to the Components and
    // settings windows; these submenus show where they sit.
    // The window's menus join the main menu bar; the window owns them.
    auto topMenu = [this](const char* title) {
        auto* menu = new QMenu(QString::fromUtf8(title), this);
        kx9::UpdateBeforeShow(menu);
        return menu;
    };
    EditMenu = topMenu("&Edit");
    EditComponentMenu = EditMenu->addMenu("Component");
    // The order of these items is fixed: the aboutToShow handler below reaches "Edit component..."
    // as index 1 and "Attachment" as index 3. Inserting or moving an item means changing those
    // indices too.
    for (const char* item : {"Reload subcircuit", "Edit component...", "Open subcircuit",
                             "Attachment", "Save component..."}) {
        QAction* a = EditComponentMenu->addAction(item);
        // Comparing with a string_view compares the characters; comparing two plain literals would
        // compare their addresses.
        if (item == std::string_view("Edit component..."))
            connect(a, &QAction::triggered, this,
                    [this] { m_doc->EditCmp(true, -1, true, nullptr); });
        else if (item == std::string_view("Attachment"))
            connect(a, &QAction::triggered, this, [this] { m_doc->AttachmentExecute(nullptr); });
        else
            a->setEnabled(false);
    }
    EditAddTraceMenu = EditMenu->addMenu("Add trace");
    for (const char* item : {"Voltage", "Current", "Power", "Digital", "State", "AC voltage",
                             "AC current", "Set AC source"})
        EditAddTraceMenu->addAction(item)->setEnabled(false);
    add(EditMenu, {"EditNextViewActionVis", "Edit45degreesActionVis", "EditRotateTextActionVis"});
    // One submenu shown in two places, the Edit menu and the schematic popup. QMenu::addMenu does
    // not take ownership of a menu passed to it, so the window is the parent.
    auto* selection = new QMenu("Selection", this);
    add(selection, {"CirSelectAllAction", "CirSelectNetAction", "", "EditRotateLeftAction",
                    "EditRotateRightAction", "EditMirrorAction", "EditFlipAction", "",
                    "CirEnableAction", "CirDisableAction"});
    EditMenu->addMenu(selection);
    add(EditMenu, {"", "CirCursMoveAction", "CirCursLineAction", "CirCursHandAction"});
    add(EditMenu, {"", "EditCopyAction", "EditCutAction", "EditPasteAction", "EditDeleteAction", "",
                   "EditUndoAction", "EditRedoAction"});
    // These two submenus are not driven by the action table, so their state is worked out each
    // time the Edit menu is about to open.
    connect(EditMenu, &QMenu::aboutToShow, this, [this] {
        CSheet* s = GetSheet();
        // True only with a sheet, in selection mode and with exactly one component selected. The
        // other conditions below test it first and then need no checks of their own.
        const bool one = s && s->Curs()->m_mode == CCurs::kSelectMode && m_doc->GetOneSelectedCmp();
        EditComponentMenu->menuAction()->setVisible(one);
        EditAddTraceMenu->menuAction()->setVisible(one);
        // Asks with the same arguments that the item's trigger passes, except for the leading
        // false.
        EditComponentMenu->actions()[1]->setEnabled(one &&
                                                    m_doc->EditCmp(false, -1, true, nullptr));
        EditComponentMenu->actions()[3]->setEnabled(one && CanAttachSelected(m_doc));
    });

    ViewMenu = topMenu("&View");
    add(ViewMenu, {"ViewComponentsBarAction"});
    QMenu* attributes = ViewMenu->addMenu("Attributes  (Tab)");
    add(attributes, {"Attr0Action", "Attr1Action", "Attr2Action", "Attr3Action"});

    SchematicMenu = topMenu("&Schematic");
    add(SchematicMenu, {"CirSettingsAction", "CirSheetsAction", "CirCheckAction"});
    TransientMenu = topMenu("&Transient");
    TransientMenu->addMenu(SettingsMenu(true, TransientMenu));
    add(TransientMenu, {"", "TransientStartAction", "TransientPauseAction",
                        "TransientContinueAction", "TransientStopAction"});
    ACMenu = topMenu("&AC");
    ACMenu->addMenu(SettingsMenu(false, ACMenu));
    add(ACMenu, {"", "ACStartAction", "ACStopAction"});

    CirPopupMenu = new QMenu(this);
    CirPopupMenu->setObjectName("CirPopupMenu");
    kx9::UpdateBeforeShow(CirPopupMenu);
    CirPopupMenu->addMenu(selection);
    add(CirPopupMenu, {"EditNextViewActionVis", "Edit45degreesActionVis", "EditRotateTextActionVis",
                       "", "EditCopyAction", "EditCutAction", "EditPasteAction", "EditDeleteAction",
                       "", "EditUndoAction", "EditRedoAction", "", "CirPreferencesAction"});
    // The popup for a component being placed; it uses EditNextViewAction, the tool bar's action,
    // and not the "Vis" twin of the other menus.
    CmpPopupMenu = new QMenu(this);
    CmpPopupMenu->setObjectName("CmpPopupMenu");
    kx9::UpdateBeforeShow(CmpPopupMenu);
    add(CmpPopupMenu,
        {"CirPlaceCmpAction", "CirCancelCmpAction", "", "EditRotateRightAction",
         "EditRotateLeftAction", "EditMirrorAction", "EditFlipAction", "", "EditNextViewAction"});
    SheetPopupMenu = new QMenu(this);
    SheetPopupMenu->setObjectName("SheetPopupMenu");
    kx9::UpdateBeforeShow(SheetPopupMenu);
    add(SheetPopupMenu, {"CirSheetsAction", "", "CirSheetInsertAction", "CirSheetDeleteAction",
                         "CirSheetCopyAction", "CirSheetPasteAction", "CirSheetRenameAction"});
}

// Pairs each menu with its group for merging into the main menu bar. The pointers are set in
// CreateMenus, so that must have run before.
std::vector<kx9::SMergeMenu> TCirWinForm::MergedMenus() const {
    return {{kEditGroup, EditMenu},
            {kViewGroup, ViewMenu},
            {kSchematicGroup, SchematicMenu},
            {kTransientGroup, TransientMenu},
            {kACGroup, ACMenu}};
}

// Many enabled rules use m_doc without a test, so the table may be updated only while a document
// is attached.
void TCirWinForm::UpdateActions() {
    if (m_doc) m_actionTable->Update();
}

// Gives the component bar its access to the sheet without making it depend on this window. On a
// choice the bar calls begin_choice first and then place_fixed, carry, or draw_cursor followed by
// the library placement. The hooks that need the sheet fetch it on each call and do nothing, or
// answer with false or an empty code, when there is none.
void TCirWinForm::WirePicker() {
    SCmpPickerHooks& h = SelectCmpPanel->hooks;
    h.running = [this] { return Running(); };
    h.scroll_mode = [this] {
        CSheet* s = GetSheet();
        return s && s->Curs()->m_mode == CCurs::kScrollMode;
    };
    // An empty code means that the cursor carries nothing, and the bar then highlights no cell.
    h.carried_code = [this] {
        CSheet* s = GetSheet();
        return s && s->Curs()->m_elem ? s->Curs()->m_elemType : AnsiString();
    };
    h.begin_choice = [this] {
        CSheet* s = GetSheet();
        if (!s) return;
        WithCanvas([&](kx9::CCanvas* c) {
            CCurs* curs = s->Curs();
            // First of two DrawCurs calls in a choice; place_fixed, carry and draw_cursor make the
            // second after the state has changed.
            curs->DrawCurs(c, s->VC(), true);
            // Copies the carried element's place and direction to the cursor before carry can put
            // another element in its stead.
            if (curs->m_elem) {
                curs->m_pos = curs->m_elem->m_pos;
                curs->m_dir = curs->m_elem->m_dir;
            }
            s->UnselectAll(c);
            curs->m_rectSelection = false;
        });
    };
    h.place_fixed = [this](const SElemType* entry) {
        CSheet* s = GetSheet();
        if (!s) return;
        bool repaint = false;
        WithCanvas([&](kx9::CCanvas* c) {
            // Stands before the test of the mouse button so that the cursor is drawn again even
            // when nothing is placed.
            s->Curs()->DrawCurs(c, s->VC(), true);
            // Leaves only the inner lambda; repaint is still false, so the redraw below is skipped
            // as well.
            if (m_leftDown) return;
            // The fixed entries are recognised by address, not by code, so the caller must pass
            // the picker's own static objects.
            if (entry == &TCmpPicker::kDotEntry)
                s->Connect(c);
            else if (entry == &TCmpPicker::kGroundEntry)
                repaint = s->Ground(c);
            else if (entry == &TCmpPicker::kLabelEntry)
                s->Label(c);
        });
        if (repaint) DrawCir();
    };
    h.carry = [this](const SElemType* type) {
        CSheet* s = GetSheet();
        // An entry without a code has nothing to hand to SetElem, so it is ignored and the cursor
        // keeps what it carries.
        if (!s || !type || !type->code) return;
        s->Curs()->SetElem(type->code);
        WithCanvas([&](kx9::CCanvas* c) { s->Curs()->DrawCurs(c, s->VC(), true); });
    };
    h.draw_cursor = [this] {
        CSheet* s = GetSheet();
        if (s) WithCanvas([&](kx9::CCanvas* c) { s->Curs()->DrawCurs(c, s->VC(), true); });
    };
    // The result tells the bar whether the component was placed; on false it shows an error to the
    // user.
    h.place_lib_cmp = [this](const AnsiString& file) { return m_doc->PlaceLibCmp(file); };
    h.refill_components = [] {
        if (GuiShell.elem_update) GuiShell.elem_update();
    };
}
