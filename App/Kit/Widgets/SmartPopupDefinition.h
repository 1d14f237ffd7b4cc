#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Widgets/SmartPopupButton.h"
#include "Platform/Graphics/Image.h"

namespace lumora {

// The kind of a popup's head. Values other than these behave as the
// centred title, without centring.
using SmartPopupType = int;
inline constexpr SmartPopupType kSmartPopupTypeImage = 0;
inline constexpr SmartPopupType kSmartPopupTypeTitle = 1;
inline constexpr SmartPopupType kSmartPopupTypeSpinner = 2;

// What one popup shows.
struct SmartPopupDefinition {
    std::string objectId;
    std::string title;
    std::string message;
    std::vector<std::shared_ptr<SmartPopupButton>> buttonsDefined;
    std::shared_ptr<platform::Image> image;
    SmartPopupType type = kSmartPopupTypeImage;
    std::string xibName;  // not used
};

}  // namespace lumora
