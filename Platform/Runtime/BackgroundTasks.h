#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using BackgroundTaskIdentifier = std::uint64_t;
// The identifier that names no background task.
inline constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;

// The extra running time a process asks for while it is in the background
// (the shell begins one while print jobs are queued). Each begun task must be
// ended once; the expiry handler runs when the time granted runs out before
// that. All operations are thread-safe.
class BackgroundTasks {
public:
    BackgroundTasks() = delete;

    // A new running background task; never kInvalidBackgroundTask.
    static BackgroundTaskIdentifier begin(std::string name, std::function<void()> expiryHandler = {});
    // Ends it; an unknown, ended or invalid identifier is ignored.
    static void end(BackgroundTaskIdentifier identifier);
    // Runs the expiry handler of every running task and ends them (the
    // platform's time ran out).
    static void expireAll();
    static bool isRunning(BackgroundTaskIdentifier identifier);
    static std::size_t runningCount();
};

}  // namespace platform
