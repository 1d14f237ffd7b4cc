#include "Sources/Photos/ChoosePicturePluginDetailsViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/MainThread.h"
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
    auto weak = weakSelf<ChoosePicturePluginDetailsViewController>();
    libraryObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kAssetsLibraryChangedNotification, [weak](const platform::Notification& notification) {
            platform::dispatchAsyncMain([weak, notification] {
                if (auto self = weak.lock()) self->assetsUpdated(notification);
            });
        });
    loadPhotosForGroup();
}

void ChoosePicturePluginDetailsViewController::viewWillAppear(bool animated) {
    PhotoPluginViewController::viewWillAppear(animated);
    updateSelectedCount(!AppAdditions::isTablet());
    auto weak = weakSelf<ChoosePicturePluginDetailsViewController>();
    if (auto* camera = dynamic_cast<platform::Control*>(view()->viewWithTag(kCameraButtonTag))) {
        camera->removeAllActions();
        camera->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock()) self->takePicture();
        });
    }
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
        if (!asset) return;
        auto button = createThumbnailViewWithAsset(asset);
        if (delegate) {
            const auto identity = PhotoItemSelected::identityOf(assetLocalURLOf(*asset), albumID);
            for (auto& item : delegate->currentSelectedPhotos()) {
                if (item.identity() != identity) continue;
                button->markAsSelected();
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
    if (selectedCount() >= kSelectionLimit) {
        showExceedsLimitNotification();
        return;
    }
    picker_ = ChoosePicturePluginViewController::openImagePickerFor(
        weakSelf<platform::ImagePickerControllerDelegate>());
    if (auto nav = navigationController()) nav->presentViewController(picker_, true);
}

void ChoosePicturePluginDetailsViewController::imagePickerControllerDidCancel(
    platform::ImagePickerController& picker) {
    auto weak = weakSelf<ChoosePicturePluginDetailsViewController>();
    picker.dismissViewController(true, [weak] {
        if (auto self = weak.lock()) self->updateSelectedCount(!AppAdditions::isTablet());
    });
    picker_.reset();
}

void ChoosePicturePluginDetailsViewController::imagePickerControllerDidFinishPickingImage(
    platform::ImagePickerController& picker, std::shared_ptr<platform::Image> image) {
    picker.dismissViewController(false);
    picker_.reset();
    if (!image) {
        loadingTakePicture_ = false;
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification66"), NotificationViewType::Error, true, {}, view());
        return;
    }
    notification_ = NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification0"), NotificationViewType::Working, false, {}, view());
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(false);
    if (auto& right = navigationItem().rightBarButtonItem) right->setEnabled(false);
    loadingTakePicture_ = true;
    takenPictureURL_.reset();
    auto weak = weakSelf<ChoosePicturePluginDetailsViewController>();
    platform::AssetsLibrary::writeImageToSavedPhotosAlbum(
        std::move(image), [weak](std::optional<std::string> url, std::optional<std::string> error) {
            if (auto self = weak.lock()) self->pictureSaved(std::move(url), std::move(error));
        });
}

void ChoosePicturePluginDetailsViewController::pictureSaved(std::optional<std::string> url,
                                                            std::optional<std::string> error) {
    if (url && !error) {
        // The library's change notice goes on with the flow.
        takenPictureURL_ = std::move(url);
        return;
    }
    loadingTakePicture_ = false;
    if (notification_) notification_->close();
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(true);
    updatePrintButton();
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification66"), NotificationViewType::Error, true, {}, view());
}

void ChoosePicturePluginDetailsViewController::assetsUpdated(const platform::Notification& notification) {
    auto nav = navigationController();
    if (!nav || !dynamic_cast<ChoosePicturePluginDetailsViewController*>(nav->topViewController().get()))
        return;
    const auto* change = notification.payload<platform::AssetsLibraryChange>();
    if (loadingTakePicture_ && takenPictureURL_) {
        // Only the change that brought the camera's picture picks it up.
        if (change && std::find(change->updatedAssetURLs.begin(), change->updatedAssetURLs.end(),
                                *takenPictureURL_) == change->updatedAssetURLs.end())
            return;
        pickUpTakenPicture();
        return;
    }
    if (loadingTakePicture_) return;
    auto weak = weakSelf<ChoosePicturePluginDetailsViewController>();
    platform::dispatchAsyncMain([weak] {
        if (auto self = weak.lock()) self->showSuccessTakePicture();
    });
}

void ChoosePicturePluginDetailsViewController::pickUpTakenPicture() {
    auto weak = weakSelf<ChoosePicturePluginDetailsViewController>();
    const auto wanted = *takenPictureURL_;
    auto found = std::make_shared<bool>(false);
    library()->enumerateGroupsWithTypes(
        platform::AssetsGroupSavedPhotos,
        [weak, wanted, found](const std::shared_ptr<platform::AssetsGroup>& group, bool* stop) {
            auto self = weak.lock();
            if (!self || *found) return;
            if (!group) {
                self->endCameraFlowUnpicked();
                return;
            }
            std::shared_ptr<platform::Asset> taken;
            group->enumerateAssets([&](const std::shared_ptr<platform::Asset>& asset, int, bool* end) {
                if (asset && asset->url() == wanted) {
                    taken = asset;
                    *end = true;
                }
            });
            if (!taken) return;
            *found = true;
            *stop = true;
            if (auto delegate = self->selectionDelegate()) delegate->assetPhotoSelectedOnAlbum(taken, group);
            platform::dispatchAsyncMain([weak] {
                if (auto grid = weak.lock()) grid->showSuccessTakePicture();
            });
        },
        [weak](const std::string&) {
            if (auto self = weak.lock()) self->endCameraFlowUnpicked();
        });
}

void ChoosePicturePluginDetailsViewController::endCameraFlowUnpicked() {
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(true);
    updatePrintButton();
    if (notification_) notification_->close();
    loadingTakePicture_ = false;
    takenPictureURL_.reset();
}

void ChoosePicturePluginDetailsViewController::showSuccessTakePicture() {
    const auto now = platform::Runtime::now();
    if (lastPhotoUpdate_ && now - *lastPhotoUpdate_ < platform::seconds(kChangeGuardSeconds)) {
        // The camera's flow must still end: try again once the guard is over.
        if (loadingTakePicture_) {
            if (guardRetryTimer_) guardRetryTimer_->invalidate();
            auto weak = weakSelf<ChoosePicturePluginDetailsViewController>();
            guardRetryTimer_ = platform::Timer::scheduledTimer(
                platform::seconds(kChangeGuardSeconds) - (now - *lastPhotoUpdate_), false, [weak] {
                    if (auto self = weak.lock()) self->showSuccessTakePicture();
                });
        }
        return;
    }
    lastPhotoUpdate_ = now;
    if (!loadingTakePicture_) return;
    if (notification_) notification_->close();
    notification_ = NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification67"), NotificationViewType::Success, true, {}, view());
    loadingTakePicture_ = false;
    takenPictureURL_.reset();
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(true);
    updatePrintButton();
    if (chosenAssetsGroup_->type() == platform::AssetsGroupSavedPhotos) {
        updateSelectedCount(!AppAdditions::isTablet());
        loadPhotosForGroup();
    } else {
        back();
    }
}

}  // namespace lumora
