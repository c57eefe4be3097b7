/*
 * Builds a menu whose items pass their page number to the open_settings hook, read anew at each
 * opening and click, so the hook may be set after the menu is made.
 */
#include "gui/document/SettingsMenu.h"

#include "gui/document/GuiWindows.h"

#include <QMenu>

QMenu* MakeSettingsMenu(CGuiDoc* doc, CWinSettings* ws, const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    static constexpr const char* kItems[4] = {"Simulation", "Add traces", "Format traces",
                                              "Screen"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = menu->addAction(kItems[tag]);
        item->setData(tag);
        // The pointers are captured as they are, so doc and ws must outlive any click on the menu.
        QObject::connect(item, &QAction::triggered, menu, [doc, ws, tag] {
            if (GuiShell.open_settings && doc && ws) GuiShell.open_settings(doc, ws, tag);
        });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions())
            item->setEnabled(bool(GuiShell.open_settings));
    });
    return menu;
}
