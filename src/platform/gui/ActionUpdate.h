#pragma once
// The one update pass of the actions' enabled, checked and visible states. The desktop
// toolkits we follow evaluate every action's update rule whenever the program idles; here the
// pass runs from a zero-delay timer armed by input (keys, mouse, wheel, activation, windows
// shown or closed), by a worker's synchronous call served, and by a menu about to open
// (synchronously then, so that the menu shows current states).

#include <functional>

class QMenu;
class QObject;

namespace kx9 {

// Adds a window's update rules to the pass; they run while owner lives. The application
// object must exist.
void AddActionUpdate(QObject* owner, std::function<void()> update);
// Asks for one pass from the event loop; requests made before it runs give one pass.
void RequestActionUpdate();
// Runs the pass now.
void UpdateAllActions();
// The pass runs before the menu opens.
void UpdateBeforeShow(QMenu* menu);
// How many passes have run, for tests that drive the event loop to a state.
long ActionUpdatePasses();

} // namespace kx9
