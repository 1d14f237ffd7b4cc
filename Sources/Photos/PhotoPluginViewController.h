#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Sources/Photos/PhotoItemSelected.h"
#include "Sources/Photos/PhotoSourceScreen.h"

namespace lumora {

class ChoosePicturePluginToggleButton;

// The sizes every photo grid lays out by, for the device and its turn.
struct PhotoGridMetrics {
    double gridWidth = 320;
    double gridHeight = 416;
    double thumbnailSize = 75;
    int gridColumns = 4;
};

// The mechanics of a photo grid: its metrics, the thumbnails and their lazy
// loading, the count banner (phones), the limit notice, the photo preview
// with pinch zoom and its first-use tip. Its selection hooks refuse every
// toggle; the album screen provides them. Main thread.
class PhotoPluginViewController : public PhotoSourceScreen, public platform::ScrollViewDelegate {
public:
    static constexpr int kTipTag = 10;
    static constexpr const char* kTipInterface = "ChoosePictureTooltip";
    static constexpr const char* kZoomTipKey = "zoomTip";
    static constexpr double kThumbnailGap = 4;

    explicit PhotoPluginViewController(std::string interfaceName);
    ~PhotoPluginViewController() override;
    std::string className() const override { return "PhotoPluginViewController"; }

    // The metrics all grids share, and their computation for this screen.
    static const PhotoGridMetrics& metrics();
    void updateInitConstants();

    std::shared_ptr<ChoosePicturePluginToggleButton> createThumbnailViewWithAsset(
        const std::shared_ptr<platform::Asset>& asset);
    void loadVisibleThumbnails();
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView& scrollView) override;

    // Whether a toggle is taken; nothing is here.
    virtual bool toggleButtonSelected(const std::shared_ptr<platform::Asset>&) { return false; }
    virtual bool toggleButtonUnselected(const std::shared_ptr<platform::Asset>&) { return false; }
    virtual void printerButton() {}

    void setSelectionDelegate(std::weak_ptr<PhotoPluginSelectionDelegate> d) {
        selectionDelegate_ = std::move(d);
    }
    std::shared_ptr<PhotoPluginSelectionDelegate> selectionDelegate() const {
        return selectionDelegate_.lock();
    }
    std::vector<PhotoItemSelected>* selectionForPrinting() override;
    bool isPhotoLibraryPlugin() const { return true; }

    const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
    int assetsCount() const { return assetsCount_; }
    const std::shared_ptr<platform::View>& noPhotosContainerView() const { return noPhotosContainerView_; }
    std::vector<std::shared_ptr<ChoosePicturePluginToggleButton>> thumbnails() const;

    void back();
    void home();

    // The preview of a held thumbnail, and its closing.
    void zoomWithObject(ChoosePicturePluginToggleButton& button);
    void handleCloseButton();
    bool isZoomOpen() const { return zoomScrollView_ && zoomScrollView_->superview(); }
    const std::shared_ptr<platform::ScrollView>& zoomScrollView() const { return zoomScrollView_; }
    const std::shared_ptr<platform::View>& zoomBorderView() const { return zoomBorderView_; }
    const std::shared_ptr<platform::ImageView>& zoomImageView() const { return zoomImageView_; }
    const std::shared_ptr<platform::ImageView>& closeButtonImageView() const { return closeButtonImageView_; }
    platform::Rect zoomImageViewOriginalRect() const { return zoomImageViewOriginalRect_; }

    // The preview's frame for a photo of that upright size within the
    // largest area (whole points); the photo is 7 points inside it. The
    // photo must have a width and a height.
    static platform::Size zoomSizeFor(platform::PixelSize photo, double maxWidth, double maxHeight);

    void showZoomTip();
    void handleTipTap();
    // The tip's outlets, for its file.
    void bindTipInterface(platform::InterfaceBindings& bindings);

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    std::shared_ptr<platform::View> viewAboveBanner() const override { return scrollView_; }
    void showQualitySheet(const std::shared_ptr<platform::ActionSheet>& sheet) override;
    platform::Rect conversionOverlayFrame() override;
    void viewDidLayoutSubviews() override;
    void removeThumbnails();
    void setNoPhotosShown(bool shown);
    // Scrolls to the last rows, where the newest photos are.
    void showNewestPhotos();

    std::shared_ptr<platform::ScrollView> scrollView_;
    int assetsCount_ = 0;
    std::weak_ptr<PhotoPluginSelectionDelegate> selectionDelegate_;
    std::string noPhotosString_;
    std::shared_ptr<platform::View> noPhotosContainerView_;

private:
    // Where the preview lies: the grid's place within the screen's view.
    platform::Rect zoomPane();
    void openZoom(platform::PixelSize photoSize, platform::Rect original, const platform::Image& photo);
    void placeZoom();

    std::shared_ptr<platform::View> zoomBackgroundView_;
    std::shared_ptr<platform::ScrollView> zoomScrollView_;
    std::shared_ptr<platform::View> containerView_;
    std::shared_ptr<platform::View> zoomBorderView_;
    std::shared_ptr<platform::ImageView> zoomImageView_;
    std::shared_ptr<platform::ImageView> closeButtonImageView_;
    std::shared_ptr<platform::View> closeButtonAura_;
    platform::Rect zoomImageViewOriginalRect_;
    // The upright size of the photo the preview shows.
    platform::PixelSize zoomPhotoSize_;
    int zoomGeneration_ = 0;
    // A held photo is being decoded; its preview opens once it is.
    bool zoomDecoding_ = false;
    bool showNewestAtLayout_ = false;

    std::shared_ptr<platform::View> zoomTipBackgroundView_;
    std::shared_ptr<platform::ImageView> zoomTipImageView_;
    std::shared_ptr<platform::Label> zoomMultiSelectLabel_;
    std::shared_ptr<platform::Label> zoomTipFirstLabel_;
    std::shared_ptr<platform::Label> zoomTipSecondLabel_;
    std::shared_ptr<platform::Label> zoomTipThirdLabel_;
};

}  // namespace lumora
