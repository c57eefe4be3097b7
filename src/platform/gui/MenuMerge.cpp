/*
 * Works out which menus the bar shows and rebuilds it only when they differ from the present ones.
 */
#include "platform/gui/MenuMerge.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <set>

namespace kx9 {

std::vector<QMenu*> MergedMenuOrder(const std::vector<SMergeMenu>& own,
                                    const std::vector<SMergeMenu>& window) {
    // With own groups 0, 1, 2 and window groups 1, 3, the own menu of group 1 goes and the order
    // is own 0, window 1, own 2, window 3.
    std::set<int> replaced;
    for (const SMergeMenu& m : window)
        if (m.menu) replaced.insert(m.group);
    std::vector<SMergeMenu> all;
    for (const SMergeMenu& m : own)
        if (m.menu && !replaced.count(m.group)) all.push_back(m);
    for (const SMergeMenu& m : window)
        if (m.menu) all.push_back(m);
    // The stable sort keeps the given order of menus that share a group.
    std::stable_sort(all.begin(), all.end(),
                     [](const SMergeMenu& a, const SMergeMenu& b) { return a.group < b.group; });
    std::vector<QMenu*> menus;
    for (const SMergeMenu& m : all)
        menus.push_back(m.menu);
    return menus;
}

void MergeMenuBar(QMenuBar* bar, const std::vector<SMergeMenu>& own,
                  const std::vector<SMergeMenu>& window) {
    if (!bar) return;
    QList<QAction*> wanted;
    for (QMenu* menu : MergedMenuOrder(own, window))
        wanted.append(menu->menuAction());
    if (bar->actions() == wanted) return;
    bar->clear();
    bar->addActions(wanted);
}

} // namespace kx9
