#pragma once
// Menu merging as the desktop model we follow has it: the main window's menu bar shows its own
// menus and those of the active document window, ordered by group index; a window's menu of a
// group that the main window has too takes the place of the main window's menus of that group.

#include <vector>

class QMenu;
class QMenuBar;

namespace kx9 {

struct SMergeMenu {
    int group;
    QMenu* menu;
};

// A document window that gives its menus to the main menu bar while it is active.
class CMenuMergeSource {
public:
    virtual ~CMenuMergeSource() = default;
    virtual std::vector<SMergeMenu> MergedMenus() const = 0;
};

// The menus in the order the bar shows them: by group, the main window's before the window's
// within a group, each side in its own order.
std::vector<QMenu*> MergedMenuOrder(const std::vector<SMergeMenu>& own,
                                    const std::vector<SMergeMenu>& window);
// Rebuilds the bar with those menus; a bar that shows them already is left as it is.
void MergeMenuBar(QMenuBar* bar, const std::vector<SMergeMenu>& own,
                  const std::vector<SMergeMenu>& window);

} // namespace kx9
