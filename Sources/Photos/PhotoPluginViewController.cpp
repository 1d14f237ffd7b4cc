/*
 * Lays out photo thumbnails as a scrolling grid and loads their images as they come near the
 * visible area. Loading the view computes the metrics, which all grids share, and builds the bar
 * buttons and the notice for an empty album. Thumbnails are then placed one by one from the
 * current asset count, and scrolling or the first layout asks the ones in sight to load. The same
 * object is the scroll delegate of both the grid and the photo preview, so the delegate methods
 * check which scroller is calling.
 */
#include "Sources/Photos/PhotoPluginViewController.h"

#include <algorithm>
#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Sources/Photos/ChoosePicturePluginToggleButton.h"

namespace lumora {

using platform::Rect;

namespace {

// One copy serves every grid, so the screen that last ran updateInitConstants decides the sizes
// for all. Code that places thumbnails or the preview must run after that call.
PhotoGridMetrics gMetrics;

}  // namespace

PhotoPluginViewController::PhotoPluginViewController(std::string interfaceName)
    : PhotoSourceScreen(std::move(interfaceName)), noPhotosString_(platform::localizedString("No photos")) {}

PhotoPluginViewController::~PhotoPluginViewController() {
    // The grid is missing if the interface was never loaded. The loop runs over a copy of the
    // list, so removing views cannot disturb it.
    if (scrollView_) {
        for (const auto& view : std::vector(scrollView_->subviews())) view->removeFromSuperview();
    }
}

const PhotoGridMetrics& PhotoPluginViewController::metrics() {
    return gMetrics;
}

void PhotoPluginViewController::updateInitConstants() {
    auto root = view();
    gMetrics.gridWidth = root->bounds().width();
    if (AppAdditions::isTablet()) {
        gMetrics.gridHeight = root->bounds().height();
        const bool landscape =
            platform::isLandscape(platform::Application::sharedApplication().interfaceOrientation());
        // With gaps of 4, six columns of 113 take 6 * 113 + 7 * 4 = 706 points and four columns of
        // 106 take 444.
        gMetrics.thumbnailSize = landscape ? 113 : 106;
        gMetrics.gridColumns = landscape ? 6 : 4;
    } else {
        const double screenHeight = platform::Application::sharedApplication().screenBounds().height();
        // Just a screen exactly 568 points tall gets the higher grid; any other height gets 416.
        gMetrics.gridHeight = screenHeight == 568 ? 504 : 416;
        gMetrics.thumbnailSize = 75;
        gMetrics.gridColumns = 4;
    }
}

void PhotoPluginViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("scrollView", &scrollView_);
}

void PhotoPluginViewController::viewDidLoad() {
    PhotoSourceScreen::viewDidLoad();
    // The metrics depend on the bounds of the view, so they are computed once it is loaded and
    // before any thumbnail is placed.
    updateInitConstants();
    navigationItem().hidesBackButton = true;
    // The bar buttons belong to this screen's navigation item, so their handlers hold the screen
    // weakly. A strong pointer would form a cycle and keep the screen alive.
    auto weak = weakSelf<PhotoPluginViewController>();
    if (!AppAdditions::isTablet()) {
        AppAdditions::setBackButton(*this, [weak] {
            if (auto self = weak.lock()) self->back();
        });
    }
    auto next = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(platform::localizedString("Next"),
                                                                         [weak](auto&) {
                                                                             if (auto self = weak.lock())
                                                                                 self->printerButton();
                                                                         });
    next->setEnabled(false);
    navigationItem().rightBarButtonItem = next;
    scrollView_->setDelegate(selfAs<platform::ScrollViewDelegate>());

    auto root = view();
    noPhotosContainerView_ = std::make_shared<platform::View>(root->bounds());
    noPhotosContainerView_->setBackgroundColor(std::nullopt);
    noPhotosContainerView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                                platform::ViewAutoresizingFlexibleHeight);
    // The notice covers the whole view and is added on top of the grid, so it must let touches
    // through to the thumbnails.
    noPhotosContainerView_->setUserInteractionEnabled(false);
    auto picture = std::make_shared<platform::ImageView>(Rect::make(0, 0, 210, 155));
    picture->setImageNamed("empt_IMAGES_");
    picture->setAlpha(0.5);
    picture->setCenter(root->bounds().center());
    // Flexible margins on all four sides keep the picture in the middle when the view changes
    // size.
    picture->setAutoresizingMask(
        platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
        platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    auto label = std::make_shared<platform::Label>(Rect::make(0, 0, 200, 20));
    label->setBackgroundColor(std::nullopt);
    label->setTextColor(platform::Color::fromRgb(255, 255, 255));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setText(noPhotosString_);
    // The centre lies 70 points above the bottom edge, the label's height of 20 plus 50. The
    // bottom margin is left out of the mask below, so that distance holds when the view grows.
    label->setCenter({root->bounds().center().x, root->bounds().height() - label->frame().height() - 50});
    label->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin |
                               platform::ViewAutoresizingFlexibleRightMargin |
                               platform::ViewAutoresizingFlexibleTopMargin);
    noPhotosContainerView_->addSubview(picture);
    noPhotosContainerView_->addSubview(label);
    root->addSubview(noPhotosContainerView_);
}

void PhotoPluginViewController::setNoPhotosShown(bool shown) {
    // The container exists from viewDidLoad on; an earlier call has no effect.
    if (noPhotosContainerView_) noPhotosContainerView_->setHidden(!shown);
}

std::vector<PhotoItemSelected>* PhotoPluginViewController::selectionForPrinting() {
    auto delegate = selectionDelegate();
    // Points into the delegate's own list, so changes made through it change the selection. The
    // delegate is held here just for the call: the pointer must not be kept beyond the delegate's
    // life. Null means there is no delegate.
    return delegate ? &delegate->currentSelectedPhotos() : nullptr;
}

std::vector<std::shared_ptr<ChoosePicturePluginToggleButton>> PhotoPluginViewController::thumbnails() const {
    std::vector<std::shared_ptr<ChoosePicturePluginToggleButton>> buttons;
    if (!scrollView_) return buttons;
    for (const auto& view : scrollView_->subviews()) {
        // Other subviews of the scroller are passed over, so callers get toggle buttons alone.
        if (auto button = std::dynamic_pointer_cast<ChoosePicturePluginToggleButton>(view))
            buttons.push_back(std::move(button));
    }
    return buttons;
}

void PhotoPluginViewController::removeThumbnails() {
    // Takes out all subviews, not just toggle buttons, and works on a copy because removal changes
    // the list. The scroller must be bound already.
    for (const auto& view : std::vector(scrollView_->subviews())) view->removeFromSuperview();
}

std::shared_ptr<ChoosePicturePluginToggleButton> PhotoPluginViewController::createThumbnailViewWithAsset(
    const std::shared_ptr<platform::Asset>& asset) {
    // The count is read but not advanced here. The caller must raise it after each thumbnail, or
    // the next one lands on the same cell with the same index.
    const int i = assetsCount_;
    const double s = gMetrics.thumbnailSize;
    const int row = i / gMetrics.gridColumns;
    const int column = i % gMetrics.gridColumns;
    // Each cell is preceded by one gap. With four columns of 75, index 5 is row 1, column 1, so x
    // and y are both 4 + 4 + 75 = 83.
    const double y = std::trunc(row * kThumbnailGap + kThumbnailGap + row * s);
    const double x = std::trunc(column * kThumbnailGap + kThumbnailGap + column * s);
    // The content ends one gap below the row just placed, 162 for index 5. The height is set
    // outright, not raised, so thumbnails must be created in ascending order.
    scrollView_->setContentSize({4 * s + 20, std::trunc(y + s + kThumbnailGap)});
    auto button = std::make_shared<ChoosePicturePluginToggleButton>(Rect::make(x, y, s, s), asset);
    button->setDelegate(weakSelf<PhotoPluginViewController>());
    button->setIndexOfAsset(i);
    button->setAccessibilityLabel("Photo " + std::to_string(i + 1));
    // The button owns the recognizer, so the handler holds the button weakly to avoid a cycle.
    std::weak_ptr<ChoosePicturePluginToggleButton> weakButton = button;
    button->addGestureRecognizer(std::make_shared<platform::LongPressGestureRecognizer>(
        [weakButton](platform::LongPressGestureRecognizer& r) {
            if (auto held = weakButton.lock()) held->handleLongPress(r);
        }));
    scrollView_->addSubview(button);
    return button;
}

void PhotoPluginViewController::loadVisibleThumbnails() {
    const double s = gMetrics.thumbnailSize;
    const double top = scrollView_->contentOffset().y;
    const double height = view()->bounds().height();
    for (const auto& button : thumbnails()) {
        const double d = button->frame().minY() - top;
        // A thumbnail counts as visible if any part of its height is in view. With size 75 and an
        // offset of 200, the one at y 162 has d = -38 and loads, while the one at y 83 has d =
        // -117 and does not.
        if (d > -s && d < height) button->loadImageIfNotLoaded();
    }
}

void PhotoPluginViewController::showNewestPhotos() {
    // The newest photos are at the end. Until the grid's first layout its
    // height is not known: the layout scrolls there again.
    const double overflow = scrollView_->contentSize().height - scrollView_->frame().height();
    // Content shorter than the grid gives a negative overflow, which is raised to 0 so the rows
    // stay at the top.
    scrollView_->setContentOffset({0, std::max(0.0, overflow)}, false);
    showNewestAtLayout_ = true;
    loadVisibleThumbnails();
}

void PhotoPluginViewController::viewDidLayoutSubviews() {
    PhotoSourceScreen::viewDidLayoutSubviews();
    if (!showNewestAtLayout_) return;
    // Cleared so that later layouts do not pull the user back to the end.
    showNewestAtLayout_ = false;
    const double overflow = scrollView_->contentSize().height - scrollView_->frame().height();
    scrollView_->setContentOffset({0, std::max(0.0, overflow)}, false);
    loadVisibleThumbnails();
}

void PhotoPluginViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
    // The preview's scroller reports here too, and its movement must not load thumbnails.
    if (&scrollView == scrollView_.get()) loadVisibleThumbnails();
}

std::shared_ptr<platform::View> PhotoPluginViewController::viewForZoomingInScrollView(
    platform::ScrollView& scrollView) {
    // Returning null for the grid leaves it without a view to zoom; in the preview the container
    // scales, with frame, photo and close mark together.
    return &scrollView == zoomScrollView_.get() ? containerView_ : nullptr;
}

void PhotoPluginViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) {
    PhotoSourceScreen::didRotateFromInterfaceOrientation(from);
    // The old positions no longer fit the new metrics, so the thumbnails go. Nothing here creates
    // them again; that is left to the subclass.
    removeThumbnails();
    updateInitConstants();
    // Must follow updateInitConstants, because the preview's pane is computed from the shared
    // metrics.
    if (isZoomOpen()) placeZoom();
}

void PhotoPluginViewController::showQualitySheet(const std::shared_ptr<platform::ActionSheet>& sheet) {
    // The sheet is anchored to the Next button that viewDidLoad put on the right.
    sheet->showFromBarButtonItem(navigationItem().rightBarButtonItem, true);
}

Rect PhotoPluginViewController::conversionOverlayFrame() {
    return scrollView_->frame();
}

void PhotoPluginViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void PhotoPluginViewController::home() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

}  // namespace lumora
