/*
 * Finds the picture of an action by its object name and puts it on menu and tool-bar actions. A
 * fixed table maps the name to a file stem, from which the path of an SVG in the linked resources
 * is built. ActionIcon does that lookup for both SetActionIcons, which decorates existing actions,
 * and AddToolBarAction, which creates new ones. The resources are registered on the first
 * successful lookup, before an icon is built from them.
 */
#include "gui/common/ActionIcons.h"

#include <QAction>
#include <QString>
#include <QToolBar>
#include <map>
#include <string>

// A static library's resources register only when asked to; the resource compiler's function
// is declared outside any namespace.
static bool InitIconResources() {
    Q_INIT_RESOURCE(kx9_icons);
    // The value carries no news of success; it only lets the call initialise a static variable, so
    // that it runs once.
    return true;
}

namespace {

// The action names with their pictures; the menu twins of tool-bar actions share them.
const std::map<std::string_view, const char*>& IconFiles() {
    // Built on the first call and kept for the rest of the program. The keys are views of string
    // literals, which live as long, so none can dangle. The names must match the actions' object
    // names exactly, case included. Should a name be listed twice, the first entry counts, because
    // the map ignores a later duplicate.
    static const std::map<std::string_view, const char*> files = {
        // the main window
        {"FileNewDocAction", "new"},
        {"FileOpenDocAction", "open"},
        {"FileSaveDocAction", "save"},
        {"FilePreferencesAction", "preferences"},
        {"WindowElemAction", "components"},
        {"WindowVarAction", "variables"},
        {"WindowConfigAction", "settings-window"},
        {"WindowShowCirAction", "schematic"},
        {"WindowShowTranAction", "transient"},
        {"WindowShowACAction", "ac"},
        {"WindowTileHorizontalAction", "tile-horizontal"},
        {"WindowTileVerticalAction", "tile-vertical"},
        {"WindowCascadeAction", "cascade"},
        {"HelpHelpAction", "help"},
        {"HelpAboutAction", "about"},
        // the schematic window
        {"CirSettingsAction", "settings"},
        {"CirSheetsAction", "sheets"},
        {"CirCheckAction", "check"},
        {"CirPreferencesAction", "preferences"},
        {"EditCopyAction", "copy"},
        {"EditCutAction", "cut"},
        {"EditPasteAction", "paste"},
        {"EditDeleteAction", "delete"},
        {"EditUndoAction", "undo"},
        {"EditRedoAction", "redo"},
        {"EditRotateLeftAction", "rotate-left"},
        {"EditRotateRightAction", "rotate-right"},
        {"EditMirrorAction", "mirror"},
        {"EditFlipAction", "flip"},
        {"EditNextViewAction", "next-view"},
        {"EditNextViewActionVis", "next-view"},
        {"Edit45degreesAction", "45-degrees"},
        {"Edit45degreesActionVis", "45-degrees"},
        {"EditRotateTextAction", "rotate-text"},
        {"EditRotateTextActionVis", "rotate-text"},
        {"CirCursMoveAction", "cursor-select"},
        {"CirCursLineAction", "cursor-wire"},
        {"CirCursHandAction", "cursor-scroll"},
        {"CirZoomInAction", "zoom-in"},
        {"CirZoomOutAction", "zoom-out"},
        {"CirFitScreenAction", "fit-schematic"},
        {"CirSelFitScreenAction", "fit-selection"},
        // the analyses, in the schematic and the graph windows
        {"TransientSettingsAction", "settings"},
        {"TransientStartAction", "start"},
        {"TransientPauseAction", "pause"},
        {"TransientContinueAction", "continue"},
        {"TransientStopAction", "stop"},
        {"ACSettingsAction", "settings"},
        {"ACStartAction", "start-ac"},
        {"ACStopAction", "stop-ac"},
        {"TranPreferencesAction", "preferences"},
        {"FreqPreferencesAction", "preferences"},
        {"TranCursMoveAction", "cursor-select"},
        {"TranCursZoomAction", "cursor-zoom"},
        {"TranCursHandAction", "cursor-scroll"},
        {"TranHorPlusAction", "zoom-hor-in"},
        {"TranHorMinusAction", "zoom-hor-out"},
        {"TranHorScreenAction", "fit-hor"},
        {"TranVertPlusAction", "zoom-vert-in"},
        {"TranVertMinusAction", "zoom-vert-out"},
        {"TranVertScreenAction", "fit-vert"},
        {"TranFitScreenAction", "fit-schematic"},
        {"TranVertHomeAction", "reset-vert"},
        {"FreqCursMoveAction", "cursor-select"},
        {"FreqCursZoomAction", "cursor-zoom"},
        {"FreqCursHandAction", "cursor-scroll"},
        {"FreqHorPlusAction", "zoom-hor-in"},
        {"FreqHorMinusAction", "zoom-hor-out"},
        {"FreqHorScreenAction", "fit-hor"},
        {"FreqVertPlusAction", "zoom-vert-in"},
        {"FreqVertMinusAction", "zoom-vert-out"},
        {"FreqVertScreenAction", "fit-vert"},
        {"FreqFitScreenAction", "fit-schematic"},
        {"FreqMagAction", "phase-off"},
        {"FreqMagAndPhaseAction", "phase-on"},
        {"FreqMagPhaseAction", "phase-separate"},
        // the settings window's trace list
        {"TranDataMinus", "remove"},
        {"TranDataDelete", "delete"},
        {"TranMoveUp", "move-up"},
        {"TranMoveDown", "move-down"},
        // the Components and Variables windows
        {"ElemWinEditCmp", "edit-component"},
        {"ElemWinAttachment", "attachment"},
        {"VarWinPlus", "add"},
        {"VarWinMinus", "remove"},
        // the code editor
        {"CodeOpenAction", "open"},
        {"CodeSaveAction", "save"},
        {"CodeClearAction", "delete"},
        {"CodeTemplateAction", "new"},
        {"CodeCheckAction", "check"},
        {"CodeLineNumbersAction", "line-numbers"},
        {"CodeFontAction", "font"},
        {"CodeHelpAction", "help"},
        // the roots editor
        {"ZeroMinus", "remove"},
        {"ZeroDelete", "delete"},
        {"ZeroUpdate", "check"},
        {"PoleMinus", "remove"},
        {"PoleDelete", "delete"},
        {"PoleUpdate", "check"},
    };
    // A reference is enough, since the map is static and its iterators stay valid between calls.
    return files;
}

} // namespace

// The name is only looked at during the call, so a view of a temporary string will do.
QIcon ActionIcon(std::string_view actionName) {
    const auto it = IconFiles().find(actionName);
    // An unknown or empty name ends here with a null icon, which SetActionIcons tests for.
    if (it == IconFiles().end()) return {};
    // The static's initialisation runs once, at the first known name, and must precede the QIcon
    // below, whose path points into these resources.
    static const bool registered = InitIconResources();
    (void)registered;
    // "EditCopyAction" has the stem "copy" and so gives ":/icons/copy.svg". The stems in the table
    // are plain ASCII, which Latin-1 reads unchanged.
    return QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(it->second) +
                 QStringLiteral(".svg"));
}

void SetActionIcons(const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        if (!a) continue;
        // The string must be a named local: ActionIcon takes a view of it, and the view needs its
        // characters until the lookup is done.
        const std::string name = a->objectName().toStdString();
        // A null icon is not assigned, because that would wipe out a picture the action already
        // has.
        if (QIcon icon = ActionIcon(name); !icon.isNull()) a->setIcon(icon);
    }
}

// The name serves twice, as the object name and as the key of the picture, so a new button needs
// an entry in IconFiles to get one; without it the action shows no picture. The bar must not be
// null. It owns the new action, so the returned pointer is for connecting and enabling, not for
// deleting.
QAction* AddToolBarAction(QToolBar* bar, const char* name, const char* hint) {
    QAction* action = bar->addAction(QString::fromUtf8(hint));
    action->setObjectName(name);
    // Set explicitly so that the tip is the hint as given; otherwise Qt would derive one from the
    // action's text.
    action->setToolTip(QString::fromUtf8(hint));
    action->setIcon(ActionIcon(name));
    return action;
}
