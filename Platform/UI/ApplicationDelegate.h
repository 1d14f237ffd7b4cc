#pragma once

#include <string>

#include "Platform/UI/LocalNotification.h"

namespace platform {

class Application;

// The application's own answers to the system. Every member has a default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    // A URL handed to the application (its own scheme); YES when handled.
    virtual bool applicationOpenUrl(Application&, const std::string& url, const std::string& sourceApplication) {
        return false;
    }
    virtual void applicationDidReceiveLocalNotification(Application&, const LocalNotification&) {}
};

}  // namespace platform
