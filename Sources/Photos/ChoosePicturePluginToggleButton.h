#pragma once

#include <memory>
#include <string>

#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/ImageView.h"

namespace lumora {

class PhotoPluginViewController;

// One thumbnail of the photo grid: its photo, shown once it comes into view,
// and a check mark while it is chosen. A finger lifted where it touched
// toggles it (as the grid's selection allows); a finger that moves scrolls
// and toggles nothing; a finger held still opens the photo's preview.
class ChoosePicturePluginToggleButton : public platform::Button {
public:
    ChoosePicturePluginToggleButton(platform::Rect frame, std::shared_ptr<platform::Asset> asset);
    std::string className() const override { return "ChoosePicturePluginToggleButton"; }

    const std::shared_ptr<platform::Asset>& asset() const { return asset_; }
    int indexOfAsset() const { return indexOfAsset_; }
    void setIndexOfAsset(int index) { indexOfAsset_ = index; }
    void setDelegate(std::weak_ptr<PhotoPluginViewController> delegate) { delegate_ = std::move(delegate); }
    bool loaded() const { return loaded_; }
    bool isTouching() const { return isTouching_; }
    platform::ImageView& imageView() { return *imageView_; }
    const std::shared_ptr<platform::ImageView>& checkImageView() const { return checkImageView_; }

    // Shows the thumbnail (a placeholder for a photo that cannot be read);
    // only the first call does anything.
    void loadImageIfNotLoaded();
    void markAsSelected();
    void markAsUnselected();
    void handleLongPress(platform::LongPressGestureRecognizer& recognizer);

    bool handlesTouches() const override { return true; }
    void touchesBegan() override;
    void touchesMoved() override;
    void touchesEnded() override;
    void touchesCancelled() override;

protected:
    std::string describeContent() const override;

private:
    void stopPressFeedback();

    std::shared_ptr<platform::Asset> asset_;
    int indexOfAsset_ = 0;
    std::weak_ptr<PhotoPluginViewController> delegate_;
    std::shared_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::ImageView> checkImageView_;
    std::shared_ptr<platform::View> activityIndicatorBackgroundView_;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
    bool loaded_ = false;
    bool isTouching_ = false;
};

}  // namespace lumora
