#pragma once
// The pictures of the program's actions: one small set of our own, drawn as SVG in the
// program's resources, light shapes with dark outlines and mid-tone colours so that they read
// on light, dark and coloured tool bars alike.

#include <QIcon>
#include <QList>
#include <string_view>

class QAction;
class QToolBar;

// The picture of an action by its name ("EditCopyAction"); a null icon for an action without.
QIcon ActionIcon(std::string_view actionName);
// Gives each action its picture by its object name; actions without one keep theirs.
void SetActionIcons(const QList<QAction*>& actions);
// Appends an action named name to a tool bar, the hint its text and tool tip, with its picture.
QAction* AddToolBarAction(QToolBar* bar, const char* name, const char* hint);
