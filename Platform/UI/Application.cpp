#include "Platform/UI/Application.h"

#include <algorithm>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/AnimationRegistry.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {
// A phone's screen in points.
constexpr Rect kDefaultScreen = Rect::make(0, 0, 320, 568);
}  // namespace

Application& Application::sharedApplication() {
    assertMainThread();
    static Application app;
    return app;
}

Application::Application() : screenBounds_(kDefaultScreen) {
    // The views die with the application at exit and tell the animation
    // bookkeeping as they go: it must be made first, so it is gone last.
    AnimationRegistry::instance();
    window_ = std::make_shared<Window>(screenBounds_);
}

void Application::reset() {
    assertMainThread();
    // Screens may hold alerts and fields; let go of everything before the
    // new window exists.
    alerts_.clear();
    firstResponder_.reset();
    if (window_) window_->setRootViewController(nullptr);
    AnimationRegistry::instance().discardAll();
    screenBounds_ = kDefaultScreen;
    DeviceState::reset();
    statusBarHidden_ = false;
    networkActivity_ = false;
    window_ = std::make_shared<Window>(screenBounds_);
    delegate_.reset();
    openUrlHandler_ = nullptr;
    openedUrls_.clear();
    badge_ = 0;
    scheduled_.clear();
    delivered_.clear();
    state_ = ApplicationState::Active;
}

void Application::setScreenBounds(Rect bounds) {
    screenBounds_ = bounds;
    window_->setFrame(bounds);
}

Rect Application::statusBarFrame() const {
    return statusBarHidden_ ? Rect{} : Rect::make(0, 0, screenBounds_.width(), 20);
}

std::shared_ptr<ViewController> Application::topViewController() const {
    auto vc = window_->rootViewController();
    while (vc) {
        if (auto p = vc->presentedViewController()) {
            vc = p;
        } else if (auto c = vc->visibleChildViewController()) {
            vc = c;
        } else {
            break;
        }
    }
    return vc;
}

bool Application::openURL(const std::string& url) {
    assertMainThread();
    openedUrls_.push_back(url);
    return openUrlHandler_ ? openUrlHandler_(url) : false;
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    assertMainThread();
    auto d = delegate_;
    return d ? d->applicationOpenUrl(*this, url, sourceApplication) : false;
}

void Application::scheduleLocalNotification(LocalNotification n) {
    assertMainThread();
    scheduled_.push_back(std::move(n));
}

void Application::cancelLocalNotification(const LocalNotification& n) {
    auto it = std::find(scheduled_.begin(), scheduled_.end(), n);
    if (it != scheduled_.end()) scheduled_.erase(it);
}

void Application::presentLocalNotificationNow(const LocalNotification& n) {
    assertMainThread();
    if (state_ == ApplicationState::Active) {
        if (auto d = delegate_) d->applicationDidReceiveLocalNotification(*this, n);
        return;
    }
    delivered_.push_back(n);
}

void Application::step(ApplicationState to) {
    auto d = delegate_;
    auto& center = NotificationCenter::defaultCenter();
    ApplicationState from = state_;
    state_ = to;
    if (from == ApplicationState::Active && to == ApplicationState::Inactive) {
        if (d) d->applicationWillResignActive(*this);
        center.postNotificationName(willResignActiveNotification);
    } else if (from == ApplicationState::Inactive && to == ApplicationState::Background) {
        if (d) d->applicationDidEnterBackground(*this);
        center.postNotificationName(didEnterBackgroundNotification);
    } else if (from == ApplicationState::Background && to == ApplicationState::Inactive) {
        if (d) d->applicationWillEnterForeground(*this);
        center.postNotificationName(willEnterForegroundNotification);
    } else if (from == ApplicationState::Inactive && to == ApplicationState::Active) {
        if (d) d->applicationDidBecomeActive(*this);
        center.postNotificationName(didBecomeActiveNotification);
    }
}

void Application::setApplicationState(ApplicationState state) {
    assertMainThread();
    // Every change goes through inactive, one step at a time.
    while (state_ != state) {
        if (state_ == ApplicationState::Inactive) {
            step(state);
        } else {
            step(ApplicationState::Inactive);
        }
    }
}

void Application::alertDidShow(std::shared_ptr<AlertView> alert) {
    // An alert takes the keyboard away from the screen below it.
    if (auto field = firstResponder()) field->resignFirstResponder();
    alerts_.push_back(std::move(alert));
}

void Application::alertDidHide(const AlertView* alert) {
    auto it = std::find_if(alerts_.begin(), alerts_.end(), [&](const auto& a) { return a.get() == alert; });
    if (it != alerts_.end()) alerts_.erase(it);
}

std::string Application::describeScreen() {
    std::string out;
    auto top = topViewController();
    if (top) {
        top->layoutViewIfNeeded();
        if (auto nav = top->navigationController(); nav && nav->topViewController() == top)
            out += nav->describeNavigationBar();
        out += top->view()->describe();
    }
    for (const auto& alert : alerts_) out += alert->describe();
    return out;
}

void Application::setUserInterfaceIdiom(UserInterfaceIdiom idiom) {
    if (DeviceState::current().profile.idiom == idiom) return;
    DeviceState::setProfile(idiom == UserInterfaceIdiom::Pad ? *DeviceState::profileNamed("tablet")
                                                              : DeviceState::defaultProfile());
}

}  // namespace platform
