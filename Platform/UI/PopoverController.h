#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ViewController.h"

namespace platform {

class PopoverController;

// Where a popover's arrow may point; a mask.
enum PopoverArrowDirection : std::uint32_t {
    PopoverArrowDirectionUp = 1u << 0,
    PopoverArrowDirectionDown = 1u << 1,
    PopoverArrowDirectionLeft = 1u << 2,
    PopoverArrowDirectionRight = 1u << 3,
    PopoverArrowDirectionAny = 0xFu,
    PopoverArrowDirectionUnknown = 0xFFFFFFFFu,
};

// What a popover asks and tells when the user taps outside it. Only the
// user's dismissal is told; the program's dismissPopoverAnimated is not.
class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

// A screen shown above the others in a bubble that points at a rectangle
// of a view or at a bar button. While it is shown, the user's taps reach
// only its content (ScreenInput); a tap outside it asks the delegate and
// dismisses it. The application keeps a shown popover; the caller keeps it
// to dismiss it later. Make it with std::make_shared. Main thread only.
class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();
    PopoverController(const PopoverController&) = delete;
    PopoverController& operator=(const PopoverController&) = delete;

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }

    void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PopoverControllerDelegate> delegate() const { return delegate_.lock(); }
    std::optional<Color> backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<Color> c) { background_ = c; }
    Size popoverContentSize() const { return contentSize_; }
    void setPopoverContentSize(Size s) { contentSize_ = s; }

    // Shows the popover pointing at `rect` of `view` (in the view's
    // coordinates), its arrow the first of up, down, left, right that the
    // mask allows. Showing a shown popover again moves it. False for an
    // empty mask.
    bool presentPopoverFromRect(Rect rect, std::shared_ptr<View> view, std::uint32_t arrowDirections,
                                bool animated);
    bool presentPopoverFromBarButtonItem(std::shared_ptr<BarButtonItem> item, std::uint32_t arrowDirections,
                                         bool animated);
    // The program's dismissal: the delegate is not told. Either dismissal
    // takes with it a sheet that the popover's screens present.
    void dismissPopoverAnimated(bool animated);
    // The user's tap outside: asks the delegate, then dismisses and tells
    // it. Answers whether the popover went away.
    bool userTapOutside();

    bool isPopoverVisible() const { return visible_; }
    // Whether what it points at is still on screen: its view in the window
    // (or in another popover shown), its bar button on the bar of a stack
    // on screen (ScreenOrder).
    bool isAnchorOnScreen() const;
    // The direction of the arrow on screen; unknown while not shown.
    std::uint32_t popoverArrowDirection() const { return visible_ ? arrow_ : PopoverArrowDirectionUnknown; }
    Rect presentedFromRect() const { return fromRect_; }
    std::shared_ptr<View> presentedInView() const { return fromView_.lock(); }
    std::shared_ptr<BarButtonItem> presentedFromBarButtonItem() const { return fromItem_.lock(); }

    // `Popover arrow=up from=[x,y,w,h] (background #RRGGBBAA)`, then the
    // description of what it shows (its layer's bars and what the layer
    // paints, as Application::describeScreen lists it), indented.
    std::string describe(const std::string& content) const;

private:
    bool present(std::uint32_t arrowDirections, bool animated);
    void hide(bool animated);

    std::shared_ptr<ViewController> content_;
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    std::optional<Color> background_;
    Size contentSize_{320, 480};
    bool visible_ = false;
    std::uint32_t arrow_ = PopoverArrowDirectionUnknown;
    Rect fromRect_;
    std::weak_ptr<View> fromView_;
    std::weak_ptr<BarButtonItem> fromItem_;
};

}  // namespace platform
