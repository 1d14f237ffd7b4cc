#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/NotificationViewDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Sources/Photos/PhotoItemSelected.h"
#include "Sources/Photos/PhotoRun.h"

namespace lumora {

class PrintableContent;

// What the album list and the album grid share: the count banner at the
// bottom with its limit notice, and the print run (the quality sheet, the
// dimmed screen with its progress banner, the conversion of the selection to
// JPEG files on a worker of the screen's BackgroundAction, and the hand-over to the print entry).
// The run belongs to the source: the screens the album list opens share its
// PhotoRun, one run at a time, its banner on the screen on view.
// Main thread, but for the conversion.
class PhotoSourceScreen : public PluginViewController,
                          public NotificationViewDelegate,
                          public platform::ActionSheetDelegate,
                          public platform::ImagePickerControllerDelegate {
public:
    // The most photos one print takes.
    static constexpr std::size_t kSelectionLimit = 50;
    // The quality sheet's buttons: High, Medium, Low, then Cancel.
    static constexpr float kQualities[3] = {0.9f, 0.6f, 0.2f};
    static constexpr int kCameraButtonTag = 1132;
    static constexpr int kCountBannerTag = 1131;
    static constexpr const char* kContentSource = "PICTURESAPP";
    // A notice's height (the banner's interface file).
    static constexpr double kNoticeHeight = 60;

    explicit PhotoSourceScreen(std::string interfaceName);
    ~PhotoSourceScreen() override;

    // The selection the screen prints (the album list's, also from a grid).
    virtual std::vector<PhotoItemSelected>* selectionForPrinting() = 0;

    // The limit notice, rising from behind the count banner (in the
    // screen's view where there is no banner: the tablet's grid).
    void showExceedsLimitNotification();
    // The quality sheet; the print run starts when it is dismissed.
    void selectImageQuality();
    std::shared_ptr<platform::ActionSheet> actionSheetForImageQuality();
    void actionSheetDidDismissWithButtonIndex(platform::ActionSheet& sheet, int buttonIndex) override;
    // The conversion's progress, 0 to 1.
    void percentUpdate(double fraction);
    // The progress banner's Cancel: the run converts nothing more and
    // delivers nothing.
    void onCancel() override;
    bool isRunning() const { return run_->running()->load(); }
    std::size_t selectedCount();
    // Whether a conversion of the source is under way (from its start to
    // its end step), whichever screen started it.
    bool isConverting() const { return run_->converting(); }

    // The source's run, which a screen opened from the album list takes
    // on before it shows.
    const std::shared_ptr<PhotoRun>& printRun() const { return run_; }
    void setPrintRun(std::shared_ptr<PhotoRun> run) { run_ = std::move(run); }

    const std::shared_ptr<NotificationView>& notificationView() const { return run_->banner(); }
    const std::shared_ptr<platform::ImageView>& totalSelectedView() const { return totalSelectedView_; }
    const std::shared_ptr<platform::Label>& scoreLabel() const { return scoreLabel_; }
    const std::shared_ptr<platform::View>& totalSelectedNotification() const {
        return totalSelectedNotification_;
    }

    // A new camera picker for the caller to present.
    static std::shared_ptr<platform::ImagePickerController> makeCameraPicker(
        std::weak_ptr<platform::ImagePickerControllerDelegate> delegate);
    // The camera's answers: a picture is saved into the camera roll and
    // chosen once the library reports it; none, or a failed save, ends with
    // the error banner.
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
                                                    std::shared_ptr<platform::Image> image) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    bool loadingTakePicture() const { return loadingTakePicture_; }
    // The camera flow's banner shown now.
    const std::shared_ptr<NotificationView>& notification() const { return notification_; }

    // Lays out the count banner's content: below the view's bottom edge, the
    // camera button (when asked and the device has one), "Total selected:"
    // centred with its picture and the count label.
    static void createSelectedPicturesCountViewOnElementScoreLabelIsPhotoPlugin(platform::View& view,
                                                                                platform::ImageView& banner,
                                                                                platform::Label& scoreLabel,
                                                                                bool isPhotoPlugin);

protected:
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    // Once no screen of the source is left on its stack, the run converts
    // nothing more, and what it wrote goes at its end.
    void endWorkOfGoneScreen() override;
    // Puts the banner at the bottom and the content between the top bars
    // and the banner.
    void layoutContent();

    // The count banner: made when missing and `create` is set, then showing
    // the count at the bottom of the view, the content above it shortened
    // to make room; and the print button's state.
    void updateSelectedCount(bool create = true);
    // The view the banner shortens (the album table, the grid).
    virtual std::shared_ptr<platform::View> viewAboveBanner() const = 0;
    // Where the quality sheet shows, and what the dimming covers.
    virtual void showQualitySheet(const std::shared_ptr<platform::ActionSheet>& sheet) = 0;
    virtual platform::Rect conversionOverlayFrame() = 0;
    // The print button's state follows the selection, off while a run or
    // the camera's flow holds it.
    void updatePrintButton();

    // The camera button of the count banner (when there is one) takes the
    // picture; library changes reach assetsUpdated on the main thread while
    // observed.
    virtual void takePicture() = 0;
    virtual void assetsUpdated(const platform::Notification& notification) = 0;
    void attachCameraButton();
    void observeLibraryChanges(bool on);
    void presentCameraPicker();
    // Where notices show: the band above the count banner, else the view.
    std::shared_ptr<platform::View> noticeHost();
    // The camera was closed without a picture.
    virtual void cameraClosed() {}
    // While a taken picture is saved: when this change brought it, the
    // saved-photos album is searched for it (takenPictureFound, or the flow
    // ends unpicked). Answers whether the flow took the change.
    bool pickUpIfTakenPictureArrived(const platform::Notification& notification,
                                     const std::shared_ptr<platform::AssetsLibrary>& library);
    virtual void takenPictureFound(const std::shared_ptr<platform::Asset>& asset,
                                   const std::shared_ptr<platform::AssetsGroup>& album) = 0;
    // The saved picture could not be found again: back to idle.
    void endCameraFlowUnpicked();
    // The picture is chosen: the success banner, back to idle.
    void endCameraFlowWithSuccess();
    // Whether a change of the library goes to this screen: always while its
    // camera's picture is on the way (wherever the screen stands then: a
    // print run may have put the printer selection on top meanwhile), else
    // only while `onTop`.
    bool takesLibraryChange(bool onTop) const { return onTop || loadingTakePicture_; }
    // The bar's buttons again, unless the camera's flow or a print run
    // still holds them: the left one, and the right one by the selection.
    void restoreBarButtons();

    bool loadingTakePicture_ = false;
    std::shared_ptr<NotificationView> notification_;
    // The screens' work off the main thread (the conversion, the photos'
    // decoding) and their deferred steps: nothing reaches a screen that went.
    BackgroundAction background_;

private:
    void pictureSaved(std::optional<std::string> url, std::optional<std::string> error);
    void startConversion(float quality);
    void endConversion(std::vector<std::shared_ptr<PrintableContent>> items, bool failed);
    // Where the run's result shows: the photo screen on view, else the one
    // the person comes back to; this one when all went.
    std::shared_ptr<PhotoSourceScreen> resultHost();
    void setBarButtonsEnabled(bool on);
    // While a run is under way: the run's banner moves into this screen's
    // view, where its Cancel takes the tap, and the run holds the bar's
    // buttons here too.
    void carryRun();

    std::shared_ptr<PhotoRun> run_ = std::make_shared<PhotoRun>();
    std::shared_ptr<platform::ImageView> totalSelectedView_;
    std::shared_ptr<platform::Label> scoreLabel_;
    std::shared_ptr<platform::View> totalSelectedNotification_;
    std::shared_ptr<platform::ActionSheet> qualitySheet_;
    std::shared_ptr<platform::View> overlay_;
    std::shared_ptr<platform::ActivityIndicatorView> spinner_;
    // The address of the picture the camera's save made, once known.
    std::optional<std::string> takenPictureURL_;
    std::shared_ptr<platform::ImagePickerController> picker_;
    platform::NotificationObserver libraryObserver_;
};

}  // namespace lumora
