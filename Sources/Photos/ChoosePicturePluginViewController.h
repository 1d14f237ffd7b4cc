#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Sources/Photos/AlbumPluginViewController.h"

namespace lumora {

// The album list of the photo source: the albums of the device's photo
// library that hold photos, each with its newest photo and a badge counting
// the chosen ones; the camera in the count banner; and, on phones, "Next",
// which prints the selection. Albums open as grids (pushed on phones, in the
// detail pane on tablets). Main thread.
class ChoosePicturePluginViewController : public AlbumPluginViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate,
                                          public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "ChoosePicturePluginViewController";
    static constexpr int kHomeAlertTag = 1001;
    // Reloads after library changes are this far apart, and album taps this
    // soon after one are ignored.
    static constexpr double kChangeGuardSeconds = 1.0;
    static constexpr double kSuccessDelaySeconds = 0.5;

    ChoosePicturePluginViewController() : ChoosePicturePluginViewController(kInterfaceName) {}
    explicit ChoosePicturePluginViewController(std::string interfaceName);
    ~ChoosePicturePluginViewController() override;
    std::string className() const override { return "ChoosePicturePluginViewController"; }

    // A new camera picker for the caller to present.
    static std::shared_ptr<platform::ImagePickerController> openImagePickerFor(
        std::weak_ptr<platform::ImagePickerControllerDelegate> delegate);

    void assetPhotoSelectedOnAlbum(const std::shared_ptr<platform::Asset>& asset,
                                   const std::shared_ptr<platform::AssetsGroup>& album) override;
    void assetPhotoUnselectedOnAlbum(const std::shared_ptr<platform::Asset>& asset,
                                     const std::shared_ptr<platform::AssetsGroup>& album) override;

    void loadAlbums();
    void takePicture() override;
    void printerButton();
    void back();
    void assetsUpdated(const platform::Notification& notification) override;
    void showSuccessTakePicture();
    void showSuccessTakePictureAfterDelay();

    const std::vector<std::shared_ptr<platform::AssetsGroup>>& assetsGroups() const { return assetsGroups_; }
    const std::shared_ptr<platform::AssetsLibrary>& library() const { return library_; }

    // Rows.
    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    void showQualitySheet(const std::shared_ptr<platform::ActionSheet>& sheet) override;
    platform::Rect conversionOverlayFrame() override;

private:
    void reloadKeepingSelection();
    void openAlbumAt(std::size_t row);
    // Tablets: selects the saved-photos album's row and opens its grid in
    // the detail pane; false when the albums listed hold none (or on phones).
    bool openCameraRollInPane();
    void cameraClosed() override;
    void takenPictureFound(const std::shared_ptr<platform::Asset>& asset,
                           const std::shared_ptr<platform::AssetsGroup>& album) override;
    void loadThumbnail(const std::shared_ptr<class AlbumTableViewCell>& cell,
                       const std::shared_ptr<platform::AssetsGroup>& group);
    bool changedWithin(double seconds) const;

    std::shared_ptr<platform::AssetsLibrary> library_;
    std::vector<std::shared_ptr<platform::AssetsGroup>> assetsGroups_;
    std::optional<platform::MonoTime> lastPhotoUpdate_;
    std::shared_ptr<platform::Timer> successTimer_;
    std::shared_ptr<platform::Timer> guardRetryTimer_;
    int loadGeneration_ = 0;
    // The next load that lists every album opens the camera roll's grid.
    bool openCameraRollWhenListed_ = false;
    bool appearedBefore_ = false;
    // The album thumbnails are found off the main thread, two at a time; a
    // thumbnail that comes back after the screen went changes nothing.
    BackgroundAction thumbnails_{2};
};

}  // namespace lumora
