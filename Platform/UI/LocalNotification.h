#pragma once

#include <map>
#include <optional>
#include <string>

#include "Platform/Runtime/Clock.h"

namespace platform {

// A notification the application asks the system to show later (or now):
// a record kept by the application object.
struct LocalNotification {
    // The sound name that asks for the system's default notification sound.
    static constexpr const char* defaultSoundName = "DefaultNotificationSound";

    std::optional<WallTime> fireDate;  // nothing: at once
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    std::map<std::string, std::string> userInfo;
    int applicationIconBadgeNumber = 0;

    bool operator==(const LocalNotification&) const = default;
};

}  // namespace platform
