#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/UI/ApplicationDelegate.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/InterfaceOrientation.h"
#include "Platform/UI/LocalNotification.h"

namespace platform {

class AlertView;
class PopoverController;
class TextField;
class View;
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
    static constexpr const char* willEnterForegroundNotification =
        "ApplicationWillEnterForegroundNotification";
    static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
    static constexpr const char* didFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
    static constexpr const char* willTerminateNotification = "ApplicationWillTerminateNotification";
    static constexpr const char* didReceiveMemoryWarningNotification =
        "ApplicationDidReceiveMemoryWarningNotification";
    static constexpr const char* didChangeStatusBarOrientationNotification =
        "ApplicationDidChangeStatusBarOrientationNotification";

    static Application& sharedApplication();

    // Back to a fresh start: a new empty key window of the screen's size, a
    // phone's screen (the default device profile, upright, portrait
    // interface; no recorded appearance, rating or mail state) with its
    // status bar shown, no alerts, no action sheets, no finger down, the
    // camera available, no first responder, badge 0, the idle timer on, no notifications, state
    // active, no delegate, no URL handler, no running animations (their
    // completions never run). Tests and the runner call it between sessions.
    void reset();

    std::shared_ptr<Window> keyWindow() const { return window_; }
    // Another window becomes the key window (Window::makeKeyAndVisible); the
    // old one's root screen disappears with it.
    void setKeyWindow(std::shared_ptr<Window> window);
    // The screen the user sees: the top screen of the front-most layer of the
    // window's own in the order of what is on screen (ScreenOrder): the root,
    // or the front-most sheet (one a popover's screen presents among them),
    // down each container's visible child (a split view stays itself). The
    // popovers stand around it.
    std::shared_ptr<ViewController> topViewController() const;

    // The main screen's bounds: the device profile's size (DeviceState),
    // turned with the interface orientation from system version "8.0" on
    // (before it the screen stays upright and only the root screen's view
    // turns). setScreenBounds fixes other bounds until the next reset or
    // profile change.
    Rect screenBounds() const;
    void setScreenBounds(Rect bounds);
    // The profile of the device the application runs as; the window and the
    // root screen's view follow it.
    void setDeviceProfile(DeviceProfile profile);
    double screenScale() const { return DeviceState::current().profile.scale; }
    // The idiom of the device's profile (DeviceState); setting it picks the
    // tablet or the default phone profile (bounds fixed by setScreenBounds
    // stay).
    UserInterfaceIdiom userInterfaceIdiom() const { return DeviceState::current().profile.idiom; }
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);

    // The interface orientation (the status bar's), portrait at start.
    InterfaceOrientation interfaceOrientation() const { return orientation_; }
    // The orientations the application itself declares that it supports (on
    // the device, the list in its settings file): a screen's answer counts
    // only within them, so a screen that answers the platform's default
    // cannot turn an application that stays upright. Nothing declared (at
    // start, and after reset): each screen's own answer stands.
    void setSupportedInterfaceOrientations(std::optional<InterfaceOrientationMask> mask) { declared_ = mask; }
    std::optional<InterfaceOrientationMask> supportedInterfaceOrientations() const { return declared_; }
    // The device turns: Device's orientation changes (and is posted), then
    // the interface follows it as attemptRotationToDeviceOrientation says.
    // Answers whether the interface turned.
    bool rotateToDeviceOrientation(DeviceOrientation orientation, double duration = 0.4);
    // The interface turns to the device's orientation when it is not in it
    // already and the screen that decides allows it: the root, or the
    // front-most sheet over the whole window, whose shouldAutorotate says
    // yes and whose supportedInterfaceOrientations, within the declared
    // ones, hold the orientation. Then every shown screen hears will-rotate,
    // the window and the root screen's view take the new bounds, the screens
    // hear will-animate, the orientation is posted and they hear did-rotate.
    // A sheet that comes or goes asks for it, since the screen that decides
    // changed: the interface then turns to the device's orientation if the
    // new one allows it, stays as it is otherwise if the new one allows
    // that, and else turns to the first orientation it allows (portrait,
    // then landscape), whether or not it turns by itself: no screen is
    // left in an orientation it does not support. Answers whether the
    // interface turned.
    bool attemptRotationToDeviceOrientation(double duration = 0.4);

    // The status bar: 20 points across the top unless hidden. Showing or
    // hiding it lays the screens out again (their top inset changes).
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden);
    Rect statusBarFrame() const;
    // How far the status bar reaches down the interface: 20 points, also for
    // the bar along the side of an upright screen before the bounds turned
    // (the root view turned with the interface); 0 while hidden.
    double statusBarHeight() const;
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool on) { networkActivity_ = on; }

    // Held by the application.
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }

    // A URL the application opens elsewhere (mail, browser, settings).
    // Every URL asked is kept in openedUrls. The policy: a phone call ("tel:",
    // or "telprompt:", which asks the user before it dials) is refused unless
    // setAllowsTelephoneUrls allowed it; otherwise the
    // handler decides when there is one (tests and the runner record it);
    // without one "http", "https" and "mailto" are taken and the rest
    // refused.
    void setOpenUrlHandler(std::function<bool(const std::string&)> handler) {
        openUrlHandler_ = std::move(handler);
    }
    void setAllowsTelephoneUrls(bool on) { allowsTelephone_ = on; }
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    // A URL handed to the application: asks the delegate.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = {});

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n < 0 ? 0 : n; }
    // Whether the device is kept from locking (a long download asks for
    // it); off again after reset. There is no device to lock here: the flag
    // is what a screen asked for.
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    void scheduleLocalNotification(LocalNotification n);
    const std::vector<LocalNotification>& scheduledLocalNotifications() const { return scheduled_; }
    void cancelLocalNotification(const LocalNotification& n);
    void cancelAllLocalNotifications() { scheduled_.clear(); }
    // Delivers a notification now: to the delegate while the application is
    // active, else it is kept as if the system had shown it.
    void presentLocalNotificationNow(const LocalNotification& n);
    const std::vector<LocalNotification>& deliveredLocalNotifications() const { return delivered_; }

    // The life of the process. launch: the application is inactive while
    // the delegate finishes launching, the launch is posted, a URL of the
    // options goes to handleOpenURL (when the delegate answered true), then
    // the application becomes active. terminate: the delegate's
    // will-terminate, then the post. A memory warning reaches the delegate,
    // then every screen of the window, then the post.
    void launch(const LaunchOptions& options = {});
    bool didLaunch() const { return launched_; }
    void terminate();
    void receiveMemoryWarning();
    // The user taps a notification the system showed while the application
    // was in the background: the application comes forward and the
    // delegate hears of the notification while inactive, then it becomes
    // active. The notification leaves the delivered list.
    void openDeliveredLocalNotification(const LocalNotification& n);

    ApplicationState applicationState() const { return state_; }
    // Moves through the states in the device's order (background to active
    // passes through inactive), telling the delegate and posting each step.
    void setApplicationState(ApplicationState state);

    // Alerts on screen, oldest first (AlertView::isOnScreen: what is on
    // screen lists them); the last one is in front and takes the user's
    // input. An alert of a screen that is not shown is not among them.
    std::vector<std::shared_ptr<AlertView>> visibleAlerts() const;
    std::shared_ptr<AlertView> topAlert() const;
    // Every alert shown and not dismissed, oldest first, those of a screen
    // that is not shown among them.
    const std::vector<std::shared_ptr<AlertView>>& shownAlerts() const { return alerts_; }
    // Screens moved (a screen ended its appearance or disappearance): each
    // alert follows its screen on or off screen at once
    // (AlertView::screenMoved), and on the next turn of the main loop every
    // alert and action sheet of a screen no layer holds any more
    // (ScreenOrder::holds) goes with it, dismissed with its cancel index
    // (-1 without one) and logged. The screen layer calls it.
    void screensMoved();

    std::shared_ptr<TextField> firstResponder() const { return firstResponder_.lock(); }

    // The windows, back to front: the key window, then while alerts are on
    // screen one window per alert whose first subview is the alert.
    std::vector<std::shared_ptr<Window>> windows() const;

    // Popovers on screen, oldest first.
    const std::vector<std::shared_ptr<PopoverController>>& visiblePopovers() const { return popovers_; }
    // Dismisses, as the program does, every popover whose anchor left the
    // screen (PopoverController::isAnchorOnScreen: the screen that showed
    // it went away); an action sheet in one goes as by a tap outside it,
    // its delegate hearing -1.
    void dismissPopoversLeftBehind(bool animated);

    // A view the application laid over the whole window in front of the
    // screens (a popup's backdrop): the front-most of the window's overlays
    // (ScreenOrder::overlays: subviews of the key window that belong to no
    // layer, never a screen's view or a sheet's dimming) that is shown, takes
    // touches and covers the window. Nothing when there is none. While one
    // is up, a finger anywhere lands on it: the user's input reaches it
    // alone (ScreenInput), and the description shows it.
    std::shared_ptr<View> frontOverlay() const;

    // The screen as text: the navigation bars shown with the top screen (of
    // the stacks of its layer that show theirs), what its layer paints
    // (ScreenOrder::paintedViews: the top screen's view with what its
    // containers lay over it, a banner on a stack's view), the view laid over
    // the window (frontOverlay), the popovers in front of the top screen,
    // each with its bars and what its layer paints (its content's view, with
    // what the content's containers lay over their screens), then every
    // alert on screen. As before drawing, the top screen is laid out first.
    // With `drawn`, the views it refuses are left out (View::describe).
    std::string describeScreen(const std::function<bool(const View&)>& drawn = {});

private:
    friend class AlertView;
    friend class PopoverController;
    friend class TextField;
    Application();
    void alertDidShow(std::shared_ptr<AlertView> alert);
    void alertDidHide(const AlertView* alert);
    void dropWhatGoneScreensLeft();
    void setFirstResponder(const std::shared_ptr<TextField>& field) { firstResponder_ = field; }
    void step(ApplicationState to);
    void popoverDidShow(std::shared_ptr<PopoverController> popover);
    void popoverDidHide(const PopoverController* popover);
    // The window, the root screen's view and presented screens' views take
    // the screen's bounds in the current orientation, and every screen lays
    // out that needs it.
    void layOutWindow();
    // A layout pass over the window's views and the popovers' screens.
    void layOutScreens();

    std::shared_ptr<Window> window_;
    std::optional<Rect> fixedScreenBounds_;
    // The orientations the screen that decides (see
    // attemptRotationToDeviceOrientation) allows, within the declared ones;
    // nothing when it does not turn by itself (shouldAutorotate says no)
    // and allows the orientation the interface is in.
    std::optional<InterfaceOrientationMask> decidingScreenAllows() const;

    InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
    std::optional<InterfaceOrientationMask> declared_;
    bool allowsTelephone_ = false;
    bool launched_ = false;
    std::vector<std::shared_ptr<Window>> alertWindows_;
    std::vector<std::shared_ptr<PopoverController>> popovers_;
    bool statusBarHidden_ = false;
    bool networkActivity_ = false;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::function<bool(const std::string&)> openUrlHandler_;
    std::vector<std::string> openedUrls_;
    int badge_ = 0;
    bool idleTimerDisabled_ = false;
    std::vector<LocalNotification> scheduled_;
    std::vector<LocalNotification> delivered_;
    ApplicationState state_ = ApplicationState::Active;
    std::vector<std::shared_ptr<AlertView>> alerts_;
    // Alive while a drop of what gone screens left is coming.
    std::weak_ptr<int> dropToken_;
    std::weak_ptr<TextField> firstResponder_;
};

}  // namespace platform
