/*
 * Answers the default location and device questions from the platform, and holds the one
 * environment shared by the process. A mutex guards that shared pointer, and both install() and
 * installed() take it before touching it.
 */
#include "Services/Connectivity/ConnectivityEnvironment.h"

#include <mutex>

#include "Platform/Foundation/DeviceState.h"

namespace lumora {
namespace {

std::mutex& installMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<ConnectivityEnvironment>& installedEnvironment() {
    // Built on first use, so a caller during static initialization already finds a default.
    static std::shared_ptr<ConnectivityEnvironment> env = std::make_shared<ConnectivityEnvironment>();
    return env;
}

}  // namespace

std::optional<platform::Location> ConnectivityEnvironment::currentLocation() const {
    return platform::LocationServices::currentLocation();
}

bool ConnectivityEnvironment::locationServicesEnabled() const {
    return platform::LocationServices::locationServicesEnabled();
}

DeviceDescription ConnectivityEnvironment::device() const {
    // The running device profile, the same one the screen layer shows.
    const platform::DeviceProfile profile = platform::DeviceState::current().profile;
    return DeviceDescription{profile.model, profile.systemVersion, profile.pixelWidth(),
                             profile.pixelHeight()};
}

std::shared_ptr<ConnectivityEnvironment> ConnectivityEnvironment::installed() {
    std::lock_guard lock(installMutex());
    // The caller gets its own reference, so an environment replaced meanwhile lives until that
    // caller lets go.
    return installedEnvironment();
}

void ConnectivityEnvironment::install(std::shared_ptr<ConnectivityEnvironment> environment) {
    std::lock_guard lock(installMutex());
    // The replaced environment may be destroyed here under the lock, so its destructor must not
    // call installed() or install().
    installedEnvironment() =
        environment ? std::move(environment) : std::make_shared<ConnectivityEnvironment>();
}

}  // namespace lumora
