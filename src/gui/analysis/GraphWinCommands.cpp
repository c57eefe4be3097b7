// The commands of the transient and AC graph windows that act on the run and the phase
// display: their actions with update rules, the menus that join the main menu bar and the top
// tool bars.

#include "document/Tran.h"
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/common/ActionIcons.h"
#include "gui/common/KeyMaps.h"
#include "gui/document/DocActions.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <functional>
#include <initializer_list>
#include <span>

namespace {

// The name is the key of the action in the table and also what KeyOf looks up for the shortcut, so
// it must be spelled alike in the key map.
struct SRunAction {
    const char* name;
    const char* caption;
    const char* hint;
    ERunCommand command;
};

// The run commands through the gates of the window's document (none once the window let go).
void AddRunActions(CActionTable& table, std::span<const SActionKey> keys,
                   std::initializer_list<SRunAction> runs, const std::function<CGuiDoc*()>& doc) {
    // The lambdas copy the function and the command, because they outlive this call while the run
    // list does not. The same DocRunCommand serves twice: true carries the command out, false asks
    // for the answer that the action's update rule needs. The document is fetched anew at every
    // call, so a window whose m_doc has become null passes null and not a stale pointer.
    for (const SRunAction& r : runs)
        table.Add(
            r.name, r.caption, KeyOf(keys, r.name), r.hint,
            [doc, c = r.command] { DocRunCommand(doc(), c, true); },
            [doc, c = r.command] { return DocRunCommand(doc(), c, false); });
}

} // namespace

// The actions are added first, then the icons, menus and tool bars, which look the actions up by
// name.
void TTranWinForm::CreateCommands() {
    auto doc = [this] { return m_doc; };
    AddRunActions(
        *m_actionTable, TransientKeys(),
        {{"TransientStartAction", "Start", "Start transient", ERunCommand::TranStart},
         {"TransientStopAction", "Stop", "Stop transient", ERunCommand::TranStop},
         {"TransientPauseAction", "Pause", "Pause transient", ERunCommand::TranPause},
         {"TransientContinueAction", "Continue", "Continue transient", ERunCommand::TranContinue}},
        doc);
    // Its button drops the settings menu down.
    m_actionTable->Add("TransientSettingsAction", "Settings", {}, "Transient settings", {});
    AddZoomCommands(
        "Tran", [this](int d) { TranZoomHor(true, d); }, [this](int d) { TranZoomVert(true, d); },
        [this] {
            // One lock spans both fits, so a run that needs the same lock cannot change the data
            // between the horizontal and the vertical one.
            CTranLock lock(m_tran);
            HorFitScreen();
            VertFitScreen();
        });
    AddPreferencesCommand("TranPreferencesAction");
    m_actionTable->Add("TranVertHomeAction", "Reset vertical scale", {}, "Reset vertical scale",
                       [this] {
                           CTranLock lock(m_tran);
                           VertReset();
                       });
    // QWidget::actions() lists what has been added by now, so this has to follow the last Add.
    SetActionIcons(actions());
    AddActions(TranToolBar, {"TranCursMoveAction", "TranCursZoomAction", "TranCursHandAction",
                             "TranHorPlusAction", "TranHorMinusAction", "TranHorScreenAction",
                             "TranVertPlusAction", "TranVertMinusAction", "TranVertScreenAction",
                             "TranFitScreenAction", "TranVertHomeAction"});

    TransientMenu = AddMergedMenu(kTransientGroup, "&Transient");
    TransientMenu->addMenu(AnalysisSettingsMenu(TransientMenu, doc, true));
    AddActions(TransientMenu, {"", "TransientStartAction", "TransientPauseAction",
                               "TransientContinueAction", "TransientStopAction"});

    AddActions(TranMenuToolBar,
               {"TransientSettingsAction", "", "TransientStartAction", "TransientPauseAction",
                "TransientContinueAction", "TransientStopAction"});
    SetStripEnd(TranMenuToolBar->addSeparator());
    // This is a second settings menu with the window as parent, apart from the one inside
    // TransientMenu; the tool bar button opens it.
    SettingsPopupMenu = AnalysisSettingsMenu(this, doc, true);
    DropDownButton(TranMenuToolBar, Action("TransientSettingsAction"), SettingsPopupMenu);
}

// Command and query in one. With checked given it reports whether mode is the document's present
// phase, which is false without a document; with execute false nothing is changed. The result is
// true on every path, so a caller that wants the state must read checked.
bool TFreqWinForm::FreqPhase(bool execute, int mode, bool* checked) {
    if (checked) *checked = m_doc && m_doc->m_phase == mode;
    if (!execute || !m_doc) return true;
    {
        // The lock covers the new phase and the repaint that uses it, and ends with the block,
        // before the shell's hook is called.
        CTranLock lock(m_tran);
        m_doc->m_phase = mode;
        FreqFormPaint();
    }
    if (GuiShell.update_freq_screen) GuiShell.update_freq_screen();
    return true;
}

// Steps through the phase displays in a ring: 0 goes to 1, 1 to 2, and 2 or an unexpected value
// back to 0, so three steps from 0 come home.
void TFreqWinForm::FreqShowPhase(bool execute) {
    if (!execute || !m_doc) return;
    const int phase = m_doc->m_phase;
    FreqPhase(true, phase == 0 ? 1 : phase == 1 ? 2 : 0);
}

void TFreqWinForm::CreateCommands() {
    auto doc = [this] { return m_doc; };
    AddRunActions(*m_actionTable, ACKeys(),
                  {{"ACStartAction", "Start", "Start AC", ERunCommand::ACStart},
                   {"ACStopAction", "Stop", "Stop AC", ERunCommand::ACStop}},
                  doc);
    m_actionTable->Add("ACSettingsAction", "Settings", {}, "AC settings", {});
    AddPreferencesCommand("FreqPreferencesAction");
    AddZoomCommands(
        "Freq", [this](int d) { FreqZoomHor(true, d); }, [this](int d) { FreqZoomVert(true, d); },
        [this] {
            CTranLock lock(m_tran);
            HorFitScreen();
            VertFitScreen();
        });
    // The index in both arrays is the mode that FreqPhase stores in m_phase: index 2, for example,
    // is "FreqMagPhaseAction" with the caption "Phase separate". Both arrays have to keep the same
    // order.
    static constexpr const char* kPhaseNames[3] = {"FreqMagAction", "FreqMagAndPhaseAction",
                                                   "FreqMagPhaseAction"};
    static constexpr const char* kPhaseCaptions[3] = {"Phase Off", "Phase On", "Phase separate"};
    for (int mode = 0; mode < 3; ++mode)
        m_actionTable->Add(
            kPhaseNames[mode], kPhaseCaptions[mode], {}, nullptr,
            [this, mode] { FreqPhase(true, mode); }, {},
            [this, mode] {
                // The check mark is worked out from the document whenever it is asked for, so it
                // also follows a phase changed by FreqShowPhase.
                bool on = false;
                FreqPhase(false, mode, &on);
                return on;
            });
    m_actionTable->Add("FreqTabAction", "FreqTabAction", KeyOf(ACKeys(), "FreqTabAction"), "",
                       [this] { FreqShowPhase(true); });
    // Follows the last Add for the same reason as in the transient window.
    SetActionIcons(actions());

    ViewMenu = AddMergedMenu(kViewGroup, "&View");
    AddActions(ViewMenu, {"FreqMagAction", "FreqMagAndPhaseAction", "FreqMagPhaseAction"});
    ACMenu = AddMergedMenu(kACGroup, "&AC");
    ACMenu->addMenu(AnalysisSettingsMenu(ACMenu, doc, false));
    AddActions(ACMenu, {"", "ACStartAction", "ACStopAction"});

    AddActions(FreqMenuToolBar, {"ACSettingsAction", "", "ACStartAction", "ACStopAction"});
    SetStripEnd(FreqMenuToolBar->addSeparator());
    AddActions(FreqMenuToolBar, {"FreqMagAction", "FreqMagAndPhaseAction", "FreqMagPhaseAction"});
    AddActions(FreqToolBar, {"FreqCursMoveAction", "FreqCursZoomAction", "FreqCursHandAction",
                             "FreqHorPlusAction", "FreqHorMinusAction", "FreqHorScreenAction",
                             "FreqVertPlusAction", "FreqVertMinusAction", "FreqVertScreenAction",
                             "FreqFitScreenAction"});
    SettingsPopupMenu = AnalysisSettingsMenu(this, doc, false);
    DropDownButton(FreqMenuToolBar, Action("ACSettingsAction"), SettingsPopupMenu);
}
