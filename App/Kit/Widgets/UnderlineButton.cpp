/*
 * Registers the button class for interface files and works out its underline from the present
 * frame and title colour.
 */
#include "App/Kit/Widgets/UnderlineButton.h"

#include <memory>

#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

void UnderlineButton::registerInterfaceClass() {
    platform::ViewClassBuilder<UnderlineButton>("UnderlineButton", "Button")
        .registerIn(platform::ViewClassRegistry::shared());
}

UnderlineButton::Line UnderlineButton::underline() const {
    const double w = frame().width();
    const double y = frame().height() - 1;
    // A state without a title colour of its own falls back to the label's text colour.
    const platform::Color color = titleColorForState(state()).value_or(titleLabel().textColor());
    return Line{{0, y}, {w, y}, color, 1};
}

}  // namespace lumora
