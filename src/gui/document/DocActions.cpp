/*
 * Builds a document window's actions, a settings menu and drop-down toolbar buttons, and passes
 * run commands to the document. CActionTable keeps actions by name along with optional rules for
 * their enabled and checked state; Update applies those rules, and a triggered action runs it
 * again before executing. The settings menu asks for the current document at the click.
 */
#include "gui/document/DocActions.h"

#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

QAction* CActionTable::Add(const char* name, const char* caption, const QKeySequence& key,
                           const char* hint, std::function<void()> execute,
                           std::function<bool()> enabled, std::function<bool()> checked) {
    auto* a = new QAction(QString::fromUtf8(caption), m_owner);
    a->setObjectName(name);
    a->setShortcut(key);
    // The active document window takes the keys, not every window of the area.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    const QString tip = QString::fromUtf8(hint ? hint : caption);
    a->setToolTip(tip);
    a->setStatusTip(tip);
    a->setProperty("hint", tip);
    if (!*caption && hint) a->setIconText(QString::fromUtf8(hint));
    // The handler captures this table's address, so the table must still exist whenever one of its
    // actions fires. Qt flips a checkable action before emitting triggered; Update puts the check
    // back to what its rule says before execute runs.
    if (execute)
        QObject::connect(a, &QAction::triggered, m_owner, [this, a, execute] {
            // A rule may have changed since the last pass.
            Update();
            if (a->isEnabled()) execute();
        });
    if (enabled) m_enabled[name] = std::move(enabled);
    if (checked) {
        a->setCheckable(true);
        m_checked[name] = std::move(checked);
    }
    m_owner->addAction(a);
    // A name used twice points to the newer action, while the earlier one stays with the owner.
    m_actions[name] = a;
    return a;
}

QAction* CActionTable::Get(const std::string& name) const {
    auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second;
}

void CActionTable::Update() {
    for (const auto& [name, rule] : m_enabled) {
        QAction* a = m_actions.at(name);
        const bool on = rule();
        // For a name ending in "Vis" the rule shows or hides the action instead of enabling it.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "Vis") == 0)
            a->setVisible(on);
        else
            a->setEnabled(on);
    }
    // setChecked emits toggled, not triggered, so refreshing the checks does not execute commands.
    for (const auto& [name, rule] : m_checked)
        m_actions.at(name)->setChecked(rule());
}

QMenu* AnalysisSettingsMenu(QWidget* parent, std::function<CGuiDoc*()> doc, bool transient) {
    auto* menu = new QMenu("Settings", parent);
    static constexpr const char* kItems[4] = {"Simulation", "Add traces", "Format traces",
                                              "Screen"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = menu->addAction(kItems[tag]);
        item->setData(tag);
        // doc is called at the click, not when the menu is built, so the menu follows a change of
        // document; null does nothing. tag is the item's index, 0 to 3.
        QObject::connect(item, &QAction::triggered, menu, [doc, transient, tag] {
            CGuiDoc* d = doc();
            if (!GuiShell.open_settings || !d) return;
            GuiShell.open_settings(d, transient ? d->m_tranSettings.get() : d->m_freqSettings.get(),
                                   tag);
        });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions())
            item->setEnabled(bool(GuiShell.open_settings));
    });
    return menu;
}

void DropDownButton(QToolBar* bar, QAction* action, QMenu* menu) {
    // The action must already be on the bar, otherwise there is no button and nothing is set up.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (!button) return;
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // Without this the menu would open only from the arrow; now triggering the action opens it
    // too.
    QObject::connect(action, &QAction::triggered, button, &QToolButton::showMenu);
}

// doIt goes unchanged to the document's method, whose answer is returned; without a document the
// answer is false.
bool DocRunCommand(CGuiDoc* doc, ERunCommand command, bool doIt) {
    if (!doc) return false;
    switch (command) {
    case ERunCommand::TranStart:
        return doc->TransientStart(doIt);
    case ERunCommand::TranStop:
        return doc->TransientStop(doIt);
    case ERunCommand::TranPause:
        return doc->TransientPause(doIt);
    case ERunCommand::TranContinue:
        return doc->TransientContinue(doIt);
    case ERunCommand::ACStart:
        return doc->ACStart(doIt);
    case ERunCommand::ACStop:
        return doc->ACStop(doIt);
    }
    return false;
}
