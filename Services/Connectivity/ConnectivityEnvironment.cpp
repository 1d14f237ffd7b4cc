#include "Services/Connectivity/ConnectivityEnvironment.h"

#include <sys/utsname.h>

#include <mutex>

namespace lumora {
namespace {

std::mutex& installMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<ConnectivityEnvironment>& installedEnvironment() {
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
    // A headless Debian host has no device model or screen; the kernel's
    // release stands for the system version and a phone-sized screen for
    // the display, so the profile keeps its three fields.
    DeviceDescription d;
    d.model = "Headless";
    utsname name{};
    d.systemVersion = ::uname(&name) == 0 ? name.release : "0";
    d.screenWidth = 1080;
    d.screenHeight = 1920;
    return d;
}

std::shared_ptr<ConnectivityEnvironment> ConnectivityEnvironment::installed() {
    std::lock_guard lock(installMutex());
    return installedEnvironment();
}

void ConnectivityEnvironment::install(std::shared_ptr<ConnectivityEnvironment> environment) {
    std::lock_guard lock(installMutex());
    installedEnvironment() = environment ? std::move(environment) : std::make_shared<ConnectivityEnvironment>();
}

}  // namespace lumora
