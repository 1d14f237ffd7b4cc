#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace platform {
class Image;
}

namespace lumora {

// The content sources of the dashboard, by index: their label keys, icons
// and screens. Class operations only; main thread for the screens.
class PluginFactory {
public:
    PluginFactory() = delete;
    static constexpr int kSourceCount = 7;

    static std::string textLocId(int index);
    static std::string text(int index);
    // The base name with "4" appended on a screen 568 points high.
    static std::string iconForDevice(const std::string& baseName);
    // The picture names the icons are looked up by (nothing: no icon).
    static std::string iconName(int index);
    static std::optional<std::string> iconSelectedName(int index);
    // Nothing when the resources lack the picture.
    static std::shared_ptr<platform::Image> icon(int index);
    static std::shared_ptr<platform::Image> iconSelected(int index);
    // A new screen of the source: on a tablet the sources with a detail pane
    // come inside a split-view container (and the main bar hides).
    static std::shared_ptr<platform::ViewController> view(int index);
    // Every screen name view() may ask the catalogue for (each source's
    // own, its detail pane, the mail accounts list), once each.
    static std::vector<std::string> screenNames();
};

}  // namespace lumora
