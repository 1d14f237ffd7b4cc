#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/ResizableImage.h"

namespace platform {

enum class BarButtonItemStyle { Plain, Bordered, Done };

// A button of a navigation bar: a title or an image, a style, a tint, and
// one action called when the user taps it.
class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem& sender)>;

    static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style,
                                                    Action action);
    static std::shared_ptr<BarButtonItem> withImage(ResizableImage image, BarButtonItemStyle style,
                                                    Action action);

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const ResizableImage& image() const { return image_; }
    void setImage(ResizableImage i) { image_ = std::move(i); }
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle s) { style_ = s; }
    std::optional<Color> tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c) { tint_ = c; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    void setAction(Action a) { action_ = std::move(a); }

    // The background of a state (ControlState bits).
    void setBackgroundImageForState(ResizableImage image, std::uint32_t state);
    ResizableImage backgroundImageForState(std::uint32_t state) const;

    // The title, else the image's name: what the user taps it by.
    std::string accessibilityLabel() const { return title_.empty() ? image_.name() : title_; }
    // A user's tap: the action, when enabled. Returns whether it ran.
    bool tap();
    // `Title` or `image=name`, then "(disabled)".
    std::string describe() const;

private:
    std::string title_;
    ResizableImage image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    std::optional<Color> tint_;
    bool enabled_ = true;
    int tag_ = 0;
    Action action_;
    std::map<std::uint32_t, ResizableImage> backgrounds_;
};

}  // namespace platform
