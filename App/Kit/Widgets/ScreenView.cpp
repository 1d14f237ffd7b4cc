#include "App/Kit/Widgets/ScreenView.h"

#include <memory>

#include "Platform/UI/InterfaceLoader.h"

namespace lumora {

void ScreenView::registerInterfaceClass() {
    platform::InterfaceLoader::registerClass("ScreenView", [] { return std::make_shared<ScreenView>(); });
}

}  // namespace lumora
