/*
 * Registers ScreenView in the shared view class registry, which is how interface files can name
 * it.
 */
#include "App/Kit/Widgets/ScreenView.h"

#include <memory>

#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

void ScreenView::registerInterfaceClass() {
    platform::ViewClassBuilder<ScreenView>("ScreenView", "View")
        .registerIn(platform::ViewClassRegistry::shared());
}

}  // namespace lumora
