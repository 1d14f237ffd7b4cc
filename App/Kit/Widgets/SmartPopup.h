#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Widgets/AnimatedBlur.h"
#include "App/Kit/Widgets/SmartPopupDefinition.h"
#include "Platform/UI/DynamicAnimator.h"
#include "Platform/UI/View.h"

namespace lumora {

// The white panel of a popup, with what its launch recorded: the tilt
// effects and the spring of the launch (on systems from 7.0).
class SmartPopupPanel : public platform::View {
public:
    using View::View;
    std::string className() const override { return "SmartPopupPanel"; }

    const std::vector<platform::MotionEffectGroup>& motionEffects() const { return motionEffects_; }
    void addMotionEffect(platform::MotionEffectGroup group) { motionEffects_.push_back(std::move(group)); }
    const std::optional<platform::SpringAnimation>& launchSpring() const { return launchSpring_; }
    void setLaunchSpring(platform::SpringAnimation spring) { launchSpring_ = spring; }

private:
    std::vector<platform::MotionEffectGroup> motionEffects_;
    std::optional<platform::SpringAnimation> launchSpring_;
};

// The application's own modal popup manager: one per process. The popup
// on display is activePopups()[0]; a new popup covers it, and dismissing
// the one on display brings back the one below. Popups live in the
// application's first window over a blurred snapshot of the screen (the
// background, tag 90001); the panel on display has tag 90002, and a view
// leaving its role gets tag 0 and takes no more touches. The background
// covers the window, so while a popup is up it takes every finger (the
// screen layer's frontOverlay): the screen beneath gets none, and the
// popup's buttons answer ScreenInput::chooseAlertButton. Main thread only,
// but instance() may be called from any thread.
class SmartPopup {
public:
    static constexpr int kBackgroundTag = 90001;
    static constexpr int kPanelTag = 90002;
    static constexpr double kPanelWidth = 280;

    static SmartPopup& instance();

    // A popup with these values and buttons, in their order, under a new
    // identifier, shown; returns the identifier.
    std::string showWithTypeImageTitleMessageAndButtonBlocks(
        SmartPopupType type, std::shared_ptr<platform::Image> image, const std::string& title,
        const std::string& message, std::vector<std::shared_ptr<SmartPopupButton>> buttons);
    // Shows the definition on top of what is on display; returns its
    // identifier.
    std::string showWithDefinition(const std::shared_ptr<SmartPopupDefinition>& definition);
    // Takes the popup away; an identifier not shown changes nothing.
    void dismiss(const std::string& popupId);

    // On display first, then the covered ones, newest first.
    const std::vector<std::shared_ptr<SmartPopupDefinition>>& activePopups() const { return activePopups_; }
    const std::shared_ptr<platform::DynamicAnimator>& animator() const { return animator_; }

    // The parameters of the background's blur.
    static BlurArgs backgroundBlurArgs();
    // A new UUID text.
    static std::string generateInstanceCode();

    // No popup, no background, no blur running (tests and the runner
    // between sessions; the window itself is the application's to reset).
    void reset();

private:
    SmartPopup() = default;

    std::shared_ptr<platform::View> createBaseBackground();
    std::shared_ptr<SmartPopupPanel> createBaseUIForPopupInContainer(
        const SmartPopupDefinition& definition, const std::shared_ptr<platform::View>& container);
    void createButtonsForPopupInView(const SmartPopupDefinition& definition, platform::View& panel);
    void animateLaunchInContainer(const std::shared_ptr<SmartPopupPanel>& panel,
                                  const std::shared_ptr<platform::View>& container);
    void animateDismiss(const std::shared_ptr<platform::View>& panel);
    // Below system 7.0 (the device state's version) the launch is a plain
    // fade and scale, without dynamics.
    static bool usesDynamics();

    std::vector<std::shared_ptr<SmartPopupDefinition>> activePopups_;
    std::shared_ptr<platform::DynamicAnimator> animator_;
    std::shared_ptr<AnimatedBlurRun> blur_;
};

}  // namespace lumora
