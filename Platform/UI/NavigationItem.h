#pragma once

#include <memory>
#include <string>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/View.h"

namespace platform {

// What a screen shows in the navigation bar while it is on top.
struct NavigationItem {
    std::string title;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
    // The back button that screens pushed above this one show; nothing: a
    // "Back" button titled after this screen's title (or "Back").
    std::shared_ptr<BarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;
    // A view shown in place of the title (a logo).
    std::shared_ptr<View> titleView;
};

}  // namespace platform
