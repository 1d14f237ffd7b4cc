#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/ImagePickerController.h"
#include "Sources/Photos/PhotoPluginViewController.h"

namespace lumora {

// One album as a grid of thumbnails: taps choose and unchoose photos in the
// album list's selection, "Next" prints the selection, and on phones the
// count banner's camera adds a new picture to the saved-photos album and
// chooses it. Main thread.
class ChoosePicturePluginDetailsViewController : public PhotoPluginViewController {
public:
    static constexpr const char* kInterfaceName = "ChoosePicturePluginDetailsViewController";
    // Toggles are refused this long after a library change.
    static constexpr double kToggleGuardSeconds = 1.0;
    // Library changes are handled at most this often.
    static constexpr double kChangeGuardSeconds = 0.5;

    explicit ChoosePicturePluginDetailsViewController(std::shared_ptr<platform::AssetsGroup> album);
    ~ChoosePicturePluginDetailsViewController() override;
    std::string className() const override { return "ChoosePicturePluginDetailsViewController"; }

    const std::shared_ptr<platform::AssetsGroup>& chosenAssetsGroup() const { return chosenAssetsGroup_; }
    std::shared_ptr<platform::AssetsLibrary> library() const { return std::atomic_load(&library_); }
    void setLibrary(std::shared_ptr<platform::AssetsLibrary> library) {
        std::atomic_store(&library_, std::move(library));
    }

    void loadPhotosForGroup();
    bool toggleButtonSelected(const std::shared_ptr<platform::Asset>& asset) override;
    bool toggleButtonUnselected(const std::shared_ptr<platform::Asset>& asset) override;
    void printerButton() override;

    void takePicture() override;
    void assetsUpdated(const platform::Notification& notification) override;
    void showSuccessTakePicture();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;

private:
    bool togglesAllowed() const;
    void cameraClosed() override;
    void takenPictureFound(const std::shared_ptr<platform::Asset>& asset,
                           const std::shared_ptr<platform::AssetsGroup>& album) override;

    std::shared_ptr<platform::AssetsGroup> chosenAssetsGroup_;
    std::shared_ptr<platform::AssetsLibrary> library_;
    std::optional<platform::MonoTime> lastPhotoUpdate_;
    std::shared_ptr<platform::Timer> guardRetryTimer_;
};

}  // namespace lumora
