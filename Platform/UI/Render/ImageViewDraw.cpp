/*
 * Draws an image view's picture, or a box with its name when it has no pixels. ScaleToFill
 * stretches it over the bounds with its cap insets; other modes place it centred at one scale,
 * without caps.
 */
#include <algorithm>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Render/DrawContext.h"

namespace platform {

namespace {

Rect placeImage(ContentMode mode, Size image, Rect bounds) {
    if (mode == ContentMode::ScaleToFill || image.width <= 0 || image.height <= 0) return bounds;
    // Other modes keep the image's own size. A 100x50 image in 200x200 has ratios 2 and 4: fit
    // gives 200x100, fill 400x200, overhanging both sides.
    double f = 1;
    if (mode == ContentMode::ScaleAspectFit)
        f = std::min(bounds.width() / image.width, bounds.height() / image.height);
    if (mode == ContentMode::ScaleAspectFill)
        f = std::max(bounds.width() / image.width, bounds.height() / image.height);
    const Size s{image.width * f, image.height * f};
    return Rect{{bounds.midX() - s.width / 2, bounds.midY() - s.height / 2}, s};
}

}  // namespace

void ImageView::draw(DrawContext& context) const {
    if (image_.isEmpty()) return;
    if (!image_.image() || image_.image()->isEmpty()) {
        context.drawMissingImage(image_.name(), bounds());
        return;
    }
    if (contentMode_ == ContentMode::ScaleToFill) {
        context.drawImage(*image_.image(), bounds(), image_.capInsets());
    } else {
        context.drawImage(*image_.image(), placeImage(contentMode_, image_.size(), bounds()));
    }
}

}  // namespace platform
