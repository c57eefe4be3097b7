#pragma once
// The main thread's side of the workers' synchronous calls (platform/Thread.h): an object on
// the GUI thread that runs the queued calls from the event loop whenever a worker queues one.

namespace kx9 {

// Makes the dispatcher once, on the main thread after the application object exists; later
// calls do nothing. It goes with the application object.
void InstallSyncDispatcher();

} // namespace kx9
