#include "App/Kit/Widgets/LumoraWebView.h"

#include <memory>

#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

void LumoraWebView::registerInterfaceClass() {
    // The parent first: the platform's web view is registered by whoever
    // links it, and the application does here.
    auto& registry = platform::ViewClassRegistry::shared();
    platform::WebView::registerInterfaceClass(registry);
    platform::ViewClassBuilder<LumoraWebView>("LumoraWebView", "WebView").registerIn(registry);
}

bool LumoraWebView::canPerformAction(std::string_view action) const {
    return WebView::canPerformAction(action);
}

}  // namespace lumora
