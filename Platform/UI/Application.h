#pragma once

#include "Platform/Foundation/DeviceState.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/ApplicationDelegate.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/LocalNotification.h"

namespace platform {

class AlertView;
class TextField;
class ViewController;
class Window;

enum class ApplicationState { Active, Inactive, Background };

// The application object: one per process, used on the main thread only.
// It holds the key window, the alerts on screen, the text field being
// edited, the icon badge, the scheduled local notifications and the
// application's state, whose changes it posts through the default
// NotificationCenter (the names below) after telling the delegate.
class Application {
public:
    static constexpr const char* willResignActiveNotification = "ApplicationWillResignActiveNotification";
    static constexpr const char* didEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
    static constexpr const char* willEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
    static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";

    static Application& sharedApplication();

    // Back to a fresh start: a new empty key window of the screen's size, a
    // phone's screen with its status bar shown, no alerts, no first responder, badge 0, no notifications, state
    // active, no delegate, no URL handler, no running animations (their
    // completions never run). Tests and the runner call it between sessions.
    void reset();

    std::shared_ptr<Window> keyWindow() const { return window_; }
    // The screen the user sees: from the window's root, the presented screen
    // of each screen, and the visible child of each container, to the end.
    std::shared_ptr<ViewController> topViewController() const;

    Rect screenBounds() const { return screenBounds_; }
    void setScreenBounds(Rect bounds);
    // The idiom of the device's profile (DeviceState); setting it picks the
    // tablet or the default phone profile.
    UserInterfaceIdiom userInterfaceIdiom() const { return DeviceState::current().profile.idiom; }
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);

    // The status bar: 20 points across the top unless hidden.
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    Rect statusBarFrame() const;
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool on) { networkActivity_ = on; }

    // Held by the application.
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }

    // A URL the application opens elsewhere (mail, browser, settings): the
    // handler decides (tests and the runner record it); without one the URL
    // is refused. Every URL asked is kept in openedUrls.
    void setOpenUrlHandler(std::function<bool(const std::string&)> handler) { openUrlHandler_ = std::move(handler); }
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    // A URL handed to the application: asks the delegate.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = {});

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n < 0 ? 0 : n; }

    void scheduleLocalNotification(LocalNotification n);
    const std::vector<LocalNotification>& scheduledLocalNotifications() const { return scheduled_; }
    void cancelLocalNotification(const LocalNotification& n);
    void cancelAllLocalNotifications() { scheduled_.clear(); }
    // Delivers a notification now: to the delegate while the application is
    // active, else it is kept as if the system had shown it.
    void presentLocalNotificationNow(const LocalNotification& n);
    const std::vector<LocalNotification>& deliveredLocalNotifications() const { return delivered_; }

    ApplicationState applicationState() const { return state_; }
    // Moves through the states in the device's order (background to active
    // passes through inactive), telling the delegate and posting each step.
    void setApplicationState(ApplicationState state);

    // Alerts on screen, oldest first; the last one is in front and takes
    // the user's input.
    const std::vector<std::shared_ptr<AlertView>>& visibleAlerts() const { return alerts_; }
    std::shared_ptr<AlertView> topAlert() const { return alerts_.empty() ? nullptr : alerts_.back(); }

    std::shared_ptr<TextField> firstResponder() const { return firstResponder_.lock(); }

    // The screen as text: the navigation bar of the top screen (when it is
    // in a navigation controller that shows its bar), the top screen's view,
    // then every alert on screen. As before drawing, the top screen is laid
    // out first.
    std::string describeScreen();

private:
    friend class AlertView;
    friend class TextField;
    Application();
    void alertDidShow(std::shared_ptr<AlertView> alert);
    void alertDidHide(const AlertView* alert);
    void setFirstResponder(const std::shared_ptr<TextField>& field) { firstResponder_ = field; }
    void step(ApplicationState to);

    std::shared_ptr<Window> window_;
    Rect screenBounds_;
    bool statusBarHidden_ = false;
    bool networkActivity_ = false;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::function<bool(const std::string&)> openUrlHandler_;
    std::vector<std::string> openedUrls_;
    int badge_ = 0;
    std::vector<LocalNotification> scheduled_;
    std::vector<LocalNotification> delivered_;
    ApplicationState state_ = ApplicationState::Active;
    std::vector<std::shared_ptr<AlertView>> alerts_;
    std::weak_ptr<TextField> firstResponder_;
};

}  // namespace platform
