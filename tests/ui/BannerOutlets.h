/*
 * Gives the loader tests one owner that receives the views of an interface file and counts the
 * actions they fire. bind() registers the addresses of the pointers and lambdas that capture this,
 * so the object has to stay in place and outlive the bindings and the controls that call back.
 * After a load a test reads the pointers, or asks anyFilled() whether a failed load left something
 * behind.
 */
#pragma once

#include <memory>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"

namespace lumora::test {

// The banner's fields, as a screen would declare them, for the interface
// files of tests/ui/fixtures (BannerView and its variants).
struct BannerOutlets {
    std::shared_ptr<platform::Label> notificationLabel;
    std::shared_ptr<platform::Label> progressLabel;
    std::shared_ptr<platform::ImageView> backgroundImageView;
    std::shared_ptr<platform::ImageView> iconView;
    std::shared_ptr<platform::ActivityIndicatorView> activityView;
    std::shared_ptr<platform::ProgressView> progressView;
    std::shared_ptr<platform::Button> cancelButton;
    int cancels = 0;
    int retries = 0;

    void bind(platform::InterfaceBindings& b) {
        b.bindOutlet("notificationLabel", &notificationLabel);
        // An optional outlet stays null when the file has no view for it, while a required one
        // left out fails the load.
        b.bindOptionalOutlet("progressLabel", &progressLabel);
        b.bindOutlet("backgroundImageView", &backgroundImageView);
        b.bindOutlet("iconView", &iconView);
        b.bindOutlet("activityView", &activityView);
        b.bindOptionalOutlet("progressView", &progressView);
        b.bindOptionalOutlet("cancelButton", &cancelButton);
        b.bindAction("cancel", [this](platform::View&) { ++cancels; });
        b.bindAction("retry", [this](platform::View&) { ++retries; });
    }
    bool anyFilled() const {
        return notificationLabel || progressLabel || backgroundImageView || iconView || activityView ||
               progressView || cancelButton;
    }
};

}  // namespace lumora::test
