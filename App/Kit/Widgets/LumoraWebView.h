#pragma once

#include <string>
#include <string_view>

#include "Platform/UI/Web/WebView.h"

namespace lumora {

// The application's web view (interface files name it "LumoraWebView"):
// the platform's web view, whose edit actions it allows as the platform
// does.
class LumoraWebView : public platform::WebView {
public:
    LumoraWebView() = default;
    explicit LumoraWebView(platform::Rect frame) : WebView(frame) {}
    std::string className() const override { return "LumoraWebView"; }

    static void registerInterfaceClass();

    bool canPerformAction(std::string_view action) const override;
};

}  // namespace lumora
