#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Widgets/NotificationViewDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ViewController.h"
#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

// The application-wide banner: a strip that slides up from the bottom edge
// of a view, shows a message, and slides away after 5 s (with the timer) or
// when closed. A screen's banner counts those 5 s while its screen is shown:
// on a screen covered (a job's details pushed over it) they start when the
// person is back on it, and the banner goes if the screen goes. The plain
// banner comes from the interface file "NotificationView"; the progress
// banner, which an owner makes once and shows again and again, from
// "NotificationViewProgress". A message that needs more lines than the
// label has makes the banner taller.
//
// Among banners the newest stands in front, whichever view holds each: one
// shown on a view that a container's banner lies in front of (the
// application's notice on a stack's view, over the screen's own banner) is
// laid over the view on that container's view, and goes with the view.
//
// Lifetime: the banner's view belongs to the view it is shown on. A running
// timer and a running slide-away hold the banner (so a banner nobody keeps
// still leaves on its own); the Cancel action does not, and does nothing
// once the banner is gone. On a tablet a banner follows the device's turns
// (on the superview's bottom edge, as wide as it) until it is released.
// Main thread only.
class NotificationView : public platform::ViewController {
public:
    static constexpr const char* kPlainInterface = "NotificationView";
    static constexpr const char* kProgressInterface = "NotificationViewProgress";
    static constexpr double kSlideSeconds = 0.5;
    static constexpr double kTimerSeconds = 5.0;
    // How often a timed banner on a covered screen looks for the person's
    // return to it.
    static constexpr double kReturnLookSeconds = 0.25;
    // Posted (main thread) each time a banner comes into view or shows new
    // words, with those words as its payload (a std::string): a banner may
    // leave again before anyone looks at the screen, and the runner tells
    // a person of every one.
    static constexpr const char* kShownNotification = "NotificationViewShown";

    explicit NotificationView(std::string interfaceName = kPlainInterface);
    ~NotificationView() override;
    std::string className() const override { return "NotificationView"; }

    // Makes a new plain banner and shows it on `view`; nothing (and no
    // banner) when the view is absent. The delegate argument is not used:
    // an owner that wants onCancel calls setDelegate. A banner with the
    // same text and kind already showing on that view is not stacked with
    // a twin: it is answered instead, on its own timer.
    static std::shared_ptr<NotificationView> showNotificationTypeWithTimerDelegateShowView(
        const std::string& message, NotificationViewType type, bool withTimer,
        const std::weak_ptr<NotificationViewDelegate>& delegate, const std::shared_ptr<platform::View>& view);

    // As the operation above, but a telling that is news of its own (a
    // second account's activation) shows a banner of its own: the twin
    // already showing slides away rather than being answered.
    static std::shared_ptr<NotificationView> showNewNotificationTypeWithTimerShowView(
        const std::string& message, NotificationViewType type, bool withTimer,
        const std::shared_ptr<platform::View>& view);

    // A notice of the application as a whole (a connection that failed)
    // that the screen in front may also give in its own words: it is not
    // shown (nothing is returned) while a screen's banner of its kind, or
    // its twin notice, shows, and it slides away when a screen shows a
    // banner of its kind, so one failure is told once, by the screen that
    // knows what failed. Otherwise as the operation above.
    static std::shared_ptr<NotificationView> showGeneralNotificationTypeWithTimerShowView(
        const std::string& message, NotificationViewType type, bool withTimer,
        const std::shared_ptr<platform::View>& view);

    // Shows this (earlier made) banner on `view`, again if it was closed;
    // nothing when the view is absent.
    void showTypeWithTimerDelegateShowView(const std::string& message, NotificationViewType type,
                                           bool withTimer,
                                           const std::weak_ptr<NotificationViewDelegate>& delegate,
                                           const std::shared_ptr<platform::View>& view);

    // The step both show operations share.
    static void showNotificationOnViewWithMessageTypeWithTimerDelegateShowView(
        const std::shared_ptr<NotificationView>& banner, const std::string& message,
        NotificationViewType type, bool withTimer, const std::weak_ptr<NotificationViewDelegate>& delegate,
        const std::shared_ptr<platform::View>& view);

    // Slides the banner away; its view leaves the superview when the slide
    // ends, unless the banner was shown again meanwhile. A running timer is
    // not stopped.
    void close();

    void setDelegate(std::weak_ptr<NotificationViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<NotificationViewDelegate> delegate() const { return delegate_.lock(); }

    // From the start of the slide-in until the start of the slide-away.
    bool visible() const { return visible_; }
    // The banners visible now, in the order they were first shown (the
    // runner tells a person of each one shown).
    static std::vector<std::shared_ptr<NotificationView>> visibleBanners();

    // Outlets (after the view is loaded; the progress ones only on the
    // progress banner).
    std::shared_ptr<platform::Label> notificationLabel() const { return notificationLabel_; }
    std::shared_ptr<platform::Label> progressLabel() const { return progressLabel_; }
    std::shared_ptr<platform::ImageView> backgroundImageView() const { return backgroundImageView_; }
    std::shared_ptr<platform::ImageView> iconView() const { return iconView_; }
    std::shared_ptr<platform::ActivityIndicatorView> activityView() const { return activityView_; }
    std::shared_ptr<platform::ProgressView> progressView() const { return progressView_; }
    std::shared_ptr<platform::Button> cancelButton() const { return cancelButton_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;

private:
    // The banner showing on `view` with these words and of this kind.
    static std::shared_ptr<NotificationView> visibleTwin(const std::string& message,
                                                         NotificationViewType type,
                                                         const platform::View& view);
    void applyType(NotificationViewType type);
    void cancelTapped();
    void slideAway();
    // Sends the banner away after kTimerSeconds, unless it is told again
    // before; on a covered screen the time starts once the screen is shown
    // again, and a banner whose screen went goes.
    void slideAwayLater();
    // The screen whose view the banner was shown on; none for the shell's
    // notices of the application as a whole, which keep their time.
    std::shared_ptr<platform::ViewController> screen();
    // On its stack (or sheet) but not shown: a job's details over it.
    bool screenCovered();
    // Off every stack, or no screen at all.
    bool screenGone();
    void followOrientation();
    // As tall as its message needs at its width: a message longer than the
    // label's lines makes the banner taller by what the label lacks (the
    // font stays at its size, nothing is cut), a short one leaves it at
    // the interface's height.
    void fitToMessage();
    // Visible on a view that is on screen (in a window, nothing hidden).
    bool showsOnScreen();
    // The view it was shown on (also when laid over it on another).
    const platform::View* shownOn();
    // Where a banner shown on `asked` lies: `asked`, or the outermost view
    // it lies in (below the window) that holds a visible banner in front of
    // it, so that the newest banner stands in front.
    static std::shared_ptr<platform::View> hostFor(const std::shared_ptr<platform::View>& asked);

    std::shared_ptr<platform::Label> notificationLabel_;
    std::shared_ptr<platform::Label> progressLabel_;
    std::shared_ptr<platform::ImageView> backgroundImageView_;
    std::shared_ptr<platform::ImageView> iconView_;
    std::shared_ptr<platform::ActivityIndicatorView> activityView_;
    std::shared_ptr<platform::ProgressView> progressView_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::weak_ptr<NotificationViewDelegate> delegate_;
    // The interface's heights of the banner and its label.
    double interfaceHeight_ = 0;
    double interfaceLabelHeight_ = 0;
    bool visible_ = false;
    NotificationViewType type_ = NotificationViewType::Information;
    bool general_ = false;
    // Counts the times the banner's words were told again while it showed:
    // the timers started before no longer send it away, so a failure told
    // again has its full time.
    int timesRetold_ = 0;
    // The look for the return to a covered screen, while it runs.
    platform::TimerId awaitedScreen_ = 0;
    platform::NotificationObserver orientationObserver_;
    // Follows the device's turn on the next turn of the main loop, while
    // the banner lives.
    BackgroundAction deferred_;
};

}  // namespace lumora
