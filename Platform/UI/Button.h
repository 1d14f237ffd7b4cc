#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Control.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImage.h"

namespace platform {

class ViewClassRegistry;

enum class ButtonType { Custom, System };

// A push button: a title, an image and a background image for each state.
// A state without a value of its own shows the value of the state without
// its highlighted bit, then of the normal state.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    explicit Button(Rect frame, ButtonType type = ButtonType::Custom);
    std::string className() const override { return "Button"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    ButtonType buttonType() const { return type_; }

    void setTitleForState(std::optional<std::string> title, std::uint32_t state);
    void setTitleColorForState(std::optional<Color> color, std::uint32_t state);
    void setImageForState(ResizableImage image, std::uint32_t state);
    void setBackgroundImageForState(ResizableImage image, std::uint32_t state);

    std::optional<std::string> titleForState(std::uint32_t state) const;
    std::optional<Color> titleColorForState(std::uint32_t state) const;
    ResizableImage imageForState(std::uint32_t state) const;
    ResizableImage backgroundImageForState(std::uint32_t state) const;

    // The values of the current state.
    std::string currentTitle() const { return titleForState(state()).value_or(""); }
    ResizableImage currentImage() const { return imageForState(state()); }
    ResizableImage currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Font, shrinking and colour of the title; its text follows the state.
    Label& titleLabel();
    const Label& titleLabel() const;

protected:
    std::string describeContent() const override;
    std::string defaultAccessibilityLabel() const override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<std::uint32_t, T>& values, std::uint32_t state);

    ButtonType type_;
    std::map<std::uint32_t, std::string> titles_;
    std::map<std::uint32_t, Color> titleColors_;
    std::map<std::uint32_t, ResizableImage> images_;
    std::map<std::uint32_t, ResizableImage> backgrounds_;
    std::shared_ptr<Label> titleLabel_;
};

}  // namespace platform
