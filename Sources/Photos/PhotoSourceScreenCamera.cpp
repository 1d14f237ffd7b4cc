// The camera flow both photo screens share: the picker, the save into the
// camera roll, and picking the saved picture up when the library reports it.
#include <algorithm>

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/NavigationController.h"
#include "Sources/Photos/PhotoSourceScreen.h"

namespace lumora {

// Takes the delegate weakly, so a picker held by the screen does not in turn keep that screen
// alive.
std::shared_ptr<platform::ImagePickerController> PhotoSourceScreen::makeCameraPicker(
    std::weak_ptr<platform::ImagePickerControllerDelegate> delegate) {
    auto picker = std::make_shared<platform::ImagePickerController>();
    picker->setSourceType(platform::ImagePickerSourceType::Camera);
    picker->setDelegate(std::move(delegate));
    picker->view()->setBackgroundColor(platform::Color::fromRgb(0, 0, 0));
    return picker;
}

// Does nothing when no view has the camera tag or when the tagged view is not a Control, since the
// cast then gives null.
void PhotoSourceScreen::attachCameraButton() {
    auto* camera = dynamic_cast<platform::Control*>(view()->viewWithTag(kCameraButtonTag));
    if (!camera) return;
    // Cleared first so that attaching again leaves one action; otherwise one tap would call
    // takePicture once for each attachment.
    camera->removeAllActions();
    // The button belongs to the screen's own view, so a strong capture here would make a cycle and
    // keep the screen alive.
    auto weak = weakSelf<PhotoSourceScreen>();
    camera->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->takePicture();
    });
}

void PhotoSourceScreen::observeLibraryChanges(bool on) {
    if (!on) {
        libraryObserver_.reset();
        return;
    }
    libraryObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kAssetsLibraryChangedNotification,
        [this, token = background_.token()](const platform::Notification& notification) {
            // The handler only reads; everything else goes on on the main
            // thread.
            token.post([this, notification] { assetsUpdated(notification); });
        });
}

void PhotoSourceScreen::presentCameraPicker() {
    // The screen holds the picker in picker_ until the cancel or the finish callback lets it go.
    picker_ = makeCameraPicker(weakSelf<platform::ImagePickerControllerDelegate>());
    if (auto nav = navigationController()) nav->presentViewController(picker_, true);
}

void PhotoSourceScreen::imagePickerControllerDidCancel(platform::ImagePickerController& picker) {
    auto weak = weakSelf<PhotoSourceScreen>();
    // cameraClosed waits for the dismissal to complete, and is skipped if the screen has gone by
    // then.
    picker.dismissViewController(true, [weak] {
        if (auto self = weak.lock()) self->cameraClosed();
    });
    picker_.reset();
}

void PhotoSourceScreen::imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
                                                                   std::shared_ptr<platform::Image> image) {
    picker.dismissViewController(false);
    picker_.reset();
    // At this point no working notice is up and the bar buttons are untouched, so clearing the
    // flag and showing the error is all the cleanup needed.
    if (!image) {
        loadingTakePicture_ = false;
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification66"), NotificationViewType::Error, true, {}, noticeHost());
        return;
    }
    notification_ = NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification0"), NotificationViewType::Working, false, {}, noticeHost());
    // Both buttons stay off while the picture is saved and looked up; each way the flow ends from
    // here calls restoreBarButtons.
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(false);
    if (auto& right = navigationItem().rightBarButtonItem) right->setEnabled(false);
    // Set before the write starts, so that a library notice arriving ahead of the save's answer is
    // already claimed by pickUpIfTakenPictureArrived. The old address is dropped so that an
    // earlier picture cannot be matched.
    loadingTakePicture_ = true;
    takenPictureURL_.reset();
    auto weak = weakSelf<PhotoSourceScreen>();
    platform::AssetsLibrary::writeImageToSavedPhotosAlbum(
        std::move(image), [weak](std::optional<std::string> url, std::optional<std::string> error) {
            if (auto self = weak.lock()) self->pictureSaved(std::move(url), std::move(error));
        });
}

void PhotoSourceScreen::pictureSaved(std::optional<std::string> url, std::optional<std::string> error) {
    // An address that comes with an error counts as a failed save. On success the flag, the
    // working notice and the disabled buttons all stay as they are.
    if (url && !error) {
        // The library's change notice goes on with the flow.
        takenPictureURL_ = std::move(url);
        return;
    }
    loadingTakePicture_ = false;
    if (notification_) notification_->close();
    restoreBarButtons();
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification66"), NotificationViewType::Error, true, {}, noticeHost());
}

// Returns whether the notice belongs to the camera flow, not whether the picture was found: true
// also while still waiting, false only when no picture is pending. The outcome itself comes
// through the enumeration callbacks.
bool PhotoSourceScreen::pickUpIfTakenPictureArrived(const platform::Notification& notification,
                                                    const std::shared_ptr<platform::AssetsLibrary>& library) {
    if (!loadingTakePicture_) return false;
    // Until the save has answered there is nothing to pick up; the change it
    // brings follows its answer.
    if (!takenPictureURL_ || !library) return true;
    const auto* change = notification.payload<platform::AssetsLibraryChange>();
    // Only the change that brought the camera's picture picks it up; another
    // change meanwhile (a photo added elsewhere) leaves the flow waiting.
    if (change && std::find(change->updatedAssetURLs.begin(), change->updatedAssetURLs.end(),
                            *takenPictureURL_) == change->updatedAssetURLs.end())
        return true;
    auto weak = weakSelf<PhotoSourceScreen>();
    // A copy, because the flow's end resets takenPictureURL_ while the callbacks may still hold on
    // to the address they look for.
    const auto wanted = *takenPictureURL_;
    // Shared, so that every copy of the callback sees the hit. After it, later calls return at
    // once, and the closing null group does not end the flow as unpicked.
    auto found = std::make_shared<bool>(false);
    library->enumerateGroupsWithTypes(
        platform::AssetsGroupSavedPhotos,
        [weak, wanted, found](const std::shared_ptr<platform::AssetsGroup>& group, bool* stop) {
            auto self = weak.lock();
            if (!self || *found) return;
            // A null group marks the end of the enumeration; getting here means no group held the
            // picture.
            if (!group) {
                self->endCameraFlowUnpicked();
                return;
            }
            std::shared_ptr<platform::Asset> taken;
            // The inner callback fills a local by reference that is read right after the call, so
            // this relies on enumerateAssets finishing before it returns.
            group->enumerateAssets([&](const std::shared_ptr<platform::Asset>& asset, int, bool* end) {
                if (asset && asset->url() == wanted) {
                    taken = asset;
                    *end = true;
                }
            });
            if (!taken) return;
            *found = true;
            *stop = true;
            self->takenPictureFound(taken, group);
        },
        [weak](const std::string&) {
            if (auto self = weak.lock()) self->endCameraFlowUnpicked();
        });
    return true;
}

// Ends the flow quietly: the working notice closes and no error replaces it. Both an exhausted
// search and a failed enumeration come here.
void PhotoSourceScreen::endCameraFlowUnpicked() {
    if (notification_) notification_->close();
    loadingTakePicture_ = false;
    takenPictureURL_.reset();
    restoreBarButtons();
}

void PhotoSourceScreen::endCameraFlowWithSuccess() {
    // The working notice is closed before notification_ is overwritten, as the handle to it is
    // lost after that.
    if (notification_) notification_->close();
    notification_ = NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification67"), NotificationViewType::Success, true, {}, noticeHost());
    loadingTakePicture_ = false;
    takenPictureURL_.reset();
    restoreBarButtons();
}

}  // namespace lumora
