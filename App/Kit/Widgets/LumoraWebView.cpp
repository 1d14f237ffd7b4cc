#include "App/Kit/Widgets/LumoraWebView.h"

#include <memory>

#include "Platform/UI/InterfaceLoader.h"

namespace lumora {

void LumoraWebView::registerInterfaceClass() {
    platform::InterfaceLoader::registerClass("LumoraWebView",
                                             [] { return std::make_shared<LumoraWebView>(); });
}

bool LumoraWebView::canPerformAction(std::string_view action) const {
    return WebView::canPerformAction(action);
}

}  // namespace lumora
