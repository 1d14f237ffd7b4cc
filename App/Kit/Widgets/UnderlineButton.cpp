#include "App/Kit/Widgets/UnderlineButton.h"

#include <memory>

#include "Platform/UI/InterfaceLoader.h"

namespace lumora {

void UnderlineButton::registerInterfaceClass() {
    platform::InterfaceLoader::registerClass("UnderlineButton",
                                             [] { return std::make_shared<UnderlineButton>(); });
}

UnderlineButton::Line UnderlineButton::underline() const {
    const double w = frame().width();
    const double y = frame().height() - 1;
    const platform::Color color = titleColorForState(state()).value_or(titleLabel().textColor());
    return Line{{0, y}, {w, y}, color, 1};
}

}  // namespace lumora
