/*
 * Holds the fixed key tables of the program's windows and hands them out as spans. There are two
 * sorts: action keys, which pair an action's object name with a key, and handled keys, which are
 * only descriptions in words. KeyOf looks up an action's key in one window's table, while KeyMaps
 * and HandledKeyMaps give all the tables with the window names that the help markers use. The data
 * is constant and shared by every caller, so no call depends on another.
 */
#include "gui/common/KeyMaps.h"

#include <algorithm>

namespace {

// Being constexpr, it can be used inside the constant tables below; a plain Qt::Key there converts
// to a combination without modifiers by itself.
constexpr QKeyCombination Ctrl(Qt::Key key) {
    return Qt::CTRL | key;
}

// An action name is matched exactly by KeyOf, so renaming an action here or in its window alone
// leaves it without its key. The order of the rows is their order in the help table.
constexpr SActionKey kMainWindowKeys[] = {
    {.action = "HelpHelpAction",
     .key = Qt::Key_F1,
     .does = "Open the page of the window with the focus"},
    {.action = "FileNewDocAction", .key = Ctrl(Qt::Key_N), .does = "New document"},
    {.action = "FileOpenDocAction", .key = Ctrl(Qt::Key_O), .does = "Open a document"},
    {.action = "FileSaveDocAction", .key = Ctrl(Qt::Key_S), .does = "Save the active document"},
    {.action = "WindowShowCirAction", .key = Qt::Key_F2, .does = "Show the schematic window"},
    {.action = "WindowShowTranAction", .key = Qt::Key_F5, .does = "Show the transient window"},
    {.action = "WindowShowACAction", .key = Qt::Key_F8, .does = "Show the AC window"},
    {.action = "WindowElemAction",
     .key = Qt::Key_F3,
     .does = "Show the Components window, with the keys in the selected component's value, or "
             "hide it"},
    {.action = "WindowVarAction", .key = Qt::Key_F4, .does = "Show or hide the Variables window"},
    {.action = "WindowConfigAction",
     .key = Qt::Key_F10,
     .does = "Show or hide the Settings window"},
};

// Keys need to be distinct only within a window: Tab steps the names and values here and the phase
// display in the AC window. FileSaveDocAction stands in the main window's table too, so a change
// of its key has to be made in both.
constexpr SActionKey kSchematicKeys[] = {
    {.action = "EditUndoAction", .key = Ctrl(Qt::Key_Z), .does = "Undo"},
    {.action = "EditRedoAction", .key = Ctrl(Qt::Key_Y), .does = "Redo"},
    {.action = "EditCopyAction", .key = Ctrl(Qt::Key_C), .does = "Copy the selection"},
    {.action = "EditCutAction", .key = Ctrl(Qt::Key_X), .does = "Cut the selection"},
    {.action = "EditPasteAction", .key = Ctrl(Qt::Key_V), .does = "Paste"},
    {.action = "EditDeleteAction", .key = Qt::Key_Delete, .does = "Delete the selection"},
    {.action = "CirSelectAllAction", .key = Ctrl(Qt::Key_A), .does = "Select all"},
    {.action = "EditRotateLeftAction", .key = Ctrl(Qt::Key_L), .does = "Rotate left"},
    {.action = "EditRotateRightAction", .key = Ctrl(Qt::Key_R), .does = "Rotate right"},
    {.action = "EditMirrorAction", .key = Ctrl(Qt::Key_M), .does = "Mirror"},
    {.action = "EditFlipAction", .key = Ctrl(Qt::Key_F), .does = "Flip"},
    {.action = "EditRotateTextAction",
     .key = Ctrl(Qt::Key_T),
     .does = "Rotate the selection's texts"},
    {.action = "CirEnableAction", .key = Ctrl(Qt::Key_E), .does = "Enable the selected components"},
    {.action = "CirDisableAction",
     .key = Ctrl(Qt::Key_D),
     .does = "Disable the selected components"},
    {.action = "EditTabAction", .key = Qt::Key_Tab, .does = "Step the display of names and values"},
    {.action = "CirZoomInAction", .key = Qt::Key_PageUp, .does = "Zoom in"},
    {.action = "CirZoomOutAction", .key = Qt::Key_PageDown, .does = "Zoom out"},
    {.action = "FileSaveDocAction", .key = Ctrl(Qt::Key_S), .does = "Save"},
};

// These two act on the run; the key that shows the window, F5, is in the main window's table.
constexpr SActionKey kTransientKeys[] = {
    {.action = "TransientStartAction", .key = Qt::Key_F6, .does = "Start the run"},
    {.action = "TransientStopAction", .key = Qt::Key_F7, .does = "Stop the run"},
};

// F9 starts the sweep, while F8, which shows the window, is a main window key.
constexpr SActionKey kACKeys[] = {
    {.action = "ACStartAction", .key = Qt::Key_F9, .does = "Start the sweep"},
    {.action = "FreqTabAction", .key = Qt::Key_Tab, .does = "Step the phase display"},
};

// F1 is also in the main window's table, under another action: here it leads to the selected
// component's type rather than to the page of the focused window.
constexpr SActionKey kComponentsKeys[] = {
    {.action = "ElemWinHelp",
     .key = Qt::Key_F1,
     .does = "Open the page of the selected component's type"},
    {.action = "ElemWinUndoAction", .key = Ctrl(Qt::Key_Z), .does = "Undo"},
    {.action = "ElemWinRedoAction", .key = Ctrl(Qt::Key_Y), .does = "Redo"},
};

// Undo and redo have the same keys as in the schematic and Components windows but action names of
// their own, so each window's table has to be changed separately.
constexpr SActionKey kVariablesKeys[] = {
    {.action = "VarWinUndoAction", .key = Ctrl(Qt::Key_Z), .does = "Undo"},
    {.action = "VarWinRedoAction", .key = Ctrl(Qt::Key_Y), .does = "Redo"},
};

// The window name is the link to the help pages: "ac" fills the marker "<!-- keys ac -->". If a
// name changes here and not in the page, the marker stays there unreplaced and its table gets no
// rows. A new table reaches the help only once it has a row here.
constexpr SKeyMap kKeyMaps[] = {
    {.window = "main", .keys = kMainWindowKeys},
    {.window = "schematic", .keys = kSchematicKeys},
    {.window = "transient", .keys = kTransientKeys},
    {.window = "ac", .keys = kACKeys},
    {.window = "components", .keys = kComponentsKeys},
    {.window = "variables", .keys = kVariablesKeys},
};

// What the schematic window's key handler and its sheet's keys do; the arrow keys and Space
// the window reads itself, the others it passes to the sheet.
constexpr SHandledKey kSchematicHandled[] = {
    {.key = "Space", .does = "Switch between selection mode and wire mode"},
    {.key = "Arrow keys",
     .does = "Step the cursor one grid point; the first step in a new direction only turns it. "
             "In wire mode each step draws a grid unit of wire, a carried symbol moves along, "
             "a selection rectangle's block moves along"},
    {.key = "Shift+Arrow keys", .does = "Scroll the view one grid unit"},
    {.key = "Enter",
     .does = "Place the carried symbol; on a component, open its value in the Components "
             "window; on an empty point, place a net label"},
    {.key = "Esc",
     .does = "Drop the carried symbol, end a wire or a drag, clear the selection, back to "
             "selection mode"},
    {.key = "A to Z",
     .does = "Carry the next element type whose code begins with the letter (R resistor, C "
             "capacitor, V voltage source; again for the next type of that letter)"},
    {.key = "G", .does = "Place a ground at the cursor"},
    {.key = "+", .does = "Step the carried or selected component's view forwards"},
    {.key = "-", .does = "Step the carried or selected component's view backwards"},
    {.key = ".", .does = "Place a junction dot at the cursor"},
    {.key = "Home", .does = "Centre the view on the cursor"},
    {.key = "Ctrl+Home", .does = "Fit the schematic to the window"},
    {.key = "Shift+Home", .does = "Fit the selection rectangle to the window"},
};

// The graph windows' own keys; Esc ends a mouse gesture in both.
constexpr SHandledKey kTransientHandled[] = {
    {.key = "Space", .does = "Pause the run, or continue it"},
    {.key = "PgUp", .does = "Zoom in vertically; with Ctrl horizontally, with Shift both"},
    {.key = "PgDown", .does = "Zoom out vertically; with Ctrl horizontally, with Shift both"},
    {.key = "Home", .does = "Fit the traces vertically; with Shift in both directions"},
    {.key = "Ctrl+Home", .does = "Fit the time axis"},
    {.key = "End", .does = "Centre the view on the start of the traces"},
    {.key = "Ctrl+End", .does = "Centre the view on the end of the traces"},
    {.key = "Shift+End", .does = "Centre the view on the middle of the traces"},
    {.key = "Left", .does = "Scroll back in time"},
    {.key = "Right", .does = "Scroll forward in time"},
    {.key = "Up", .does = "Move every trace up by a tenth of its scale"},
    {.key = "Down", .does = "Move every trace down by a tenth of its scale"},
    {.key = "Esc",
     .does = "End a drag; a zoom rectangle goes without zooming. Without a drag, hide the "
             "cursors and their panel"},
};

// Not a copy of the transient keys: Up and Down scroll the view here instead of moving the traces,
// and there are no rows for Space or End.
constexpr SHandledKey kACHandled[] = {
    {.key = "PgUp", .does = "Zoom in vertically; with Ctrl horizontally, with Shift both"},
    {.key = "PgDown", .does = "Zoom out vertically; with Ctrl horizontally, with Shift both"},
    {.key = "Home", .does = "Fit the traces vertically; with Shift in both directions"},
    {.key = "Ctrl+Home", .does = "Fit the frequency axis"},
    {.key = "Left", .does = "Scroll to lower frequencies"},
    {.key = "Right", .does = "Scroll to higher frequencies"},
    {.key = "Up", .does = "Scroll up"},
    {.key = "Down", .does = "Scroll down"},
    {.key = "Esc",
     .does = "End a drag; a zoom rectangle goes without zooming. Without a drag, hide the "
             "cursors and their panel"},
};

// A window may be in both lists, as these three are, because the "handled" and "keys" markers are
// different texts. The main, Components and Variables windows have no row, so a "handled" marker
// for them would stay in the page.
constexpr SHandledKeyMap kHandledKeyMaps[] = {
    {.window = "schematic", .keys = kSchematicHandled},
    {.window = "transient", .keys = kTransientHandled},
    {.window = "ac", .keys = kACHandled},
};

} // namespace

// The span refers to a table that lasts as long as the program, so callers may keep it; the same
// holds for the other functions here that return spans.
std::span<const SHandledKeyMap> HandledKeyMaps() {
    return kHandledKeyMaps;
}

std::span<const SActionKey> MainWindowKeys() {
    return kMainWindowKeys;
}

std::span<const SActionKey> SchematicKeys() {
    return kSchematicKeys;
}

std::span<const SActionKey> TransientKeys() {
    return kTransientKeys;
}

std::span<const SActionKey> ACKeys() {
    return kACKeys;
}

std::span<const SActionKey> ComponentsKeys() {
    return kComponentsKeys;
}

std::span<const SActionKey> VariablesKeys() {
    return kVariablesKeys;
}

// Includes the tables that the functions above return one by one, so the help rows and the keys
// found through KeyOf come from the same data.
std::span<const SKeyMap> KeyMaps() {
    return kKeyMaps;
}

// Looks only in the span it is given: "TransientStopAction" gives F7 with TransientKeys() and an
// empty sequence with ACKeys(). An unknown name is not reported, so a misspelt one shows only as a
// missing key.
QKeySequence KeyOf(std::span<const SActionKey> keys, std::string_view action) {
    // The comparison is by characters, since action is a string_view. The first match wins: a
    // second row for the same action would appear in the help table, but its key would not be
    // returned.
    const auto row = std::find_if(keys.begin(), keys.end(),
                                  [action](const SActionKey& k) { return k.action == action; });
    return row == keys.end() ? QKeySequence() : QKeySequence(row->key);
}

// Portable text does not depend on the platform or the user's language, so the generated help
// pages read the same wherever they are built. Qt shortens some names: Qt::Key_Delete becomes
// "Del" and Qt::Key_PageDown becomes "PgDown".
QString KeyText(QKeyCombination key) {
    return QKeySequence(key).toString(QKeySequence::PortableText);
}
