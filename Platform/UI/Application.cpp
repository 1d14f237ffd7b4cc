#include "Platform/UI/Application.h"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/AnimationRegistry.h"
#include "Platform/UI/Appearance.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/RatingPrompt.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {
// From this system version on the screen's bounds turn with the interface.
constexpr const char* kBoundsFollowOrientationFrom = "8.0";

bool boundsFollowOrientation() {
    return compareVersions(DeviceState::current().profile.systemVersion, kBoundsFollowOrientationFrom) >= 0;
}

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos) return {};
    std::string scheme = url.substr(0, colon);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}
}  // namespace

Application& Application::sharedApplication() {
    assertMainThread();
    static Application app;
    return app;
}

Application::Application() {
    // The views die with the application at exit and tell the animation
    // bookkeeping as they go: it must be made first, so it is gone last.
    AnimationRegistry::instance();
    window_ = std::make_shared<Window>(screenBounds());
}

void Application::reset() {
    assertMainThread();
    // Screens may hold alerts and fields; let go of everything before the
    // new window exists.
    alerts_.clear();
    alertWindows_.clear();
    popovers_.clear();
    ActionSheet::forgetShownSheets();
    ScreenInput::forgetTouch();
    firstResponder_.reset();
    if (window_) window_->setRootViewController(nullptr);
    AnimationRegistry::instance().discardAll();
    fixedScreenBounds_.reset();
    Device::currentDevice().reset();
    DeviceState::reset();
    Appearance::reset();
    RatingPrompt::shared().reset();
    MailComposeViewController::reset();
    ImagePickerController::setCameraAvailable(true);
    orientation_ = InterfaceOrientation::Portrait;
    declared_.reset();
    allowsTelephone_ = false;
    launched_ = false;
    statusBarHidden_ = false;
    networkActivity_ = false;
    window_ = std::make_shared<Window>(screenBounds());
    delegate_.reset();
    openUrlHandler_ = nullptr;
    openedUrls_.clear();
    badge_ = 0;
    idleTimerDisabled_ = false;
    scheduled_.clear();
    delivered_.clear();
    state_ = ApplicationState::Active;
}

void Application::setKeyWindow(std::shared_ptr<Window> window) {
    assertMainThread();
    if (!window || window == window_) return;
    auto old = window_;
    window_ = std::move(window);
    if (auto root = old->rootViewController()) {
        root->beginAppearanceTransition(false, false);
        root->endAppearanceTransition();
    }
    if (auto root = window_->rootViewController()) {
        root->beginAppearanceTransition(true, false);
        root->endAppearanceTransition();
    }
}

Rect Application::screenBounds() const {
    if (fixedScreenBounds_) return *fixedScreenBounds_;
    const DeviceProfile profile = DeviceState::current().profile;
    if (isLandscape(orientation_) && boundsFollowOrientation())
        return Rect::make(0, 0, profile.screenHeight, profile.screenWidth);
    return Rect::make(0, 0, profile.screenWidth, profile.screenHeight);
}

void Application::setScreenBounds(Rect bounds) {
    fixedScreenBounds_ = bounds;
    layOutWindow();
}

void Application::setDeviceProfile(DeviceProfile profile) {
    assertMainThread();
    DeviceState::setProfile(std::move(profile));
    fixedScreenBounds_.reset();
    layOutWindow();
}

void Application::layOutWindow() {
    Rect screen = screenBounds();
    window_->setFrame(screen);
    // Before the bounds followed the orientation, the root view alone
    // turned: it is laid out at the turned size inside an upright window.
    Rect content = screen;
    if (!fixedScreenBounds_ && isLandscape(orientation_) && !boundsFollowOrientation())
        content = Rect::make(0, 0, screen.height(), screen.width());
    auto vc = window_->rootViewController();
    if (vc && vc->isViewLoaded()) vc->view()->setFrame(content);
    for (const auto& layer : ScreenOrder::layers()) {
        if (layer.kind != ScreenLayer::Kind::Sheet) continue;
        const auto& sheet = layer.screens.front();
        if (sheet->isViewLoaded() && sheet->view()->superview() == window_.get())
            sheet->view()->setFrame(sheet->presentedFrameIn(content));
    }
    layOutScreens();
}

void Application::layOutScreens() {
    // Screens on screen laid out as their frames changed; this reaches the
    // ones covered by a presented sheet and the popovers' screens, which lie
    // outside the window.
    window_->layoutIfNeeded();
    for (const auto& layer : ScreenOrder::layers()) {
        if (layer.kind == ScreenLayer::Kind::Popover) layer.screens.front()->layoutViewIfNeeded();
    }
}

void Application::setStatusBarHidden(bool hidden) {
    if (hidden == statusBarHidden_) return;
    statusBarHidden_ = hidden;
    layOutScreens();
}

double Application::statusBarHeight() const {
    if (statusBarHidden_) return 0;
    const Rect bar = statusBarFrame();
    return std::min(bar.width(), bar.height());
}

Rect Application::statusBarFrame() const {
    if (statusBarHidden_) return Rect{};
    Rect screen = screenBounds();
    // An upright screen carries a landscape status bar along its side.
    if (!fixedScreenBounds_ && isLandscape(orientation_) && !boundsFollowOrientation())
        return Rect::make(0, 0, 20, screen.height());
    return Rect::make(0, 0, screen.width(), 20);
}

bool Application::rotateToDeviceOrientation(DeviceOrientation orientation, double duration) {
    assertMainThread();
    Device::currentDevice().setOrientation(orientation);
    return attemptRotationToDeviceOrientation(duration);
}

std::optional<InterfaceOrientationMask> Application::decidingScreenAllows() const {
    // The screen that decides: the root, or the front-most screen presented
    // over the whole window.
    auto decider = window_->rootViewController();
    for (const auto& layer : ScreenOrder::layers()) {
        if (layer.kind != ScreenLayer::Kind::Sheet) continue;
        const auto& sheet = layer.screens.front();
        if (!DeviceState::current().isPad() ||
            sheet->modalPresentationStyle() == ModalPresentationStyle::FullScreen)
            decider = sheet;
    }
    // The application's own list bounds every screen's answer.
    InterfaceOrientationMask allowed = declared_.value_or(InterfaceOrientationMaskAll);
    if (!decider) return allowed;
    allowed &= decider->supportedInterfaceOrientations();
    if (!decider->shouldAutorotate() && (allowed & maskOf(orientation_)) != 0) return std::nullopt;
    return allowed;
}

bool Application::attemptRotationToDeviceOrientation(double duration) {
    assertMainThread();
    const auto allowed = decidingScreenAllows();
    if (!allowed) return false;
    const auto allows = [&](InterfaceOrientation o) { return (*allowed & maskOf(o)) != 0; };
    // The device's orientation where the decider allows it; else the
    // interface stays where it is, unless the decider does not allow that
    // either (a sheet upright only comes over a turned tablet, or goes from
    // over a screen upright only): then it turns to the first orientation
    // the decider allows, as the device does.
    auto target = interfaceOrientationFor(Device::currentDevice().orientation());
    if (!target || !allows(*target)) target = orientation_;
    if (!allows(*target)) {
        target.reset();
        for (const auto o : {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight,
                             InterfaceOrientation::LandscapeLeft, InterfaceOrientation::PortraitUpsideDown}) {
            if (allows(o)) {
                target = o;
                break;
            }
        }
    }
    if (!target || *target == orientation_) return false;
    InterfaceOrientation from = orientation_;
    // Every screen on screen hears each phase, back to front.
    const auto tell = [](int phase, InterfaceOrientation turn, double seconds) {
        for (const auto& screen : ScreenOrder::screens()) screen->rotationPhase(phase, turn, seconds);
    };
    tell(0, *target, duration);
    orientation_ = *target;
    layOutWindow();
    tell(1, *target, duration);
    NotificationCenter::defaultCenter().postNotificationName(didChangeStatusBarOrientationNotification,
                                                             *target);
    tell(2, from, duration);
    return true;
}

std::shared_ptr<ViewController> Application::topViewController() const {
    const auto layers = ScreenOrder::layers();
    const auto* front = ScreenOrder::frontWindowLayer(layers);
    return front ? front->top : nullptr;
}

bool Application::openURL(const std::string& url) {
    assertMainThread();
    openedUrls_.push_back(url);
    const std::string scheme = schemeOf(url);
    // "telprompt" is the call that asks the user first; both place a call.
    const bool telephone = scheme == "tel" || scheme == "telprompt";
    if (telephone && !allowsTelephone_) return false;
    if (openUrlHandler_) return openUrlHandler_(url);
    return scheme == "http" || scheme == "https" || scheme == "mailto" || telephone;
}

void Application::launch(const LaunchOptions& options) {
    assertMainThread();
    launched_ = true;
    state_ = ApplicationState::Inactive;
    auto d = delegate_;
    bool handOn = d ? d->applicationDidFinishLaunchingWithOptions(*this, options) : true;
    NotificationCenter::defaultCenter().postNotificationName(didFinishLaunchingNotification, options);
    if (handOn && options.url) handleOpenURL(*options.url, options.sourceApplication.value_or(""));
    setApplicationState(ApplicationState::Active);
}

void Application::terminate() {
    assertMainThread();
    if (auto d = delegate_) d->applicationWillTerminate(*this);
    NotificationCenter::defaultCenter().postNotificationName(willTerminateNotification);
}

void Application::receiveMemoryWarning() {
    assertMainThread();
    if (auto d = delegate_) d->applicationDidReceiveMemoryWarning(*this);
    for (const auto& screen : ScreenOrder::screens()) {
        if (!screen->interfaceError_) screen->didReceiveMemoryWarning();
    }
    NotificationCenter::defaultCenter().postNotificationName(didReceiveMemoryWarningNotification);
}

void Application::openDeliveredLocalNotification(const LocalNotification& n) {
    assertMainThread();
    auto it = std::find(delivered_.begin(), delivered_.end(), n);
    if (it != delivered_.end()) delivered_.erase(it);
    if (state_ == ApplicationState::Active) {
        // Nothing to tap: an active application hears of it at once.
        if (auto d = delegate_) d->applicationDidReceiveLocalNotification(*this, n);
        return;
    }
    setApplicationState(ApplicationState::Inactive);
    if (auto d = delegate_) d->applicationDidReceiveLocalNotification(*this, n);
    setApplicationState(ApplicationState::Active);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> out{window_};
    out.insert(out.end(), alertWindows_.begin(), alertWindows_.end());
    return out;
}

void Application::popoverDidShow(std::shared_ptr<PopoverController> popover) {
    popovers_.push_back(std::move(popover));
}

void Application::popoverDidHide(const PopoverController* popover) {
    auto it =
        std::find_if(popovers_.begin(), popovers_.end(), [&](const auto& p) { return p.get() == popover; });
    if (it != popovers_.end()) popovers_.erase(it);
}

void Application::dismissPopoversLeftBehind(bool animated) {
    assertMainThread();
    const auto popovers = popovers_;
    for (const auto& popover : popovers) {
        if (!popover->isPopoverVisible() || popover->isAnchorOnScreen()) continue;
        if (auto sheet = ActionSheet::sheetShownIn(*popover)) {
            sheet->dismissWithClickedButtonIndex(-1, animated);
        } else {
            popover->dismissPopoverAnimated(animated);
        }
    }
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

std::vector<std::shared_ptr<AlertView>> Application::visibleAlerts() const {
    std::vector<std::shared_ptr<AlertView>> out;
    for (const auto& alert : alerts_) {
        if (alert->isOnScreen()) out.push_back(alert);
    }
    return out;
}

std::shared_ptr<AlertView> Application::topAlert() const {
    for (auto it = alerts_.rbegin(); it != alerts_.rend(); ++it) {
        if ((*it)->isOnScreen()) return *it;
    }
    return nullptr;
}

void Application::alertDidShow(std::shared_ptr<AlertView> alert) {
    // Each alert lies in a window of its own, as its first subview.
    auto window = std::make_shared<Window>(screenBounds());
    window->addSubview(alert);
    alertWindows_.push_back(window);
    alerts_.push_back(std::move(alert));
}

void Application::screensMoved() {
    const auto alerts = alerts_;
    for (const auto& alert : alerts) alert->screenMoved();
    const bool ofAScreen =
        ActionSheet::anyOfAScreen() ||
        std::any_of(alerts.begin(), alerts.end(), [](const auto& a) { return a->hasScreen(); });
    if (!ofAScreen || dropToken_.lock()) return;
    // On the next turn: a screen taken away hears of it (its disappearance,
    // its dismissal) and lets go of what it holds first, as it says in the
    // log; a screen moved between containers stands again by then. The
    // token says one is coming, and expires with it, run or discarded.
    auto token = std::make_shared<int>(0);
    dropToken_ = token;
    dispatchAsyncMain([token] { sharedApplication().dropWhatGoneScreensLeft(); });
}

void Application::dropWhatGoneScreensLeft() {
    dropToken_.reset();
    const auto alerts = alerts_;
    for (const auto& alert : alerts) {
        if (!alert->isShowing() || !alert->hasScreen()) continue;
        const auto screen = alert->screen();
        if (screen && ScreenOrder::holds(*screen)) continue;
        Log::info(LogCategory::App, alert->className() + " \"" + alert->title() + "\" of " +
                                        (screen ? screen->className() : std::string("a screen let go")) +
                                        " went with its screen");
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
    ActionSheet::dismissSheetsOfGoneScreens();
}

void Application::alertDidHide(const AlertView* alert) {
    auto it = std::find_if(alerts_.begin(), alerts_.end(), [&](const auto& a) { return a.get() == alert; });
    if (it == alerts_.end()) return;
    auto keep = *it;
    alerts_.erase(it);
    auto w = std::find_if(alertWindows_.begin(), alertWindows_.end(), [&](const auto& window) {
        return !window->subviews().empty() && window->subviews().front().get() == alert;
    });
    if (w != alertWindows_.end()) {
        keep->removeFromSuperview();
        alertWindows_.erase(w);
    }
}

std::shared_ptr<View> Application::frontOverlay() const {
    if (!window_) return nullptr;
    // Only a view of no layer: a sheet's view or its dimming is a screen of
    // the order, which takes its touches as a screen.
    const auto overlays = ScreenOrder::overlays(ScreenOrder::layers());
    const Rect bounds = window_->bounds();
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        const auto& view = *it;
        if (!view->isVisible() || !view->isUserInteractionEnabled()) continue;
        const Rect f = view->frame();
        if (f.minX() <= bounds.minX() && f.minY() <= bounds.minY() && f.maxX() >= bounds.maxX() &&
            f.maxY() >= bounds.maxY())
            return view;
    }
    return nullptr;
}

namespace {

// What a layer paints, as the text lists it: the bars of its stacks, then
// its views as the renderer paints them (ScreenOrder::paintedViews: the top
// screen's view with what its containers lay over it, a banner).
std::string describeLayer(const ScreenLayer& layer, const std::function<bool(const View&)>& drawn) {
    std::string out;
    for (const auto& screen : layer.screens) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(screen))
            out += nav->describeNavigationBar();
    }
    for (const auto& view : ScreenOrder::paintedViews(layer)) out += view->describe(drawn);
    return out;
}

}  // namespace

std::string Application::describeScreen(const std::function<bool(const View&)>& drawn) {
    std::string out;
    const auto layers = ScreenOrder::layers();
    // The screen the user sees, and what stands in front of it: a sheet
    // covers the screens and the popovers behind it.
    const auto* front = ScreenOrder::frontWindowLayer(layers);
    if (front && front->top) {
        front->top->layoutViewIfNeeded();
        out += describeLayer(*front, drawn);
    }
    if (auto overlay = frontOverlay()) out += overlay->describe(drawn);
    for (auto it = front ? layers.begin() + (front - layers.data()) : layers.begin(); it != layers.end();
         ++it) {
        if (it->kind == ScreenLayer::Kind::Popover) out += it->popover->describe(describeLayer(*it, drawn));
        if (it->kind == ScreenLayer::Kind::Alert) out += it->alert->describe(drawn);
    }
    return out;
}

void Application::setUserInterfaceIdiom(UserInterfaceIdiom idiom) {
    if (DeviceState::current().profile.idiom == idiom) return;
    // Bounds fixed with setScreenBounds stay; otherwise the window takes
    // the new profile's screen.
    DeviceState::setProfile(idiom == UserInterfaceIdiom::Pad ? *DeviceState::profileNamed("tablet")
                                                             : DeviceState::defaultProfile());
    layOutWindow();
}

}  // namespace platform
