/*
 * Keeps the one environment in use for the process behind a mutex and makes a default one on first
 * access.
 */
#include "Services/Tasks/Executor/TaskEnvironment.h"

#include <mutex>

#include "Platform/Net/Reachability.h"

namespace lumora {
namespace {

std::mutex& installMutex() {
    static std::mutex m;
    return m;
}

// Callers hold installMutex() while they use the returned reference, since install() assigns
// through it.
std::shared_ptr<TaskEnvironment>& installedEnvironment() {
    static std::shared_ptr<TaskEnvironment> env = std::make_shared<TaskEnvironment>();
    return env;
}

}  // namespace

std::shared_ptr<platform::Reachability> TaskEnvironment::internetReach() const {
    // Only asked for its status: nobody listens for its changes, so its
    // notifier is never started.
    static const std::shared_ptr<platform::Reachability> monitor =
        platform::Reachability::reachabilityForInternetConnection();
    return monitor;
}

std::shared_ptr<TaskEnvironment> TaskEnvironment::installed() {
    std::lock_guard lock(installMutex());
    // The caller gets its own shared pointer, so an environment replaced meanwhile lives until
    // that caller lets go.
    return installedEnvironment();
}

void TaskEnvironment::install(std::shared_ptr<TaskEnvironment> environment) {
    std::lock_guard lock(installMutex());
    installedEnvironment() = environment ? std::move(environment) : std::make_shared<TaskEnvironment>();
}

}  // namespace lumora
