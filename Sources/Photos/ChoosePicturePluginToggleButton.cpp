/*
 * Draws one square photo cell and turns a touch into a request to its grid. A finger going down
 * arms the cell and shows a dimmed spinner; a move or a cancel disarms it. A finger lifted while
 * the cell is armed asks the grid to choose or unchoose the photo, and the check mark follows only
 * if the grid answers true. The check mark and spinner views are made on first need, then hidden
 * and shown again rather than rebuilt.
 */
#include "Sources/Photos/ChoosePicturePluginToggleButton.h"

#include "Sources/Photos/PhotoPluginViewController.h"

namespace lumora {

using platform::Rect;

namespace {

// The check mark's side, set 5 points in from the thumbnail's corner.
constexpr double kCheckSide = 24;

}  // namespace

ChoosePicturePluginToggleButton::ChoosePicturePluginToggleButton(Rect frame,
                                                                 std::shared_ptr<platform::Asset> asset)
    : Button(frame), asset_(std::move(asset)) {
    setBackgroundColor(std::nullopt);
    const double side = frame.width();
    imageView_ = std::make_shared<platform::ImageView>(Rect::make(0, 0, side, side));
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setUserInteractionEnabled(false);
    addSubview(imageView_);
}

void ChoosePicturePluginToggleButton::loadImageIfNotLoaded() {
    if (loaded_) return;
    // Set before the photo is read, so a null asset or an unreadable photo is not tried again each
    // time the cell comes into view.
    loaded_ = true;
    if (!asset_) return;
    if (auto picture = asset_->thumbnail()) {
        // Images never change once made, so the library's may be shown.
        imageView_->setImage(
            platform::ResizableImage::fromImage(std::const_pointer_cast<platform::Image>(picture)));
        return;
    }
    // A photo that cannot be read still has its place, and says so.
    imageView_->setBackgroundColor(platform::Color::fromRgb(70, 70, 72));
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    imageView_->setImageNamed("empt_IMAGES_");
    imageView_->setAccessibilityLabel("Unreadable photo");
}

void ChoosePicturePluginToggleButton::markAsSelected() {
    setSelected(true);
    imageView_->setAlpha(0.3);
    if (checkImageView_) {
        checkImageView_->setHidden(false);
        return;
    }
    const double side = frame().width();
    // The corner is the bottom right: in a cell 75 points wide the mark starts at 75 - 5 - 24 = 46
    // on both axes and ends at 70.
    checkImageView_ = std::make_shared<platform::ImageView>(
        Rect::make(side - 5 - kCheckSide, side - 5 - kCheckSide, kCheckSide, kCheckSide));
    checkImageView_->setImageNamed("select_");
    checkImageView_->setUserInteractionEnabled(false);
    addSubview(checkImageView_);
}

void ChoosePicturePluginToggleButton::markAsUnselected() {
    imageView_->setAlpha(1.0);
    setSelected(false);
    if (checkImageView_) checkImageView_->setHidden(true);
}

void ChoosePicturePluginToggleButton::touchesBegan() {
    isTouching_ = true;
    if (!activityIndicatorBackgroundView_) {
        const double side = frame().width();
        activityIndicatorBackgroundView_ = std::make_shared<platform::View>(Rect::make(0, 0, side, side));
        activityIndicatorBackgroundView_->setBackgroundColor(platform::Color::fromRgb(0, 0, 0));
        activityIndicatorBackgroundView_->setAlpha(0.5);
        activityIndicatorBackgroundView_->setUserInteractionEnabled(false);
        activityIndicator_ = std::make_shared<platform::ActivityIndicatorView>(Rect::make(0, 0, side, side));
        activityIndicator_->setUserInteractionEnabled(false);
        // The dimming view goes in first, so the spinner is drawn above it at full strength.
        addSubview(activityIndicatorBackgroundView_);
        addSubview(activityIndicator_);
    }
    activityIndicatorBackgroundView_->setHidden(false);
    activityIndicator_->startAnimating();
}

void ChoosePicturePluginToggleButton::stopPressFeedback() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (activityIndicatorBackgroundView_) activityIndicatorBackgroundView_->setHidden(true);
}

void ChoosePicturePluginToggleButton::touchesMoved() {
    // A move gives up the touch for good: touchesEnded then finds isTouching_ false and toggles
    // nothing.
    touchesCancelled();
}

void ChoosePicturePluginToggleButton::touchesCancelled() {
    if (!isTouching_) return;
    isTouching_ = false;
    stopPressFeedback();
}

void ChoosePicturePluginToggleButton::touchesEnded() {
    if (!isTouching_) return;
    isTouching_ = false;
    stopPressFeedback();
    auto grid = delegate_.lock();
    if (!grid) return;
    // Unchoosing comes before the limit check, so a full selection can still be reduced.
    if (isSelected()) {
        if (grid->toggleButtonUnselected(asset_)) markAsUnselected();
        return;
    }
    // Checked before the grid is asked, so at the limit the user sees the notice and neither the
    // selection nor the check mark changes.
    if (grid->selectedCount() >= PhotoSourceScreen::kSelectionLimit) {
        grid->showExceedsLimitNotification();
        return;
    }
    if (grid->toggleButtonSelected(asset_)) markAsSelected();
}

void ChoosePicturePluginToggleButton::handleLongPress(platform::LongPressGestureRecognizer& recognizer) {
    // Acting on Began alone gives one preview per press, and a finger that has already moved opens
    // none.
    if (recognizer.state() != platform::GestureRecognizerState::Began || !isTouching_) return;
    stopPressFeedback();
    if (auto grid = delegate_.lock()) grid->zoomWithObject(*this);
}

std::string ChoosePicturePluginToggleButton::describeContent() const {
    return isSelected() ? " (chosen)" : "";
}

}  // namespace lumora
