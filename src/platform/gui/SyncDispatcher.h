#pragma once
// The main thread's side of the workers' synchronous calls (platform/Thread.h): an object on
// the GUI thread that runs the queued calls from the event loop whenever a worker queues one.

#include <functional>

namespace kx9 {

// Makes the dispatcher once, on the main thread after the application object exists; later
// calls do nothing. It goes with the application object.
void InstallSyncDispatcher();

// Main thread: runs the event loop, the workers' calls included, until done answers true or
// ms milliseconds have passed; answers done's last answer. For the few places that must see
// a worker end without the window stopping to answer meanwhile.
bool ServeEventsUntil(const std::function<bool()>& done, int ms);

} // namespace kx9
