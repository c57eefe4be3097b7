#pragma once
// What the document windows (schematic, transient and AC) share of their commands: a table of
// named actions with their update rules, the analyses' settings menus, the tool buttons that
// drop those menus down, and the run commands through the document's gates.

#include <QKeySequence>
#include <QString>
#include <functional>
#include <map>
#include <string>

class CGuiDoc;
class QAction;
class QMenu;
class QToolBar;
class QWidget;

// A window's actions by name, each with its enabled and ticked rules. An action whose name ends
// in "Vis" is the menu twin of another: its rule shows or hides the item instead of greying it.
class CActionTable {
public:
    explicit CActionTable(QWidget* owner) : m_owner(owner) {}

    // The action, added to the owner so that its key acts while the focus is inside the owner;
    // the hint (the caption when none is given) is its tool tip. Executing runs the rules once
    // more, and the command only while the action is enabled.
    QAction* Add(const char* name, const char* caption, const QKeySequence& key, const char* hint,
                 std::function<void()> execute, std::function<bool()> enabled = {},
                 std::function<bool()> checked = {});
    QAction* Get(const std::string& name) const;
    const std::map<std::string, QAction*>& All() const { return m_actions; }
    // The owner's part of the update pass.
    void Update();

private:
    QWidget* m_owner;
    std::map<std::string, QAction*> m_actions;
    std::map<std::string, std::function<bool()>> m_enabled, m_checked;
};

// The settings menu of the transient or the AC analysis: "Simulation", "Add traces", "Format
// traces" and "Screen" (tags 0 to 3), each opening the analysis settings window for the document
// at that page.
QMenu* AnalysisSettingsMenu(QWidget* parent, std::function<CGuiDoc*()> doc, bool transient);
// The action's button on the bar drops the menu down instead of running the action.
void DropDownButton(QToolBar* bar, QAction* action, QMenu* menu);

enum class ERunCommand { TranStart, TranStop, TranPause, TranContinue, ACStart, ACStop };
// A run command through the document's gate: false asks whether it can run, true runs it.
bool DocRunCommand(CGuiDoc* doc, ERunCommand command, bool doIt);
