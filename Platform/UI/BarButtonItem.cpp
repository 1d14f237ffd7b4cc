/*
 * Builds bar items from a title or an image, stores their background images by state, runs their
 * action on a tap and describes them as text.
 */
#include "Platform/UI/BarButtonItem.h"

#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/View.h"

namespace platform {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(ResizableImage image, BarButtonItemStyle style,
                                                        Action action) {
    // The title stays empty here, which is what makes describe print the image's name.
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

// An empty image erases the entry, so the map holds no empty images and an empty answer from
// backgroundImageForState means none is set for exactly that state; no other state is tried.
void BarButtonItem::setBackgroundImageForState(ResizableImage image, std::uint32_t state) {
    if (image.isEmpty())
        backgrounds_.erase(state);
    else
        backgrounds_[state] = std::move(image);
}

ResizableImage BarButtonItem::backgroundImageForState(std::uint32_t state) const {
    auto it = backgrounds_.find(state);
    return it == backgrounds_.end() ? ResizableImage{} : it->second;
}

// True means the action ran; a disabled item or one without an action answers false.
bool BarButtonItem::tap() {
    assertMainThread();
    if (!enabled_ || !action_) return false;
    auto action = action_;  // the action may replace itself
    action(*this);
    return true;
}

std::string BarButtonItem::describe() const {
    std::string out = title_.empty() ? "image=" + image_.describeName() : quoteForDescription(title_);
    if (!enabled_) out += " (disabled)";
    return out;
}

}  // namespace platform
