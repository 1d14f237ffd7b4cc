/*
 * Shows a screen in a bubble, remembers what it points at and takes it down again. Both ways to
 * present store their anchor and end in present; both ways to dismiss end in hide, and only the
 * user's tap involves the delegate. visible_ pairs each showing with one hiding. Anchors are held
 * weakly, so each use has to lock them first and cope with one that is gone.
 */
#include "Platform/UI/PopoverController.h"

#include <cstdio>

#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenOrder.h"

namespace platform {

namespace {
std::string hexColor(Color c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", c.red, c.green, c.blue, c.alpha);
    return buf;
}

const char* arrowName(std::uint32_t arrow) {
    switch (arrow) {
        case PopoverArrowDirectionUp:
            return "up";
        case PopoverArrowDirectionDown:
            return "down";
        case PopoverArrowDirectionLeft:
            return "left";
        case PopoverArrowDirectionRight:
            return "right";
        // Reached for a popover that is not shown, whose direction is the unknown value.
        default:
            return "unknown";
    }
}

std::string rectText(Rect r) {
    auto n = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    return "[" + n(r.origin.x) + "," + n(r.origin.y) + "," + n(r.width()) + "," + n(r.height()) + "]";
}

// Each line gets two blanks and ends in a line break, even if the last had none: "a\nb" becomes "
// a\n  b\n". Empty text stays empty.
std::string indent(const std::string& lines) {
    std::string out;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        out += "  " + lines.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return out;
}
}  // namespace

PopoverController::PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {
    assertMainThread();
}

PopoverController::~PopoverController() = default;

bool PopoverController::presentPopoverFromRect(Rect rect, std::shared_ptr<View> view, std::uint32_t arrows,
                                               bool animated) {
    assertMainThread();
    fromRect_ = rect;
    fromView_ = view;
    // isAnchorOnScreen and describe look at the item first, so one left from an earlier showing
    // would win over the rectangle.
    fromItem_.reset();
    return present(arrows, animated);
}

bool PopoverController::presentPopoverFromBarButtonItem(std::shared_ptr<BarButtonItem> item,
                                                        std::uint32_t arrows, bool animated) {
    assertMainThread();
    fromRect_ = Rect{};
    fromView_.reset();
    fromItem_ = item;
    return present(arrows, animated);
}

bool PopoverController::present(std::uint32_t arrows, bool animated) {
    // Drops bits that are no direction. A mask of down and right, 2 + 8 = 10, then gives down, as
    // the loop stops at the first match.
    arrows &= PopoverArrowDirectionAny;
    if (!arrows || !content_) return false;
    for (std::uint32_t bit : {PopoverArrowDirectionUp, PopoverArrowDirectionDown, PopoverArrowDirectionLeft,
                              PopoverArrowDirectionRight}) {
        if (arrows & bit) {
            arrow_ = bit;
            break;
        }
    }
    // Already on screen: the new anchor and arrow are enough, and the content must not get its
    // appearance callbacks twice.
    if (visible_) return true;
    auto self = shared_from_this();
    // Set before the callbacks, so a nested present returns above instead of starting a second
    // showing.
    visible_ = true;
    content_->view()->setFrame(Rect{{0, 0}, contentSize_});
    content_->beginAppearanceTransition(true, animated);
    Application::sharedApplication().popoverDidShow(self);
    content_->endAppearanceTransition();
    return true;
}

void PopoverController::hide(bool animated) {
    if (!visible_) return;
    // The application may hold the last reference and drop it in popoverDidHide; content_ is still
    // used after that.
    auto self = shared_from_this();
    // A sheet its screens present stands in front of it and goes with it.
    for (const auto& layer : ScreenOrder::layers()) {
        if (layer.kind != ScreenLayer::Kind::Sheet || layer.popover != self) continue;
        // Asked again for each layer, since an earlier dismissal in this loop may already have
        // taken this sheet away.
        if (layer.presenter->presentedViewController()) layer.presenter->dismissViewController(animated);
    }
    // Cleared before the callbacks, so a hide called from one of them does nothing.
    visible_ = false;
    content_->beginAppearanceTransition(false, animated);
    Application::sharedApplication().popoverDidHide(this);
    content_->endAppearanceTransition();
}

bool PopoverController::isAnchorOnScreen() const {
    if (auto item = fromItem_.lock()) {
        for (const auto& screen : ScreenOrder::screens()) {
            // Of the screens listed, only a navigation stack with its bar showing can hold the
            // item, as its left (or back) or right button.
            auto nav = std::dynamic_pointer_cast<NavigationController>(screen);
            if (nav && !nav->isNavigationBarHidden() &&
                (nav->leftBarItem() == item || nav->rightBarItem() == item))
                return true;
        }
        return false;
    }
    auto view = fromView_.lock();
    if (!view) return false;
    const View* outermost = view.get();
    while (outermost->superview()) outermost = outermost->superview();
    if (outermost == Application::sharedApplication().keyWindow().get()) return true;
    for (const auto& popover : Application::sharedApplication().visiblePopovers()) {
        const auto& content = popover->contentViewController();
        // Its own content does not count as an anchor's place, or a popover could hold itself up.
        // viewIfLoaded avoids loading a view just to compare it.
        if (popover.get() != this && content && content->viewIfLoaded().get() == outermost) return true;
    }
    return false;
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    assertMainThread();
    hide(animated);
}

bool PopoverController::userTapOutside() {
    assertMainThread();
    if (!visible_) return false;
    // The delegate may let go of the popover while it is asked or told.
    auto self = shared_from_this();
    // Without a delegate the tap dismisses.
    if (auto d = delegate(); d && !d->popoverControllerShouldDismissPopover(*this)) return false;
    hide(true);
    // Locked anew, as the delegate may have gone while the popover was hidden.
    if (auto d = delegate()) d->popoverControllerDidDismissPopover(*this);
    return true;
}

std::string PopoverController::describe(const std::string& content) const {
    std::string out = std::string("Popover arrow=") + arrowName(popoverArrowDirection());
    if (auto item = fromItem_.lock())
        out += " from=item " + quoteForDescription(item->accessibilityLabel());
    else
        out += " from=" + rectText(fromRect_);
    if (background_) out += " (background " + hexColor(*background_) + ")";
    return out + "\n" + indent(content);
}

}  // namespace platform
