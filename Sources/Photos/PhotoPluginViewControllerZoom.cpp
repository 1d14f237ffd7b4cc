// The photo preview of a held thumbnail, and the grid's first-use tip.
#include <algorithm>
#include <cmath>

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/Label.h"
#include "Sources/Photos/ChoosePicturePluginToggleButton.h"
#include "Sources/Photos/PhotoPluginViewController.h"

namespace lumora {

using platform::Rect;

namespace {

// Taken off the pane's width and height in total, so a frame that fills the rest keeps 25 points
// on either side.
constexpr double kZoomMargin = 50;
constexpr double kZoomBorder = 7;
constexpr double kCloseSide = 34;
// The side of the clear square that takes the tap, far larger than the drawn mark it is centred
// on.
constexpr double kCloseAura = 100;

}  // namespace

platform::Size PhotoPluginViewController::zoomSizeFor(platform::PixelSize photo, double maxWidth,
                                                      double maxHeight) {
    const double maxW = std::trunc(maxWidth);
    const double maxH = std::trunc(maxHeight);
    // The full height is tried first, and the width is the limit only if that comes out too wide.
    // A 4000 by 3000 photo in 270 by 366 would be 488 wide, so it becomes 270 by 202. Truncation
    // keeps both sides whole and within the area.
    double w = std::trunc(maxH * photo.width / photo.height);
    double h = maxH;
    if (w > maxW) {
        h = std::trunc(maxW * photo.height / photo.width);
        w = maxW;
    }
    return {w, h};
}

platform::Rect PhotoPluginViewController::zoomPane() {
    // The grid's place below the bars that lie over the screen, cut to the
    // screen's view: on a tablet the grid is as tall as the whole view, of
    // which the bars take the top.
    const auto& m = metrics();
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // With a view and grid 1024 tall and bars of 64, the pane starts at 64 and is 960 high. The
    // lower bound of 0 covers bars taller than the view.
    return Rect::make(0, top, std::min(m.gridWidth, bounds.width()),
                      std::max(0.0, std::min(m.gridHeight, bounds.height() - top)));
}

void PhotoPluginViewController::zoomWithObject(ChoosePicturePluginToggleButton& button) {
    // One preview at a time: a hold is ignored while another is open, still fading out, or waiting
    // for its decode.
    if (isZoomOpen() || zoomDecoding_ || !button.asset()) return;
    // A photo whose size cannot be read (damaged, or of no height) opens no
    // preview.
    const auto representation = button.asset()->defaultRepresentation();
    const auto size = representation.dimensions();
    if (!size || size->width <= 0 || size->height <= 0) return;
    auto original = button.frame();
    // Turns the place within the scrolled content into the place seen on screen: y 794 at an
    // offset of 600 becomes 194.
    original.origin.y -= scrollView_->contentOffset().y;

    // The photo is decoded first, off the main thread, at about the size it
    // is shown: one whose pixels cannot be read (a file cut short, whose
    // header still gives its size) opens no preview either.
    const auto pane = zoomPane();
    const auto shown = zoomSizeFor(*size, pane.width() - kZoomMargin, pane.height() - kZoomMargin);
    // Two pixels per point for the area inside the border, to match the scale openZoom gives the
    // image. A frame of 270 by 202 asks for 512 by 376 pixels.
    const int wantWidth = static_cast<int>((shown.width - 2 * kZoomBorder) * 2);
    const int wantHeight = static_cast<int>((shown.height - 2 * kZoomBorder) * 2);
    zoomDecoding_ = true;
    // The result carries this number, and one that no longer matches is dropped before it touches
    // zoomDecoding_.
    const int generation = ++zoomGeneration_;
    // A decode that comes back after its preview has gone changes nothing.
    background_.run(
        "photo preview",
        [representation, wantWidth, wantHeight](const BackgroundAction::Token&) {
            // The work uses just its captured values, so nothing of the screen is read off the
            // main thread.
            return representation.imageCovering(wantWidth, wantHeight);
        },
        [this, generation, photoSize = *size, original](std::shared_ptr<platform::Image> photo) {
            if (generation != zoomGeneration_) return;
            // Cleared before the image is tested, so a photo that fails to decode does not block
            // the next hold.
            zoomDecoding_ = false;
            if (photo) openZoom(photoSize, original, *photo);
        });
}

void PhotoPluginViewController::openZoom(platform::PixelSize photoSize, platform::Rect original,
                                         const platform::Image& photo) {
    if (isZoomOpen()) return;
    // Kept because placeZoom works the frame out again after a rotation, from the photo's full
    // size and not from the reduced image.
    zoomPhotoSize_ = photoSize;
    zoomImageViewOriginalRect_ = original;
    // Both bar buttons rest while the preview is up. handleCloseButton enables the left one again
    // and leaves the right one to updatePrintButton.
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(false);
    if (auto& right = navigationItem().rightBarButtonItem) right->setEnabled(false);

    const auto flexible = platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight;
    zoomBackgroundView_ = std::make_shared<platform::View>();
    zoomBackgroundView_->setAutoresizingMask(flexible);
    zoomBackgroundView_->setBackgroundColor(platform::Color::fromRgb(0, 0, 0));
    // The backdrop is added before the scroller and outside it, so it lies behind the photo and
    // does not grow with a pinch.
    view()->addSubview(zoomBackgroundView_);

    zoomScrollView_ = std::make_shared<platform::ScrollView>();
    zoomScrollView_->setAutoresizingMask(flexible);
    zoomScrollView_->setDelegate(selfAs<platform::ScrollViewDelegate>());
    zoomScrollView_->setClipsToBounds(true);
    zoomScrollView_->setMinimumZoomScale(1.0);
    zoomScrollView_->setMaximumZoomScale(3.0);
    zoomScrollView_->setTag(7103);
    view()->addSubview(zoomScrollView_);
    containerView_ = std::make_shared<platform::View>();
    containerView_->setBackgroundColor(std::nullopt);
    containerView_->setAutoresizingMask(flexible);
    zoomScrollView_->addSubview(containerView_);

    zoomBorderView_ = std::make_shared<platform::View>();
    zoomBorderView_->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    containerView_->addSubview(zoomBorderView_);
    zoomImageView_ = std::make_shared<platform::ImageView>();
    zoomImageView_->setBackgroundColor(std::nullopt);
    zoomImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    // At scale 2 an image 512 pixels wide measures 256 points, the width inside a frame of 270.
    zoomImageView_->setImage(platform::ResizableImage::fromImage(photo.imageWithScale(2.0)));
    containerView_->addSubview(zoomImageView_);
    closeButtonImageView_ = std::make_shared<platform::ImageView>();
    closeButtonImageView_->setImageNamed("close_");
    containerView_->addSubview(closeButtonImageView_);
    // Just the size matters here, since placeZoom sets the centre. It is added last so that it
    // lies above the photo and the mark and gets the tap.
    closeButtonAura_ = std::make_shared<platform::View>(Rect::make(0, 0, kCloseAura, kCloseAura));
    closeButtonAura_->setBackgroundColor(std::nullopt);
    closeButtonAura_->setAccessibilityLabel("Close preview");
    auto weak = weakSelf<PhotoPluginViewController>();
    closeButtonAura_->setTapHandler([weak] {
        if (auto self = weak.lock()) self->handleCloseButton();
    });
    containerView_->addSubview(closeButtonAura_);

    // Placing touches all the views made above, so it has to wait until they exist.
    placeZoom();
    zoomBackgroundView_->setAlpha(0.8);
}

void PhotoPluginViewController::placeZoom() {
    // The backdrop and the scroller cover the pane; the frame is centred in
    // it, with room left for the close mark that stands out of its corner.
    const auto pane = zoomPane();
    zoomBackgroundView_->setFrame(pane);
    zoomScrollView_->setFrame(pane);
    // The container lies inside the scroller, so its origin is 0, 0 and not the pane's.
    containerView_->setFrame(Rect{{0, 0}, pane.size});
    const double maxWidth = pane.width() - kZoomMargin;
    const auto size = zoomSizeFor(zoomPhotoSize_, maxWidth, pane.height() - kZoomMargin);
    // At normal scale the content is smaller than the pane in both directions, so there is nothing
    // to scroll until the user zooms in.
    zoomScrollView_->setContentSize({std::trunc(maxWidth), size.height});
    // In a pane of 320 by 416, a frame of 270 by 202 starts at 25, 107, and the photo inside its
    // border at 32, 114 with 256 by 188 points.
    const double x = std::trunc((pane.width() - size.width) * 0.5);
    const double y = std::trunc((pane.height() - size.height) * 0.5);
    zoomBorderView_->setFrame(Rect::make(x, y, size.width, size.height));
    zoomImageView_->setFrame(Rect::make(x + kZoomBorder, y + kZoomBorder, size.width - 2 * kZoomBorder,
                                        size.height - 2 * kZoomBorder));
    // The mark and its tap area are gone once closing has begun, while the scroller is still on
    // screen for the fade. A rotation in that time gets here without them.
    if (closeButtonImageView_) {
        closeButtonImageView_->setFrame(Rect::make(x - 10, y - 10, kCloseSide, kCloseSide));
        closeButtonAura_->setCenter(closeButtonImageView_->center());
    }
}

void PhotoPluginViewController::handleCloseButton() {
    if (!isZoomOpen()) return;
    if (auto& left = navigationItem().leftBarButtonItem) left->setEnabled(true);
    updatePrintButton();
    ++zoomGeneration_;
    if (closeButtonImageView_) closeButtonImageView_->removeFromSuperview();
    if (closeButtonAura_) closeButtonAura_->removeFromSuperview();
    // The empty pointers tell placeZoom that the preview is closing.
    closeButtonImageView_.reset();
    closeButtonAura_.reset();
    platform::AnimationOptions options;
    options.name = "zoomOut";
    options.duration = 0.3;
    // The frame shrinks towards the place the thumbnail had when it was held.
    const auto original = zoomImageViewOriginalRect_;
    auto weak = weakSelf<PhotoPluginViewController>();
    platform::View::animate(
        options,
        [&] {
            zoomBackgroundView_->setAlpha(0);
            zoomBorderView_->setAlpha(0);
            zoomImageView_->setAlpha(0);
            zoomBorderView_->setFrame(original);
            zoomImageView_->setFrame(original);
        },
        [weak](bool) {
            // The screen may be gone when the animation ends, hence the weak pointer. Taking the
            // scroller out of its superview is what makes isZoomOpen false, so new previews are
            // refused until then. The view objects themselves stay in their members until the next
            // openZoom replaces them.
            auto self = weak.lock();
            if (!self) return;
            if (self->zoomBackgroundView_) self->zoomBackgroundView_->removeFromSuperview();
            if (self->zoomScrollView_) self->zoomScrollView_->removeFromSuperview();
        });
}

void PhotoPluginViewController::bindTipInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOptionalOutlet("zoomTipBackgroundView", &zoomTipBackgroundView_);
    bindings.bindOptionalOutlet("zoomTipImageView", &zoomTipImageView_);
    bindings.bindOptionalOutlet("zoomMultiSelectLabel", &zoomMultiSelectLabel_);
    bindings.bindOptionalOutlet("zoomTipFirstLabel", &zoomTipFirstLabel_);
    bindings.bindOptionalOutlet("zoomTipSecondLabel", &zoomTipSecondLabel_);
    bindings.bindOptionalOutlet("zoomTipThirdLabel", &zoomTipThirdLabel_);
}

void PhotoPluginViewController::showZoomTip() {
    // The key is set when the tip is tapped, not when it is shown, so a tip left untapped can
    // appear again.
    if (platform::UserDefaults::standardUserDefaults().boolForKey(kZoomTipKey)) return;
    auto root = view();
    // One tip at a time, however often the grid appears.
    for (const auto& subview : root->subviews())
        if (subview->tag() == kTipTag) return;
    platform::InterfaceBindings bindings;
    bindTipInterface(bindings);
    auto loaded = platform::InterfaceLoader::loadNamed(kTipInterface, bindings);
    // If the tip cannot be loaded, the grid simply goes without it. The key stays unset, so the
    // next call tries again.
    if (!loaded.ok() || loaded.objects.empty()) return;
    auto tip = loaded.objects.front();
    tip->setFrame(root->bounds());
    // This tag is how the check above and handleTipTap find the tip among the subviews.
    tip->setTag(kTipTag);
    tip->setAlpha(0);
    const char* keys[] = {"hint84", "hint43", "hint44", "hint107"};
    // Labels are found by tag, one above the index of their key: tag 2 gets "hint43". A tag that
    // is missing or belongs to another kind of view is skipped.
    for (int tag = 1; tag <= 4; ++tag) {
        if (auto* label = dynamic_cast<platform::Label*>(tip->viewWithTag(tag)))
            label->setText(platform::localizedString(keys[tag - 1]));
    }
    auto weak = weakSelf<PhotoPluginViewController>();
    tip->setTapHandler([weak] {
        if (auto self = weak.lock()) self->handleTipTap();
    });
    // Added while fully clear, so that the animation can fade it in to 0.9.
    root->addSubview(tip);
    platform::View::animateWithDuration(0.3, [&] { tip->setAlpha(0.9); });
}

void PhotoPluginViewController::handleTipTap() {
    // Stored before the tip is looked up, so the tap is remembered even if no tip view is found.
    platform::UserDefaults::standardUserDefaults().setBool(kZoomTipKey, true);
    std::shared_ptr<platform::View> tip;
    for (const auto& subview : view()->subviews()) {
        if (subview->tag() == kTipTag) {
            tip = subview;
            break;
        }
    }
    if (!tip) return;
    // The completion holds its own pointer to the tip, which keeps the view alive until the fade
    // ends and it is removed.
    platform::View::animateWithDuration(
        0.3, [&] { tip->setAlpha(0); }, [tip](bool) { tip->removeFromSuperview(); });
}

}  // namespace lumora
