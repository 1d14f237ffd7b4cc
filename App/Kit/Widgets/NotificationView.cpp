#include "App/Kit/Widgets/NotificationView.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Autoresizing.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

namespace lumora {

using platform::AnimationCurve;
using platform::AnimationOptions;
using platform::Rect;
using platform::View;

namespace {

struct TypeImages {
    const char* background;  // nullptr: unchanged
    const char* icon;        // nullptr: unchanged
};

// Backgrounds and icons of the kinds that set both.
std::optional<TypeImages> imagesOf(NotificationViewType type) {
    switch (type) {
        case NotificationViewType::Information:
            return TypeImages{"notifications_PROC_", "icon_info_"};
        case NotificationViewType::Success:
            return TypeImages{"notifications_GREENCARD_", "KV_Icon_normal_"};
        case NotificationViewType::Alert:
            return TypeImages{"notifications_ALERT_", "KV_Icon_alerta_"};
        case NotificationViewType::Error:
            return TypeImages{"notifications_CRITICAL_", "KV_Icon_error_"};
        default:
            return std::nullopt;
    }
}

// Every banner shown so far and still alive, held weakly, in the order of
// their first showing (main thread).
std::vector<std::weak_ptr<NotificationView>>& bannersShown() {
    static std::vector<std::weak_ptr<NotificationView>> banners;
    return banners;
}

// Where `asked` lies in `host` (a view it lies in), in the host's terms.
Rect areaIn(const View& asked, const View* host) {
    Rect area = asked.bounds();
    for (const View* v = &asked; v && v != host; v = v->superview()) {
        area.origin.x += v->frame().minX();
        area.origin.y += v->frame().minY();
    }
    return area;
}

// Shown if the window shows it: in a window, nothing hidden on the way.
bool inShownWindow(const View& view) {
    const View* at = &view;
    for (; at->superview(); at = at->superview()) {
        if (at->isHidden()) return false;
    }
    return !at->isHidden() && dynamic_cast<const platform::Window*>(at) != nullptr;
}

}  // namespace

std::vector<std::shared_ptr<NotificationView>> NotificationView::visibleBanners() {
    platform::assertMainThread();
    auto& shown = bannersShown();
    std::erase_if(shown, [](const auto& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<NotificationView>> visible;
    for (const auto& weak : shown) {
        if (auto banner = weak.lock(); banner && banner->visible_) visible.push_back(std::move(banner));
    }
    return visible;
}

NotificationView::NotificationView(std::string interfaceName) : ViewController(std::move(interfaceName)) {
    if (!platform::DeviceState::current().isPad()) return;  // phones stay upright
    auto& device = platform::Device::currentDevice();
    device.beginGeneratingDeviceOrientationNotifications();
    // The observer ends with the banner, so the raw pointer never outlives it.
    orientationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Device::orientationDidChangeNotification, [this](const platform::Notification&) {
            // The device reports the turn before the interface follows it:
            // the superview has its new size on the next turn of the loop.
            deferred_.post([this] { followOrientation(); });
        });
}

NotificationView::~NotificationView() {
    if (!orientationObserver_.isRegistered()) return;
    orientationObserver_.reset();
    platform::Device::currentDevice().endGeneratingDeviceOrientationNotifications();
}

void NotificationView::followOrientation() {
    if (!isViewLoaded()) return;
    auto strip = view();
    const View* host = strip->superview();
    if (!host) return;
    const auto asked = strip->laidOverFor();
    const Rect bounds = asked ? areaIn(*asked, host) : host->bounds();
    strip->setFrame(
        Rect::make(bounds.minX(), strip->frame().minY(), bounds.width(), strip->frame().height()));
    // The new width may take the message on fewer or more lines.
    fitToMessage();
    const double height = strip->frame().height();
    strip->setFrame(Rect::make(bounds.minX(), bounds.maxY() - height, bounds.width(), height));
}

void NotificationView::fitToMessage() {
    if (!notificationLabel_) return;
    auto strip = view();
    const Rect f = strip->frame();
    const double needed = notificationLabel_->sizeThatFits({notificationLabel_->frame().width(), 0}).height;
    // The label grows and shrinks with the banner (its autoresizing).
    const double height = interfaceHeight_ + std::max(0.0, needed - interfaceLabelHeight_);
    strip->setFrame(Rect::make(f.minX(), f.minY(), f.width(), height));
}

void NotificationView::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("notificationLabel", &notificationLabel_);
    bindings.bindOutlet("backgroundImageView", &backgroundImageView_);
    bindings.bindOutlet("iconView", &iconView_);
    bindings.bindOutlet("activityView", &activityView_);
    bindings.bindOptionalOutlet("progressLabel", &progressLabel_);
    bindings.bindOptionalOutlet("progressView", &progressView_);
    bindings.bindOptionalOutlet("cancelButton", &cancelButton_);
    // The button lives in the banner's view, which may outlast the banner.
    std::weak_ptr<ViewController> weak = weak_from_this();
    bindings.bindAction("cancel", [weak](View&) {
        if (auto self = std::static_pointer_cast<NotificationView>(weak.lock())) self->cancelTapped();
    });
}

void NotificationView::viewDidLoad() {
    interfaceHeight_ = view()->frame().height();
    interfaceLabelHeight_ = notificationLabel_ ? notificationLabel_->frame().height() : 0;
    if (!cancelButton_) return;
    cancelButton_->setTitleForState(platform::localizedString("Cancel"), platform::ControlStateNormal);
    cancelButton_->titleLabel().setAdjustsFontSizeToFitWidth(true);
}

void NotificationView::cancelTapped() {
    if (auto d = delegate()) d->onCancel();
}

bool NotificationView::showsOnScreen() {
    return visible_ && isViewLoaded() && inShownWindow(*view());
}

const View* NotificationView::shownOn() {
    if (!isViewLoaded()) return nullptr;
    const auto asked = view()->laidOverFor();
    return asked ? asked.get() : view()->superview();
}

std::shared_ptr<View> NotificationView::hostFor(const std::shared_ptr<View>& asked) {
    auto host = asked;
    const auto banners = visibleBanners();
    const auto isBanner = [&](const std::shared_ptr<View>& v) {
        return std::any_of(banners.begin(), banners.end(),
                           [&](const auto& b) { return b->isViewLoaded() && b->view() == v; });
    };
    // Up to the view the window holds (a screen's, a sheet's) or a
    // popover's content: each stands on its own. A scroll view's content
    // moves under what lies over it: a banner inside it stays there.
    for (const View* branch = asked.get();;) {
        View* above = branch->superview();
        if (!above || dynamic_cast<const platform::Window*>(above) ||
            dynamic_cast<const platform::ScrollView*>(above))
            break;
        const auto& views = above->subviews();
        auto it = std::find_if(views.begin(), views.end(), [&](const auto& v) { return v.get() == branch; });
        if (it != views.end() && std::any_of(it + 1, views.end(), isBanner)) host = above->shared_from_this();
        branch = above;
    }
    return host;
}

std::shared_ptr<NotificationView> NotificationView::showNotificationTypeWithTimerDelegateShowView(
    const std::string& message, NotificationViewType type, bool withTimer,
    const std::weak_ptr<NotificationViewDelegate>& delegate, const std::shared_ptr<View>& view) {
    platform::assertMainThread();
    if (!view) return nullptr;
    // One failure may reach a screen twice (a directory's search and the
    // whole search both end failed): its words show once.
    if (auto shown = visibleTwin(message, type, *view)) {
        // Told again: it stays its full time from now, as a banner of its
        // own would.
        ++shown->timesRetold_;
        if (withTimer) shown->slideAwayLater();
        return shown;
    }
    // The screen's words end the application's notice of their kind, which
    // goes first: the banner is not laid over a notice that leaves.
    if (inShownWindow(*view)) {
        for (const auto& shown : visibleBanners()) {
            if (shown->general_ && shown->type_ == type) shown->slideAway();
        }
    }
    auto banner = std::make_shared<NotificationView>(kPlainInterface);
    showNotificationOnViewWithMessageTypeWithTimerDelegateShowView(banner, message, type, withTimer, delegate,
                                                                   view);
    return banner;
}

std::shared_ptr<NotificationView> NotificationView::showNewNotificationTypeWithTimerShowView(
    const std::string& message, NotificationViewType type, bool withTimer,
    const std::shared_ptr<View>& view) {
    platform::assertMainThread();
    if (!view) return nullptr;
    if (auto twin = visibleTwin(message, type, *view)) twin->close();
    return showNotificationTypeWithTimerDelegateShowView(message, type, withTimer, {}, view);
}

std::shared_ptr<NotificationView> NotificationView::visibleTwin(const std::string& message,
                                                                NotificationViewType type, const View& view) {
    for (const auto& shown : visibleBanners()) {
        const auto label = shown->notificationLabel_;
        if (shown->type_ == type && shown->shownOn() == &view && label && label->text() == message)
            return shown;
    }
    return nullptr;
}

std::shared_ptr<NotificationView> NotificationView::showGeneralNotificationTypeWithTimerShowView(
    const std::string& message, NotificationViewType type, bool withTimer,
    const std::shared_ptr<View>& view) {
    platform::assertMainThread();
    if (!view) return nullptr;
    for (const auto& shown : visibleBanners()) {
        const auto label = shown->notificationLabel_;
        const bool twin = label && label->text() == message;
        if (shown->type_ == type && (!shown->general_ || twin) && shown->showsOnScreen()) return nullptr;
    }
    auto banner = std::make_shared<NotificationView>(kPlainInterface);
    banner->general_ = true;
    showNotificationOnViewWithMessageTypeWithTimerDelegateShowView(banner, message, type, withTimer, {},
                                                                   view);
    return banner;
}

void NotificationView::showTypeWithTimerDelegateShowView(
    const std::string& message, NotificationViewType type, bool withTimer,
    const std::weak_ptr<NotificationViewDelegate>& delegate, const std::shared_ptr<View>& view) {
    if (!view) return;
    showNotificationOnViewWithMessageTypeWithTimerDelegateShowView(
        std::static_pointer_cast<NotificationView>(shared_from_this()), message, type, withTimer, delegate,
        view);
}

void NotificationView::showNotificationOnViewWithMessageTypeWithTimerDelegateShowView(
    const std::shared_ptr<NotificationView>& banner, const std::string& message, NotificationViewType type,
    bool withTimer, const std::weak_ptr<NotificationViewDelegate>& /*delegate: owners call setDelegate*/,
    const std::shared_ptr<View>& view) {
    platform::assertMainThread();
    if (!banner || !view) return;
    auto strip = banner->view();
    const Rect own = strip->frame();
    // The newest banner stands in front of every other, whichever view
    // holds each: over a view whose containers hold banners in front of it
    // (the application's notices on a stack's view), it is laid on the
    // outermost of those, over the view's place, and goes with the view
    // when the view leaves (View::setLaidOverFor).
    const auto host = hostFor(view);
    const Rect area = areaIn(*view, host.get());
    // Just below the view's bottom edge, as wide as the view; a host that
    // takes its size later (a tablet's sheet laid out after it was filled)
    // takes the banner along, across its width and at its bottom.
    strip->setFrame(Rect::make(area.minX() + own.minX(), area.maxY(), area.width(), own.height()));
    strip->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                               platform::ViewAutoresizingFlexibleTopMargin);
    host->addSubview(strip);  // topmost, also when it is there already
    strip->setLaidOverFor(host == view ? nullptr : view);
    const bool news =
        !banner->visible_ || !banner->notificationLabel_ || banner->notificationLabel_->text() != message;
    banner->visible_ = true;
    auto& shown = bannersShown();
    if (std::none_of(shown.begin(), shown.end(), [&](const auto& weak) { return weak.lock() == banner; }))
        shown.push_back(banner);
    if (banner->notificationLabel_) banner->notificationLabel_->setText(message);
    banner->fitToMessage();
    if (news) platform::NotificationCenter::defaultCenter().postNotificationName(kShownNotification, message);
    banner->type_ = type;
    banner->applyType(type);

    AnimationOptions slideIn{"animationNotification", kSlideSeconds, 0, AnimationCurve::EaseOut};
    View::animate(slideIn, [&] {
        Rect f = strip->frame();
        strip->setFrame(Rect::make(f.minX(), area.maxY() - f.height(), f.width(), f.height()));
    });

    if (withTimer) banner->slideAwayLater();
}

std::shared_ptr<platform::ViewController> NotificationView::screen() {
    // The shell's notices are the application's, not a screen's.
    const View* on = general_ ? nullptr : shownOn();
    return on ? on->enclosingViewController() : nullptr;
}

bool NotificationView::screenCovered() {
    const auto own = screen();
    return own && own->isInWindowHierarchy() && !own->isShown();
}

bool NotificationView::screenGone() {
    const auto own = screen();
    return !own || !own->isInWindowHierarchy();
}

void NotificationView::slideAwayLater() {
    // The timer holds the banner, as the one-shot timer holds its target:
    // a banner nobody keeps still leaves when it ends.
    auto self = std::static_pointer_cast<NotificationView>(shared_from_this());
    const int told = timesRetold_;
    auto& loop = platform::RunLoop::main();
    loop.cancelTimer(std::exchange(awaitedScreen_, 0));
    if (screenCovered()) {
        // A screen's banner counts its time while the person can read it:
        // on a covered screen its time starts once the person is back. The
        // screen layer tells no one of a return, so the banner looks for
        // it (a repeating look, which holds no step of the runner).
        awaitedScreen_ = loop.addTimer(platform::seconds(kReturnLookSeconds), true, [self, told] {
            const bool ended = self->timesRetold_ != told || !self->visible_;
            if (!ended && self->screenCovered()) return;
            platform::RunLoop::main().cancelTimer(std::exchange(self->awaitedScreen_, 0));
            if (ended) return;
            // Gone with its screen, the banner goes too.
            if (self->screenGone()) {
                self->slideAway();
            } else {
                self->slideAwayLater();
            }
        });
        return;
    }
    loop.addTimer(platform::seconds(kTimerSeconds), false, [self, told] {
        if (self->timesRetold_ != told) return;
        // Covered before its time ran out: the full time again on return.
        if (self->screenCovered()) {
            self->slideAwayLater();
        } else {
            self->slideAway();
        }
    });
}

void NotificationView::applyType(NotificationViewType type) {
    if (auto images = imagesOf(type)) {
        if (backgroundImageView_) backgroundImageView_->setImageNamed(images->background);
        if (iconView_) iconView_->setImageNamed(images->icon);
        return;
    }
    switch (type) {
        case NotificationViewType::Working:
            if (backgroundImageView_) backgroundImageView_->setImageNamed("notifications_PROC_");
            if (iconView_) iconView_->setHidden(true);
            if (activityView_) activityView_->startAnimating();
            break;
        case NotificationViewType::Progress:
            if (backgroundImageView_) backgroundImageView_->setImageNamed("notifications_PROC_tall_");
            if (progressView_) {
                progressView_->setProgress(0);
                progressView_->setHidden(false);
            }
            break;
        default:
            break;  // an unknown kind shows only the text
    }
}

void NotificationView::close() {
    platform::assertMainThread();
    slideAway();
}

void NotificationView::slideAway() {
    if (!isViewLoaded()) return;
    auto strip = view();
    visible_ = false;
    auto self = std::static_pointer_cast<NotificationView>(shared_from_this());
    AnimationOptions slideOut{"animationNotificationRemove", kSlideSeconds, 0, AnimationCurve::EaseIn};
    View::animate(
        slideOut,
        [&] {
            Rect f = strip->frame();
            strip->setFrame(Rect::make(f.minX(), f.minY() + f.height(), f.width(), f.height()));
        },
        [self](bool) {
            // Shown again while leaving: it stays.
            if (!self->visible_) self->view()->removeFromSuperview();
        });
}

}  // namespace lumora
