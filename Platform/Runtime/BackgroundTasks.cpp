/*
 * Keeps one process-wide table of running background tasks and runs their expiry handlers when
 * time is up. A task enters through begin and leaves through end or expireAll, whichever comes
 * first. One mutex guards the table and the identifier counter.
 */
#include "Platform/Runtime/BackgroundTasks.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    BackgroundTaskIdentifier next = kInvalidBackgroundTask;
    std::map<BackgroundTaskIdentifier, std::pair<std::string, std::function<void()>>> running;
};

Registry& registry() {
    static Registry* shared = new Registry();  // never destroyed: ended from any thread at exit
    return *shared;
}

}  // namespace

BackgroundTaskIdentifier BackgroundTasks::begin(std::string name, std::function<void()> expiryHandler) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Incremented before use, so the first identifier is 1 and kInvalidBackgroundTask is not
    // handed out.
    const auto identifier = ++r.next;
    r.running.emplace(identifier, std::make_pair(std::move(name), std::move(expiryHandler)));
    return identifier;
}

void BackgroundTasks::end(BackgroundTaskIdentifier identifier) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.running.erase(identifier);
}

void BackgroundTasks::expireAll() {
    std::vector<std::function<void()>> handlers;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& [identifier, entry] : r.running) {
            // Tasks without a handler are skipped, since calling an empty std::function throws.
            if (entry.second) handlers.push_back(std::move(entry.second));
        }
        // Emptied before the handlers run: end called from a handler finds nothing to remove, and
        // a task begun there stays in the table.
        r.running.clear();
    }
    // Outside the lock: a handler may end or begin tasks itself.
    for (const auto& handler : handlers) handler();
}

bool BackgroundTasks::isRunning(BackgroundTaskIdentifier identifier) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.running.count(identifier) != 0;
}

std::size_t BackgroundTasks::runningCount() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.running.size();
}

}  // namespace platform
