#pragma once
// The bridge from any thread to the main (GUI) thread: queued calls through the Qt
// event loop and blocking calls that the shut-down cancels. Internal to platform/ui.
#include <functional>

namespace uidetail {

bool IsMainThread();

// Queues fn for the main thread's event loop. False when no application exists or
// the message loop has ended; fn is then dropped.
bool PostToMain(std::function<void()> fn);

// Runs fn on the main thread and waits for it (directly when called there). Returns
// false without running fn once the message loop has ended, also for a caller that
// is already waiting. An exception thrown by fn is raised again in the caller.
bool RunOnMain(std::function<void()> fn);

// Runs the blocking calls that wait for the main thread (main thread only).
void CheckSynchronize();

// Called when the message loop has ended: posts fail from now on, and waiting
// callers are released without their call being run.
void ShutDown();
bool IsShutDown();

}  // namespace uidetail
