#pragma once

#include <functional>

namespace platform {

// Runs fn on the main thread at the main loop's next turn.
void dispatchAsyncMain(std::function<void()> fn);
// Runs fn on the main thread and returns when it has run: inline when already
// on the main thread, otherwise waits (idle for the manual clock) until the
// main loop ran it. An exception thrown by fn is rethrown to the caller.
void dispatchSyncMain(std::function<void()> fn);

}  // namespace platform
