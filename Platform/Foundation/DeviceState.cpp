/*
 * Keeps one process-wide record of the simulated device and hands out copies of it. The setters,
 * reset() and current() take the same mutex, so a reader gets profile and orientation from one
 * moment, not half of a change. The profile list is built once and then only read, so it needs no
 * lock. Version comparison stands apart and touches no shared state.
 */
#include "Platform/Foundation/DeviceState.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

DeviceInfo& state() {
    // Built on first use, so every caller must already hold stateMutex().
    static DeviceInfo info{DeviceState::defaultProfile(), DeviceOrientation::Portrait};
    return info;
}

// Reads the leading number of one dotted part; stops at the dot.
long long readPart(std::string_view& text) {
    long long value = 0;
    size_t i = 0;
    bool digits = true;
    for (; i < text.size() && text[i] != '.'; ++i) {
        char c = text[i];
        // A tenth significant digit ends the number, which keeps the value far from overflow.
        if (digits && c >= '0' && c <= '9' && value < 100000000) {
            value = value * 10 + (c - '0');
        } else {
            digits = false;
        }
    }
    // Drops the dot too: "8.4" leaves "4", then "". An empty text reads as 0, which makes "7"
    // equal "7.0".
    text.remove_prefix(i < text.size() ? i + 1 : i);
    return value;
}

}  // namespace

const std::vector<DeviceProfile>& DeviceState::profiles() {
    static const std::vector<DeviceProfile> all{
        {"phone480", "iPhone", "7.1", UserInterfaceIdiom::Phone, 320, 480, 2},
        {"phone568", "iPhone", "8.4", UserInterfaceIdiom::Phone, 320, 568, 2},
        {"tablet", "iPad", "8.4", UserInterfaceIdiom::Pad, 768, 1024, 2},
    };
    return all;
}

std::optional<DeviceProfile> DeviceState::profileNamed(std::string_view name) {
    for (const auto& p : profiles()) {
        if (p.name == name) return p;
    }
    return std::nullopt;
}

const DeviceProfile& DeviceState::defaultProfile() {
    // Tied to the list's order: index 1 must stay "phone568".
    return profiles()[1];
}

DeviceInfo DeviceState::current() {
    std::lock_guard lock(stateMutex());
    return state();
}

void DeviceState::setProfile(DeviceProfile profile) {
    std::lock_guard lock(stateMutex());
    state().profile = std::move(profile);
}

void DeviceState::setSystemVersion(std::string version) {
    std::lock_guard lock(stateMutex());
    state().profile.systemVersion = std::move(version);
}

void DeviceState::setOrientation(DeviceOrientation orientation) {
    std::lock_guard lock(stateMutex());
    state().orientation = orientation;
}

void DeviceState::reset() {
    std::lock_guard lock(stateMutex());
    state() = DeviceInfo{defaultProfile(), DeviceOrientation::Portrait};
}

int compareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        long long x = readPart(a);
        long long y = readPart(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace platform
