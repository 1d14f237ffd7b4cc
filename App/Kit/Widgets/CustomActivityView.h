#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"

namespace lumora {

// The modal wait box: an alert without buttons and with a white large
// spinner that turns from the start. Owners change the message and show it
// with show(); close() takes it away.
class CustomActivityView : public platform::AlertView {
public:
    // Its class name, which tells the alert shown a wait box.
    static constexpr const char* kClassName = "CustomActivityView";

    CustomActivityView(std::string title, std::string message);
    std::string className() const override { return kClassName; }

    std::shared_ptr<platform::ActivityIndicatorView> activityView() const { return activityView_; }

    // Dismisses without animation as if the cancel button (or, without one,
    // the button at index 0) had been chosen.
    void close();

private:
    std::shared_ptr<platform::ActivityIndicatorView> activityView_;
};

}  // namespace lumora
