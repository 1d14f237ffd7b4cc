/*
 * Shows the photos of one album as a grid of toggle buttons and brings a newly taken picture into
 * the selection. The selection belongs to the delegate; this screen reports toggles to it and
 * marks the chosen photos again each time the grid is rebuilt. A camera picture comes back through
 * a library change, which leads to showSuccessTakePicture, where the flow ends. The time of the
 * last accepted change and the loading flag are shared by both paths: they hold back toggles while
 * the library is settling.
 */
#include "Sources/Photos/ChoosePicturePluginDetailsViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/NavigationController.h"
#include "Sources/Photos/ChoosePicturePluginToggleButton.h"
#include "Sources/Photos/ChoosePicturePluginViewController.h"

namespace lumora {

ChoosePicturePluginDetailsViewController::ChoosePicturePluginDetailsViewController(
    std::shared_ptr<platform::AssetsGroup> album)
    : PhotoPluginViewController(kInterfaceName), chosenAssetsGroup_(std::move(album)) {}

ChoosePicturePluginDetailsViewController::~ChoosePicturePluginDetailsViewController() {
    if (guardRetryTimer_) guardRetryTimer_->invalidate();
}

void ChoosePicturePluginDetailsViewController::viewDidLoad() {
    PhotoPluginViewController::viewDidLoad();
    observeLibraryChanges(true);
    loadPhotosForGroup();
}

void ChoosePicturePluginDetailsViewController::viewWillAppear(bool animated) {
    PhotoPluginViewController::viewWillAppear(animated);
    updateSelectedCount(!AppAdditions::isTablet());
    attachCameraButton();
    showZoomTip();
}

void ChoosePicturePluginDetailsViewController::viewDidAppear(bool animated) {
    PhotoPluginViewController::viewDidAppear(animated);
    updateInitConstants();
}

void ChoosePicturePluginDetailsViewController::didRotateFromInterfaceOrientation(
    platform::InterfaceOrientation from) {
    PhotoPluginViewController::didRotateFromInterfaceOrientation(from);
    loadPhotosForGroup();
}

// Rebuilds the grid from nothing, so it can be called again after a rotation or a new picture. The
// old thumbnails and the count must go first, or photos would be shown and counted twice.
void ChoosePicturePluginDetailsViewController::loadPhotosForGroup() {
    removeThumbnails();
    setNoPhotosShown(false);
    if (!library()) setLibrary(std::make_shared<platform::AssetsLibrary>());
    assetsCount_ = 0;
    scrollView_->setContentSize({0, 0});
    const auto albumID = chosenAssetsGroup_->persistentID();
    setTitle(chosenAssetsGroup_->name());
    auto delegate = selectionDelegate();
    chosenAssetsGroup_->enumerateAssets([&](const std::shared_ptr<platform::Asset>& asset, int, bool*) {
        // An empty asset is neither shown nor counted, so an album that yields nothing else gets
        // the no-photos view.
        if (!asset) return;
        auto button = createThumbnailViewWithAsset(asset);
        if (delegate) {
            // Built from the photo's URL and the album's identifier, since asset objects from
            // separate enumerations cannot be relied on to be the same object.
            const auto identity = PhotoItemSelected::identityOf(assetLocalURLOf(*asset), albumID);
            for (auto& item : delegate->currentSelectedPhotos()) {
                if (item.identity() != identity) continue;
                button->markAsSelected();
                // Written through the reference into the delegate's own vector, so the selection
                // holds the asset just enumerated instead of an older one.
                item.asset = asset;
                break;
            }
        }
        ++assetsCount_;
    });
    if (assetsCount_ == 0) setNoPhotosShown(true);
    showNewestPhotos();
}

bool ChoosePicturePluginDetailsViewController::togglesAllowed() const {
    // This also vouches for the delegate: both toggle methods use it without a further test once
    // togglesAllowed has answered true. They answer false, with the selection unchanged, when it
    // refuses.
    if (!selectionDelegate() || loadingTakePicture_) return false;
    return !lastPhotoUpdate_ ||
           platform::Runtime::now() - *lastPhotoUpdate_ > platform::seconds(kToggleGuardSeconds);
}

bool ChoosePicturePluginDetailsViewController::toggleButtonSelected(
    const std::shared_ptr<platform::Asset>& asset) {
    if (!togglesAllowed()) return false;
    selectionDelegate()->assetPhotoSelectedOnAlbum(asset, chosenAssetsGroup_);
    updateSelectedCount(!AppAdditions::isTablet());
    return true;
}

bool ChoosePicturePluginDetailsViewController::toggleButtonUnselected(
    const std::shared_ptr<platform::Asset>& asset) {
    if (!togglesAllowed()) return false;
    selectionDelegate()->assetPhotoUnselectedOnAlbum(asset, chosenAssetsGroup_);
    updateSelectedCount(!AppAdditions::isTablet());
    return true;
}

void ChoosePicturePluginDetailsViewController::printerButton() {
    if (selectedCount() > 0) selectImageQuality();
}

// The camera.

void ChoosePicturePluginDetailsViewController::takePicture() {
    if (loadingTakePicture_) return;
    // Tested before the camera opens, because the picture taken is itself added to the selection
    // by takenPictureFound.
    if (selectedCount() >= kSelectionLimit) {
        showExceedsLimitNotification();
        return;
    }
    presentCameraPicker();
}

void ChoosePicturePluginDetailsViewController::cameraClosed() {
    updateSelectedCount(!AppAdditions::isTablet());
}

void ChoosePicturePluginDetailsViewController::assetsUpdated(const platform::Notification& notification) {
    auto nav = navigationController();
    // True for any grid of this class on top, not only this one; showSuccessTakePicture compares
    // with this very screen before going back.
    if (!nav || !takesLibraryChange(dynamic_cast<ChoosePicturePluginDetailsViewController*>(
                                        nav->topViewController().get()) != nullptr))
        return;
    if (pickUpIfTakenPictureArrived(notification, library())) return;
    background_.post([this] { showSuccessTakePicture(); });
}

void ChoosePicturePluginDetailsViewController::takenPictureFound(
    const std::shared_ptr<platform::Asset>& asset, const std::shared_ptr<platform::AssetsGroup>& album) {
    // Selected before the success step is posted, so that the reload there can find the photo in
    // the selection and mark it.
    if (auto delegate = selectionDelegate()) delegate->assetPhotoSelectedOnAlbum(asset, album);
    background_.post([this] { showSuccessTakePicture(); });
}

// Accepts at most one change per guard period. An earlier one is dropped, unless a camera flow is
// waiting: then it is retried after the rest of the period. Were the guard 3 seconds and the last
// change 1 second ago, the timer would wait 2.
void ChoosePicturePluginDetailsViewController::showSuccessTakePicture() {
    const auto now = platform::Runtime::now();
    if (lastPhotoUpdate_ && now - *lastPhotoUpdate_ < platform::seconds(kChangeGuardSeconds)) {
        // The camera's flow must still end: try again once the guard is over.
        if (loadingTakePicture_) {
            // A newer retry replaces the pending one, so one timer at most is left to fire. It
            // holds the screen weakly and does not keep it alive.
            if (guardRetryTimer_) guardRetryTimer_->invalidate();
            auto weak = weakSelf<ChoosePicturePluginDetailsViewController>();
            guardRetryTimer_ = platform::Timer::scheduledTimer(
                platform::seconds(kChangeGuardSeconds) - (now - *lastPhotoUpdate_), false, [weak] {
                    if (auto self = weak.lock()) self->showSuccessTakePicture();
                });
        }
        return;
    }
    // Set even when no camera flow is running, so each accepted library change also starts the
    // pause that togglesAllowed enforces.
    lastPhotoUpdate_ = now;
    if (!loadingTakePicture_) return;
    endCameraFlowWithSuccess();
    // The saved-photos album is reloaded in place to show the new picture. From another album the
    // screen goes back instead, but only while it is on top, so that a screen opened above it is
    // left alone.
    if (chosenAssetsGroup_->type() == platform::AssetsGroupSavedPhotos) {
        updateSelectedCount(!AppAdditions::isTablet());
        loadPhotosForGroup();
    } else if (auto nav = navigationController(); nav && nav->topViewController().get() == this) {
        back();
    }
}

}  // namespace lumora
