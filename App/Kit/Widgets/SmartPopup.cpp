/*
 * Shows one popup at a time over a blurred picture of the window, and remembers the popups it
 * covers. activePopups_ runs from newest to oldest with its front on display; showing a popup puts
 * it in front, and dismissing it rebuilds the next one from its definition. Panels are not kept
 * for covered popups. The background and the current panel are found by their view tags, so a view
 * that is leaving has its tag cleared before its animation starts. The last dismissal also ends
 * the blur and removes the background.
 */
#include "App/Kit/Widgets/SmartPopup.h"

#include <algorithm>
#include <cmath>

#include "App/Kit/Widgets/UIRotatingView.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/Window.h"

namespace lumora {
namespace {

using platform::Rect;
using platform::View;

constexpr double kMargin = 10;
constexpr double kTitleHeightWithoutHead = 30;
constexpr double kLaunchDrop = 40;
constexpr double kTiltRange = 15;
constexpr double kPanelAnimationSeconds = 0.5;

platform::Color textGray() {
    // 0.2933 * 255 is 74.79, which rounds to 75 for each channel.
    const auto v = static_cast<std::uint8_t>(std::lround(0.2933 * 255));
    return platform::Color::fromRgb(v, v, v);
}

bool isPad() {
    return platform::Application::sharedApplication().userInterfaceIdiom() ==
           platform::UserInterfaceIdiom::Pad;
}

}  // namespace

SmartPopup& SmartPopup::instance() {
    // Made on first use; the function-local static is initialised under the
    // language's own lock.
    static SmartPopup popup;
    return popup;
}

std::string SmartPopup::generateInstanceCode() {
    return platform::Uuid::randomString();
}

BlurArgs SmartPopup::backgroundBlurArgs() {
    BlurArgs args;
    args.tintColor = platform::Color{118, 118, 118, 0};
    args.colorAlpha = 0.2f;
    args.blurFinal = 5.0f;
    args.saturationIncrement = 0.8f;
    args.blurStepIncrement = 0.6f;
    args.waitBetweenSteps = 0.1f;
    return args;
}

// Chooses between two sets of animations. From system 7.0 on, a panel snaps into place with a
// spring and tilts with the device, and the background fades out; below that the panel only grows
// in, and the background goes at once.
bool SmartPopup::usesDynamics() {
    return platform::compareVersions(platform::DeviceState::current().profile.systemVersion, "7.0") >= 0;
}

// Builds a definition with a fresh id and shows it. The id returned is the one dismiss expects.
std::string SmartPopup::showWithTypeImageTitleMessageAndButtonBlocks(
    SmartPopupType type, std::shared_ptr<platform::Image> image, const std::string& title,
    const std::string& message, std::vector<std::shared_ptr<SmartPopupButton>> buttons) {
    auto definition = std::make_shared<SmartPopupDefinition>();
    definition->objectId = generateInstanceCode();
    definition->type = type;
    definition->image = std::move(image);
    definition->title = title;
    definition->message = message;
    // The list ends at its first absent entry.
    for (auto& button : buttons) {
        if (!button) break;
        definition->buttonsDefined.push_back(std::move(button));
    }
    return showWithDefinition(definition);
}

// Returns the definition's own id, or an empty string with nothing shown when the definition is
// absent. No id is made here, so a covered popup that comes back still answers to the id its
// caller holds.
std::string SmartPopup::showWithDefinition(const std::shared_ptr<SmartPopupDefinition>& shown) {
    platform::assertMainThread();
    // Held here: the argument may be an entry of activePopups_, which the
    // list changes below let go of.
    const std::shared_ptr<SmartPopupDefinition> definition = shown;
    if (!definition) {
        return {};
    }
    auto background = createBaseBackground();
    auto panel = createBaseUIForPopupInContainer(*definition, background);
    // Centred only now, because the panel's height is not final until its message and buttons are
    // laid out.
    panel->setCenter(background->bounds().center());
    animateLaunchInContainer(panel, background);
    // Shown again (a covered popup coming back): one entry per popup.
    std::erase(activePopups_, definition);
    // Added after the panel is built: createBaseUIForPopupInContainer reads the list to learn
    // whether an earlier popup may still be on display.
    activePopups_.insert(activePopups_.begin(), definition);
    return definition->objectId;
}

// Popups share one background per window: while one is up it is returned as it is, and its blur is
// not started again. Needs a key window.
std::shared_ptr<View> SmartPopup::createBaseBackground() {
    auto window = platform::Application::sharedApplication().keyWindow();
    if (View* existing = window->viewWithTag(kBackgroundTag)) {
        return existing->shared_from_this();
    }
    const Rect bounds = platform::Application::sharedApplication().screenBounds();
    auto background = std::make_shared<View>(bounds);
    background->setBackgroundColor(platform::Color::fromRgb(255, 0, 0));
    background->setTag(kBackgroundTag);
    // Taken before the background joins the window, so the picture shows the screen beneath and
    // not the background itself.
    auto snapshot = AnimatedBlur::getImageFromWindow();
    auto imageView = std::make_shared<platform::ImageView>(bounds);
    imageView->setImage(platform::ResizableImage::fromImage(snapshot));
    background->addSubview(imageView);

    if (blur_) {
        blur_->cancel();
    }
    // The blur's steps replace the picture one after another. The weak pointer lets the image view
    // go with its background even if a step is still to come.
    std::weak_ptr<platform::ImageView> target = imageView;
    blur_ = AnimatedBlur::applyAnimatedBlurWithCallback(
        snapshot, backgroundBlurArgs(), [target](bool, std::shared_ptr<platform::Image> step) {
            if (auto view = target.lock()) {
                view->setImage(platform::ResizableImage::fromImage(std::move(step)));
            }
        });
    window->addSubview(background);
    return background;
}

// Lays the panel out from the top down and sets its height twice: first to the end of the text,
// then, in createButtonsForPopupInView, to the end of the buttons. A panel still on display is
// sent away first.
std::shared_ptr<SmartPopupPanel> SmartPopup::createBaseUIForPopupInContainer(
    const SmartPopupDefinition& definition, const std::shared_ptr<View>& container) {
    if (!activePopups_.empty()) {
        // After a dismissal the old panel has already lost its tag, so it is not found here and
        // not animated away twice.
        if (View* shown = container->viewWithTag(kPanelTag)) {
            animateDismiss(shown->shared_from_this());
        }
    }
    auto rotating = std::make_shared<UIRotatingView>(container->frame());
    container->addSubview(rotating);
    // The height of 10 is provisional and is replaced once the text is measured.
    auto panel = std::make_shared<SmartPopupPanel>(Rect::make(0, 0, kPanelWidth, 10));
    panel->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    panel->setTag(kPanelTag);
    rotating->addSubview(panel);

    // The head: an image or a spinner at the top left, the title beside it.
    const double width = kPanelWidth;
    Rect titleFrame = Rect::make(kMargin, kMargin, width - 2 * kMargin, kTitleHeightWithoutHead);
    std::shared_ptr<View> head;
    if (definition.type == kSmartPopupTypeImage) {
        head = std::make_shared<platform::ImageView>(platform::ResizableImage::fromImage(definition.image));
    } else if (definition.type == kSmartPopupTypeSpinner) {
        auto spinner =
            std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
        spinner->startAnimating();
        head = spinner;
    }
    if (head) {
        head->sizeToFit();
        head->setFrame(Rect{{kMargin, kMargin}, head->frame().size});
        panel->addSubview(head);
        const double headWidth = head->frame().width();
        // Beside a head the title starts at headWidth + 20 and ends 20 short of the panel's right
        // edge. It takes the head's height, so a tall image pushes the message down with it.
        titleFrame = Rect::make(kMargin + headWidth + kMargin, kMargin,
                                width - 2 * kMargin - (headWidth + 2 * kMargin), head->frame().height());
    }

    auto title = std::make_shared<platform::Label>(titleFrame);
    title->setText(definition.title);
    title->setBold(true);
    title->setFontSize(16);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setTextAlignment(definition.type == kSmartPopupTypeTitle ? platform::TextAlignment::Center
                                                                    : platform::TextAlignment::Left);
    title->setTextColor(textGray());
    panel->addSubview(title);
    double height = title->frame().maxY();

    if (!definition.message.empty()) {
        auto message = std::make_shared<platform::Label>();
        message->setText(definition.message);
        message->setFontSize(12);
        message->setNumberOfLines(0);
        message->setTextAlignment(platform::TextAlignment::Left);
        message->setTextColor(textGray());
        // Measured at the title's width with no limit on lines, so the message lines up under the
        // title and grows downwards.
        const double textHeight = message->sizeThatFits({titleFrame.width(), 0}).height;
        message->setFrame(
            Rect::make(titleFrame.minX(), titleFrame.maxY() + kMargin, titleFrame.width(), textHeight));
        panel->addSubview(message);
        // Without a head the title ends at 40; a message 28 high then runs from 50 to 78, and the
        // height becomes 88. With no message it stays 40.
        height = message->frame().maxY() + kMargin;
    }
    panel->setFrame(Rect{panel->frame().origin, {width, height}});
    createButtonsForPopupInView(definition, *panel);
    return panel;
}

// Places the buttons side by side on a tablet and one under the other elsewhere, then stretches
// the panel to hold them. The button objects belong to the definition, so a popup shown again puts
// the same ones on its new panel.
void SmartPopup::createButtonsForPopupInView(const SmartPopupDefinition& definition, View& panel) {
    const auto& buttons = definition.buttonsDefined;
    const double width = panel.frame().width();
    const double top = panel.frame().height() + kMargin;
    const bool pad = isPad();
    const auto n = static_cast<double>(buttons.size());
    double height = panel.frame().height();
    double x = kMargin;
    double y = top;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto& button = *buttons[i];
        button.setPopupId(definition.objectId);
        // Only the first of two or more buttons gets the Print pictures; a single button is gray.
        const bool primary = i == 0 && buttons.size() >= 2;
        const auto normal = platform::ResizableImage::named(primary ? "ServiceDetails_BTN_Print_N_"
                                                                    : "ServiceDetails_BTN_Gray_N_")
                                .stretchableImage(8, 0);
        const auto pressed = platform::ResizableImage::named(primary ? "ServiceDetails_BTN_Print_P_"
                                                                     : "ServiceDetails_BTN_Gray_P_")
                                 .stretchableImage(8, 0);
        button.setBackgroundImageForState(normal, platform::ControlStateNormal);
        button.setBackgroundImageForState(pressed, platform::ControlStateHighlighted);
        const double buttonHeight = normal.size().height;
        if (pad) {
            // Each button gives up 20 of its share, which leaves 10 at both edges and 20 between.
            // Two buttons on a panel 300 wide are (300 - 40) / 2 = 130 wide, at 10 and 160, and
            // the last ends at 290.
            const double buttonWidth = (width - 2 * kMargin * n) / n;
            button.setFrame(Rect::make(x, top, buttonWidth, buttonHeight));
            x = button.frame().maxX() + 2 * kMargin;
            height = top + buttonHeight + kMargin;
        } else {
            button.setFrame(Rect::make(kMargin, y, width - 2 * kMargin, buttonHeight));
            y = button.frame().maxY() + kMargin;
            height = button.frame().maxY() + kMargin;
        }
        panel.addSubview(buttons[i]);
    }
    // With no buttons the loop never adds the space at the bottom, so it is added here.
    if (buttons.empty()) {
        height += pad ? 2 * kMargin : kMargin;
    }
    panel.setFrame(Rect{panel.frame().origin, {width, height}});
}

void SmartPopup::animateLaunchInContainer(const std::shared_ptr<SmartPopupPanel>& panel,
                                          const std::shared_ptr<View>& container) {
    if (!usesDynamics()) {
        panel->setAlpha(0);
        panel->setTransform(platform::ViewTransform::scale(0.2, 0.2));
        View::animate({"popupLaunch", kPanelAnimationSeconds, 0, platform::AnimationCurve::EaseInOut}, [&] {
            panel->setAlpha(1);
            panel->setTransform(platform::ViewTransform::identity());
        });
        return;
    }
    // A new animator for each panel. The old panel must be dismissed before this, as
    // animateDismiss clears the behaviors of whichever animator is current.
    animator_ = std::make_shared<platform::DynamicAnimator>(container);
    // Starts the panel 40 away from the centre, so that the snap has a distance to pull it back
    // over.
    panel->setFrame(panel->frame().offsetBy(0, kLaunchDrop));
    auto snap = std::make_shared<platform::SnapBehavior>(panel, container->bounds().center());
    snap->setDamping(0.5);
    animator_->addBehavior(snap);

    panel->setAlpha(0);
    panel->setTransform(platform::ViewTransform::scale(0.2, 0.2));
    const platform::SpringAnimation spring{0.6, 0, 0.6, 1.0};
    panel->setLaunchSpring(spring);
    View::animate({"popupLaunch", spring.duration, spring.delay, platform::AnimationCurve::EaseInOut}, [&] {
        panel->setAlpha(1);
        panel->setTransform(platform::ViewTransform::identity());
    });
    panel->addMotionEffect({
        {"center.x", platform::MotionEffectAxis::TiltAlongHorizontalAxis, -kTiltRange, kTiltRange},
        {"center.y", platform::MotionEffectAxis::TiltAlongVerticalAxis, -kTiltRange, kTiltRange},
    });
}

// Shrinks and fades a panel, then removes it. The next panel may be built while this runs, so the
// old one first gives up all that marks it as current.
void SmartPopup::animateDismiss(const std::shared_ptr<View>& panel) {
    if (animator_) {
        animator_->removeAllBehaviors();
    }
    // Without its tag, a search for kPanelTag finds only the panel that takes its place.
    panel->setTag(0);
    // A leaving panel's buttons answer no more: a finger or the runner's
    // alert command reaches only the popup on display.
    panel->setUserInteractionEnabled(false);
    panel->setTransform(platform::ViewTransform::identity());
    View::animate(
        {"popupDismiss", kPanelAnimationSeconds, 0, platform::AnimationCurve::EaseInOut},
        [&] {
            panel->setTransform(platform::ViewTransform::scale(0.6, 0.6));
            panel->setAlpha(0);
        },
        [panel](bool) {
            // The turning holder was made for this panel alone.
            View* holder = panel->superview();
            panel->removeFromSuperview();
            if (holder != nullptr && holder->subviews().empty() &&
                dynamic_cast<UIRotatingView*>(holder) != nullptr) {
                holder->removeFromSuperview();
            }
        });
}

// An id that is not in the list changes nothing, so a second dismissal of the same popup does no
// harm.
void SmartPopup::dismiss(const std::string& popupId) {
    platform::assertMainThread();
    if (activePopups_.empty()) {
        return;
    }
    const auto found = std::find_if(activePopups_.begin(), activePopups_.end(),
                                    [&](const auto& definition) { return definition->objectId == popupId; });
    if (found == activePopups_.end()) {
        return;
    }
    // Worked out before the erase, which makes the iterator invalid.
    const bool onDisplay = found == activePopups_.begin();
    std::erase_if(activePopups_, [&](const auto& definition) { return definition->objectId == popupId; });
    auto window = platform::Application::sharedApplication().keyWindow();
    View* background = window->viewWithTag(kBackgroundTag);
    if (onDisplay && background != nullptr) {
        if (View* panel = background->viewWithTag(kPanelTag)) {
            animateDismiss(panel->shared_from_this());
        }
    }
    // Popups remain, so the background and its blur stay, and the front popup gets a new panel.
    if (!activePopups_.empty()) {
        showWithDefinition(activePopups_.front());
        return;
    }
    if (blur_) {
        blur_->cancel();
        blur_.reset();
    }
    if (background == nullptr) {
        return;
    }
    auto fading = background->shared_from_this();
    // With the tag gone, a popup shown during the fade makes a background of its own instead of
    // joining the one that is leaving.
    fading->setTag(0);
    // While it fades the screen beneath takes the user's input again.
    fading->setUserInteractionEnabled(false);
    if (!usesDynamics()) {
        fading->setAlpha(0);
        fading->removeFromSuperview();
        return;
    }
    View::animate(
        {"popupBackgroundFade", kPanelAnimationSeconds, 0, platform::AnimationCurve::EaseInOut},
        [&] { fading->setAlpha(0); }, [fading](bool) { fading->removeFromSuperview(); });
}

// Drops the state at once, with no animation, and leaves the view tree as it is. The blur is
// cancelled before it is let go so that it stops making steps.
void SmartPopup::reset() {
    if (blur_) {
        blur_->cancel();
        blur_.reset();
    }
    activePopups_.clear();
    animator_.reset();
}

}  // namespace lumora
