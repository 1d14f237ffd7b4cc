/*
 * Keeps a button's titles, title colours, images and backgrounds in maps keyed by control state,
 * and resolves what to show through one fallback search that the per-state getters share. The
 * current title and image, worked out from the live state, feed the label, the description and the
 * accessibility label. The title label's text and frame are refreshed when it is asked for, not
 * when a title or the state changes.
 */
#include "Platform/UI/Button.h"

#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

// The label exists from construction on, so titleLabel() can dereference it without a check.
Button::Button(ButtonType type) : type_(type), titleLabel_(std::make_shared<Label>()) {
    titleLabel_->setFontSize(15);
}

Button::Button(Rect frame, ButtonType type)
    : Control(frame), type_(type), titleLabel_(std::make_shared<Label>()) {
    titleLabel_->setFontSize(15);
}

template <class T>
std::optional<T> Button::lookup(const std::map<std::uint32_t, T>& values, std::uint32_t state) {
    // Selected and highlighted (5) tries 5, 4, then 0, so a value stored for highlighted alone (1)
    // is not found; disabled (2) tries 2 twice, then 0.
    for (std::uint32_t s : {state, state & ~static_cast<std::uint32_t>(ControlStateHighlighted),
                            static_cast<std::uint32_t>(ControlStateNormal)}) {
        auto it = values.find(s);
        if (it != values.end()) return it->second;
    }
    return std::nullopt;
}

// No title removes the entry and so restores the fallback; an empty string is stored and hides the
// normal title in that state.
void Button::setTitleForState(std::optional<std::string> title, std::uint32_t state) {
    if (title)
        titles_[state] = std::move(*title);
    else
        titles_.erase(state);
}

void Button::setTitleColorForState(std::optional<Color> color, std::uint32_t state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
}

// An empty image removes the entry, so it cannot blank out a state that falls back to the normal
// image.
void Button::setImageForState(ResizableImage image, std::uint32_t state) {
    if (image.isEmpty())
        images_.erase(state);
    else
        images_[state] = std::move(image);
}

void Button::setBackgroundImageForState(ResizableImage image, std::uint32_t state) {
    if (image.isEmpty())
        backgrounds_.erase(state);
    else
        backgrounds_[state] = std::move(image);
}

std::optional<std::string> Button::titleForState(std::uint32_t state) const {
    return lookup(titles_, state);
}

std::optional<Color> Button::titleColorForState(std::uint32_t state) const {
    return lookup(titleColors_, state);
}

ResizableImage Button::imageForState(std::uint32_t state) const {
    return lookup(images_, state).value_or(ResizableImage{});
}

ResizableImage Button::backgroundImageForState(std::uint32_t state) const {
    return lookup(backgrounds_, state).value_or(ResizableImage{});
}

// Text a caller sets on the label is overwritten by the next call; the font size is not touched
// here.
Label& Button::titleLabel() {
    titleLabel_->setText(currentTitle());
    titleLabel_->setFrame(bounds());
    return *titleLabel_;
}

const Label& Button::titleLabel() const {
    titleLabel_->setText(currentTitle());
    titleLabel_->setFrame(bounds());
    return *titleLabel_;
}

std::string Button::describeContent() const {
    std::string out;
    auto title = currentTitle();
    if (!title.empty()) out += " " + quoteForDescription(title);
    auto image = currentImage();
    if (!image.isEmpty()) out += " image=" + image.describeName();
    return out + stateFlags();
}

std::string Button::defaultAccessibilityLabel() const {
    auto title = currentTitle();
    if (!title.empty()) return title;
    return currentImage().name();
}

// The font size goes to the one label, so it holds for all states.
void Button::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<Button>("Button", "Control")
        .string("title", [](Button& b, const std::string& t) { b.setTitleForState(t, ControlStateNormal); })
        .string("highlightedTitle",
                [](Button& b, const std::string& t) { b.setTitleForState(t, ControlStateHighlighted); })
        .string("image",
                [](Button& b, const std::string& name) {
                    b.setImageForState(ResizableImage::named(name), ControlStateNormal);
                })
        .string("backgroundImage",
                [](Button& b, const std::string& name) {
                    b.setBackgroundImageForState(ResizableImage::named(name), ControlStateNormal);
                })
        .string("highlightedBackgroundImage",
                [](Button& b, const std::string& name) {
                    b.setBackgroundImageForState(ResizableImage::named(name), ControlStateHighlighted);
                })
        .positiveNumber("fontSize", [](Button& b, double size) { b.titleLabel().setFontSize(size); })
        .color("titleColor", [](Button& b, Color c) { b.setTitleColorForState(c, ControlStateNormal); })
        .registerIn(registry);
}

}  // namespace platform
