#pragma once

#include <string>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Button.h"

namespace lumora {

// A button with a 1-point line under it in its title's colour (interface
// files name it "UnderlineButton").
class UnderlineButton : public platform::Button {
public:
    struct Line {
        platform::Point from;
        platform::Point to;
        platform::Color color;
        double width = 1;
    };

    UnderlineButton() = default;
    explicit UnderlineButton(platform::Rect frame) : Button(frame) {}
    std::string className() const override { return "UnderlineButton"; }

    static void registerInterfaceClass();

    // The line drawn before the button itself: along the bottom row, from
    // (0, height - 1) to (width, height - 1), in the current title colour.
    Line underline() const;
};

}  // namespace lumora
