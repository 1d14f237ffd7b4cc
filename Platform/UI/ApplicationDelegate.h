#pragma once

#include <optional>
#include <string>

#include "Platform/UI/LocalNotification.h"

namespace platform {

class Application;

// What the application was launched with: a URL handed to it (with the
// application that handed it) or the local notification the user tapped.
struct LaunchOptions {
    std::optional<std::string> url;
    std::optional<std::string> sourceApplication;
    std::optional<LocalNotification> localNotification;
};

// The application's own answers to the system. Every member has a default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // The launch; the answer is kept by the application (false: a URL of the
    // launch options is not handed on).
    virtual bool applicationDidFinishLaunchingWithOptions(Application&, const LaunchOptions&) { return true; }
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    // A URL handed to the application (its own scheme); YES when handled.
    virtual bool applicationOpenUrl(Application&, const std::string& url,
                                    const std::string& sourceApplication) {
        return false;
    }
    virtual void applicationDidReceiveLocalNotification(Application&, const LocalNotification&) {}
};

}  // namespace platform
